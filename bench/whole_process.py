"""Whole-process benchmark: mousewav against the I/O floor (io_baseline:
it reads the log, owns and clears a track's 262,144 bytes and writes two
files of the same sizes through unnamed temporaries put in place as a pair,
by the tool's own calls, with no computation) on the largest log, in paired,
alternating runs, with median wall times, the median of the paired ratios
and its spread, and user-space instruction counts under callgrind; then the
same against log size.

Also the helpers that the other whole-process benchmarks share: the largest
log, paired runs with their wall times, peak memory, ratios with the
machine's noise, instruction counts, their budgets and the largest costs.

    python3 bench/whole_process.py [--build build/bench] [--runs 301] [--quick] [--costs]

--quick runs few times and leaves out the table against log size; the
budgets are checked either way, and a count over its budget exits 1.
"""

import argparse
import os
import re
import statistics
import struct
import subprocess
import tempfile
import time

# The instructions each program may take, whole process, user space, under
# callgrind: a count over its budget fails the run. (program, input, budget,
# why that budget)
BUDGETS = [
    ("mousewav", "largest log", 913_000,
     "measured 830,168, the floor 168,362: the passes over the log; plus 10 %"),
]

LARGEST_LOG_RECORDS = 32768


def log_bytes(records):
    """records records at 0, 2, 4, ... ms, moving in both axes; 32,768 is the
    largest log, whose last stamp is 65,534."""
    return b"".join(struct.pack("<Ihh", 2 * i, i % 13 - 6, 5 - i % 11) for i in range(records))


def arguments(description, runs, quick_runs):
    """The command line every benchmark takes: --build, --runs, --quick and
    --costs; --runs defaults to runs, or quick_runs with --quick."""
    parser = argparse.ArgumentParser(description=description,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--runs", type=int)
    parser.add_argument("--quick", action="store_true",
                        help="few runs and smaller sizes where a figure allows")
    parser.add_argument("--costs", action="store_true",
                        help="also print the largest costs (callgrind, by function, inclusive)")
    args = parser.parse_args()
    if args.runs is None:
        args.runs = quick_runs if args.quick else runs
    args.build = os.path.abspath(args.build)
    return args


def run_once(command, folder, check):
    """Runs command (a list of arguments) in folder, its output dropped;
    returns its wall seconds."""
    start = time.perf_counter()
    done = subprocess.run(command, cwd=folder, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    seconds = time.perf_counter() - start
    if check and done.returncode != 0:
        raise RuntimeError("%s failed with %d" % (" ".join(command), done.returncode))
    return seconds


def paired_runs(commands, folders, runs, check=False):
    """Runs each command (name: list of arguments) in its folder
    (folders[name]) runs times, all of them in each round, in turn, the order
    reversed every other round, so that drifts and the order hit all alike.
    Returns for each name its wall seconds, run by run. check: a command
    that fails is an error (mousewav's success is 1, so not for it)."""
    seconds = {name: [] for name in commands}
    names = list(commands)
    for round_ in range(runs):
        for name in names if round_ % 2 == 0 else reversed(names):
            seconds[name].append(run_once(commands[name], folders[name], check))
    return {"seconds": seconds}


def peak_memory(build, command, folder, runs=3):
    """The median peak resident memory of command (a list of arguments) in
    folder over runs runs, in bytes, as the kernel counts it (max RSS),
    started by bench/peak_memory so that this script's own memory is not
    counted in."""
    peaks = []
    for _ in range(runs):
        done = subprocess.run([os.path.join(build, "bench", "peak_memory"), *command], cwd=folder,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        peak, code = done.stderr.split()[-2:]
        if done.returncode != 0 or code != "0":
            raise RuntimeError("%s failed: %s" % (" ".join(command), done.stderr.strip()))
        peaks.append(int(peak))
    return statistics.median(peaks)


def median_ms(runs, name):
    return statistics.median(runs["seconds"][name]) * 1e3


def paired_ratio(runs, name, base):
    """The median, over the rounds, of name's wall time over base's in the
    same round (base: a name or a list of names, summed), and the middle
    half of those ratios (first and third quartile): the machine's noise."""
    bases = base if isinstance(base, list) else [base]
    ratios = [runs["seconds"][name][k] / sum(runs["seconds"][b][k] for b in bases)
              for k in range(len(runs["seconds"][name]))]
    if len(ratios) < 2:
        return ratios[0], ratios[0], ratios[0]
    q1, _, q3 = statistics.quantiles(ratios, n=4)
    return statistics.median(ratios), q1, q3


def figure_line(label, value, target):
    """A figure as the benchmarks print it, its target beside it, printed,
    never enforced."""
    return "  %-46s %7.3f  target <= %s" % (label, value, target)


def ratio_line(label, ratio, target):
    """A ratio of wall times (median, first and third quartile of the paired
    ratios) as the benchmarks print it: its median, its target and its noise."""
    median, q1, q3 = ratio
    return figure_line(label, median, target) + "  (middle half %.3f to %.3f)" % (q1, q3)


def instructions(command, folder, out_file="/dev/null"):
    """The user-space instructions of command (a list of arguments), whole
    process, by callgrind; its profile goes to out_file."""
    done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file,
                           *command], cwd=folder, capture_output=True, text=True)
    return int(re.search(r"Collected : (\d+)", done.stderr).group(1))


# The frames every process has around its own work, left out of its costs.
_SCAFFOLD = re.compile(r"PROGRAM TOTALS|\(below main\)|__libc_start|^\?\?\?:0x|:main$|"
                       r"run_mousestat\(")


def short_name(symbol):
    """A function's name as callgrind_annotate gives it ("file:name(args)"),
    without its file, return type, template arguments and parameters."""
    symbol = symbol.split(":", 1)[1] if symbol.startswith("???:") or "/" in symbol.split(":")[0] \
        else symbol
    symbol = symbol.replace("(anonymous namespace)", "{anonymous}").replace("[abi:cxx11]", "")
    name, depth = "", 0
    for c in symbol:
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif depth == 0:
            if c == "(":
                break
            name = "" if c == " " else name + c
    return name


def largest_costs(command, folder, count=6):
    """The count largest costs of command by function, inclusive, under
    callgrind, past the process's own frames (main and the like): a list of
    (instructions, function)."""
    with tempfile.NamedTemporaryFile(suffix=".callgrind") as profile:
        instructions(command, folder, profile.name)
        text = subprocess.run(["callgrind_annotate", "--inclusive=yes", profile.name],
                              capture_output=True, text=True, check=True).stdout
    costs = []
    for line in text.splitlines():
        found = re.match(r"\s*([\d,]+) \([\d. %]+\)\s+(.*?)(?: \[[^\]]*\])?$", line)
        if not found:
            continue
        if _SCAFFOLD.search(found.group(2)):
            continue
        costs.append((int(found.group(1).replace(",", "")), short_name(found.group(2))))
        if len(costs) == count:
            break
    return costs


def print_costs(label, costs):
    print("  largest costs of %s (callgrind, inclusive):" % label)
    for count, function in costs:
        print("    %13s  %s" % ("{:,}".format(count), function))


def check_budgets(budgets, counts):
    """Prints each count (counts[(program, input)]) beside its budget and
    reason; True when none is over."""
    within = True
    print("instructions (callgrind, user space, whole process) against their budgets:")
    for program, input_, budget, reason in budgets:
        count = counts[(program, input_)]
        over = count > budget
        within = within and not over
        print("  %-4s %s, %s: %s of %s" % ("OVER" if over else "ok", program, input_,
                                           "{:,}".format(count), "{:,}".format(budget)))
        print("       (%s)" % reason)
    return within


def fail_if_over(within):
    if not within:
        print("FAIL: a count is over its budget; if the growth is meant, raise the budget "
              "beside the benchmark and say why")
        raise SystemExit(1)


def scratch_folders(scratch, names, files):
    """A folder under scratch for each name, holding files (file name: bytes);
    returns name: folder."""
    folders = {}
    for k, name in enumerate(names):
        folders[name] = os.path.join(scratch, str(k))
        os.mkdir(folders[name])
        for file_name, data in files.items():
            with open(os.path.join(folders[name], file_name), "wb") as f:
                f.write(data)
    return folders


def main():
    args = arguments(__doc__, 301, 21)
    programs = {"mousewav": [os.path.join(args.build, "mousewav")],
                "floor": [os.path.join(args.build, "bench", "io_baseline")]}

    with tempfile.TemporaryDirectory() as scratch:
        folders = scratch_folders(scratch, programs, {"mouse.bin": log_bytes(LARGEST_LOG_RECORDS)})
        runs = paired_runs(programs, folders, args.runs)
        counts = {name: instructions(command, folders[name]) for name, command in programs.items()}
        if args.costs:
            print_costs("mousewav", largest_costs(programs["mousewav"], folders["mousewav"]))
    print("largest log (32,768 records), %d paired runs" % args.runs)
    print("  median wall time: mousewav %.3f ms, floor %.3f ms"
          % (median_ms(runs, "mousewav"), median_ms(runs, "floor")))
    print(ratio_line("mousewav / I/O floor", paired_ratio(runs, "mousewav", "floor"), "1.10"))
    print("  user-space instructions: mousewav %d, floor %d, beyond the floor %d"
          % (counts["mousewav"], counts["floor"], counts["mousewav"] - counts["floor"]))
    if not args.quick:
        print()
        print("| records | mousewav ms | floor ms | ratio | instructions beyond the floor |")
        print("|--------:|------------:|---------:|------:|------------------------------:|")
        for records in (1, 1000, 8000, 32768):
            with tempfile.TemporaryDirectory() as scratch:
                folders = scratch_folders(scratch, programs, {"mouse.bin": log_bytes(records)})
                runs = paired_runs(programs, folders, max(args.runs // 3, 11))
                beyond = (instructions(programs["mousewav"], folders["mousewav"])
                          - instructions(programs["floor"], folders["floor"]))
            print("| %d | %.3f | %.3f | %.3f | %d |"
                  % (records, median_ms(runs, "mousewav"), median_ms(runs, "floor"),
                     paired_ratio(runs, "mousewav", "floor")[0], beyond))
    print()
    fail_if_over(check_budgets(BUDGETS, {("mousewav", "largest log"): counts["mousewav"]}))


if __name__ == "__main__":
    main()
