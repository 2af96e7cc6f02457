#!/usr/bin/python3
"""Ticks per second through the Python module: one robot in the default world
driven by Python controllers of a few sizes and by the DLL_Umbra plug-in, then
the same in an open arena with nothing in sensor range, where what is left
beside the plug-in's rate is the cost of calling the controller.

    PYTHONPATH=build/python /usr/bin/python3 bench/python/simulation_rate.py [TICKS]
"""

import sys
import time

import numpy as np
import trivane


def constant(distances):
    return 5, 5


def avoid(distances):
    """Two sensors steer the wheels, as DLL_Umbra's behaviour does."""
    left = 40.0 - 40.0 * (1.0 - min(distances[4], 1.0))
    right = 40.0 - 40.0 * (1.0 - min(distances[1], 1.0))
    return left, right


def braitenberg(d):
    a = 1.0 - np.minimum(d, 1.0)
    left_side = 0.5 * a[0] + a[1] + 1.5 * a[2]
    right_side = 0.5 * a[5] + a[4] + 1.5 * a[3]
    front = a[2] + a[3]
    return 40 - 40 * right_side + 30 * front, 40 - 40 * left_side - 30 * front


OPEN = '{"arena": {"size": [400, 400]}, "robots": [{"start": [0, -150]}]}'


def rate(controller, ticks, world):
    best = 0.0
    for _ in range(3):
        sim = trivane.Simulation(world(), tick_ms=10)
        sim.add_robot(controller)
        start = time.perf_counter()
        sim.step(ticks)
        best = max(best, ticks / (time.perf_counter() - start))
    return best


def main():
    ticks = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    for title, world in [("the default world", trivane.World.default),
                         ("an open arena", lambda: trivane.World.from_json(OPEN))]:
        print(f"{ticks} ticks of one robot in {title}, best of 3")
        for name, controller in [("python: constant speeds", constant),
                                 ("python: two-sensor avoidance", avoid),
                                 ("python: numpy Braitenberg", braitenberg),
                                 ("plug-in: umbra", "umbra")]:
            r = rate(controller, ticks, world)
            print(f"{name:32s} {r:12,.0f} ticks/s  ({1e9 / r:6.0f} ns a tick)")


if __name__ == "__main__":
    main()
