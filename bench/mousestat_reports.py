"""Whole-process benchmark of mousestat on reports files of a 1,000 Hz mouse
with jitter and rests, made here:

- on 524,288 rows (about 7.7 MB): `mousestat --html page.html`, the text
  and `--json` (and the CSV, untargeted) against `wc -l` of the same file,
  in paired, alternating runs, with median wall times, the median of the
  paired ratios and its spread, and each one's peak memory;
- the scaling: time and peak memory (max RSS) per row of `mousestat --html`
  at 2,097,152 rows over those at 262,144, and its peak memory over the
  file's size;
- user-space instruction counts under callgrind on the 524,288 rows.

    python3 bench/mousestat_reports.py [--build build/bench] [--runs 51] [--quick] [--costs]

--quick runs few times; the budgets are checked either way, and a count
over its budget exits 1.
"""

import os
import random
import tempfile

from whole_process import (arguments, check_budgets, fail_if_over, figure_line, instructions,
                           largest_costs, median_ms, paired_ratio, paired_runs, peak_memory,
                           print_costs, ratio_line)

REPORTS = "mouse.reports.csv"
ROWS = 524_288
SCALING_ROWS = (262_144, 2_097_152)

# The instructions each form may take on the reports file of ROWS rows,
# whole process, user space, under callgrind: a count over its budget fails
# the run. (program, input, budget, why that budget)
BUDGETS = [
    ("mousestat --html", "reports file, 524,288 rows", 212_000_000,
     "measured 192 M: the text's and the page's plots (69 M, of them the time bands' walk "
     "28 M and the path's 27 M); plus 10 %"),
    ("mousestat (text)", "reports file, 524,288 rows", 136_000_000,
     "measured 124 M: reading (45 M), the one walk of the figures and the movement "
     "(49 M) and the polling estimate; plus 10 %"),
    ("mousestat --json", "reports file, 524,288 rows", 136_000_000,
     "measured 124 M: as the text, with the JSON instead; plus 10 %"),
]

# Each form's wall time over `wc -l`'s: the targets printed beside them.
TARGETS = {"mousestat --html": "10", "mousestat (text)": "6", "mousestat --json": "6"}
SCALING_TARGET = "1.2"
MEMORY_TARGET = "4"


def reports_file(rows, seed=1000):
    """A 1,000 Hz mouse moved by hand: a report each millisecond, its stamp
    off by up to 40 us, a rest of 0.2 to 0.9 s every 4,000 reports."""
    rng = random.Random(seed)
    head = ["# mousewav-reports 1", "# program: mouserec 1.1.0", "# device: Bench Mouse",
            "# device_id: usb 046d:c077", "# clock: CLOCK_MONOTONIC",
            "# started: 2026-12-24T05:00:00Z", "# merge: off", "# seconds: 0",
            "# stopped: stopped by the user", "# reports: %d" % rows, "# dropped_gaps: 0",
            "# batched: 0", "time_us,dx,dy"]
    rows_text = []
    stamp = 1_000_000
    for k in range(rows):
        stamp += 1000
        if k % 4000 == 3999:
            stamp += rng.randint(200, 900) * 1000
        rows_text.append("%d,%d,%d\n" % (stamp + rng.randint(-40, 40), k % 9 - 4, 2 - k % 5))
    return ("\n".join(head) + "\n" + "".join(rows_text)).encode()


def write_reports(folder, rows):
    """A reports file of rows rows in folder; returns its size in bytes."""
    path = os.path.join(folder, REPORTS)
    with open(path, "wb") as f:
        f.write(reports_file(rows))
    return os.path.getsize(path)


def forms(stat):
    return {"mousestat --html": [stat, "--html", "page.html", REPORTS],
            "wc -l": ["wc", "-l", REPORTS],
            "mousestat (text)": [stat, REPORTS],
            "mousestat --json": [stat, "--json", REPORTS],
            "mousestat --csv": [stat, "--csv", "rows.csv", REPORTS]}


def main():
    args = arguments(__doc__, 51, 5)
    stat = os.path.join(args.build, "mousestat")
    programs = forms(stat)
    with tempfile.TemporaryDirectory() as folder:
        size = write_reports(folder, ROWS)
        runs = paired_runs(programs, {name: folder for name in programs}, args.runs, check=True)
        page = os.path.getsize(os.path.join(folder, "page.html"))
        peaks = {name: peak_memory(args.build, command, folder)
                 for name, command in programs.items()}
        counts = {(name, BUDGETS[0][1]): instructions(programs[name], folder) for name in TARGETS}
        if args.costs:
            print_costs("mousestat --html", largest_costs(programs["mousestat --html"], folder))
    print("reports file of {:,} rows ({:,} bytes), %d paired runs".format(ROWS, size) % args.runs)
    for name in programs:
        print("  %-17s median %8.3f ms, peak memory %6.1f MB"
              % (name, median_ms(runs, name), peaks[name] / 1e6))
    for name, target in TARGETS.items():
        print(ratio_line(name + " / wc -l", paired_ratio(runs, name, "wc -l"), target))
    print("  page size: %d bytes" % page)

    small, large = SCALING_ROWS
    scaling_runs = max(args.runs // 5, 3)
    with tempfile.TemporaryDirectory() as scratch:
        folders = {}
        sizes = {}
        for rows in SCALING_ROWS:
            folders[rows] = os.path.join(scratch, str(rows))
            os.mkdir(folders[rows])
            sizes[rows] = write_reports(folders[rows], rows)
        scaling = paired_runs({rows: programs["mousestat --html"] for rows in SCALING_ROWS},
                              folders, scaling_runs, check=True)
        peak = {rows: peak_memory(args.build, programs["mousestat --html"], folders[rows])
                for rows in SCALING_ROWS}
    time_ratio = [r * small / large for r in paired_ratio(scaling, large, small)]
    print("scaling of mousestat --html, %d paired runs: {:,} rows %.1f ms, %.1f MB peak; "
          "{:,} rows %.1f ms, %.1f MB peak".format(small, large)
          % (scaling_runs, median_ms(scaling, small), peak[small] / 1e6,
             median_ms(scaling, large), peak[large] / 1e6))
    print(ratio_line("time per row, {:,} over {:,} rows".format(large, small), time_ratio,
                     SCALING_TARGET))
    print(figure_line("peak memory per row, {:,} over {:,}".format(large, small),
                      peak[large] * small / (peak[small] * large), SCALING_TARGET))
    print(figure_line("peak memory / file size at {:,} rows".format(large),
                      peak[large] / sizes[large], MEMORY_TARGET))
    print()
    fail_if_over(check_budgets(BUDGETS, counts))


if __name__ == "__main__":
    main()
