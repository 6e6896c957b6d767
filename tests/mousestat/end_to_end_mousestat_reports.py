"""The real native mousestat on reports files in temporary folders: the
polling period of an 8,000 Hz mouse and of a 1,000 Hz one with jitter, its
JSON against figures computed here from their definitions, its CSV read
back, its text, the polling object of logs beside their old keys, and each
malformed file refused with its line and nothing written."""

import csv
import io
import json
import math
import os
import random
import re
import subprocess
import time
import unittest
import xml.etree.ElementTree as ElementTree

import mouselog
from end_to_end_native import Folder
from mousestat_text import flat, text_env

STAT = os.environ["MOUSESTAT"]
LOG_KEYS = {"file", "records", "last_time_ms", "polling_interval_ms", "histogram_ms", "longer",
            "steps_back", "rests", "longest_interval_ms", "interval_ms", "reports_per_second",
            "nearest_standard_hz", "vx", "vy"}
POLLING_KEYS = {"period_us", "period_band_us", "rate_hz", "rate_band_hz", "fit", "fit_tolerance_us",
                "nearest_standard_hz", "closest_standard_hz", "closest_standard_off_percent",
                "jitter_us", "jitter_max_us", "grid_us", "schedule", "intervals", "verdict",
                "source"}


def reports_file(reports, metadata=(), line_end="\n", bom=False):
    """reports: (time_us, dx, dy) tuples -> the bytes of a reports file."""
    lines = ["# mousewav-reports 1", "# program: mouserec 1.1.0", "# device: Test \x1b Mouse",
             "# clock: CLOCK_MONOTONIC", "# started:"]
    lines += ["# %s: %s" % item for item in metadata]
    lines.append("time_us,dx,dy")
    lines += ["%d,%d,%d" % report for report in reports]
    text = line_end.join(lines) + line_end
    return (b"\xef\xbb\xbf" if bom else b"") + text.encode()


def moved_slowly(period_us, count, jitter_us, seed, most_polls=3):
    """A mouse polled every period_us that reports in one poll of 1 to
    most_polls, at random, each stamp off by up to jitter_us."""
    rng = random.Random(seed)
    reports = []
    poll = 0
    for k in range(count):
        poll += rng.randint(1, most_polls)
        t = poll * period_us + rng.randint(-jitter_us, jitter_us)
        reports.append((t, k % 9 - 4, 2 - k % 5))
    return reports


def run(args, cwd):
    done = subprocess.run([STAT, *args], cwd=cwd, capture_output=True, timeout=60,
                          env=text_env())
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode()


def expected_figures(reports):
    """The figures of a reports file, straight from their definitions."""
    times = [t for t, _, _ in reports]
    steps = [b - a for a, b in zip(times, times[1:])]
    intervals = [d for d in steps if d >= 0]
    moving = sorted(d for d in intervals if 0 < d <= 100_000)
    shared = intervals.count(0)
    n = len(moving)

    def rank(p):
        return moving[math.ceil(p * n / 100) - 1] if n else None

    mean = sum(moving) / n if n else None
    return {
        "reports": len(reports),
        "first_time_us": times[0],
        "last_time_us": times[-1],
        "intervals": len(intervals),
        "shared_stamps": shared,
        "steps_back": sum(1 for d in steps if d < 0),
        "rests": sum(1 for d in intervals if d > 100_000),
        "longest_interval_us": max(intervals, default=0),
        "interval_us": {
            "count": n, "mean": mean,
            "stdev": math.sqrt(sum((d - mean) ** 2 for d in moving) / n) if n else None,
            "median": rank(50), "p95": rank(95), "p99": rank(99),
            "min": moving[0] if n else None, "max": moving[-1] if n else None},
        "reports_per_second": 1e6 * (n + shared) / sum(moving) if sum(moving) else None,
        "vx": {"sum": sum(r[1] for r in reports), "min": min(r[1] for r in reports),
               "max": max(r[1] for r in reports)},
        "vy": {"sum": sum(r[2] for r in reports), "min": min(r[2] for r in reports),
               "max": max(r[2] for r in reports)},
    }


class PollingPeriod(unittest.TestCase):
    def polling_of(self, data, name="mouse.reports.csv"):
        folder = Folder(self)
        folder.write(name, data)
        code, out, err = run(["--json", name], folder.path)
        self.assertEqual((code, err), (0, ""))
        got = json.loads(out)
        self.assertEqual(set(got["polling"]), POLLING_KEYS)
        return got

    def test_an_8000_hz_mouse_and_a_1000_hz_one_with_jitter(self):
        cases = [
            ("8,000 Hz moved slowly", moved_slowly(125, 32_000, 6, seed=8), 8000, 125),
            ("1,000 Hz with jitter of 80 us", moved_slowly(1000, 5000, 80, seed=1), 1000, 1000),
            ("125 Hz", moved_slowly(8000, 2000, 200, seed=3), 125, 8000),
        ]
        for what, reports, rate, period in cases:
            with self.subTest(what):
                got = self.polling_of(reports_file(reports))
                polling = got["polling"]
                self.assertEqual(polling["verdict"], "measured")
                self.assertEqual(polling["nearest_standard_hz"], rate)
                self.assertAlmostEqual(polling["period_us"], period, delta=period * 0.02)
                self.assertAlmostEqual(polling["rate_hz"], rate, delta=rate * 0.02)
                self.assertGreater(polling["fit"], 0.9)
                # The hand's pace is not the rate: about one poll in two.
                self.assertLess(got["reports_per_second"], 0.7 * rate)

    def test_a_period_that_is_no_usb_standard(self):
        got = self.polling_of(reports_file(moved_slowly(12_000, 600, 300, seed=4, most_polls=1)))
        self.assertEqual(got["polling"]["verdict"], "measured")
        self.assertAlmostEqual(got["polling"]["rate_hz"], 83.33, delta=2)
        self.assertIsNone(got["polling"]["nearest_standard_hz"])
        folder = Folder(self)
        folder.write("ps2.reports.csv",
                     reports_file(moved_slowly(12_000, 600, 300, seed=4, most_polls=1)))
        code, out, _ = run(["ps2.reports.csv"], folder.path)
        self.assertEqual(code, 0)
        out = flat(out)
        self.assertIn("is not a USB standard rate (125, 250, 500, 1000, 2000, 4000 or 8000 Hz): "
                      "no standard period lies in its band widened by 0.2 %", out)
        self.assertIn("PS/2, Bluetooth or a wireless link give such rates.", out)
        self.assertRegex(out, r" polling 8\d\.\d Hz \(period 1\d{4}\.\d us \+/- "
                              r"\d+\.\d, jitter \d+ us\), not a USB standard rate: the "
                              r"nearest, 125 Hz, is \d+\.\d % off ")

    def test_logs_keep_their_keys_and_get_the_polling_object(self):
        folder = Folder(self)
        steady = [(t, 1, -1) for t in range(1, 3001)]
        folder.write("steady.bin", mouselog.encode(steady))
        code, out, err = run(["--json", "steady.bin"], folder.path)
        self.assertEqual((code, err), (0, ""))
        got = json.loads(out)
        self.assertEqual(set(got), LOG_KEYS | {"reports_file", "kind", "polling", "movement"})
        self.assertEqual(got["kind"], "mouse_log")
        self.assertEqual(got["polling_interval_ms"], 1)
        self.assertEqual(got["nearest_standard_hz"], 1000)
        self.assertEqual(got["polling"]["nearest_standard_hz"], 1000)

        # 1,000 Hz with jitter across the edges of milliseconds: intervals of
        # 0, 1 and 2 ms, which the log cannot tell from a faster mouse.
        rng = random.Random(2)
        jittery = [(t, 1, 1) for t in sorted((1000 * k + rng.randint(-150, 150)) // 1000
                                             for k in range(1, 3000))]
        folder.write("jitter.bin", mouselog.encode(jittery))
        code, out, _ = run(["--json", "jitter.bin"], folder.path)
        self.assertEqual(json.loads(out)["polling"]["verdict"], "log_cannot_tell")
        self.assertIsNone(json.loads(out)["polling"]["period_us"])
        code, out, _ = run(["jitter.bin"], folder.path)
        self.assertEqual(code, 0)
        self.assertTrue(out.startswith("mouse log jitter.bin\n\npolling unknown: the log's "
                                       "milliseconds cannot tell (see below)\n\n"), out)
        out = flat(out)
        self.assertIn("cannot tell the polling period", out)
        self.assertIn("The reports file that mouserec writes beside the log", out)
        self.assertIn("two reports within one millisecond tick, which a mouse faster than "
                      "1,000 Hz and jitter at 1,000 Hz both give", out)
        self.assertIn("its 0 ms intervals are two reports within one millisecond tick", out)

        # 125 Hz with jitter floored to 7, 8 and 9 ms, as older mouserecs
        # wrote it: a period of 3 ms or more shows through the floors.
        folder.write("mouse.bin", mouselog.encode(mouselog.typical_records(count=2000)))
        code, out, _ = run(["--json"], folder.path)
        polling = json.loads(out)["polling"]
        self.assertEqual(polling["verdict"], "measured")
        self.assertEqual(polling["nearest_standard_hz"], 125)
        self.assertLessEqual(polling["period_band_us"][0], 8000)
        self.assertGreaterEqual(polling["period_band_us"][1], 8000)
        code, out, _ = run([], folder.path)
        self.assertNotIn("cannot tell", out)
        self.assertNotIn("faster than 1,000 Hz", out)
        self.assertRegex(out, r"\n  reports per second +\d+\.\d+ while moving\n")


def log_of(reports, merge):
    """The records mouserec makes of reports: each report's time since the
    first rounded to the nearest millisecond, a half up; with merge, the
    reports of one such millisecond added into one record."""
    first = reports[0][0]
    records = []
    for t, dx, dy in reports:
        ms = (t - first + 500) // 1000
        if merge and records and records[-1][0] == ms:
            _, vx, vy = records[-1]
            records[-1] = (ms, max(-32768, min(32767, vx + dx)), max(-32768, min(32767, vy + dy)))
        else:
            records.append((ms, dx, dy))
    return records


class BesideItsReportsFile(unittest.TestCase):
    """A log whose reports file stands beside it, by the name mouserec gives
    it: the figures come from the file where the log cannot tell them or
    was merged, and the file is named wherever they do."""

    def test_a_log_and_the_reports_file_beside_it(self):
        fast = moved_slowly(125, 8000, 5, seed=21, most_polls=1)       # 8,000 Hz, every poll
        slow = moved_slowly(125, 8000, 5, seed=22, most_polls=5)       # 8,000 Hz moved slowly
        merged = log_of(fast, merge=True)
        # name of the log, its records, the file beside it (or None), and
        # what the polling object says: verdict, nearest standard rate, source.
        cases = [
            ("merged, file beside", "mouse.bin", merged,
             ("mouse.reports.csv", fast, [("merge", "yes"), ("records", len(merged))]),
             ("merged", 8000, "mouse.reports.csv")),
            ("merged, no file", "mouse.bin", merged, None, ("measured", 1000, "mouse.bin")),
            ("merged, a file of another log", "mouse.bin", merged,
             ("mouse.reports.csv", fast, [("merge", "yes"), ("records", len(merged) + 1)]),
             ("measured", 1000, "mouse.bin")),
            ("cannot tell, an older file without records", "take2", log_of(slow, merge=False),
             ("take2.reports.csv", slow, [("merge", "no")]),
             ("measured", 8000, "take2.reports.csv")),
            ("cannot tell, a file of other rows", "take2", log_of(slow, merge=False),
             ("take2.reports.csv", slow[:-1], [("merge", "no")]),
             ("log_cannot_tell", None, "take2")),
        ]
        for what, name, records, beside, (verdict, standard, source) in cases:
            with self.subTest(what):
                folder = Folder(self)
                folder.write(name, mouselog.encode(records))
                if beside:
                    folder.write(beside[0], reports_file(beside[1], beside[2]))
                code, out, _ = run(["--json", name], folder.path)
                self.assertEqual(code, 0)
                got = json.loads(out)
                polling = got["polling"]
                self.assertEqual(polling["verdict"], verdict)
                self.assertEqual(polling["nearest_standard_hz"], standard)
                self.assertEqual(polling["source"], source)
                matched = beside[0] if beside and source != name else None
                if matched:
                    self.assertEqual(got["reports_file"], matched)
                    low, high = polling["period_band_us"]
                    self.assertLessEqual(low, 125)
                    self.assertGreaterEqual(high, 125)
                    self.assertIsNotNone(polling["jitter_us"])
                code, text, _ = run([name], folder.path)
                self.assertEqual(code, 0)
                text = flat(text)
                if matched:
                    self.assertRegex(text, r" polling 8000 Hz \(period 125\.\d .*, from %s "
                                     % re.escape(matched))
                if verdict == "merged":
                    self.assertIn("This log was recorded with --merge, as its reports file "
                                  "mouse.reports.csv says", text)
                if verdict == "measured" and standard == 1000:
                    self.assertIn("a log alone cannot show that it was merged", text)
                if verdict == "measured" and matched:
                    self.assertIn("its figures come from the reports file beside it, "
                                  "take2.reports.csv", text)


class Figures(unittest.TestCase):
    def test_json_against_the_definitions(self):
        batched = [(2000 * (k // 3), 1, 0) for k in range(300)]
        cases = {
            "8,000 Hz": moved_slowly(125, 4000, 6, seed=5),
            "batched by three": batched,
            "negative times, a rest, steps back": [(-250, 3, -1), (0, 1, 1), (998, 2, 0),
                                                   (300_000, 1, 1), (299_000, 5, 5),
                                                   (299_125, 1, 1)],
            "a single report": [(7, -5, 9)],
        }
        for what, reports in cases.items():
            with self.subTest(what):
                folder = Folder(self)
                folder.write("r.csv", reports_file(reports, [("gap_at_us", 998),
                                                             ("dropped_gaps", 1)]))
                code, out, err = run(["--json", "r.csv"], folder.path)
                self.assertEqual((code, err), (0, ""))
                got = json.loads(out)
                want = expected_figures(reports)
                for key, value in want.items():
                    if key == "interval_us":
                        for k, v in value.items():
                            if isinstance(v, float):
                                self.assertAlmostEqual(got[key][k], v, places=6, msg=k)
                            else:
                                self.assertEqual(got[key][k], v, k)
                    elif isinstance(value, float):
                        self.assertAlmostEqual(got[key], value, places=6, msg=key)
                    else:
                        self.assertEqual(got[key], value, key)
                self.assertEqual(got["kind"], "reports_file")
                self.assertEqual(got["file"], "r.csv")
                self.assertEqual(got["format_version"], 1)
                self.assertEqual(got["gaps_at_us"], [998])
                self.assertEqual(got["dropped_gaps"], 1)
                self.assertEqual(got["metadata"]["device"], "Test \x1b Mouse")
                self.assertIsNone(got["metadata"]["started"])
                histogram = got["histogram_us"]
                self.assertLessEqual(histogram["start_us"], want["interval_us"]["min"] or 0)
                self.assertEqual(histogram["longer_from_us"], histogram["start_us"]
                                 + histogram["bin_width_us"] * len(histogram["counts"]))
                self.assertEqual(sum(histogram["counts"]) + histogram["longer"]
                                 + histogram["shared_stamps"], want["intervals"])
                self.assertLessEqual(len(histogram["counts"]), 26)

    def test_crlf_and_a_byte_order_mark_read_the_same(self):
        reports = moved_slowly(1000, 500, 80, seed=7)
        outputs = []
        for data in (reports_file(reports), reports_file(reports, line_end="\r\n", bom=True)):
            folder = Folder(self)
            folder.write("r.csv", data)
            code, out, err = run(["--json", "r.csv"], folder.path)
            self.assertEqual((code, err), (0, ""))
            outputs.append(out)
        self.assertEqual(outputs[0], outputs[1])

    def test_csv_and_text(self):
        folder = Folder(self)
        reports = moved_slowly(125, 300, 6, seed=9) + [(10, 4, -4)]
        folder.write("r.csv", reports_file(reports))
        code, out, err = run(["--csv", "rows.csv", "--html", "page.html", "r.csv"], folder.path)
        self.assertEqual((code, err), (0, ""))
        page = folder.read("page.html").decode()
        self.assertIn("<h1>Reports file r.csv</h1>", page)
        self.assertNotIn("\x1b", page)
        svgs = re.findall(r"<svg\b.*?</svg>", page, re.S)
        # movement, interval, speed, histogram, jitter over time and by size, path
        self.assertEqual(len(svgs), 7)
        for svg in svgs[1], svgs[3]:
            texts = [t.text for t in ElementTree.fromstring(svg).iter(
                "{http://www.w3.org/2000/svg}text")]
            self.assertIn("interval (\u00b5s)", texts)
        rows = list(csv.reader(io.StringIO(folder.read("rows.csv").decode(), newline="")))
        self.assertEqual(rows[0], ["index", "time_us", "dx", "dy", "interval_us"])
        self.assertEqual(len(rows), len(reports) + 1)
        previous = None
        for index, (row, (t, dx, dy)) in enumerate(zip(rows[1:], reports)):
            interval = "" if previous is None else str(t - previous)
            self.assertEqual(row, [str(index), str(t), str(dx), str(dy), interval])
            previous = t
        self.assertTrue(out.startswith("reports file r.csv\n\npolling "), out)
        self.assertRegex(out, r"\n  polling rate +\d+\.\d Hz \(a period of \d+\.\d us\)\n")
        self.assertRegex(out, r"\n  standard rate +8000 Hz\n")
        self.assertIn("Test \\x1b Mouse", out)
        self.assertNotIn("\x1b", out)
        self.assertRegex(out, r"\nintervals by length \(299 in all; bins of \d+ us; the last "
                              r"bar: \d+ us or longer\)\n")
        self.assertEqual(folder.names(), ["page.html", "r.csv", "rows.csv"])


class Metadata(unittest.TestCase):
    def test_metadata_up_to_its_limits_is_read_whole(self):
        # As many gap lines as a recording places, 30,000 of them the most a
        # file takes, as many lines of keys as are kept, and the longest
        # line of a key: read in time in proportion to them.
        gaps = [("gap_at_us", str(125 * k)) for k in range(65_536)]
        keys = [("key_%d" % k, "v%d" % k) for k in range(4_096 - 5)]
        longest = ("device_id", "x" * (4_096 - len("# device_id: ")))
        cases = [("30,000 gap lines", gaps[:30_000], 30_000, 0),
                 ("the limits", gaps + keys + [longest], 65_536, len(keys))]
        for what, metadata, gap_count, key_count in cases:
            with self.subTest(what):
                folder = Folder(self)
                folder.write("r.csv", reports_file([(0, 1, 1), (125, 1, 1)], metadata))
                started = time.monotonic()
                code, out, err = run(["--json", "r.csv"], folder.path)
                self.assertLess(time.monotonic() - started, 10)
                self.assertEqual((code, err), (0, ""))
                got = json.loads(out)
                self.assertEqual(got["gaps_at_us"], [125 * k for k in range(gap_count)])
                # The twelve keys the format names, and the others in the file.
                self.assertEqual(len(got["metadata"]), 12 + key_count)
                if key_count:
                    self.assertEqual(got["metadata"]["key_4090"], "v4090")
                    self.assertEqual(got["metadata"]["device_id"], longest[1])


class Failures(unittest.TestCase):
    def test_malformed_files_are_refused_with_their_line(self):
        good = reports_file([(0, 1, 1), (125, 1, 1)]).decode()
        cases = [
            ("a row of two numbers", good + "250,1\n",
             "line 9: a row is three whole numbers, time_us,dx,dy; this is \"250,1\""),
            ("a missing header row", good.replace("time_us,dx,dy\n", ""),
             "line 6: the header row \"time_us,dx,dy\" is missing; this is \"0,1,1\""),
            ("an unknown version", good.replace("reports 1", "reports 3"),
             "line 1: version 3 of the reports format is not one this mousestat reads (it "
             "reads version 1)"),
            ("a time with a fraction", good.replace("125,1,1", "125.5,1,1"),
             "line 8: the time \"125.5\" is not a whole number of microseconds"),
            ("a value beyond 64 bits", good.replace("125,1,1", "125,1,99999999999999999999"),
             "line 8: the dy value \"99999999999999999999\" does not fit 64 bits"),
            ("CR LF and a byte-order mark", "\ufeff" + good.replace("\n", "\r\n") + "9,x,0\r\n",
             "line 9: a row is three whole numbers, time_us,dx,dy; this is \"9,x,0\""),
        ]
        # Past the metadata's limits, in lines after the five of reports_file.
        gaps = [("gap_at_us", str(k)) for k in range(65_537)]
        keys = [("key_%d" % k, "v") for k in range(4_093)]
        cases += [
            ("more gap lines than a recording places",
             reports_file([(0, 1, 1), (125, 1, 1)], gaps).decode(),
             "line %d: more than 65,536 gap_at_us lines, more than a recording places"
             % (5 + 65_537)),
            ("more lines of keys than a reports file has",
             reports_file([(0, 1, 1), (125, 1, 1)], keys).decode(),
             "line %d: more than 4,096 lines of keys, more than a reports file has" % (5 + 4_093)),
            ("a line of a key longer than a reports file has",
             reports_file([(0, 1, 1)], [("batched", "0"), ("device_id", "x" * 4_090)]).decode(),
             "line 7: a line of a key longer than 4,096 bytes, longer than a reports file has"),
        ]
        for what, text, why in cases:
            for form in ([], ["--json"]):
                with self.subTest(what, form=form):
                    folder = Folder(self)
                    folder.write("r.csv", text.encode())
                    folder.write("page.html", b"old page")
                    code, out, err = run(form + ["--csv", "rows.csv", "--html", "page.html",
                                                 "r.csv"], folder.path)
                    self.assertEqual((code, out, err), (1, "", "mousestat: r.csv: " + why + "\n"))
                    self.assertEqual(folder.names(), ["page.html", "r.csv"])
                    self.assertEqual(folder.read("page.html"), b"old page")


if __name__ == "__main__":
    unittest.main()
