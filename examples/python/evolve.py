#!/usr/bin/python3
"""A small evolution strategy in numpy: the weights of a Braitenberg
controller (wheel speeds from the eight sensors) evolved to drive far without
bumping, each generation evaluated over several processes; plots the fitness.

    PYTHONPATH=build/python /usr/bin/python3 examples/python/evolve.py --out fitness.png
"""

import argparse
import multiprocessing

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
import trivane  # noqa: E402

# Where each candidate is tried: (start, heading) in the default world.
STARTS = [((0.0, 0.0), 0.0), ((-7.0, -2.0), 45.0), ((2.0, -6.0), 135.0)]
GENES = 2 * 8 + 2  # two rows of eight sensor weights, two biases


class Vehicle:
    """Wheel speeds 60 x tanh(W a + b), a = 1 - distance (0 far, 1 touching)."""

    def __init__(self, genome):
        self.weights = genome[:16].reshape(2, 8)
        self.bias = genome[16:]

    def step(self, distances, dt):
        a = 1.0 - np.minimum(distances, 1.0)
        return 60.0 * np.tanh(self.weights @ a + self.bias)


def fitness(job):
    """Distance travelled minus a price per bump, summed over the starts."""
    genome, ticks = job
    total = 0.0
    for start, heading in STARTS:
        sim = trivane.Simulation(trivane.World.default())
        sim.add_robot(Vehicle(genome), start=start, heading=heading)
        sim.step(ticks)
        counters = sim.counters()
        total += counters["distance"][0] - 0.01 * counters["bumps"][0]
    return total


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--generations", type=int, default=30)
    parser.add_argument("--population", type=int, default=24, help="offspring per generation")
    parser.add_argument("--parents", type=int, default=6)
    parser.add_argument("--ticks", type=int, default=3000, help="ticks per evaluation")
    parser.add_argument("--processes", type=int, default=4)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", default="evolve.png", help="picture of the fitness curve")
    args = parser.parse_args()

    rng = np.random.default_rng(args.seed)
    mean, sigma = np.zeros(GENES), 0.5
    best, average = [], []
    with multiprocessing.Pool(args.processes) as pool:
        for generation in range(1, args.generations + 1):
            offspring = mean + sigma * rng.standard_normal((args.population, GENES))
            scores = np.array(pool.map(fitness, [(g, args.ticks) for g in offspring]))
            order = np.argsort(scores)[::-1][:args.parents]
            mean = offspring[order].mean(axis=0)  # recombination of the best
            best.append(scores.max())
            average.append(scores.mean())
            print(f"generation {generation}: best {best[-1]:.3f}, average {average[-1]:.3f}",
                  flush=True)

    fig, ax = plt.subplots(figsize=(6, 4))
    x = np.arange(1, len(best) + 1)
    ax.plot(x, best, label="best")
    ax.plot(x, average, label="average")
    ax.set_xlabel("generation")
    ax.set_ylabel("fitness (distance - bumps / 100)")
    ax.legend()
    fig.savefig(args.out, dpi=100)
    np.savetxt(args.out.rsplit(".", 1)[0] + "-best.txt", mean)
    print(f"fitness curve in {args.out}")


if __name__ == "__main__":
    main()
