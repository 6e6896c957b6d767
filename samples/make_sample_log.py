"""Writes samples/mouse.bin, the bundled sample log: under a minute of a
mouse reporting every 8 ms (now and then 7 or 9 ms), resting at times,
moving in both axes. The same seed always gives the same file."""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))

import mouselog  # noqa: E402

if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--output", default=os.path.join(HERE, "mouse.bin"), metavar="FILE",
                        help="where to write it (default: samples/mouse.bin)")
    args = parser.parse_args()
    records = mouselog.typical_records(seed=2026, count=3500)
    with open(args.output, "wb") as f:
        f.write(mouselog.encode(records))
    print("%d records, last time stamp %d ms" % (len(records), records[-1][0]))
