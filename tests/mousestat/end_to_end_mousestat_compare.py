"""The real native mousestat on several inputs at once: the text in columns
and the JSON array equal to the single runs, the page of two and four inputs
drawn by headless Chromium and small, the stretch of a recording against the
cut log itself, speeds in metres, and the refusals."""

import json
import os
import re
import shutil
import unittest
import xml.etree.ElementTree as ElementTree

import mouselog
from end_to_end_mousestat import (ARTIFACTS, largest_records, ppm_pixels, run, screenshot,
                                  svgs_of)
from end_to_end_native import Folder
from mousestat_text import rows_of, table_of


def reports_bytes(rows, keys=None):
    """A reports file of (time_us, dx, dy) rows."""
    lines = ["# mousewav-reports 1"]
    lines += ["# %s: %s" % item for item in (keys or {"program": "a test"}).items()]
    lines.append("time_us,dx,dy")
    lines += ["%d,%d,%d" % row for row in rows]
    return ("\n".join(lines) + "\n").encode()


def largest_reports():
    """262,144 reports of an 8,000 Hz mouse moved by a hand: every 125 us
    with jitter, now and then a poll without movement, a rest."""
    rows = []
    t = 0
    for i in range(262144):
        rows.append((t + (i * 37) % 21 - 10, (i * 5) % 9 - 4, 3 - (i * 3) % 7))
        t += 125 * (2 if i % 11 == 0 else 1) + (150_000 if i % 50_000 == 49_999 else 0)
    return rows


def without_file(obj):
    """The object without the names of its file (its own, and the one the
    polling figures come from)."""
    polling = {key: value for key, value in obj["polling"].items() if key != "source"}
    return {key: (polling if key == "polling" else value)
            for key, value in obj.items() if key != "file"}


class SeveralInputs(unittest.TestCase):
    def folder_of_four(self):
        folder = Folder(self)
        folder.write("typical.bin", mouselog.encode(mouselog.typical_records()))
        folder.write("other <b>.bin", mouselog.encode(mouselog.typical_records(seed=7,
                                                                                count=900)))
        folder.write("fast.reports.csv",
                     reports_bytes([(125 * i, 1, -1) for i in range(4000)]))
        folder.write("largest.bin", mouselog.encode(largest_records()))
        return folder, ["typical.bin", "other <b>.bin", "fast.reports.csv", "largest.bin"]

    def test_json_array_equals_the_single_runs(self):
        folder, names = self.folder_of_four()
        for options in ([], ["--cpi", "1600", "--window", "25"]):
            for count in (2, 4):
                with self.subTest(options=options, inputs=count):
                    code, out, err = run(["--json", *options, *names[:count]], folder.path)
                    self.assertEqual((code, err), (0, ""))
                    together = json.loads(out)
                    self.assertIsInstance(together, list)
                    singles = []
                    for name in names[:count]:
                        code, alone, err = run(["--json", *options, name], folder.path)
                        self.assertEqual((code, err), (0, ""))
                        singles.append(json.loads(alone))
                    self.assertEqual(together, singles)
                    self.assertEqual([o["file"] for o in together], names[:count])
                    self.assertEqual(together[0]["movement"]["window_ms"],
                                     25 if options else 10)

    def test_text_in_columns_equal_to_the_single_runs(self):
        folder, names = self.folder_of_four()
        for count in (2, 4):
            with self.subTest(inputs=count):
                code, out, err = run(["--cpi", "800", *names[:count]], folder.path)
                self.assertEqual((code, err), (0, ""))
                headings, columns = table_of(out)
                self.assertEqual([heading.replace(" ", "") for heading in headings],
                                 [name.replace(" ", "") for name in names[:count]])
                # Beside a reports file, a log's times are in microseconds.
                in_us = any(name.endswith(".csv") for name in names[:count])
                for k, name in enumerate(names[:count]):
                    _, alone, _ = run(["--cpi", "800", name], folder.path)
                    for label, value in rows_of(alone).items():
                        self.assertIn(label, columns, (name, label))
                        if in_us and name.endswith(".bin") and columns[label][k] != value:
                            self.assertIn(" ms", value, (name, label))
                            self.assertNotIn(" ms", columns[label][k], (name, label))
                            self.assertRegex(columns[label][k], r"\d us", (name, label))
                        else:
                            self.assertEqual(columns[label][k], value, (name, label))
                self.assertEqual(len(columns["peak speed (m/s)"]), count)
                self.assertIn("peak speed (in/s)", columns)
                self.assertNotIn("--cpi N", out)
                # One row for what both kinds have, whatever the inputs' kinds.
                for label in ("reports", "time stamps", "movement x", "movement y"):
                    self.assertNotIn("-", columns[label], label)
        code, out, _ = run(names[:2], folder.path)
        self.assertIn("--cpi N", out)  # how to have metres

    def test_page_of_two_and_of_four(self):
        folder, names = self.folder_of_four()
        for count in (2, 4):
            with self.subTest(inputs=count):
                page_name = "page%d.html" % count
                code, _, err = run(["--html", page_name, "--cpi", "800", *names[:count]],
                                   folder.path)
                self.assertEqual((code, err), (0, ""))
                page = folder.read(page_name).decode()
                self.assertNotIn("<b>", page)
                self.assertIn("other &lt;b&gt;.bin", page)
                self.assertNotIn("<script", page)
                self.assertNotRegex(page, r"(src|href)=")
                figures = svgs_of(page)
                # With the reports files, their jitter over time and by size.
                self.assertEqual(len(figures), 5 if count == 2 else 7)
                for svg in figures:
                    ElementTree.fromstring(svg)
                # A column per input in the table, a panel per input in the
                # stacked plots, each input's colour in the histogram.
                self.assertEqual(page.count('<th scope="col">'), count)
                self.assertEqual(figures[1].count(">interval ("), count)
                self.assertEqual(figures[2].count(">speed (m/s)<"), count)
                for colour in ("#0072B2", "#D55E00", "#009E73", "#CC79A7")[:count]:
                    self.assertIn('fill="%s"' % colour, figures[3])
                png = os.path.join(ARTIFACTS or folder.path, "compare-%d.png" % count)
                if ARTIFACTS:
                    os.makedirs(ARTIFACTS, exist_ok=True)
                    shutil.copy(folder.file(page_name), os.path.join(ARTIFACTS, page_name))
                screenshot(folder.file(page_name), png, height=2400 + 900 * count)
                width, _, pixels = ppm_pixels(png)
                self.assertEqual(width, 1000)
                self.assertNotEqual(pixels.count(pixels[:3]) * 3, len(pixels),
                                    "the screenshot is blank")
                rgb = [pixels[k:k + 3] for k in range(0, len(pixels), 3 * 7)]
                # Okabe-Ito's vermillion, the second input's colour.
                vermillion = sum(1 for r, g, b in rgb if r > 180 and 70 < g < 130 and b < 60)
                self.assertGreater(vermillion, 200, "the second input is not drawn")

    def test_page_of_four_of_the_largest_stays_under_a_megabyte(self):
        folder = Folder(self)
        folder.write("a.bin", mouselog.encode(largest_records()))
        folder.write("b.bin", mouselog.encode([(t, vy, vx) for t, vx, vy in largest_records()]))
        rows = largest_reports()
        folder.write("c.reports.csv", reports_bytes(rows))
        folder.write("d.reports.csv", reports_bytes([(t, -dy, dx) for t, dx, dy in rows]))
        names = ["a.bin", "b.bin", "c.reports.csv", "d.reports.csv"]
        code, _, err = run(["--html", "page.html", "--cpi", "3200", *names], folder.path)
        self.assertEqual((code, err), (0, ""))
        size = len(folder.read("page.html"))
        self.assertLess(size, 1_000_000)
        page = folder.read("page.html").decode()
        self.assertIn(">interval (\u00b5s)<", page)  # a reports file is drawn in microseconds
        png = os.path.join(folder.path, "page.png")
        screenshot(folder.file("page.html"), png, height=2000)
        _, _, pixels = ppm_pixels(png)
        self.assertNotEqual(pixels.count(pixels[:3]) * 3, len(pixels), "the screenshot is blank")

    def test_refusals(self):
        folder, names = self.folder_of_four()
        code, out, err = run(["--csv", "rows.csv", *names[:2]], folder.path)
        self.assertEqual((code, out), (2, ""))
        self.assertTrue(err.startswith("mousestat: --csv writes the rows of one input; 2 inputs "
                                       "are given\n"), err)
        code, out, err = run(names + ["typical.bin"], folder.path)
        self.assertEqual((code, out), (2, ""))
        self.assertTrue(err.startswith("mousestat: at most 4 inputs, not 5\n"), err)
        code, out, err = run(["typical.bin", "missing.bin"], folder.path)
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, "mousestat: cannot open missing.bin: No such file or directory\n")
        self.assertEqual(folder.names(), sorted(names))


class Stretch(unittest.TestCase):
    def test_figures_of_a_stretch_are_those_of_the_cut_log(self):
        records = mouselog.typical_records()  # 8 ms to about 32 s, with rests
        rows = [(1000 * t + (t * 13) % 200, vx, vy) for t, vx, vy in records]
        cases = [(["--from", "5000", "--to", "12000"], 5000, 12000),
                 (["--from", "20000"], 20000, 1 << 40),
                 (["--to", "3001"], -(1 << 40), 3001),
                 (["--from", "%d" % records[10][0], "--to", "%d" % records[20][0]],
                  records[10][0], records[20][0])]
        for args, start, end in cases:
            with self.subTest(args=args):
                folder = Folder(self)
                folder.write("whole.bin", mouselog.encode(records))
                folder.write("cut.bin", mouselog.encode(
                    [r for r in records if start <= r[0] < end]))
                folder.write("whole.csv", reports_bytes(rows))
                folder.write("cut.csv", reports_bytes(
                    [r for r in rows if start * 1000 <= r[0] < end * 1000]))
                for whole, cut in (("whole.bin", "cut.bin"), ("whole.csv", "cut.csv")):
                    code, stretched, err = run(["--json", "--cpi", "400", *args, whole],
                                               folder.path)
                    self.assertEqual((code, err), (0, ""))
                    code, alone, err = run(["--json", "--cpi", "400", cut], folder.path)
                    self.assertEqual((code, err), (0, ""))
                    self.assertEqual(without_file(json.loads(stretched)),
                                     without_file(json.loads(alone)))
                # Every form keeps to the stretch: the rows, and the page's time axis.
                code, _, err = run(["--csv", "rows.csv", "--html", "page.html", *args,
                                    "whole.bin"], folder.path)
                self.assertEqual((code, err), (0, ""))
                code, _, err = run(["--csv", "cut.rows.csv", "cut.bin"], folder.path)
                self.assertEqual(folder.read("rows.csv"), folder.read("cut.rows.csv"))
                code, text, _ = run([*args, "whole.bin"], folder.path)
                self.assertIn("  stretch ", text)

    def test_a_stretch_without_a_record_names_the_input(self):
        folder = Folder(self)
        folder.write("a.bin", mouselog.encode([(10, 1, 1), (20, 1, 1), (900, 1, 1)]))
        folder.write("b.bin", mouselog.encode([(30, 1, 1), (40, 1, 1)]))
        folder.write("c.csv", reports_bytes([(99_999, 1, 1), (901_000, 1, 1)]))
        for inputs, message in (
                (["a.bin", "b.bin"], "mousestat: b.bin: no record from 100 ms to 901 ms\n"),
                (["a.bin", "c.csv"], "mousestat: c.csv: no report from 100 ms to 901 ms\n")):
            code, out, err = run(["--from", "100", "--to", "901", "--html", "page.html",
                                  *inputs], folder.path)
            self.assertEqual((code, out, err), (1, "", message))
        self.assertEqual(folder.names(), ["a.bin", "b.bin", "c.csv"])


class Speed(unittest.TestCase):
    def test_known_speeds_in_counts_and_metres(self):
        folder = Folder(self)
        # 10 counts each ms for 2 s; the same motion at 8,000 Hz in a reports
        # file and at 1,000 Hz in a log.
        folder.write("line.bin", mouselog.encode([(t, 10, 0) for t in range(2000)]))
        folder.write("slow.bin", mouselog.encode([(t, 8, -8) for t in range(1, 3001)]))
        folder.write("fast.csv", reports_bytes([(125 * i, 1, -1) for i in range(24000)]))
        code, out, err = run(["--json", "--dpi", "1000", "line.bin"], folder.path)
        self.assertEqual((code, err), (0, ""))
        movement = json.loads(out)["movement"]
        self.assertEqual(movement["distance_counts"], 20000)
        self.assertAlmostEqual(movement["peak_counts_per_s"], 10000, places=6)
        self.assertAlmostEqual(movement["mean_counts_per_s"], 10000, places=6)
        self.assertAlmostEqual(movement["distance_m"], 0.508, places=12)
        self.assertAlmostEqual(movement["peak_m_per_s"], 0.254, places=12)
        self.assertAlmostEqual(movement["mean_m_per_s"], 0.254, places=12)
        self.assertEqual((movement["net_x_counts"], movement["net_y_counts"]), (20000, 0))
        self.assertEqual(movement["cpi"], 1000)
        code, out, _ = run(["--cpi", "1000", "line.bin"], folder.path)
        self.assertRegex(out, r"\n  peak speed \(in/s\) +10\.0\n")
        self.assertRegex(out, r"\n  peak speed \(m/s\) +0\.254\n")

        code, out, err = run(["--json", "slow.bin", "fast.csv"], folder.path)
        self.assertEqual((code, err), (0, ""))
        slow, fast = (o["movement"] for o in json.loads(out))
        for key in ("peak_counts_per_s", "mean_counts_per_s"):
            self.assertAlmostEqual(slow[key], 8000 * 2 ** 0.5, places=6)
            self.assertAlmostEqual(fast[key], slow[key], places=6)
        for key in ("cpi", "distance_m", "peak_m_per_s", "mean_m_per_s"):
            self.assertIsNone(slow[key])


if __name__ == "__main__":
    unittest.main()
