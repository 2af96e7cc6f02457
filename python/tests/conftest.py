"""Where the built program and the sources are, and a helper that runs the
command line the module is compared with."""

import os
import subprocess

import pytest

BIN_DIR = os.environ.get("TRIVANE_BIN_DIR", os.path.join(os.getcwd(), "bin"))
SOURCE_DIR = os.environ.get(
    "TRIVANE_SOURCE_DIR", os.path.dirname(os.path.dirname(os.path.dirname(__file__))))


def run_cli(*args, cwd=None):
    """Runs trivane-sim; returns the finished process (output as text)."""
    return subprocess.run([os.path.join(BIN_DIR, "trivane-sim"), *map(str, args)], cwd=cwd,
                          capture_output=True, text=True, timeout=120)


@pytest.fixture
def cli():
    return run_cli


class FailsAt:
    """A controller that drives straight on and raises at its `at`-th step."""

    def __init__(self, at):
        self.calls, self.at = 0, at

    def step(self, distances, dt):
        self.calls += 1
        if self.calls == self.at:
            raise ZeroDivisionError("controller gave up")
        return 30, 30
