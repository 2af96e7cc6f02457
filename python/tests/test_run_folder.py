"""Simulation.run: the command line's run folder, from Python."""

import numpy as np
import pytest
import trivane

from conftest import FailsAt, run_cli


def braitenberg(d):
    a = 1.0 - np.minimum(d, 1.0)
    return 40 - 40 * (a[3] + a[4]) + 30 * a[2], 40 - 40 * (a[1] + a[2]) - 30 * a[3]


TWO_ROBOTS = """{"name": "pair", "cylinders": [{"center": [-2, 1], "radius": 0.5}],
 "robots": [{"start": [0, 0], "heading": 20}, {"start": [1, -2], "heading": 170%s}]}"""


def default_world(tmp_path):
    return trivane.World.default(), []


def file_world(tmp_path, own=""):
    (tmp_path / "pair.json").write_text(TWO_ROBOTS % own)
    return trivane.World.load(str(tmp_path / "pair.json")), ["--world", tmp_path / "pair.json"]


def own_plugin_world(tmp_path):
    return file_world(tmp_path, ', "plugin": "umbra"')


def edited_world(tmp_path):
    world = trivane.World.default()
    world.add_box((0, 3), (2, 0.5), angle=10)
    world.save(str(tmp_path / "edited.json"))
    return world, ["--world", tmp_path / "edited.json"]


# The last field: whether the run goes through the world's own file (or the
# built-in world), so that the summary names the same world.
@pytest.mark.parametrize("make_world, same_file", [
    (default_world, True), (file_world, True), (own_plugin_world, False), (edited_world, False)])
def test_run_writes_the_command_lines_folder(tmp_path, make_world, same_file):
    world, world_args = make_world(tmp_path)
    done = run_cli("run", "umbra", *world_args, "--ticks", 3000, "--trace-every", 7,
                   "--out", tmp_path / "cli", "--quiet")
    assert done.returncode == 0, done.stderr
    sim = trivane.Simulation(world)
    sim.add_robots("umbra")
    folder = sim.run(3000, out=tmp_path / "py", trace_every=7)
    assert folder == str(tmp_path / "py")
    trace = (tmp_path / "py" / "trace.csv").read_bytes()
    assert trace == (tmp_path / "cli" / "trace.csv").read_bytes()
    assert (tmp_path / "py" / "arena.png").stat().st_size > 1000
    assert sim.ticks == 0  # the simulation itself did not move
    labels = [trivane.read_run(tmp_path / f)["summary"].world[0] for f in ("py", "cli")]
    assert (labels[0] == labels[1]) == same_file


def test_python_controllers_run_in_a_run_folder_as_they_step(tmp_path):
    def make():
        sim = trivane.Simulation(trivane.World.default())
        sim.add_robot("umbra")
        sim.add_robot(braitenberg, start=(-7, -2))
        return sim

    folder = make().run(2000, out=tmp_path / "run")
    stepped = make()
    stepped.step(2000)
    trace = trivane.read_run(folder)["trace"]
    last = trace[trace.tick == 2000].sort_values("robot")
    np.testing.assert_array_equal(last[["x", "y", "z", "rot_x", "rot_y", "rot_z"]].to_numpy(),
                                  stepped.poses())


def test_a_controllers_exception_ends_the_run_with_its_files(tmp_path):
    sim = trivane.Simulation(trivane.World.default())
    sim.add_robot(FailsAt(500))
    with pytest.raises(ZeroDivisionError, match="controller gave up") as info:
        sim.run(100000, out=tmp_path / "run")
    assert info.value.__notes__ == ["raised by the controller of robot 0 at tick 500"]
    trace = trivane.read_run(tmp_path / "run")["trace"]
    assert trace.tick.max() == 500


def test_wrong_run_options_raise_the_command_lines_message(tmp_path):
    sim = trivane.Simulation(trivane.World.default())
    sim.add_robot("umbra")
    for kwargs, args in [({"trace_every": 0}, ["--trace-every", "0"]),
                         ({"frobnicate": 3}, ["--frobnicate", "3"]),
                         ({"generations": 2}, ["--ticks", "5", "--generations", "2"])]:
        with pytest.raises(ValueError) as info:
            sim.run(5, out=tmp_path / "x", **kwargs)
        done = run_cli("run", "umbra", *args, "--out", tmp_path / "y")
        assert done.returncode == 2
        assert done.stderr.splitlines()[0] == "trivane-sim run: " + str(info.value)


def test_a_seeded_run_records_what_the_command_line_records(tmp_path):
    done = run_cli("run", "genetic", "--generations", 2, "--seed", 4, "--trace-every", 50,
                   "--out", tmp_path / "cli", "--quiet")
    assert done.returncode == 0, done.stderr
    sim = trivane.Simulation(trivane.World.default(), seed=4)  # the run takes it up
    sim.add_robots("genetic")
    cli = trivane.read_run(tmp_path / "cli")
    py = trivane.read_run(sim.run(generations=2, trace_every=50, out=tmp_path / "py"))
    assert py["trace"].equals(cli["trace"])
    assert py["generations"].equals(cli["generations"]) and len(py["generations"]) == 2
    assert py["log"].equals(cli["log"])
    same = ["status", "finished", "exit_status", "plugin", "world", "robots", "ticks", "distance",
            "bumps", "returns", "generations", "best_fitness", "average_fitness", "seed"]
    assert py["summary"][same].to_dict("records") == cli["summary"][same].to_dict("records")
    assert py["summary"].finished[0] and py["summary"].seed[0] == 4
    for column in ["seed", "clock", "world_file", "version"]:
        assert py["run"][column][0] == cli["run"][column][0]


def test_a_runs_own_seed_wins_over_the_simulations(tmp_path):
    sim = trivane.Simulation(trivane.World.default(), seed=1)
    sim.add_robots("survival")
    seeds = [trivane.read_run(sim.run(100, out=tmp_path / name, **given))["summary"].seed[0]
             for name, given in [("a", {}), ("b", {"seed": 9})]]
    assert seeds == [1, 9]


def test_a_run_without_robots_is_refused():
    with pytest.raises(ValueError, match="no robots to run"):
        trivane.Simulation(trivane.World.default()).run(10)


def test_a_gzipped_trace_reads_as_the_plain_one(tmp_path):
    sim = trivane.Simulation(trivane.World.default())
    sim.add_robots("umbra")
    plain = trivane.read_run(sim.run(500, out=tmp_path / "plain"))["trace"]
    packed = trivane.read_run(sim.run(500, out=tmp_path / "packed", trace_gzip=True))["trace"]
    assert (tmp_path / "packed" / "trace.csv.gz").exists() and packed.equals(plain)


def test_records_that_are_not_regular_files_are_left_out(tmp_path):
    # A FIFO would block the reader for ever, a device would never end.
    import os
    sim = trivane.Simulation(trivane.World.default())
    sim.add_robots("genetic")
    folder = sim.run(200, out=tmp_path / "run")
    whole = trivane.read_run(folder)
    os.remove(os.path.join(folder, "summary.json"))
    os.mkfifo(os.path.join(folder, "summary.json"))
    os.symlink("/dev/zero", os.path.join(folder, "946684800.csv"))
    read = trivane.read_run(folder)
    assert read["summary"].empty and not whole["summary"].empty
    assert read["generations"].equals(whole["generations"])
    assert read["trace"].equals(whole["trace"])


def test_a_noisy_seeded_run_repeats_the_command_lines_and_another_seed_differs(tmp_path):
    world = tmp_path / "noisy.json"
    world.write_text('{"robot": {"proximity": "khepera"}, '
                     '"noise": {"proximity": 20, "wheels": 0.05}}')
    done = run_cli("run", "umbra", "--world", world, "--ticks", 500, "--seed", 6,
                   "--out", tmp_path / "cli", "--quiet")
    assert done.returncode == 0, done.stderr
    traces = []
    for seed in [6, 7]:
        sim = trivane.Simulation(trivane.World.load(str(world)), seed=seed)
        sim.add_robots("umbra")
        traces.append(trivane.read_run(sim.run(500, out=tmp_path / f"py{seed}"))["trace"])
    assert traces[0].equals(trivane.read_run(tmp_path / "cli")["trace"])
    assert not traces[1].equals(traces[0])
