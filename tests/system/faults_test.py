"""Every message the programs show, triggered from their own entry points
(headless mode): the message, the exit status, what was drawn, and that
out.txt holds exactly the lines of the runs that completed. Then one row per
class of fault around the files and the process (outputs naming inputs,
closed standard descriptors, broken pipes, the file-size limit, outputs that
cannot be written, a failed start, two programs on one out.txt, names that
are not UTF-8, a FIFO as input or as out.txt, a missing output folder), a
full disk and a read-only folder (root only), and a killed run."""

import fcntl
import json
import os
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

import harness
from harness import ProgramTest, read, run, start
from png import read_png, strip_text_rows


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

    # Where a data-file error lies and what may help: told on standard error
    # after the message, and in the report.
    DECIMAL_COMMA = ("Ein Dezimalkomma? --decimal-comma liest 1,5 als 1.5 (mit --column N; eine "
                     "Zahl je Zeile: --column 1)")
    DETAILS = {"1 2 1,5 3\n": (1, "1,5", DECIMAL_COMMA), "1 2 1e400\n": (1, "1e400", None)}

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
                hint = detail[2] + "\n" if detail and detail[2] else ""
                self.assertEqual(done.stderr, message + "\n" + told + hint)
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
                                 {"line": detail[0], "token": detail[1], "column": None,
                                  "hint": detail[2]} if detail else None)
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

    # Every refusal of a data file, plain or read as a table: the message,
    # where it lies (line, column, token) and what may help, on standard
    # error, in the summary line and in the report; the chart frame is
    # drawn, no test runs, and the data file is left as it was.
    HEADER = "Eine Kopfzeile? Eine Spalte einer Tabelle liest --column N oder --column NAME"
    TABLE = "Zahlen durch ';' oder ',' getrennt: eine Tabelle; eine Spalte liest --column N"
    MISSING = ("Ein fehlender Wert? --skip-missing überspringt leere Zellen, NA, NaN und - (mit "
               "--column N)")
    REFUSALS = [
        # options, in.txt, message, (line, column, token, hint) or None
        ([], "Zeit\n1.5\n", "Ungültige numerische Eingabe", (1, None, "Zeit", HEADER)),
        ([], "1.5;2.5\n3.5;4.5\n", "Ungültige numerische Eingabe", (1, None, "1.5;2.5", TABLE)),
        ([], "1.5\nNA\n", "Ungültige numerische Eingabe",
         (2, None, "NA", "Ein fehlender Wert? --skip-missing überspringt leere Zellen, NA, NaN und - "
                         "(mit --column N)")),
        (["--column", "2"], "a;b\n1;2\n3;NA\n", "Fehlender Wert", (3, 2, "NA", MISSING)),
        (["--column", "b"], "a;b\n1;2\n3\n", "Fehlender Wert", (3, 2, "", MISSING)),
        (["--column", "2"], "a;b\n1;2,5\n", "Ungültige numerische Eingabe",
         (2, 2, "2,5", DECIMAL_COMMA)),
        (["--column", "2", "--decimal-comma"], "a;b\n1;2.5\n", "Ungültige numerische Eingabe",
         (2, 2, "2.5", "Ein Dezimalpunkt: mit --decimal-comma ist das Komma das Dezimalzeichen")),
        (["--column", "2"], "a,b\n1,2;3\n", "Ungültige numerische Eingabe",
         (2, 2, "2;3", "Ein anderes Trennzeichen? --delimiter tab|space|,|; nennt es")),
        (["--column", "2"], "a,b\n1,zwei\n", "Ungültige numerische Eingabe", (2, 2, "zwei", None)),
        (["--column", "2"], "a,b\n1,1e400\n", "Gleitkommaüberlauf", (2, 2, "1e400", None)),
        (["--column", "5"], "1;2;3;4\n", "Die Spalte 5 gibt es nicht: die ersten Zeilen haben "
         "höchstens 4 Spalten (Trennzeichen ;)", None),
        (["--column", "Zeit"], "a,b\n1,2\n", "Die Spalte \"Zeit\" gibt es nicht; die Kopfzeile hat: "
         "a, b", None),
        (["--column", "1"], "1,5\n2,25\n", "Ist das Komma in \"1,5\" ein Dezimalkomma oder ein "
         "Trennzeichen? --decimal-comma oder --delimiter , sagt es", None),
    ]

    def test_every_refusal_of_a_data_file(self):
        for options, content, message, detail in self.REFUSALS:
            with self.subTest(options=options, content=content):
                self.setUp()
                with open(self.path("in.txt"), "w") as f:
                    f.write(content)
                done = run("rankstep", ["--headless", "--draw-log", "draw.log", "--report",
                                        "report.json", *options], self.dir)
                self.assertEqual(done.returncode, 1)
                shown = message + ("." if message[-1].isalnum() else "")  # as the message box adds it
                place = ""
                if detail:
                    line, column, token, hint = detail
                    place = f"Zeile {line}" + (f", Spalte {column}" if column else "") + f": '{token}'"
                self.assertEqual(done.stderr, shown + "\n" + (place + "\n" if place else "") +
                                 (detail[3] + "\n" if detail and detail[3] else ""))
                self.assertEqual(done.stdout, "Fehler: " + shown + (f" ({place})" if place else "") +
                                 "\n")
                log = draw_log(self)
                self.assertEqual(log[-2:], ["text 506 195 0.001", "message " + shown], "the frame")
                report = json.loads(read(self.path("report.json")))
                self.assertEqual(report["error"], shown)
                self.assertEqual(report["errorDetail"],
                                 {"line": detail[0], "token": detail[2], "column": detail[1],
                                  "hint": detail[3]} if detail else None)
                self.assertEqual(report["tests"], [])
                self.assertEqual(report["input"]["path"], "in.txt")
                self.assertEqual(sorted(os.listdir(self.dir)), ["draw.log", "in.txt", "report.json"])
                self.assertEqual(read(self.path("in.txt")), content)
                self.tearDown()

    # Command lines that cannot be used: status 2 with the usage, before
    # anything is read or written.
    def test_unusable_command_lines_about_the_data_file(self):
        with open(self.path("in.txt"), "w") as f:
            f.write("1\n2\n")
        for arguments, problem in [
                (["--headless", "--decimal-comma"],
                 "--decimal-comma is taken with --column N|NAME (for numbers one a line: --column 1)"),
                (["--headless", "--skip-missing", "--report", "r.json"],
                 "--skip-missing is taken with --column N|NAME (for numbers one a line: --column 1)"),
                (["--headless", "a.txt", "--input", "b.txt"],
                 "the data file is given twice: 'a.txt' and --input 'b.txt'"),
                (["--headless", "--column", "0"],
                 "--column needs a column number from 1 or a header's name, not '0'"),
                (["--headless", "--column", "1", "--delimiter", "|"],
                 "--delimiter needs tab, space, ',' or ';', not '|'"),
                (["--headless", "--quiet=1"], "option --quiet takes no value"),
                (["-"], "standard input ('-') is read only with --headless")]:
            with self.subTest(arguments=arguments):
                done = run("rankstep", arguments, self.dir)
                self.assertEqual(done.returncode, 2)
                self.assertTrue(done.stderr.startswith(f"rankstep: {problem}\nusage: rankstep "),
                                done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertEqual(sorted(os.listdir(self.dir)), ["in.txt"])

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
    wrong: out.txt, the report (seconds aside), the draw log and the summary
    line."""

    def __init__(self, arguments):
        with tempfile.TemporaryDirectory() as d:
            done = run("gasrun", ["--headless", *arguments, "--report", "r.json", "--draw-log",
                                  "d.log"], d)
            assert done.returncode == 0, done.stderr
            self.summary = done.stdout.encode()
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


def wait_until(condition, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.01)
    return False


def starts_under_address_space_limit(program, limit):
    """Whether the program starts at all under an address-space limit (a
    build with AddressSanitizer reserves terabytes of address space and
    does not)."""
    done = subprocess.run([harness.PROGRAMS[program], "--version"], capture_output=True,
                          preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
    return done.returncode == 0


def lock_runs(fd, kind, wait=False):
    """Takes (fcntl.F_RDLCK, F_WRLCK) or gives back (F_UNLCK) the lock that
    gasrun and rankstep hold on an interval file's runs while they append
    or read one: bytes 0 to 2^62 of the open file (an open-file lock)."""
    fcntl.fcntl(fd, fcntl.F_OFD_SETLKW if wait else fcntl.F_OFD_SETLK,
                struct.pack("hhqqi4x", kind, os.SEEK_SET, 0, 1 << 62, 0))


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
        message = (f"Die Datei \"out.txt\" im Ordner \"{os.path.realpath(self.dir)}\" kann nicht "
                   "angelegt werden: E/A-Fehler 5.")
        done = run("gasrun", ["--headless", "--png", "p.png", "--report", "r.json", "--draw-log",
                              "d.log"], self.dir)
        self.assertEqual((done.returncode, done.stderr), (1, message + "\n"))
        self.assertEqual(self.files(), [b"d.log", b"out.txt", b"p.png", b"r.json"])
        self.assertEqual(read(self.path("d.log")), "message " + message + "\n")
        report = self.report()
        self.assertEqual(report["error"], message)
        self.assertIsNone(report["seed"])
        width, height, pixel = read_png(self.path("p.png"))
        self.assertEqual(width, 767)
        self.assertTrue(strip_text_rows(width, height, pixel, 557), "the message beneath the drawing")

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
            message = (f"Die Datei \"out.txt\" im Ordner \"{os.path.realpath(self.dir)}\" wird "
                       "schon von einem anderen Programm benutzt.")
            self.assertEqual(done.stderr, message + "\n")
            self.assertTrue(read(out, "rb").startswith(before), "nothing emptied")
            self.assertFalse(os.path.exists(out + ".~1~"), "nothing kept: nothing emptied")
            self.assertEqual(self.report()["error"], message)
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
        self.assertEqual(read_png(os.path.join(self.dir.encode(), b"pic\xe9.png"))[0], 692)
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
        message = (f"Die Datei \"out.txt\" im Ordner \"{os.path.realpath(self.dir)}\" ist eine Pipe; "
                   "sie kann keine Intervalle aufnehmen.")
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

    # Signals other than Ctrl-C, as kill, timeout, systemd and batch
    # schedulers send them, handled as Ctrl-C is: the run's lines whole or
    # none, the outputs written, the report marks the run cancelled.
    def test_sigterm_and_sighup_stop_like_ctrl_c_and_keep_whole_runs(self):
        seeded = ["--seed", "1", "--events", "20000"]
        reference = self.path("reference")
        os.mkdir(reference)
        self.assertEqual(run("gasrun", [*seeded, "--headless", "--runs", "2"], reference).returncode, 0)
        two_runs = read(os.path.join(reference, "out.txt"), "rb")
        self.assertEqual(run("gasrun", [*seeded, "--headless"], reference).returncode, 0)
        first_run = read(os.path.join(reference, "out.txt"), "rb")
        shutil.rmtree(reference)
        for number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number.name):
                for name in os.listdir(self.dir):
                    os.remove(self.path(name))
                process = launch("gasrun", ["--headless", *seeded, "--runs", "1000", "--report",
                                            "r.json"], self.dir)
                out = self.path("out.txt")
                # At the first run's lines: while they are appended or just after.
                deadline = time.time() + 60
                while not (os.path.exists(out) and os.path.getsize(out) > 0) and time.time() < deadline:
                    time.sleep(0.001)
                process.send_signal(number)
                self.assertEqual(finish(process), (128 + number, ""))
                self.assertEqual(self.files(), [b"out.txt", b"r.json"])
                self.assertIn(read(out, "rb"), (first_run, two_runs), "whole runs only")
                report = self.report()
                self.assertIs(report["cancelled"], True)
                self.assertIsNone(report["error"])

    # What SIGKILL leaves: an interval file whose last line is cut. The value
    # of that line is left out, with a warning.
    def test_a_cut_last_line_of_an_interval_file_is_left_out_with_a_warning(self):
        self.assertEqual(run("gasrun", ["--headless", "--seed", "2", "--events", "2000"],
                             self.dir).returncode, 0)
        whole = read(self.path("out.txt"), "rb")
        os.remove(self.path("out.txt"))
        lines = len(whole) // 25
        # Cut inside the number, inside the exponent, and before the line break.
        for cut in (b" 1.2345", b" 7.43562018817711E-", b" 7.43562018817711E-0011\r"):
            with self.subTest(cut=cut):
                with open(self.path("in.txt"), "wb") as f:
                    f.write(whole + cut)
                done = run("rankstep", ["--headless", "--report", "r.json"], self.dir)
                self.assertEqual((done.returncode, done.stderr), (0, ""))
                warning = (f"Abgeschnittene letzte Zeile: Zeile {lines + 1} der Intervalldatei hat nur "
                           f"{len(cut)} von 25 Zeichen; ihr Wert wurde weggelassen")
                self.assertIn(warning, done.stdout)
                report = self.report()
                self.assertEqual(report["valueCount"], lines)
                self.assertIn({"kind": "cutLine", "count": len(cut), "total": 25, "text": warning},
                              report["warnings"])
                self.assertEqual(self.files(), [b"in.txt", b"r.json"])
                self.assertEqual(read(self.path("in.txt"), "rb"), whole + cut)

    # Temporary files: none while a run lasts, so that a killed run leaves
    # none; a rerun removes its own stale ones and nothing else.
    def test_a_killed_run_leaves_no_temporary_file(self):
        process = launch("gasrun", ["--headless", *self.SEEDED, "--runs", "1000", "--report", "r.json",
                                    "--png", "p.png", "--draw-log", "d.log"], self.dir,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        out = self.path("out.txt")
        deadline = time.time() + 60
        while not (os.path.exists(out) and os.path.getsize(out) > 0) and time.time() < deadline:
            time.sleep(0.01)
        self.assertEqual(self.files(), [b"out.txt"], "no temporary file while the runs go on")
        process.kill()
        process.wait()
        self.assertEqual(self.files(), [b"out.txt"])

    def test_a_rerun_removes_its_own_stale_temporaries_only(self):
        own = b".r.json.Ab12Cd.gasrun-rankstep.tmp"
        live = b".r.json.Xy34Zw.gasrun-rankstep.tmp"  # its writer holds its lock
        others = [b".r.json.Qq11Rr", b"notes.gasrun-rankstep.tmp", b".p.png.Ab12Cd.tmp"]
        for name in [own, live, *others]:
            with open(os.path.join(self.dir.encode(), name), "wb") as f:
                f.write(b"partial")
        other_user = harness.other_user()
        if other_user:
            foreign = b".d.log.Zz99Yy.gasrun-rankstep.tmp"
            with open(os.path.join(self.dir.encode(), foreign), "wb") as f:
                f.write(b"partial")
            os.chown(os.path.join(self.dir.encode(), foreign), *other_user)
            others.append(foreign)
        holder = open(os.path.join(self.dir.encode(), live), "rb")
        fcntl.flock(holder, fcntl.LOCK_EX)
        try:
            done = run("gasrun", ["--headless", *self.SEEDED, "--report", "r.json"], self.dir)
        finally:
            holder.close()
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertEqual(self.files(), sorted([b"out.txt", b"r.json", live, *others]))
        for name in [live, *others]:
            self.assertEqual(read(os.path.join(self.dir.encode(), name), "rb"), b"partial")

    # Outputs that are streams: written through the descriptor, never
    # renamed over what it leads to.
    def test_an_output_to_standard_output_or_error_is_written_as_a_stream(self):
        reference = Reference(self.SEEDED)
        # The path, and where standard output goes: a pipe, a log appended
        # to (>>), a file emptied first (>).
        for path, into in (("-", "pipe"), ("/dev/stdout", "pipe"), ("/dev/stdout", "appended log"),
                           ("/dev/fd/1", "emptied log"), ("/dev/stderr", "pipe")):
            with self.subTest(path=path, into=into):
                for name in os.listdir(self.dir):
                    os.remove(self.path(name))
                log = self.path("run.log")
                if into == "pipe":
                    process = launch("gasrun", ["--headless", *self.SEEDED, "--report", path],
                                     self.dir)
                    out, err = process.communicate(timeout=120)
                    status, kept = process.returncode, b""
                    if path == "/dev/stderr":
                        out, err = out + err, b""
                    files = [b"out.txt"]
                else:
                    with open(log, "wb") as f:
                        f.write(b"earlier\n")
                    with open(log, "ab" if into == "appended log" else "wb") as stream:
                        process = launch("gasrun", ["--headless", *self.SEEDED, "--report", path],
                                         self.dir, stdout=stream)
                    status, err = finish(process)
                    out = read(log, "rb")
                    kept = b"earlier\n" if into == "appended log" else b""
                    files = [b"out.txt", b"run.log"]
                self.assertEqual((status, err), (0, b"" if into == "pipe" else ""))
                # What was there, the summary line, then the report.
                self.assertTrue(out.startswith(kept + reference.summary), out[:120])
                self.assertEqual(without_seconds(out[len(kept + reference.summary):]),
                                 reference.report)
                self.assertEqual(self.files(), files, "no file named '-', no temporary file")
                self.assertEqual(read(self.path("out.txt"), "rb"), reference.out)

    def test_a_write_protected_output_is_refused(self):
        other_user = harness.other_user()
        for name, content, mode in (("out.txt", b"earlier\r\n", 0o644), ("r.json", b"old", 0o444)):
            with open(self.path(name), "wb") as f:
                f.write(content)
            os.chmod(self.path(name), mode)
        as_user = None
        if other_user:
            # root may write any file, as the shell's `>` does: the user who
            # may not is another.
            for name in (".", "out.txt", "r.json"):
                os.chown(self.path(name), *other_user)
            as_user = lambda: (os.setgid(other_user[1]), os.setuid(other_user[0]))
        process = launch("gasrun", ["--headless", "--report", "r.json"], self.dir,
                         preexec_fn=as_user)
        self.assertEqual(finish(process, timeout=60),
                         (2, "gasrun: cannot write 'r.json': Permission denied\n"))
        self.assertEqual(self.files(), [b"out.txt", b"r.json"])
        self.assertEqual(read(self.path("r.json"), "rb"), b"old")
        self.assertEqual(os.stat(self.path("r.json")).st_mode & 0o777, 0o444)
        self.assertEqual(read(self.path("out.txt"), "rb"), b"earlier\r\n", "refused before it is emptied")

    @unittest.skipUnless(harness.other_user(), "needs root, to plant another user's link")
    def test_a_link_planted_in_a_sticky_shared_folder_is_not_followed(self):
        # The kernel's rule for protected links: in a sticky folder that
        # everyone may write, a link is followed only when it belongs to the
        # one who follows it or to the folder's owner.
        shared = self.path("shared")
        os.mkdir(shared)
        os.chmod(shared, 0o1777)
        victim = self.path("precious.json")
        for owner, follows in ((harness.other_user(), False), ((0, 0), True)):
            with self.subTest(link_owner=owner[0]):
                with open(victim, "wb") as f:
                    f.write(b"precious")
                link = os.path.join(shared, "report.json")
                if os.path.lexists(link):
                    os.remove(link)
                os.symlink(victim, link)
                os.lchown(link, *owner)
                done = run("gasrun", ["--headless", *self.SEEDED, "--report", link], self.dir)
                if follows:
                    self.assertEqual((done.returncode, done.stderr), (0, ""))
                    self.assertEqual(json.loads(read(victim))["program"], "gasrun")
                else:
                    self.assertEqual((done.returncode, done.stderr),
                                     (2, f"gasrun: cannot write '{link}': Permission denied\n"))
                    self.assertEqual(read(victim, "rb"), b"precious")
                self.assertTrue(os.path.islink(link))
                self.assertEqual(sorted(os.listdir(shared)), ["report.json"])

    # Endless input: parsed as it is read, so that the first bad token ends
    # it at once, and bounded by the memory the program can take.
    def test_endless_input_ends_at_its_first_bad_token_or_at_the_memory_bound(self):
        with self.subTest(input="/dev/urandom"):
            process = launch("rankstep", ["--headless", "--input", "/dev/urandom", "--report",
                                          "r.json"], self.dir)
            status, err = finish(process, timeout=60)
            self.assertEqual(status, 1)
            self.assertTrue(err.startswith("Ungültige numerische Eingabe.\nZeile "), err[:80])
            self.assertEqual(self.report()["error"], "Ungültige numerische Eingabe.")
            self.assertEqual(self.files(), [b"r.json"])
        with self.subTest(input="yes 1.5 |"):
            limit = 600 * 1024 * 1024
            if not starts_under_address_space_limit("rankstep", limit):
                self.skipTest("rankstep does not start under an address-space limit")
            yes = subprocess.Popen(["yes", "1.5"], stdout=subprocess.PIPE)
            try:
                process = launch("rankstep", ["--headless", "--input", "/dev/stdin", "--report",
                                              "r.json"], self.dir, stdin=yes.stdout,
                                 preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS,
                                                                       (limit, limit)))
                yes.stdout.close()
                status, err = finish(process, timeout=120)
            finally:
                yes.kill()
                yes.wait()
            self.assertEqual(status, 1)
            self.assertRegex(err, r"^Für mehr als [0-9]+ Werte reicht der Arbeitsspeicher nicht "
                                  r"aus\.\n$")
            values = int(err.split()[3])
            self.assertTrue(1_000_000 < values < limit // 32, values)
            self.assertEqual(self.report()["error"], err.strip())
            self.assertEqual(self.files(), [b"r.json"])

    # A reader never takes part of a run: rankstep waits, saying so, while a
    # program appends a run (holds the runs' lock of the file), and gasrun
    # waits with its append while a program reads the file.
    def test_rankstep_waits_for_a_run_being_appended_and_ctrl_c_ends_the_wait(self):
        whole = Reference(self.SEEDED).out
        half = len(whole) // 50 * 25
        waits = 'Warte auf "in.txt": ein anderes Programm schreibt gerade einen Lauf hinein\n'
        for stop in (False, True):
            with self.subTest(stopped_by_ctrl_c=stop):
                for name in os.listdir(self.dir):
                    os.remove(self.path(name))
                with open(self.path("in.txt"), "wb") as f:
                    f.write(whole[:half])
                writer = os.open(self.path("in.txt"), os.O_WRONLY | os.O_APPEND)
                lock_runs(writer, fcntl.F_WRLCK)
                try:
                    err = self.path("err.txt")
                    with open(err, "wb") as e:
                        process = launch("rankstep", ["--headless", "--report", "r.json"], self.dir,
                                         stderr=e, stdout=subprocess.DEVNULL)
                    self.assertTrue(wait_until(lambda: read(err) == waits), read(err))
                    if stop:
                        process.send_signal(signal.SIGINT)
                    else:
                        os.write(writer, whole[half:])
                finally:
                    lock_runs(writer, fcntl.F_UNLCK)
                    os.close(writer)
                self.assertEqual(finish(process)[0], 130 if stop else 0)
                self.assertEqual(read(err), waits)
                report = self.report()
                self.assertIs(report["cancelled"], stop)
                self.assertEqual(report["valueCount"], None if stop else len(whole) // 25)
                self.assertEqual(self.files(), [b"err.txt", b"in.txt", b"r.json"])

    def test_gasrun_appends_its_run_only_once_a_reader_is_done(self):
        reference = Reference(self.SEEDED)
        out = self.path("out.txt")
        with open(out, "wb") as f:
            f.write(b"earlier\r\n")
        err = self.path("err.txt")
        with open(err, "wb") as e:
            process = launch("gasrun", ["--headless", *self.SEEDED, "--report", "r.json"], self.dir,
                             stderr=e, stdout=subprocess.DEVNULL)
        # Once gasrun has kept and emptied the file, a reader takes it.
        self.assertTrue(wait_until(lambda: os.path.getsize(out) == 0))
        kept = "gasrun: Die Ergebnisse, die out.txt enthielt, sind als out.txt.~1~ gesichert.\n"
        waits = 'Warte auf "out.txt": ein anderes Programm liest die Datei gerade\n'
        reader = os.open(out, os.O_RDONLY)
        try:
            lock_runs(reader, fcntl.F_RDLCK, wait=True)
            self.assertTrue(wait_until(lambda: read(err) == kept + waits), read(err))
            time.sleep(0.2)
            self.assertEqual(os.path.getsize(out), 0, "nothing appended while the reader reads")
        finally:
            os.close(reader)
        self.assertEqual(finish(process)[0], 0)
        self.assertEqual(read(err), kept + waits)
        self.assertEqual(read(out, "rb"), reference.out)
        self.assertEqual(self.report(), {**reference.report, "backup": "out.txt.~1~"})
        self.assertEqual(self.files(), [b"err.txt", b"out.txt", b"out.txt.~1~", b"r.json"])
        self.assertEqual(read(self.path("out.txt.~1~"), "rb"), b"earlier\r\n")

    # The memory check takes the smallest of the free memory, ulimit -v and
    # the control group's limit, before anything is simulated.
    def test_a_run_that_cannot_fit_under_the_address_space_limit_is_refused_at_once(self):
        limit = 1024 * 1024 * 1024
        if not starts_under_address_space_limit("gasrun", limit):
            self.skipTest("gasrun does not start under an address-space limit")
        process = launch("gasrun", ["--headless", "--events", "30000000", "--report", "r.json"],
                         self.dir, preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS,
                                                                         (limit, limit)))
        message = "Für 30000000 Ereignisse reicht der Arbeitsspeicher nicht aus."
        self.assertEqual(finish(process, timeout=60), (1, message + "\n"))
        self.assertEqual(self.files(), [b"out.txt", b"r.json"])
        self.assertEqual(read(self.path("out.txt"), "rb"), b"")
        self.assertEqual(self.report()["error"], message)

    @unittest.skipUnless(harness.memory_cgroup(), "needs root and a memory control group")
    def test_a_run_that_cannot_fit_under_the_control_groups_limit_is_refused_at_once(self):
        group = harness.memory_cgroup().child(f"faults-test-{os.getpid()}", 400 * 1024 * 1024)
        try:
            process = launch("gasrun", ["--headless", "--events", "20000000", "--report", "r.json"],
                             self.dir, preexec_fn=group.enter)
            message = "Für 20000000 Ereignisse reicht der Arbeitsspeicher nicht aus."
            self.assertEqual(finish(process, timeout=60), (1, message + "\n"))
        finally:
            group.remove()
        self.assertEqual(self.files(), [b"out.txt", b"r.json"])
        self.assertEqual(read(self.path("out.txt"), "rb"), b"")

    def test_the_help_says_what_quiet_drops(self):
        for program in ("gasrun", "rankstep"):
            done = run(program, ["--help"], self.dir)
            self.assertEqual(done.returncode, 0)
            self.assertRegex(done.stdout, r"\n  --quiet +no progress bar on standard error and no "
                                          r"result line on standard output\n")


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
                             f"Die Datei \"out.txt\" im Ordner \"{os.path.realpath(disk.where)}\" "
                             "kann nicht angelegt werden: E/A-Fehler 5.\n")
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
