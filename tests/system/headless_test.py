"""The built programs in headless mode, run as scripts run them: completed
runs with every output, seeds and locales, Ctrl-C, start failures and
unusable command lines."""

import json
import os
import random
import re
import signal
import subprocess
import sys
import time
import unittest

import harness
from harness import ProgramTest, read, run, start
from png import read_png, strip_text_rows

EXTENDED = re.compile(r"^-?\d\.\d{20}e[+-]\d{2,4}$")


def hand_counted_pairs():
    """1251 values whose two tests at t = 2 are counted by hand: 260 : 240
    pairs (S = 0.8, inside, y = 193), then 385 : 240 (S = 33.64, outside,
    y = -134)."""
    return "1 2\n" * 260 + "2 1\n" * 240 + "3 4\n" * 125 + "9\n"


class HeadlessTest(ProgramTest):
    def write(self, name, content):
        with open(self.path(name), "w") as f:
            f.write(content)

    def report(self):
        return json.loads(read(self.path("report.json")))

    def log(self):
        return read(self.path("draw.log")).splitlines()


class Gasrun(HeadlessTest):
    def test_a_completed_run_writes_file_report_draw_log_and_png(self):
        done = run("gasrun", ["--headless", "--seed", "3", "--events", "2000", "--png", "chart.png",
                              "--draw-log", "draw.log", "--report", "report.json"], self.dir)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, "")

        report = self.report()
        self.assertEqual(report["program"], "gasrun")
        self.assertEqual(report["temperature"], "3.00000000000000000000e+02")
        self.assertEqual(report["eventCount"], 2000)
        self.assertEqual(report["seed"], 3)
        collisions = report["collisions"]
        self.assertEqual(collisions + report["reflections"], 2000)
        self.assertAlmostEqual(collisions / 2000.0, 0.73, delta=0.05)
        self.assertRegex(report["lambda"], EXTENDED)
        self.assertRegex(report["maxInterval"], EXTENDED)
        tests = report["tests"]
        self.assertEqual(len(tests), 3, "n of about 1460 values: t = 2, 3, 4")
        for i, test in enumerate(tests):
            self.assertEqual(test["t"], i + 2)
            self.assertEqual(test["k"], collisions // (i + 2))
            self.assertTrue(EXTENDED.match(test["statistic"]) or test["statistic"].startswith("0.0"))
            self.assertIsInstance(test["inside"], bool)
        for part in ("simulation", "statistics", "total"):
            self.assertGreaterEqual(report["seconds"][part], 0.0)
        self.assertIsNone(report["error"])

        self.assertEqual(os.path.getsize(self.path("out.txt")), collisions * 25)

        log = self.log()
        self.assertGreater(len(log), 900)
        self.assertEqual(log[:3], ["clear", "move 245 260", "line 245 60"])
        self.assertIn(f"text 90 445 {collisions}", log)
        self.assertIn("text 200 25 Schätzungen der Dichtefunktion", log)

        width, height, pixel = read_png(self.path("chart.png"))
        # The drawing of the client area, and beneath it the result line.
        self.assertEqual(width, 767)
        self.assertTrue(557 + 14 <= height <= 557 + 80, height)
        self.assertTrue(strip_text_rows(width, height, pixel, 557), "no result line in the strip")
        # The density axis is the exponential curve's first segment (the red
        # kernel curve starts on it too).
        for y in range(70, 260, 20):
            self.assertNotEqual(pixel(245, y), (255, 255, 255), y)
        for x in range(210, 650, 40):
            self.assertEqual(pixel(x, 430), (0, 0, 0), x)
        self.assertNotEqual(pixel(300, 150), pixel(245, 150), "not a blank image")

    def test_the_same_seed_gives_the_same_files_in_every_locale_and_on_one_core(self):
        arguments = ["--headless", "--seed", "11", "--runs", "2", "--draw-log", "draw.log",
                     "--report", "report.json"]
        first, second = self.path("first"), self.path("second")
        os.mkdir(first)
        os.mkdir(second)
        self.assertEqual(run("gasrun", arguments + ["--threads", "2"], first).returncode, 0)
        self.assertEqual(run("gasrun", arguments + ["--threads", "1"], second,
                             env={"LC_ALL": "de_DE.UTF-8"}).returncode, 0)
        out = read(os.path.join(first, "out.txt"), "rb")
        self.assertEqual(out, read(os.path.join(second, "out.txt"), "rb"))
        report = json.loads(read(os.path.join(first, "report.json")))
        self.assertEqual(report["seed"], 12, "the report is of the second run")

        # Two runs: the file holds both series; the log both drawings.
        log1 = read(os.path.join(first, "draw.log"))
        log2 = read(os.path.join(second, "draw.log"))
        self.assertEqual(log1.splitlines().count("clear"), 2)
        self.assertNotEqual(log1, log2, "number texts follow the locale")
        self.assertEqual(log1.replace(",", "."), log2.replace(",", "."))
        self.assertGreater(len(out), report["collisions"] * 25)
        self.assertEqual(len(out) % 25, 0)

    def test_sigint_stops_the_running_run_and_keeps_the_completed_ones(self):
        one_run = ["--headless", "--events", "100000", "--seed", "1"]
        reference = self.path("reference")
        os.mkdir(reference)
        self.assertEqual(run("gasrun", one_run, reference).returncode, 0)
        first_run = read(os.path.join(reference, "out.txt"), "rb")

        process = start("gasrun", one_run + ["--runs", "3", "--draw-log", "draw.log"], self.dir,
                        stderr=self.path("stderr.txt"))
        # The first run's lines appear when it has completed; the second run
        # is then setting up or simulating.
        out = self.path("out.txt")
        while process.poll() is None and not (os.path.exists(out) and os.path.getsize(out) > 0):
            time.sleep(0.01)
        process.send_signal(signal.SIGINT)
        self.assertEqual(process.wait(), 130, read(self.path("stderr.txt")))
        self.assertEqual(read(self.path("stderr.txt")), "")
        lines = read(out, "rb")
        self.assertEqual(len(lines) % 25, 0)
        self.assertEqual(len(lines), len(first_run))
        self.assertEqual(lines, first_run, "the first run's lines, nothing of the second")
        log = self.log()
        self.assertEqual(log.count("clear"), 1, "only the first run drew")
        self.assertFalse(log[-1].startswith("message"), "a stopped run is no error")

    def test_earlier_results_in_out_txt_are_kept_as_numbered_backups(self):
        # GNU's numbered backups: out.txt.~N~, one more than the highest N
        # taken, never over an earlier one; an empty out.txt needs none.
        run_once = lambda seed: run("gasrun", ["--headless", "--quiet", "--seed", str(seed),
                                               "--report", "report.json"], self.dir)
        done = run_once(1)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertIsNone(self.report()["backup"], "nothing to keep at the first start")
        first = read(self.path("out.txt"), "rb")
        self.assertGreater(len(first), 0)

        done = run_once(2)
        self.assertEqual(done.returncode, 0)
        self.assertEqual(done.stderr, "gasrun: Die Ergebnisse, die out.txt enthielt, "
                                      "sind als out.txt.~1~ gesichert.\n", "said even with --quiet")
        self.assertEqual(self.report()["backup"], "out.txt.~1~")
        self.assertEqual(read(self.path("out.txt.~1~"), "rb"), first)
        second = read(self.path("out.txt"), "rb")
        self.assertNotEqual(second, first)

        self.write("out.txt.~7~", "kept by hand\n")
        done = run_once(3)
        self.assertEqual(self.report()["backup"], "out.txt.~8~", "after the highest number taken")
        self.assertEqual(read(self.path("out.txt.~8~"), "rb"), second)
        self.assertEqual(read(self.path("out.txt.~1~"), "rb"), first, "never overwritten")
        self.assertEqual(read(self.path("out.txt.~7~")), "kept by hand\n")

        open(self.path("out.txt"), "w").close()
        done = run_once(4)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertIsNone(self.report()["backup"], "an empty out.txt needs no backup")
        self.assertEqual(sorted(n for n in os.listdir(self.dir) if n.startswith("out.txt.")),
                         ["out.txt.~1~", "out.txt.~7~", "out.txt.~8~"])

    def test_start_failures_and_unusable_command_lines(self):
        os.mkdir(self.path("out.txt"))  # a directory where the file should go
        done = run("gasrun", ["--headless"], self.dir)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, f"Die Datei \"out.txt\" im Ordner \"{os.path.realpath(self.dir)}\" "
                                      "kann nicht angelegt werden: E/A-Fehler 5.\n")

        for arguments in (["--headless", "--seed", "abc"], ["--headless", "--runs", "0"],
                          ["--headless", "--t", "3"], ["--events", "5"],
                          ["--headless", "--threads", "3"], ["--headless", "--threads"]):
            with self.subTest(arguments=arguments):
                done = run("gasrun", arguments, self.dir)
                self.assertEqual(done.returncode, 2)
                self.assertIn("usage: gasrun", done.stderr)
        done = run("gasrun", ["--help"], self.dir)
        self.assertEqual(done.returncode, 0)
        self.assertTrue(done.stdout.startswith("usage: gasrun"), done.stdout)


class Rankstep(HeadlessTest):
    def test_a_completed_run_writes_report_draw_log_and_png(self):
        self.write("in.txt", hand_counted_pairs())
        done = run("rankstep", ["--headless", "--seed", "1", "--png", "chart.png", "--draw-log",
                                "draw.log", "--report", "report.json"], self.dir)
        self.assertEqual(done.returncode, 0)
        # One summary line: the one tie among the pairs, then the test at the
        # largest n. The first 1250 values hold 500 ones, 500 twos, 125
        # threes and 125 fours, so a random pair is tied with chance
        # (2 * 500 * 499 + 2 * 125 * 124) / (1250 * 1249) = 0.3395, and
        # rises (a tie counts as a rise) with 0.6697: about 418.6 of 625
        # pairs rise under permutation, sd about 11.8. 385 rising pairs are
        # z = -2.85 below that, two-sided p about 0.004: too regular for the
        # permutations, though S = 33.64 puts the point far above the band,
        # which assumes continuous values.
        self.assertEqual(done.stdout.count("\n"), 1)
        self.assertRegex(
            done.stdout,
            r"^Gleiche Nachbarwerte: 1 von 1250 Nachbarpaaren \(0.08 %\) sind gleich; [^;]*; "
            r"Test auf 1250 von 1251 Werten \(t = 2, Permutationstest, 9 999 Permutationen\): "
            r"unterhalb des Annahmebereichs, auffällig gleichmäßig, p = 0.0\d+; der Punkt liegt "
            r"oberhalb des gezeichneten Bandes, das nur für Werte ohne Gleichstände gilt\n$")
        self.assertEqual(done.stderr, "", "no progress bar when standard error is no terminal")

        report = self.report()
        self.assertEqual(report["program"], "rankstep")
        self.assertEqual(report["t"], 2)
        self.assertEqual(report["valueCount"], 1251)
        self.assertEqual(report["testCount"], 2)
        self.assertEqual(report["outsideCount"], 1)
        self.assertEqual(report["shareText"], "0.5")
        self.assertIsNone(report["error"])
        self.assertGreaterEqual(report["seconds"]["total"], 0.0)
        verdict = report["verdict"]
        self.assertEqual({key: verdict[key] for key in ("n", "t", "method", "permutations", "seed",
                                                        "inside", "side", "insideBand")},
                         {"n": 1250, "t": 2, "method": "permutation", "permutations": 9999,
                          "seed": 1, "inside": False, "side": "below", "insideBand": False})
        self.assertEqual(verdict["p"], verdict["pPermutation"])
        self.assertTrue(0.0005 < verdict["p"] < 0.02, verdict["p"])
        self.assertLess(verdict["pChiSquare"], 1e-7)
        # n, k, statistic, its text, position, y, inside
        expected = [(1000, 500, 0.8, "0.8", 39.95 / 5.023, 193, True),
                    (1250, 625, 33.64, "33.64", 1681.95 / 5.023, -134, False)]
        self.assertEqual(len(report["tests"]), 2)
        for test, (n, k, statistic, text, position, y, inside) in zip(report["tests"], expected):
            self.assertRegex(test["statistic"], EXTENDED)
            self.assertRegex(test["position"], EXTENDED)
            self.assertEqual((test["n"], test["k"]), (n, k))
            self.assertAlmostEqual(float(test["statistic"]), statistic, delta=1e-12)
            self.assertEqual(test["statisticText"], text)
            self.assertAlmostEqual(float(test["position"]), position, delta=1e-10)
            self.assertEqual(test["y"], y)
            self.assertEqual(test["inside"], inside)

        log = self.log()
        self.assertEqual(log[0], "clear")
        self.assertIn("line 55 -134", log)
        self.assertEqual(log[-1], "font-color 0 0 0")

        width, height, pixel = read_png(self.path("chart.png"))
        self.assertEqual(width, 692)
        self.assertTrue(362 + 14 <= height <= 362 + 80, height)
        self.assertTrue(strip_text_rows(width, height, pixel, 362), "no result line in the strip")
        self.assertEqual(pixel(49, 125), (255, 0, 0), "the red line at x = 49")
        self.assertEqual(pixel(100, 150), (0, 0, 0), "the upper band line")
        self.assertNotEqual(pixel(100, 150), pixel(100, 170), "not a blank image")

    def test_unusable_command_lines_exit_with_two(self):
        self.write("in.txt", hand_counted_pairs())
        cases = [
            (["--t", "3"], "rankstep: options are only taken with --headless\nusage: rankstep"),
            (["--headless", "--bogus"], "rankstep: unknown option '--bogus'\nusage: rankstep"),
            (["--headless", "--t"], "rankstep: option --t needs a value\nusage: rankstep"),
            (["--headless", "--draw-log", "no/such/directory/draw.log"],
             "rankstep: cannot write 'no/such/directory/draw.log'"),
        ]
        for arguments, stderr_start in cases:
            with self.subTest(arguments=arguments):
                done = run("rankstep", arguments, self.dir)
                self.assertEqual(done.returncode, 2)
                self.assertTrue(done.stderr.startswith(stderr_start), done.stderr)
                self.assertEqual(done.stdout, "")
        done = run("rankstep", ["--help"], self.dir)
        self.assertEqual(done.returncode, 0)
        self.assertTrue(done.stdout.startswith("usage: rankstep"), done.stdout)

    def test_field_text_and_number_texts_follow_the_locale(self):
        self.write("in.txt", hand_counted_pairs())
        cases = [
            ({"LC_ALL": "de_DE.UTF-8"}, "5,7", "text 506 142 151,084"),
            ({"LC_ALL": "", "LC_NUMERIC": "de_DE.UTF-8"}, "5,7", "text 506 142 151,084"),
            ({"LC_ALL": "C", "LANG": "de_DE.UTF-8"}, "5.7", "text 506 142 151.084"),
            ({"LANG": "en_US.UTF-8"}, "5.7", "text 506 142 151.084"),
            ({}, "5.7", "text 506 142 151.084"),
        ]
        for locale, field, upper_quantile_text in cases:
            with self.subTest(locale=locale):
                done = run("rankstep", ["--headless", "--t", field, "--draw-log", "draw.log"],
                           self.dir, env=locale)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn(upper_quantile_text, self.log())


class YourData(HeadlessTest):
    """One series of 3000 numbers as R, Python, a German spreadsheet and
    another program hand it over: each gives exactly the tests and the
    verdict of the same numbers written one a line."""

    def setUp(self):
        super().setUp()
        rng = random.Random(30)
        # Sizes and forms as other programs write them: shortest round trip
        # (Python, pandas), 15 digits (R), numpy's %.18e.
        values = [rng.lognormvariate(0, 3) * rng.choice((1, -1)) for _ in range(3000)]
        self.texts = [(repr(v), "%.15g" % v, "%.18e" % v)[i % 3] for i, v in enumerate(values)]
        self.write("plain.txt", "".join(t + "\n" for t in self.texts))

    def rankstep(self, arguments, stdin=None):
        """A run with a fixed seed; returns its summary line and report."""
        for name in ("r.json",):
            if os.path.exists(self.path(name)):
                os.remove(self.path(name))
        with open(self.path(stdin), "rb") if stdin else open(os.devnull, "rb") as given:
            done = subprocess.run([harness.PROGRAMS["rankstep"], "--headless", "--t", "3",
                                   "--seed", "5", "--report", "r.json", *arguments],
                                  cwd=self.dir, env=harness.environment(), stdin=given,
                                  capture_output=True, text=True, timeout=300)
        self.assertEqual((done.returncode, done.stderr), (0, ""), arguments)
        return done.stdout, json.loads(read(self.path("r.json")))

    def test_every_form_gives_the_tests_of_the_plain_file(self):
        texts = self.texts
        de = [t.replace(".", ",") for t in texts]
        self.write("r.csv", '"","x"\n' + "".join(f'"{i + 1}",{t}\n' for i, t in enumerate(texts)))
        self.write("pandas.csv", ",Wert in s\r\n" + "".join(f"{i},{t}\r\n" for i, t in enumerate(texts)))
        self.write("de.csv", "Datum;Zeit;Wert\n" +
                   "".join(f"2026-01-{i % 28 + 1:02};12:00;{t}\n" for i, t in enumerate(de)))
        self.write("table.txt", '"x"\n' + "".join(f'"{i + 1}" {t}\n' for i, t in enumerate(texts)))
        with open(self.path("bom.txt"), "wb") as f:
            f.write(b"\xef\xbb\xbf" + read(self.path("plain.txt"), "rb"))
        summary, reference = self.rankstep(["--input", "plain.txt"])
        self.assertEqual(reference["valueCount"], 3000)
        self.assertEqual(len(reference["tests"]), 8)
        self.assertEqual(reference["input"], {"path": "plain.txt", "column": None, "delimiter": None,
                                              "decimalComma": False, "header": False,
                                              "skippedMissing": 0})
        forms = [
            ("a CSV with a header, by number", ["r.csv", "--column", "2"], None,
             {"number": 2, "name": "x"}, ","),
            ("a CSV with a header, by name", ["--input=r.csv", "--column=x"], None,
             {"number": 2, "name": "x"}, ","),
            ("pandas with its index, CRLF", ["pandas.csv", "--column", "wert in s"], None,
             {"number": 2, "name": "Wert in s"}, ","),
            ("a German ';' file with decimal commas", ["--column", "Wert", "--decimal-comma",
                                                        "de.csv"], None,
             {"number": 3, "name": "Wert"}, ";"),
            ("R's write.table, its header one cell short", ["table.txt", "--column", "x"], None,
             {"number": 2, "name": "x"}, "space"),
            ("standard input", ["-"], "plain.txt", None, None),
            ("standard input by --input, as a table", ["--input", "-", "--column", "1"], "plain.txt",
             {"number": 1, "name": None}, "space"),
            ("a BOM", ["bom.txt"], None, None, None),
            ("a file named without --input", ["plain.txt"], None, None, None),
        ]
        for why, arguments, stdin, column, delimiter in forms:
            with self.subTest(why):
                line, report = self.rankstep(arguments, stdin)
                self.assertEqual(line, summary)
                for field in ("valueCount", "tests", "testCount", "outsideCount", "share",
                              "equalNeighbours", "verdict", "warnings"):
                    self.assertEqual(report[field], reference[field], field)
                self.assertEqual(report["input"]["column"], column)
                self.assertEqual(report["input"]["delimiter"], delimiter)
                self.assertEqual(report["input"]["header"], column is not None and
                                 column["name"] is not None)

    def test_a_table_read_whole_warns_and_its_columns_read_one_by_one(self):
        columns = [self.texts[i::4] for i in range(4)]
        self.write("four.txt", "".join(" ".join(row) + "\n" for row in zip(*columns)))
        line, report = self.rankstep(["four.txt"])
        warning = ("4 Werte je Zeile: als eine Reihe Zeile für Zeile gelesen; für eine Spalte: "
                   "--column N")
        self.assertTrue(line.startswith(warning + "; Test auf "), line)
        self.assertEqual(report["valueCount"], 3000)
        self.assertEqual(report["warnings"][0],
                         {"kind": "columns", "count": 4, "total": 3000, "text": warning})
        self.write("column.txt", "".join(t + "\n" for t in columns[2]))
        _, reference = self.rankstep(["column.txt"])
        _, third = self.rankstep(["four.txt", "--column", "3"])
        self.assertEqual(third["valueCount"], 750)
        self.assertEqual(third["tests"], reference["tests"])
        self.assertEqual([w["kind"] for w in third["warnings"]], [w["kind"] for w in reference["warnings"]])


if __name__ == "__main__":
    unittest.main(argv=harness.configure(sys.argv))
