"""Writes samples/mouse.events, the bundled event dump: what reading a
1,000 Hz USB mouse through evdev gives (what `cat /dev/input/eventN > dump`
saves), for about 5 s: three swipes with rests between them, a left click
in each rest, and a wheel turn. Each event is the 24-byte input_event of
64-bit Linux, little-endian: seconds and microseconds (signed 64 bits
each), type and code (unsigned 16), value (signed 32); each report ends
with SYN_REPORT. The stamps are on the monotonic clock, a poll every
1,000 us and a few us late at times; while the hand moves slowly some polls
carry nothing. The same seed always gives the same file.

`mouserec --device samples/mouse.events` makes a mouse log of it; the
loop of scripts/sample.sh does that first."""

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


def make(seed=2026):
    rng = random.Random(seed)
    data = b""
    poll = 0  # polls of 1 ms since the start
    for polls, peak_x, peak_y in ((1200, 9.0, 2.5), (900, -7.0, 4.0), (1400, 5.0, -3.0)):
        for i, dx, dy in swipe(rng, polls, peak_x, peak_y):
            events = [(EV_REL, REL_X, dx)] if dx else []
            events += [(EV_REL, REL_Y, dy)] if dy else []
            if events:
                # A few us late at most, the first report on time, so that
                # whole milliseconds since it are whole polls.
                late = rng.randint(0, 12) if data else 0
                data += report(START_US + (poll + i) * 1000 + late, events)
        poll += polls
        # A rest of 400 ms with a click in it, and once a wheel turn.
        data += click(START_US + (poll + 150) * 1000 + rng.randint(0, 999))
        if polls == 900:
            data += report(START_US + (poll + 320) * 1000, [(EV_REL, REL_WHEEL, -1)])
        poll += 400
    return data


if __name__ == "__main__":
    data = make()
    with open(os.path.join(HERE, "mouse.events"), "wb") as f:
        f.write(data)
    print("%d events, %d bytes" % (len(data) // 24, len(data)))
