"""The real Windows programs and their files under Wine: mousestat.exe
refuses every Windows spelling of its log and every name Windows cannot
create, and writes and reads names outside the ANSI code page exactly;
mouserec.exe refuses such names before recording, writes a name outside the
code page exactly, and when killed leaves no temporary file; and the
outputs that cannot be put in place leave the earlier files and no
temporary behind."""

import json
import os
import subprocess
import time
import unittest

import end_to_end_wine
import mouselog
import wine_session
from end_to_end_native import OLD_RAW, OLD_SUM, RAW, SUM, Folder
from end_to_end_wine_record import CAPTION, Recording, moves, run_boxes_only

STAT_EXE = os.environ["MOUSESTAT_EXE"]
HOLD_EXE = os.environ["MOUSEWAV_HOLD_EXE"]
LOG = mouselog.encode(mouselog.typical_records(count=50))


def setUpModule():
    # The Wine session, and MessageBoxA traced for mousewav.exe's boxes.
    end_to_end_wine.setUpModule()


def tearDownModule():
    end_to_end_wine.tearDownModule()


def run_stat(folder, *args):
    done = subprocess.run(["wine", STAT_EXE, *args], cwd=folder.path, env=wine_session.env,
                          capture_output=True, timeout=120)
    return (done.returncode, done.stdout.decode("utf-8", errors="replace"),
            done.stderr.decode("utf-8", errors="replace"))


def immutable(test, path):
    """Makes path a file that no program can replace or remove, though
    every check before the move passes; skips where the file system cannot."""
    done = subprocess.run(["chattr", "+i", path], capture_output=True, timeout=30)
    if done.returncode != 0:
        test.skipTest("chattr +i is not possible here: " + done.stderr.decode().strip())
    test.addCleanup(subprocess.run, ["chattr", "-i", path], capture_output=True, timeout=30)


class MousestatNames(unittest.TestCase):
    def test_every_windows_spelling_of_the_log_is_refused_and_the_log_kept(self):
        for spelling in ("MOUSE.BIN", ".\\mouse.bin", "mouse.bin.", "mouse.bin ",
                         "sub\\..\\Mouse.Bin", "{drive}\\mouse.bin"):
            for option in ("--csv", "--html"):
                with self.subTest(spelling=spelling, option=option):
                    folder = Folder(self)
                    folder.write("mouse.bin", LOG)
                    os.mkdir(folder.file("sub"))
                    name = spelling.format(drive="Z:" + folder.path.replace("/", "\\"))
                    code, out, err = run_stat(folder, option, name)
                    self.assertEqual((code, out), (2, ""), err)
                    self.assertTrue(err.startswith("mousestat: %s %s is the input mouse.bin" %
                                                   (option, name)), err)
                    self.assertEqual(folder.read("mouse.bin"), LOG)
                    self.assertEqual(folder.names(), ["mouse.bin", "sub"])

    def test_two_outputs_that_differ_only_by_case_are_refused(self):
        for existing in ((), ("out.csv",)):
            with self.subTest(existing=existing):
                folder = Folder(self)
                folder.write("mouse.bin", LOG)
                for name in existing:
                    folder.write(name, b"old rows")
                code, out, err = run_stat(folder, "--csv", "out.csv", "--html", "OUT.CSV")
                self.assertEqual((code, out), (2, ""), err)
                first_line = err.split("\n")[0]
                self.assertIn("--csv out.csv", first_line)
                self.assertIn("--html OUT.CSV", first_line)
                if existing:
                    self.assertEqual(folder.read("out.csv"), b"old rows")
                self.assertEqual(folder.names(), sorted(["mouse.bin", *existing]))

    def test_a_log_that_another_program_holds_open_for_writing_is_read(self):
        folder = Folder(self)
        folder.write("mouse.bin", LOG)
        holder = subprocess.Popen(["wine", HOLD_EXE, "mouse.bin", "writing", "60"],
                                  cwd=folder.path, env=wine_session.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            code, out, err = run_stat(folder, "--json")
            self.assertEqual((code, err), (0, ""))
            self.assertEqual(json.loads(out)["records"], 50)
        finally:
            holder.kill()
            holder.wait(timeout=60)
            holder.stdout.close()

    def test_names_windows_cannot_create_are_refused_before_writing(self):
        for name in ("NUL", "con", "Aux.csv", "COM1", "lpt9.page.html", "prn .txt",
                     "a<b.csv", "what?.csv", "a|b", "sub\\nul\\rows.csv", "tab\there.csv"):
            with self.subTest(name=name):
                folder = Folder(self)
                folder.write("mouse.bin", LOG)
                folder.write("rows.csv", b"old rows")
                code, out, err = run_stat(folder, "--csv", "rows.csv", "--html", name)
                self.assertEqual((code, out), (1, ""))
                self.assertTrue(err.startswith("mousestat: cannot write "), err)
                self.assertIn("Windows", err)
                self.assertEqual(folder.read("rows.csv"), b"old rows")
                self.assertEqual(folder.names(), ["mouse.bin", "rows.csv"])

    def test_names_beyond_the_code_page_are_read_and_written_exactly(self):
        folder = Folder(self)
        folder.write("日本.bin", LOG)
        folder.write("Omega.csv", b"someone else's file")
        code, out, err = run_stat(folder, "--json", "--csv", "Ωmega.csv", "--html", "頁.html",
                                  "日本.bin")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(json.loads(out)["file"], "日本.bin")
        self.assertEqual(folder.names(), sorted(["Omega.csv", "Ωmega.csv", "日本.bin", "頁.html"]))
        self.assertEqual(folder.read("Omega.csv"), b"someone else's file")
        self.assertTrue(folder.read("Ωmega.csv").startswith(b"index,time_ms,vx,vy"))
        self.assertIn("日本.bin".encode(), folder.read("頁.html"))
        code, out, err = run_stat(folder, "--csv", "日本.bin", "日本.bin")
        self.assertEqual(code, 2)
        self.assertIn("--csv 日本.bin is the input 日本.bin", err)
        self.assertEqual(folder.read("日本.bin"), LOG)

    def test_a_first_output_that_cannot_be_put_in_place_leaves_no_temporary_of_the_second(self):
        folder = Folder(self)
        folder.write("mouse.bin", LOG)
        folder.write("rows.csv", b"old rows")
        folder.write("page.html", b"old page")
        immutable(self, folder.file("rows.csv"))
        code, out, err = run_stat(folder, "--csv", "rows.csv", "--html", "page.html")
        self.assertEqual((code, out), (1, ""))
        self.assertTrue(err.startswith("mousestat: cannot write rows.csv: "), err)
        self.assertEqual((folder.read("rows.csv"), folder.read("page.html")),
                         (b"old rows", b"old page"))
        self.assertEqual(folder.names(), ["mouse.bin", "page.html", "rows.csv"])


class MousewavOutputs(unittest.TestCase):
    def folder_with_outputs(self):
        folder = Folder(self)
        folder.write("mouse.bin", LOG)
        folder.write(RAW, OLD_RAW)
        folder.write(SUM, OLD_SUM)
        return folder

    def test_a_read_only_output_gives_a_write_error_and_leaves_both(self):
        for read_only in (RAW, SUM):
            with self.subTest(read_only):
                folder = self.folder_with_outputs()
                os.chmod(folder.file(read_only), 0o444)  # Wine's read-only attribute
                self.assertEqual(end_to_end_wine.run_exe(folder, "Error"),
                                 (1, [("File Write Error", "error")]))
                self.assertEqual((folder.read(RAW), folder.read(SUM)), (OLD_RAW, OLD_SUM))
                self.assertEqual(folder.names(), sorted(["mouse.bin", RAW, SUM]))

    def test_a_move_that_fails_after_the_checks_leaves_no_temporary_file(self):
        for fixed in (RAW, SUM):
            with self.subTest(fixed):
                folder = self.folder_with_outputs()
                immutable(self, folder.file(fixed))
                self.assertEqual(end_to_end_wine.run_exe(folder, "Error"),
                                 (1, [("File Write Error", "error")]))
                self.assertEqual(folder.read(fixed), OLD_RAW if fixed == RAW else OLD_SUM)
                self.assertEqual(folder.names(), sorted(["mouse.bin", RAW, SUM]))


class MouserecNames(unittest.TestCase):
    def test_names_windows_cannot_create_are_refused_before_recording(self):
        for name in ("NUL", "com7.bin", "take<1>.bin", "sub\\aux\\take.bin"):
            with self.subTest(name=name):
                folder = Folder(self)
                code, boxes = run_boxes_only(self, folder, "--output", name)
                self.assertEqual(code, 1)
                self.assertEqual(len(boxes), 1, boxes)
                text, icon = boxes[0]
                self.assertEqual(icon, "error")
                self.assertTrue(text.startswith("cannot write %s: " % name), text)
                self.assertIn("Windows", text)
                self.assertEqual(folder.names(), [])

    def press_until_it_ends(self, recording):
        deadline = time.monotonic() + 90
        while recording.run.proc.poll() is None:
            self.assertLess(time.monotonic(), deadline, "mouserec.exe did not end")
            for box in wine_session.windows_named(CAPTION):
                if box != recording.window:
                    wine_session.press_return(box)
            time.sleep(0.3)
        return recording.run.proc.returncode

    def test_a_name_beyond_the_code_page_is_written_exactly(self):
        folder = Folder(self)
        recording = Recording(self, folder, "--output", "日本.bin")
        recording.move_onto_window()
        recording.send(moves(10))
        recording.stop_with_escape()
        self.assertEqual(self.press_until_it_ends(recording), 0)
        self.assertEqual(folder.names(), ["日本.bin", "日本.reports.csv"])
        self.assertEqual(len(folder.read("日本.bin")) % 8, 0)
        self.assertGreater(len(folder.read("日本.bin")), 0)

    def test_a_killed_recording_leaves_no_temporary_file(self):
        folder = Folder(self)
        recording = Recording(self, folder, "--output", "take.bin")
        recording.move_onto_window()
        recording.send(moves(4))
        # While it records, the temporary files of the log and of its
        # reports file stand beside their names.
        self.assertEqual(len(folder.names()), 2)
        self.assertTrue(folder.names()[0].startswith("take.bin."), folder.names())
        self.assertTrue(folder.names()[1].startswith("take.reports.csv."), folder.names())
        recording.run.proc.kill()
        recording.run.proc.wait(timeout=60)
        deadline = time.monotonic() + 30
        while folder.names() and time.monotonic() < deadline:
            time.sleep(0.2)  # the server closes the killed process's files
        self.assertEqual(folder.names(), [])


if __name__ == "__main__":
    unittest.main()
