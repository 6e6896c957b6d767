"""mouserec's outputs, the real program on dumps and pipes: an existing log
refused before recording or replaced with --force, a link to nothing, a
FIFO with no reader, the reports file named or left out, a folder where
nothing can be written, a full disk, two runs on one pair ending
together."""

import fcntl
import os
import re
import signal
import subprocess
import time
import unittest

import mouselog
from end_to_end_faults import file_size_limit
from end_to_end_native import Folder
from end_to_end_record import (DUMP, OLD_LOG, RECORDER, REPORTS, as_nobody, expected_log,
                               expected_rows, read_reports_file, report, run_recorder,
                               summary_field, unread_bytes)




class Outputs(unittest.TestCase):
    def folder_with_old_log(self):
        folder = Folder(self)
        folder.write("mouse.bin", OLD_LOG)
        folder.write("in.dump", DUMP)
        return folder

    def test_an_existing_log_is_refused_before_recording_and_replaced_with_force(self):
        folder = self.folder_with_old_log()
        for args in ((), ("--merge",), ("--output", "mouse.bin")):
            code, out, err = run_recorder(folder, "--device", "in.dump", *args)
            self.assertEqual((code, out), (1, b""))
            self.assertEqual(err, "mouserec: mouse.bin exists; --force replaces it, "
                                  "--output names another file\n")
            self.assertEqual(folder.read("mouse.bin"), OLD_LOG)
            self.assertEqual(folder.names(), ["in.dump", "mouse.bin"])
        code, out, err = run_recorder(folder, "--device", "in.dump", "--output", "other.bin")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(folder.read("other.bin"), mouselog.encode(expected_log(REPORTS)))
        self.assertEqual(summary_field(out, "file written"), "other.bin")
        self.assertEqual(summary_field(out, "reports file"), "other.reports.csv")
        self.assertEqual(read_reports_file(folder.read("other.reports.csv"))[2], expected_rows(REPORTS))
        code, out, err = run_recorder(folder, "--device", "in.dump", "--force")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(folder.read("mouse.bin"), mouselog.encode(expected_log(REPORTS)))
        self.assertEqual(folder.names(), ["in.dump", "mouse.bin", "mouse.reports.csv", "other.bin",
                                          "other.reports.csv"])

    def test_a_fifo_without_a_reader_waits_only_until_a_stop_signal(self):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                folder = Folder(self)
                folder.write("in.dump", DUMP)
                os.mkfifo(folder.file("log.fifo"))
                process = subprocess.Popen([RECORDER, "--device", "in.dump", "--output", "log.fifo"],
                                           cwd=folder.path, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE)
                self.addCleanup(process.kill)
                time.sleep(0.5)  # recorded, and waiting for a reader of the FIFO
                self.assertIsNone(process.poll())
                process.send_signal(sig)
                out, err = process.communicate(timeout=10)
                self.assertEqual((process.returncode, out), (1, b""))
                match = re.fullmatch(r"mouserec: cannot write log\.fifo: stopped while waiting for a "
                                     r"program to read the FIFO; what was recorded is kept as "
                                     r"(log\.fifo\.[0-9a-f]{6}) and (log\.fifo\.reports\.csv\.[0-9a-f]{6})\n",
                                     err.decode())
                self.assertIsNotNone(match, err)
                self.assertEqual(folder.read(match.group(1)), mouselog.encode(expected_log(REPORTS)))
                self.assertEqual(read_reports_file(folder.read(match.group(2)))[2], expected_rows(REPORTS))
                self.assertEqual(folder.names(), sorted(["in.dump", "log.fifo", match.group(1),
                                                         match.group(2)]))

    def test_a_link_to_nothing_is_an_existing_name_refused_before_recording(self):
        for name in ("mouse.bin", "mouse.reports.csv"):
            with self.subTest(name):
                folder = Folder(self)
                folder.write("in.dump", DUMP)
                os.symlink("nowhere", folder.file(name))
                code, out, err = run_recorder(folder, "--device", "in.dump")
                self.assertEqual((code, out), (1, b""))
                self.assertEqual(err, "mouserec: %s exists (a link to nothing); --force replaces it, "
                                      "--output names another file\n" % name)
                self.assertEqual(sorted(os.listdir(folder.path)), sorted(["in.dump", name]))
                self.assertEqual(os.readlink(folder.file(name)), "nowhere")

    def test_the_reports_file_named_or_left_out(self):
        for args, written in ((("--output", "take2"), ["take2", "take2.reports.csv"]),
                              (("--reports", "all.csv"), ["all.csv", "mouse.bin"]),
                              (("--no-reports",), ["mouse.bin"]),
                              (("--output", "t.bin", "--no-reports"), ["t.bin"])):
            with self.subTest(args=args):
                folder = Folder(self)
                folder.write("in.dump", DUMP)
                code, out, err = run_recorder(folder, "--device", "in.dump", *args)
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(folder.names(), sorted(["in.dump"] + written))
                if "--no-reports" in args:
                    self.assertNotIn("reports file:", out.decode())

    def test_a_folder_where_nothing_can_be_created_leaves_what_was_there(self):
        folder = self.folder_with_old_log()
        os.chmod(folder.path, 0o755)
        for name in folder.names():
            os.chmod(folder.file(name), 0o644)
        if os.geteuid() == 0:
            command = as_nobody([RECORDER, "--device", "in.dump", "--force"])
        else:
            os.chmod(folder.path, 0o555)
            self.addCleanup(os.chmod, folder.path, 0o755)
            command = [RECORDER, "--device", "in.dump", "--force"]
        done = subprocess.run(command, cwd=folder.path, capture_output=True, timeout=30)
        self.assertEqual((done.returncode, done.stdout), (1, b""))
        self.assertEqual(done.stderr.decode(), "mouserec: cannot write mouse.bin: Permission denied\n")
        self.assertEqual(folder.read("mouse.bin"), OLD_LOG)
        self.assertEqual(folder.names(), ["in.dump", "mouse.bin"])

    def test_a_full_disk_leaves_what_was_there(self):
        for limit in (0, 8, len(DUMP) // 10):
            with self.subTest(limit=limit):
                folder = self.folder_with_old_log()
                code, out, err = run_recorder(folder, "--device", "in.dump", "--force",
                                              preexec_fn=file_size_limit(limit))
                self.assertEqual((code, out), (1, b""))
                self.assertEqual(err, "mouserec: cannot write mouse.bin: File too large\n")
                self.assertEqual(folder.read("mouse.bin"), OLD_LOG)
                self.assertEqual(folder.names(), ["in.dump", "mouse.bin"])

    def test_a_disk_full_after_the_log_keeps_the_log_beside_it(self):
        # The log (16,000 bytes) fits under the limit, its reports file
        # (about 25,000) does not: neither name changes, and the log that
        # was written is kept under a name of its own.
        folder = self.folder_with_old_log()
        code, out, err = run_recorder(folder, "--device", "in.dump", "--force",
                                      preexec_fn=file_size_limit(20_000))
        self.assertEqual((code, out), (1, b""))
        match = re.fullmatch(r"mouserec: cannot write mouse\.reports\.csv: File too large; what "
                             r"was recorded is kept as (mouse\.bin\.[0-9a-f]{6})\n", err)
        self.assertIsNotNone(match, err)
        self.assertEqual(folder.read("mouse.bin"), OLD_LOG)
        self.assertEqual(folder.read(match.group(1)), mouselog.encode(expected_log(REPORTS)))
        self.assertEqual(folder.names(), ["in.dump", "mouse.bin", match.group(1)])

    def test_two_runs_ending_together_leave_the_pair_of_one(self):
        # Two --force runs on the same names, started at once and ended at
        # once, a hundred times: the pair left is one run's, the log and the
        # reports file whose head counts its records, and the run that put
        # its pair in place last says that it replaced the other's.
        replaced = ("mouserec: warning: mouse.bin and mouse.reports.csv were saved by another "
                    "program while this recording ran; this recording has replaced them\n")
        runs = [[(1_000_000 + 1000 * i, 1 + which, -1 - which) for i in range(200 + 50 * which)]
                for which in (0, 1)]
        for attempt in range(100):
            with self.subTest(attempt=attempt):
                folder = Folder(self)
                started = []
                for reports in runs:
                    read_end, write_end = os.pipe()
                    os.write(write_end, b"".join(report(*r) for r in reports))
                    process = subprocess.Popen(
                        [RECORDER, "--device", "/dev/fd/%d" % read_end, "--force"],
                        cwd=folder.path, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                        pass_fds=(read_end,))
                    os.close(read_end)
                    self.addCleanup(process.kill)
                    started.append((process, write_end))
                # Once each has read all it was fed, both are recording, their
                # names examined; then both inputs end at once.
                deadline = time.monotonic() + 30
                while (any(unread_bytes(write_end) for _, write_end in started)
                       and time.monotonic() < deadline):
                    time.sleep(0.001)
                for _, write_end in started:
                    os.close(write_end)
                errors = []
                for process, _ in started:
                    _, err = process.communicate(timeout=30)
                    self.assertEqual(process.returncode, 0, err)
                    errors.append(err.decode())
                logs = [mouselog.encode(expected_log(reports)) for reports in runs]
                log = folder.read("mouse.bin")
                self.assertIn(log, logs)
                which = logs.index(log)
                meta, _, rows = read_reports_file(folder.read("mouse.reports.csv"))
                self.assertEqual(rows, expected_rows(runs[which]))
                self.assertEqual(meta["records"], str(len(runs[which])))
                self.assertEqual(errors[which], replaced)
                self.assertEqual(errors[1 - which], "")
                self.assertEqual(folder.names(), ["mouse.bin", "mouse.reports.csv"])

    def test_the_turn_to_place_a_pair_is_waited_for_but_never_for_ever(self):
        # The test takes the turn itself (the lock on the folder), as
        # another run placing its pair would, and lets go after a moment or
        # never. (The lock makes no file: a folder where nothing can be
        # created is refused as ever, in the test of such a folder.)
        for way in ("held a moment", "never let go"):
            with self.subTest(way):
                folder = Folder(self)
                folder.write("in.dump", DUMP)
                command = [RECORDER, "--device", "in.dump"]
                turn = os.open(folder.path, os.O_RDONLY | os.O_DIRECTORY)
                self.addCleanup(os.close, turn)
                fcntl.flock(turn, fcntl.LOCK_EX)
                began = time.monotonic()
                process = subprocess.Popen(command, cwd=folder.path, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE)
                self.addCleanup(process.kill)
                if way == "held a moment":
                    time.sleep(0.5)
                    self.assertIsNone(process.poll())
                    self.assertFalse(os.path.exists(folder.file("mouse.bin")))
                    fcntl.flock(turn, fcntl.LOCK_UN)
                # The longest wait for a turn is 10 s.
                out, err = process.communicate(timeout=20)
                self.assertEqual((process.returncode, err), (0, b""))
                if way == "never let go":
                    self.assertGreater(time.monotonic() - began, 9)
                self.assertEqual(summary_field(out, "file written"), "mouse.bin")
                self.assertEqual(folder.read("mouse.bin"), mouselog.encode(expected_log(REPORTS)))
                self.assertEqual(read_reports_file(folder.read("mouse.reports.csv"))[2],
                                 expected_rows(REPORTS))

    def test_a_device_that_cannot_be_read_says_what_to_do(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to make a file that nobody may read")
        folder = Folder(self)
        os.chmod(folder.path, 0o777)
        folder.write("secret.dump", DUMP)
        os.chmod(folder.file("secret.dump"), 0o600)
        done = subprocess.run(as_nobody([RECORDER, "--device", "secret.dump"]), cwd=folder.path,
                              capture_output=True, timeout=30)
        self.assertEqual((done.returncode, done.stdout), (1, b""))
        err = done.stderr.decode()
        self.assertTrue(err.startswith("mouserec: permission denied on secret.dump: "), err)
        for advice in ('TAG+="uaccess"', "sudo", "input group", "every keyboard"):
            self.assertIn(advice, err)
        self.assertEqual(folder.names(), ["secret.dump"])


if __name__ == "__main__":
    unittest.main()
