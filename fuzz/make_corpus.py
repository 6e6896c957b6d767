"""Writes the seed corpus of the fuzzer into fuzz/corpus."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))

import mouselog  # noqa: E402

SEEDS = {
    "typical": mouselog.encode(mouselog.typical_records(seed=5, count=300)),
    "one-record": mouselog.encode([(8, 3, -3)]),
    "partial-record": mouselog.encode([(8, 1, 1), (16, 2, 2)]) + b"\x18\0\0",
    "size-limit": mouselog.encode([(2 * i, i % 7 - 3, 3 - i % 5) for i in range(32768)]),
    # Mutations seldom grow an input by a quarter megabyte: start one past the limit.
    "over-limit": mouselog.encode([(2 * i, 1, -1) for i in range(32769)]),
}

if __name__ == "__main__":
    corpus = os.path.join(HERE, "corpus")
    os.makedirs(corpus, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(data)
