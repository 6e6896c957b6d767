"""Mouse logs and the WAV files the tool should make of them, computed
independently of the tool, for the end-to-end tests."""

import random
import struct


def encode(records):
    """records: (time_ms, vx, vy) tuples -> the bytes of a mouse log."""
    return b"".join(struct.pack("<Ihh", t, vx, vy) for t, vx, vy in records)


def wrap16(value):
    return (value + 0x8000) % 0x10000 - 0x8000


def wav_bytes(frames):
    """A 2-channel 16-bit 1000 Hz PCM file holding frames [(left, right)]."""
    data = b"".join(struct.pack("<hh", left, right) for left, right in frames)
    header = (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
              + b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, 1000, 4000, 4, 16)
              + b"data" + struct.pack("<I", len(data)))
    return header + data


def expected_outputs(records):
    """(raw file, moving-sum file, polling interval) for a valid log."""
    last = records[-1][0]
    left = [0] * (last + 1)
    right = [0] * (last + 1)
    for t, vx, vy in records:
        left[t] += vx
        right[t] += vy
    raw = [(wrap16(left[k]), wrap16(right[k])) for k in range(last)]
    summed = [(wrap16(sum(left[i + 1:i + 17])), wrap16(sum(right[i + 1:i + 17])))
              for i in range(max(last - 16, 0))]
    counts = {}
    previous = 0
    for t, _, _ in records:
        d = max(t - previous, 1) if t >= previous else 0
        if 1 <= d <= 15:
            counts[d] = counts.get(d, 0) + 1
        previous = t
    interval = 1
    for d in range(1, 16):
        if counts.get(d, 0) > counts.get(interval, 0):
            interval = d
    return wav_bytes(raw), wav_bytes(summed), interval


def result_text(interval):
    return "WAV-Files is ready to use\r\nPolling = %d ms" % interval


def typical_records(seed=1, count=2000):
    """A mouse reporting about every 8 ms, with some 7 and 9 ms intervals,
    resting now and then, moving in both axes."""
    rng = random.Random(seed)
    records = []
    t = 8
    vx, vy = 0, 0
    while len(records) < count and t < 65536:
        if rng.random() < 0.01:
            t += rng.randint(200, 1500)  # the hand rests
        vx = max(-40, min(40, vx + rng.randint(-3, 3)))
        vy = max(-40, min(40, vy + rng.randint(-3, 3)))
        records.append((t, vx, vy if vy else 1))
        t += rng.choice((8, 8, 8, 8, 8, 8, 7, 9))
    return records
