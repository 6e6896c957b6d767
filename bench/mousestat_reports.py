"""Whole-process benchmark of mousestat on the reports file of a long
8,000 Hz recording: `mousestat --html page.html` of a 262,144-row reports
file (32,768 merged records of 8 reports) against `wc -l` reading the same
file, in alternating runs, with median wall times and their ratio; then the
text, the JSON and the CSV of the same file.

    python3 bench/mousestat_reports.py [--build build/bench] [--runs 101]
"""

import argparse
import os
import random
import tempfile

from whole_process import wall_times

REPORTS = "mouse.reports.csv"


def reports_file(rows, seed=8):
    """An 8,000 Hz mouse moved by hand: one poll in one to three carries
    movement, stamps off by up to 6 us, a rest of 300 ms every 5,000 reports."""
    rng = random.Random(seed)
    lines = ["# mousewav-reports 1", "# program: mouserec 1.1.0", "# device: Bench Mouse",
             "# device_id: usb 046d:c077", "# clock: CLOCK_MONOTONIC",
             "# started: 2026-12-24T05:00:00Z", "# merge: on", "# seconds: 100",
             "# stopped: stopped by the user", "# reports: %d" % rows, "# dropped_gaps: 0",
             "# batched: 0", "time_us,dx,dy"]
    poll = 0
    for k in range(rows):
        poll += rng.randint(1, 3)
        if k % 5000 == 4999:
            poll += 2400
        lines.append("%d,%d,%d" % (poll * 125 + rng.randint(-6, 6), k % 9 - 4, 2 - k % 5))
    return ("\n".join(lines) + "\n").encode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--runs", type=int, default=101)
    parser.add_argument("--rows", type=int, default=262_144)
    args = parser.parse_args()
    stat = os.path.join(os.path.abspath(args.build), "mousestat")
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, REPORTS), "wb") as f:
            f.write(reports_file(args.rows))
        size = os.path.getsize(os.path.join(folder, REPORTS))
        programs = {
            "mousestat --html": [stat, "--html", "page.html", REPORTS],
            "wc -l": ["wc", "-l", REPORTS],
            "mousestat (text)": [stat, REPORTS],
            "mousestat --json": [stat, "--json", REPORTS],
            "mousestat --csv": [stat, "--csv", "rows.csv", REPORTS],
        }
        wall = wall_times(programs, {name: folder for name in programs}, args.runs, check=True)
        page = os.path.getsize(os.path.join(folder, "page.html"))
    print("reports file of %d rows (%d bytes), %d alternating runs each"
          % (args.rows, size, args.runs))
    base = wall["wc -l"]
    for name, seconds in wall.items():
        print("  median wall time: %-17s %8.3f ms  (%.2f x wc -l)"
              % (name, seconds * 1e3, seconds / base))
    print("  page size: %d bytes" % page)


if __name__ == "__main__":
    main()
