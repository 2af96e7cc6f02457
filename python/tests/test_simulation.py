"""The module against the command line, Python controllers, arrays, errors."""

import os
import signal
import threading

import numpy as np
import pandas as pd
import pytest
import trivane

from conftest import BIN_DIR, FailsAt, run_cli


def cli_trace(tmp_path, *args):
    out = tmp_path / "cli"
    done = run_cli("run", *args, "--out", out, "--quiet")
    assert done.returncode == 0, done.stderr
    return pd.read_csv(out / "trace.csv", float_precision="round_trip")


TWO_ROBOTS = """{"name": "pair", "boxes": [{"center": [2, 2], "size": [1, 3], "angle": 30}],
 "cylinders": [{"center": [-2, 1], "radius": 0.5}], "lights": [{"position": [3, -3]}],
 "robots": [{"start": [0, 0], "heading": 20}, {"start": [1, -2], "heading": 170}]}"""


@pytest.mark.parametrize("plugin, world_text, ticks, experiment", [
    ("umbra", None, 3000, {}),
    ("umbra", TWO_ROBOTS, 2000, {}),
    ("genetic", None, 3000, {}),
    ("genetic", TWO_ROBOTS, 3000, {"seed": 11, "param": {"Individuals": 6, "MutationsRate": 0.2}}),
    ("survival", None, 2000, {"seed": 7}),
    ("survival", TWO_ROBOTS, 2000, {"seed": 8, "clock": "simulated:1000000000"}),
])
def test_plugin_poses_equal_the_command_line_every_100_ticks(tmp_path, monkeypatch, plugin,
                                                             world_text, ticks, experiment):
    args = [plugin, "--ticks", ticks, "--trace-every", 100]
    for name, value in experiment.items():
        for v in ([f"{k}={x}" for k, x in value.items()] if isinstance(value, dict) else [value]):
            args += ["--" + name, v]
    world = trivane.World.default()
    if world_text:
        path = tmp_path / "world.json"
        path.write_text(world_text)
        args += ["--world", path]
        world = trivane.World.load(str(path))
    trace = cli_trace(tmp_path, *args)
    pose_columns = ["x", "y", "z", "rot_x", "rot_y", "rot_z"]

    monkeypatch.chdir(tmp_path)  # the learning plug-ins write their logs here
    sim = trivane.Simulation(world, tick_ms=10, **experiment)
    sim.add_robots(plugin)
    for tick in range(100, ticks + 1, 100):
        sim.step(100)
        rows = trace[trace.tick == tick].sort_values("robot")
        np.testing.assert_array_equal(sim.poses(), rows[pose_columns].to_numpy(), err_msg=f"tick {tick}")
        np.testing.assert_array_equal(sim.sensors(), rows[[f"d{i}" for i in range(8)]].to_numpy())


def proximity(d):
    p = 50.0 / (d * d) - 50.0
    return int(min(max(p, 0.0), 1023.0)) if p == p else 1023


def avoidance(distances):
    """The obstacle avoidance of DLL_Umbra, in Python."""
    left = int((512.0 - proximity(distances[4])) * 50.0 / 512.0)
    right = int((512.0 - proximity(distances[1])) * 50.0 / 512.0)
    return left, right


class Avoider:
    def __init__(self):
        self.dts = set()

    def step(self, distances, dt):
        self.dts.add(dt)
        return avoidance(distances)


def test_python_controller_moves_by_the_same_motion_step_as_umbra():
    world = trivane.World.default()
    plug_in = trivane.Simulation(world, tick_ms=20)
    plug_in.add_robot("umbra")
    python = trivane.Simulation(world, tick_ms=20)
    avoider = Avoider()
    python.add_robot(avoider)
    for _ in range(30):
        plug_in.step(100)
        python.step(100)
        np.testing.assert_array_equal(python.poses(), plug_in.poses())
    assert plug_in.poses()[0][4] != 0  # the sensors turned it
    assert avoider.dts == {0.02}


def braitenberg(d):
    a = 1.0 - np.minimum(d, 1.0)  # 0 far, 1 touching
    left_side = 0.5 * a[0] + a[1] + 1.5 * a[2]
    right_side = 0.5 * a[5] + a[4] + 1.5 * a[3]
    front = a[2] + a[3]
    return 40 - 40 * right_side + 30 * front, 40 - 40 * left_side - 30 * front


def test_python_controller_moves_and_avoids_obstacles():
    sim = trivane.Simulation(trivane.World.default())
    sim.add_robot(lambda d: (40, 40))  # straight into the box ahead
    sim.add_robot(braitenberg, start=(-7, -2))
    sim.add_robot(braitenberg, start=(2, -6), heading=135)
    sim.add_robot(braitenberg, start=(0, 2))
    sim.step(30000)
    c = sim.counters()
    assert c["bumps"][0] > 0 and c["distance"][0] < 5
    assert (c["distance"][1:] > 30).all()
    assert (c["bumps"][1:] == 0).all()


class Cruiser:
    def step(self, distances, dt, *, speed=10):
        return speed, speed


def test_python_controllers_take_keyword_parameters():
    def turner(distances, gain=1.0):
        return -10 * gain, 10 * gain

    sim = trivane.Simulation(trivane.World.default())
    sim.add_robot(turner, start=(-7, -2), params={"gain": 3})
    sim.add_robot(turner, start=(2, -6))
    sim.add_robot(Cruiser(), start=(0, 2), heading=180, params={"speed": 30})
    sim.add_robot(Cruiser(), start=(-5, 5), heading=180)
    sim.step(100)
    heading = sim.poses()[:, 4]
    assert heading[0] == pytest.approx(3 * heading[1])
    distance = sim.counters()["distance"]
    assert distance[2] == pytest.approx(3 * distance[3])

    for controller, params, message in [
        (turner, {"Gain": 2}, "takes no parameter 'Gain' (it takes distances, gain)"),
        (Cruiser(), {"sped": 2}, "takes no parameter 'sped' (it takes distances, dt, speed)"),
        ("umbra", {"gain": 2}, "a plug-in's are Simulation(param={...})"),
    ]:
        with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
            sim.add_robot(controller, params=params)
    assert len(sim) == 4, "a refused controller adds no robot"


def test_controller_reads_ambient_readings_near_a_light():
    seen = []
    world = trivane.World.default()
    sim = trivane.Simulation(world)
    light = world.lights[0]["position"]
    sim.add_robot(lambda d, a: seen.append(a.copy()) or (0, 0), ambient=True,
                  start=(light[0] - 1.5, light[1]), heading=-90)
    sim.step(1)
    assert seen[0].dtype == np.int32 and seen[0].shape == (8,)
    np.testing.assert_array_equal(seen[0], np.trunc(sim.lights()[0] * 1024).astype(np.int32))
    assert seen[0].max() > 0


@pytest.mark.parametrize("method, shape, dtype", [
    ("poses", (3, 6), np.float64),
    ("world_poses", (3, 3), np.float64),
    ("sensors", (3, 8), np.float64),
    ("lights", (3, 8), np.float64),
])
def test_arrays_have_one_row_per_robot(method, shape, dtype):
    sim = trivane.Simulation(trivane.World.default())
    sim.add_robot("umbra")
    sim.add_robot(lambda d: (5, 5), start=(-7, -2))
    sim.add_robot(lambda d: (5, -5), start=(2, -6), heading=90)
    sim.step(10)
    a = getattr(sim, method)()
    assert a.shape == shape and a.dtype == dtype


def test_world_poses_follow_the_start_frame():
    sim = trivane.Simulation(trivane.World.default())
    sim.add_robot(lambda d: (30, 30), start=(-5, -6), heading=90)
    sim.step(100)
    x, z, heading = sim.world_poses()[0]
    forward = sim.poses()[0][2]
    assert forward > 0 and heading == 90.0
    assert x == pytest.approx(-5 + forward) and z == pytest.approx(-6)


def test_exception_in_a_controller_reaches_the_caller_with_its_traceback():
    sim = trivane.Simulation(trivane.World.default())
    sim.add_robot("umbra")
    sim.add_robot(FailsAt(3), start=(-7, -2))
    with pytest.raises(ZeroDivisionError, match="controller gave up") as info:
        sim.step(100)
    assert info.traceback[-1].name == "step"
    assert info.value.__notes__ == ["raised by the controller of robot 1 at tick 3"]
    # The tick was completed; the robot that raised stood still in it.
    assert sim.ticks == 3
    assert sim.poses()[1][2] == pytest.approx(2 * 30 * 0.5 / 60 * 0.5 * 0.01)
    before = sim.poses()
    sim.step(1)
    assert sim.ticks == 4 and (sim.poses()[:, 2] > before[:, 2]).all()


@pytest.mark.parametrize("result, error, message", [
    ("fast", TypeError, "must return two wheel speeds"),
    ((1, 2, 3), TypeError, "must return two wheel speeds"),
    (None, TypeError, "must return two wheel speeds"),
    (("a", 1), TypeError, "returned str as wheel speed 0"),
    ((1, float("nan")), ValueError, "not a finite number"),
])
def test_bad_controller_results_raise(result, error, message):
    sim = trivane.Simulation(trivane.World.default())
    sim.add_robot(lambda d: result)
    with pytest.raises(error, match=message):
        sim.step(5)
    assert sim.poses().tolist() == [[0.0] * 6]


def driven(speeds, ticks=20):
    """Where a robot in the default world is after `ticks` at these speeds."""
    sim = trivane.Simulation(trivane.World.default())
    sim.add_robot(lambda d: speeds)
    sim.step(ticks)
    return sim.world_poses()[0].tolist(), sim.counters()


@pytest.mark.parametrize("speeds, same_as", [
    ((600, 600), (60, 60)),
    ((-600, -600), (-60, -60)),
    ((-1e308, -1e308), (-60, -60)),
    ((60, -1e308), (60, -60)),
    ((1e308, -600), (60, -60)),
    ((-600, 30), (-60, 30)),
])
def test_wheel_speeds_are_cut_to_the_maximum_either_way(speeds, same_as):
    pose, counters = driven(speeds)
    expected_pose, expected = driven(same_as)
    assert pose == expected_pose
    assert counters["distance"].tolist() == expected["distance"].tolist()
    assert counters["refused"].tolist() == [0]
    # The heading stays that of a robot turning at full speed: bounded.
    assert abs(pose[2]) < 360


def test_backwards_at_ten_times_the_maximum_goes_as_far_as_at_the_maximum():
    (x, z, heading), counters = driven((-600, -600))
    assert z == driven((-60, -60))[0][1] < 0 and x == 0 and heading == 0
    assert counters["distance"][0] == pytest.approx(-z)


def cli_error(*args):
    done = run_cli("run", *args)
    assert done.returncode in (1, 2)
    return done.stderr.splitlines()[0].split(": ", 1)[1]


def test_bad_input_raises_the_command_lines_message(tmp_path):
    bad = tmp_path / "bad.json"
    bad.write_text('{"boxes": [{"center": [1, 2], "size": [1, -2]}]}')
    broken = tmp_path / "broken.json"
    broken.write_text('{ "name": 3')
    cases = [
        (lambda: trivane.World.load(str(bad)), ["--world", bad, "--out", tmp_path / "o1"]),
        (lambda: trivane.World.load(str(broken)), ["--world", broken, "--out", tmp_path / "o2"]),
        (lambda: trivane.World.load(str(tmp_path / "none.json")),
         ["--world", tmp_path / "none.json"]),
        (lambda: trivane.Simulation(trivane.World.default()).add_robot("nosuch"),
         ["nosuch", "--out", tmp_path / "o3"]),
        (lambda: trivane.Simulation(trivane.World.default(), tick_ms=0), ["--tick-ms", 0]),
        (lambda: trivane.Simulation(trivane.World.default()).step(-1), ["--ticks", -1]),
        (lambda: trivane.Simulation(trivane.World.default(), seed=-1), ["--seed", -1]),
        (lambda: trivane.Simulation(trivane.World.default(), clock="later"), ["--clock", "later"]),
        (lambda: trivane.Simulation(trivane.World.default(), param={"Nope": 1}),
         ["genetic", "--param", "Nope=1", "--out", tmp_path / "o4"]),
    ]
    for call, args in cases:
        with pytest.raises(ValueError) as info:
            call()
        assert str(info.value) == cli_error(*args)


def test_refused_robots_and_world_edits_leave_things_as_they_were():
    world = trivane.World.default()
    with pytest.raises(ValueError, match=r"at /cylinders/2/radius: must be greater than 0"):
        world.add_cylinder((1, 1), -1)
    assert len(world.cylinders) == 2
    box = world.boxes[0]["center"]
    sim = trivane.Simulation(world)
    with pytest.raises(ValueError, match="overlaps box 0"):
        sim.add_robot(lambda d: (1, 1), start=tuple(box))
    with pytest.raises(TypeError, match="a robot's controller is a plug-in"):
        sim.add_robot(42)
    sim.add_robot()
    assert len(sim) == 1
    tiny = trivane.World.from_json('{"arena": {"size": [0.6, 0.6]}}')
    crowded = trivane.Simulation(tiny)
    crowded.add_robot()
    with pytest.raises(ValueError, match="no free place left for another robot; give start"):
        crowded.add_robot()
    assert len(crowded) == 1


def test_the_example_of_the_module_works_as_written(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    w = trivane.World.default()
    sim = trivane.Simulation(w, tick_ms=10)
    sim.add_robot("umbra")
    sim.add_robot(lambda distances: (5, 5))  # no start left: the free place nearest the centre
    sim.step(1000)
    assert sim.poses().shape == (2, 6) and sim.world_poses().shape == (2, 3)
    assert sim.sensors().shape == (2, 8)
    x, z, _ = sim.world_poses()[1]
    assert x == -0.75 and z == pytest.approx(5 * 0.5 / 60 * 0.5 * 10.0)
    run = trivane.read_run(sim.run(1000, out="runs/example"))
    assert set(run) >= {"trace", "generations", "log", "run"} and len(run["trace"]) == 2000


def test_step_releases_the_lock_while_only_plug_ins_run():
    sim = trivane.Simulation(trivane.World.default())
    sim.add_robot("umbra")
    started = threading.Event()
    worker = threading.Thread(target=lambda: (started.set(), sim.step(3_000_000)))
    worker.start()
    started.wait()
    refused = None
    while worker.is_alive() and refused is None:
        try:
            sim.step(1)
        except RuntimeError as e:
            refused = str(e)
    worker.join()
    # Python ran here while the other thread was stepping.
    assert refused == "the simulation is already stepping (in another thread, or a controller called it)"


def test_ctrl_c_ends_a_long_step_after_whole_ticks():
    sim = trivane.Simulation(trivane.World.default())
    sim.add_robot("umbra")
    timer = threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        sim.step(100_000_000)
    timer.join()
    assert 0 < sim.ticks < 100_000_000


def test_learning_robots_write_their_logs_in_their_own_folders_as_a_run_does(tmp_path):
    world = tmp_path / "pair.json"
    world.write_text(TWO_ROBOTS)
    done = run_cli("run", "genetic", "--world", world, "--generations", 2, "--seed", 5,
                   "--out", tmp_path / "cli", "--quiet")
    assert done.returncode == 0, done.stderr
    ticks = trivane.read_run(tmp_path / "cli")["summary"].ticks[0]
    before = os.listdir(tmp_path)
    sim = trivane.Simulation(trivane.World.load(str(world)), seed=5, folder=tmp_path / "py")
    sim.add_robots("genetic")
    sim.step(ticks)
    assert os.getcwd() != str(tmp_path / "py" / "robot-1")  # put back after the step
    del sim  # released: the learning plug-ins finish their files
    assert sorted(os.listdir(tmp_path)) == sorted(before + ["py"])
    for robot in ("robot-0", "robot-1"):
        for name in os.listdir(tmp_path / "cli" / robot):
            if name.endswith(".png"):
                continue
            ours = (tmp_path / "py" / robot / name).read_bytes()
            assert ours == (tmp_path / "cli" / robot / name).read_bytes(), (robot, name)


def _keep(a, kept):
    kept.append(a)


def _keep_view(a, kept):
    kept.append(a[2:5])


def _keep_buffer(a, kept):
    kept.append(memoryview(a))


def _overwrite(a, kept):
    a[:] = -1


def _reshape(a, kept):
    a.shape = (2, 4)


def _freeze(a, kept):
    a.flags.writeable = False


def _retype(a, kept):
    a.dtype = np.uint8 if a.dtype == np.int32 else np.int64


@pytest.mark.parametrize("meddle", [_keep, _keep_view, _keep_buffer, _overwrite, _reshape,
                                    _freeze, _retype])
def test_each_call_gets_arrays_as_new_whatever_the_controller_did_with_the_last(meddle):
    """The arrays a controller is given are its own: what it keeps of them
    stays as it was, and what it does to them never reaches the next call."""
    def run(controller):
        sim = trivane.Simulation(trivane.World.default())
        sim.add_robot(controller, ambient=True)
        sim.step(60)
        return sim.poses()

    clean = []
    poses = run(lambda d, a: clean.append((d.copy(), a.copy())) or (30, 20))
    seen, kept = [], []

    def meddling(d, a):
        for given in (d, a):
            assert given.flags.writeable and given.shape == (8,) and given.base is None
        assert d.dtype == np.float64 and a.dtype == np.int32
        seen.append((d.copy(), a.copy()))
        meddle(d, kept)
        meddle(a, kept)
        return 30, 20

    assert np.array_equal(run(meddling), poses)
    assert len(seen) == len(clean) == 60
    for (d, a), (d0, a0) in zip(seen, clean):
        assert np.array_equal(d, d0) and np.array_equal(a, a0)
    if meddle in (_keep, _keep_view, _keep_buffer):
        for k, held in enumerate(kept):
            whole = seen[k // 2][k % 2]
            expected = whole[2:5] if meddle is _keep_view else whole
            assert np.array_equal(np.asarray(held), expected), k


def test_only_robots_that_ignore_their_folder_step_inside_it(tmp_path):
    """genetic writes into the folder it is told; the test plug-in that logs
    each Step into the current directory and a Python controller are stepped
    inside their own robot folders."""
    steplog = os.path.join(os.path.dirname(BIN_DIR), "plugins", "HostTest_steplog.so")
    seen = []

    def controller(distances):
        seen.append(os.getcwd())
        return 5, 5

    sim = trivane.Simulation(trivane.World.default(), folder=tmp_path / "py")
    sim.add_robot("genetic", start=(-6, -6))
    sim.add_robot(steplog, start=(0, -6))
    sim.add_robot(controller, start=(6, -6))
    sim.step(4)
    del sim
    folder = tmp_path / "py"
    assert seen == [str(folder / "robot-2")] * 4
    assert (folder / "robot-1" / "steps").read_text() == "1\n2\n3\n4\n"
    assert [p.name for p in (folder / "robot-0").iterdir() if p.suffix == ".csv"] != []
    assert not (folder / "steps").exists() and not (folder / "robot-0" / "steps").exists()


@pytest.mark.parametrize("mode", ["crash", "throw"])
def test_a_failing_plug_in_ends_the_step_with_the_command_lines_message(tmp_path, mode):
    plugin = os.path.join(os.path.dirname(BIN_DIR), "plugins", f"HostTest_{mode}.so")
    done = run_cli("run", plugin, "--ticks", 100, "--out", tmp_path / "cli", "--quiet")
    assert done.returncode == 1
    message = done.stderr.splitlines()[0].removeprefix("trivane-sim: ")
    sim = trivane.Simulation(trivane.World.default())
    sim.add_robot(plugin)
    with pytest.raises(RuntimeError) as info:
        sim.step(100)
    assert str(info.value) + "; the run did not finish" == message
    with pytest.raises(RuntimeError, match="the simulation cannot go on"):
        sim.step(1)
    with pytest.raises(RuntimeError) as info:
        sim.run(100, out=tmp_path / "py")
    assert str(info.value) == message
