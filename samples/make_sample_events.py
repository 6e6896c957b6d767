"""Writes samples/mouse.events, the bundled event dump: what reading a
1,000 Hz USB mouse through evdev gives (what `cat /dev/input/eventN > dump`
saves), for about 5 s: three swipes with rests between them, a left click
in each rest, and a wheel turn. With --rate, --seconds and --output it
writes the dump of another mouse, as long as asked, where it is told.

Each event is the 24-byte input_event of 64-bit Linux, little-endian:
seconds and microseconds (signed 64 bits each), type and code (unsigned
16), value (signed 32); each report ends with SYN_REPORT. The stamps are on
the monotonic clock, a poll every period (1,000 us at 1,000 Hz) and a few
us late at times; while the hand moves slowly some polls carry nothing. The
same seed always gives the same file.

`mouserec --device samples/mouse.events` makes a mouse log of it; the loop
of scripts/sample.sh does that first."""

import argparse
import math
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

EV_SYN, EV_KEY, EV_REL, EV_MSC = 0, 1, 2, 4
SYN_REPORT = 0
REL_X, REL_Y, REL_WHEEL = 0, 1, 8
BTN_LEFT, MSC_SCAN = 0x110, 4
START_US = 8_123 * 1_000_000 + 456_789  # the monotonic clock at the first poll
# The swipes (ms, peak counts per ms on x and y) and the rest after each.
SWIPES = ((1200, 9.0, 2.5), (900, -7.0, 4.0), (1400, 5.0, -3.0))
REST_MS = 400
DEFAULT_SECONDS = (sum(ms for ms, _, _ in SWIPES) + len(SWIPES) * REST_MS) / 1000


def event(time_us, kind, code, value):
    seconds, micros = divmod(time_us, 1_000_000)
    return struct.pack("<qqHHi", seconds, micros, kind, code, value)


def report(time_us, events):
    """One report: its events, then SYN_REPORT, all with the poll's stamp."""
    return b"".join(event(time_us, *e) for e in events) + event(time_us, EV_SYN, SYN_REPORT, 0)


def swipe(rng, polls, peak_x, peak_y):
    """The movements of one swipe over that many polls: speed rising and
    falling as a hand moves, a poll without movement left out."""
    moves = []
    carry_x = carry_y = 0.0
    for i in range(polls):
        speed = math.sin(math.pi * (i + 0.5) / polls)
        carry_x += peak_x * speed
        carry_y += peak_y * speed + rng.uniform(-0.3, 0.3)
        dx, dy = int(carry_x), int(carry_y)
        carry_x -= dx
        carry_y -= dy
        moves.append((i, dx, dy))
    return moves


def click(time_us):
    """A press and, 90 ms later, the release of the left button."""
    press = [(EV_MSC, MSC_SCAN, 0x90001), (EV_KEY, BTN_LEFT, 1)]
    release = [(EV_MSC, MSC_SCAN, 0x90001), (EV_KEY, BTN_LEFT, 0)]
    return report(time_us, press) + report(time_us + 90_000, release)


def make(seed=2026, rate_hz=1000, seconds=DEFAULT_SECONDS):
    """The dump of a mouse polled rate_hz times a second, its swipes and
    rests stretched to last about seconds in all."""
    rng = random.Random(seed)
    period_us = 1_000_000 / rate_hz
    stretch = seconds / DEFAULT_SECONDS
    per_poll = 1000 / rate_hz  # a peak in counts per ms, per poll
    data = b""
    at_ms = 0  # where the swipe starts, in ms since the start
    for swipe_ms, peak_x, peak_y in SWIPES:
        swipe_ms = round(swipe_ms * stretch)
        polls = round(swipe_ms * rate_hz / 1000)
        for i, dx, dy in swipe(rng, polls, peak_x * per_poll, peak_y * per_poll):
            events = [(EV_REL, REL_X, dx)] if dx else []
            events += [(EV_REL, REL_Y, dy)] if dy else []
            if events:
                # A few us late at most, the first report on time, so that
                # whole periods since it are whole polls.
                late = rng.randint(0, 12) if data else 0
                data += report(START_US + at_ms * 1000 + round(i * period_us) + late, events)
        at_ms += swipe_ms
        # A rest with a click in it, and once a wheel turn.
        rest_ms = round(REST_MS * stretch)
        data += click(START_US + (at_ms + round(150 * stretch)) * 1000 + rng.randint(0, 999))
        if peak_x < 0:
            data += report(START_US + (at_ms + round(320 * stretch)) * 1000, [(EV_REL, REL_WHEEL, -1)])
        at_ms += rest_ms
    return data


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rate", type=int, default=1000, metavar="HZ",
                        help="polls a second, from 100 to 8000 (default 1000)")
    parser.add_argument("--seconds", type=float, default=DEFAULT_SECONDS, metavar="S",
                        help="about how long, from 1 to 60 (default %g)" % DEFAULT_SECONDS)
    parser.add_argument("--output", default=os.path.join(HERE, "mouse.events"), metavar="FILE",
                        help="where to write it (default: samples/mouse.events)")
    args = parser.parse_args()
    if not 100 <= args.rate <= 8000:
        parser.error("--rate: %d is not from 100 to 8000" % args.rate)
    if not 1 <= args.seconds <= 60:
        parser.error("--seconds: %g is not from 1 to 60" % args.seconds)
    data = make(rate_hz=args.rate, seconds=args.seconds)
    with open(args.output, "wb") as f:
        f.write(data)
    print("%s: %d events, %d bytes" % (args.output, len(data) // 24, len(data)))


if __name__ == "__main__":
    main()
