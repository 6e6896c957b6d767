"""Writes the seed corpora of the conversion's and mousestat's fuzzers, each
into fuzz/corpus-<target>."""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))

import mouselog  # noqa: E402

SEEDS = {
    "typical": mouselog.encode(mouselog.typical_records(seed=5, count=300)),
    "one-record": mouselog.encode([(8, 3, -3)]),
    "partial-record": mouselog.encode([(8, 1, 1), (16, 2, 2)]) + b"\x18\0\0",
    "size-limit": mouselog.encode([(2 * i, i % 7 - 3, 3 - i % 5) for i in range(32768)]),
    # Mutations seldom grow an input by a quarter megabyte: start one past the limit.
    "over-limit": mouselog.encode([(2 * i, 1, -1) for i in range(32769)]),
}



def reports_file(times, metadata=b"", line_end=b"\n"):
    """A reports file of reports at the given times, moving in both axes."""
    lines = [b"# mousewav-reports 1", b"# program: mouserec 1.1.0", b"# device: Test Mouse",
             b"# clock: CLOCK_MONOTONIC"] + metadata.splitlines() + [b"time_us,dx,dy"]
    lines += [b"%d,%d,%d" % (t, k % 7 - 3, 1 - k % 3) for k, t in enumerate(times)]
    return line_end.join(lines) + line_end


JITTER = [1000 * k + (k * 37) % 161 - 80 for k in range(200)]
REPORTS_SEEDS = {
    "8000-hz": reports_file([125 * k for k in range(200)]),
    "1000-hz-jitter": reports_file(JITTER, b"# gap_at_us: 50000\n# dropped_gaps: 1"),
    "batched-crlf-bom": b"\xef\xbb\xbf" + reports_file(
        [2000 * (k // 2) for k in range(100)], b"# batched: 50", b"\r\n"),
    "negative-and-rest": reports_file([-250, 0, 998, 300000, 300125, 299000]),
    "extremes": reports_file([-9223372036854775808, 9223372036854775807, 0]),
    "version-2": b"# mousewav-reports 2\ntime_us,dx,dy\n0,0,0\n",
    "fractional-time": reports_file([0]) + b"12.5,1,2\n",
    "no-header": b"# mousewav-reports 1\n0,1,2\n",
    "beyond-64-bits": reports_file([0]) + b"0,0,-9223372036854775809\n",
}
FORMS_SEEDS = {
    "typical-log": SEEDS["typical"],
    "one-record-log": SEEDS["one-record"],
    "8-per-ms-log": mouselog.encode([(1 + i // 8, 1, -1) for i in range(800)]),
    "steps-back-log": mouselog.encode([(10, 1, 2), (20, 3, 4), (15, 5, 6), (25, 7, 8)]),
    **{name: REPORTS_SEEDS[name] for name in
       ("8000-hz", "1000-hz-jitter", "batched-crlf-bom", "negative-and-rest", "extremes")},
}

if __name__ == "__main__":
    argparse.ArgumentParser(description=__doc__).parse_args()
    for folder, seeds in (("corpus-fuzz_conversion", SEEDS), ("corpus-fuzz_reports_reader", REPORTS_SEEDS),
                          ("corpus-fuzz_mousestat_forms", FORMS_SEEDS)):
        corpus = os.path.join(HERE, folder)
        os.makedirs(corpus, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(corpus, name), "wb") as f:
                f.write(data)
