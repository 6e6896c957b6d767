"""Faults caused for real around the native mousewav: files that cannot be
written, a disk that fills up, a log that changes while the tool runs."""

import os
import re
import resource
import shutil
import signal
import subprocess
import unittest

import mouselog
from end_to_end_native import OLD_RAW, OLD_SUM, RAW, SUM, TOOL, Folder, box

WRITE_ERROR = box("Error", "error", "File Write Error")
RECORDS = mouselog.typical_records(count=2000)
RAW_BYTES, SUM_BYTES, INTERVAL = mouselog.expected_outputs(RECORDS)


def file_size_limit(limit, like_windows=False):
    """For preexec_fn: a limit of limit bytes on every file written, as
    `ulimit -f` sets it. SIGXFSZ keeps its default, which would end the
    process at the first write past it; the programs ignore it themselves,
    so that the write fails (EFBIG), as on a disk that is full. Windows has
    no such signal: like_windows ignores it for a program under Wine, for
    which the limit stands for a full disk."""
    def apply():
        if like_windows:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


def in_gdb(folder, when_reading):
    """Runs the tool under gdb, stopped just before it reads the open log,
    runs the shell command when_reading there, and lets it finish. Returns
    the exit code and what the tool wrote on standard error."""
    done = subprocess.run(
        ["gdb", "-nx", "-batch", "-ex", "set breakpoint pending on",
         "-ex", "break mousewav::platform::read_input", "-ex", "run",
         "-ex", "shell " + when_reading, "-ex", "continue", TOOL],
        cwd=folder.path, capture_output=True, text=True, timeout=120)
    exited = re.search(r"exited (?:with code (\d+)|normally)", done.stdout)
    if not exited or "Breakpoint 1," not in done.stdout:
        raise AssertionError("gdb did not stop at the read:\n" + done.stdout + done.stderr)
    return int(exited.group(1) or "0", 8), done.stderr


class Faults(unittest.TestCase):
    def folder_with_outputs(self):
        folder = Folder(self)
        folder.write("mouse.bin", mouselog.encode(RECORDS))
        folder.write(RAW, OLD_RAW)
        folder.write(SUM, OLD_SUM)
        return folder

    def assert_untouched(self, folder, raw=OLD_RAW):
        self.assertEqual(folder.read(RAW), raw)
        self.assertEqual(folder.read(SUM), OLD_SUM)
        self.assertEqual(folder.names(), sorted(["mouse.bin", RAW, SUM]), "a temporary file is left")

    def test_disk_full_while_writing(self):
        # Limits within the header, within the frames, and just short of the
        # raw file; the raw file is always the larger, so it fails first.
        for limit in (10, 44, 1000, len(RAW_BYTES) - 1):
            with self.subTest(limit=limit):
                folder = self.folder_with_outputs()
                done = subprocess.run([TOOL], cwd=folder.path, capture_output=True, timeout=30,
                                      preexec_fn=file_size_limit(limit))
                self.assertEqual((done.returncode, done.stderr.decode()), (1, WRITE_ERROR))
                self.assert_untouched(folder)

    def test_small_file_system_fills_on_the_second_output(self):
        if shutil.which("unshare") is None:
            self.skipTest("unshare is not installed")
        probe = subprocess.run(["unshare", "-rm", "true"], capture_output=True, timeout=30)
        if probe.returncode != 0:
            self.skipTest("this machine allows no private mount: " + probe.stderr.decode().strip())
        folder = self.folder_with_outputs()
        mount_point, results = Folder(self), Folder(self)
        # A tmpfs that holds the log, the old files and the new raw file with
        # a few pages to spare, but not the new moving-sum file as well: the
        # new raw file, though whole, must not replace the old one. The
        # folder's files are copied in, and everything is copied out after.
        page = 4096
        pages = lambda n: -(-n // page) * page
        room = pages(len(mouselog.encode(RECORDS))) + pages(len(RAW_BYTES)) + 5 * page
        self.assertGreater(len(SUM_BYTES), 4 * page)
        script = ('mount -t tmpfs -o size=%d tmpfs "$1" && cd "$1" && cp "$2"/* . && '
                  '{ "$3"; echo "exit $?" >&2; cp ./* "$4"/; }' % room)
        done = subprocess.run(["unshare", "-rm", "sh", "-c", script, "sh", mount_point.path,
                               folder.path, TOOL, results.path], capture_output=True, timeout=60)
        self.assertEqual(done.stderr.decode(), WRITE_ERROR + "exit 1\n")
        self.assert_untouched(results)

    def test_folder_where_nothing_can_be_created(self):
        folder = self.folder_with_outputs()
        os.chmod(folder.path, 0o755)
        for name in folder.names():
            os.chmod(folder.file(name), 0o644)
        if os.geteuid() == 0:
            # Root writes anywhere: run the tool as nobody in root's folder.
            command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", TOOL]
        else:
            os.chmod(folder.path, 0o555)
            self.addCleanup(os.chmod, folder.path, 0o755)
            command = [TOOL]
        done = subprocess.run(command, cwd=folder.path, capture_output=True, timeout=30)
        self.assertEqual((done.returncode, done.stderr.decode()), (1, WRITE_ERROR))
        self.assert_untouched(folder)

    def test_log_changed_while_the_tool_runs(self):
        result = box("Rezult of operation", "information", mouselog.result_text(INTERVAL))
        rows = [
            # The tool converts the log it opened, whatever happens to the name.
            ("removed", "rm mouse.bin", (0, result), True),
            ("replaced", "printf 'abc' > new.bin && mv new.bin mouse.bin", (0, result), True),
            # The same file cut short before the read: fewer bytes than its size.
            ("truncated", "truncate -s 100 mouse.bin", (1, box("Error", "error", "File Read Error")),
             False),
        ]
        for what, command, (code, err), converts in rows:
            with self.subTest(what):
                folder = self.folder_with_outputs()
                exit_code, stderr = in_gdb(folder, command)
                self.assertEqual(stderr, err)
                self.assertEqual(exit_code, 1)
                if converts:
                    self.assertEqual((folder.read(RAW), folder.read(SUM)), (RAW_BYTES, SUM_BYTES))
                else:
                    self.assert_untouched(folder)

    def test_a_run_killed_while_writing_leaves_no_file(self):
        # Stopped at the first write of each output in turn, then killed: the
        # unnamed temporary files vanish with the process.
        for output in (1, 2):
            with self.subTest(output=output):
                folder = self.folder_with_outputs()
                done = subprocess.run(
                    ["gdb", "-nx", "-batch", "-ex", "set breakpoint pending on",
                     "-ex", "break mousewav::platform::write_output",
                     "-ex", "run", "-ex", "continue %d" % (2 * output - 1),
                     "-ex", "kill", TOOL],
                    cwd=folder.path, capture_output=True, text=True, timeout=120)
                self.assertIn("Breakpoint 1,", done.stdout, done.stdout + done.stderr)
                self.assertNotIn("exited", done.stdout)
                self.assert_untouched(folder)


if __name__ == "__main__":
    unittest.main()
