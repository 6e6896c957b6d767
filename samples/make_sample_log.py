"""Writes samples/mouse.bin, the bundled sample log: under a minute of a
mouse reporting every 8 ms (now and then 7 or 9 ms), resting at times,
moving in both axes. The same seed always gives the same file."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))

import mouselog  # noqa: E402

if __name__ == "__main__":
    records = mouselog.typical_records(seed=2026, count=3500)
    with open(os.path.join(HERE, "mouse.bin"), "wb") as f:
        f.write(mouselog.encode(records))
    print("%d records, last time stamp %d ms" % (len(records), records[-1][0]))
