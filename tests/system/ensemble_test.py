"""The ensemble script: gasrun runs spread by GNU parallel, their reports
merged into tests.csv and the summaries, and a rerun that resumes."""

import csv
import os
import shutil
import subprocess
import sys
import unittest

import harness
from harness import ProgramTest, read

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "ensemble.sh")


class EnsembleTest(ProgramTest):
    def ensemble(self):
        return subprocess.run([SCRIPT, "--seeds", "11-14", "--events", "20000", "--jobs", "2",
                               "--program", harness.PROGRAMS["gasrun"], "--out", self.path("out")],
                              capture_output=True, text=True, timeout=300, env=harness.environment())

    def test_runs_merge_and_a_deleted_seed_is_run_again(self):
        first = self.ensemble()
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertIn("0 done before, 4 to run", first.stderr)
        tests = read(self.path("out/tests.csv"))
        rows = list(csv.DictReader(tests.splitlines()))
        self.assertEqual(sorted({int(r["seed"]) for r in rows}), [11, 12, 13, 14])
        # 20 000 events give about 14 600 intervals: tests for t = 2..5
        # (5 t! vectors of length t are needed) in every run.
        self.assertEqual(sorted({int(r["t"]) for r in rows}), [2, 3, 4, 5])
        self.assertEqual(len(rows), 16)
        for r in rows:
            p = float(r["p"])
            self.assertTrue(0 <= p <= 1, r)
            self.assertIn(r["inside"], ("true", "false"))
        self.assertFalse(os.path.exists(self.path("out/seed-11/out.txt")), "intervals are not kept")

        summary = list(csv.DictReader(read(self.path("out/summary.csv")).splitlines()))
        self.assertEqual([int(s["t"]) for s in summary], [2, 3, 4, 5])
        for s in summary:
            outside = sum(1 for r in rows if r["t"] == s["t"] and r["inside"] == "false")
            self.assertEqual((int(s["runs"]), int(s["outside"])), (4, outside))
            self.assertLessEqual(float(s["share_low"]), float(s["share"]))
            self.assertLessEqual(float(s["share"]), float(s["share_high"]))
            self.assertEqual(int(s["expected_statistic"]), {2: 1, 3: 5, 4: 23, 5: 119}[int(s["t"])])
        self.assertIn("| t | runs | outside | share |", read(self.path("out/summary.md")))

        # A crashed or interrupted ensemble: one seed's folder is gone.
        shutil.rmtree(self.path("out/seed-13"))
        again = self.ensemble()
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn("3 done before, 1 to run", again.stderr)
        self.assertEqual(read(self.path("out/tests.csv")), tests, "the same seeds give the same tests")


if __name__ == "__main__":
    unittest.main(argv=harness.configure(sys.argv))
