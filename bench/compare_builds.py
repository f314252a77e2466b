#!/usr/bin/env python3
"""Two builds of one benchmark executable measured side by side, in one run.

Each case of the benchmark (by default every case of color_bench) is run by both executables in
turn, --rounds times, one process per run and the order swapped every round, so that both builds
see the same machine load. A run reports the processor time of the conversion per megapixel
(less disturbed than the wall-clock time when other work shares the machine) and the peak of
live heap bytes per pixel (heap_B_per_px); the table gives the median processor seconds per
megapixel of each build, their ratio (old over new: above 1 means the new build is faster) and
the largest heap peak of each build, as Markdown.

With --fresh, each run is instead one new process that converts the case's picture once
(`color_bench --once CASE`), the way a script that converts one picture meets the library: every
page the conversion touches is faulted in anew, where a process converting again and again
reuses what the allocator kept. Each round runs every case once, both builds in turn, so that a
burst of other work on the machine falls on one round of many cases rather than on every round
of one. The table then gives, per build (old / new), the medians of the conversion's wall-clock
and processor seconds and of its minor page faults, and of the whole process's wall-clock
seconds (start-up, decoding and scaling the picture, and exit included); the ratios old over
new of both wall-clock times, for the conversion also the median of each round's ratio (the two
builds ran one right after the other) and the ratio of the fastest runs, both less moved by
other work on the machine; and the medians of the conversion's peak of live heap bytes and of
the process's peak resident set during it, per pixel. The default cases are then the photos at
about 0.25, 1 and 4 megapixels, stacked and cut-out.

The older build needs the same benchmark source: copy bench/color_bench.cpp into its checkout
(it uses only the bench support that both share) and build it with -DLINEWEAVE_BENCH=ON.

usage: compare_builds.py OLD_EXE NEW_EXE [--filter REGEX] [--rounds N] [--min-time SECONDS]
                         [--fresh]
"""

import argparse
import json
import re
import statistics
import subprocess
import sys
import time

PHOTOS = r"/(photo_coffee|gray_camera|large_chelsea_4x)/(25|100|400)/"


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


def run_once(exe, name):
    """One new process converting the case once (`exe --once name`): its JSON line, with the
    process's own wall-clock seconds (process_s) added."""
    start = time.perf_counter()
    child = subprocess.Popen([exe, "--once", name], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    out, err = child.communicate()
    process_s = time.perf_counter() - start
    if child.returncode != 0:
        raise RuntimeError("%s --once %s: %s" % (exe, name, err.strip()))
    run = json.loads(out)
    run["process_s"] = process_s
    return run


def fresh_table(args):
    pattern = args.filter if args.filter is not None else PHOTOS
    cases = [name.split("/process_time")[0] for name in list_cases(args.new, pattern)]
    # Every case once per round, so that a burst of other work on the machine touches a round
    # of many cases rather than every round of one; the table is printed at the end.
    runs = {name: {args.old: [], args.new: []} for name in cases}
    for r in range(args.rounds):
        order = (args.old, args.new) if r % 2 == 0 else (args.new, args.old)
        for name in cases:
            for exe in order:
                runs[name][exe].append(run_once(exe, name))
        print("round %d of %d done" % (r + 1, args.rounds), file=sys.stderr)

    print("| case | MP | s, old / new | old/new | paired | fastest | CPU s, old / new "
          "| minor faults, old / new | process s, old / new | old/new | heap B/px, old / new "
          "| peak RSS B/px, old / new |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for name in cases:
        by_exe = runs[name]
        mp = by_exe[args.new][0]["MP"]

        def median(exe, key):
            return statistics.median(run[key] for run in by_exe[exe])

        def fastest(exe, key):
            return min(run[key] for run in by_exe[exe])

        def paired(key):
            return statistics.median(old[key] / new[key]
                                     for old, new in zip(by_exe[args.old], by_exe[args.new]))

        def pair(key, form):
            return (form + " / " + form) % (median(args.old, key), median(args.new, key))

        for run in by_exe[args.old] + by_exe[args.new]:
            run["rss_B_per_px"] = run["peak_rss_B"] / (mp * 1e6)
        print("| %s | %.2f | %s | %.2f | %.2f | %.2f | %s | %s | %s | %.2f | %s | %s |" %
              (name.removeprefix("Color/"), mp, pair("wall_s", "%.3f"),
               median(args.old, "wall_s") / median(args.new, "wall_s"), paired("wall_s"),
               fastest(args.old, "wall_s") / fastest(args.new, "wall_s"),
               pair("cpu_s", "%.3f"), pair("minflt", "%d"), pair("process_s", "%.3f"),
               median(args.old, "process_s") / median(args.new, "process_s"),
               pair("heap_B_per_px", "%.1f"), pair("rss_B_per_px", "%.1f")))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--filter", default=None,
                        help="regular expression on case names (default: every case; with "
                        "--fresh, the photos at 0.25, 1 and 4 MP)")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--min-time", type=float, default=0.3)
    parser.add_argument("--fresh", action="store_true",
                        help="one process per conversion (color_bench --once)")
    args = parser.parse_args()
    if args.fresh:
        fresh_table(args)
        return

    cases = list_cases(args.new, args.filter if args.filter is not None else ".")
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
