"""What a person concludes from a run: the p-values against scipy's chi-square
tail, the verdict and the warnings on series whose answers are known by hand,
where a bad token lies, the fitted chart inside the picture, and the vector
pictures showing what the PNG shows."""

import json
import math
import random
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

import harness
from harness import ProgramTest, read, run
from png import read_png

from scipy.stats import chi2


class VerdictTest(ProgramTest):
    def rankstep(self, values, *options, text=None):
        with open(self.path("in.txt"), "w") as f:
            f.write(text if text is not None else "\n".join(repr(v) for v in values) + "\n")
        done = run("rankstep", ["--headless", "--report", "report.json", *options], self.dir)
        return done, json.loads(read(self.path("report.json")))

    def test_p_values_agree_with_scipy_for_every_t_and_far_in_the_tail(self):
        rng = random.Random(3)
        shuffled = [rng.random() for _ in range(3000)]
        rising = [float(i) for i in range(1, 3001)]  # every vector the same pattern
        for t in range(2, 10):
            for name, values in (("shuffled", shuffled), ("rising", rising)):
                with self.subTest(t=t, series=name):
                    done, report = self.rankstep(values, "--t", str(t))
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertTrue(report["tests"])
                    for test in report["tests"]:
                        expected = chi2.sf(float(test["statistic"]), math.factorial(t) - 1)
                        if expected < 1e-300:
                            self.assertLess(test["p"], 1e-290)
                        else:
                            self.assertLess(abs(test["p"] - expected), 1e-9 * expected, test)

    def test_verdict_and_warnings_on_series_known_by_hand(self):
        # A rising series: every vector of t = 2 rises, k = 625 of 1251
        # values, S = 625 with one degree of freedom: far outside.
        done, report = self.rankstep([float(i) for i in range(1251)])
        self.assertEqual(report["verdict"]["n"], 1250)
        self.assertEqual(report["verdict"]["t"], 2)
        self.assertFalse(report["verdict"]["inside"])
        self.assertEqual(float(report["verdict"]["statistic"]), 625.0)
        self.assertLess(report["verdict"]["p"], 1e-100)
        self.assertEqual(report["equalNeighbours"], 0)
        self.assertEqual(report["share"], 1.0)
        self.assertEqual(report["verdict"]["method"], "chi-square")
        self.assertEqual(report["verdict"]["side"], "above")
        self.assertTrue(done.stdout.startswith(
            "Test auf 1250 von 1251 Werten (t = 2, Chi-Quadrat-Näherung): oberhalb des "
            "Annahmebereichs, Hinweis auf Abhängigkeit, p < 0.0001"), done.stdout)

        # A constant series: every neighbour is a tie, counted as a rise, so
        # the band puts it far above; but every order of its values is the
        # same, so the permutations find nothing: p = 1. The tie warning
        # comes first.
        done, report = self.rankstep([], text="7\n" * 1251)
        self.assertEqual(report["equalNeighbours"], 1250)
        verdict = report["verdict"]
        self.assertTrue(verdict["inside"])
        self.assertEqual((verdict["method"], verdict["pPermutation"], verdict["p"]),
                         ("permutation", 1.0, 1.0))
        self.assertLess(verdict["pChiSquare"], 1e-100)
        self.assertFalse(verdict["insideBand"])
        kinds = {w["kind"]: w for w in report["warnings"]}
        self.assertEqual((kinds["equalNeighbours"]["count"], kinds["equalNeighbours"]["total"]),
                         (1250, 1250))
        self.assertTrue(done.stdout.startswith("Gleiche Nachbarwerte"), done.stdout)
        self.assertIn("der Punkt liegt oberhalb des gezeichneten Bandes", done.stdout)

        # One tie among otherwise distinct values.
        values = [float(v) for v in random.Random(5).sample(range(100000), 1251)]
        values[600] = values[601]
        done, report = self.rankstep(values)
        self.assertEqual(report["equalNeighbours"], 1)
        self.assertEqual(
            [(w["kind"], w["count"]) for w in report["warnings"] if w["kind"] == "equalNeighbours"],
            [("equalNeighbours", 1)])

        # Exactly 1000 values: no test, and the warning says how many are needed.
        done, report = self.rankstep([float(v) for v in random.Random(6).sample(range(10**6), 1000)])
        self.assertEqual(done.returncode, 0)
        self.assertIsNone(report["verdict"])
        self.assertIsNone(report["share"])
        self.assertEqual(report["testCount"], 0)
        (few,) = [w for w in report["warnings"] if w["kind"] == "tooFewValues"]
        self.assertEqual(few["count"], 1000)
        self.assertGreater(few["total"], 1000)
        self.assertIn(str(few["total"]), done.stdout)

    def test_two_sided_p_values_agree_with_scipy(self):
        rng = random.Random(4)
        values = [rng.random() for _ in range(3000)]
        for t in (2, 3, 5):
            with self.subTest(t=t):
                done, report = self.rankstep(values, "--t", str(t))
                self.assertEqual(done.returncode, 0, done.stderr)
                for test in report["tests"]:
                    s, dof = float(test["statistic"]), math.factorial(t) - 1
                    expected = min(1.0, 2 * min(chi2.sf(s, dof), chi2.cdf(s, dof)))
                    self.assertLess(abs(test["pTwoSided"] - expected), 1e-9 * expected, test)

    def test_the_verdict_names_its_reference_and_agrees_with_its_p(self):
        rng = random.Random(11)
        counts = [float(sum(rng.random() < 0.2 for _ in range(10))) for _ in range(2000)]
        rising = [float(i) for i in range(1, 2502)]  # t = 5: k = 500 < 600
        distinct = [rng.random() for _ in range(3001)]
        cases = [
            # (why, values, t, options, method, permutations)
            ("tied counts", counts, 3, [], "permutation", 9999),
            ("too few vectors, t = 5", rising, 5, [], "permutation", 9999),
            ("distinct, enough vectors", distinct, 3, [], "chi-square", 0),
            ("asked for permutations", distinct, 3, ["--permutations", "499"], "permutation", 499),
            ("asked for none", counts, 3, ["--permutations", "0"], "chi-square", 0),
        ]
        for why, values, t, options, method, permutations in cases:
            with self.subTest(why):
                done, report = self.rankstep(values, "--t", str(t), "--seed", "3", *options)
                self.assertEqual(done.returncode, 0, done.stderr)
                verdict = report["verdict"]
                self.assertEqual(verdict["method"], method)
                self.assertEqual(verdict["permutations"], permutations)
                self.assertEqual(verdict["inside"], verdict["p"] >= 0.05)
                self.assertEqual(verdict["side"] is None, verdict["inside"])
                last = report["tests"][-1]
                self.assertEqual(verdict["pChiSquare"], last["pTwoSided"])
                if method == "permutation":
                    self.assertEqual(verdict["p"], verdict["pPermutation"])
                    self.assertEqual(verdict["seed"], 3)
                    self.assertLessEqual(verdict["permutationsDrawn"], permutations)
                    self.assertIn("Permutationstest, ", done.stdout)
                    self.assertGreaterEqual(verdict["p"], 2 / (permutations + 1))
                else:
                    self.assertEqual(verdict["p"], verdict["pChiSquare"])
                    self.assertIsNone(verdict["pPermutation"])
                    self.assertIsNone(verdict["seed"])
                    self.assertIn("Chi-Quadrat-Näherung", done.stdout)
                word = ("innerhalb" if verdict["inside"] else
                        "unterhalb" if verdict["side"] == "below" else "oberhalb")
                self.assertIn(f"): {word} des Annahmebereichs", done.stdout)

        # The same seed gives the same p to the bit; the CSV carries it on the
        # verdict's test.
        first = self.rankstep(counts, "--t", "3", "--seed", "8", "--permutations", "999")[1]
        done, second = self.rankstep(counts, "--t", "3", "--seed", "8", "--permutations", "999",
                                     "--quiet")
        self.assertEqual(first["verdict"], second["verdict"])

    def test_independent_counts_are_rejected_about_as_often_as_the_level_says(self):
        # 40 series of Poisson counts (mean 2, 2001 values, about 13 % equal
        # neighbours), t = 3: the chi-square reference rejects nearly all of
        # them, the permutations about 5 %: at most 7 of 40 fails with
        # probability 0.001 for a test of size 0.05.
        rng = random.Random(12)

        def poisson():
            k, p, limit = 0, rng.random(), math.exp(-2.0)
            while p > limit:
                k, p = k + 1, p * rng.random()
            return float(k)

        rejected = chi_square_rejected = 0
        for seed in range(40):
            values = [poisson() for _ in range(2001)]
            done, report = self.rankstep(values, "--t", "3", "--seed", str(seed), "--quiet")
            self.assertEqual(report["verdict"]["method"], "permutation")
            rejected += not report["verdict"]["inside"]
            chi_square_rejected += report["verdict"]["pChiSquare"] < 0.05
        self.assertLessEqual(rejected, 7)
        self.assertGreaterEqual(chi_square_rejected, 30)

    def test_gasrun_panel_as_a_family(self):
        done = run("gasrun", ["--headless", "--seed", "2", "--events", "30000", "--permutations",
                              "199", "--report", "report.json"], self.dir)
        self.assertEqual(done.returncode, 0, done.stderr)
        report = json.loads(read(self.path("report.json")))
        tests, verdict = report["tests"], report["verdict"]
        # About 21 900 collisions: tests for t = 2 to 6.
        ts = [test["t"] for test in tests]
        self.assertEqual(ts, list(range(2, 2 + len(ts))))
        self.assertGreaterEqual(len(ts), 4)
        for test in tests:
            s, dof = float(test["statistic"]), math.factorial(test["t"]) - 1
            expected = min(1.0, 2 * min(chi2.sf(s, dof), chi2.cdf(s, dof)))
            self.assertLess(abs(test["pTwoSided"] - expected), 1e-9 * expected, test)
            self.assertGreaterEqual(test["pPermutation"], 2 / 200)
            self.assertLessEqual(test["permutationsDrawn"], 199)
        # Holm by hand over the permutation p's.
        ps = [test["pPermutation"] for test in tests]
        order = sorted(range(len(ps)), key=lambda i: ps[i])
        holm, running = [0.0] * len(ps), 0.0
        for rank, i in enumerate(order):
            running = max(running, min(1.0, (len(ps) - rank) * ps[i]))
            holm[i] = running
        self.assertEqual([h["t"] for h in verdict["holm"]], ts)
        for h, expected in zip(verdict["holm"], holm):
            self.assertAlmostEqual(h["p"], expected, delta=1e-15)
        self.assertEqual(verdict["familyInside"], all(h >= 0.05 for h in holm))
        self.assertEqual((verdict["method"], verdict["permutations"]), ("permutation", 199))
        self.assertIn(f"über alle {len(ts)} Tests (Holm): ", done.stdout)
        self.assertIn("Permutationstest", done.stdout)

    def test_the_reader_tells_the_line_and_token_of_a_header(self):
        done, report = self.rankstep([], text="zeit;wert\n1.5\n2.5\n")
        self.assertEqual(done.returncode, 1)
        hint = "Eine Kopfzeile? Eine Spalte einer Tabelle liest --column N oder --column NAME"
        self.assertEqual(report["errorDetail"],
                         {"line": 1, "token": "zeit;wert", "column": None, "hint": hint})
        self.assertEqual(done.stderr, f"Ungültige numerische Eingabe.\nZeile 1: 'zeit;wert'\n{hint}\n")

    def test_the_fitted_chart_stays_inside_the_picture(self):
        rng = random.Random(7)
        values = [rng.random() for _ in range(3000)]
        done, report = self.rankstep(values, "--t", "3", "--fit", "--draw-log", "draw.log")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(len(report["tests"]), 8)
        for line in read(self.path("draw.log")).splitlines():
            words = line.split(" ")
            if words[0] in ("move", "line", "text", "ellipse"):
                coordinates = [int(w) for w in words[1:3 if words[0] == "text" else None]]
                xs, ys = coordinates[0::2], coordinates[1::2]
                self.assertTrue(all(0 <= x <= 692 for x in xs) and all(0 <= y <= 362 for y in ys),
                                line)

    def test_svg_and_pdf_show_what_the_png_shows(self):
        rng = random.Random(8)
        values = [rng.random() for _ in range(2000)]
        done, _ = self.rankstep(values, "--t", "3", "--png", "p.png", "--svg", "p.svg", "--pdf", "p.pdf")
        self.assertEqual(done.returncode, 0, done.stderr)
        # Each is the drawing with the result line in a strip beneath it.
        png = read_png(self.path("p.png"))
        self.assertEqual(png[0], 692)
        self.assertGreater(png[1], 362)
        root = ElementTree.parse(self.path("p.svg")).getroot()
        self.assertTrue(root.tag.endswith("svg"))
        self.assertEqual(root.get("viewBox"), f"0 0 692 {png[1]}")
        # The PDF page is one point per pixel: at 72 dots per inch it is the PNG's size.
        subprocess.run(["pdftoppm", "-r", "72", "-png", "-singlefile", self.path("p.pdf"),
                        self.path("pdf")], check=True)
        pdf = read_png(self.path("pdf.png"))
        self.assertEqual(pdf[:2], png[:2])
        png_cells, pdf_cells = ink_cells(png), ink_cells(pdf)
        self.assertGreater(len(png_cells), 100)
        self.assertEqual(unmatched(pdf_cells, png_cells), set())
        self.assertEqual(unmatched(png_cells, pdf_cells), set())


def ink_cells(picture, cell=16):
    """The cells of a coarse grid holding a pixel well apart from the
    background (the upper left pixel); renderers differ in edge pixels only."""
    width, height, pixel = picture
    background = pixel(0, 0)
    cells = set()
    for y in range(height):
        for x in range(width):
            if sum(abs(a - b) for a, b in zip(pixel(x, y), background)) > 300:
                cells.add((x // cell, y // cell))
    return cells


def unmatched(cells, others):
    """The cells with no ink in `others` at the same or a neighbouring cell:
    glyph and line edges may fall into the next cell in one renderer."""
    return {(x, y) for x, y in cells
            if not any((x + dx, y + dy) in others for dx in (-1, 0, 1) for dy in (-1, 0, 1))}


if __name__ == "__main__":
    unittest.main(argv=harness.configure(sys.argv))
