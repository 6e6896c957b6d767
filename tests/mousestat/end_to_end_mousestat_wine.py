"""The real 32-bit mousestat.exe under Wine gives the same figures, rows and
page as the native program, fails the same way, and imports only the
system's DLLs."""

import json
import os
import re
import shutil
import struct
import subprocess
import time
import unittest

import mouselog
import wine_session
from end_to_end_mousestat import STAT as NATIVE
from end_to_end_mousestat import largest_records
from end_to_end_mousestat_compare import reports_bytes
from end_to_end_mousestat_reports import moved_slowly, reports_file
from end_to_end_native import Folder
from mousestat_text import text_env

EXE = os.environ["MOUSESTAT_EXE"]
BOX_TEXT = os.environ["MOUSEWAV_BOX_TEXT_EXE"]
ARTIFACTS = os.environ["MOUSESTAT_WINE_ARTIFACTS"]
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "msvcrt.dll"}


def setUpModule():
    for path in (EXE, BOX_TEXT):
        if not os.path.isfile(path):
            raise RuntimeError("%s is not built; run cmake --build --preset win32" % path)
    wine_session.start(ARTIFACTS, tools=(wine_session.OBJDUMP,))


def tearDownModule():
    wine_session.stop()


def run_exe(folder, *args, **variables):
    # Wine's own console code page is not 65001, so the text is in "us" and
    # "+/-", whatever the locale; and standard output is a pipe: 80 columns.
    env = {key: value for key, value in wine_session.env.items() if key != "COLUMNS"}
    env.update(variables)
    done = subprocess.run(["wine", EXE, *args], cwd=folder.path, env=env,
                          capture_output=True, timeout=120)
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")


def run_native(folder, *args):
    done = subprocess.run([NATIVE, *args], cwd=folder.path, capture_output=True, timeout=60,
                          env=text_env())
    return done.returncode, done.stdout.decode(), done.stderr.decode()


class WineMousestat(unittest.TestCase):
    def test_console_program_importing_only_system_dlls(self):
        pe32, subsystem, dlls = wine_session.pe_facts(EXE)
        self.assertEqual((pe32, subsystem), (True, "Windows CUI"))
        self.assertTrue(dlls and dlls <= SYSTEM_DLLS, dlls)

    def test_same_json_and_text_as_the_native_program(self):
        logs = {
            "typical": mouselog.typical_records(),
            "largest": largest_records(),
            "single": [(7, -5, 9)],
            "steps back": [(10, 1, 2), (20, 3, 4), (15, 5, 6), (25, 7, 8), (5, -9, -9)],
            "8 per ms": [(1 + i // 8, 1, -1) for i in range(800)],
            "jittery": [(3 * i + (i * i) % 5, i % 9 - 4, 4 - i % 7) for i in range(5000)],
        }
        for name, records in logs.items():
            with self.subTest(log=name):
                folder = Folder(self)
                # A trailing partial byte, where the log has room for it.
                tail = b"\x05" if len(records) < 32768 else b""
                folder.write("some log.bin", mouselog.encode(records) + tail)
                native = run_native(folder, "--json", "some log.bin")
                windows = run_exe(folder, "--json", "some log.bin")
                self.assertEqual(native[0], 0, native[2])
                self.assertEqual(windows[0], 0, windows[2])
                self.assertEqual(json.loads(windows[1]), json.loads(native[1]))
                self.assertEqual(windows[2].replace("\r\n", "\n"), native[2])
                text = run_exe(folder, "some log.bin")
                self.assertEqual(text[1].replace("\r\n", "\n"), run_native(folder, "some log.bin")[1])

    def test_same_json_of_several_inputs_and_a_stretch(self):
        folder = Folder(self)
        folder.write("a.bin", mouselog.encode(mouselog.typical_records()))
        folder.write("b b.bin", mouselog.encode(largest_records()))
        folder.write("c.reports.csv", reports_bytes([(125 * i + (i * 7) % 40 - 20, i % 5 - 2,
                                                      2 - i % 3) for i in range(30000)]))
        for args in (["a.bin", "b b.bin", "c.reports.csv"],
                     ["--cpi", "1200", "--window", "20", "--from", "2000", "--to", "3500",
                      "a.bin", "b b.bin", "c.reports.csv"]):
            with self.subTest(args=args):
                native = run_native(folder, "--json", *args)
                windows = run_exe(folder, "--json", *args)
                self.assertEqual(native[0], 0, native[2])
                self.assertEqual(windows[0], 0, windows[2])
                self.assertEqual(json.loads(windows[1]), json.loads(native[1]))
                text = run_exe(folder, *args)
                self.assertEqual(text[1].replace("\r\n", "\n"), run_native(folder, *args)[1])
        code, _, err = run_exe(folder, "--html", "win.html", "a.bin", "c.reports.csv")
        self.assertEqual((code, err), (0, ""))
        code, _, err = run_native(folder, "--html", "native.html", "a.bin", "c.reports.csv")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(folder.read("win.html"), folder.read("native.html"))
        code, out, err = run_exe(folder, "--csv", "rows.csv", "a.bin", "b b.bin")
        self.assertEqual((code, out), (2, ""))
        self.assertIn("--csv writes the rows of one input", err)
    def test_same_figures_of_reports_files_as_the_native_program(self):
        files = {
            "8,000 Hz, CR LF and a byte-order mark": reports_file(
                moved_slowly(125, 20_000, 6, seed=8), line_end="\r\n", bom=True),
            "1,000 Hz with jitter": reports_file(moved_slowly(1000, 3000, 80, seed=1)),
            "a bad row": reports_file([(0, 1, 1)]) + b"5,1\n",
        }
        for name, data in files.items():
            with self.subTest(name):
                folder = Folder(self)
                folder.write("r.csv", data)
                for args in (["--json", "r.csv"], ["r.csv"], ["--csv", "rows.csv", "r.csv"]):
                    native = run_native(folder, *args)
                    windows = run_exe(folder, *args)
                    self.assertEqual(windows[0], native[0], windows[2])
                    self.assertEqual(windows[1].replace("\r\n", "\n"), native[1])
                    self.assertEqual(windows[2].replace("\r\n", "\n"), native[2])
                # The console's code page tells the symbols, not the locale's
                # variables, which a native run would follow.
                code, out, _ = run_exe(folder, "r.csv", LANG="C.UTF-8", LC_ALL="C.UTF-8")
                self.assertEqual(code, native[0])
                if code == 0:  # "a bad row" is refused
                    self.assertIn(" us +/- ", out)
                    self.assertTrue(out.isascii())

    def test_same_rows_and_page_as_the_native_program(self):
        folder = Folder(self)
        folder.write("mouse.bin", mouselog.encode(mouselog.typical_records(count=3000)))
        folder.write("win.html", b"old page")
        code, _, err = run_exe(folder, "--csv", "win.csv", "--html", "win.html")
        self.assertEqual((code, err), (0, ""))
        code, _, err = run_native(folder, "--csv", "native.csv", "--html", "native.html")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(folder.read("win.csv"), folder.read("native.csv"))
        self.assertEqual(folder.read("win.html"), folder.read("native.html"))
        self.assertEqual(folder.names(), ["mouse.bin", "native.csv", "native.html", "win.csv",
                                          "win.html"])

    def test_the_same_messages_for_files_of_other_kinds_and_bad_numbers(self):
        folder = Folder(self)
        event = lambda t, kind, code, value: struct.pack("<qqHHi", 1700000000, t, kind, code, value)
        folder.write("dump", b"".join(event(t, 2, 0, 1) + event(t, 0, 0, 0) for t in range(0, 9000, 1000)))
        folder.write("mouse.bin", mouselog.encode(mouselog.typical_records(count=50)))
        folder.write("rows.csv", b"time_us,dx,dy\r\n0,1,1\r\n")
        folder.write("empty.bin", b"")
        folder.run()  # mousewav makes the WAV files of mouse.bin
        for args in (["dump"], ["Vx_Vy_NF.wav"], ["rows.csv"], ["empty.bin"],
                     ["--cpi", "1600.5"], ["--cpi", "400", "--dpi", "800"]):
            with self.subTest(args):
                native = run_native(folder, *args)
                self.assertIn(native[0], (1, 2))
                self.assertEqual(run_exe(folder, *args),
                                 (native[0], "", native[2].replace("\n", "\r\n")))

    def test_failures(self):
        folder = Folder(self)
        folder.write("page.html", b"old page")
        code, out, err = run_exe(folder, "--html", "page.html", "missing.bin")
        self.assertEqual((code, out), (1, ""))
        self.assertTrue(err.startswith("mousestat: cannot open missing.bin: "), err)
        folder.write("big.bin", b"\0" * 262145)
        code, out, err = run_exe(folder, "--html", "page.html", "big.bin")
        self.assertEqual((code, out, err), (1, "", "mousestat: big.bin: more than 262,144 bytes "
                                                   "(32,768 records)\r\n"))
        folder.write("mouse.bin", mouselog.encode([(1, 2, 3)]))
        code, out, err = run_exe(folder, "--html", "no\\page.html")
        self.assertEqual((code, out), (1, ""))
        self.assertTrue(err.startswith("mousestat: cannot create no\\page.html: "), err)
        self.assertEqual(folder.names(), ["big.bin", "mouse.bin", "page.html"])
        self.assertEqual(folder.read("page.html"), b"old page")
        code, out, err = run_exe(folder, "--bogus")
        self.assertEqual((code, out), (2, ""))
        self.assertIn("Try 'mousestat --help' for more information.", err)
        code, out, _ = run_exe(folder, "--version")
        self.assertEqual(code, 0)
        self.assertRegex(out, r"^mousestat \d+\.\d+\.\d+\r?\n$")


def box_lines(summary):
    """The lines of the box that shows the summary, a terminal's text, of one
    log: its rows as "label: value", the notes, and the bars that hold
    intervals as "label: count (share %)"."""
    name, headline, rows, *notes, histogram = summary.rstrip("\n").split("\n\n")
    lines = [name, headline, ""]
    lines += ["%s: %s" % re.fullmatch(r"  (.*?)  +(\S.*)", row).groups()
              for row in rows.split("\n")]
    # The notes of the movement come after the histogram in a box.
    movement = [note for note in notes if note.startswith("Lengths and speeds")]
    for note in notes:
        if note not in movement:
            lines += ["", note]
    title, *bars = histogram.split("\n")
    lines += ["", title + ":"]
    for bar in bars:
        label, count, share = re.fullmatch(r"  +(.+?)  +(\d+)  +([\d.]+) %.*", bar).groups()
        if count != "0":
            lines.append("%s: %s (%s %%)" % (label, count, share))
    for note in movement:
        lines += ["", note]
    return lines


def start_in_its_own_console(folder, *command):
    """Starts command in folder as the shell starts a double-click: `start`
    makes a console for it alone. `start /wait` ends when it does."""
    return subprocess.Popen(["wine", "start", "/wait", *command], cwd=folder.path,
                            env=wine_session.env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def box_and_exit(test, proc, shot=None):
    """The text of mousestat.exe's box, which is then closed, and the exit
    code of the run that showed it. With shot, a screenshot of the box is
    saved there."""
    try:
        done = subprocess.run(["wine", BOX_TEXT, "mousestat"], env=wine_session.env,
                              capture_output=True, timeout=60)
        test.assertEqual(done.returncode, 0, "no box captioned mousestat showed")
        if shot is not None:
            time.sleep(0.5)  # let the box paint itself
            test.assertTrue(wine_session.screenshot(shot), "the screen is blank")
        deadline = time.monotonic() + 60
        while proc.poll() is None:
            test.assertLess(time.monotonic(), deadline, "the box did not close")
            for window in wine_session.windows_named("mousestat"):
                # The box of a console program can open without the keys:
                # a click on its caption gives them to it, as a user would.
                subprocess.run(["xdotool", "mousemove", "--window", window, "20", "10",
                                "click", "1"], env=wine_session.env, capture_output=True,
                               timeout=30)
                wine_session.press_return(window)
            time.sleep(0.3)
    finally:
        if proc.poll() is None:
            proc.kill()
        proc.wait(timeout=60)
    # box_text writes the text in the ANSI code page, 1252, where "\u00b5" and
    # "\u00b1" are single bytes, as in Latin-1.
    return done.stdout.decode("latin-1").replace("\r\n", "\n"), proc.returncode


class DoubleClick(unittest.TestCase):
    """Started with no arguments in a console of its own, as a double-click
    starts it, mousestat.exe writes the page of the mouse.bin in its folder
    and shows its summary in a box; a browser is not needed."""

    def folder_with_the_program(self):
        folder = Folder(self)
        shutil.copy(EXE, folder.file("mousestat.exe"))
        return folder

    def test_the_page_written_and_the_summary_in_a_box(self):
        folder = self.folder_with_the_program()
        folder.write("mouse.bin", mouselog.encode(mouselog.typical_records(count=3000)))
        folder.write("mouse.html", b"the page of an older log")
        text, code = box_and_exit(self, start_in_its_own_console(folder, "mousestat.exe"),
                                  shot=os.path.join(ARTIFACTS, "double-click-box.png"))
        self.assertEqual(code, 0, text)
        # The box writes "\u00b5s" and "\u00b1", as a terminal of UTF-8 does,
        # and leaves the wrapping to the box: lines as wide as they come.
        summary = subprocess.run([NATIVE, "mouse.bin"], cwd=folder.path, capture_output=True,
                                 env=dict(os.environ, LC_ALL="C.UTF-8", COLUMNS="1000"),
                                 timeout=60)
        self.assertEqual(box_lines(summary.stdout.decode()), text.split("\n")[:-2])
        self.assertTrue(text.split("\n")[-1].startswith(
            "The plots are in mouse.html, beside mouse.bin"), text)
        self.assertEqual(run_native(folder, "--html", "native.html")[0], 0)
        self.assertEqual(folder.read("mouse.html"), folder.read("native.html"))
        self.assertEqual(folder.names(), ["mouse.bin", "mouse.html", "mousestat.exe",
                                          "native.html"])

    def test_a_failure_in_a_box(self):
        for name, log, message in (
                ("no log", None, "cannot open mouse.bin: "),
                ("a log too long", b"\0" * 262145,
                 "mouse.bin: more than 262,144 bytes (32,768 records)\n")):
            with self.subTest(name):
                folder = self.folder_with_the_program()
                if log is not None:
                    folder.write("mouse.bin", log)
                text, code = box_and_exit(self, start_in_its_own_console(folder, "mousestat.exe"))
                self.assertEqual(code, 1, text)
                self.assertTrue(text.startswith(message), text)
                self.assertIn("reads the mouse.bin in its folder", text)
                self.assertNotIn("mouse.html", folder.names())

    def test_a_shared_console_gets_the_summary_as_from_a_command_prompt(self):
        folder = self.folder_with_the_program()
        folder.write("mouse.bin", mouselog.encode(mouselog.typical_records(count=3000)))
        # cmd.exe and mousestat.exe share the console start made for cmd.
        proc = start_in_its_own_console(folder, "cmd", "/c", "mousestat.exe > said.txt")
        try:
            self.assertEqual(proc.wait(timeout=120), 0)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait(timeout=60)
        self.assertEqual(folder.read("said.txt").decode().replace("\r\n", "\n"),
                         run_native(folder, "mouse.bin")[1])
        self.assertEqual(folder.names(), ["mouse.bin", "mousestat.exe", "said.txt"])


if __name__ == "__main__":
    unittest.main()
