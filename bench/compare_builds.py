#!/usr/bin/env python3
"""Two builds of one benchmark executable measured side by side, in one run.

Each case of the benchmark (by default every case of color_bench) is run by both executables in
turn, --rounds times, one process per run and the order swapped every round, so that both builds
see the same machine load. A run reports the processor time of the conversion per megapixel
(less disturbed than the wall-clock time when other work shares the machine) and the peak of
live heap bytes per pixel (heap_B_per_px); the table gives the median processor seconds per
megapixel of each build, their ratio (old over new: above 1 means the new build is faster) and
the largest heap peak of each build, as Markdown.

The older build needs the same benchmark source: copy bench/color_bench.cpp into its checkout
(it uses only the bench support that both share) and build it with -DLINEWEAVE_BENCH=ON.

usage: compare_builds.py OLD_EXE NEW_EXE [--filter REGEX] [--rounds N] [--min-time SECONDS]
"""

import argparse
import json
import re
import statistics
import subprocess
import sys


def list_cases(exe, pattern):
    out = subprocess.run([exe, "--benchmark_list_tests"], check=True, capture_output=True,
                         text=True).stdout
    return [name for name in out.split() if re.search(pattern, name)]


def run_case(exe, name, min_time):
    out = subprocess.run([exe, "--benchmark_filter=^" + re.escape(name) + "$",
                          "--benchmark_format=json", "--benchmark_min_time=%g" % min_time],
                         check=True, capture_output=True, text=True).stdout
    runs = json.loads(out)["benchmarks"]
    if not runs or "error_message" in runs[0]:
        raise RuntimeError("%s: %s" % (name, runs[0].get("error_message") if runs else "no run"))
    run = runs[0]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
    return run["cpu_time"] * scale / run["MP"], run["heap_B_per_px"], run["MP"]


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--filter", default=".", help="regular expression on case names")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--min-time", type=float, default=0.3)
    args = parser.parse_args()

    cases = list_cases(args.new, args.filter)
    print("| case | MP | old CPU s/MP | new CPU s/MP | old/new | old heap B/px | new heap B/px |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    sys.stdout.flush()
    for name in cases:
        times = {args.old: [], args.new: []}
        heaps = {args.old: [], args.new: []}
        megapixels = 0.0
        for r in range(args.rounds):
            order = (args.old, args.new) if r % 2 == 0 else (args.new, args.old)
            for exe in order:
                t, heap, megapixels = run_case(exe, name, args.min_time)
                times[exe].append(t)
                heaps[exe].append(heap)
        old_t = statistics.median(times[args.old])
        new_t = statistics.median(times[args.new])
        short = name.split("/process_time")[0]
        print("| %s | %.2f | %.3f | %.3f | %.2f | %.1f | %.1f |" %
              (short, megapixels, old_t, new_t, old_t / new_t, max(heaps[args.old]),
               max(heaps[args.new])))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
