"""Whole-process benchmark of mousestat's page: `mousestat --html page.html`
against `mousewav` on the largest log (the goal: at most twice mousewav's
time), in alternating runs in scratch folders, with median wall times, their
ratio, the page's size and user-space instruction counts under callgrind;
then the same against log size.

    python3 bench/mousestat_html.py [--build build/bench] [--runs 301]
"""

import argparse
import os
import tempfile

from whole_process import instructions, log_bytes, wall_times

PAGE = "page.html"


def commands(build):
    return {"mousewav": [os.path.join(build, "mousewav")],
            "mousestat --html": [os.path.join(build, "mousestat"), "--html", PAGE]}


def measure(programs, records, runs):
    with tempfile.TemporaryDirectory() as scratch:
        folders = {}
        for k, name in enumerate(programs):
            folders[name] = os.path.join(scratch, str(k))
            os.mkdir(folders[name])
            with open(os.path.join(folders[name], "mouse.bin"), "wb") as f:
                f.write(log_bytes(records))
        wall = wall_times(programs, folders, runs)
        counts = {name: instructions(command, folders[name]) for name, command in programs.items()}
        page = os.path.getsize(os.path.join(folders["mousestat --html"], PAGE))
    return wall, counts, page


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--runs", type=int, default=301)
    args = parser.parse_args()
    programs = commands(os.path.abspath(args.build))

    wall, counts, page = measure(programs, 32768, args.runs)
    ratio = wall["mousestat --html"] / wall["mousewav"]
    print("largest log (32,768 records), %d alternating runs each" % args.runs)
    print("  median wall time: mousestat --html %.3f ms, mousewav %.3f ms, ratio %.3f (goal: 2 at most)"
          % (wall["mousestat --html"] * 1e3, wall["mousewav"] * 1e3, ratio))
    print("  user-space instructions: mousestat --html %d, mousewav %d"
          % (counts["mousestat --html"], counts["mousewav"]))
    print("  page size: %d bytes" % page)
    print()
    print("| records | mousestat --html ms | mousewav ms | ratio | page bytes |")
    print("|--------:|--------------------:|------------:|------:|-----------:|")
    for records in (1, 1000, 8000, 32768):
        wall, _, page = measure(programs, records, max(args.runs // 3, 11))
        print("| %d | %.3f | %.3f | %.3f | %d |"
              % (records, wall["mousestat --html"] * 1e3, wall["mousewav"] * 1e3,
                 wall["mousestat --html"] / wall["mousewav"], page))
    if ratio > 2:
        print("mousestat --html took more than twice mousewav's time")
        raise SystemExit(1)


if __name__ == "__main__":
    main()
