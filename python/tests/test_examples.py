"""The examples, shortened, as a user runs them."""

import os
import re
import subprocess
import sys

from conftest import SOURCE_DIR

EXAMPLES = os.path.join(SOURCE_DIR, "examples", "python")


def run_example(name, *args):
    done = subprocess.run([sys.executable, os.path.join(EXAMPLES, name), *map(str, args)],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    return done.stdout


def is_png(path):
    with open(path, "rb") as f:
        return f.read(8) == b"\x89PNG\r\n\x1a\n" and os.path.getsize(path) > 5000


def test_braitenberg_drives_round_the_obstacles_and_draws_its_path(tmp_path):
    picture = tmp_path / "path.png"
    out = run_example("braitenberg.py", "--ticks", 20000, "--out", picture)
    distance, bumps = re.match(r"distance ([0-9.]+), bumps ([0-9]+)", out).groups()
    assert float(distance) > 30 and bumps == "0"
    assert is_png(picture)


def test_evolve_runs_generations_over_processes_and_plots_fitness(tmp_path):
    picture = tmp_path / "fitness.png"
    out = run_example("evolve.py", "--generations", 2, "--population", 4, "--parents", 2,
                      "--processes", 2, "--ticks", 300, "--out", picture)
    scores = re.findall(r"generation ([0-9]+): best ([0-9.-]+), average ([0-9.-]+)", out)
    assert [g for g, _, _ in scores] == ["1", "2"]
    assert all(float(best) >= float(average) for _, best, average in scores)
    assert is_png(picture) and (tmp_path / "fitness-best.txt").exists()
