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


def other_user():
    """uid and gid of an unprivileged user ("nobody") to plant files of or
    to run a program as, when the tests run as root; None otherwise."""
    if not is_root():
        return None
    import pwd
    try:
        entry = pwd.getpwnam("nobody")
    except KeyError:
        return None
    return entry.pw_uid, entry.pw_gid


class MemoryGroup:
    """A control group with a memory limit (root only): a program started
    with enter() as its preexec_fn runs under the limit."""

    def __init__(self, folder, limit_file):
        self.folder = folder
        self.limit_file = limit_file

    def child(self, name, limit):
        folder = os.path.join(self.folder, name)
        os.mkdir(folder)
        with open(os.path.join(folder, self.limit_file), "w") as f:
            f.write(str(limit))
        return MemoryGroup(folder, self.limit_file)

    def enter(self):
        with open(os.path.join(self.folder, "cgroup.procs"), "w") as f:
            f.write(str(os.getpid()))

    def remove(self):
        for _ in range(100):
            try:
                os.rmdir(self.folder)
                return
            except OSError:
                import time
                time.sleep(0.05)


def memory_cgroup():
    """The control group of this process where a child group with a memory
    limit can be made (cgroup v1, or v2 with the memory controller given to
    its children), or None."""
    if not is_root():
        return None
    try:
        with open("/proc/self/cgroup") as f:
            groups = [line.rstrip("\n").split(":", 2) for line in f]
        with open("/proc/self/mountinfo") as f:
            mounts = [line.split() for line in f]
    except OSError:
        return None
    for fields in mounts:
        dash = fields.index("-")
        kind, options = fields[dash + 1], fields[dash + 3].split(",")
        root, point = fields[3], fields[4]
        for hierarchy, controllers, path in groups:
            if kind == "cgroup" and "memory" in options and "memory" in controllers.split(","):
                limit_file = "memory.limit_in_bytes"
            elif kind == "cgroup2" and hierarchy == "0" and controllers == "":
                limit_file = "memory.max"
            else:
                continue
            if root != "/" and not path.startswith(root):
                continue
            folder = point + (path[len(root):] if root != "/" else path)
            if kind == "cgroup2":
                try:
                    with open(os.path.join(folder, "cgroup.subtree_control")) as f:
                        if "memory" not in f.read().split():
                            continue
                except OSError:
                    continue
            if os.access(folder, os.W_OK):
                return MemoryGroup(folder, limit_file)
    return None
