"""Run folders written by the command line, read back as pandas tables."""

import numpy as np
import pytest
import trivane

from conftest import run_cli


@pytest.fixture(scope="module")
def genetic_run(tmp_path_factory):
    out = tmp_path_factory.mktemp("run") / "genetic"
    done = run_cli("run", "genetic", "--generations", 3, "--trace-every", 50, "--out", out,
                   "--quiet")
    assert done.returncode == 0, done.stderr
    return out


def test_trace_is_the_written_csv_with_exact_numbers(genetic_run):
    trace = trivane.read_run(genetic_run)["trace"]
    lines = (genetic_run / "trace.csv").read_text().splitlines()
    assert list(trace.columns) == lines[0].split(",")
    assert len(trace) == len(lines) - 1
    assert trace.tick.dtype == np.int64 and trace.x.dtype == np.float64
    assert trace.events.dtype == object and set(trace.events) <= {"", "bump", "return"}
    last = lines[-1].split(",")
    assert trace.iloc[-1].x == float(last[3]) and trace.iloc[-1].rot_y == float(last[7])


def test_generations_agree_with_each_generations_fitness_log(genetic_run):
    run = trivane.read_run(genetic_run)
    generations, log = run["generations"], run["log"]
    assert generations.generation.tolist() == [1, 2, 3]
    assert list(log.columns[:3]) == ["generation", "rank", "fitness"]
    per_generation = log.groupby("generation").fitness
    assert per_generation.count().tolist() == [20, 20, 20]
    assert log.groupby("generation")["rank"].apply(list).tolist() == [list(range(20))] * 3
    np.testing.assert_array_equal(per_generation.max().to_numpy(), generations["max"].to_numpy())
    np.testing.assert_allclose(per_generation.mean().to_numpy(), generations.average.to_numpy(),
                               atol=1e-5)


def test_a_folder_without_a_trace_is_refused(tmp_path):
    with pytest.raises(FileNotFoundError, match="not a run folder"):
        trivane.read_run(tmp_path)


def test_batch_results_read_as_written_and_agree_with_their_runs(tmp_path):
    experiment = tmp_path / "sweep.json"
    experiment.write_text('{"plugin": "genetic", "world": "default", "generations": 1, '
                          '"seeds": [1, 2], "params": {"MutationsRate": [0.01, 0.05]}}')
    done = run_cli("batch", experiment, "--jobs", 2, "--out", tmp_path / "batch")
    assert done.returncode == 0, done.stderr
    batch = trivane.read_batch(tmp_path / "batch")
    assert len(batch) == 4 and (batch.status == "finished").all()
    assert batch.seed.tolist() == [1, 2, 1, 2]
    assert batch.MutationsRate.tolist() == [0.01, 0.01, 0.05, 0.05]
    for row in batch.itertuples():
        summary = trivane.read_run(tmp_path / "batch" / "runs" / row.folder)["summary"]
        assert summary.best_fitness[0] == row.best_fitness and summary.ticks[0] == row.ticks
    with pytest.raises(FileNotFoundError, match="no batch results"):
        trivane.read_batch(tmp_path)
