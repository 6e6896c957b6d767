"""Whole-process benchmark: mousewav against the I/O-only baseline on the
largest log, in alternating runs, with median wall times, their ratio and
user-space instruction counts under callgrind; then the same against log
size. A third program, the baseline that also owns and zero-fills a
track's 256 KiB, splits the tool's extra time into first touching that
memory and computing.

    python3 bench/whole_process.py [--build build/bench] [--runs 301]
"""

import argparse
import os
import re
import statistics
import struct
import subprocess
import tempfile
import time


def log_bytes(records):
    """records records at 0, 2, 4, ... ms, moving in both axes."""
    return b"".join(struct.pack("<Ihh", 2 * i, i % 13 - 6, 5 - i % 11) for i in range(records))


def wall_times(commands, folders, runs, check=False):
    """The median wall time of each command (a list of arguments) in its
    folder (folders[name]) over runs runs, the commands in turn, so that
    drifts hit all alike; their output is dropped. check: a command that
    fails is an error (mousewav's success is 1, so not for it)."""
    times = {name: [] for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            start = time.perf_counter()
            subprocess.run(command, cwd=folders[name], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=check)
            times[name].append(time.perf_counter() - start)
    return {name: statistics.median(t) for name, t in times.items()}


def instructions(command, folder):
    """The user-space instructions of command (a list of arguments), by callgrind."""
    done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                           *command], cwd=folder, capture_output=True, text=True)
    return int(re.search(r"Collected : (\d+)", done.stderr).group(1))


def measure(programs, records, runs):
    with tempfile.TemporaryDirectory() as scratch:
        folders = {}
        for name in programs:
            folders[name] = os.path.join(scratch, name)
            os.mkdir(folders[name])
            with open(os.path.join(folders[name], "mouse.bin"), "wb") as f:
                f.write(log_bytes(records))
        commands = {name: [path] for name, path in programs.items()}
        wall = wall_times(commands, folders, runs)
        counts = {name: instructions(command, folders[name]) for name, command in commands.items()}
    return wall, counts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--runs", type=int, default=301)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    programs = {"mousewav": os.path.join(build, "mousewav"),
                "baseline": os.path.join(build, "bench", "io_baseline"),
                "with track": os.path.join(build, "bench", "io_baseline_with_track")}

    wall, counts = measure(programs, 32768, args.runs)
    print("largest log (32,768 records), %d alternating runs each" % args.runs)
    print("  median wall time: mousewav %.3f ms, baseline %.3f ms, ratio %.3f"
          % (wall["mousewav"] * 1e3, wall["baseline"] * 1e3, wall["mousewav"] / wall["baseline"]))
    print("  baseline that also owns a track: %.3f ms, ratio %.3f to the baseline; "
          "mousewav to it %.3f"
          % (wall["with track"] * 1e3, wall["with track"] / wall["baseline"],
             wall["mousewav"] / wall["with track"]))
    print("  user-space instructions: mousewav %d, baseline %d, beyond the baseline %d"
          % (counts["mousewav"], counts["baseline"], counts["mousewav"] - counts["baseline"]))
    print()
    print("| records | mousewav ms | baseline ms | ratio | instructions beyond the baseline |")
    print("|--------:|------------:|------------:|------:|---------------------------------:|")
    del programs["with track"]
    for records in (1, 1000, 8000, 32768):
        wall, counts = measure(programs, records, max(args.runs // 3, 11))
        print("| %d | %.3f | %.3f | %.3f | %d |"
              % (records, wall["mousewav"] * 1e3, wall["baseline"] * 1e3,
                 wall["mousewav"] / wall["baseline"], counts["mousewav"] - counts["baseline"]))


if __name__ == "__main__":
    main()
