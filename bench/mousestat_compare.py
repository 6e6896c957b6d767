"""Whole-process benchmark of mousestat's page of several inputs: the page
of four inputs against the sum of the four single pages, in paired,
alternating runs in a scratch folder, with median wall times, the median of
the paired ratios and its spread, and the pages' sizes (a page of four must
stay under 1 MB). Two sets: four of the largest mouse logs (32,768
records), and four reports files of an 8,000 Hz recording with --merge at
its longest (262,144 reports; 65,536 with --quick). Then the user-space
instructions of the page of four logs under callgrind, against its budget.

    python3 bench/mousestat_compare.py [--build build/bench] [--runs 51] [--quick] [--costs]

A page of four of 1 MB or more, or a count over its budget, exits 1.
"""

import os
import tempfile

from whole_process import (LARGEST_LOG_RECORDS, arguments, check_budgets, fail_if_over,
                           instructions, largest_costs, log_bytes, median_ms, paired_ratio,
                           paired_runs, print_costs, ratio_line)

# The instructions the page of four inputs may take, whole process, user
# space, under callgrind: a count over its budget fails the run.
# (program, input, budget, why that budget)
BUDGETS = [
    ("mousestat --html", "four largest logs", 54_500_000,
     "measured 49.5 M: four times a log's figures and plots; plus 10 %"),
]

INPUTS = 4
PAGE_LIMIT = 1_000_000


def reports_bytes(reports, variant):
    """reports rows 125 us apart with jitter, moving in both axes."""
    rows = ["# mousewav-reports 1", "time_us,dx,dy"]
    for i in range(reports):
        rows.append("%d,%d,%d" % (125 * i + (i * 37 + variant) % 21 - 10,
                                  (i * 5 + variant) % 9 - 4, 3 - (i * 3 + variant) % 7))
    return ("\n".join(rows) + "\n").encode()


def page_commands(stat, names):
    """The page of each input alone ("one 0" ...) and of all of them ("four")."""
    commands = {"one %d" % k: [stat, "--html", "one%d.html" % k, name]
                for k, name in enumerate(names)}
    commands["four"] = [stat, "--html", "four.html", *names]
    return commands


def write_inputs(folder, files):
    names = []
    for k, data in enumerate(files):
        names.append("input%d" % k)
        with open(os.path.join(folder, names[-1]), "wb") as f:
            f.write(data)
    return names


def main():
    args = arguments(__doc__, 51, 5)
    stat = os.path.join(args.build, "mousestat")
    reports = 65_536 if args.quick else 262_144
    logs = [log_bytes(LARGEST_LOG_RECORDS)] * INPUTS
    sets = {"mouse logs, 32,768 records each": logs,
            "reports files, {:,} reports each".format(reports):
                [reports_bytes(reports, k) for k in range(INPUTS)]}
    ones = ["one %d" % k for k in range(INPUTS)]
    over = False
    print("pages of four inputs against the sum of the four single pages, %d paired runs"
          % args.runs)
    for label, files in sets.items():
        with tempfile.TemporaryDirectory() as folder:
            commands = page_commands(stat, write_inputs(folder, files))
            runs = paired_runs(commands, {name: folder for name in commands}, args.runs,
                               check=True)
            sizes = {name: os.path.getsize(os.path.join(folder, commands[name][2]))
                     for name in ("one 0", "four")}
        print("  %s: the page of one %.1f ms (%d bytes), of four %.1f ms (%d bytes)"
              % (label, median_ms(runs, "one 0"), sizes["one 0"], median_ms(runs, "four"),
                 sizes["four"]))
        print(ratio_line("page of four / sum of the single pages",
                         paired_ratio(runs, "four", ones), "1"))
        over = over or sizes["four"] >= PAGE_LIMIT
    with tempfile.TemporaryDirectory() as folder:
        command = page_commands(stat, write_inputs(folder, logs))
        count = instructions(command["four"], folder)
        if args.costs:
            print_costs("the page of four logs", largest_costs(command["four"], folder))
    print()
    within = check_budgets(BUDGETS, {("mousestat --html", "four largest logs"): count})
    if over:
        print("FAIL: the page of four inputs is 1 MB or more")
        raise SystemExit(1)
    fail_if_over(within)


if __name__ == "__main__":
    main()
