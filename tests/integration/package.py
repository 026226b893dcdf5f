"""The Debian package of this build, installed on the test machine for a test and removed after.
Installing needs root (CI runs as root); elsewhere the tests that need it are skipped."""

import glob
import os
import subprocess
import unittest

from desktop import BUILD

SOURCE = os.environ.get("TAVI_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "../.."))
DIST = os.path.join(BUILD, "dist")
NAME = "daveviduz"
APPLICATIONS = "/usr/share/applications"


def deb():
    """The package file, made from the build folder when ctest's fixture has not made it."""
    found = glob.glob(os.path.join(DIST, NAME + "_*.deb"))
    if not found:
        subprocess.run([os.path.join(SOURCE, "scripts", "package.sh"), BUILD, DIST], check=True,
                       capture_output=True)
        found = glob.glob(os.path.join(DIST, NAME + "_*.deb"))
    return max(found, key=os.path.getmtime)


def require_root(case):
    if os.geteuid() != 0:
        raise unittest.SkipTest("installing the package needs root")


def installed():
    r = subprocess.run(["dpkg-query", "-W", "-f=${Status}", NAME], capture_output=True, text=True)
    return "install ok installed" in r.stdout


def install():
    """Installs the package the way the README tells teachers to, dependencies included."""
    apt("install", "--no-install-recommends", "--allow-downgrades", "--reinstall", os.path.abspath(deb()))


def apt(*args):
    # Another package tool at work on the machine holds the lock for a while; wait for it.
    r = subprocess.run(["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=600", *args], capture_output=True,
                       text=True, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    if r.returncode != 0:
        raise AssertionError(f"apt-get {' '.join(args)} failed: {r.stdout[-2000:]}{r.stderr[-2000:]}")


def paths():
    """Every path the installed package lists, its folders included."""
    listing = subprocess.run(["dpkg-query", "-L", NAME], check=True, capture_output=True, text=True).stdout
    return [p for p in listing.splitlines() if p.startswith("/") and p != "/."]


def left_behind(listed):
    """What remains of the listed paths once the package is gone; folders that other packages still
    fill are theirs."""
    return [p for p in listed if os.path.lexists(p) and not (os.path.isdir(p) and not os.path.islink(p)
                                                             and os.listdir(p))]


def remove():
    if subprocess.run(["dpkg-query", "-W", NAME], capture_output=True).returncode == 0:  # even half-removed
        apt("purge", NAME)


def user_env(home):
    """A user who has never run the program: empty folders, the system's data folders only."""
    env = dict(os.environ)
    for var, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache")):
        env[var] = os.path.join(home, sub)
        os.makedirs(env[var], exist_ok=True)
    env["HOME"] = home
    env.pop("XDG_DATA_DIRS", None)
    env.pop("XDG_CURRENT_DESKTOP", None)
    env.pop("TAVI_TEST_EDITION", None)
    return env
