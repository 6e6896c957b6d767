"""The real 32-bit mousestat.exe under Wine gives the same figures, rows and
page as the native program, fails the same way, and imports only the
system's DLLs."""

import json
import os
import struct
import subprocess
import unittest

import mouselog
import wine_session
from end_to_end_mousestat import STAT as NATIVE
from end_to_end_mousestat import largest_records
from end_to_end_mousestat_compare import reports_bytes
from end_to_end_mousestat_reports import moved_slowly, reports_file
from end_to_end_native import Folder

EXE = os.environ["MOUSESTAT_EXE"]
ARTIFACTS = os.environ["MOUSESTAT_WINE_ARTIFACTS"]
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "msvcrt.dll"}


def setUpModule():
    if not os.path.isfile(EXE):
        raise RuntimeError("%s is not built; run cmake --build --preset win32" % EXE)
    wine_session.start(ARTIFACTS, tools=(wine_session.OBJDUMP,))


def tearDownModule():
    wine_session.stop()


def run_exe(folder, *args):
    done = subprocess.run(["wine", EXE, *args], cwd=folder.path, env=wine_session.env,
                          capture_output=True, timeout=120)
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")


def run_native(folder, *args):
    done = subprocess.run([NATIVE, *args], cwd=folder.path, capture_output=True, timeout=60)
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


if __name__ == "__main__":
    unittest.main()
