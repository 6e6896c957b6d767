"""The real native mousestat in temporary folders: its JSON against figures
computed here independently, its CSV read back, its page escaped, small,
well-formed and drawn by headless Chromium, and its failures."""

import csv
import io
import json
import math
import os
import re
import resource
import shutil
import signal
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import mouselog
from end_to_end_native import Folder
from mousestat_text import flat, text_env

STAT = os.environ["MOUSESTAT"]
CHROMIUM = os.environ.get("MOUSESTAT_CHROMIUM", "/usr/bin/chromium")
ARTIFACTS = os.environ.get("MOUSESTAT_ARTIFACTS")
STANDARD_RATES = (125, 250, 500, 1000, 2000, 4000, 8000)
NAMED_KEYS = {"file", "records", "last_time_ms", "polling_interval_ms", "histogram_ms", "longer",
              "steps_back", "rests", "longest_interval_ms", "interval_ms", "reports_per_second",
              "nearest_standard_hz", "vx", "vy"}
# Added beside them: the reports file beside the log (null where none
# matches), the kind of input, the polling period and the movement.
ADDED_KEYS = {"reports_file", "kind", "polling", "movement"}


def polling_interval(times):
    """mousewav's figure: the most frequent of 1 to 15 ms between stamps,
    the first from time 0, 0 ms counted as 1, the shorter one on a tie."""
    steps = [b - a for a, b in zip([0] + times, times)]
    counts = [sum(1 for d in steps if max(d, 1) == k and d >= 0) for k in range(16)]
    return max(range(1, 16), key=lambda k: (counts[k], -k))


def expected_figures(records, file):
    """The figures, straight from their definitions."""
    times = [t for t, _, _ in records]
    steps = [b - a for a, b in zip(times, times[1:])]
    intervals = [d for d in steps if d >= 0]
    moving = sorted(d for d in intervals if d <= 100)
    n = len(moving)

    def rank(p):
        return moving[math.ceil(p * n / 100) - 1] if n else None

    mean = sum(moving) / n if n else None
    rate = 1000 * n / sum(moving) if n and sum(moving) else None
    nearest = (min(STANDARD_RATES, key=lambda s: max(rate / s, s / rate))
               if rate is not None else None)
    return {
        "file": file,
        "records": len(records),
        "last_time_ms": times[-1],
        "polling_interval_ms": polling_interval(times),
        "histogram_ms": [intervals.count(d) for d in range(16)],
        "longer": sum(1 for d in intervals if d > 15),
        "steps_back": sum(1 for d in steps if d < 0),
        "rests": sum(1 for d in intervals if d > 100),
        "longest_interval_ms": max(intervals, default=0),
        "interval_ms": {
            "mean": mean,
            "stdev": math.sqrt(sum((d - mean) ** 2 for d in moving) / n) if n else None,
            "median": rank(50), "p95": rank(95), "p99": rank(99)},
        "reports_per_second": rate,
        "nearest_standard_hz": nearest,
        "vx": {"sum": sum(r[1] for r in records), "min": min(r[1] for r in records),
               "max": max(r[1] for r in records)},
        "vy": {"sum": sum(r[2] for r in records), "min": min(r[2] for r in records),
               "max": max(r[2] for r in records)},
    }


def largest_records():
    """32,768 records, every 2 ms, with some reports in one millisecond."""
    records = []
    t = 0
    for i in range(32768):
        records.append((t, (i * 7) % 81 - 40, 30 - (i * 3) % 61))
        t += 0 if i % 97 == 0 else 2
    return records


def run(args, cwd, **kwargs):
    kwargs.setdefault("env", text_env())
    done = subprocess.run([STAT, *args], cwd=cwd, capture_output=True, timeout=60, **kwargs)
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode()


def svgs_of(page):
    return re.findall(r"<svg\b.*?</svg>", page, re.S)


def ppm_pixels(png_path):
    """The pixels of a PNG as bytes of RGB, by netpbm's pngtopnm."""
    pnm = subprocess.run(["pngtopnm", png_path], capture_output=True, check=True,
                         timeout=60).stdout
    magic, width, height, maxval, pixels = pnm.split(maxsplit=4)
    if magic != b"P6" or maxval != b"255":
        raise AssertionError("unexpected PNM from pngtopnm: %r" % magic)
    return int(width), int(height), pixels


def screenshot(page_path, png_path, height=1800):
    """Headless Chromium draws the page at 1000 pixels wide into png_path."""
    for tool in (CHROMIUM, "pngtopnm"):
        if shutil.which(tool) is None:
            raise RuntimeError("the page test needs %s; run scripts/install-deps.sh report" % tool)
    with tempfile.TemporaryDirectory(prefix="mousestat-chromium-") as profile:
        command = [CHROMIUM, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--user-data-dir=" + profile, "--hide-scrollbars",
                   "--window-size=1000,%d" % height, "--screenshot=" + png_path,
                   "file://" + os.path.abspath(page_path)]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")  # Chromium refuses root otherwise
        done = subprocess.run(command, capture_output=True, timeout=120)
    if done.returncode != 0 or not os.path.isfile(png_path):
        raise AssertionError("chromium drew nothing:\n" + done.stderr.decode(errors="replace"))


class Figures(unittest.TestCase):
    def assert_figures(self, got, want):
        self.assertEqual(set(got), NAMED_KEYS | ADDED_KEYS)
        self.assertEqual(got["kind"], "mouse_log")
        for key in NAMED_KEYS - {"interval_ms", "reports_per_second"}:
            self.assertEqual(got[key], want[key], key)
        for key in ("mean", "stdev"):
            if want["interval_ms"][key] is None:
                self.assertIsNone(got["interval_ms"][key], key)
            else:
                self.assertAlmostEqual(got["interval_ms"][key], want["interval_ms"][key],
                                       places=12, msg=key)
        for key in ("median", "p95", "p99"):
            self.assertEqual(got["interval_ms"][key], want["interval_ms"][key], key)
        if want["reports_per_second"] is None:
            self.assertIsNone(got["reports_per_second"])
        else:
            self.assertAlmostEqual(got["reports_per_second"], want["reports_per_second"],
                                   places=9)

    def test_json_of_several_logs(self):
        logs = {
            "typical": mouselog.typical_records(),
            "largest": largest_records(),
            "single": [(7, -5, 9)],
            "steps back": [(10, 1, 2), (20, 3, 4), (15, 5, 6), (25, 7, 8), (5, -9, -9), (6, 0, 0)],
            "8 per ms": [(1 + i // 8, 1, -1) for i in range(800)],
            "rests only": [(0, 1, 1), (200, 2, 2), (400, 3, 3)],
            "far ends": [(0, 32767, -32768), (65535, 32767, -32768), (65535, -32768, 32767)],
        }
        for name, records in logs.items():
            with self.subTest(log=name):
                folder = Folder(self)
                folder.write("some log.bin", mouselog.encode(records))
                code, out, err = run(["--json", "some log.bin"], folder.path)
                self.assertEqual((code, err), (0, ""))
                self.assert_figures(json.loads(out), expected_figures(records, "some log.bin"))
                self.assertEqual(folder.names(), ["some log.bin"])

    def test_default_log_and_text_summary(self):
        folder = Folder(self)
        records = mouselog.typical_records()
        folder.write("mouse.bin", mouselog.encode(records))
        code, out, err = run([], folder.path)
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(out.startswith("mouse log mouse.bin\n"), out)
        self.assertRegex(out, r"\n  reports +2000\n")
        self.assertRegex(out, r"\n  mousewav's interval +8 ms\n")
        self.assertRegex(out, r"\n     8 ms +\d+ +\d+\.\d % +#{40}\n")
        code, out_json, _ = run(["--json"], folder.path)
        self.assertEqual(json.loads(out_json)["file"], "mouse.bin")

    def test_partial_record_is_said_on_standard_error(self):
        folder = Folder(self)
        records = mouselog.typical_records(count=50)
        folder.write("mouse.bin", mouselog.encode(records) + b"\x01\x02\x03")
        code, out, err = run(["--json"], folder.path)
        self.assertEqual(code, 0)
        self.assertEqual(err, "mousestat: mouse.bin: the last 3 bytes are not a whole record "
                              "and are ignored\n")
        self.assert_figures(json.loads(out), expected_figures(records, "mouse.bin"))

    def test_more_than_one_report_in_a_millisecond_is_said(self):
        folder = Folder(self)
        folder.write("fast.bin", mouselog.encode([(1 + i // 8, 1, -1) for i in range(800)]))
        code, out, _ = run(["fast.bin"], folder.path)
        self.assertEqual(code, 0)
        self.assertIn("700 of the 799 intervals (87.6 %) are 0 ms: two reports within one "
                      "millisecond tick, which a mouse faster than 1,000 Hz and jitter at "
                      "1,000 Hz both give; the reports file of the recording tells them apart. "
                      "mousewav's polling interval counts each of them as 1 ms.", flat(out))


class Files(unittest.TestCase):
    def test_csv_reads_back(self):
        folder = Folder(self)
        records = mouselog.typical_records(count=300) + [(100, 4, -4), (100, 0, 0)]
        folder.write("mouse.bin", mouselog.encode(records))
        folder.write("rows.csv", b"old rows")
        code, out, err = run(["--json", "--csv", "rows.csv"], folder.path)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(json.loads(out)["records"], len(records))
        rows = list(csv.reader(io.StringIO(folder.read("rows.csv").decode(), newline="")))
        self.assertEqual(rows[0], ["index", "time_ms", "vx", "vy", "interval_ms"])
        self.assertEqual(len(rows), len(records) + 1)
        previous = None
        for index, (row, (t, vx, vy)) in enumerate(zip(rows[1:], records)):
            interval = "" if previous is None else str(t - previous)
            self.assertEqual(row, [str(index), str(t), str(vx), str(vy), interval])
            previous = t
        self.assertEqual(rows[-2][4][0], "-")  # the step back to 100 ms
        self.assertEqual(folder.names(), ["mouse.bin", "rows.csv"])

    def test_page_escapes_a_name_with_markup(self):
        folder = Folder(self)
        name = "a<b>&c\"d'e.bin"
        folder.write(name, mouselog.encode(mouselog.typical_records(count=200)))
        code, _, err = run(["--html", "page.html", name], folder.path)
        self.assertEqual((code, err), (0, ""))
        page = folder.read("page.html").decode()
        self.assertNotIn("a<b>", page)
        self.assertNotIn("&c\"", page)
        self.assertIn("<title>mousestat: a&lt;b&gt;&amp;c&quot;d&#39;e.bin</title>", page)
        self.assertIn("<h1>Mouse log a&lt;b&gt;&amp;c&quot;d&#39;e.bin</h1>", page)

    def test_page_of_the_largest_log(self):
        folder = Folder(self)
        folder.write("mouse.bin", mouselog.encode(largest_records()))
        code, _, err = run(["--html", "page.html", "--csv", "rows.csv"], folder.path)
        self.assertEqual((code, err), (0, ""))
        page_bytes = folder.read("page.html")
        self.assertLess(len(page_bytes), 1_000_000)
        page = page_bytes.decode()
        self.assertTrue(page.startswith("<!DOCTYPE html>"))
        self.assertIn("<style>", page)
        self.assertNotIn("<script", page)
        self.assertNotRegex(page, r"(src|href)=")  # nothing fetched
        figures = svgs_of(page)
        self.assertEqual(len(figures), 5)
        titles = []
        for svg in figures:
            root = ElementTree.fromstring(svg)
            self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
            self.assertRegex(root.get("viewBox"), r"^0 0 \d+(\.\d+)? \d+(\.\d+)?$")
            titles.append([t.text for t in root.iter("{http://www.w3.org/2000/svg}text")])
        self.assertIn("time (ms)", titles[0])
        self.assertIn("movement per report (counts)", titles[0])
        self.assertIn("time (ms)", titles[1])
        self.assertIn("interval (ms)", titles[1])
        self.assertIn("time (ms)", titles[2])
        self.assertIn("speed (counts/s)", titles[2])
        self.assertIn("interval (ms)", titles[3])
        self.assertIn("share of intervals (%)", titles[3])
        self.assertIn("> 15", titles[3])
        self.assertIn("y (counts down)", titles[4])
        self.assertRegex(" ".join(titles[4]), r"\b\d+ across, \d+ down\b")
        # One stroke per pixel column at most for each of dx, dy and both,
        # not one element per record.
        strokes = len(re.findall(r"M[\d.]+ [\d.]+V", figures[0]))
        self.assertLessEqual(strokes, 3 * 760)
        self.assertGreater(strokes, 700)

        if ARTIFACTS:
            os.makedirs(ARTIFACTS, exist_ok=True)
            shutil.copy(folder.file("page.html"), os.path.join(ARTIFACTS, "largest-log.html"))
        png = os.path.join(ARTIFACTS or folder.path, "largest-log.png")
        screenshot(folder.file("page.html"), png)
        width, height, pixels = ppm_pixels(png)
        self.assertEqual(width, 1000)
        self.assertNotEqual(pixels.count(pixels[:3]) * 3, len(pixels), "the screenshot is blank")
        rgb = [pixels[k:k + 3] for k in range(0, len(pixels), 3 * 7)]
        blue = sum(1 for r, g, b in rgb if b > r + 80)
        self.assertGreater(blue, 200, "no horizontal movement drawn")
        # Here dy's counts lie within dx's in every column: drawn in the
        # colour of both, which the legend names.
        both = re.search(r'<path d="([^"]*)" stroke="#1d2330"', figures[0])
        self.assertIsNotNone(both, "no movement of both axes drawn")
        self.assertGreater(both.group(1).count("M"), 700)
        self.assertIn(">dx and dy alike</text>", figures[0])


class Failures(unittest.TestCase):
    OUTPUTS = ["--csv", "rows.csv", "--html", "page.html"]

    def assert_fails(self, folder, args, message, names):
        code, out, err = run(args, folder.path)
        self.assertEqual((code, out, err), (1, "", message))
        self.assertEqual(folder.names(), sorted(names), "a stray file is left")

    def test_logs_that_cannot_be_used(self):
        cases = [
            ("missing", None, "mousestat: cannot open x.bin: No such file or directory\n"),
            ("too large", b"\0" * 262145, "mousestat: x.bin: more than 262,144 bytes (32,768 "
                                          "records)\n"),
            ("no records", b"\0" * 7, "mousestat: x.bin: no whole record (a record is 8 bytes)\n"),
            ("empty", b"", "mousestat: x.bin: no whole record (a record is 8 bytes)\n"),
            ("time stamp", mouselog.encode([(1, 0, 0), (65536, 0, 0)]),
             "mousestat: x.bin: a time stamp of 65,536 ms or more\n"),
        ]
        for what, data, message in cases:
            for json_form in ([], ["--json"]):
                with self.subTest(what=what, json=json_form):
                    folder = Folder(self)
                    names = ["page.html"]
                    folder.write("page.html", b"old page")
                    if data is not None:
                        folder.write("x.bin", data)
                        names.append("x.bin")
                    self.assert_fails(folder, json_form + self.OUTPUTS + ["x.bin"], message, names)
                    self.assertEqual(folder.read("page.html"), b"old page")

        folder = Folder(self)
        os.mkdir(folder.file("x.bin"))
        self.assert_fails(folder, ["x.bin"], "mousestat: cannot open x.bin: Is a directory\n",
                          ["x.bin"])

    def test_files_of_other_kinds_are_named_for_what_they_are(self):
        def event(seconds, microseconds, kind, code, value):
            return struct.pack("<qqHHi", seconds, microseconds, kind, code, value)

        dump = b"".join(event(1700000000, 1000 * k, 2, 0, 3) + event(1700000000, 1000 * k, 0, 0, 0)
                        for k in range(40))
        made = Folder(self)
        made.write("mouse.bin", mouselog.encode(mouselog.typical_records(count=50)))
        made.run()  # mousewav's result box ends it with 1 after a conversion too
        wav = made.read("Vx_Vy_NF.wav")
        rows = "time_us,dx,dy\n0,1,-1\n125,2,-2\n"
        text = ("is text, not a mouse log; a reports file begins with '# mousewav-reports 1'")
        cases = [
            # what, the file's bytes, what mousestat says after "mousestat: x.bin "
            ("an event dump", dump,
             "looks like a Linux event dump; record it into a log first: mouserec --device x.bin"),
            ("an event dump past a log's size", dump * 200,
             "looks like a Linux event dump; record it into a log first: mouserec --device x.bin"),
            ("a WAV file of mousewav", wav, "is a WAV file, the output of mousewav"),
            ("a reports file without its first line", rows.encode(), text),
            ("a CSV of Windows", rows.replace("\n", "\r\n").encode(), text),
            ("a short note", b"hi\n", text),
        ]
        for what, data, message in cases:
            with self.subTest(what):
                folder = Folder(self)
                folder.write("page.html", b"old page")
                folder.write("x.bin", data)
                self.assert_fails(folder, self.OUTPUTS + ["x.bin"],
                                  "mousestat: x.bin " + message + "\n", ["page.html", "x.bin"])
                self.assertEqual(folder.read("page.html"), b"old page")

    def test_a_file_whose_length_the_system_does_not_tell_is_read_whole(self):
        # /proc gives its files a length of 0. The environment of mousestat
        # itself, a variable whose name holds the lines of a reports file,
        # is such a file; its last line "#=" and the NUL after it are a
        # comment.
        lines = "# mousewav-reports 1\ntime_us,dx,dy\n0,1,-1\n125,2,-2\n250,3,-3\n#"
        folder = Folder(self)
        done = subprocess.run([STAT, "--json", "/proc/self/environ"], cwd=folder.path,
                              env={lines: ""}, capture_output=True, timeout=60)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        got = json.loads(done.stdout)
        self.assertEqual((got["kind"], got["reports"]), ("reports_file", 3))
        code, out, err = run(["/proc/self/status"], folder.path)
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, "mousestat: /proc/self/status is text, not a mouse log; a reports "
                              "file begins with '# mousewav-reports 1'\n")

    @unittest.skipIf("ASAN_OPTIONS" in os.environ, "AddressSanitizer needs more address space")
    def test_memory_that_runs_out_is_a_message_naming_the_input(self):
        # The most rows a reports file holds: too many for 10 MiB of memory
        # (their reports alone are 48 MiB where the page keeps them; where
        # only the figures are taken, the polling estimate's moving
        # intervals are 8 MiB).
        folder = Folder(self)
        rows = "".join("%d,1,-1\n" % (125 * k) for k in range(2_097_152))
        folder.write("big.csv", ("# mousewav-reports 1\ntime_us,dx,dy\n" + rows).encode())
        folder.write("page.html", b"old page")

        def limit_memory():
            resource.setrlimit(resource.RLIMIT_AS, (10 << 20, 10 << 20))

        for args in (["big.csv"], ["--json", "--html", "page.html", "big.csv"],
                     ["big.csv", "big.csv"]):
            with self.subTest(args):
                code, out, err = run(args, folder.path, preexec_fn=limit_memory)
                self.assertEqual((code, out), (1, ""))
                self.assertRegex(err, r"^mousestat: big\.csv(, big\.csv)?: not enough memory to "
                                      r"(read it|compute the figures)\n$")
                self.assertEqual(folder.names(), ["big.csv", "page.html"])
                self.assertEqual(folder.read("page.html"), b"old page")
        # With the memory it needs, the same file is read.
        code, out, err = run(["--json", "big.csv"], folder.path)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(json.loads(out)["reports"], 2_097_152)

    def test_a_name_with_control_characters_is_shown_escaped(self):
        name = "odd\x1b[2J\nname.bin"
        shown = "odd\\x1b[2J\\x0aname.bin"
        records = mouselog.typical_records(count=50)
        cases = [
            ("summary", mouselog.encode(records), 0, "mouse log %s\n" % shown, ""),
            ("partial record", mouselog.encode(records) + b"\x01", 0, "mouse log %s\n" % shown,
             "mousestat: %s: the last 1 byte is not a whole record and is ignored\n" % shown),
            ("no records", b"\0" * 7, 1, "",
             "mousestat: %s: no whole record (a record is 8 bytes)\n" % shown),
            ("bad reports row", b"# mousewav-reports 1\ntime_us,dx,dy\n1,2\n", 1, "",
             "mousestat: %s: line 3: " % shown),
            ("missing", None, 1, "", "mousestat: cannot open %s: No such file" % shown),
        ]
        for what, data, code, out_start, err_start in cases:
            with self.subTest(what):
                folder = Folder(self)
                if data is not None:
                    folder.write(name, data)
                got_code, out, err = run([name], folder.path)
                self.assertEqual(got_code, code, err)
                self.assertTrue(out.startswith(out_start), out[:80])
                self.assertTrue(err.startswith(err_start), err)
                self.assertNotIn("\x1b", out + err)

    def test_output_folder_missing(self):
        folder = Folder(self)
        folder.write("mouse.bin", mouselog.encode(mouselog.typical_records(count=100)))
        self.assert_fails(folder, ["--html", "no/page.html"],
                          "mousestat: cannot create no/page.html: No such file or directory\n",
                          ["mouse.bin"])
        self.assert_fails(folder, ["--csv", "rows.csv", "--html", "no/page.html"],
                          "mousestat: cannot create no/page.html: No such file or directory\n",
                          ["mouse.bin"])

    def test_output_folder_where_nothing_can_be_created(self):
        folder = Folder(self)
        folder.write("mouse.bin", mouselog.encode(mouselog.typical_records(count=100)))
        folder.write("rows.csv", b"old rows")
        os.chmod(folder.path, 0o755)
        for name in folder.names():
            os.chmod(folder.file(name), 0o644)
        if os.geteuid() == 0:
            # Root writes anywhere: run it as nobody in root's folder.
            prefix = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        else:
            os.chmod(folder.path, 0o555)
            self.addCleanup(os.chmod, folder.path, 0o755)
            prefix = []
        done = subprocess.run(prefix + [STAT, *self.OUTPUTS], cwd=folder.path,
                              capture_output=True, timeout=60)
        self.assertEqual((done.returncode, done.stdout, done.stderr.decode()),
                         (1, b"", "mousestat: cannot create rows.csv: Permission denied\n"))
        self.assertEqual(folder.names(), ["mouse.bin", "rows.csv"])
        self.assertEqual(folder.read("rows.csv"), b"old rows")

    def test_disk_full_while_writing(self):
        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (4000, 4000))
        folder = Folder(self)
        folder.write("mouse.bin", mouselog.encode(mouselog.typical_records(count=100)))
        folder.write("page.html", b"old page")
        code, out, err = run(self.OUTPUTS, folder.path, preexec_fn=limit_file_size)
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, "mousestat: cannot write page.html: File too large\n")
        self.assertEqual(folder.names(), ["mouse.bin", "page.html"])
        self.assertEqual(folder.read("page.html"), b"old page")

    def test_standard_output_that_cannot_be_written(self):
        folder = Folder(self)
        folder.write("mouse.bin", mouselog.encode(mouselog.typical_records(count=100)))
        with open("/dev/full", "wb") as full:
            done = subprocess.run([STAT, "--json"], cwd=folder.path, stdout=full,
                                  stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.decode(),
                         "mousestat: cannot write to standard output: No space left on device\n")

    def test_usage(self):
        folder = Folder(self)
        folder.write("mouse.bin", mouselog.encode(mouselog.typical_records(count=100)))
        for args in (["--bogus"], ["a.bin", "b.bin", "c.bin", "d.bin", "e.bin"], ["--csv"],
                     ["--html"], ["-x"], ["--csv", "rows.csv", "mouse.bin", "mouse.bin"],
                     ["--window", "0"], ["--cpi", "0"], ["--from", "5", "--to", "5"],
                     ["--csv", "mouse.bin"], ["--html", "x.html", "--csv", "x.html"]):
            with self.subTest(args=args):
                code, out, err = run(args, folder.path)
                self.assertEqual((code, out), (2, ""))
                self.assertTrue(err.startswith("mousestat: "), err)
                self.assertTrue(err.endswith("\nTry 'mousestat --help' for more information.\n"),
                                err)
                self.assertEqual(folder.names(), ["mouse.bin"])
        code, out, err = run(["--help"], folder.path)
        self.assertEqual((code, err), (0, ""))
        self.assertIn("Usage: mousestat [OPTIONS] [IN...]", out)
        self.assertIn("--html FILE", out)
        code, out, err = run(["--version"], folder.path)
        self.assertEqual((code, err), (0, ""))
        self.assertRegex(out, r"^mousestat \d+\.\d+\.\d+\n$")


if __name__ == "__main__":
    unittest.main()
