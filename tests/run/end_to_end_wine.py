"""The real 32-bit mousewav.exe under Wine, on a virtual display, showing its
real message boxes."""

import os
import re
import subprocess
import unittest

import mouselog
import wine_session
from end_to_end_native import OLD_RAW, OLD_SUM, RAW, SUM, Folder
from end_to_end_native import TOOL as NATIVE
from end_to_end_faults import file_size_limit

EXE = os.environ["MOUSEWAV_EXE"]
HOLD = os.environ["MOUSEWAV_HOLD_EXE"]
ARTIFACTS = os.environ["MOUSEWAV_ARTIFACTS"]
MOUSEWAV_DLLS = {"kernel32.dll", "user32.dll", "msvcrt.dll"}

def setUpModule():
    for path in (EXE, HOLD):
        if not os.path.isfile(path):
            raise RuntimeError("%s is not built; run cmake --build --preset win32" % path)
    wine_session.start(ARTIFACTS, tools=(wine_session.OBJDUMP,))
    # With +relay, Wine traces the calls of MessageBoxA alone, style included.
    subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\Debug", "/v", "RelayInclude",
                    "/d", "user32.MessageBoxA", "/f"], env=wine_session.env, check=True,
                   timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def tearDownModule():
    wine_session.stop()


ICONS = {0x10: "error", 0x40: "information"}
MESSAGE_BOX_CALL = re.compile(
    r'Call user32\.MessageBoxA\([0-9a-f]+,[0-9a-f]+ "(.*)",(?:[0-9a-f]+ "(.*)"|00000000),'
    r'([0-9a-f]+)\)')


def run_exe(folder, caption, shot=None, limit_bytes=None):
    """Runs mousewav.exe in folder, presses OK on the box captioned caption
    until the process ends; returns the exit code and, for each box, its
    text and icon as MessageBoxA was asked for them. With shot, first saves
    a screenshot of the box there. With limit_bytes, a write beyond that
    size fails, as on a full disk."""
    preexec = None if limit_bytes is None else file_size_limit(limit_bytes, like_windows=True)
    code, log = wine_session.run_pressing_return([EXE], folder.path, caption, debug="-all,+relay",
                                                 shot=shot, preexec_fn=preexec)
    boxes = []
    for text, box_caption, style in MESSAGE_BOX_CALL.findall(log):
        if box_caption != (caption if caption != "Error" else ""):
            raise AssertionError("a box captioned %r, not %r" % (box_caption, caption))
        style = int(style, 16)
        boxes.append((text.replace("\\r", "\r").replace("\\n", "\n"),
                      ICONS.get(style & 0xF0, hex(style))))
    return code, boxes


def hold(path, how="alone", seconds=60):
    """Opens path in another Windows process: "alone" for reading with share
    mode 0, "writing" for writing while sharing reads and writes, as a
    logger that still writes the file would."""
    proc = subprocess.Popen(["wine", HOLD, path, how, str(seconds)], env=wine_session.env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = proc.stdout.readline().strip()
    if line != "held":
        proc.kill()
        raise AssertionError("the helper could not hold %s: %r" % (path, line))
    return proc


class WineTest(unittest.TestCase):
    def release(self, proc):
        proc.kill()
        proc.wait(timeout=60)
        proc.stdout.close()


class Executable(WineTest):
    def test_is_a_pe32_gui_program_that_imports_only_system_dlls(self):
        pe32, subsystem, dlls = wine_session.pe_facts(EXE)
        self.assertEqual((pe32, subsystem), (True, "Windows GUI"))
        self.assertTrue(dlls, "no imports found")
        self.assertLessEqual(dlls, MOUSEWAV_DLLS)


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
        code, boxes = run_exe(folder, "Rezult of operation", shot=shot)
        self.assertEqual(code, 1)
        self.assertEqual(boxes, [(mouselog.result_text(8), "information")])
        for name in (RAW, SUM):
            self.assertEqual(folder.read(name), native.read(name), name)
        raw, summed, _ = mouselog.expected_outputs(records)
        self.assertEqual((folder.read(RAW), folder.read(SUM)), (raw, summed))
        self.assertEqual(folder.names(), sorted(["mouse.bin", RAW, SUM]))

    def test_refused_logs_show_the_default_caption_and_leave_the_outputs(self):
        rows = [
            ("missing", None, "File Open Error", "error"),
            ("a folder", "folder", "File Open Error", "error"),
            ("a FIFO", "fifo", "File Open Error", "error"),
            ("/dev/zero", "/dev/zero", "File Open Error", "error"),
            ("/dev/urandom", "/dev/urandom", "File Open Error", "error"),
            ("too large", b"\0" * 262145, "File is very large", "information"),
            ("no records", b"\1\2\3", "File has no records", "error"),
            ("time stamp 65536", mouselog.encode([(8, 1, 1), (65536, 1, 1)]),
             "Time stamp is over 65535 ms", "error"),
        ]
        for what, log, text, icon in rows:
            with self.subTest(what):
                folder = Folder(self)
                if log == "folder":
                    os.mkdir(folder.file("mouse.bin"))
                elif log == "fifo":
                    os.mkfifo(folder.file("mouse.bin"))
                elif isinstance(log, str):
                    os.symlink(log, folder.file("mouse.bin"))
                elif log is not None:
                    folder.write("mouse.bin", log)
                folder.write(RAW, OLD_RAW)
                folder.write(SUM, OLD_SUM)
                before = folder.names()
                self.assertEqual(run_exe(folder, "Error"), (1, [(text, icon)]))
                self.assertEqual((folder.read(RAW), folder.read(SUM)),
                                 (OLD_RAW, OLD_SUM))
                self.assertEqual(folder.names(), before)

    def test_a_log_held_by_another_program_is_refused(self):
        for how in ("alone", "writing"):
            with self.subTest(how):
                folder = Folder(self)
                folder.write("mouse.bin", mouselog.encode(mouselog.typical_records(count=50)))
                holder = hold(folder.file("mouse.bin"), how)
                try:
                    self.assertEqual(run_exe(folder, "Error"),
                                     (1, [("File Open Error", "error")]))
                finally:
                    self.release(holder)
                self.assertEqual(folder.names(), ["mouse.bin"])

    def test_an_output_that_cannot_be_replaced_changes_neither_file(self):
        for held in (RAW, SUM):
            with self.subTest(held):
                folder = Folder(self)
                folder.write("mouse.bin", mouselog.encode(mouselog.typical_records(count=50)))
                folder.write(RAW, OLD_RAW)
                folder.write(SUM, OLD_SUM)
                holder = hold(folder.file(held))
                try:
                    self.assertEqual(run_exe(folder, "Error"),
                                     (1, [("File Write Error", "error")]))
                finally:
                    self.release(holder)
                self.assertEqual((folder.read(RAW), folder.read(SUM)), (OLD_RAW, OLD_SUM))
                self.assertEqual(folder.names(), sorted(["mouse.bin", RAW, SUM]))

    def test_a_full_disk_leaves_the_previous_outputs_and_no_temporary_file(self):
        records = mouselog.typical_records(count=2000)
        raw, summed, _ = mouselog.expected_outputs(records)
        # Within the raw file's header, within its frames, and room for the
        # raw file but not the moving-sum file beside it.
        for limit in (10, 1000, len(summed) - 1):
            with self.subTest(limit=limit):
                folder = Folder(self)
                folder.write("mouse.bin", mouselog.encode(records))
                folder.write(RAW, OLD_RAW)
                folder.write(SUM, OLD_SUM)
                self.assertEqual(run_exe(folder, "Error", limit_bytes=limit),
                                 (1, [("File Write Error", "error")]))
                self.assertEqual((folder.read(RAW), folder.read(SUM)), (OLD_RAW, OLD_SUM))
                self.assertEqual(folder.names(), sorted(["mouse.bin", RAW, SUM]))


if __name__ == "__main__":
    unittest.main()
