"""Every message the programs show, triggered from their own entry points
(headless mode): the message, the exit status, what was drawn, and that
out.txt holds exactly the lines of the runs that completed."""

import json
import os
import signal
import sys
import time
import unittest

import harness
from harness import ProgramTest, read, run, start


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
                self.assertEqual(done.stderr, message + "\n")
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
