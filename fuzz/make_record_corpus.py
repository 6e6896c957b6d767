"""Writes the seed corpus of the recording's fuzzer into
fuzz/corpus-fuzz_record_stream: event dumps of the end-to-end tests, each
behind the byte that chooses the options (bit 7 --merge, bit 6 reads of one
byte, bits 0 to 5 --seconds modulo 8)."""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
for folder in ("support", "run", "mouserec"):
    sys.path.insert(0, os.path.join(HERE, "..", "tests", folder))
os.environ.setdefault("MOUSEREC", "")
os.environ.setdefault("MOUSEWAV", "")

import end_to_end_record as rec  # noqa: E402

MERGE, BYTES = 0x80, 0x40

session, _ = rec.typical_session()
# The first 1,500 reports of the session: rests, buttons, the wheel; then
# the part with a report beyond 16 bits, a step back and a dropped gap.
EVENT = 24
start = session.find(rec.event(0, rec.EV_SYN, rec.SYN_DROPPED, 0)[16:]) // EVENT * EVENT
fast = b"".join(rec.report(900_000_000 + 125 * i, 1 + i % 3, -(i % 5) - 1) for i in range(3000))
SEEDS = {
    "typical": bytes([0]) + session[:EVENT * 3 * 1500],
    "typical-merge": bytes([MERGE]) + session[:EVENT * 3 * 1500],
    "gap-and-clamp": bytes([MERGE | 2]) + session[max(0, start - EVENT * 3 * 300):start + EVENT * 3 * 300],
    "8000-hz-merge": bytes([MERGE]) + fast,
    "byte-reads": bytes([BYTES | 1]) + fast[:EVENT * 3 * 200] + b"\x05\x00",
    "big-sums": bytes([MERGE]) + rec.report(5, -40000, 40000) + rec.report(500, 40000, -40000)
    + rec.report(1000, 2**31 - 1, -2**31),
}

if __name__ == "__main__":
    argparse.ArgumentParser(description=__doc__).parse_args()
    corpus = os.path.join(HERE, "corpus-fuzz_record_stream")
    os.makedirs(corpus, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(data)
