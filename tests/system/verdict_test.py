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
        self.assertTrue(done.stdout.startswith(
            "Test auf 1250 von 1251 Werten (t = 2): oberhalb des Annahmebereichs, p < 0.0001"))

        # A constant series: every neighbour is a tie, counted as a rise.
        done, report = self.rankstep([], text="7\n" * 1251)
        self.assertEqual(report["equalNeighbours"], 1250)
        self.assertFalse(report["verdict"]["inside"])
        kinds = {w["kind"]: w for w in report["warnings"]}
        self.assertEqual((kinds["equalNeighbours"]["count"], kinds["equalNeighbours"]["total"]),
                         (1250, 1250))
        self.assertIn("Gleiche Nachbarwerte", done.stdout)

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

    def test_the_reader_tells_the_line_and_token_of_a_header(self):
        done, report = self.rankstep([], text="zeit;wert\n1.5\n2.5\n")
        self.assertEqual(done.returncode, 1)
        self.assertEqual(report["errorDetail"], {"line": 1, "token": "zeit;wert"})
        self.assertEqual(done.stderr, "Ungültige numerische Eingabe.\nZeile 1: 'zeit;wert'\n")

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
