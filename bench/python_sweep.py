#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The module's sweep against the C++ benchmark of the same sweep and against a loop of
`chorvox sweep` processes (not a test: prints what it measured).

    PYTHONPATH=build/python /usr/bin/python3 bench/python_sweep.py build

The sweep is bench_core's: A of 2000 ms, B swept over 0.5..1.5 of it in 1000 steps of 2 ms
(1001 columns), of the phase and the cycle kind, on one core and on all; and the module's
default (jobs=0, as the command without --jobs) against a loop of the command. The module
and the processes take the two animals from an animal file (its 6-byte reals round the
coefficients in the 12th digit; the work per column is the same as bench_core's)."""
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import chorvox

# bench_core's two animals.
A = chorvox.Animal("1", "70", 2000, 0.3448, (0.021, 0.1234, 0.195, -0.1261),
                   (-0.1493, 0.1493, -0.0161, -0.0022))
B = chorvox.Animal("2", "65", 4000, 0.7432, (0.0178, 0.1621, 0.0796, -0.0074),
                   (-0.5322, 0.5322, -0.0007, -0.0115))
KINDS = {"phase": 0, "cycle": 1}


def times_ms(run, repeats):
    run()  # warm up
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        run()
        times.append((time.perf_counter() - start) * 1000)
    return times


def cpp_ms(build):
    """bench_core's sweeps: {(kind, all_cores): [real time in ms of each repetition]}."""
    out = subprocess.run([build / "bench_core", "--benchmark_filter=BM_Sweep",
                          "--benchmark_repetitions=9", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    result = {}
    for entry in json.loads(out)["benchmarks"]:
        if entry.get("run_type") != "iteration":
            continue
        name = entry["run_name"]  # BM_SweepOneCore/0, BM_SweepAllCores/1/real_time
        kind = [k for k, v in KINDS.items() if f"/{v}" in name][0]
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0}[entry["time_unit"]]
        result.setdefault((kind, "AllCores" in name), []).append(entry["real_time"] * scale)
    return result


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build").resolve()
    work = pathlib.Path(tempfile.mkdtemp(prefix="chorvox-bench-"))
    chorvox.write_animals(work / "TIERE.DAT", [A, B])
    a, b = chorvox.read_animals(work / "TIERE.DAT")
    # Rounds of both, one after the other, so that the load of a shared machine falls on both;
    # the medians say what a call takes, the fastest runs what it takes on an idle core.
    rounds = 7
    cpp, mine = {}, {}
    for _ in range(rounds):
        for key, ms in cpp_ms(build).items():
            cpp.setdefault(key, []).extend(ms)
        for key in cpp:
            kind, all_cores = key
            jobs = min(os.cpu_count() or 1, 1024) if all_cores else 1
            mine.setdefault(key, []).extend(
                times_ms(lambda: chorvox.sweep(a, b, kind, 0.5, 1.5, 1000, jobs=jobs), 25))
    print(f"sweep of 1001 columns ({os.cpu_count()} cores), {rounds} rounds of both")
    print(f"{'kind':6} {'cores':5} {'module ms':>16} {'C++ ms':>16} {'ratio':>12}")
    print(f"{'':12} {'median':>8}{'min':>8} {'median':>8}{'min':>8} {'median':>6}{'min':>6}")
    for key in sorted(cpp, key=lambda k: (KINDS[k[0]], k[1])):
        kind, all_cores = key
        m, c = mine[key], cpp[key]
        mm, cm = statistics.median(m), statistics.median(c)
        print(f"{kind:6} {'all' if all_cores else '1':5} {mm:8.3f}{min(m):8.3f} {cm:8.3f}"
              f"{min(c):8.3f} {mm / cm:6.2f}{min(m) / min(c):6.2f}")

    command = [build / "chorvox", "sweep", "--animals", work / "TIERE.DAT", "--a", "1", "--b",
               "2", "--min", "0.5", "--max", "1.5", "--steps", "1000"]
    processes = 20

    def loop():
        for _ in range(processes):
            json.loads(subprocess.run(command, capture_output=True, check=True).stdout)

    per_process = statistics.median(times_ms(loop, 3)) / processes
    # jobs=0, as the command without --jobs: one thread for these 1001 columns.
    module = statistics.median(times_ms(lambda: chorvox.sweep(a, b, "phase", 0.5, 1.5, 1000), 51))
    print(f"a loop of {processes} `chorvox sweep` processes, each parsed with json.loads: "
          f"{per_process:.2f} ms a sweep, {per_process / module:.0f} x the module's {module:.3f} ms")


if __name__ == "__main__":
    main()
