#!/usr/bin/env python3
"""The medians of a benchmark run (Google Benchmark's JSON) against their targets.

usage: bench/summarize.py RESULTS.json
"""
import json
import sys


def main(path):
    with open(path) as f:
        results = json.load(f)
    context = results["context"]
    benchmarks = results["benchmarks"]
    medians = any(b.get("aggregate_name") == "median" for b in benchmarks)
    print(f"\nMachine: {context.get('cpu_model', '?')}, nproc {context.get('nproc', '?')}")
    print("Medians of the runs." if medians else "One run.")
    print("Threads rows: figure = eight threads' records per second in total, floor = one thread's.")
    print(f"{'Figure':42} {'figure':>12} {'floor':>12} {'ratio':>7} {'target':>7}  met")
    for b in benchmarks:
        if medians and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        if "figure_ns" in b:
            figure, floor = f"{b['figure_ns']:.1f} ns", f"{b['floor_ns']:.1f} ns"
        elif "one_thread_per_s" in b:
            figure = f"{b['eight_threads_per_s'] / 1e6:.2f} M/s"
            floor = f"{b['one_thread_per_s'] / 1e6:.2f} M/s"
        else:
            print(f"{name:42} {b['real_time']:9.1f} {b['time_unit']:2}")
            continue
        ratio = f"{b['ratio']:7.2f}"
        if "target" in b:
            met = "yes" if b["ratio"] <= b["target"] else "NO"
            print(f"{name:42} {figure:>12} {floor:>12} {ratio} {b['target']:>7g}  {met}")
        else:
            print(f"{name:42} {figure:>12} {floor:>12} {ratio}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip())
    main(sys.argv[1])
