"""Every message the programs show, triggered from their own entry points
(headless mode): the message, the exit status, what was drawn, and that
out.txt holds exactly the lines of the runs that completed. Then one row per
class of fault around the files and the process (outputs naming inputs,
closed standard descriptors, broken pipes, the file-size limit, outputs that
cannot be written, a failed start, two programs on one out.txt, names that
are not UTF-8, a FIFO as input or as out.txt, a missing output folder), a
full disk and a read-only folder (root only), and a killed run."""

import json
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import harness
from harness import ProgramTest, read, run, start
from png import read_png


def draw_log(test):
    return read(test.path("draw.log")).splitlines()


class MessagesOfTheEntryPoints(ProgramTest):
    # program, options, files to create, the message, what the draw log holds
    # before the message ("nothing", "cleared" = only the refresh, "frame" =
    # rankstep's chart frame, "drawing" = gasrun's whole drawing).
    PAIRS = "1 2\n" * 260 + "2 1\n" * 240 + "3 4\n" * 125 + "9\n"
    CASES = [
        ("gasrun", ["--temperature", "abc"], {}, "'abc' ist kein gültiger Gleitkommawert.", "nothing"),
        ("gasrun", ["--events", "2.5"], {}, "'2.5' ist kein gültiger Integerwert.", "nothing"),
        ("gasrun", ["--events", "1,5"], {}, "'1,5' ist kein gültiger Integerwert.", "nothing"),
        ("gasrun", ["--temperature", "-1"], {}, "Ungültige Gleitkommaoperation.", "nothing"),
        ("gasrun", ["--temperature", "-5"], {}, "Ungültige Gleitkommaoperation.", "nothing"),
        ("gasrun", ["--temperature", "0"], {}, "Ungültige Gleitkommaoperation.", "nothing"),
        ("gasrun", ["--temperature", "1e4930"], {}, "Gleitkommaüberlauf.", "nothing"),
        ("gasrun", ["--events", "0"], {},
         "Die Anzahl der Ereignisse muss eine natürliche Zahl sein.", "nothing"),
        ("gasrun", ["--events", "2000000000"], {},
         "Für 2000000000 Ereignisse reicht der Arbeitsspeicher nicht aus.", "nothing"),
        ("rankstep", ["--t", "abc"], {"in.txt": PAIRS}, "'abc' ist kein gültiger Gleitkommawert.", "cleared"),
        ("rankstep", ["--t", "12"], {"in.txt": PAIRS},
         "Die Teilvektorlänge t muss zwischen 2 und 9 liegen.", "cleared"),
        ("rankstep", ["--input", "absent.txt"], {"in.txt": PAIRS}, "Datei nicht gefunden.", "frame"),
        ("rankstep", [], {"in.txt": "1 2 1,5 3\n"}, "Ungültige numerische Eingabe.", "frame"),
        ("rankstep", [], {"in.txt": "1 2 1e400\n"}, "Gleitkommaüberlauf.", "frame"),
    ]

    # Where a data-file error lies: told on standard error after the
    # message, and in the report.
    DETAILS = {"1 2 1,5 3\n": (1, "1,5"), "1 2 1e400\n": (1, "1e400")}

    def test_every_message(self):
        for program, options, files, message, drawn in self.CASES:
            with self.subTest(program=program, options=options):
                self.setUp()
                for name, content in files.items():
                    with open(self.path(name), "w") as f:
                        f.write(content)
                done = run(program, ["--headless", "--draw-log", "draw.log", "--report", "report.json",
                                     *options], self.dir)
                self.assertEqual(done.returncode, 1)
                detail = self.DETAILS.get(files.get("in.txt")) if "--input" not in options else None
                told = f"Zeile {detail[0]}: '{detail[1]}'\n" if detail else ""
                self.assertEqual(done.stderr, message + "\n" + told)
                self.assertEqual(done.stdout, "Fehler: " + message +
                                 (f" ({told.strip()})" if detail else "") + "\n",
                                 "the summary line tells the error too")
                log = draw_log(self)
                self.assertEqual(log[-1], "message " + message)
                before = log[:-1]
                if drawn == "nothing":
                    self.assertEqual(before, [])
                elif drawn == "cleared":
                    self.assertEqual(before, ["clear"])
                elif drawn == "frame":
                    self.assertEqual(before[0], "clear")
                    self.assertTrue(before[-1].startswith("text 506 195 "))  # the frame's last text
                    if "--t" not in options:
                        self.assertEqual(before[-1], "text 506 195 0.001")  # t = 2's lower quantile
                report = json.loads(read(self.path("report.json")))
                self.assertEqual(report["error"], message)
                self.assertEqual(report["errorDetail"],
                                 {"line": detail[0], "token": detail[1]} if detail else None)
                if program == "gasrun":
                    self.assertEqual(read(self.path("out.txt")), "")
                else:
                    # t is known once the field's text converted; no value was
                    # kept, no test run, no summary drawn.
                    self.assertEqual(report["t"] is None, drawn == "cleared")
                    self.assertIsNone(report["valueCount"])
                    self.assertEqual(report["tests"], [])
                    self.assertIsNone(report["shareText"])
                self.tearDown()

    def test_a_full_disk_fails_the_run_that_cannot_be_written(self):
        os.symlink("/dev/full", self.path("out.txt"))
        done = run("gasrun", ["--headless", "--seed", "1", "--draw-log", "draw.log"], self.dir)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, "E/A-Fehler 101.\n")
        log = draw_log(self)
        self.assertEqual(log[0], "clear")
        self.assertEqual(log[-2], "text 140 485 " + log[-2].split(" ", 3)[3])  # the table was drawn
        self.assertEqual(log[-1], "message E/A-Fehler 101.")


def without_seconds(report_bytes):
    report = json.loads(report_bytes)
    report.pop("seconds", None)
    return report


class Reference:
    """What a run with the same seed and options writes when nothing goes
    wrong: out.txt, the report (seconds aside) and the draw log."""

    def __init__(self, arguments):
        with tempfile.TemporaryDirectory() as d:
            done = run("gasrun", ["--headless", *arguments, "--report", "r.json", "--draw-log",
                                  "d.log"], d)
            assert done.returncode == 0, done.stderr
            self.out = read(os.path.join(d, "out.txt"), "rb")
            self.report = without_seconds(read(os.path.join(d, "r.json"), "rb"))
            self.draw_log = read(os.path.join(d, "d.log"), "rb")


def launch(program, arguments, directory, **popen):
    """Starts a program with its standard streams as `popen` says; returns
    the process."""
    popen.setdefault("stdin", subprocess.DEVNULL)
    popen.setdefault("stdout", subprocess.PIPE)
    popen.setdefault("stderr", subprocess.PIPE)
    return subprocess.Popen([harness.PROGRAMS[program], *arguments], cwd=directory,
                            env=harness.environment(), **popen)


def finish(process, timeout=120):
    """Waits for the program's end; one that hangs is killed and fails."""
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        raise AssertionError(f"the program did not end within {timeout} s")
    return process.returncode, (err or b"").decode("utf-8", "replace")


class FaultClasses(ProgramTest):
    """One row per class of fault, from the programs' entry points: the exit
    status, the message on standard error, and every file of the working
    folder afterwards (names and bytes)."""

    SEEDED = ["--seed", "1", "--events", "2000"]

    def files(self):
        return sorted(os.listdir(self.dir.encode()))

    def report(self, name="r.json"):
        return without_seconds(read(self.path(name), "rb"))

    def test_an_output_that_names_an_input_is_refused_before_anything_is_touched(self):
        with open(self.path("out.txt"), "wb") as f:
            f.write(b"earlier\r\n")
        os.symlink("out.txt", self.path("link"))
        done = run("gasrun", ["--headless", "--draw-log", "d.log", "--report", "./link"], self.dir)
        self.assertEqual(done.returncode, 2)
        self.assertTrue(done.stderr.startswith(
            "gasrun: --report './link' names the data file 'out.txt'\nusage: gasrun"), done.stderr)
        self.assertEqual(self.files(), [b"link", b"out.txt"])
        self.assertEqual(read(self.path("out.txt"), "rb"), b"earlier\r\n")

    def test_closed_standard_descriptors_are_not_taken_by_files(self):
        message = "'abc' ist kein gültiger Gleitkommawert."
        process = launch("gasrun", ["--headless", "--temperature", "abc", "--draw-log", "d.log",
                                    "--report", "r.json"], self.dir,
                         stdin=None, stdout=None, stderr=None,
                         preexec_fn=lambda: [os.close(fd) for fd in (0, 1, 2)])
        self.assertEqual(finish(process, timeout=60)[0], 1)
        self.assertEqual(self.files(), [b"d.log", b"out.txt", b"r.json"])
        self.assertEqual(read(self.path("out.txt"), "rb"), b"")
        self.assertEqual(read(self.path("d.log")), "message " + message + "\n")
        self.assertEqual(self.report()["error"], message)

    def test_a_broken_pipe_on_standard_output_and_error_costs_only_the_messages(self):
        reader, writer = os.pipe()
        os.close(reader)
        process = launch("gasrun", ["--headless", "--temperature", "abc", "--report", "r.json"],
                         self.dir, stdout=writer, stderr=writer)
        os.close(writer)
        self.assertEqual(finish(process, timeout=60)[0], 1, "no SIGPIPE")
        self.assertEqual(self.files(), [b"out.txt", b"r.json"])
        self.assertEqual(self.report()["error"], "'abc' ist kein gültiger Gleitkommawert.")

    def test_the_file_size_limit_fails_the_run_with_the_io_message_and_no_half_line(self):
        reference = Reference(self.SEEDED)
        limit = len(reference.out) + 100  # the first run fits, the second does not
        process = launch("gasrun", ["--headless", *self.SEEDED, "--runs", "2", "--report", "r.json"],
                         self.dir, preexec_fn=lambda: resource.setrlimit(
                             resource.RLIMIT_FSIZE, (limit, limit)))
        status, err = finish(process)
        self.assertEqual((status, err), (1, "E/A-Fehler 101.\n"))
        self.assertEqual(self.files(), [b"out.txt", b"r.json"])
        self.assertEqual(read(self.path("out.txt"), "rb"), reference.out, "the first run, whole")
        self.assertEqual(self.report()["error"], "E/A-Fehler 101.")

    def test_an_output_that_cannot_be_written_is_status_two_and_the_others_are_written(self):
        reference = Reference(self.SEEDED)
        done = run("gasrun", ["--headless", *self.SEEDED, "--png", "/dev/full", "--report", "r.json",
                              "--draw-log", "d.log"], self.dir)
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stderr, "gasrun: cannot write '/dev/full': No space left on device\n")
        self.assertEqual(self.files(), [b"d.log", b"out.txt", b"r.json"], "no temporary file stays")
        self.assertEqual(read(self.path("out.txt"), "rb"), reference.out)
        self.assertEqual(read(self.path("d.log"), "rb"), reference.draw_log)
        self.assertEqual(self.report(), reference.report)

    def test_when_out_txt_cannot_be_created_the_outputs_still_say_why(self):
        os.mkdir(self.path("out.txt"))
        message = "Die Datei \"out.txt\" kann nicht angelegt werden: E/A-Fehler 5."
        done = run("gasrun", ["--headless", "--png", "p.png", "--report", "r.json", "--draw-log",
                              "d.log"], self.dir)
        self.assertEqual((done.returncode, done.stderr), (1, message + "\n"))
        self.assertEqual(self.files(), [b"d.log", b"out.txt", b"p.png", b"r.json"])
        self.assertEqual(read(self.path("d.log")), "message " + message + "\n")
        report = self.report()
        self.assertEqual(report["error"], message)
        self.assertIsNone(report["seed"])
        self.assertEqual(read_png(self.path("p.png"))[:2], (767, 557))

    def test_a_second_gasrun_on_the_same_out_txt_refuses_to_start(self):
        first = launch("gasrun", ["--headless", "--events", "20000", "--runs", "100000"], self.dir,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            out = self.path("out.txt")
            deadline = time.time() + 60
            while not (os.path.exists(out) and os.path.getsize(out) > 0) and time.time() < deadline:
                time.sleep(0.01)
            before = read(out, "rb")
            self.assertGreater(len(before), 0)
            done = run("gasrun", ["--headless", "--report", "r.json"], self.dir)
            self.assertEqual(done.returncode, 1)
            self.assertEqual(done.stderr,
                             "Die Datei \"out.txt\" wird schon von einem anderen Programm benutzt.\n")
            self.assertTrue(read(out, "rb").startswith(before), "nothing emptied")
            self.assertEqual(self.report()["error"],
                             "Die Datei \"out.txt\" wird schon von einem anderen Programm benutzt.")
        finally:
            first.kill()
            first.wait()

    def test_a_path_that_is_not_utf8_is_written_under_the_name_given(self):
        with open(self.path("in.txt"), "w") as f:
            f.write("1 2\n" * 260 + "2 1\n" * 240 + "3 4\n" * 125 + "9\n")
        process = launch("rankstep", ["--headless", b"--png", b"pic\xe9.png", "--report",
                                      b"r\xe9.json"], self.dir)
        self.assertEqual(finish(process), (0, ""))
        self.assertEqual(self.files(), [b"in.txt", b"pic\xe9.png", b"r\xe9.json"])
        self.assertEqual(read_png(os.path.join(self.dir.encode(), b"pic\xe9.png"))[:2], (692, 362))
        report = without_seconds(read(os.path.join(self.dir.encode(), b"r\xe9.json"), "rb"))
        self.assertEqual(report["testCount"], 2)

    def test_a_fifo_that_nobody_writes_as_the_data_file_still_stops_at_ctrl_c(self):
        os.mkfifo(self.path("in.txt"))
        process = launch("rankstep", ["--headless", "--report", "r.json", "--draw-log", "d.log"],
                         self.dir)
        time.sleep(0.5)
        process.send_signal(signal.SIGINT)
        self.assertEqual(finish(process, timeout=30), (130, ""))
        self.assertEqual(self.files(), [b"d.log", b"in.txt", b"r.json"])
        # The file is read after the chart frame is drawn, as for any file.
        self.assertEqual(read(self.path("d.log")).splitlines()[-1], "text 506 195 0.001")
        report = self.report()
        self.assertIs(report["cancelled"], True)
        self.assertIsNone(report["error"])

    def test_out_txt_as_a_fifo_is_refused_at_start(self):
        os.mkfifo(self.path("out.txt"))
        message = "Die Datei \"out.txt\" ist eine Pipe; sie kann keine Intervalle aufnehmen."
        process = launch("gasrun", ["--headless", "--report", "r.json"], self.dir)
        self.assertEqual(finish(process, timeout=30), (1, message + "\n"))
        self.assertEqual(self.files(), [b"out.txt", b"r.json"])
        self.assertEqual(self.report()["error"], message)

    def test_a_picture_into_a_missing_folder_is_refused_before_out_txt_is_emptied(self):
        with open(self.path("out.txt"), "wb") as f:
            f.write(b"earlier\r\n")
        done = run("gasrun", ["--headless", "--png", "missing/p.png"], self.dir)
        self.assertEqual((done.returncode, done.stderr),
                         (2, "gasrun: cannot write 'missing/p.png': No such file or directory\n"))
        self.assertEqual(self.files(), [b"out.txt"])
        self.assertEqual(read(self.path("out.txt"), "rb"), b"earlier\r\n")


@unittest.skipUnless(harness.can_mount(), "needs root to mount a small file system")
class DiskFaults(ProgramTest):
    def reference_series(self, seed):
        done = run("gasrun", ["--headless", "--seed", str(seed), "--events", "2000"], self.dir)
        self.assertEqual(done.returncode, 0)
        series = read(self.path("out.txt"), "rb")
        os.remove(self.path("out.txt"))
        return series

    def test_a_disk_that_fills_keeps_the_completed_runs_only(self):
        runs = [self.reference_series(seed) for seed in (1, 2, 3)]
        self.assertGreater(sum(len(r) for r in runs), 96 * 1024)
        disk = harness.Mount(self.path("disk"), 64)  # room for one or two series, not three
        try:
            done = run("gasrun", ["--headless", "--seed", "1", "--events", "2000", "--runs", "3"],
                       disk.where)
            self.assertEqual(done.returncode, 1)
            self.assertEqual(done.stderr, "E/A-Fehler 101.\n")
            content = read(os.path.join(disk.where, "out.txt"), "rb")
            self.assertTrue(content in (runs[0], runs[0] + runs[1]),
                            f"{len(content)} bytes: not whole series ({len(runs[0])}, {len(runs[1])})")
        finally:
            disk.close()

    def test_a_read_only_directory_ends_the_program_at_start(self):
        disk = harness.Mount(self.path("disk"), 16, read_only=True)
        try:
            done = run("gasrun", ["--headless"], disk.where)
            self.assertEqual(done.returncode, 1)
            self.assertEqual(done.stderr,
                             "Die Datei \"out.txt\" kann nicht angelegt werden: E/A-Fehler 5.\n")
        finally:
            disk.close()


class Durability(ProgramTest):
    def test_a_run_killed_during_its_simulation_leaves_the_completed_runs(self):
        reference = run("gasrun", ["--headless", "--seed", "4", "--events", "20000"], self.dir)
        self.assertEqual(reference.returncode, 0)
        first = read(self.path("out.txt"), "rb")
        os.remove(self.path("out.txt"))

        process = start("gasrun", ["--headless", "--seed", "4", "--events", "20000", "--runs", "50"],
                        self.dir)
        deadline = time.time() + 120
        out = self.path("out.txt")
        # Kill it while the second run simulates: right after the first run's
        # series is complete in the file.
        while not (os.path.exists(out) and os.path.getsize(out) >= len(first)) and time.time() < deadline:
            time.sleep(0.002)
        self.assertEqual(os.path.getsize(self.path("out.txt")), len(first), "the first run is complete")
        process.send_signal(signal.SIGKILL)
        process.wait()
        content = read(self.path("out.txt"), "rb")
        self.assertEqual(len(content) % 25, 0)
        self.assertTrue(content.startswith(first))
        # The file holds whole runs only: the first, and perhaps the second
        # if it completed before the kill.
        self.assertIn(len(content), (len(first), len(first) + self.second_run_size()))

    def second_run_size(self):
        done = run("gasrun", ["--headless", "--seed", "5", "--events", "20000", "--report", "r.json"],
                   self.dir)
        self.assertEqual(done.returncode, 0)
        import json
        return json.loads(read(self.path("r.json")))["collisions"] * 25


if __name__ == "__main__":
    unittest.main(argv=harness.configure(sys.argv))
