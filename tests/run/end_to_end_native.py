"""The real native mousewav in a temporary folder."""

import os
import subprocess
import tempfile
import time
import unittest

import mouselog

TOOL = os.environ["MOUSEWAV"]
RAW, SUM = "Vx_Vy_NF.wav", "Vx_Vy_60Hz.wav"
OLD_RAW, OLD_SUM = b"old raw output", b"old moving-sum output"


def box(caption, icon, text):
    return "[%s] (%s)\n%s\n" % (caption, icon, text.replace("\r\n", "\n"))


class Folder:
    def __init__(self, test):
        self._dir = tempfile.TemporaryDirectory(prefix="mousewav-e2e-")
        test.addCleanup(self._dir.cleanup)
        self.path = self._dir.name

    def file(self, name):
        return os.path.join(self.path, name)

    def write(self, name, data):
        with open(self.file(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.file(name), "rb") as f:
            return f.read()

    def names(self):
        return sorted(os.listdir(self.path))

    def run(self, *args):
        done = subprocess.run([TOOL, *args], cwd=self.path, capture_output=True, timeout=30)
        return done.returncode, done.stdout, done.stderr.decode()


class Conversion(unittest.TestCase):
    def test_typical_log_gives_both_files_and_the_result(self):
        records = mouselog.typical_records()
        raw, summed, interval = mouselog.expected_outputs(records)
        self.assertEqual(interval, 8)
        for args in ((), ("--help", "other.bin", "-x")):
            with self.subTest(args=args):
                folder = Folder(self)
                folder.write("mouse.bin", mouselog.encode(records))
                folder.write(RAW, OLD_RAW * 100000)
                folder.write(SUM, OLD_SUM)
                code, out, err = folder.run(*args)
                self.assertEqual((code, out), (1, b""))
                self.assertEqual(err, box("Rezult of operation", "information",
                                          mouselog.result_text(8)))
                self.assertEqual(folder.read(RAW), raw)
                self.assertEqual(folder.read(SUM), summed)
                self.assertEqual(folder.names(), sorted(["mouse.bin", RAW, SUM]))

    def test_refused_logs_leave_the_outputs_alone(self):
        rows = [
            ("missing", None, "File Open Error", "error"),
            ("too large", b"\0" * 262145, "File is very large", "information"),
            ("empty", b"", "File has no records", "error"),
            ("partial record", b"\x08\0\0\0\1\0\1", "File has no records", "error"),
            ("time stamp 65536", mouselog.encode([(8, 1, 1), (65536, 2, 2)]),
             "Time stamp is over 65535 ms", "error"),
        ]
        for what, log, text, icon in rows:
            with self.subTest(what):
                folder = Folder(self)
                if log is not None:
                    folder.write("mouse.bin", log)
                folder.write(RAW, OLD_RAW)
                folder.write(SUM, OLD_SUM)
                before = folder.names()
                code, out, err = folder.run()
                self.assertEqual((code, out), (1, b""))
                self.assertEqual(err, box("Error", icon, text))
                self.assertEqual((folder.read(RAW), folder.read(SUM)), (OLD_RAW, OLD_SUM))
                self.assertEqual(folder.names(), before)

    def test_log_that_is_a_folder_or_locked_cannot_be_opened(self):
        folder = Folder(self)
        os.mkdir(folder.file("mouse.bin"))
        self.assertEqual(folder.run(), (1, b"", box("Error", "error", "File Open Error")))
        self.assertEqual(folder.names(), ["mouse.bin"])

        folder = Folder(self)
        folder.write("mouse.bin", mouselog.encode([(8, 1, 1), (16, 1, 1)]))
        # flock and the shell under it both hold the lock: end them as a group.
        holder = subprocess.Popen(["flock", "mouse.bin", "sh", "-c", "echo held; exec sleep 30"],
                                  cwd=folder.path, stdout=subprocess.PIPE, start_new_session=True)
        release = lambda: (os.killpg(holder.pid, 9), holder.wait(timeout=30))
        self.assertEqual(holder.stdout.readline(), b"held\n")
        try:
            self.assertEqual(folder.run(), (1, b"", box("Error", "error", "File Open Error")))
            self.assertEqual(folder.names(), ["mouse.bin"])
        finally:
            release()
        holder.stdout.close()
        # The killed sleep may hold the lock a moment longer than flock.
        for _ in range(100):
            if subprocess.run(["flock", "-n", "mouse.bin", "true"], cwd=folder.path,
                              timeout=30).returncode == 0:
                break
            time.sleep(0.05)
        self.assertEqual(folder.run()[0], 1)
        self.assertEqual(folder.names(), sorted(["mouse.bin", RAW, SUM]))

    def test_output_that_cannot_be_put_in_place_changes_neither_file(self):
        records = mouselog.typical_records(count=100)
        for blocked in (RAW, SUM):
            with self.subTest(blocked):
                folder = Folder(self)
                folder.write("mouse.bin", mouselog.encode(records))
                other = SUM if blocked == RAW else RAW
                folder.write(other, OLD_RAW)
                os.mkdir(folder.file(blocked))
                folder.write(os.path.join(blocked, "inside"), b"kept")
                code, out, err = folder.run()
                self.assertEqual((code, out), (1, b""))
                self.assertEqual(err, box("Error", "error", "File Write Error"))
                self.assertEqual(folder.read(os.path.join(blocked, "inside")), b"kept")
                self.assertEqual(folder.read(other), OLD_RAW)
                self.assertEqual(folder.names(), sorted(["mouse.bin", RAW, SUM]))

    def test_outputs_get_the_mode_the_umask_gives_a_new_file(self):
        log = mouselog.encode(mouselog.typical_records(count=100))
        for umask, mode in ((0o022, 0o644), (0o002, 0o664), (0o077, 0o600)):
            for older in (None, 0o600, 0o666):
                with self.subTest(umask=oct(umask), older=older and oct(older)):
                    folder = Folder(self)
                    folder.write("mouse.bin", log)
                    if older is not None:
                        for name in (RAW, SUM):
                            folder.write(name, OLD_RAW)
                            os.chmod(folder.file(name), older)
                    done = subprocess.run([TOOL], cwd=folder.path, capture_output=True,
                                          timeout=30, preexec_fn=lambda: os.umask(umask))
                    self.assertEqual(done.returncode, 1)
                    for name in (RAW, SUM):
                        self.assertEqual(os.stat(folder.file(name)).st_mode & 0o7777, mode, name)

    def test_a_standard_error_nobody_reads_leaves_the_exit_code(self):
        rows = [("converted", mouselog.encode(mouselog.typical_records(count=100))),
                ("refused", b"\1\2\3")]
        for what, log in rows:
            with self.subTest(what):
                folder = Folder(self)
                folder.write("mouse.bin", log)
                read_end, write_end = os.pipe()
                os.close(read_end)
                try:
                    done = subprocess.run([TOOL], cwd=folder.path, stdout=subprocess.DEVNULL,
                                          stderr=write_end, timeout=30)
                finally:
                    os.close(write_end)
                self.assertEqual(done.returncode, 1)
                expected = ["mouse.bin", RAW, SUM] if what == "converted" else ["mouse.bin"]
                self.assertEqual(folder.names(), sorted(expected))

if __name__ == "__main__":
    unittest.main()
