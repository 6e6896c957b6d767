"""Whole-process benchmark of mousestat's page of several inputs: the page
of four of the largest inputs against the page of one, in alternating runs
in a scratch folder, with median wall times, their ratio and the pages'
sizes (the goal: under 1 MB for four). Two sets: four of the largest mouse
logs (32,768 records), and four reports files of an 8,000 Hz recording with
--merge at its longest (262,144 reports).

    python3 bench/mousestat_compare.py [--build build/bench] [--runs 51]
"""

import argparse
import os
import tempfile

from whole_process import log_bytes, wall_times


def reports_bytes(reports, variant):
    """reports rows 125 us apart with jitter, moving in both axes."""
    rows = ["# mousewav-reports 1", "time_us,dx,dy"]
    for i in range(reports):
        rows.append("%d,%d,%d" % (125 * i + (i * 37 + variant) % 21 - 10,
                                  (i * 5 + variant) % 9 - 4, 3 - (i * 3 + variant) % 7))
    return ("\n".join(rows) + "\n").encode()


def measure(stat, files, runs):
    with tempfile.TemporaryDirectory() as folder:
        names = []
        for k, data in enumerate(files):
            names.append("input%d" % k)
            with open(os.path.join(folder, names[-1]), "wb") as f:
                f.write(data)
        commands = {"one": [stat, "--html", "one.html", names[0]],
                    "four": [stat, "--html", "four.html", *names]}
        wall = wall_times(commands, {name: folder for name in commands}, runs, check=True)
        sizes = {name: os.path.getsize(os.path.join(folder, name + ".html")) for name in commands}
    return wall, sizes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--runs", type=int, default=51)
    args = parser.parse_args()
    stat = os.path.join(os.path.abspath(args.build), "mousestat")
    sets = {"mouse logs, 32,768 records each": [log_bytes(32768)] * 4,
            "reports files, 262,144 reports each": [reports_bytes(262144, k) for k in range(4)]}
    print("| inputs | page of one ms | page of four ms | ratio | page of one bytes | page of four bytes |")
    print("|--------|---------------:|----------------:|------:|------------------:|-------------------:|")
    over = False
    for label, files in sets.items():
        wall, sizes = measure(stat, files, args.runs)
        print("| %s | %.1f | %.1f | %.2f | %d | %d |"
              % (label, wall["one"] * 1e3, wall["four"] * 1e3, wall["four"] / wall["one"],
                 sizes["one"], sizes["four"]))
        over = over or sizes["four"] >= 1_000_000
    if over:
        print("the page of four inputs is 1 MB or more")
        raise SystemExit(1)


if __name__ == "__main__":
    main()
