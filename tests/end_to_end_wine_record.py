"""The real 32-bit mouserec.exe under Wine, on a virtual display: pointer
moves sent through the X server become the records of "mouse.bin", which
the real mousewav.exe then converts."""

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
ARTIFACTS = os.environ["MOUSEWAV_ARTIFACTS"]
OBJDUMP = "i686-w64-mingw32-objdump"
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"}
CAPTION = "mouserec"
# Where the pointer waits while no recording runs: off any window the
# program opens, so that no move lands on one unasked.
PARK = (795, 595)


def setUpModule():
    for path in (EXE, CONVERTER):
        if not os.path.isfile(path):
            raise RuntimeError("%s is not built; run cmake --build --preset win32" % path)
    wine_session.start(ARTIFACTS, tools=(OBJDUMP,))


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


class Run:
    """One run of a Windows program in folder, its message boxes traced."""

    def __init__(self, folder, exe, *args):
        self._err = tempfile.TemporaryFile()
        env = dict(wine_session.env, WINEDEBUG="-all,trace+msgbox")
        self.proc = subprocess.Popen(["wine", exe, *args], cwd=folder.path, env=env,
                                     stdout=subprocess.DEVNULL, stderr=self._err)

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

    def finish(self, caption, shot=None):
        """Presses OK on every box captioned caption until the program
        ends; with shot, saves a screenshot of the first box there first.
        Returns the exit code and the texts of the boxes."""
        deadline = time.monotonic() + 90
        while self.proc.poll() is None:
            if time.monotonic() > deadline:
                self.proc.kill()
                raise AssertionError("the program did not end")
            windows = wine_session.windows_named(caption)
            if windows and shot is not None:
                time.sleep(0.5)
                if not wine_session.screenshot(shot):
                    continue
                shot = None
            for window in windows:
                wine_session.press_return(window)
            try:
                self.proc.wait(timeout=1 if windows else 0.2)
            except subprocess.TimeoutExpired:
                pass
        self._err.seek(0)
        log = self._err.read().decode(errors="replace")
        self._err.close()
        texts = [t.replace("\\r", "\r").replace("\\n", "\n")
                 for t in re.findall(r'MSGBOX_OnInit L"(.*)"', log)]
        return self.proc.returncode, texts


def run_boxes_only(folder, *args):
    """Runs mouserec.exe where it shows boxes and no recording."""
    return Run(folder, EXE, *args).finish(CAPTION)


def moves(count, dx=3, dy=-1):
    """count relative moves, alternating in direction so that the pointer
    stays on the window, each its own report."""
    return [(dx, dy) if i % 2 == 0 else (-dx, -dy) for i in range(count)]


class Recording:
    """mouserec.exe recording the pointer moves a test sends."""

    def __init__(self, test, folder, *args):
        self.test = test
        xdotool("mousemove", str(PARK[0]), str(PARK[1]))
        self.run = Run(folder, EXE, *args)
        self.window = self.run.window()
        x, y, width, height = geometry(self.window)
        test.assertFalse(x <= PARK[0] < x + width and y <= PARK[1] < y + height,
                         "the window covers the pointer's parking place")
        self.centre = (x + width // 2, y + height // 2)

    def move_onto_window(self):
        """Moves the pointer onto the window; that arrives as one report of
        the whole way from where it was. Returns that movement."""
        before = pointer()
        xdotool("mousemove", str(self.centre[0]), str(self.centre[1]))
        self.test.assertEqual(pointer(), self.centre)
        return (self.centre[0] - before[0], self.centre[1] - before[1])

    def send(self, steps, pause=0.02):
        chain = []
        for dx, dy in steps:
            chain += ["mousemove_relative", "--", str(dx), str(dy), "sleep", str(pause)]
        xdotool(*chain)

    def stop_with_escape(self):
        xdotool("windowfocus", self.window, "key", "Escape")


class Executable(unittest.TestCase):
    def test_is_a_pe32_gui_program_that_imports_only_system_dlls(self):
        dump = subprocess.run([OBJDUMP, "-p", EXE], capture_output=True, text=True,
                              check=True).stdout
        self.assertRegex(dump, r"Magic\s+010b\s+\(PE32\)")
        self.assertRegex(dump, r"Subsystem\s+00000002\s+\(Windows GUI\)")
        dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", dump)}
        self.assertTrue(dlls, "no imports found")
        self.assertLessEqual(dlls, SYSTEM_DLLS)


if __name__ == "__main__":
    unittest.main()
