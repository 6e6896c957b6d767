"""Whole-process benchmark of mousestat on the largest log (32,768 records,
last stamp 65,534): `mousestat --html page.html`, the text and `--json`
against `mousewav` on the same log, in paired, alternating runs in scratch
folders, with median wall times, the median of the paired ratios and its
spread, the page's size and user-space instruction counts under callgrind;
then the page against log size.

    python3 bench/mousestat_html.py [--build build/bench] [--runs 301] [--quick] [--costs]

--quick runs few times and leaves out the table against log size; the
budgets are checked either way, and a count over its budget exits 1.
"""

import os
import tempfile

from whole_process import (LARGEST_LOG_RECORDS, arguments, check_budgets, fail_if_over,
                           instructions, largest_costs, log_bytes, median_ms, paired_ratio,
                           paired_runs, print_costs, ratio_line, scratch_folders)

PAGE = "page.html"

# The instructions each form may take on the largest log, whole process,
# user space, under callgrind: a count over its budget fails the run.
# (program, input, budget, why that budget)
BUDGETS = [
    ("mousestat --html", "largest log", 14_200_000,
     "measured 12.9 M: the text's and the page's plots (7.1 M, 2.0 M of them the path, "
     "1.6 M the time bands, each walking the log's records as it holds them); plus 10 %"),
    ("mousestat (text)", "largest log", 6_400_000,
     "measured 5.8 M: start-up (0.5 M), the one walk of the figures and the movement "
     "(3.3 M) and the polling estimate (1.1 M); plus 10 %"),
    ("mousestat --json", "largest log", 6_300_000,
     "measured 5.7 M: as the text, with the JSON instead; plus 10 %"),
]

# Each form's wall time over mousewav's: the targets printed beside them.
TARGETS = {"mousestat --html": "1.5", "mousestat (text)": "1", "mousestat --json": "1"}


def commands(build):
    stat = os.path.join(build, "mousestat")
    return {"mousewav": [os.path.join(build, "mousewav")],
            "mousestat --html": [stat, "--html", PAGE],
            "mousestat (text)": [stat],
            "mousestat --json": [stat, "--json"]}


def measure(programs, records, runs, count=False):
    """Paired runs of programs, each in its own folder with a log of records
    records; with count, their instructions too. Returns the runs, the
    counts (name: instructions) and the page's size."""
    with tempfile.TemporaryDirectory() as scratch:
        folders = scratch_folders(scratch, programs, {"mouse.bin": log_bytes(records)})
        runs = paired_runs(programs, folders, runs)
        counts = ({name: instructions(command, folders[name])
                   for name, command in programs.items()} if count else {})
        page = os.path.getsize(os.path.join(folders["mousestat --html"], PAGE))
    return runs, counts, page


def main():
    args = arguments(__doc__, 301, 21)
    programs = commands(args.build)

    runs, counts, page = measure(programs, LARGEST_LOG_RECORDS, args.runs, count=True)
    print("largest log (32,768 records, last stamp 65,534), %d paired runs" % args.runs)
    print("  median wall time: " + ", ".join("%s %.3f ms" % (name, median_ms(runs, name))
                                             for name in programs))
    for name, target in TARGETS.items():
        print(ratio_line(name + " / mousewav", paired_ratio(runs, name, "mousewav"), target))
    print("  user-space instructions: " + ", ".join("%s %d" % (name, counts[name])
                                                   for name in programs))
    print("  page size: %d bytes" % page)
    if args.costs:
        with tempfile.TemporaryDirectory() as scratch:
            folder = scratch_folders(scratch, ["page"],
                                     {"mouse.bin": log_bytes(LARGEST_LOG_RECORDS)})["page"]
            print_costs("mousestat --html", largest_costs(programs["mousestat --html"], folder))
    if not args.quick:
        print()
        print("| records | mousestat --html ms | mousewav ms | ratio | page bytes |")
        print("|--------:|--------------------:|------------:|------:|-----------:|")
        page_and_tool = {name: programs[name] for name in ("mousewav", "mousestat --html")}
        for records in (1, 1000, 8000, 32768):
            sized, _, page = measure(page_and_tool, records, max(args.runs // 3, 11))
            print("| %d | %.3f | %.3f | %.3f | %d |"
                  % (records, median_ms(sized, "mousestat --html"), median_ms(sized, "mousewav"),
                     paired_ratio(sized, "mousestat --html", "mousewav")[0], page))
    print()
    fail_if_over(check_budgets(BUDGETS, {(name, "largest log"): counts[name]
                                         for name in TARGETS}))


if __name__ == "__main__":
    main()
