"""Running the built programs as users and scripts run them, for the system
tests: in a directory of their own, headless, with the locale unset."""

import os
import subprocess
import tempfile
import unittest

PROGRAMS = {}


def configure(argv):
    """Takes --gasrun PATH and --rankstep PATH from the command line and
    returns the remaining arguments for unittest."""
    rest = [argv[0]]
    i = 1
    while i < len(argv):
        if argv[i] in ("--gasrun", "--rankstep"):
            PROGRAMS[argv[i][2:]] = argv[i + 1]
            i += 2
        else:
            rest.append(argv[i])
            i += 1
    return rest


def environment(extra=None):
    env = {k: v for k, v in os.environ.items() if k not in ("LC_ALL", "LC_NUMERIC", "LANG")}
    env.update(extra or {})
    return env


def run(program, arguments, directory, timeout=600, env=None):
    """Runs a program to its end; returns the completed process (text)."""
    return subprocess.run([PROGRAMS[program], *arguments], cwd=directory, env=environment(env),
                          capture_output=True, text=True, timeout=timeout)


def start(program, arguments, directory, env=None, stderr=None):
    """Starts a program; its standard error goes to the file `stderr`
    (a path) or nowhere."""
    err = open(stderr, "w") if stderr else subprocess.DEVNULL
    try:
        return subprocess.Popen([PROGRAMS[program], *arguments], cwd=directory, env=environment(env),
                                stdout=subprocess.DEVNULL, stderr=err)
    finally:
        if stderr:
            err.close()


def read(path, mode="r"):
    with open(path, mode, encoding=None if "b" in mode else "utf-8") as f:
        return f.read()


class ProgramTest(unittest.TestCase):
    # A failure shows the whole of what differed (a program's standard
    # error, a file), not the first lines.
    maxDiff = None

    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)


def is_root():
    return os.geteuid() == 0


class Mount:
    """A small tmpfs mounted for one test (root only)."""

    def __init__(self, where, size_kib, read_only=False):
        self.where = where
        options = f"size={size_kib}k" + (",ro" if read_only else "")
        os.makedirs(where, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", where], check=True,
                       capture_output=True)

    def close(self):
        subprocess.run(["umount", self.where], check=False, capture_output=True)


def can_mount():
    if not is_root():
        return False
    with tempfile.TemporaryDirectory() as d:
        try:
            m = Mount(d, 16)
        except (subprocess.CalledProcessError, FileNotFoundError):
            return False
        m.close()
        return True
