#!/usr/bin/env python3
"""Merges the reports of an ensemble of gasrun runs (DIR/seed-S/report.json)
into DIR/tests.csv (every test of every run), DIR/summary.csv and
DIR/summary.md (per vector length t: runs, tests outside the band, their
share with an exact 95 % binomial interval, and the mean statistic against
its expectation t! - 1 under independence).

    ensemble_summary.py --seeds A B [--inputs TEXT] DIR

With --inputs, only reports whose DIR/seed-S/inputs holds that line are
merged; the others count as missing. The exit status is 1 when a seed has
no report (of these inputs) or its run ended with an error or was stopped.
"""

import argparse
import csv
import json
import math
import os
import sys


def binomial_tail_at_least(k, n, p):
    """P(X >= k) for X ~ Binomial(n, p)."""
    return sum(math.comb(n, i) * p**i * (1 - p) ** (n - i) for i in range(k, n + 1))


def clopper_pearson(k, n, level=0.95):
    """The exact (Clopper-Pearson) interval for a share k/n, by bisection on
    the binomial tails: the lower end is the p with P(X >= k) = alpha/2, the
    upper end the p with P(X <= k) = alpha/2."""
    alpha = 1 - level

    def solve(f, target):
        lo, hi = 0.0, 1.0
        for _ in range(100):
            mid = (lo + hi) / 2
            if f(mid) < target:
                lo = mid
            else:
                hi = mid
        return (lo + hi) / 2

    lower = 0.0 if k == 0 else solve(lambda p: binomial_tail_at_least(k, n, p), alpha / 2)
    upper = 1.0 if k == n else solve(lambda p: binomial_tail_at_least(k + 1, n, p), 1 - alpha / 2)
    return lower, upper


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seeds", nargs=2, type=int, required=True, metavar=("A", "B"))
    parser.add_argument("--inputs")
    parser.add_argument("dir")
    args = parser.parse_args()

    rows, failed, missing = [], [], []
    for seed in range(args.seeds[0], args.seeds[1] + 1):
        folder = os.path.join(args.dir, f"seed-{seed}")
        try:
            with open(os.path.join(folder, "report.json"), encoding="utf-8") as f:
                report = json.load(f)
            if args.inputs is not None:
                with open(os.path.join(folder, "inputs"), encoding="utf-8") as f:
                    if f.read() != args.inputs + "\n":
                        raise ValueError("a report of other inputs")
        except (OSError, ValueError):
            missing.append(seed)
            continue
        if report.get("error") is not None or report.get("cancelled"):
            failed.append((seed, report.get("error") or "stopped"))
            continue
        for test in report["tests"]:
            rows.append({"seed": seed, "t": test["t"], "k": test["k"], "statistic": test["statistic"],
                         "p": test.get("p", ""), "inside": "true" if test["inside"] else "false"})

    with open(os.path.join(args.dir, "tests.csv"), "w", newline="", encoding="utf-8") as f:
        writer = csv.DictWriter(f, fieldnames=["seed", "t", "k", "statistic", "p", "inside"])
        writer.writeheader()
        writer.writerows(rows)

    summary = []
    for t in sorted({r["t"] for r in rows}):
        tests = [r for r in rows if r["t"] == t]
        runs = len(tests)
        outside = sum(1 for r in tests if r["inside"] == "false")
        low, high = clopper_pearson(outside, runs)
        mean = sum(float(r["statistic"]) for r in tests) / runs
        summary.append({"t": t, "runs": runs, "outside": outside, "share": outside / runs,
                        "share_low": low, "share_high": high, "mean_statistic": mean,
                        "expected_statistic": math.factorial(t) - 1})

    with open(os.path.join(args.dir, "summary.csv"), "w", newline="", encoding="utf-8") as f:
        writer = csv.DictWriter(f, fieldnames=list(summary[0].keys()) if summary else ["t"])
        writer.writeheader()
        for s in summary:
            writer.writerow({k: (f"{v:.6g}" if isinstance(v, float) else v) for k, v in s.items()})

    with open(os.path.join(args.dir, "summary.md"), "w", encoding="utf-8") as f:
        f.write(f"Seeds {args.seeds[0]}-{args.seeds[1]}: {len({r['seed'] for r in rows})} runs with tests")
        if failed:
            f.write(f", {len(failed)} ended with an error")
        if missing:
            f.write(f", {len(missing)} without a report")
        f.write(".\n\n")
        f.write("| t | runs | outside | share | 95 % interval | mean statistic | t! - 1 |\n")
        f.write("|---|---|---|---|---|---|---|\n")
        for s in summary:
            f.write(f"| {s['t']} | {s['runs']} | {s['outside']} | {s['share']:.3f} | "
                    f"{s['share_low']:.3f} - {s['share_high']:.3f} | {s['mean_statistic']:.2f} | "
                    f"{s['expected_statistic']} |\n")
        for seed, error in failed:
            f.write(f"\nSeed {seed}: {error}\n")

    print(f"ensemble: {len(rows)} tests of {len({r['seed'] for r in rows})} runs merged into "
          f"{os.path.join(args.dir, 'tests.csv')}, summary in summary.csv and summary.md")
    if failed:
        print(f"ensemble: the runs of seeds {', '.join(str(seed) for seed, _ in failed)} ended "
              "with an error or were stopped (run the ensemble again to run them again)",
              file=sys.stderr)
    if missing:
        print(f"ensemble: no report for seeds {', '.join(map(str, missing))}", file=sys.stderr)
    return 1 if failed or missing else 0


if __name__ == "__main__":
    sys.exit(main())
