"""A plug-in that fails in Step, seen from the module: the same words and
the same exit status as the command line and the window give."""

import os
import subprocess
import sys

import pytest

from conftest import BIN_DIR, run_cli

WHAT = {
    "crash": "crashed with a bad memory access (SIGSEGV)",
    "throw": "threw an exception: the test plug-in gives up",
    "exit": "ended the process",
}


def plugin(mode):
    return os.path.join(os.path.dirname(BIN_DIR), "plugins", f"HostTest_{mode}.so")


def fault(mode):
    return f"robot 0's plug-in {plugin(mode)} {WHAT[mode]} in Step at tick 50"


def step_in_python(mode, cwd):
    """sim.step(100) in an interpreter of its own; the finished process."""
    code = ("import sys, trivane\n"
            "sim = trivane.Simulation(trivane.World.default())\n"
            f"sim.add_robot({plugin(mode)!r})\n"
            "try:\n"
            "    sim.step(100)\n"
            "except RuntimeError as e:\n"
            "    print(e, file=sys.stderr)\n"
            "    sys.exit(1)\n")
    return subprocess.run([sys.executable, "-c", code], cwd=cwd, capture_output=True, text=True,
                          timeout=120)


@pytest.mark.parametrize("mode", ["crash", "throw", "exit"])
def test_a_failing_plug_in_is_named_as_the_run_names_it(tmp_path, mode):
    done = run_cli("run", plugin(mode), "--ticks", 100, "--out", tmp_path / "cli", "--quiet")
    python = step_in_python(mode, tmp_path)
    assert done.returncode == python.returncode == 1
    assert done.stderr.startswith("trivane-sim: " + fault(mode) + "; the run did not finish")
    if mode == "exit":
        # The process ends inside the plug-in's call: the module says so itself.
        assert python.stderr == "trivane-sim: " + fault(mode) + "; the simulation did not finish\n"
    else:
        assert python.stderr == fault(mode) + "\n"


@pytest.mark.parametrize("mode", ["crash", "throw", "exit"])
def test_a_failing_plug_in_is_named_as_the_window_names_it(tmp_path, mode):
    window = run_cli("gui", plugin(mode), "--screenshot", tmp_path / "shot.png", "--ticks", 100,
                     cwd=tmp_path)
    python = step_in_python(mode, tmp_path)
    assert window.returncode == python.returncode == 1
    if mode == "exit":
        assert window.stderr == python.stderr
    else:
        assert window.stderr == "trivane-sim: " + fault(mode) + "\n"


def beside_a_controller(mode, how, cwd):
    """The failing plug-in as robot 0 beside a Python controller, through
    sim.step or sim.run, in an interpreter of its own; the finished process."""
    code = ("import sys, trivane\n"
            "class Straight:\n"
            "    def step(self, distances, dt):\n"
            "        return 10, 10\n"
            "sim = trivane.Simulation(trivane.World.default())\n"
            f"sim.add_robot({plugin(mode)!r}, start=(0, 0))\n"
            "sim.add_robot(Straight(), start=(5, 5))\n"
            "try:\n"
            f"    {'sim.step(100)' if how == 'step' else 'sim.run(ticks=100, out=' + repr(str(cwd / 'out')) + ')'}\n"
            "except RuntimeError as e:\n"
            "    print(e, file=sys.stderr)\n"
            "print('after', file=sys.stderr)\n")
    return subprocess.run([sys.executable, "-c", code], cwd=cwd, capture_output=True, text=True,
                          timeout=120)


@pytest.mark.parametrize("how", ["step", "run"])
def test_a_crash_beside_a_python_controller_raises_and_the_program_goes_on(tmp_path, how):
    python = beside_a_controller("crash", how, tmp_path)
    suffix = "" if how == "step" else "; the run did not finish"
    assert (python.returncode, python.stderr) == (0, fault("crash") + suffix + "\nafter\n")


@pytest.mark.parametrize("how", ["step", "run"])
def test_an_exit_beside_a_python_controller_is_reported_and_fails(tmp_path, how):
    # exit() cannot be returned from: the process ends, saying why, with status 1.
    python = beside_a_controller("exit", how, tmp_path)
    assert python.returncode == 1
    assert python.stderr.startswith("trivane-sim: " + fault("exit") + "; the ")
    assert "after" not in python.stderr
