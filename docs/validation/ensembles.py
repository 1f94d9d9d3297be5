#!/usr/bin/python3
"""The ensemble half of the validation: how often the panel's tests reject
over many seeds of i.i.d.-looking gas runs (their size), whether their
p-values are uniform, and how strong a dependence must be before rankstep's
verdict sees it (its power). Writes docs/validation_ensembles.md and its
figure from the programs' own runs:

- the size from an ensemble of gasrun runs made by scripts/ensemble.sh
  (its tests.csv), at least 200 seeds of 300 000 events;
- the power from rankstep runs on series x_i = e_i + c e_(i+1) with
  standard normal e (a moving average of order 1, whose lag-1 correlation
  is c / (1 + c^2)), for several c, many replicates each.

Run it through scripts/validate.sh --long."""

import argparse
import csv
import json
import math
import os
import random
import subprocess
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from scipy import stats  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from ensemble_summary import clopper_pearson  # noqa: E402

IMAGES = os.path.join(ROOT, "docs", "images")
DOC = os.path.join(ROOT, "docs", "validation_ensembles.md")


def size_section(ensemble):
    rows = list(csv.DictReader(open(os.path.join(ensemble, "tests.csv"), encoding="utf-8")))
    seeds = sorted({int(r["seed"]) for r in rows})
    lines = [f"{len(seeds)} gasrun runs of the ensemble in `{os.path.basename(ensemble)}` "
             f"(seeds {seeds[0]}-{seeds[-1]}), each one panel of tests. For i.i.d. intervals each "
             "test lies outside its band with probability 0.05 (0.025 on each side, up to the "
             "three-digit rounding of the band's quantiles), and its p-value is uniform on [0, 1].",
             "",
             "| t | runs | outside | share | 95 % interval | 5 % inside it | mean statistic | t! - 1 "
             "| Kolmogorov-Smirnov D | KS p |",
             "|---|---|---|---|---|---|---|---|---|---|"]
    for t in sorted({int(r["t"]) for r in rows}):
        tests = [r for r in rows if int(r["t"]) == t]
        outside = sum(r["inside"] == "false" for r in tests)
        low, high = clopper_pearson(outside, len(tests))
        ks = stats.kstest([float(r["p"]) for r in tests], "uniform")
        mean = sum(float(r["statistic"]) for r in tests) / len(tests)
        lines.append(f"| {t} | {len(tests)} | {outside} | {outside / len(tests):.3f} | "
                     f"{low:.3f} - {high:.3f} | {'yes' if low <= 0.05 <= high else 'no'} | "
                     f"{mean:.2f} | {math.factorial(t) - 1} | {ks.statistic:.3f} | {ks.pvalue:.2f} |")
    return seeds, lines


def moving_average(c, length, rng):
    e = [rng.gauss(0.0, 1.0) for _ in range(length + 1)]
    return [e[i] + c * e[i + 1] for i in range(length)]


def power_section(rankstep, coefficients, lengths, replicates, values):
    results = {}
    with tempfile.TemporaryDirectory() as work:
        data = os.path.join(work, "in.txt")
        for c in coefficients:
            rng = random.Random(int(c * 1000) + 17)
            rejected = {t: 0 for t in lengths}
            for _ in range(replicates):
                with open(data, "w") as f:
                    f.write("\n".join(f"{x:.17g}" for x in moving_average(c, values, rng)) + "\n")
                for t in lengths:
                    subprocess.run([rankstep, "--headless", "--quiet", "--t", str(t), "--report",
                                    "report.json"], cwd=work, check=True,
                                   env={**os.environ, "LC_ALL": "C"})
                    verdict = json.load(open(os.path.join(work, "report.json")))["verdict"]
                    rejected[t] += not verdict["inside"]
            results[c] = rejected
    # The verdict is the test at the largest n = 1000 + 250 m below the count.
    verdict_n = 1000 + (values - 1 - 1000) // 250 * 250
    lines = [f"{replicates} series of {values} values for each c; the share of runs whose verdict "
             f"(the test at n = {verdict_n}) lies outside the band, with its exact 95 % interval. "
             "c = 0 is i.i.d.: there the share is the test's size.",
             "",
             "| c | lag-1 correlation | " + " | ".join(f"t = {t}" for t in lengths) + " |",
             "|---|---|" + "---|" * len(lengths)]
    for c in coefficients:
        cells = []
        for t in lengths:
            k = results[c][t]
            low, high = clopper_pearson(k, replicates)
            cells.append(f"{k / replicates:.2f} ({low:.2f}-{high:.2f})")
        lines.append(f"| {c:g} | {c / (1 + c * c):.3f} | " + " | ".join(cells) + " |")

    figure, axes = plt.subplots(figsize=(6.4, 3.6))
    for t in lengths:
        axes.plot(coefficients, [results[c][t] / replicates for c in coefficients], marker="o",
                  label=f"t = {t}")
    axes.axhline(0.05, color="grey", linestyle=":", label="5 %")
    axes.set_xlabel("c in x_i = e_i + c e_(i+1)")
    axes.set_ylabel("share of verdicts outside")
    axes.set_title(f"rankstep's power, {values} values, {replicates} series each")
    axes.legend()
    figure.tight_layout()
    figure.savefig(os.path.join(IMAGES, "power_moving_average.png"), dpi=100)
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ensemble", required=True, help="the folder scripts/ensemble.sh wrote")
    parser.add_argument("--rankstep", default=os.path.join(ROOT, "build", "bin", "rankstep"))
    parser.add_argument("--replicates", type=int, default=200)
    parser.add_argument("--values", type=int, default=3001)
    parser.add_argument("--minutes", type=float, default=None,
                        help="the time the whole long validation took, for the page")
    args = parser.parse_args()

    seeds, size = size_section(args.ensemble)
    coefficients = [0, 0.05, 0.1, 0.2, 0.3, 0.5, 1]
    power = power_section(args.rankstep, coefficients, [2, 3, 4, 5], args.replicates, args.values)

    took = f" It took {args.minutes:.0f} minutes on this machine." if args.minutes else ""
    text = "\n".join([
        "# Validation over many runs",
        "",
        "Made by `scripts/validate.sh --long`, which runs the gasrun ensemble with "
        "`scripts/ensemble.sh` and the rankstep power study, then writes this page "
        f"from their results.{took} The single-run checks are in [validation.md](validation.md).",
        "",
        "## The panel's size over many seeds",
        "",
        *size,
        "",
        "The share outside per t is the test's size; the interval is the exact "
        "(Clopper-Pearson) 95 % interval of a binomial share. The Kolmogorov-Smirnov "
        "test compares each t's p-values with the uniform distribution (KS p below 0.05 "
        "would say they are not uniform; with six columns, one such KS p turns up in about a quarter of surveys, 1 - 0.95^6 = 0.26). Tests of one run share their intervals, so the "
        "columns are not independent of each other; each column on its own is a sample of "
        "independent runs.",
        "",
        "## rankstep's power against a weak dependence",
        "",
        *power,
        "",
        "![rankstep's power against c](images/power_moving_average.png)",
        "",
        "A moving average of order 1 changes how often a rise follows a rise, which every "
        "t >= 3 sees; t = 2 only compares rises with falls, which the dependence leaves "
        "nearly balanced, so its verdict stays near its size: look at t >= 3.",
        "",
    ])
    with open(DOC, "w", encoding="utf-8") as f:
        f.write(text)
    print(f"wrote {DOC}")


if __name__ == "__main__":
    main()
