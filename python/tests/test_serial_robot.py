"""SerialRobot against a real `trivane-sim serve` on a pseudo-terminal, and the
same controller, unchanged, in a Simulation."""

import os
import signal
import subprocess
import time

import pytest

import trivane
from conftest import BIN_DIR


# serve is part of the window module: a build without windows has none.
pytestmark = pytest.mark.skipif(
    subprocess.run([os.path.join(BIN_DIR, "trivane-sim"), "serve", "--help"],
                   capture_output=True).returncode != 0,
    reason="this build has no serve command")


class Avoider:
    """Steers away from what the front sensors see; counts its steps."""

    def __init__(self):
        self.steps = 0

    def step(self, distances, dt):
        self.steps += 1
        assert dt >= 0
        near_left = min(distances[0], distances[1], distances[2]) < 0.6
        near_right = min(distances[3], distances[4], distances[5]) < 0.6
        if near_left:
            return 30, -30
        if near_right:
            return -30, 30
        return 40, 40


class Served:
    """A served robot on tmp_path/khepera with its run (and serial.log) in tmp_path/run."""

    def __init__(self, tmp_path):
        self.link, self.run = tmp_path / "khepera", tmp_path / "run"
        self.process = subprocess.Popen(
            [os.path.join(BIN_DIR, "trivane-sim"), "serve", "--link", str(self.link), "--out",
             str(self.run), "--baud", "none", "--log", "--quiet"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 20
        while not self.link.is_symlink() and time.monotonic() < deadline:
            time.sleep(0.01)
        assert self.link.is_symlink(), self.process.stderr.read()

    def end(self):
        """Ends serve; its serial.log as [command, reply] pairs."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.communicate(timeout=30)
        return exchanges(self.run / "serial.log")


@pytest.fixture
def served(tmp_path):
    robot = Served(tmp_path)
    yield robot
    robot.end()


def exchanges(log):
    """serial.log as [command, reply] pairs."""
    pairs = []
    for line in log.read_text().splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] == "<":
            pairs.append([parts[2], ""])
        elif len(parts) == 3 and parts[1] == ">" and pairs:
            pairs[-1][1] = parts[2]
    return pairs


def test_a_controller_drives_the_served_robot_and_the_simulated_one(served, tmp_path):
    controller = Avoider()
    with trivane.SerialRobot(str(served.link)) as robot:
        first = robot.read()
        assert len(first["proximity"]) == 8 and len(first["ambient"]) == 8
        assert all(d == 1000000.0 for d, p in zip(first["distances"], first["proximity"]) if p == 0)
        done = robot.run(controller, seconds=1.5)
    assert done["steps"] == controller.steps > 20
    assert 1.5 <= done["seconds"] < 3.0
    # The wheels were stopped at the end of run and again on leaving the block.
    pairs = served.end()
    assert pairs[-1] == ["D,0,0", "d"]
    speeds = [command for command, _ in pairs if command.startswith("D,")]
    assert "D,40,40" in speeds

    # The same controller, unchanged, in a simulation.
    simulated = Avoider()
    sim = trivane.Simulation(trivane.World.default())
    sim.add_robot(simulated)
    sim.step(200)
    assert simulated.steps == 200
    x, z = sim.poses()[0][0], sim.poses()[0][2]
    assert abs(x) + abs(z) > 0.1


def test_a_with_block_stops_the_wheels_whatever_ends_it(served, tmp_path):
    with pytest.raises(RuntimeError):
        with trivane.SerialRobot(str(served.link), baud=115200) as robot:
            robot.set_speeds(20.4, 75)
            raise RuntimeError("the script stopped")
    pairs = served.end()
    assert ["D,20,60", "d"] in pairs, "rounded, and cut to the profile's 60"
    assert pairs[-1] == ["D,0,0", "d"]


def test_bad_ports_and_controllers_are_refused(served, tmp_path):
    with pytest.raises(ValueError, match="cannot open the robot's serial line"):
        trivane.SerialRobot(str(tmp_path / "nowhere"))
    with trivane.SerialRobot(str(served.link)) as robot:
        with pytest.raises(TypeError, match="callable"):
            robot.run(42, seconds=0.1)
        with pytest.raises(TypeError, match="two wheel speeds"):
            robot.run(lambda distances: (1, 2, 3), seconds=0.5)
