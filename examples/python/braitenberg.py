#!/usr/bin/python3
"""A Braitenberg vehicle in Python: the nearer an obstacle on one side, the
faster the wheel on that side, so the robot turns away. Draws its path in
the default world with matplotlib.

    PYTHONPATH=build/python /usr/bin/python3 examples/python/braitenberg.py --out path.png
"""

import argparse

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
import trivane  # noqa: E402


def braitenberg(distances):
    """Eight sensor distances in, (left, right) wheel speeds out."""
    a = 1.0 - np.minimum(distances, 1.0)  # 0 far away, 1 touching
    left_side = 0.5 * a[0] + a[1] + 1.5 * a[2]
    right_side = 0.5 * a[5] + a[4] + 1.5 * a[3]
    front = a[2] + a[3]
    return 40 - 40 * right_side + 30 * front, 40 - 40 * left_side - 30 * front


def draw_world(ax, world):
    w = world.to_dict()
    (cx, cz), (sx, sz) = w["arena"]["center"], w["arena"]["size"]
    ax.add_patch(plt.Rectangle((cx - sx / 2, cz - sz / 2), sx, sz, fill=False, lw=2))
    for wall in w["walls"]:
        ax.plot(*zip(wall["from"], wall["to"]), color="black", lw=2)
    for box in w["boxes"]:
        (bx, bz), (hx, hz), angle = box["center"], np.array(box["size"]) / 2, box["angle"]
        corners = np.array([[-hx, -hz], [hx, -hz], [hx, hz], [-hx, hz]])
        c, s = np.cos(np.radians(angle)), np.sin(np.radians(angle))
        turned = corners @ np.array([[c, -s], [s, c]]) + [bx, bz]
        ax.add_patch(plt.Polygon(turned, color="grey"))
    for cylinder in w["cylinders"]:
        ax.add_patch(plt.Circle(cylinder["center"], cylinder["radius"], color="grey"))
    for light in w["lights"]:
        ax.plot(*light["position"], marker="*", color="orange", markersize=15)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ticks", type=int, default=60000, help="ticks of 10 ms to run")
    parser.add_argument("--out", default="braitenberg.png", help="picture of the path")
    args = parser.parse_args()

    world = trivane.World.default()
    sim = trivane.Simulation(world, tick_ms=10)
    sim.add_robot(braitenberg)
    path = [sim.world_poses()[0, :2]]
    for _ in range(args.ticks // 100):
        sim.step(100)
        path.append(sim.world_poses()[0, :2])
    path = np.array(path)

    fig, ax = plt.subplots(figsize=(6, 6))
    draw_world(ax, world)
    ax.plot(path[:, 0], path[:, 1], color="tab:blue", lw=1)
    ax.plot(*path[0], marker="o", color="tab:green")
    ax.set_aspect("equal")
    ax.set_xlabel("x")
    ax.set_ylabel("z")
    counters = sim.counters()
    ax.set_title(f"{sim.ticks} ticks: distance {counters['distance'][0]:.1f}, "
                 f"bumps {counters['bumps'][0]}")
    fig.savefig(args.out, dpi=100)
    print(f"distance {counters['distance'][0]:.3f}, bumps {counters['bumps'][0]}; "
          f"path in {args.out}")


if __name__ == "__main__":
    main()
