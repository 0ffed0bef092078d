#!/usr/bin/env python3
"""The table compare-callback.sh prints: per configuration, the medians over rounds of each run's
median and 99th percentile (% of the block's budget), the rounds where the new build was higher,
the median of the per-round ratios new/base with a bootstrap 95 % interval, and the lowest run
median of each build (where memory landed best: the steadiest measure of the code's own cost)."""
import glob
import json
import random
import re
import statistics
import sys

out = sys.argv[1]
runs = {}  # (side, round, configuration) -> the benchmark's record

for path in glob.glob(f"{out}/*.json"):
    match = re.search(r"/(base|new)-(\d+)-[^/]*\.json$", path)

    try:
        with open(path) as file:
            records = json.load(file).get("benchmarks", [])
    except (OSError, ValueError):
        continue  # a run cut short

    for record in records:
        runs[(match.group(1), int(match.group(2)), record["name"].removesuffix("/iterations:1"))] = record

configurations = sorted({name for (_, _, name) in runs})
random.seed(1)


def interval(ratios):
    medians = sorted(statistics.median(random.choices(ratios, k=len(ratios))) for _ in range(2000))
    return medians[50], medians[1949]


print("| configuration | rounds | median: base → new | new higher | new/base (95 % interval) | p99: base → new | new higher | new/base (95 % interval) | lowest median: base → new |")
print("|---|---|---|---|---|---|---|---|---|")

for name in configurations:
    rounds = sorted(r for (side, r, n) in runs if side == "base" and n == name and ("new", r, name) in runs)
    failed = [r for r in rounds if "error_message" in runs[("base", r, name)] or "error_message" in runs[("new", r, name)]]
    rounds = [r for r in rounds if r not in failed]

    if not rounds:
        print(f"| {name} | 0 | | | | | | | |" + (f" {len(failed)} rounds failed" if failed else ""))
        continue

    cells = []

    for key in ("medianPct", "p99Pct"):
        base = [runs[("base", r, name)][key] for r in rounds]
        new = [runs[("new", r, name)][key] for r in rounds]

        if min(base) <= 0.0:
            cells.append("| | ")
            continue

        ratios = [n / b for b, n in zip(base, new)]
        low, high = interval(ratios)
        digits = 4 if statistics.median(base) < 0.01 else 3
        higher = sum(n > b for b, n in zip(base, new))
        cells.append(f"{statistics.median(base):.{digits}f} → {statistics.median(new):.{digits}f} | {higher}/{len(rounds)} | "
                     f"{statistics.median(ratios):.3f} ({low:.3f}–{high:.3f})")

    lowestBase = min(runs[("base", r, name)]["medianPct"] for r in rounds)
    lowestNew = min(runs[("new", r, name)]["medianPct"] for r in rounds)
    lowest = f"{lowestBase:.4f} → {lowestNew:.4f} ({lowestNew / lowestBase:.3f})" if lowestBase > 0.0 else ""
    print(f"| {name} | {len(rounds)} | " + " | ".join(cells) + f" | {lowest} |" + (f" {len(failed)} rounds failed" if failed else ""))
