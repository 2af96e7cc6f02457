"""Reading only part of a run folder, the pictures a notebook shows, and the
module's version."""

import shutil
import subprocess

import numpy as np
import pandas as pd
import pytest
import trivane

from conftest import BIN_DIR, run_cli

PNG = b"\x89PNG\r\n\x1a\n"


@pytest.fixture(scope="module")
def two_robot_run(tmp_path_factory):
    base = tmp_path_factory.mktemp("parts")
    (base / "pair.json").write_text(
        '{"name": "pair", "robots": [{"start": [0, 0]}, {"start": [2, -2], "heading": 90}]}')
    out = base / "run"
    done = run_cli("run", "--world", base / "pair.json", "--ticks", 300, "--trace-every", 3,
                   "--out", out, "--quiet")
    assert done.returncode == 0, done.stderr
    return out


def test_without_the_trace_no_trace_is_read(two_robot_run, tmp_path):
    # A copy whose trace cannot be read at all: a folder in its place.
    copy = tmp_path / "copy"
    shutil.copytree(two_robot_run, copy)
    (copy / "trace.csv").unlink()
    (copy / "trace.csv").mkdir()
    run = trivane.read_run(copy, trace=False)
    assert run["trace"] is None
    assert run["summary"]["ticks"].iloc[0] == 300
    assert run["run"]["version"].iloc[0] == trivane.__version__
    # Only a regular file is read as the trace: a folder is none.
    with pytest.raises(FileNotFoundError, match="no trace.csv"):
        trivane.read_run(copy)
    # Without a trace or a run.json it is no run folder.
    with pytest.raises(FileNotFoundError, match="not a run folder"):
        trivane.read_run(tmp_path, trace=False)


def test_columns_and_every_kth_tick_are_the_whole_traces_rows(two_robot_run):
    whole = trivane.read_run(two_robot_run)["trace"]
    part = trivane.read_run(two_robot_run, columns=["world_x", "world_heading"], every=4)["trace"]
    assert list(part.columns) == ["tick", "robot", "world_x", "world_heading"]
    ticks = sorted(set(whole.tick))
    kept = set(ticks[::4])
    expected = whole[whole.tick.isin(kept)][["tick", "robot", "world_x", "world_heading"]]
    pd.testing.assert_frame_equal(part.reset_index(drop=True), expected.reset_index(drop=True))
    # Both robots at each kept tick.
    assert part.groupby("tick").robot.apply(list).tolist() == [[0, 1]] * len(kept)
    assert part.tick.dtype == np.int64


def test_bad_parts_are_refused_with_what_there_is(two_robot_run):
    with pytest.raises(ValueError, match="no column 'speed'.*the trace has tick, robot"):
        trivane.read_run(two_robot_run, columns=["speed"])
    for every in (0, -2, 1.5, True):
        with pytest.raises(ValueError, match="every needs a whole number"):
            trivane.read_run(two_robot_run, every=every)


def test_a_run_and_a_simulation_show_their_arena_picture(two_robot_run):
    run = trivane.read_run(two_robot_run, trace=False)
    assert run._repr_png_() == (two_robot_run / "arena.png").read_bytes()
    sim = trivane.Simulation(trivane.World.default())
    sim.add_robot("umbra")
    sim.step(50)
    picture = sim._repr_png_()
    assert picture.startswith(PNG)
    sim.step(500)
    assert sim._repr_png_() != picture, "the robot moved"


def test_the_version_is_the_programs(tmp_path):
    line = subprocess.run([f"{BIN_DIR}/trivane-sim", "--version"], capture_output=True,
                          text=True, check=True).stdout
    assert line == f"trivane-sim {trivane.__version__} (source revision {trivane.source_revision})\n"
    assert trivane.__version__ and trivane.source_revision
