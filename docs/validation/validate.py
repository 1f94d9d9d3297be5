#!/usr/bin/python3
"""Measures what the programs find and writes docs/validation.md with every
number and figure, all from the programs' own runs (gasrun and rankstep
headless, and tools/gas_energy for the conservation laws).

Run it through scripts/validate.sh, which builds the programs first."""

import argparse
import concurrent.futures
import csv
import json
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from ensemble_summary import clopper_pearson  # noqa: E402

BIN = os.path.join(ROOT, "build", "bin")
IMAGES = os.path.join(ROOT, "docs", "images")
DOC = os.path.join(ROOT, "docs", "validation.md")

# The gas, as the program builds it.
N = 2000
R = 1.0
BOLTZMANN = 1.380662e-23
MASS = 39.95 / 6.02e26
RADIUS = math.sqrt(math.pi * R * R / 500.0 / N / 2 / math.sqrt(3.0))
QUANTILES = {2: (0.001, 5.024), 3: (0.831, 12.832), 4: (11.689, 38.076), 5: (90.7, 151.084),
             6: (646.588, 795.2), 7: (4842.241, 5235.759), 8: (39762.433, 40875.567)}


def say(*parts):
    print(*parts, flush=True)


def environment():
    env = {k: v for k, v in os.environ.items() if k not in ("LC_ALL", "LC_NUMERIC", "LANG")}
    env["LC_ALL"] = "C"
    return env


def run(program, arguments, cwd):
    done = subprocess.run([os.path.join(BIN, program), *arguments], cwd=cwd, env=environment(),
                          capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{program} {' '.join(arguments)} failed: {done.stderr}")
    return done


def gasrun(cwd, events, seed, temperature=300, png=None):
    arguments = ["--headless", "--quiet", "--events", str(events), "--seed", str(seed),
                 "--temperature", str(temperature), "--report", "report.json"]
    if png:
        arguments += ["--png", png]
    run("gasrun", arguments, cwd)
    with open(os.path.join(cwd, "report.json")) as f:
        return json.load(f)


def rankstep(cwd, t, png=None):
    arguments = ["--headless", "--quiet", "--t", str(t), "--report", "report.json"]
    if png:
        arguments += ["--png", png]
    run("rankstep", arguments, cwd)
    with open(os.path.join(cwd, "report.json")) as f:
        return json.load(f)


def kinetic_temperature(seed, temperature):
    out = run("gas_energy", [str(seed), "0", "1", str(temperature)], ROOT).stdout
    return float(out.split("\n")[0].split()[1])


def theory(kinetic_t):
    """Total collision rate and wall rate of a dilute 2D hard-disk gas."""
    n = N / (math.pi * R * R)
    d = 2 * RADIUS
    kt = BOLTZMANN * kinetic_t
    collisions = N / 2 * n * 2 * d * math.sqrt(math.pi * kt / MASS)
    wall = 2 * math.pi * R * n * math.sqrt(kt / (2 * math.pi * MASS))
    return collisions, wall


def energy_section(events):
    say(f"energy: {events} events at 300 K")
    out = run("gas_energy", ["1", str(events), "10", "300"], ROOT).stdout.split("\n")
    rows = [line.split() for line in out[2:] if line and not line.startswith("simulated")]
    table = ["| events | relative change of the kinetic energy | total momentum / sum of momenta | closest centres / (r_i + r_j) |",
             "|---:|---:|---:|---:|"]
    for e, de, p, c in rows:
        table.append(f"| {int(e):,} | {float(de):.2e} | {float(p):.2e} | {float(c):.6f} |")
        say(f"  {e}: energy {de}, momentum {p}, closest {c}")
    worst = max(abs(float(r[1])) for r in rows)
    closest = min(float(r[3]) for r in rows)
    return "\n".join(table), worst, closest


def rate_section(work, events, seeds):
    say(f"collision rates: {seeds} seeds x {events} events at 100, 300, 1000 K")
    rows, points = [], []
    for temperature in (100, 300, 1000):
        for seed in range(1, seeds + 1):
            report = gasrun(work, events, seed, temperature)
            kt = kinetic_temperature(seed, temperature)
            rate = float(report["lambda"])
            collisions, wall = theory(kt)
            share = report["collisions"] / report["eventCount"]
            share_theory = collisions / (collisions + wall)
            rows.append((temperature, seed, kt, rate, collisions, share, share_theory))
            points.append((math.sqrt(kt), rate))
            say(f"  {temperature} K seed {seed}: T_kin {kt:.2f}, rate {rate:.5e}, theory {collisions:.5e}, "
                f"ratio {rate / collisions:.4f}, share {share:.4f} ({share_theory:.4f})")
    table = ["| T set (K) | seed | T of the drawn gas (K) | rate λ̂ (1/s) | kinetic theory (1/s) | ratio | collision share | theory |",
             "|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for t, s, kt, rate, th, share, sth in rows:
        table.append(f"| {t} | {s} | {kt:.1f} | {rate:.4e} | {th:.4e} | {rate / th:.4f} | {share:.4f} | {sth:.4f} |")
    ratios = [r[3] / r[4] for r in rows]
    shares = [r[5] for r in rows]

    xs = [math.sqrt(t) for t in range(50, 1101, 10)]
    fig, ax = plt.subplots(figsize=(6.4, 4.2), dpi=100)
    ax.plot(xs, [theory(x * x)[0] for x in xs], color="black", label="kinetic theory")
    ax.plot([p[0] for p in points], [p[1] for p in points], "o", color="red", label="gasrun, rate estimate")
    ax.set_xlabel("square root of the kinetic temperature (K^1/2)")
    ax.set_ylabel("collisions per second")
    ax.legend()
    ax.grid(alpha=0.3)
    fig.tight_layout()
    fig.savefig(os.path.join(IMAGES, "rate_vs_sqrt_temperature.png"))
    plt.close(fig)
    return "\n".join(table), min(ratios), max(ratios), sum(shares) / len(shares)


def panel_section(work, events, seeds, long_series):
    say(f"test panel: {seeds} seeds x {events} events, through scripts/ensemble.sh")
    gasrun(work, events, 1, png=os.path.join(IMAGES, "gasrun.png"))
    ensemble = os.path.join(work, "panel-ensemble")
    subprocess.run([os.path.join(ROOT, "scripts", "ensemble.sh"), "--seeds", f"1-{seeds}",
                    "--events", str(events), "--program", os.path.join(BIN, "gasrun"),
                    "--keep-intervals", "--out", ensemble], check=True, env=environment())
    statistics = {t: [] for t in range(2, 8)}
    with open(os.path.join(ensemble, "tests.csv"), encoding="utf-8") as f:
        for row in csv.DictReader(f):
            statistics[int(row["t"])].append(float(row["statistic"]))
    # The runs' intervals one after the other: rankstep's long series.
    with open(long_series, "wb") as series:
        for seed in range(1, seeds + 1):
            with open(os.path.join(ensemble, f"seed-{seed}", "out.txt"), "rb") as f:
                series.write(f.read())
    table = ["| t | classes t! | runs | mean statistic | degrees of freedom t!-1 | outside the band | share outside |",
             "|---:|---:|---:|---:|---:|---:|---:|"]
    summary = {}
    for t, values in statistics.items():
        low, high = QUANTILES[t]
        outside = sum(1 for s in values if s < low or s > high)
        mean = sum(values) / len(values) if values else float("nan")
        summary[t] = (len(values), outside)
        table.append(f"| {t} | {math.factorial(t)} | {len(values)} | {mean:.2f} | {math.factorial(t) - 1} | "
                     f"{outside} | {outside / len(values):.0%} |")
        say(f"  t = {t}: mean {mean:.2f} (df {math.factorial(t) - 1}), outside {outside} of {len(values)}")
    total = sum(v[0] for v in summary.values())
    outside = sum(v[1] for v in summary.values())
    return "\n".join(table), total, outside


def long_panel_section(work, seeds8, seeds9):
    """The longest test panels: t = 8 from 2 300 000 events, t = 9 from 23 000 000."""
    say(f"long panels: {seeds8} seeds x 2,300,000 events, {seeds9} x 23,000,000 events")
    rows = ["| events | seed | collisions | t = 8 statistic | inside | t = 9 statistic | inside | "
            "simulation s | statistics s | statistics share |",
            "|---:|---:|---:|---:|:---:|---:|:---:|---:|---:|---:|"]
    counts = {8: [0, 0], 9: [0, 0]}
    for events, seeds in ((2_300_000, seeds8), (23_000_000, seeds9)):
        for seed in range(1, seeds + 1):
            report = gasrun(work, events, seed)
            os.remove(os.path.join(work, "out.txt"))
            tests = {test["t"]: test for test in report["tests"]}
            cells = []
            for t in (8, 9):
                if t in tests:
                    counts[t][0] += 1
                    counts[t][1] += 0 if tests[t]["inside"] else 1
                    cells += [tests[t]["statisticText"], "yes" if tests[t]["inside"] else "no"]
                else:
                    cells += ["", ""]
            seconds = report["seconds"]
            share = seconds["statistics"] / seconds["total"]
            rows.append(f"| {events:,} | {seed} | {report['collisions']:,} | {' | '.join(cells)} | "
                        f"{seconds['simulation']:.1f} | {seconds['statistics']:.1f} | {share:.0%} |")
            say(f"  {events} events, seed {seed}: K {report['collisions']}, tests up to t = "
                f"{report['tests'][-1]['t']}, simulation {seconds['simulation']:.1f} s, "
                f"statistics {seconds['statistics']:.1f} s")
    return "\n".join(rows), counts


def rankstep_section(work, long_series):
    say("rankstep on the concatenated interval series")
    shutil.copy(long_series, os.path.join(work, "in.txt"))
    results = {}
    for t in (2, 3, 5):
        png = os.path.join(IMAGES, "rankstep.png") if t == 3 else None
        report = rankstep(work, t, png)
        results[t] = report
        say(f"  t = {t}: {report['valueCount']} values, {report['testCount']} tests, "
            f"{report['outsideCount']} outside, share {report['shareText']}")

    # A deliberately dependent series: moving sums of two exponential values,
    # x_i = e_i + e_(i+1), identically distributed but not independent.
    say("rankstep on a dependent series")
    rng = random.Random(1)
    e = [rng.expovariate(1.0) for _ in range(200_001)]
    with open(os.path.join(work, "in.txt"), "w") as f:
        for i in range(200_000):
            f.write(f" {e[i] + e[i + 1]:.14E}\n")
    dependent = rankstep(work, 3, os.path.join(IMAGES, "rankstep_dependent.png"))
    say(f"  t = 3: {dependent['testCount']} tests, {dependent['outsideCount']} outside, "
        f"share {dependent['shareText']}")
    return results, dependent


# The verdict's size: independent series the verdict should call outside
# in 5 % of cases. (name, values, t, generator of one series, format)
SIZE_ROWS = [
    ("Poisson counts, mean 2", 2001, 3, lambda rng, n: rng.poisson(2.0, n), "%d"),
    ("Poisson counts, mean 2", 3001, 5, lambda rng, n: rng.poisson(2.0, n), "%d"),
    ("normal, rounded to one decimal", 2001, 3,
     lambda rng, n: np.round(rng.standard_normal(n), 1), "%.1f"),
    ("uniform, short", 1100, 6, lambda rng, n: rng.random(n), "%.17g"),
    ("uniform, short", 5000, 9, lambda rng, n: rng.random(n), "%.17g"),
    ("uniform, long", 20001, 3, lambda rng, n: rng.random(n), "%.17g"),
    ("uniform, long", 20001, 5, lambda rng, n: rng.random(n), "%.17g"),
]
POWER_COEFFICIENTS = (0.0, 0.2, 0.3)
POWER_LENGTHS = (3, 4, 5)
POWER_VALUES = 3001


def rankstep_verdict(work, name, values, fmt, t, seed, options=()):
    """One rankstep run on `values`; returns its report's verdict."""
    data = os.path.join(work, f"{name}.txt")
    np.savetxt(data, values, fmt=fmt)
    report = os.path.join(work, f"{name}.json")
    run("rankstep", ["--headless", "--quiet", "--input", data, "--t", str(t), "--seed", str(seed),
                     "--report", report, *options], work)
    with open(report) as f:
        verdict = json.load(f)["verdict"]
    os.remove(data)
    os.remove(report)
    return verdict


def share_cell(k, n):
    low, high = clopper_pearson(k, n)
    return f"{k / n:.3f} ({low:.3f} - {high:.3f})"


def verdict_section(work, series, jobs):
    """The size of the verdict on tied, short and long independent series,
    and its power beside the chi-square verdict on moving averages."""
    started = time.time()
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=jobs)
    size = ["| series | values | t | series | reference of the verdict | verdict outside | "
            "chi-square outside |", "|---|---:|---:|---:|---|---|---|"]
    for row, (name, length, t, draw, fmt) in enumerate(SIZE_ROWS):
        say(f"verdict size: {name}, {length} values, t = {t}, {series} series")

        def one(i, row=row, length=length, t=t, draw=draw, fmt=fmt):
            rng = np.random.default_rng([29, row, i])
            return rankstep_verdict(work, f"size-{row}-{i}", draw(rng, length), fmt, t, i)

        verdicts = list(pool.map(one, range(series)))
        methods = sorted({v["method"] for v in verdicts})
        outside = sum(not v["inside"] for v in verdicts)
        chi_square = sum(v["pChiSquare"] < 0.05 for v in verdicts)
        reference = " and ".join("permutations" if m == "permutation" else "chi-square"
                                 for m in methods)
        size.append(f"| {name} | {length:,} | {t} | {series} | {reference} | "
                    f"{share_cell(outside, series)} | {share_cell(chi_square, series)} |")
        say(f"  outside {outside}, chi-square {chi_square}")

    power = ["| c | lag-1 correlation | t | permutations | chi-square | difference |",
             "|---:|---:|---:|---|---|---:|"]
    worst = 0.0
    for c in POWER_COEFFICIENTS:
        for t in POWER_LENGTHS:
            say(f"verdict power: c = {c}, t = {t}, {series} series")

            def one(i, c=c, t=t):
                rng = np.random.default_rng([2929, int(c * 100), t, i])
                e = rng.standard_normal(POWER_VALUES + 1)
                return rankstep_verdict(work, f"power-{c}-{t}-{i}", e[:-1] + c * e[1:], "%.17g",
                                        t, i, ("--permutations", "9999"))

            verdicts = list(pool.map(one, range(series)))
            permuted = sum(not v["inside"] for v in verdicts)
            chi_square = sum(v["pChiSquare"] < 0.05 for v in verdicts)
            if c > 0:
                worst = max(worst, (chi_square - permuted) / series)
            power.append(f"| {c} | {c / (1 + c * c):.3f} | {t} | {share_cell(permuted, series)} | "
                         f"{share_cell(chi_square, series)} | {(permuted - chi_square) / series:+.3f} |")
            say(f"  permutations {permuted}, chi-square {chi_square}")
    pool.shutdown()
    summary = (f"Against the dependent series the permutation verdict loses at most "
               f"{worst * 100:.1f} points of power to the chi-square verdict.")
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "verdict.md")) as f:
        template = f.read()
    return template.format(series=series, size_table="\n".join(size), power_values=f"{POWER_VALUES:,}",
                           power_table="\n".join(power), power_summary=summary,
                           verdict_minutes=f"{(time.time() - started) / 60:.1f}")


VERDICT_BEGIN = "<!-- verdict study: made by scripts/validate.sh --only-verdict -->"
VERDICT_END = "<!-- end of the verdict study -->"


def with_verdict_section(page, section):
    """The page with the verdict study between its markers, or at its end."""
    block = f"{VERDICT_BEGIN}\n{section.rstrip()}\n{VERDICT_END}"
    pattern = re.compile(re.escape(VERDICT_BEGIN) + ".*?" + re.escape(VERDICT_END), re.S)
    if pattern.search(page):
        return pattern.sub(lambda _: block, page)
    return page.rstrip() + "\n\n" + block + "\n"


def main():
    global BIN
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--seeds", type=int, default=20, help="runs of the test-panel survey")
    parser.add_argument("--events", type=int, default=300_000, help="events of each survey run")
    parser.add_argument("--energy-events", type=int, default=2_000_000)
    parser.add_argument("--rate-events", type=int, default=200_000)
    parser.add_argument("--t8-seeds", type=int, default=3, help="runs of 2 300 000 events (t = 8)")
    parser.add_argument("--t9-seeds", type=int, default=1, help="runs of 23 000 000 events (t = 9)")
    parser.add_argument("--verdict-series", type=int, default=400,
                        help="independent series for each row of the verdict study")
    parser.add_argument("--jobs", type=int, default=2, help="rankstep runs at once in the verdict study")
    parser.add_argument("--only-verdict", action="store_true",
                        help="make only the verdict study and put it into the existing page")
    parser.add_argument("--bin", default=BIN, help="where the built programs are")
    args = parser.parse_args()
    BIN = os.path.abspath(args.bin)
    os.makedirs(IMAGES, exist_ok=True)
    if args.only_verdict:
        with tempfile.TemporaryDirectory() as work:
            section = verdict_section(work, args.verdict_series, args.jobs)
        with open(DOC) as f:
            page = f.read()
        with open(DOC, "w") as f:
            f.write(with_verdict_section(page, section))
        say(f"wrote the verdict study into {DOC}")
        return
    started = time.time()
    with tempfile.TemporaryDirectory() as work:
        long_series = os.path.join(work, "series.txt")
        energy_table, worst_energy, closest = energy_section(args.energy_events)
        rate_table, low_ratio, high_ratio, mean_share = rate_section(work, args.rate_events, 3)
        panel_table, panel_tests, panel_outside = panel_section(work, args.events, args.seeds, long_series)
        ranks, dependent = rankstep_section(work, long_series)
        long_table, long_counts = long_panel_section(work, args.t8_seeds, args.t9_seeds)
        verdict_study = verdict_section(work, args.verdict_series, args.jobs)
    minutes = (time.time() - started) / 60
    say(f"done in {minutes:.1f} minutes")

    rank_rows = ["| t | values | tests | outside | share outside |", "|---:|---:|---:|---:|---:|"]
    for t, r in ranks.items():
        rank_rows.append(f"| {t} | {r['valueCount']:,} | {r['testCount']:,} | {r['outsideCount']:,} | {r['shareText']} |")

    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "template.md")) as f:
        template = f.read()
    text = template.format(
        seeds=args.seeds, events=f"{args.events:,}", energy_events=f"{args.energy_events:,}",
        rate_events=f"{args.rate_events:,}", energy_table=energy_table, worst_energy=f"{worst_energy:.1e}",
        closest=f"{closest:.6f}", rate_table=rate_table, low_ratio=f"{low_ratio:.3f}",
        high_ratio=f"{high_ratio:.3f}", mean_share=f"{mean_share:.4f}", panel_table=panel_table,
        panel_tests=panel_tests, panel_outside=panel_outside,
        panel_share=f"{panel_outside / panel_tests:.1%}", rank_table="\n".join(rank_rows),
        series_values=f"{ranks[3]['valueCount']:,}", dependent_tests=f"{dependent['testCount']:,}",
        dependent_outside=f"{dependent['outsideCount']:,}", dependent_share=dependent["shareText"],
        long_table=long_table, t8_runs=long_counts[8][0], t8_outside=long_counts[8][1],
        t9_runs=long_counts[9][0], t9_outside=long_counts[9][1], t8_seeds=args.t8_seeds,
        t9_seeds=args.t9_seeds, minutes=f"{minutes:.1f}")
    with open(DOC, "w") as f:
        f.write(with_verdict_section(text, verdict_study))
    say(f"wrote {DOC}")


if __name__ == "__main__":
    main()
