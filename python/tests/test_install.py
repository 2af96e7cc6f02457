"""The installed package: found by Debian's Python under the prefix, and
finding the installed plug-ins by their short names."""

import os
import subprocess
import sys
import sysconfig

BUILD_DIR = os.path.dirname(os.environ.get("TRIVANE_BIN_DIR", os.path.join(os.getcwd(), "bin")))

SCRIPT = """
import trivane
sim = trivane.Simulation(trivane.World.default())
for plugin in ("umbra", "genetic", "survival"):
    sim.add_robots(plugin) if len(sim) == 0 else sim.add_robot(plugin, start=(-7, -2 * len(sim)))
sim.step(50)
print(trivane.__file__)
print(sim.identities()[0])
"""


def test_installed_package_runs_the_installed_plug_ins(tmp_path):
    prefix = tmp_path / "prefix"
    done = subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    version = sysconfig.get_python_version()
    site = prefix / "lib" / f"python{version}" / "dist-packages"
    env = dict(os.environ, PYTHONPATH=str(site))
    run = subprocess.run([sys.executable, "-c", SCRIPT], cwd=tmp_path, env=env,
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    module, identity = run.stdout.splitlines()
    assert module == str(site / "trivane" / "__init__.py")
    assert identity.startswith("UMBRAM")
