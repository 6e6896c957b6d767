"""The real native mousestat's text on logs and reports files at different
rates with long names: every line within the width (COLUMNS, a terminal's
own, or 80), a comparison of four in columns or one block an input, each
headed by its own input's name, reasons in words, and the symbols of
microseconds and plus-minus by the locale."""

import fcntl
import json
import os
import pty
import re
import select
import struct
import subprocess
import termios
import time
import unittest

import mouselog
from end_to_end_mousestat_reports import moved_slowly, reports_file
from end_to_end_native import Folder
from mousestat_text import flat, rows_of, table_of, text_env

STAT = os.environ["MOUSESTAT"]

# Four recordings, two logs and two reports files at four rates, with
# names long enough to wrap, one without a space.
SLOW_LOG = "a mouse polled at 125 Hz and recorded for half a minute by hand.bin"
FAST_LOG = "thousand-hertz-mouse-recorded-by-mouserec-without-a-single-space.bin"
GAMING = "an 8000 Hz gaming mouse moved slowly across the desk.reports.csv"
JITTERY = "a 1000 Hz mouse with jitter of eighty microseconds.reports.csv"
NAMES = [SLOW_LOG, FAST_LOG, GAMING, JITTERY]
HEAD = [("device", "Logitech G Pro X Superlight 2 Lightspeed Wireless Gaming Mouse"),
        ("device_id", "usb 046d:c09b"), ("started", "2026-12-25T08:54:55.123456Z"),
        ("merge", "no"), ("stopped", "end_of_input"), ("dropped_gaps", "2"),
        ("gap_at_us", "998"), ("gap_at_us", "40125")]


def folder_of_four(test):
    folder = Folder(test)
    folder.write(SLOW_LOG, mouselog.encode(mouselog.typical_records()))
    folder.write(FAST_LOG, mouselog.encode(
        [(t, (t * 7) % 9 - 4, 2 - t % 5) for t in range(1, 6000) if t % 37]))
    folder.write(GAMING, reports_file(moved_slowly(125, 20_000, 6, seed=8), HEAD))
    folder.write(JITTERY, reports_file(moved_slowly(1000, 3000, 80, seed=1), HEAD))
    return folder


def run(args, cwd, **variables):
    done = subprocess.run([STAT, *args], cwd=cwd, capture_output=True, timeout=60,
                          env=text_env(**variables))
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def run_on_terminal(args, cwd, columns, **variables):
    """What mousestat writes to a pseudo-terminal of the test's own, of
    columns columns, and its exit code."""
    leader, follower = pty.openpty()
    fcntl.ioctl(follower, termios.TIOCSWINSZ, struct.pack("HHHH", 50, columns, 0, 0))
    attributes = termios.tcgetattr(follower)
    attributes[1] &= ~termios.OPOST  # no CR before each line end
    termios.tcsetattr(follower, termios.TCSANOW, attributes)
    process = subprocess.Popen([STAT, *args], cwd=cwd, stdout=follower,
                               stderr=subprocess.DEVNULL, env=text_env(**variables))
    os.close(follower)
    shown = b""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        ready, _, _ = select.select([leader], [], [], 1)
        if not ready:
            if process.poll() is not None:
                break
            continue
        try:
            piece = os.read(leader, 65536)
        except OSError:  # the terminal's last writer is gone
            break
        if not piece:
            break
        shown += piece
    code = process.wait(timeout=60)
    os.close(leader)
    return code, shown.decode()


def widest(text):
    return max(len(line) for line in text.split("\n"))


class Width(unittest.TestCase):
    def test_every_line_within_the_width_for_one_input_and_for_four(self):
        folder = folder_of_four(self)
        for locale in ("C", "C.UTF-8"):
            for width in (80, 60, 120):
                for inputs in [[name] for name in NAMES] + [NAMES]:
                    with self.subTest(locale=locale, width=width, inputs=len(inputs),
                                      first=inputs[0]):
                        code, out, err = run(["--cpi", "1600", *inputs], folder.path,
                                             COLUMNS=str(width), LC_ALL=locale)
                        self.assertEqual((code, err), (0, ""))
                        self.assertLessEqual(widest(out), width, out)
                        if width == 120:
                            self.assertGreater(widest(out), 80, "COLUMNS=120 is not used")
        # Without COLUMNS and with standard output a pipe: 80 columns, as
        # with a COLUMNS that is no positive whole number.
        for columns in (None, "0", "wide", "-100"):
            with self.subTest(columns=columns):
                variables = {} if columns is None else {"COLUMNS": columns}
                code, out, _ = run(NAMES, folder.path, **variables)
                self.assertEqual(code, 0)
                self.assertLessEqual(widest(out), 80, out)
                self.assertGreater(widest(out), 70)

    def test_the_help_keeps_its_80_columns(self):
        folder = Folder(self)
        for columns in ("40", "200"):
            with self.subTest(columns=columns):
                code, out, _ = run(["--help"], folder.path, COLUMNS=columns)
                self.assertEqual(code, 0)
                self.assertLessEqual(widest(out), 80, out)
                self.assertGreater(widest(out), 70, out)

    def test_a_terminal_gives_its_own_width_unless_columns_says_otherwise(self):
        folder = folder_of_four(self)
        for columns, variables, widest_allowed in ((100, {}, 100), (132, {"COLUMNS": "70"}, 70),
                                                   (66, {}, 66)):
            with self.subTest(columns=columns, variables=variables):
                code, shown = run_on_terminal(NAMES, folder.path, columns, **variables)
                self.assertEqual(code, 0)
                self.assertIn("polling", shown)
                self.assertLessEqual(widest(shown), widest_allowed, shown)
                self.assertGreater(widest(shown), widest_allowed - 12, shown)

    def test_four_inputs_side_by_side_at_80_one_block_each_at_60(self):
        folder = folder_of_four(self)
        code, out, _ = run(NAMES, folder.path, COLUMNS="80")
        self.assertEqual(code, 0)
        # One row a quantity, whatever the inputs' kinds; one unit a row.
        headings, columns = table_of(out)
        self.assertEqual(len(headings), 4)
        for label in ("reports", "time stamps", "interval median", "longest interval",
                      "movement x", "movement y", "rests (over 100 ms)"):
            self.assertEqual(out.count("\n  %s  " % label), 1, label)
            self.assertNotIn("-", columns[label], label)
            self.assertNotIn(" ms", " ".join(columns[label]), label)
        self.assertEqual(columns["stopped"][2:], ["at the end of the input"] * 2)
        code, out, _ = run(NAMES, folder.path, COLUMNS="60")
        self.assertEqual(code, 0)
        self.assertEqual(out.count("\n  time stamps  "), 4)


class Headings(unittest.TestCase):
    def test_each_column_and_block_is_headed_by_its_own_input(self):
        folder = folder_of_four(self)
        records = {}
        for name in NAMES:
            code, out, _ = run(["--json", name], folder.path)
            got = json.loads(out)
            records[name] = str(got.get("records", got.get("reports")))
        # Side by side: each heading over its own input's figures.
        code, out, _ = run(NAMES, folder.path, COLUMNS="80")
        self.assertEqual(code, 0)
        headings, columns = table_of(out)
        self.assertEqual([heading.replace(" ", "") for heading in headings],
                         [name.replace(" ", "") for name in NAMES])
        self.assertEqual(columns["reports"], [records[name] for name in NAMES])
        for name in NAMES:
            self.assertIn(name + ": intervals by length", flat(out))
        # One block an input, each headed by its input and holding its rows.
        code, out, _ = run(NAMES, folder.path, COLUMNS="60")
        self.assertEqual(code, 0)
        blocks = re.split(r"\n=+\n\n", out)
        self.assertEqual(len(blocks), 4, out)
        for name, block in zip(NAMES, blocks):
            kind = "reports file" if name.endswith(".csv") else "mouse log"
            # Its first paragraph, a word too long for a line broken where
            # the line ends.
            self.assertEqual("".join(block.split("\n\n")[0].split()),
                             "".join((kind + " " + name).split()))
            self.assertEqual(rows_of(block)["reports"], records[name], name)


class Words(unittest.TestCase):
    def test_reasons_in_words_and_the_json_keeps_its_identifiers(self):
        folder = folder_of_four(self)
        code, out, _ = run([GAMING], folder.path)
        self.assertEqual(code, 0)
        self.assertEqual(rows_of(out)["stopped"], "at the end of the input")
        self.assertNotRegex(out, r"\b[a-z]+_[a-z_]+\b")  # no identifier of a key or verdict
        code, out, _ = run(["--json", GAMING], folder.path)
        self.assertEqual(json.loads(out)["metadata"]["stopped"], "end_of_input")


class Symbols(unittest.TestCase):
    def test_microseconds_and_plus_minus_by_the_locale(self):
        folder = folder_of_four(self)
        # (variables, whether the character set is UTF-8): the first of
        # LC_ALL, LC_CTYPE and LANG that is set and not empty decides.
        table = [
            ({}, False),
            ({"LANG": "C.UTF-8"}, True),
            ({"LANG": "en_GB.utf8"}, True),
            ({"LANG": "POSIX"}, False),
            ({"LANG": "ja_JP.eucJP"}, False),
            ({"LC_CTYPE": "de_DE.UTF-8", "LANG": "C"}, True),
            ({"LC_ALL": "C", "LANG": "C.UTF-8"}, False),
            ({"LC_ALL": "", "LC_CTYPE": "C.UTF-8"}, True),
            ({"LC_ALL": "fr_FR.UTF-8", "LC_CTYPE": "C"}, True),
        ]
        pages = set()
        for variables, utf8 in table:
            with self.subTest(variables=variables):
                env = dict(variables)
                env.setdefault("LC_ALL", None)
                code, out, err = run_with(["--html", "page.html", GAMING, SLOW_LOG], folder.path,
                                          env)
                self.assertEqual((code, err), (0, ""))
                pages.add(folder.read("page.html"))
                code, alone, _ = run_with([GAMING], folder.path, env)
                headline = flat(alone.split("\n\n")[1])
                if utf8:
                    self.assertRegex(headline, "period 125\\.\\d \u00b5s \u00b1 ")
                    self.assertIn("\u00b5s", out)
                    self.assertNotRegex(out, r"\d us\b")
                else:
                    self.assertRegex(headline, r"period 125\.\d us \+/- ")
                    self.assertTrue(out.isascii())
                    self.assertTrue(alone.isascii())
        self.assertEqual(len(pages), 1, "the page depends on the locale")


def run_with(args, cwd, variables):
    """A run with the locale variables as given (None: unset)."""
    env = text_env()
    for key in ("LC_ALL", "LC_CTYPE", "LANG"):
        env.pop(key, None)
    env.update({key: value for key, value in variables.items() if value is not None})
    done = subprocess.run([STAT, *args], cwd=cwd, capture_output=True, timeout=60, env=env)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


if __name__ == "__main__":
    unittest.main()
