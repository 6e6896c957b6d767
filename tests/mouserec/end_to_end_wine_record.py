"""The real 32-bit mouserec.exe under Wine, on a virtual display: pointer
moves sent through the X server become the records of "mouse.bin", which
the real mousewav.exe then converts."""

import datetime
import json
import os
import re
import struct
import subprocess
import tempfile
import time
import unittest

import mouselog
import wine_session
from end_to_end_native import RAW, SUM, Folder

EXE = os.environ["MOUSEREC_EXE"]
CONVERTER = os.environ["MOUSEWAV_EXE"]
REPORTER = os.environ["MOUSESTAT_EXE"]
BOX_TEXT = os.environ["MOUSEWAV_BOX_TEXT_EXE"]
ARTIFACTS = os.environ["MOUSEWAV_ARTIFACTS"]
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "hid.dll", "msvcrt.dll"}
CAPTION = "mouserec"
# Where the pointer waits while no recording runs: off any window the
# program opens, so that no move lands on one unasked.
PARK = (795, 595)


def setUpModule():
    for path in (EXE, CONVERTER, REPORTER, BOX_TEXT):
        if not os.path.isfile(path):
            raise RuntimeError("%s is not built; run cmake --build --preset win32" % path)
    wine_session.start(ARTIFACTS, tools=(wine_session.OBJDUMP,))


def tearDownModule():
    wine_session.stop()


def xdotool(*args):
    return subprocess.run(["xdotool", *args], env=wine_session.env, check=True,
                          capture_output=True, text=True, timeout=60).stdout


def pointer():
    shell = dict(line.split("=", 1) for line in xdotool("getmouselocation", "--shell").split())
    return int(shell["X"]), int(shell["Y"])


def geometry(window):
    shell = dict(line.split("=", 1)
                 for line in xdotool("getwindowgeometry", "--shell", window).split())
    return int(shell["X"]), int(shell["Y"]), int(shell["WIDTH"]), int(shell["HEIGHT"])


def decode(log):
    return [struct.unpack_from("<Ihh", log, at) for at in range(0, len(log), 8)]


# The icon a box loads right after it takes its text, as Wine traces it.
ICONS = {"7f01": "error", "7f04": "information"}


def box_text(caption, window_class=None):
    """The whole text of the box captioned caption that shows now, or of
    the text in the window of window_class."""
    done = subprocess.run(["wine", BOX_TEXT, caption] + ([window_class] if window_class else []),
                          env=wine_session.env, capture_output=True, timeout=60)
    if done.returncode != 0:
        raise AssertionError("the box %r showed no text" % caption)
    return done.stdout.decode("latin-1")


def traced_boxes(trace):
    """The start of each box's text and its icon, from a trace of the
    msgbox and resource channels: Wine traces the first 200 characters of
    the text, then loads the box's icon."""
    boxes = []
    for line in trace.splitlines():
        text = re.search(r'MSGBOX_OnInit L"(.*)"', line)
        if text:
            start = re.sub(r"\\(.)", lambda m: {"n": "\n", "r": "\r", "t": "\t"}.get(
                m.group(1), m.group(1)), text.group(1))
            boxes.append([start, None])
            continue
        icon = re.search(r"LoadImageW \(00000000,#(7f0[0-9a-f]),1,", line)
        if icon and boxes and boxes[-1][1] is None:
            boxes[-1][1] = ICONS.get(icon.group(1), icon.group(1))
    return boxes


class Run:
    """One run of a Windows program in folder, its message boxes traced;
    ended when the test ends, should the test fail before the program."""

    def __init__(self, test, folder, exe, *args):
        self._err = tempfile.TemporaryFile()
        test.addCleanup(self._err.close)
        env = dict(wine_session.env, WINEDEBUG="-all,trace+msgbox,trace+resource")
        self.proc = subprocess.Popen(["wine", exe, *args], cwd=folder.path, env=env,
                                     stdout=subprocess.DEVNULL, stderr=self._err)
        test.addCleanup(self._end)

    def _end(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(timeout=60)

    def window(self):
        """The program's window once it shows."""
        deadline = time.monotonic() + 90
        while time.monotonic() < deadline and self.proc.poll() is None:
            windows = wine_session.windows_named(CAPTION)
            if windows:
                time.sleep(0.5)  # let it paint and take input
                return windows[0]
            time.sleep(0.2)
        raise AssertionError("no window captioned %r showed" % CAPTION)

    def finish(self, caption, window=None):
        """Reads each box captioned caption, then presses OK on it, until
        the program ends; window is the program's own, no box. Returns the
        exit code and, for each box, its text and its icon."""
        deadline = time.monotonic() + 90
        boxes = []
        seen = {window}
        while self.proc.poll() is None:
            if time.monotonic() > deadline:
                self.proc.kill()
                raise AssertionError("the program did not end")
            windows = wine_session.windows_named(caption)
            windows = [found for found in windows if found != window]
            for box in windows:
                if box not in seen:
                    seen.add(box)
                    boxes.append(box_text(caption))
                # The box can show before it takes keys: press until it ends.
                wine_session.press_return(box)
            try:
                self.proc.wait(timeout=1 if windows else 0.2)
            except subprocess.TimeoutExpired:
                pass
        self._err.seek(0)
        trace = self._err.read().decode(errors="replace")
        traced = traced_boxes(trace)
        if len(traced) != len(boxes):
            raise AssertionError("%d boxes read, %d traced" % (len(boxes), len(traced)))
        for text, (start, _) in zip(boxes, traced):
            if not text.startswith(start):
                raise AssertionError("box read as %r, traced as %r" % (text, start))
        return self.proc.returncode, [(text, icon) for text, (_, icon) in zip(boxes, traced)]


def run_boxes_only(test, folder, *args):
    """Runs mouserec.exe where it shows boxes and opens no window."""
    return Run(test, folder, EXE, *args).finish(CAPTION)


def moves(count, dx=1, dy=2):
    """count relative moves that keep the pointer on the window: right by
    dx or 2 * dx, down and up by dy in turn. Every run of them moves right,
    so no two of them can add up to no movement."""
    return [(dx, dy) if i % 2 == 0 else (2 * dx, -dy) for i in range(count)]


def runs(records, sent):
    """How many of the sent moves each record holds, or None when the
    records are not the sent moves in order, each alone or summed with the
    ones next to it. Wine merges moves that wait in its queue together into
    one report, which a busy machine can make happen."""
    lengths = []
    at = 0
    for vx, vy in records:
        total = (0, 0)
        start = at
        while at < len(sent) and total[0] < vx:
            total = (total[0] + sent[at][0], total[1] + sent[at][1])
            at += 1
        if total != (vx, vy) or at == start:
            return None
        lengths.append(at - start)
    return lengths if at == len(sent) else None


class Recording:
    """mouserec.exe recording the pointer moves a test sends."""

    def __init__(self, test, folder, *args):
        self.test = test
        xdotool("mousemove", str(PARK[0]), str(PARK[1]))
        self.run = Run(test, folder, EXE, *args)
        self.window = self.run.window()
        x, y, width, height = geometry(self.window)
        test.assertFalse(x <= PARK[0] < x + width and y <= PARK[1] < y + height,
                         "the window covers the pointer's parking place")
        self.centre = (x + width // 2, y + height // 2)

    def move_onto_window(self):
        """Moves the pointer onto the window. Wine reports that as one move
        from where it last saw the pointer, which the X server does not
        tell, so its size is not known here."""
        xdotool("mousemove", str(self.centre[0]), str(self.centre[1]))
        self.test.assertEqual(pointer(), self.centre)
        time.sleep(0.5)  # a report of its own, not merged with the next move

    def send(self, steps, pause=0.03):
        """Sends steps as relative moves, pause seconds apart, then waits
        until the last has surely been taken."""
        chain = []
        for dx, dy in steps:
            chain += ["mousemove_relative", "--", str(dx), str(dy), "sleep", str(pause)]
        xdotool(*chain)
        time.sleep(0.5)

    def assert_moves(self, records, sent):
        """The first record is the move onto the window; the others are the
        sent moves."""
        self.test.assertNotEqual(records[0][1:], (0, 0))
        got = [(vx, vy) for _, vx, vy in records[1:]]
        self.test.assertIsNotNone(runs(got, sent), "recorded %s, sent %s" % (got, sent))

    def close_window(self):
        """Clicks the close button that Wine draws at the right end of the
        caption bar of a window no window manager frames."""
        x, y, width, _ = geometry(self.window)
        xdotool("mousemove", str(x + width - 10), str(y + 10), "click", "1")

    def text(self):
        """What the window says now."""
        return box_text(CAPTION, "mouserec")

    def stop_with_escape(self):
        xdotool("windowfocus", self.window, "key", "Escape")

    def finish(self):
        return self.run.finish(CAPTION, window=self.window)


class Executable(unittest.TestCase):
    def test_is_a_pe32_gui_program_that_imports_only_system_dlls(self):
        pe32, subsystem, dlls = wine_session.pe_facts(EXE)
        self.assertEqual((pe32, subsystem), (True, "Windows GUI"))
        self.assertTrue(dlls, "no imports found")
        self.assertLessEqual(dlls, SYSTEM_DLLS)


class Recordings(unittest.TestCase):
    def test_pointer_moves_become_the_records_and_mousewav_converts_them(self):
        folder = Folder(self)
        folder.write("mouse.bin", b"an older log")
        recording = Recording(self, folder, "--force")
        self.assertEqual(recording.text(), "Recording into mouse.bin.\r\n\r\n"
                         "move the mouse you want to record; Esc or closing this window stops")
        recording.move_onto_window()
        sent = moves(40)
        sent_at = time.time()
        recording.send(sent)
        # The count a few times a second; the device's name as it gives it.
        time.sleep(0.5)
        self.assertRegex(recording.text(), r"^Recording into mouse\.bin\.\r\n\r\n"
                         r"Wine HID mouse: \d+ reports, \d+\.\d s, \d+/s, \d+ records left; "
                         r"Esc or closing this window stops$")
        wine_session.screenshot(os.path.join(ARTIFACTS, "recording-window.png"))
        recording.stop_with_escape()
        code, boxes = recording.finish()
        self.assertEqual(code, 0, boxes)
        records = decode(folder.read("mouse.bin"))
        recording.assert_moves(records, sent)
        times = [t for t, _, _ in records]
        self.assertEqual(times[0], 0)
        self.assertEqual(times, sorted(times))
        self.assertEqual(len(boxes), 1)
        text, icon = boxes[0]
        self.assertEqual(icon, "information")
        # One "label: value" line each, for the box's proportional font.
        self.assertIn("device: Wine HID mouse\n", text)
        self.assertIn("records written: %d of 32768\n" % len(records), text)
        self.assertRegex(text, r"\nreports: \d+, %d with movement\n" % len(records))
        self.assertIn("stopped: stopped by the user\n", text)
        self.assertIn("file written: mouse.bin\n", text)
        self.assertIn("reports file: mouse.reports.csv\n", text)
        self.assertNotIn("  ", text)
        self.assertEqual(folder.names(), ["mouse.bin", "mouse.reports.csv"])
        self.assert_reports_file(folder.read("mouse.reports.csv"), records, merge=False,
                                 first_move_at=sent_at)

        # mousestat.exe reads the reports file: its reports and its device.
        done = subprocess.run(["wine", REPORTER, "--json", "mouse.reports.csv"], cwd=folder.path,
                              env=wine_session.env, capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        stats = json.loads(done.stdout)
        self.assertEqual(stats["reports"], len(records))
        self.assertEqual(stats["format_version"], 1)
        self.assertIn("Wine HID mouse", done.stdout.decode())

        raw, summed, interval = mouselog.expected_outputs(records)
        code, boxes = Run(self, folder, CONVERTER).finish("Rezult of operation")
        self.assertEqual((code, boxes), (1, [(mouselog.result_text(interval), "information")]))
        self.assertEqual((folder.read(RAW), folder.read(SUM)), (raw, summed))

    def assert_reports_file(self, text, records, merge, first_move_at):
        """The reports file of a recording whose log holds records, whose
        first move was sent at first_move_at on the test's clock: its
        metadata, and rows that give the log again."""
        lines = text.decode().split("\n")
        self.assertEqual(lines[0], "# mousewav-reports 1")
        self.assertEqual(lines[-1], "")
        meta = [line[2:].split(":", 1) for line in lines[1:] if line.startswith("#")]
        keys = [key for key, _ in meta]
        self.assertEqual(keys, ["program", "device", "device_id", "clock", "started", "merge", "seconds",
                                "stopped", "reports", "records", "dropped_gaps", "batched"])
        values = {key: value.strip() for key, value in meta}
        self.assertRegex(values["program"], r"^mouserec \d+\.\d+\.\d+$")
        self.assertEqual(values["device"], "Wine HID mouse")
        self.assertTrue(values["device_id"].startswith("\\\\?\\"), values["device_id"])
        self.assertRegex(values["clock"], r"^QueryPerformanceCounter at \d+ Hz$")
        self.assertRegex(values["started"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z$")
        # Time 0, the first report, on the wall clock: when the first move was sent.
        started = datetime.datetime.strptime(values["started"], "%Y-%m-%dT%H:%M:%S.%fZ").replace(
            tzinfo=datetime.timezone.utc).timestamp()
        self.assertLess(abs(started - first_move_at), 1.5, values["started"])
        self.assertEqual(values["merge"], "yes" if merge else "no")
        rows_at = lines.index("time_us,dx,dy") + 1
        rows = [tuple(int(v) for v in line.split(",")) for line in lines[rows_at:-1]]
        self.assertEqual(values["reports"], str(len(rows)))
        self.assertEqual(values["records"], str(len(records)))
        self.assertEqual(int(values["batched"]) <= len(rows), True)
        # Without --merge each report is a record: the same movement, the
        # time rounded to the nearest millisecond, a half up.
        self.assertEqual(rows[0][0], 0)
        if not merge:
            self.assertEqual([((t + 500) // 1000, dx, dy) for t, dx, dy in rows], records)

    def test_closing_the_window_stops_and_writes(self):
        folder = Folder(self)
        recording = Recording(self, folder, "--output", "take.bin")
        recording.move_onto_window()
        sent = moves(6, 2, 1)
        recording.send(sent)
        recording.close_window()
        code, boxes = recording.finish()
        self.assertEqual(code, 0, boxes)
        self.assertIn("stopped: stopped by the user\n", boxes[0][0])
        self.assertIn("file written: take.bin\n", boxes[0][0])
        self.assertIn("reports file: take.reports.csv\n", boxes[0][0])
        # mousewav.exe reads mouse.bin only: the box says so.
        self.assertIn('rename or copy take.bin to "mouse.bin"', boxes[0][0])
        # The way to the close button is recorded too.
        records = decode(folder.read("take.bin"))
        recording.assert_moves(records[:-1], sent)
        self.assertEqual(folder.names(), ["take.bin", "take.reports.csv"])

    def test_seconds_ends_a_recording_of_a_mouse_held_still(self):
        folder = Folder(self)
        recording = Recording(self, folder, "--seconds", "2")
        recording.move_onto_window()
        sent = moves(5)
        recording.send(sent)
        # Nothing more is sent: the program ends by itself.
        code, boxes = recording.finish()
        self.assertEqual(code, 0, boxes)
        text, icon = boxes[0]
        self.assertEqual(icon, "information")
        self.assertIn("stopped: --seconds 2 reached\n", text)
        recording.assert_moves(decode(folder.read("mouse.bin")), sent)

    def test_seconds_leaves_out_what_comes_at_or_after_the_limit(self):
        folder = Folder(self)
        recording = Recording(self, folder, "--seconds", "1", "--merge", "--no-reports")
        recording.move_onto_window()
        sent = moves(60)
        recording.send(sent, pause=0.04)  # over two seconds
        code, boxes = recording.finish()
        self.assertEqual(code, 0, boxes)
        self.assertIn("stopped: --seconds 1 reached\n", boxes[0][0])
        self.assertEqual(folder.names(), ["mouse.bin"])
        records = decode(folder.read("mouse.bin"))
        self.assertTrue(all(t < 1000 for t, _, _ in records), records)
        kept = [(vx, vy) for _, vx, vy in records[1:]]
        self.assertTrue(any(runs(kept, sent[:end]) for end in range(1, len(sent) - 10)),
                        "recorded %s, sent %s" % (kept, sent))

    def test_stopping_before_anything_moved_writes_nothing(self):
        folder = Folder(self)
        recording = Recording(self, folder)
        recording.stop_with_escape()
        self.assertEqual(recording.finish(),
                         (1, [("nothing moved before the recording ended; nothing was written",
                               "error")]))
        self.assertEqual(folder.names(), [])


class Refusals(unittest.TestCase):
    def test_an_existing_log_is_refused_before_recording_and_left_as_it_was(self):
        for name, args in (("mouse.bin", ()), ("take.bin", ("--output", "take.bin"))):
            with self.subTest(name):
                folder = Folder(self)
                folder.write(name, b"a log recorded before")
                code, boxes = run_boxes_only(self, folder, *args)
                self.assertEqual((code, boxes), (1, [(
                    name + " exists; --force replaces it, --output names another file",
                    "error")]))
                self.assertEqual(folder.read(name), b"a log recorded before")
                self.assertEqual(folder.names(), [name])

    def test_a_folder_that_cannot_take_the_log_is_refused_before_recording(self):
        folder = Folder(self)
        code, boxes = run_boxes_only(self, folder, "--output", "missing\\take.bin")
        self.assertEqual(code, 1)
        self.assertEqual(len(boxes), 1)
        text, icon = boxes[0]
        self.assertEqual(icon, "error")
        self.assertTrue(text.startswith("cannot write missing\\take.bin: "), text)
        self.assertEqual(folder.names(), [])

    def test_usage_errors_show_what_was_wrong_and_the_usage(self):
        for args in (("--seconds", "0"), ("--seconds", "1.5"), ("--device", "x"), ("--list",),
                     ("extra",), ("--output",), ("--output", "")):
            with self.subTest(args=args):
                folder = Folder(self)
                code, boxes = run_boxes_only(self, folder, *args)
                self.assertEqual(code, 2)
                self.assertEqual(len(boxes), 1)
                text, icon = boxes[0]
                self.assertEqual(icon, "error")
                self.assertTrue(text.startswith("mouserec: "), text)
                self.assertTrue(text.endswith("\nTry 'mouserec --help' for more information.\n"),
                                text)
                self.assertEqual(text.count("\n"), 2, text)
                self.assertEqual(folder.names(), [])

    def test_help_and_version(self):
        folder = Folder(self)
        code, boxes = run_boxes_only(self, folder, "--help")
        self.assertEqual((code, len(boxes)), (0, 1))
        text, icon = boxes[0]
        self.assertEqual(icon, "information")
        for option in ("--seconds", "--output", "--force", "--merge", "8,000", "--version", "Esc"):
            self.assertIn(option, text)
        self.assertNotIn("--device", text)
        # A proportional font: one "option: text" line each, no spaces to align.
        self.assertNotIn("  ", text)
        self.assertIn("\n-m, --merge: Merge consecutive reports", text)
        code, boxes = run_boxes_only(self, folder, "--version")
        self.assertEqual(code, 0)
        self.assertRegex(boxes[0][0], r"^mouserec \d+\.\d+\.\d+\n$")
        self.assertEqual(folder.names(), [])


if __name__ == "__main__":
    unittest.main()
