"""The ensemble script: gasrun runs spread by GNU parallel, their reports
merged into tests.csv and the summaries, and a rerun that resumes; a rerun
with other inputs that runs again instead of mixing, failed runs that make
the exit status and run again, and arguments taken as the user means them."""

import csv
import json
import os
import shutil
import stat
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



class EnsembleFaults(ProgramTest):
    def ensemble(self, *arguments, program=None, cwd=None):
        return subprocess.run([SCRIPT, "--events", "2000", "--jobs", "2", "--program",
                               program or harness.PROGRAMS["gasrun"], *arguments],
                              capture_output=True, text=True, timeout=300, env=harness.environment(),
                              cwd=cwd or self.dir)

    def wrapper(self, name, body):
        """A program in gasrun's place: `body` in a shell script, with
        $GASRUN the real one."""
        path = self.path(name)
        with open(path, "w") as f:
            f.write(f"#!/bin/sh\nGASRUN='{harness.PROGRAMS['gasrun']}'\n{body}\n")
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        return path

    def reports(self, out, seeds):
        reports = {}
        for seed in seeds:
            with open(os.path.join(out, f"seed-{seed}", "report.json"), encoding="utf-8") as f:
                reports[seed] = json.load(f)
        return reports

    def test_a_rerun_with_other_inputs_runs_again_instead_of_mixing(self):
        other_version = self.wrapper("other-gasrun", 'if [ "$1" = --version ]; then echo "gasrun 0.9"; '
                                                     'else exec "$GASRUN" "$@"; fi')
        for change, program in ((["--events", "3000"], None), (["--temperature", "350"], None),
                                ([], other_version)):
            with self.subTest(change=change or "version"):
                out = self.path("out")
                shutil.rmtree(out, ignore_errors=True)
                first = self.ensemble("--seeds", "11-12", "--out", out)
                self.assertEqual(first.returncode, 0, first.stderr)
                again = self.ensemble("--seeds", "11-12", "--out", out, *change, program=program)
                self.assertEqual(again.returncode, 0, again.stderr)
                self.assertIn("0 done before, 2 to run (2 with a report of other inputs, made again)",
                              again.stderr)
                events = 3000 if change[:1] == ["--events"] else 2000
                temperature = 350 if change[:1] == ["--temperature"] else 300
                for seed, report in self.reports(out, (11, 12)).items():
                    self.assertEqual(report["eventCount"], events)
                    self.assertEqual(float(report["temperature"]), temperature)
                    self.assertEqual(report["seed"], seed)
                rows = list(csv.DictReader(read(os.path.join(out, "tests.csv")).splitlines()))
                fresh = self.path("fresh")
                shutil.rmtree(fresh, ignore_errors=True)
                self.assertEqual(self.ensemble("--seeds", "11-12", "--out", fresh, *change,
                                               program=program).returncode, 0)
                self.assertEqual(rows, list(csv.DictReader(read(os.path.join(fresh, "tests.csv"))
                                                           .splitlines())),
                                 "the same tests as an ensemble of these inputs alone")

    def test_failed_runs_make_the_exit_status_and_run_again_on_resume(self):
        # Seed 12 fails once (a temperature its field cannot take), then runs.
        marker = self.path("failed-once")
        program = self.wrapper("flaky-gasrun", (
            'case " $* " in\n'
            f'  *" --seed 12 "*) if [ ! -e "{marker}" ]; then touch "{marker}"; '
            'exec "$GASRUN" "$@" --temperature -1; fi ;;\n'
            'esac\n'
            'exec "$GASRUN" "$@"'))
        out = self.path("out")
        first = self.ensemble("--seeds", "11-13", "--out", out, program=program)
        self.assertEqual(first.returncode, 1, first.stderr)
        self.assertIn("the runs of seeds 12 ended with an error", first.stderr)
        self.assertEqual(self.reports(out, (12,))[12]["error"], "Ungültige Gleitkommaoperation.")
        self.assertIn("Seed 12: Ungültige Gleitkommaoperation.", read(os.path.join(out, "summary.md")))

        again = self.ensemble("--seeds", "11-13", "--out", out, program=program)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn("2 done before, 1 to run", again.stderr)
        rows = list(csv.DictReader(read(os.path.join(out, "tests.csv")).splitlines()))
        self.assertEqual(sorted({int(r["seed"]) for r in rows}), [11, 12, 13])
        self.assertIsNone(self.reports(out, (12,))[12]["error"])

    def test_arguments_as_the_user_means_them(self):
        top = 2**64 - 1
        for arguments, folder, seeds, told in (
                (["--seeds", "08-09", "--out", "ensemble"], "ensemble", [8, 9], "seeds 8-9,"),
                (["--seeds", f"{top - 1}-{top}", "--out", "ensemble"], "ensemble", [top - 1, top],
                 f"seeds {top - 1}-{top},"),
                (["--seeds", "1-2", "--out", "-results"], "-results", [1, 2], "seeds 1-2,")):
            with self.subTest(arguments=arguments):
                shutil.rmtree(self.path(folder), ignore_errors=True)
                done = self.ensemble(*arguments)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn(told, done.stderr)
                self.assertEqual(sorted(os.listdir(self.path(folder))),
                                 sorted([f"seed-{s}" for s in seeds] +
                                        ["summary.csv", "summary.md", "tests.csv"]))
                self.assertEqual([r["seed"] for r in self.reports(self.path(folder), seeds).values()],
                                 seeds)
        refused = self.ensemble("--seeds", f"1-{top + 1}", "--out", "beyond")
        self.assertEqual(refused.returncode, 2)
        self.assertIn("ensemble: seeds go up to 2^64-1 = 18446744073709551615", refused.stderr)
        self.assertFalse(os.path.exists(self.path("beyond")))


if __name__ == "__main__":
    unittest.main(argv=harness.configure(sys.argv))
