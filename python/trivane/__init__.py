"""Trivane's robot simulation in Python.

A simulated Khepera (two wheels, eight infrared sensors) in a world of walls,
boxes, cylinders and lights, driven by the project's plug-ins or by
controllers written in Python; runs written by ``trivane-sim run`` (or by
``Simulation.run``) read back as pandas tables.

    import trivane
    sim = trivane.Simulation(trivane.World.default())
    sim.add_robot("umbra")
    sim.add_robot(lambda distances: (5, 5))
    sim.step(1000)
    sim.poses()
"""

from ._trivane import SerialRobot, Simulation, World, __version__, source_revision
from .runs import read_batch, read_run

__all__ = ["SerialRobot", "Simulation", "World", "read_batch", "read_run", "__version__",
           "source_revision"]
