"""The real 32-bit mousewav.exe under Wine, on a virtual display, showing its
real message boxes."""

import os
import re
import subprocess
import tempfile
import time
import unittest

import mouselog
import wine_session
from end_to_end_native import OLD_RAW, OLD_SUM, RAW, SUM, Folder
from end_to_end_native import TOOL as NATIVE

EXE = os.environ["MOUSEWAV_EXE"]
HOLD = os.environ["MOUSEWAV_HOLD_EXE"]
ARTIFACTS = os.environ["MOUSEWAV_ARTIFACTS"]
OBJDUMP = "i686-w64-mingw32-objdump"
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "msvcrt.dll"}

def setUpModule():
    for path in (EXE, HOLD):
        if not os.path.isfile(path):
            raise RuntimeError("%s is not built; run cmake --build --preset win32" % path)
    wine_session.start(ARTIFACTS, tools=(OBJDUMP,))


def tearDownModule():
    wine_session.stop()


def run_exe(folder, caption, shot=None):
    """Runs mousewav.exe in folder, presses OK on the box captioned caption
    until the process ends; returns the exit code and the boxes' texts.
    With shot, first saves a screenshot of the box there."""
    env = dict(wine_session.env, WINEDEBUG="-all,trace+msgbox")
    with tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(["wine", EXE], cwd=folder.path, env=env,
                                stdout=subprocess.DEVNULL, stderr=err)
        deadline = time.monotonic() + 90
        shot_taken = False
        while proc.poll() is None:
            if time.monotonic() > deadline:
                proc.kill()
                raise AssertionError("no box captioned %r was closed" % caption)
            windows = wine_session.windows_named(caption)
            if windows and shot is not None and not shot_taken:
                time.sleep(0.5)  # let the box paint itself
                shot_taken = wine_session.screenshot(shot)
                continue  # press OK only once the box is on the screenshot
            for window in windows:
                # The box can show before it takes keys: press until it ends.
                wine_session.press_return(window)
            try:
                proc.wait(timeout=1 if windows else 0.2)
            except subprocess.TimeoutExpired:
                pass
        err.seek(0)
        log = err.read().decode(errors="replace")
    if shot is not None and not shot_taken:
        raise AssertionError("the box never showed on a screenshot")
    texts = [t.replace("\\r", "\r").replace("\\n", "\n")
             for t in re.findall(r'MSGBOX_OnInit L"(.*)"', log)]
    return proc.returncode, texts


def hold(path, seconds=60):
    """Opens path with share mode 0 in another Windows process."""
    proc = subprocess.Popen(["wine", HOLD, path, str(seconds)], env=wine_session.env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = proc.stdout.readline().strip()
    if line != "held":
        proc.kill()
        raise AssertionError("the helper could not hold %s: %r" % (path, line))
    return proc


class WineTest(unittest.TestCase):
    def release(self, proc):
        proc.kill()
        proc.wait()
        proc.stdout.close()


class Executable(WineTest):
    def test_is_a_pe32_gui_program_that_imports_only_system_dlls(self):
        dump = subprocess.run([OBJDUMP, "-p", EXE], capture_output=True, text=True,
                              check=True).stdout
        self.assertRegex(dump, r"Magic\s+010b\s+\(PE32\)")
        self.assertRegex(dump, r"Subsystem\s+00000002\s+\(Windows GUI\)")
        dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", dump)}
        self.assertTrue(dlls, "no imports found")
        self.assertLessEqual(dlls, SYSTEM_DLLS)


class Conversion(WineTest):
    def test_typical_log_matches_the_native_build_and_shows_the_result(self):
        records = mouselog.typical_records(seed=3)
        log = mouselog.encode(records)
        native = Folder(self)
        native.write("mouse.bin", log)
        subprocess.run([NATIVE], cwd=native.path, capture_output=True, timeout=30)

        folder = Folder(self)
        folder.write("mouse.bin", log)
        folder.write(RAW, OLD_RAW * 50000)
        folder.write(SUM, OLD_SUM)
        shot = os.path.join(ARTIFACTS, "result-box.png")
        code, texts = run_exe(folder, "Rezult of operation", shot=shot)
        self.assertEqual(code, 1)
        self.assertEqual(texts, [mouselog.result_text(8)])
        for name in (RAW, SUM):
            self.assertEqual(folder.read(name), native.read(name), name)
        raw, summed, _ = mouselog.expected_outputs(records)
        self.assertEqual((folder.read(RAW), folder.read(SUM)), (raw, summed))
        self.assertEqual(folder.names(), sorted(["mouse.bin", RAW, SUM]))

    def test_refused_logs_show_the_default_caption_and_leave_the_outputs(self):
        rows = [
            ("missing", None, "File Open Error"),
            ("a folder", "folder", "File Open Error"),
            ("too large", b"\0" * 262145, "File is very large"),
            ("no records", b"\1\2\3", "File has no records"),
            ("time stamp 65536", mouselog.encode([(8, 1, 1), (65536, 1, 1)]),
             "Time stamp is over 65535 ms"),
        ]
        for what, log, text in rows:
            with self.subTest(what):
                folder = Folder(self)
                if log == "folder":
                    os.mkdir(folder.file("mouse.bin"))
                elif log is not None:
                    folder.write("mouse.bin", log)
                folder.write(RAW, OLD_RAW)
                folder.write(SUM, OLD_SUM)
                before = folder.names()
                self.assertEqual(run_exe(folder, "Error"), (1, [text]))
                self.assertEqual((folder.read(RAW), folder.read(SUM)),
                                 (OLD_RAW, OLD_SUM))
                self.assertEqual(folder.names(), before)

    def test_files_held_by_another_program_are_refused(self):
        folder = Folder(self)
        folder.write("mouse.bin", mouselog.encode(mouselog.typical_records(count=50)))
        holder = hold(folder.file("mouse.bin"))
        try:
            self.assertEqual(run_exe(folder, "Error"), (1, ["File Open Error"]))
        finally:
            self.release(holder)
        self.assertEqual(folder.names(), ["mouse.bin"])

        folder.write(SUM, OLD_SUM)
        holder = hold(folder.file(SUM))
        try:
            self.assertEqual(run_exe(folder, "Error"), (1, ["File Write Error"]))
        finally:
            self.release(holder)
        self.assertEqual(folder.read(SUM), OLD_SUM)
        self.assertEqual(folder.names(), sorted(["mouse.bin", RAW, SUM]))


if __name__ == "__main__":
    unittest.main()
