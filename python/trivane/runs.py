"""Run folders and batch results as pandas tables."""

import json
import os
import re

import numpy as np
import pandas as pd

_LOG_NAME = re.compile(r"^[0-9]+\.csv$")
_SEPARATOR = "-----------------"
_GENERATION_COLUMNS = ["generation", "average", "sdev", "max", "sec"]


def _robot_folders(folder):
    """(robot index, folder) of each place a robot's plug-in object worked in:
    the run folder itself, or robot-i/ inside it when there were several."""
    found = []
    for name in os.listdir(folder):
        match = re.fullmatch(r"robot-([0-9]+)", name)
        if match and os.path.isdir(os.path.join(folder, name)):
            found.append((int(match.group(1)), os.path.join(folder, name)))
    return sorted(found) if found else [(0, folder)]


def _generations(folder):
    """The genetic plug-in's generation logs: "<seconds>.csv", one row per generation."""
    frames = []
    for name in sorted(n for n in os.listdir(folder)
                       if _LOG_NAME.match(n) and os.path.isfile(os.path.join(folder, n))):
        rows = []
        with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
            for line in f:
                cells = [c.strip() for c in line.split(",")]
                if len(cells) != 5:
                    continue
                try:
                    rows.append([int(cells[0]), float(cells[1]), float(cells[2]), float(cells[3]),
                                 int(cells[4])])
                except ValueError:
                    continue  # the quoted header
        frame = pd.DataFrame(rows, columns=_GENERATION_COLUMNS)
        frame["file"] = name
        frames.append(frame)
    return frames


def _fitness_log(path):
    """The genetic plug-in's "log": each generation's fitness values, then a separator."""
    rows, generation, rank = [], 1, 0
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            text = line.strip()
            if text == _SEPARATOR:
                generation, rank = generation + 1, 0
            elif text:
                rows.append((generation, rank, float(text)))
                rank += 1
    return rows


def _one_row(path):
    # Only a regular file: a FIFO of that name would block, a device never end.
    if not os.path.isfile(path):
        return pd.DataFrame()
    with open(path, encoding="utf-8") as f:
        return pd.json_normalize(json.load(f))


class Run(dict):
    """What read_run returns: a dict of the run's tables, which a notebook
    shows as the run's arena picture (arena.png)."""

    def __init__(self, folder, tables):
        super().__init__(tables)
        self.folder = folder

    def _repr_png_(self):
        path = os.path.join(self.folder, "arena.png")
        if not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()


def _trace_header(path):
    """The trace's column names, from its first line."""
    return list(pd.read_csv(path, nrows=0).columns)


def _robots_per_tick(path):
    """How many rows each recorded tick has: one per robot."""
    head = pd.read_csv(path, usecols=["tick"], nrows=4096)
    return max(1, int((head["tick"] == head["tick"].iloc[0]).sum())) if len(head) else 1


def _read_trace(path, columns, every):
    """The trace, only the columns asked for (tick and robot always) and only
    every `every`-th recorded tick, the rows left out unparsed."""
    usecols = None
    if columns is not None:
        header = _trace_header(path)
        wanted = ["tick", "robot"] + [c for c in columns if c not in ("tick", "robot")]
        unknown = [c for c in wanted if c not in header]
        if unknown:
            raise ValueError(f"{path}: no column {', '.join(map(repr, unknown))}; "
                             f"the trace has {', '.join(header)}")
        usecols = wanted
    skip = None
    if every != 1:
        robots = _robots_per_tick(path)
        skip = lambda line: line > 0 and ((line - 1) // robots) % every != 0  # noqa: E731
    trace = pd.read_csv(path, usecols=usecols, skiprows=skip, dtype={"events": str},
                        keep_default_na=False, float_precision="round_trip")
    if usecols is not None:
        trace = trace[usecols]
    for column in ("tick", "robot"):
        trace[column] = trace[column].astype(np.int64)
    return trace


def read_run(folder, trace=True, columns=None, every=1):
    """Reads a run folder written by ``trivane-sim run`` or ``Simulation.run``.

    trace: False leaves the trace unread (``"trace"`` is None), for the logs
    and records of a long run; columns: only these trace columns (with tick
    and robot), e.g. ``["world_x", "world_z"]``; every: only every K-th
    recorded tick of the trace (the first, the K+1-th, ...). What is left out
    is not read into memory.

    Returns a dict of pandas DataFrames (a notebook shows it as the run's
    arena picture):

    * ``"trace"``: trace.csv (or trace.csv.gz), one row per robot and recorded
      tick, its columns as written (tick, robot, time, the pose x .. rot_z,
      the world pose, d0..d7, events: empty, or "bump", "return", "nonfinite"
      joined by blanks), numbers read back exactly;
    * ``"generations"``: the generation logs (the learning plug-ins), one row per
      generation: generation, average, sdev, max, sec, the file and the robot;
    * ``"log"``: the fitness of every individual of each generation:
      generation, rank (its place in the generation), fitness, robot;
    * ``"run"`` and ``"summary"``: run.json and summary.json as one-row tables
      (nested fields as dotted column names), empty when the file is missing
      or is not a regular file.

    Raises FileNotFoundError when the folder holds no trace (nor, with
    trace=False, a run.json).
    """
    folder = os.fspath(folder)
    if not isinstance(every, int) or isinstance(every, bool) or every < 1:
        raise ValueError(f"every needs a whole number from 1, not {every!r}")
    trace_path = None
    for name in ("trace.csv", "trace.csv.gz"):
        if os.path.isfile(os.path.join(folder, name)):
            trace_path = os.path.join(folder, name)
            break
    if trace_path is None and (trace or not os.path.isfile(os.path.join(folder, "run.json"))):
        raise FileNotFoundError(f"{folder}: not a run folder (no trace.csv)")
    table = _read_trace(trace_path, columns, every) if trace else None

    generations, log = [], []
    for robot, place in _robot_folders(folder):
        for frame in _generations(place):
            frame["robot"] = robot
            generations.append(frame)
        if os.path.isfile(os.path.join(place, "log")):
            log.extend(row + (robot,) for row in _fitness_log(os.path.join(place, "log")))
    if generations:
        generations = pd.concat(generations, ignore_index=True)
    else:
        generations = pd.DataFrame({c: pd.Series(dtype=t) for c, t in zip(
            _GENERATION_COLUMNS + ["file", "robot"],
            ["int64", "float64", "float64", "float64", "int64", "object", "int64"])})
    log = pd.DataFrame(log, columns=["generation", "rank", "fitness", "robot"]).astype(
        {"generation": "int64", "rank": "int64", "fitness": "float64", "robot": "int64"})
    return Run(folder, {
        "trace": table,
        "generations": generations,
        "log": log,
        "run": _one_row(os.path.join(folder, "run.json")),
        "summary": _one_row(os.path.join(folder, "summary.json")),
    })


def read_batch(folder):
    """Reads a batch's collected results (batch.csv in the batch's folder, or
    the given CSV file) as a DataFrame, one row per run."""
    path = os.fspath(folder)
    if os.path.isdir(path):
        path = os.path.join(path, "batch.csv")
    if not os.path.exists(path):
        raise FileNotFoundError(f"{folder}: no batch results (no batch.csv)")
    return pd.read_csv(path)
