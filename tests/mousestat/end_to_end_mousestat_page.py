"""The real mousestat's page as headless Chromium draws it: the sample, a
125 Hz and an 8,000 Hz reports file, a short stretch of sparse reports, and
comparisons of two and four inputs with long names. A small script added to
a copy of each page writes where every piece of its plots lies into the
DOM, which Chromium dumps: every legend inside its figure, no two labels
overlapping, no label across a frame, nothing cut off by the canvas, and
each input's time plots reaching its own last stamp."""

import json
import os
import random
import re
import shutil
import subprocess
import tempfile
import unittest

import mouselog
from end_to_end_mousestat import ARTIFACTS, CHROMIUM, run, svgs_of
from end_to_end_mousestat_compare import reports_bytes
from end_to_end_native import Folder

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
INPUT_COLOURS = ("#0072B2", "#D55E00", "#009E73", "#CC79A7")

# Measures, in the page's own pixels, each figure's SVG, the rectangles of
# its texts (with the whole name where one is shortened), frames, legends
# and every drawn element, and each panel's frame and data, and writes them
# as JSON into a <pre id="measured">.
MEASURE = r"""
<script>
(() => {
  const box = (e) => { const r = e.getBoundingClientRect();
    return [r.left, r.top, r.right, r.bottom]; };
  const figures = [...document.querySelectorAll("figure svg")].map((svg) => ({
    canvas: box(svg),
    texts: [...svg.querySelectorAll("text")].map((t) => ({
      text: [...t.childNodes].filter((n) => n.nodeType === 3).map((n) => n.data).join(""),
      box: box(t),
      hover: t.querySelector("title") ? t.querySelector("title").textContent : null})),
    frames: [...svg.querySelectorAll("rect.frame")].map(box),
    legends: [...svg.querySelectorAll("g.legend")].map(box),
    drawn: [...svg.querySelectorAll("rect, line, path, circle, text")].map((e) => ({
      tag: e.tagName, box: box(e)})),
    panels: [...svg.querySelectorAll("g.panel")].map((g) => ({
      input: Number(g.dataset.input), frame: box(g.querySelector("rect.frame")),
      data: [...g.querySelectorAll("path")].map(box)})),
  }));
  const out = document.createElement("pre");
  out.id = "measured";
  out.textContent = JSON.stringify(figures);
  document.body.appendChild(out);
})();
</script>
"""


def measured(page_path):
    """What MEASURE finds in the page drawn by Chromium 1000 pixels wide."""
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    with tempfile.TemporaryDirectory(prefix="mousestat-measure-") as scratch:
        copy = os.path.join(scratch, "page.html")
        with open(copy, "w", encoding="utf-8") as f:
            f.write(page.replace("</body>", MEASURE + "</body>"))
        command = [CHROMIUM, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--user-data-dir=" + os.path.join(scratch, "profile"),
                   "--window-size=1000,2000", "--dump-dom", "file://" + copy]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")  # Chromium refuses root otherwise
        done = subprocess.run(command, capture_output=True, timeout=120)
    found = re.search(r'<pre id="measured">(.*?)</pre>', done.stdout.decode(), re.S)
    if done.returncode != 0 or not found:
        raise AssertionError("chromium measured nothing:\n" + done.stderr.decode(errors="replace"))
    text = found.group(1).replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"')
    return json.loads(text.replace("&amp;", "&"))


def overlap(a, b):
    """How far two boxes overlap, the lesser of across and down; 0 or less
    where they are apart."""
    return min(min(a[2], b[2]) - max(a[0], b[0]), min(a[3], b[3]) - max(a[1], b[1]))


def within(inner, outer, slack=0.5):
    return (inner[0] >= outer[0] - slack and inner[1] >= outer[1] - slack
            and inner[2] <= outer[2] + slack and inner[3] <= outer[3] + slack)


def strokes(svg):
    """The stroke width and the strokes (x, top, bottom) of each path of
    vertical strokes in svg."""
    found = []
    for attributes in re.findall(r"<path ([^>]*)/>", svg):
        d = re.search(r'd="([^"]*)"', attributes).group(1)
        width = float(re.search(r'stroke-width="([\d.]+)"', attributes).group(1))
        lines = [tuple(map(float, m)) for m in re.findall(r"M([\d.-]+) ([\d.-]+)V([\d.-]+)", d)]
        if lines and "h" not in d:
            found.append((width, lines))
    return found


def reports_at(period_us, seconds, jitter_us=0, seed=1):
    """A reports file's rows of a mouse polled every period_us for seconds,
    moving all the while, each stamp a little off its poll."""
    rng = random.Random(seed)
    rows = []
    for k in range(int(seconds * 1_000_000 // period_us)):
        wobble = rng.randint(-jitter_us, jitter_us)
        rows.append((k * period_us + wobble, 1 + (k + seed) % 5, (k // 40 + seed) % 7 - 3))
    return rows


def long_name(k, kind):
    return ("mouse %d of the tests, recorded on a long afternoon with a name that does not fit "
            "anywhere.%s" % (k + 1, kind))


class Page(unittest.TestCase):
    def pages(self):
        """(name, folder, arguments) of each page the suite draws."""
        folder = Folder(self)
        shutil.copy(os.path.join(ROOT, "samples", "mouse.bin"), folder.file("mouse.bin"))
        folder.write("125hz.reports.csv", reports_bytes(reports_at(8000, 10, jitter_us=20)))
        folder.write("8000hz.reports.csv", reports_bytes(reports_at(125, 4, jitter_us=5)))
        # Three recordings of 4 s and one of 53 s, two kinds, long names.
        names = []
        for k, (period_us, seconds) in enumerate(((125, 4), (1000, 4), (8000, 53), (1000, 4))):
            if k == 1:
                name = long_name(k, "bin")
                rows = reports_at(period_us, seconds, seed=k)
                folder.write(name, mouselog.encode(
                    [(t // 1000, dx, dy) for t, dx, dy in rows]))
            else:
                name = long_name(k, "reports.csv")
                folder.write(name, reports_bytes(reports_at(period_us, seconds, 3, seed=k),
                                                 {"program": "mouserec", "stopped": "end_of_input"}))
            names.append(name)
        return folder, [
            ("sample", ["mouse.bin"]),
            ("125hz", ["125hz.reports.csv"]),
            ("8000hz", ["--cpi", "1600", "8000hz.reports.csv"]),
            ("125hz-stretch", ["--from", "300", "--to", "400", "125hz.reports.csv"]),
            ("compare-2", names[:2]),
            ("compare-4", ["--cpi", "800", *names]),
        ], names

    def test_every_piece_fits_and_every_input_reaches_its_end(self):
        folder, pages, names = self.pages()
        for name, args in pages:
            with self.subTest(page=name):
                page_name = name + ".html"
                code, _, err = run(["--html", page_name, *args], folder.path)
                self.assertEqual((code, err), (0, ""))
                if ARTIFACTS:
                    os.makedirs(ARTIFACTS, exist_ok=True)
                    shutil.copy(folder.file(page_name), os.path.join(ARTIFACTS, page_name))
                figures = measured(folder.file(page_name))
                # A reports file adds its jitter over time and by size,
                # unless the stretch is too short to give a period.
                reports = any(a.endswith(".csv") for a in args) and "--from" not in args
                self.assertEqual(len(figures), 7 if reports else 5)
                inputs = len([a for a in args if a in names]) or 1
                for index, figure in enumerate(figures):
                    self.assert_fits(figure, "%s, plot %d" % (name, index + 1))
                    if index < 3 or (reports and index == 4):
                        if index < 3:
                            self.assertEqual(len(figure["panels"]), inputs)
                        for panel in figure["panels"]:
                            self.assert_reaches_its_end(panel, "%s, plot %d, input %d" % (
                                name, index + 1, panel["input"] + 1))
                if inputs > 1:
                    # The legends of the movement and the histogram, and
                    # every shortened name with its whole name on hover.
                    self.assertGreaterEqual(len(figures[0]["legends"]), 1)
                    self.assertEqual(len(figures[3]["legends"]), 1)
                    shown = [t for f in figures for t in f["texts"] if t["hover"]]
                    self.assertTrue(shown, "no name is shortened")
                    for text in shown:
                        self.assertIn("\u2026", text["text"])
                        self.assertIn(text["hover"], names)
                        head, tail = text["text"].split("\u2026")
                        self.assertTrue(text["hover"].startswith(head) and
                                        text["hover"].endswith(tail), text)

    def assert_fits(self, figure, where):
        canvas = figure["canvas"]
        for piece in figure["drawn"]:
            self.assertTrue(within(piece["box"], canvas), "%s: a %s cut off by the canvas: %s"
                            % (where, piece["tag"], piece["box"]))
        for legend in figure["legends"]:
            self.assertTrue(within(legend, canvas), "%s: a legend outside its figure" % where)
        texts = [t for t in figure["texts"] if t["text"].strip()]
        for k, text in enumerate(texts):
            for other in texts[k + 1:]:
                self.assertLessEqual(overlap(text["box"], other["box"]), 0.5,
                                     "%s: %r and %r overlap" % (where, text["text"], other["text"]))
            for frame in figure["frames"]:
                if overlap(text["box"], frame) > 0.5:
                    self.assertTrue(within(text["box"], frame, slack=0),
                                    "%s: %r lies across a frame" % (where, text["text"]))

    def assert_reaches_its_end(self, panel, where):
        # The last stamp falls in the last pixel column: the rightmost
        # stroke ends within two columns of the frame's right edge (the
        # page is drawn at 1000 pixels for 860 units).
        right = max(box[2] for box in panel["data"])
        self.assertGreater(right, panel["frame"][2] - 2.5 * 1000 / 860,
                           "%s ends at %.1f, its frame at %.1f" % (where, right, panel["frame"][2]))

    def test_sparse_reports_are_marks_that_show(self):
        folder, pages, _ = self.pages()
        code, _, err = run(["--html", "page.html", "--from", "300", "--to", "400",
                            "125hz.reports.csv"], folder.path)
        self.assertEqual((code, err), (0, ""))
        plots = svgs_of(folder.read("page.html").decode())
        for index in (0, 1):
            found = strokes(plots[index])
            self.assertTrue(found, "plot %d draws nothing" % (index + 1))
            for width, lines in found:
                for x, top, bottom in lines:
                    self.assertGreaterEqual(width, 3, "plot %d: a stroke of %s units at %s"
                                            % (index + 1, width, x))
                    self.assertGreaterEqual(bottom - top, 2.9)

    def test_the_inputs_colours_are_not_the_movements(self):
        folder, pages, names = self.pages()
        code, _, err = run(["--html", "page.html", *names], folder.path)
        self.assertEqual((code, err), (0, ""))
        page = folder.read("page.html").decode()
        movement = svgs_of(page)[0]
        colours = set(re.findall(r'<path [^>]*stroke="(#[0-9A-Fa-f]{6})"', movement))
        self.assertEqual(len(colours), 3)  # dx, dy, and where both cover the same counts
        self.assertFalse(colours & set(INPUT_COLOURS))
        self.assertNotIn('stroke-opacity="0.', movement)  # opaque: no blend of the two
        for plot in svgs_of(page)[1:3]:
            for k, colour in enumerate(INPUT_COLOURS):
                self.assertIn('stroke="%s"' % colour, plot)
        # The words of the page: microseconds as \u00b5s, no identifier of
        # a reason where a person reads it.
        for pattern, text in ((r"\d us\b|\(us\)|\+-", page),
                              (r"\b[a-z]+_[a-z_]+\b", re.sub(r"<[^>]*>", "", page))):
            found = re.search(pattern, text)
            self.assertIsNone(found, found and text[found.start() - 80:found.end() + 20])


if __name__ == "__main__":
    unittest.main()
