"""The real native mouserec on dumps and pipes of input events that the
tests write, in temporary folders: the log it writes byte for byte, what
mousewav makes of it, a fast pipe, Ctrl+C, and the faults that must leave
what was there."""

import fcntl
import glob
import json
import os
import pty
import select
import random
import re
import resource
import signal
import stat
import struct
import subprocess
import termios
import threading
import time
import unittest

import mouselog
from end_to_end_faults import file_size_limit
from end_to_end_native import RAW, SUM, Folder

RECORDER = os.environ["MOUSEREC"]
CONVERTER = os.environ["MOUSEWAV"]
REPORTER = os.environ.get("MOUSESTAT")

EV_SYN, EV_KEY, EV_REL, EV_MSC = 0, 1, 2, 4
SYN_REPORT, SYN_DROPPED = 0, 3
REL_X, REL_Y, REL_WHEEL = 0, 1, 8
BTN_LEFT, MSC_SCAN = 0x110, 4


def event(t_us, type_, code, value):
    """One struct input_event of 64-bit Linux: seconds, microseconds, type,
    code, value."""
    return struct.pack("<qqHHi", t_us // 1_000_000, t_us % 1_000_000, type_, code, value)


def report(t_us, dx, dy):
    """A mouse report: the axes that moved, then SYN_REPORT."""
    data = b""
    if dx:
        data += event(t_us, EV_REL, REL_X, dx)
    if dy:
        data += event(t_us, EV_REL, REL_Y, dy)
    return data + event(t_us, EV_SYN, SYN_REPORT, 0)


def expected_log(reports, merge=False):
    """What the recording rules make of reports [(t_us, dx, dy)] that stay
    within every limit: a plain second reading of them."""
    clamp = lambda v: max(-32768, min(32767, v))
    records = []
    start = latest = None
    for t, dx, dy in reports:
        if dx == 0 and dy == 0:
            continue
        if start is None:
            start = latest = t
        latest = max(latest, t)
        ms = (latest - start + 500) // 1000  # to the nearest millisecond, a half up
        if merge and records and records[-1][0] == ms:
            records[-1][3] += clamp(dx)
            records[-1][4] += clamp(dy)
        else:
            records.append([ms, 0, 0, clamp(dx), clamp(dy)])
    return [(ms, clamp(sx), clamp(sy)) for ms, _, _, sx, sy in records]


REPORTS_KEYS = ["program", "device", "device_id", "clock", "started", "merge", "seconds", "stopped",
                "reports", "records", "dropped_gaps", "batched"]
STREAM_CLOCK = "the input's own stamps (a dump or pipe)"


def read_reports_file(data):
    """A reports file's metadata (a dict, its keys checked in their order),
    its gap_at_us values and its rows, each checked as the format says."""
    text = data.decode("utf-8")
    assert text.endswith("\n") and "\r" not in text, "not LF-ended text"
    lines = text[:-1].split("\n")
    assert lines[0] == "# mousewav-reports 1", lines[0]
    meta, gaps, at = [], [], 1
    while lines[at].startswith("# "):
        key, _, value = lines[at][2:].partition(":")
        assert value == "" or value.startswith(" "), lines[at]
        if key == "gap_at_us":
            gaps.append(int(value))
        else:
            meta.append((key, value[1:]))
        at += 1
    assert [key for key, _ in meta] == REPORTS_KEYS, meta
    assert lines[at] == "time_us,dx,dy", lines[at]
    rows = [tuple(int(v) for v in line.split(",")) for line in lines[at + 1:]]
    assert all(len(row) == 3 for row in rows)
    return dict(meta), gaps, rows


def expected_rows(reports):
    """The rows of the reports file for reports [(t_us, dx, dy)] that stay
    within every limit: each motion report as it came, its time since the
    first."""
    moving = [(t, dx, dy) for t, dx, dy in reports if dx or dy]
    return [(t - moving[0][0], dx, dy) for t, dx, dy in moving]


def summary_field(stdout, label):
    for line in stdout.decode().splitlines():
        if line.startswith(label + ":"):
            return line[len(label) + 1:].strip()
    raise AssertionError("no %r in the summary:\n%s" % (label, stdout.decode()))


def run_recorder(folder, *args, timeout=60, **kwargs):
    done = subprocess.run([RECORDER, *args], cwd=folder.path, capture_output=True,
                          timeout=timeout, **kwargs)
    return done.returncode, done.stdout, done.stderr.decode()


def typical_session(seed=8):
    """About 1,000 reports a second with jitter, rests, buttons, the wheel,
    scan codes, a report beyond 16 bits, a stamp that steps back and a gap
    the kernel dropped. Returns the event bytes and the reports that count."""
    rng = random.Random(seed)
    t = 7_123_456_789
    gap_at = None
    data, reports = b"", []
    vx, vy = 0, 0
    for i in range(6000):
        if i % 1500 == 700:
            t += rng.randint(250_000, 900_000)  # the hand rests
        vx = max(-60, min(60, vx + rng.randint(-4, 4)))
        vy = max(-60, min(60, vy + rng.randint(-4, 4)))
        if i % 997 == 13:
            # A button with its scan code, alone in its report.
            data += event(t, EV_MSC, MSC_SCAN, 90001) + event(t, EV_KEY, BTN_LEFT, i % 2)
            data += event(t, EV_SYN, SYN_REPORT, 0)
            reports.append((t, 0, 0))
        elif i % 1201 == 5:
            data += event(t, EV_REL, REL_WHEEL, -1) + event(t, EV_SYN, SYN_REPORT, 0)
            reports.append((t, 0, 0))
        elif i == 2500:
            # Two events on one axis, summed beyond 16 bits.
            data += (event(t, EV_REL, REL_X, 30000) + event(t, EV_REL, REL_X, 30000)
                     + event(t, EV_REL, REL_Y, -3) + event(t, EV_SYN, SYN_REPORT, 0))
            reports.append((t, 60000, -3))
        elif i == 3000:
            # Stamped before the report before it.
            data += report(t - 2500, 5, 6)
            reports.append((t - 2500, 5, 6))
        elif i == 4000:
            # The kernel's buffer overflowed: half a report, SYN_DROPPED,
            # the rest up to the next SYN_REPORT is lost.
            data += event(t, EV_REL, REL_X, 99) + event(t, EV_SYN, SYN_DROPPED, 0)
            gap_at = t
            data += event(t, EV_REL, REL_Y, 77) + event(t, EV_SYN, SYN_REPORT, 0)
        else:
            data += report(t, vx, vy if vx or vy else 1)
            reports.append((t, vx, vy if vx or vy else 1))
        t += 1000 + rng.randint(-180, 180)
    typical_session.gap_at = gap_at
    return data, reports


class Recording(unittest.TestCase):
    def test_a_1000_hz_session_gives_exactly_the_expected_log_and_mousewav_converts_it(self):
        data, reports = typical_session()
        records = expected_log(reports)
        self.assertGreater(len(records), 5900)
        for merge in (False, True):
            with self.subTest(merge=merge):
                folder = Folder(self)
                folder.write("session.dump", data)
                code, out, err = run_recorder(folder, "--device", "session.dump",
                                              *(["--merge"] if merge else []))
                self.assertEqual((code, err), (0, ""))
                expected = expected_log(reports, merge)
                self.assertEqual(folder.read("mouse.bin"), mouselog.encode(expected))
                self.assertEqual(folder.names(), ["mouse.bin", "mouse.reports.csv", "session.dump"])
                # Every motion report as the events say, the one beyond
                # 16 bits, the merged ones and the step back included.
                meta, gaps, rows = read_reports_file(folder.read("mouse.reports.csv"))
                self.assertEqual(rows, expected_rows(reports))
                self.assertIn(60000, [dx for _, dx, _ in rows])
                self.assertEqual(gaps, [typical_session.gap_at - reports[0][0]])
                self.assertEqual(meta, dict(zip(REPORTS_KEYS, [
                    meta["program"], "", "", STREAM_CLOCK, "", "yes" if merge else "no", "none",
                    "end_of_input", str(len(rows)), str(len(expected)), "1", "0"])))
                self.assertRegex(meta["program"], r"^mouserec \d+\.\d+\.\d+$")
                self.assertEqual(summary_field(out, "reports file"), "mouse.reports.csv")
                self.assertEqual(summary_field(out, "records written"), "%d of 32768" % len(expected))
                self.assertEqual(summary_field(out, "dropped gaps"), "1")
                self.assertEqual(summary_field(out, "steps back"), "1")
                self.assertEqual(summary_field(out, "clamped").split(",")[0], "1 report")
                self.assertEqual(summary_field(out, "stopped"), "end of the input")
                self.assertEqual(summary_field(out, "file written"), "mouse.bin")
                self.assertEqual(summary_field(out, "device"), "session.dump")
                rate = float(summary_field(out, "reports/s moving"))
                self.assertGreater(rate, 950)
                self.assertLess(rate, 1050)
                self.assertIn("warning: the system lost reports in 1 place;", out.decode())

                done = subprocess.run([CONVERTER], cwd=folder.path, capture_output=True, timeout=30)
                raw, summed, interval = mouselog.expected_outputs(expected)
                self.assertIn(mouselog.result_text(interval).replace("\r\n", "\n"),
                              done.stderr.decode())
                self.assertEqual(folder.read(RAW), raw)
                self.assertEqual(folder.read(SUM), summed)

    def test_stop_rules_through_the_program(self):
        at = lambda ms: 50_000_000 + ms * 1000
        steady = [(at(ms), 1, -1) for ms in range(0, 70_000, 7)]
        rows = [
            # what, options, reports, records expected, how it stopped
            ("--seconds 3", ["--seconds", "3"], steady, [r for r in steady if r[0] < at(3000)],
             "--seconds 3 reached"),
            ("65,536 ms", [], [(at(0), 1, 1), (at(65535), 2, 2), (at(65536), 3, 3)],
             [(at(0), 1, 1), (at(65535), 2, 2)], "65,536 ms reached, the longest a log can hold"),
            ("32,768 records", [], [(at(i // 4), 1, 2) for i in range(40000)],
             [(at(i // 4), 1, 2) for i in range(32768)], "the log is full (32,768 records)"),
        ]
        for what, options, fed, kept, stopped in rows:
            with self.subTest(what):
                folder = Folder(self)
                folder.write("in.dump", b"".join(report(*r) for r in fed))
                code, out, err = run_recorder(folder, "--device", "in.dump", *options)
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(folder.read("mouse.bin"), mouselog.encode(expected_log(kept)))
                self.assertEqual(summary_field(out, "stopped"), stopped)
                # The same first report and the same stop.
                self.assertEqual(read_reports_file(folder.read("mouse.reports.csv"))[2], expected_rows(kept))

    def test_a_trailing_partial_event_is_ignored_with_a_warning(self):
        reports = [(1_000_000 + 1000 * i, i + 1, -i) for i in range(10)]
        for tail in (1, 23):
            with self.subTest(tail=tail):
                folder = Folder(self)
                folder.write("cut.dump", b"".join(report(*r) for r in reports) + event(0, 2, 0, 5)[:tail])
                code, out, err = run_recorder(folder, "--device", "cut.dump")
                self.assertEqual(code, 0)
                self.assertEqual(err, "mouserec: warning: the input ends inside an event; " +
                                 ("its last byte is ignored\n" if tail == 1 else
                                  "its last %d bytes are ignored\n" % tail))
                self.assertEqual(folder.read("mouse.bin"), mouselog.encode(expected_log(reports)))

    def test_nothing_moved_writes_nothing(self):
        for what, data in (("empty", b""),
                           ("buttons only", event(5, EV_KEY, BTN_LEFT, 1) + event(5, EV_SYN, SYN_REPORT, 0)),
                           ("not even one event", b"\0" * 20)):
            with self.subTest(what):
                folder = Folder(self)
                folder.write("quiet.dump", data)
                code, out, err = run_recorder(folder, "--device", "quiet.dump")
                self.assertEqual((code, out), (1, b""))
                self.assertTrue(err.endswith(
                    "mouserec: nothing moved before the recording ended; nothing was written\n"), err)
                self.assertEqual(folder.names(), ["quiet.dump"])

    @unittest.skipIf("ASAN_OPTIONS" in os.environ, "AddressSanitizer needs more address space")
    def test_memory_that_runs_out_is_a_message_naming_the_input(self):
        # The reports of the longest recording are reserved at its start:
        # more than 32 MiB of address space holds beside the program.
        def limit_memory():
            resource.setrlimit(resource.RLIMIT_AS, (32 << 20, 32 << 20))

        reports = [(1_000_000 + 1000 * i, i + 1, -i) for i in range(10)]
        folder = Folder(self)
        folder.write("moves.dump", b"".join(report(*r) for r in reports))
        code, out, err = run_recorder(folder, "--device", "moves.dump", preexec_fn=limit_memory)
        self.assertEqual((code, out), (1, b""))
        self.assertEqual(err, "mouserec: moves.dump: not enough memory to record it\n")
        self.assertEqual(folder.names(), ["moves.dump"])
        # With --no-reports nothing is reserved, and the log is written.
        code, out, err = run_recorder(folder, "--device", "moves.dump", "--no-reports",
                                      preexec_fn=limit_memory)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(folder.read("mouse.bin"), mouselog.encode(expected_log(reports)))

    @unittest.skipIf("ASAN_OPTIONS" in os.environ, "AddressSanitizer needs more address space")
    def test_memory_that_runs_out_after_recording_keeps_the_log(self):
        # 262,144 reports fill the merged log; their reports file's text
        # takes about 4 MB more than the recording. Over a sweep of limits
        # each run either records nothing, or keeps the log alone with a
        # warning, or keeps both; never a recording lost.
        folder = Folder(self)
        folder.write("fast.dump", b"".join(report(1_000_000 + 125 * i, 1 + i % 3, -1)
                                           for i in range(270_000)))
        outcomes = set()
        for megabytes in range(40, 84, 2):
            def limit_memory(limit=megabytes << 20):
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

            for name in folder.names():
                if name != "fast.dump":
                    os.remove(folder.file(name))
            code, out, err = run_recorder(folder, "--merge", "--device", "fast.dump",
                                          preexec_fn=limit_memory)
            kept = [name for name in folder.names() if name != "fast.dump"]
            with self.subTest(megabytes=megabytes):
                if code == 1:
                    self.assertEqual(err, "mouserec: fast.dump: not enough memory to record it\n")
                    self.assertEqual(kept, [])
                    outcomes.add("nothing recorded")
                elif err:
                    self.assertEqual((code, kept), (0, ["mouse.bin"]))
                    self.assertEqual(err, "mouserec: warning: mouse.reports.csv: not enough "
                                          "memory to write it; the log is saved without it\n")
                    self.assertEqual(len(folder.read("mouse.bin")), 262_144)
                    self.assertNotIn(b"mouse.reports.csv", out)
                    outcomes.add("the log alone")
                else:
                    self.assertEqual((code, kept), (0, ["mouse.bin", "mouse.reports.csv"]))
                    outcomes.add("both")
        self.assertEqual(outcomes, {"nothing recorded", "the log alone", "both"})

    @unittest.skipUnless(REPORTER, "mousestat reads the reports file back")
    def test_more_gaps_than_a_reports_file_holds_still_give_a_file_mousestat_reads(self):
        # Each SYN_DROPPED that a SYN_REPORT ends is a gap of its own; the
        # reports file places the first 65,536 and counts them all.
        gap = event(0, EV_SYN, SYN_DROPPED, 0) + event(0, EV_SYN, SYN_REPORT, 0)
        gaps = 70_000
        folder = Folder(self)
        folder.write("gaps.dump", report(1_000_000, 1, 1) + gap * gaps + report(1_001_000, 2, 2))
        code, out, err = run_recorder(folder, "--device", "gaps.dump")
        self.assertEqual((code, err), (0, ""))
        done = subprocess.run([REPORTER, "--json", "mouse.reports.csv"], cwd=folder.path,
                              capture_output=True, timeout=30)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        got = json.loads(done.stdout)
        self.assertEqual((got["dropped_gaps"], len(got["gaps_at_us"])), (gaps, 65_536))

    def test_with_merge_the_last_record_takes_its_whole_millisecond(self):
        at = lambda us: 50_000_000 + us
        # Two reports a millisecond of opposite big moves: each sum is
        # exact, then clamped; 32,768 records, then one report too many.
        fed = [(at(ms * 1000 + half * 250), (-40000, 40000)[half], 7) for ms in range(32769) for half in (0, 1)]
        folder = Folder(self)
        folder.write("in.dump", b"".join(report(*r) for r in fed))
        code, out, err = run_recorder(folder, "--device", "in.dump", "--merge")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(folder.read("mouse.bin"), mouselog.encode([(ms, 0, 14) for ms in range(32768)]))
        self.assertEqual(summary_field(out, "stopped"), "the log is full (32,768 records)")
        self.assertEqual(summary_field(out, "clamped"), "65536 reports, 0 merged records")
        self.assertEqual(read_reports_file(folder.read("mouse.reports.csv"))[2], expected_rows(fed[:65536]))

    def test_names_are_shown_with_control_characters_escaped(self):
        folder = Folder(self)
        name = "odd\x1b[2Jname\x07.dump"
        folder.write(name, DUMP)
        code, out, err = run_recorder(folder, "--device", name, "--output", "take\x1b.bin")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(summary_field(out, "device"), "odd\\x1b[2Jname\\x07.dump")
        self.assertEqual(summary_field(out, "file written"), "take\\x1b.bin")
        self.assertEqual(summary_field(out, "reports file"), "take\\x1b.reports.csv")
        self.assertIn('rename or copy take\\x1b.bin to "mouse.bin"', out.decode())
        self.assertNotIn("\x1b", out.decode())
        code, out, err = run_recorder(folder, "--device", "missing\x1b.dump", "--output", "x.bin")
        self.assertEqual((code, out), (1, b""))
        self.assertEqual(err, "mouserec: cannot open missing\\x1b.dump: No such file or directory\n")


def unread_bytes(pipe_fd):
    """Bytes written into a pipe that its reader has not read yet."""
    return struct.unpack("i", fcntl.ioctl(pipe_fd, termios.FIONREAD, b"\0\0\0\0"))[0]


class Pipes(unittest.TestCase):
    def start(self, folder, *args, fed=b""):
        """mouserec reading a pipe whose write end the test keeps; what is
        fed is in the pipe before the program starts, so that a program that
        ends at once cannot close the pipe before the test has written."""
        read_end, write_end = os.pipe()
        os.write(write_end, fed)
        process = subprocess.Popen([RECORDER, "--device", "/dev/fd/%d" % read_end, *args],
                                   cwd=folder.path, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   pass_fds=(read_end,))
        os.close(read_end)
        self.addCleanup(process.kill)
        return process, write_end

    def test_8000_reports_a_second_for_4_s_lose_none(self):
        reports = [(900_000_000 + 125 * i, 1 + i % 3, -(i % 5) - 1) for i in range(32000)]
        data = [report(*r) for r in reports]
        for merge in (False, True):
            with self.subTest(merge=merge):
                folder = Folder(self)
                process, write_end = self.start(folder, *(["--merge"] if merge else []))

                def feed():
                    # In real time: 80 reports every 10 ms.
                    begin = time.monotonic()
                    for step in range(0, len(data), 80):
                        os.write(write_end, b"".join(data[step:step + 80]))
                        delay = begin + (step + 80) / 8000 - time.monotonic()
                        if delay > 0:
                            time.sleep(delay)
                    os.close(write_end)

                writer = threading.Thread(target=feed)
                writer.start()
                out, err = process.communicate(timeout=60)
                writer.join()
                self.assertEqual((process.returncode, err), (0, b""))
                expected = expected_log(reports, merge)
                self.assertEqual(folder.read("mouse.bin"), mouselog.encode(expected))
                # Rounded to the nearest millisecond, the first millisecond
                # holds the 4 reports from time 0 to 375 us and the last
                # (4,000 ms) the 4 from 3,999,500 us: 4,001 records.
                self.assertEqual(len(expected), 4001 if merge else 32000)
                self.assertEqual(summary_field(out, "records written"), "%d of 32768" % len(expected))
                self.assertEqual(summary_field(out, "reports/s moving"), "8000.0")
                self.assertEqual(summary_field(out, "stopped"), "end of the input")
                # Every one of the 32,000 reports, merged or not.
                meta, _, rows = read_reports_file(folder.read("mouse.reports.csv"))
                self.assertEqual(rows, expected_rows(reports))
                self.assertEqual(meta["reports"], "32000")
                if REPORTER:
                    # What the log cannot show, the reports file tells.
                    done = subprocess.run([REPORTER, "--json", "mouse.reports.csv"], cwd=folder.path,
                                          capture_output=True, timeout=30)
                    self.assertEqual((done.returncode, done.stderr), (0, b""))
                    polling = json.loads(done.stdout)["polling"]
                    self.assertEqual((polling["rate_hz"], polling["nearest_standard_hz"]), (8000, 8000))

    def test_a_stop_signal_while_the_pipe_is_open_writes_what_was_captured(self):
        for sig, in ((signal.SIGINT,), (signal.SIGTERM,), (signal.SIGHUP,)):
            with self.subTest(signal=sig.name):
                folder = Folder(self)
                process, write_end = self.start(folder, "--merge")
                reports = [(3_000_000 + 400 * i, i % 9 - 4, 2) for i in range(700)]
                os.write(write_end, b"".join(report(*r) for r in reports))
                # The reader has taken every byte once none is left unread;
                # what it has read, it has recorded before it waits again.
                deadline = time.monotonic() + 30
                while unread_bytes(write_end) > 0 and time.monotonic() < deadline:
                    time.sleep(0.01)
                process.send_signal(sig)
                out, err = process.communicate(timeout=30)
                os.close(write_end)
                self.assertEqual((process.returncode, err), (0, b""))
                self.assertEqual(folder.read("mouse.bin"), mouselog.encode(expected_log(reports, merge=True)))
                self.assertEqual(summary_field(out, "stopped"), "stopped by the user")
                meta, _, rows = read_reports_file(folder.read("mouse.reports.csv"))
                self.assertEqual((meta["stopped"], rows), ("user", expected_rows(reports)))

    def test_seconds_stop_a_pipe_that_has_gone_silent(self):
        folder = Folder(self)
        reports = [(3_000_000 + 1000 * i, 1, -1) for i in range(50)]
        began = time.monotonic()
        process, write_end = self.start(folder, "--seconds", "2",
                                        fed=b"".join(report(*r) for r in reports))
        self.addCleanup(os.close, write_end)
        # The pipe stays open and says nothing more.
        out, err = process.communicate(timeout=30)
        self.assertLess(time.monotonic() - began, 3.5)
        self.assertEqual((process.returncode, err), (0, b""))
        self.assertEqual(folder.read("mouse.bin"), mouselog.encode(expected_log(reports)))
        self.assertEqual(summary_field(out, "stopped"), "--seconds 2 reached")

    def test_a_stop_signal_ends_it_on_input_that_is_always_ready(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to make a device node")
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                folder = Folder(self)
                os.mknod(folder.file("zero"), 0o600 | stat.S_IFCHR, os.makedev(1, 5))
                process = subprocess.Popen([RECORDER, "--device", "zero"], cwd=folder.path,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.addCleanup(process.kill)
                time.sleep(0.3)  # reading zeros: reports that never move
                self.assertIsNone(process.poll())
                process.send_signal(sig)
                out, err = process.communicate(timeout=10)
                self.assertEqual((process.returncode, out), (1, b""))
                self.assertEqual(err, b"mouserec: nothing moved before the recording ended; "
                                      b"nothing was written\n")
                self.assertEqual(folder.names(), ["zero"])

    def test_a_standard_output_that_fails_loses_only_the_summary(self):
        folder = Folder(self)
        folder.write("in.dump", DUMP)
        read_end, write_end = os.pipe()
        os.close(read_end)  # nobody reads the summary
        done = subprocess.run([RECORDER, "--device", "in.dump"], cwd=folder.path, stdout=write_end,
                              stderr=subprocess.PIPE, timeout=30)
        os.close(write_end)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.decode(), "mouserec: the recording is saved in mouse.bin and "
                         "mouse.reports.csv, but its summary was lost: standard output failed: "
                         "Broken pipe\n")
        self.assertEqual(folder.read("mouse.bin"), mouselog.encode(expected_log(REPORTS)))
        self.assertEqual(read_reports_file(folder.read("mouse.reports.csv"))[2], expected_rows(REPORTS))

    def test_an_existing_output_is_refused_before_recording_a_fed_pipe(self):
        for name, args in (("mouse.bin", ()), ("mouse.reports.csv", ()),
                           ("take.reports.csv", ("--output", "take.bin")), ("r.csv", ("--reports", "r.csv"))):
            with self.subTest(name):
                folder = Folder(self)
                folder.write(name, OLD_LOG)
                # The pipe stays open and fed: only a refusal before
                # recording ends the program.
                process, write_end = self.start(folder, *args, fed=DUMP[:2400])
                out, err = process.communicate(timeout=10)
                os.close(write_end)
                self.assertEqual((process.returncode, out), (1, b""))
                self.assertEqual(err.decode(), "mouserec: %s exists; --force replaces it, --output names "
                                               "another file\n" % name)
                self.assertEqual(folder.names(), [name])
                self.assertEqual(folder.read(name), OLD_LOG)


    def test_on_a_terminal_a_status_line_is_redrawn_and_cleared(self):
        folder = Folder(self)
        terminal, terminal_side = pty.openpty()
        read_end, write_end = os.pipe()
        process = subprocess.Popen([RECORDER, "--device", "/dev/fd/%d" % read_end],
                                   cwd=folder.path, stdout=subprocess.PIPE, stderr=terminal_side,
                                   pass_fds=(read_end,))
        os.close(read_end)
        os.close(terminal_side)
        self.addCleanup(process.kill)
        self.addCleanup(os.close, terminal)
        reports = [(1_000_000 + 1000 * i, 1, 1) for i in range(250)]
        os.write(write_end, b"".join(report(*r) for r in reports))
        shown = b""
        deadline = time.monotonic() + 30
        while b"250 reports" not in shown and time.monotonic() < deadline:
            if select.select([terminal], [], [], 1)[0]:
                shown += os.read(terminal, 4096)
        os.close(write_end)
        out, _ = process.communicate(timeout=30)
        while True:
            try:
                more = os.read(terminal, 4096)
            except OSError:  # the program has ended and closed the terminal
                break
            if not more:
                break
            shown += more
        self.assertEqual(process.returncode, 0)
        line = "\r/dev/fd/%d: 250 reports, 0.2 s, " % read_end
        self.assertIn(line.encode(), shown)
        self.assertIn(b" records left; Ctrl+C stops\x1b[K", shown)
        self.assertTrue(shown.endswith(b"\r\x1b[K"), shown[-80:])
        self.assertEqual(summary_field(out, "records written"), "250 of 32768")


def as_nobody(command):
    return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", *command]


OLD_LOG = b"an older recording, kept"
REPORTS = [(2_000_000 + 1000 * i, 3, -4) for i in range(2000)]
DUMP = b"".join(report(*r) for r in REPORTS)


class CommandLine(unittest.TestCase):
    def test_usage_errors_help_and_version(self):
        folder = Folder(self)
        for args in (["--seconds", "x"], ["--seconds", "0"], ["--what"], ["extra"], ["--list", "--device", "a"]):
            with self.subTest(args=args):
                code, out, err = run_recorder(folder, *args)
                self.assertEqual((code, out), (2, b""))
                self.assertTrue(err.startswith("mouserec: "), err)
                self.assertTrue(err.endswith("\nTry 'mouserec --help' for more information.\n"),
                                err)
        code, out, err = run_recorder(folder, "--help")
        self.assertEqual((code, err), (0, ""))
        self.assertIn("--merge", out.decode())
        self.assertIn("about 8 or 4 s", out.decode())
        code, out, err = run_recorder(folder, "--version")
        self.assertEqual((code, err), (0, ""))
        self.assertRegex(out.decode(), r"^mouserec \d+\.\d+\.\d+\n$")
        self.assertEqual(folder.names(), [])

    def test_no_mouse_found(self):
        if glob.glob("/dev/input/event*"):
            self.skipTest("this machine has input devices, one of which may be a mouse")
        folder = Folder(self)
        for args in ([], ["--list"]):
            with self.subTest(args=args):
                code, out, err = run_recorder(folder, *args)
                self.assertEqual((code, out), (1, b""))
                self.assertEqual(err, "mouserec: no mouse found: no /dev/input/event* device "
                                      "reports relative X and Y motion\n")
                self.assertEqual(folder.names(), [])


if __name__ == "__main__":
    unittest.main()
