"""The page's plots of the intervals by length, as headless Chromium draws
them: reports files at 125, 1,000 and 8,000 Hz made here, each stamp off its
poll by a uniform jitter of +-a, so that each interval is off its period by
up to 2a. From the SVG in the drawn page: the bar that holds the period
covers it and stands over its bin's range on the axis, no two labels meet
and none lies on the frame, and the jitter view is centred on 0 and spans
about +-2a."""

import json
import os
import random
import re
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from end_to_end_mousestat import CHROMIUM, STAT
from end_to_end_mousestat_reports import reports_file
from end_to_end_native import Folder

SVG = "{http://www.w3.org/2000/svg}"

# Run in the drawn page, this writes each label's box as the browser lays
# it out into the label, where --dump-dom shows it.
MEASURE = """<script>
for (const text of document.querySelectorAll("svg text")) {
  const box = text.getBBox();
  text.setAttribute("data-box", [box.x, box.y, box.width, box.height].join(" "));
}
</script>
"""


def jittered(period_us, count, jitter_us, seed, most_polls=1):
    """A mouse polled every period_us reporting in one poll of 1 to
    most_polls, each stamp off its poll by a uniform -jitter_us to
    +jitter_us."""
    rng = random.Random(seed)
    reports = []
    poll = 0
    for k in range(count):
        poll += rng.randint(1, most_polls)
        reports.append((poll * period_us + rng.randint(-jitter_us, jitter_us), k % 7 - 3, 1))
    return reports


def drawn_svgs(folder, page):
    """The page's SVG plots as Chromium lays them out, by their labels."""
    measured = folder.file("measured.html")
    with open(folder.file(page), encoding="utf-8") as f:
        text = f.read()
    with open(measured, "w", encoding="utf-8") as f:
        f.write(text.replace("</body>", MEASURE + "</body>"))
    with tempfile.TemporaryDirectory(prefix="mousestat-chromium-") as profile:
        command = [CHROMIUM, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--user-data-dir=" + profile, "--window-size=1000,2000",
                   "--dump-dom", "file://" + measured]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")  # Chromium refuses root otherwise
        done = subprocess.run(command, capture_output=True, timeout=120)
    if done.returncode != 0:
        raise AssertionError("chromium drew nothing:\n" + done.stderr.decode(errors="replace"))
    svgs = {}
    for svg in re.findall(r"<svg\b.*?</svg>", done.stdout.decode(), re.S):
        root = ElementTree.fromstring(svg.replace("&nbsp;", "\u00a0"))
        svgs[root.get("aria-label")] = root
    return svgs


def frame_of(svg):
    """The first plot area's frame: left, top, right, bottom."""
    for rect in svg.iter(SVG + "rect"):
        if rect.get("fill") == "none" and rect.get("stroke") == "#1d2330":
            x, y = float(rect.get("x")), float(rect.get("y"))
            return x, y, x + float(rect.get("width")), y + float(rect.get("height"))
    raise AssertionError("no frame")


def bars_of(svg):
    """(left, right, top, from_us, to_us) of each bar with its range."""
    bars = []
    for rect in svg.iter(SVG + "rect"):
        if rect.get("data-from-us") is None:
            continue
        x = float(rect.get("x"))
        to = rect.get("data-to-us")
        bars.append((x, x + float(rect.get("width")), float(rect.get("y")),
                     float(rect.get("data-from-us")), None if to is None else float(to)))
    return bars


def x_ticks(svg, frame):
    """(value, x) of each whole-number label under the frame."""
    ticks = []
    for text in svg.iter(SVG + "text"):
        y = float(text.get("y") or 0)
        if frame[3] + 10 < y < frame[3] + 25 and re.fullmatch(r"-?\d+", text.text or ""):
            ticks.append((int(text.text), float(text.get("x"))))
    return ticks


def scale_of(ticks):
    """value -> x, through the first and last tick."""
    (v0, x0), (v1, x1) = ticks[0], ticks[-1]
    return lambda value: x0 + (value - v0) * (x1 - x0) / (v1 - v0)


def run(args, cwd):
    done = subprocess.run([STAT, *args], cwd=cwd, capture_output=True, timeout=60)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


class IntervalPlots(unittest.TestCase):
    def page_of(self, reports):
        folder = Folder(self)
        folder.write("r.csv", reports_file(reports))
        code, out, err = run(["--json", "--html", "page.html", "r.csv"], folder.path)
        self.assertEqual((code, err), (0, ""))
        return json.loads(out), drawn_svgs(folder, "page.html")

    def assert_labels_apart(self, svg, frame):
        """No two labels' boxes meet, and none crosses the frame."""
        boxes = []
        for text in svg.iter(SVG + "text"):
            x, y, w, h = (float(v) for v in text.get("data-box").split())
            if w == 0:
                continue
            for other in boxes:
                overlap = min(x + w, other[0] + other[2]) - max(x, other[0])
                rise = min(y + h, other[1] + other[3]) - max(y, other[1])
                self.assertFalse(overlap > 0.5 and rise > 0.5, (text.text, other[4]))
            boxes.append((x, y, w, h, text.text))
            left, top, right, bottom = frame
            for edge in (left, right):
                self.assertFalse(x + 0.5 < edge < x + w - 0.5 and y < bottom and y + h > top,
                                 ("on the frame", text.text))
            for edge in (top, bottom):
                self.assertFalse(y + 0.5 < edge < y + h - 0.5 and x < right and x + w > left,
                                 ("on the frame", text.text))

    def test_the_bar_of_the_period_covers_it_and_the_jitter_is_centred(self):
        cases = [  # rate, period, reports, a, polls a report may skip
            (8000, 125, 4000, 6, 1),
            (8000, 125, 4000, 6, 3),
            (1000, 1000, 3000, 20, 1),
            (1000, 1000, 3000, 20, 4),
            (125, 8000, 800, 20, 1),
        ]
        for rate, period, count, a, most_polls in cases:
            with self.subTest(rate=rate, most_polls=most_polls):
                got, svgs = self.page_of(jittered(period, count, a, seed=rate, most_polls=most_polls))
                polling = got["polling"]
                self.assertEqual(polling["nearest_standard_hz"], rate)
                p = polling["period_us"]

                # The histogram: the dashed line of P over the bar of the bin
                # that holds P, each bar over its bin on the axis's scale
                # (a bin of a to b us over a - 1/2 to b + 1/2).
                histogram = svgs["histogram of intervals"]
                frame = frame_of(histogram)
                marks = [float(line.get("x1")) for line in histogram.iter(SVG + "line")
                         if line.get("stroke-dasharray") == "4 3"]
                labels = [t.text for t in histogram.iter(SVG + "text")]
                self.assertIn("P = %.1f \u00b5s" % p, labels)
                scale = scale_of(x_ticks(histogram, frame))
                self.assertAlmostEqual(marks[0], scale(p), delta=1.0)
                bars = bars_of(histogram)
                for left, right, _, start, end in bars:
                    self.assertAlmostEqual(left, scale(start - 0.5), delta=1.0)
                    if end is not None:
                        self.assertAlmostEqual(right, scale(end - 0.5), delta=1.0)
                holding = [bar for bar in bars if bar[0] <= marks[0] <= bar[1]]
                self.assertEqual(len(holding), 1)
                left, right, top, start, end = holding[0]
                self.assertLessEqual(start - 0.5, p)
                self.assertLess(p, end - 0.5)
                # In the middle half of its bar, not near an edge.
                self.assertGreater(min(marks[0] - left, right - marks[0]), (right - left) / 4)
                if most_polls == 1:
                    # The peak of the jitter's triangle, up to the noise of
                    # a few thousand intervals.
                    tallest = frame[3] - min(bar[2] for bar in bars)
                    self.assertGreater(frame[3] - top, 0.8 * tallest)
                self.assert_labels_apart(histogram, frame)
                # The JSON's bins are the page's.
                bins = got["histogram_us"]
                self.assertEqual(sorted(bar[3] for bar in bars if bar[4] is not None),
                                 [bins["start_us"] + k * bins["bin_width_us"]
                                  for k, n in enumerate(bins["counts"]) if n])

                # The jitter by size: 0 at the middle of the axis, the bars
                # from about -2a to 2a and balanced about 0, as in the JSON.
                jitter = svgs["histogram of the jitter"]
                frame = frame_of(jitter)
                ticks = dict(x_ticks(jitter, frame))
                self.assertAlmostEqual(ticks[0], (frame[0] + frame[2]) / 2, delta=0.6)
                bars = bars_of(jitter)
                lowest = min(bar[3] for bar in bars)
                highest = max(bar[4] for bar in bars)
                width = got["jitter_histogram_us"]["bin_width_us"]
                self.assertTrue(-2 * a - width <= lowest <= -1.5 * a, (lowest, a))
                self.assertTrue(1.5 * a <= highest <= 2 * a + width, (highest, a))
                weights = [frame[3] - bar[2] for bar in bars]
                middles = [(bar[3] + bar[4]) / 2 for bar in bars]
                mean = sum(w * m for w, m in zip(weights, middles)) / sum(weights)
                self.assertLess(abs(mean), a / 5)
                self.assertEqual(len(bars), sum(1 for n in got["jitter_histogram_us"]["counts"] if n))
                self.assert_labels_apart(jitter, frame)

                # The jitter over time: its axis centred on 0.
                over_time = svgs["jitter over time"]
                frame = frame_of(over_time)
                zero = [float(t.get("y")) - 4 for t in over_time.iter(SVG + "text") if t.text == "0"
                        and t.get("text-anchor") == "end"]
                self.assertAlmostEqual(zero[0], (frame[1] + frame[3]) / 2, delta=0.6)


if __name__ == "__main__":
    unittest.main()
