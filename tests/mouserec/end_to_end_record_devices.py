"""The real mouserec on stand-in evdev devices: pseudo-terminals whose
evdev ioctls tests/support/fake_evdev_linux.c, preloaded, answers as a
driver would, so that the libevdev path, the first mouse that moves,
SYN_DROPPED, an unplug, --seconds on a resting mouse, --list and the
devices out of reach run for real."""

import datetime
import os
import signal
import subprocess
import time
import tty
import unittest

import mouselog
from end_to_end_native import Folder
from end_to_end_record import (BTN_LEFT, EV_KEY, EV_REL, EV_SYN, RECORDER, REL_X, SYN_DROPPED,
                               SYN_REPORT, as_nobody, event, expected_log, expected_rows,
                               read_reports_file, report, summary_field)

FAKE_EVDEV = os.environ.get("FAKE_EVDEV_LIBRARY")
CLOCK_MONOTONIC = 1


class FakeDevices:
    """Stand-in evdev devices: pseudo-terminals whose slave side mouserec
    opens through a folder that stands in for /dev/input, with the evdev
    ioctls answered by the preloaded fake_evdev library."""

    def __init__(self, test, kinds):
        self.test = test
        self.folder = Folder(test)
        self.input_dir = os.path.join(self.folder.path, "input")
        os.mkdir(self.input_dir)
        os.chmod(self.folder.path, 0o755)
        self.log = os.path.join(self.folder.path, "fake.log")
        self.masters, self.slaves, entries = [], [], []
        for number, (name, kind) in enumerate(kinds):
            master, slave = os.openpty()
            tty.setraw(slave)
            path = os.ttyname(slave)
            self.masters.append(master)
            self.slaves.append(path)
            test.addCleanup(os.close, slave)  # keeps the terminal as set
            os.symlink(path, os.path.join(self.input_dir, "event%d" % number))
            entries.append("%s|%s|%s" % (path, name, kind))
        self.written = [0] * len(kinds)
        self.environment = dict(os.environ, LD_PRELOAD=FAKE_EVDEV, FAKE_EVDEV=";".join(entries),
                                FAKE_INPUT_DIR=self.input_dir, FAKE_EVDEV_LOG=self.log,
                                # The sanitizers' runtime is then not the first library.
                                ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")

    def send(self, device, data):
        os.write(self.masters[device], data)
        self.written[device] += len(data)

    def read_bytes(self, device):
        total = 0
        if os.path.exists(self.log):
            with open(self.log) as f:
                for line in f:
                    words = line.split()
                    if words[0] == "read" and words[1] == self.slaves[device]:
                        total += int(words[2])
        return total

    def wait_until_read(self, device):
        """Until mouserec has read all that was sent to device; it records
        what it has read before it waits again."""
        deadline = time.monotonic() + 30
        while self.read_bytes(device) < self.written[device]:
            if time.monotonic() > deadline:
                raise AssertionError("mouserec did not read what was sent")
            time.sleep(0.01)

    def unplug(self, device):
        os.close(self.masters[device])
        self.masters[device] = -1

    def log_lines(self, word):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [line.split() for line in f if line.startswith(word + " ")]

    def start(self, *args, command=None):
        process = subprocess.Popen((command or []) + [RECORDER, *args], cwd=self.folder.path,
                                   env=self.environment, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        self.test.addCleanup(process.kill)
        return process

    def run(self, *args, command=None):
        process = self.start(*args, command=command)
        out, err = process.communicate(timeout=60)
        return process.returncode, out, err.decode()


def now_us():
    return time.monotonic_ns() // 1000


MICE = [("Fake Keyboard", "keyboard"), ("Fake Mouse A", "mouse"), ("Fake Mouse B", "mouse"),
        ("Fake Pad", "x-only")]


@unittest.skipUnless(FAKE_EVDEV, "FAKE_EVDEV_LIBRARY names the fake evdev library")
class Devices(unittest.TestCase):
    def test_the_first_mouse_that_moves_is_recorded_until_it_is_unplugged(self):
        devices = FakeDevices(self, MICE)
        process = devices.start()
        start = now_us()
        # A click moves nothing; then mouse B moves, then A. The keyboard
        # is never read.
        devices.send(0, event(start, EV_KEY, 30, 1) + event(start, EV_SYN, SYN_REPORT, 0))
        devices.send(1, event(start, EV_KEY, BTN_LEFT, 1) + event(start, EV_SYN, SYN_REPORT, 0))
        devices.wait_until_read(1)
        reports = [(start + 1000 * i, i % 5 - 2, 3) for i in range(1, 400)]
        devices.send(2, b"".join(report(*r) for r in reports))
        devices.wait_until_read(2)
        devices.send(1, report(start + 500_000, 40, 40))
        devices.unplug(2)
        out, err = process.communicate(timeout=60)
        self.assertEqual((process.returncode, err), (0, b""))
        self.assertEqual(devices.folder.read("mouse.bin"), mouselog.encode(expected_log(reports)))
        self.assertEqual(summary_field(out, "device"), "Fake Mouse B")
        self.assertEqual(summary_field(out, "stopped"), "the device went away")
        # The reports file names the device, its clock and when time 0 was.
        meta, gaps, rows = read_reports_file(devices.folder.read("mouse.reports.csv"))
        self.assertEqual(rows, expected_rows(reports))
        self.assertEqual((meta["device"], meta["device_id"], meta["clock"], meta["stopped"]),
                         ("Fake Mouse B", "bus 0003, vendor 1d57, product ad03", "CLOCK_MONOTONIC",
                          "device_gone"))
        # The stamps are the test's monotonic clock: time 0 on the wall
        # clock follows from it.
        started = datetime.datetime.strptime(meta["started"], "%Y-%m-%dT%H:%M:%S.%fZ").replace(
            tzinfo=datetime.timezone.utc).timestamp()
        expected_start = time.time() - (now_us() - reports[0][0]) / 1e6
        self.assertLess(abs(started - expected_start), 5)
        # The keyboard and the pad are no candidates; each mouse was asked
        # for monotonic time stamps; nothing was grabbed.
        self.assertEqual(sorted(int(words[2]) for words in devices.log_lines("clock")),
                         [CLOCK_MONOTONIC] * 2)
        self.assertEqual(devices.log_lines("grab"), [])
        self.assertEqual(devices.read_bytes(0), 0)

    def test_seconds_ends_it_while_the_mouse_rests(self):
        devices = FakeDevices(self, MICE)
        process = devices.start("--device", "/dev/input/event1", "--seconds", "1")
        start = now_us()
        reports = [(start, 1, 2), (start + 1000, 3, 4), (start + 2000, 5, 6)]
        devices.send(1, b"".join(report(*r) for r in reports))
        out, err = process.communicate(timeout=60)
        self.assertEqual((process.returncode, err), (0, b""))
        self.assertEqual(devices.folder.read("mouse.bin"), mouselog.encode(expected_log(reports)))
        self.assertEqual(summary_field(out, "stopped"), "--seconds 1 reached")
        self.assertEqual(summary_field(out, "device"), "Fake Mouse A")

    def test_a_dropped_gap_and_ctrl_c_on_a_device(self):
        devices = FakeDevices(self, MICE)
        process = devices.start("--device", "/dev/input/event2")
        start = now_us()
        before = [(start + 1000 * i, 2, -1) for i in range(100)]
        devices.send(2, b"".join(report(*r) for r in before))
        devices.wait_until_read(2)
        # Half a report, then the kernel's buffer overflowed.
        devices.send(2, event(start + 100_000, EV_REL, REL_X, 99) +
                     event(start + 100_000, EV_SYN, SYN_DROPPED, 0))
        devices.wait_until_read(2)
        after = [(start + 200_000 + 1000 * i, -3, 1) for i in range(100)]
        devices.send(2, b"".join(report(*r) for r in after))
        devices.wait_until_read(2)
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=60)
        self.assertEqual((process.returncode, err), (0, b""))
        self.assertEqual(devices.folder.read("mouse.bin"), mouselog.encode(expected_log(before + after)))
        _, gaps, rows = read_reports_file(devices.folder.read("mouse.reports.csv"))
        self.assertEqual((gaps, rows), ([100_000], expected_rows(before + after)))
        self.assertEqual(summary_field(out, "dropped gaps"), "1")
        self.assertEqual(summary_field(out, "stopped"), "stopped by the user")
        self.assertIn("warning: the system lost reports in 1 place;", out.decode())

    def test_list_and_devices_that_are_no_mouse(self):
        devices = FakeDevices(self, MICE)
        code, out, err = devices.run("--list")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out.decode(), "/dev/input/event1\tFake Mouse A\n/dev/input/event2\tFake Mouse B\n")
        for number, name in ((0, "Fake Keyboard"), (3, "Fake Pad")):
            code, out, err = devices.run("--device", "/dev/input/event%d" % number)
            self.assertEqual((code, out), (1, b""))
            self.assertEqual(err, "mouserec: /dev/input/event%d (%s) does not report relative X and Y "
                                  "motion; --list shows the devices that do\n" % (number, name))
        keyboards = FakeDevices(self, [("Fake Keyboard", "keyboard"), ("Fake Pad", "x-only")])
        for args in ((), ("--list",)):
            code, out, err = keyboards.run(*args)
            self.assertEqual((code, out), (1, b""))
            self.assertEqual(err, "mouserec: no mouse found: no /dev/input/event* device reports "
                                  "relative X and Y motion\n")
        self.assertEqual(devices.folder.names(), ["fake.log", "input"])

    def test_permission_denied_says_what_to_do(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to run mouserec as a user who may not read the devices")
        devices = FakeDevices(self, MICE)
        os.chmod(devices.folder.path, 0o777)
        for args in ((), ("--list",), ("--device", "/dev/input/event2")):
            with self.subTest(args=args):
                code, out, err = devices.run(*args, command=as_nobody([]))
                self.assertEqual((code, out), (1, b""))
                where = "/dev/input/event2" if args and args[0] == "--device" else "/dev/input/event0 and 3 more"
                self.assertEqual(err, "mouserec: permission denied on %s: give your user the mouse with a "
                                      "udev rule that says TAG+=\"uaccess\" (the README shows it), or run "
                                      "mouserec with sudo; the input group works too, but lets every "
                                      "program you run read every keyboard\n" % where)
        self.assertEqual(sorted(os.listdir(devices.folder.path)), ["input"])


if __name__ == "__main__":
    unittest.main()
