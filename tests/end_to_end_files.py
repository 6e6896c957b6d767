"""The real native programs and their files, in temporary folders: what
mousestat and mouserec refuse to write, before anything is written; the
streams they write into and leave as they were; a shared read; what mouserec
keeps when a name is taken during the recording; and, through a preloaded
library, the temporary-file paths that a file system takes only now and
then, and the order in which a recording is made durable and named."""

import fcntl
import json
import os
import resource
import shutil
import signal
import socket
import stat
import subprocess
import threading
import time
import unittest

import mouselog
from end_to_end_native import RAW, SUM, Folder, box
from end_to_end_record import expected_log, report, unread_bytes

STAT = os.environ["MOUSESTAT"]
RECORDER = os.environ["MOUSEREC"]
CONVERTER = os.environ["MOUSEWAV"]
FAULTS = os.environ["FILE_FAULTS_LIBRARY"]

RECORDS = mouselog.typical_records(count=100)
LOG = mouselog.encode(RECORDS)
REPORTS = [(5_000_000 + 1000 * i, 1 + i % 4, -2) for i in range(300)]
EVENTS = b"".join(report(*r) for r in REPORTS)


def run(command, folder, timeout=30, **kwargs):
    done = subprocess.run(command, cwd=folder.path, capture_output=True, timeout=timeout,
                          **kwargs)
    return done.returncode, done.stdout, done.stderr.decode()


def with_faults(faults="", trace=None):
    env = dict(os.environ, LD_PRELOAD=FAULTS, MOUSEWAV_FAULTS=faults)
    if trace is not None:
        env["MOUSEWAV_FILE_TRACE"] = trace
    return env


def umask_of(mask):
    return lambda: os.umask(mask)


def kind(path):
    mode = os.lstat(path).st_mode
    for name, test in (("fifo", stat.S_ISFIFO), ("char", stat.S_ISCHR), ("block", stat.S_ISBLK),
                       ("socket", stat.S_ISSOCK), ("folder", stat.S_ISDIR),
                       ("file", stat.S_ISREG), ("link", stat.S_ISLNK)):
        if test(mode):
            return name
    return "other"


def close_quietly(fd):
    try:
        os.close(fd)
    except OSError:
        pass


def make_socket(path):
    server = socket.socket(socket.AF_UNIX)
    server.bind(path)
    server.close()


def make_block_device(path):
    os.mknod(path, stat.S_IFBLK | 0o600, os.makedev(7, 0))


class MousestatOutputs(unittest.TestCase):
    def reference(self, *args):
        """The CSV or page of the log, as written to a plain file."""
        folder = Folder(self)
        folder.write("mouse.bin", LOG)
        code, _, err = run([STAT, *args, "out"], folder)
        self.assertEqual((code, err), (0, ""))
        return folder.read("out")

    def test_every_spelling_of_the_log_is_refused_and_the_log_kept(self):
        # (arguments, the output's spelling, what it clashes with)
        rows = [
            (["--csv", "mouse.bin"], "--csv mouse.bin", "mouse.bin"),
            (["--html", "take.bin", "take.bin"], "--html take.bin", "take.bin"),
            (["--csv", "./mouse.bin"], "--csv ./mouse.bin", "mouse.bin"),
            (["--html", "sub/../mouse.bin"], "--html sub/../mouse.bin", "mouse.bin"),
            (["--csv", "{folder}/mouse.bin"], "--csv {folder}/mouse.bin", "mouse.bin"),
            (["--csv", "hard.bin"], "--csv hard.bin", "mouse.bin"),
            (["--html", "soft.bin"], "--html soft.bin", "mouse.bin"),
            (["--csv", "mouse.bin", "./take.bin"], "--csv mouse.bin", "./take.bin"),
            (["--csv", "rows.csv", "--html", "./rows.csv"], "--csv rows.csv", "--html ./rows.csv"),
            (["--csv", "new.csv", "--html", "sub/../new.csv"], "--csv new.csv",
             "--html sub/../new.csv"),
            (["--csv", "-", "--html", "-"], "--csv -", "--html -"),
        ]
        for args, output, other in rows:
            with self.subTest(args=args):
                folder = Folder(self)
                folder.write("mouse.bin", LOG)
                os.mkdir(folder.file("sub"))
                os.link(folder.file("mouse.bin"), folder.file("hard.bin"))
                os.symlink("mouse.bin", folder.file("soft.bin"))
                os.link(folder.file("mouse.bin"), folder.file("take.bin"))
                folder.write("rows.csv", b"old rows")
                before = folder.names()
                args = [a.format(folder=folder.path) for a in args]
                code, out, err = run([STAT, *args], folder)
                self.assertEqual((code, out), (2, b""), err)
                first_line = err.splitlines()[0]
                self.assertIn(output.format(folder=folder.path), first_line)
                self.assertIn(other, first_line)
                self.assertEqual(folder.read("mouse.bin"), LOG)
                self.assertEqual(folder.read("rows.csv"), b"old rows")
                self.assertEqual(folder.names(), before)

    def test_a_fifo_a_device_and_the_standard_output_are_written_into(self):
        rows, page = self.reference("--csv"), self.reference("--html")
        folder = Folder(self)
        folder.write("mouse.bin", LOG)
        os.mkfifo(folder.file("rows.fifo"))
        # The test's own null device: whatever goes in is dropped.
        os.mknod(folder.file("sink"), stat.S_IFCHR | 0o666, os.makedev(1, 3))
        received = []
        reader = threading.Thread(target=lambda: received.append(
            open(folder.file("rows.fifo"), "rb").read()))
        reader.start()
        code, out, err = run([STAT, "--csv", "rows.fifo", "--html", "sink"], folder)
        reader.join(timeout=30)
        self.assertEqual((code, err), (0, ""))
        self.assertIn(b"moving intervals", out)
        self.assertEqual(received, [rows])
        self.assertEqual((kind(folder.file("rows.fifo")), kind(folder.file("sink"))),
                         ("fifo", "char"))
        self.assertEqual(os.stat(folder.file("sink")).st_rdev, os.makedev(1, 3))
        self.assertEqual(folder.names(), ["mouse.bin", "rows.fifo", "sink"])

        # "-" is the standard output, which then carries the file alone:
        # the summary goes to standard error.
        code, out, err = run([STAT, "--html", "-", "--csv", "rows.csv"], folder)
        self.assertEqual((code, out), (0, page))
        self.assertTrue(err.startswith("mouse log mouse.bin\n"), err)
        self.assertEqual(folder.read("rows.csv"), rows)

    def test_a_folder_a_socket_and_a_block_device_are_refused_before_writing(self):
        for make in (os.mkdir, make_socket, make_block_device):
            with self.subTest(name=make.__name__):
                folder = Folder(self)
                folder.write("mouse.bin", LOG)
                folder.write("rows.csv", b"old rows")
                make(folder.file("out"))
                made = kind(folder.file("out"))
                code, out, err = run([STAT, "--csv", "rows.csv", "--html", "out"], folder)
                self.assertEqual((code, out), (1, b""))
                self.assertTrue(err.startswith("mousestat: cannot write out: it is "), err)
                self.assertEqual(folder.read("rows.csv"), b"old rows")
                self.assertEqual(kind(folder.file("out")), made)
                self.assertEqual(folder.names(), ["mouse.bin", "out", "rows.csv"])

    def test_a_failed_second_output_leaves_both_earlier_files(self):
        rows, page = self.reference("--csv"), self.reference("--html")
        limit = (len(rows) + len(page)) // 2
        self.assertLess(len(rows), limit)

        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        folder = Folder(self)
        folder.write("mouse.bin", LOG)
        folder.write("rows.csv", b"old rows")
        folder.write("page.html", b"old page")
        code, out, err = run([STAT, "--csv", "rows.csv", "--html", "page.html"], folder,
                             preexec_fn=limit_file_size)
        self.assertEqual((code, out, err), (1, b"", "mousestat: cannot write page.html: File too large\n"))
        self.assertEqual((folder.read("rows.csv"), folder.read("page.html")),
                         (b"old rows", b"old page"))
        self.assertEqual(folder.names(), ["mouse.bin", "page.html", "rows.csv"])

    def test_forty_runs_at_once_and_one_beside_a_shared_lock(self):
        folder = Folder(self)
        folder.write("mouse.bin", LOG)
        holder = subprocess.Popen(["flock", "--shared", "mouse.bin", "sh", "-c",
                                   "echo held; exec sleep 60"], cwd=folder.path,
                                  stdout=subprocess.PIPE, start_new_session=True)
        self.addCleanup(holder.wait, 30)
        # The whole session: the sleep too, which holds the test's output open.
        self.addCleanup(os.killpg, holder.pid, signal.SIGKILL)
        self.addCleanup(holder.stdout.close)
        self.assertEqual(holder.stdout.readline(), b"held\n")
        runs = [subprocess.Popen([STAT, "--json"], cwd=folder.path, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE) for _ in range(40)]
        for process in runs:
            self.addCleanup(process.kill)
        results = [process.communicate(timeout=60) for process in runs]
        self.assertEqual([process.returncode for process in runs], [0] * 40)
        self.assertEqual({err for _, err in results}, {b""})
        self.assertEqual({json.loads(out)["records"] for out, _ in results}, {len(RECORDS)})


class RecorderOutputs(unittest.TestCase):
    def start_on_pipe(self, folder, *args):
        """mouserec reading a pipe that the test keeps open and has fed."""
        read_end, write_end = os.pipe()
        self.addCleanup(close_quietly, write_end)
        os.write(write_end, EVENTS)
        process = subprocess.Popen([RECORDER, "--device", "/dev/fd/%d" % read_end, *args],
                                   cwd=folder.path, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, pass_fds=(read_end,))
        os.close(read_end)
        self.addCleanup(process.kill)
        return process, write_end

    def test_each_refusal_comes_before_recording(self):
        long_name = "x" * 252 + ".bin"  # 256 bytes: more than a name can be
        # (what the folder holds, arguments, exit code, the message)
        rows = [
            (lambda f: os.mkdir(f.file("take.bin")), ["--output", "take.bin"], 1,
             "cannot write take.bin: it is a folder"),
            (lambda f: f.write("take.bin", b"theirs"), ["--output", "take.bin"], 1,
             "take.bin exists; --force replaces it, --output names another file"),
            (lambda f: make_socket(f.file("take.bin")), ["--output", "take.bin", "--force"], 1,
             "cannot write take.bin: it is not a file, a FIFO or a character device"),
            (lambda f: None, ["--output", long_name], 1,
             "cannot write %s: File name too long" % long_name),
            (lambda f: None, ["--output", "missing/take.bin"], 1,
             "cannot write missing/take.bin: No such file or directory"),
        ]
        for make, args, code, message in rows:
            with self.subTest(args=args):
                folder = Folder(self)
                make(folder)
                before = folder.names()
                process, write_end = self.start_on_pipe(folder, *args)
                out, err = process.communicate(timeout=30)
                self.assertEqual((process.returncode, out, err.decode()),
                                 (code, b"", "mouserec: %s\n" % message))
                # Ended with the pipe still open and unread: nothing recorded.
                self.assertEqual(unread_bytes(write_end), len(EVENTS))
                self.assertEqual(folder.names(), before)
                if before and kind(folder.file("take.bin")) == "file":
                    self.assertEqual(folder.read("take.bin"), b"theirs")

    def test_the_input_itself_is_a_usage_error(self):
        folder = Folder(self)
        folder.write("in.dump", EVENTS)
        os.mkfifo(folder.file("feed"))
        feed = os.open(folder.file("feed"), os.O_RDWR)  # open both ways: never waits
        self.addCleanup(os.close, feed)
        os.write(feed, EVENTS)
        rows = [
            ["--device", "in.dump", "--output", "in.dump", "--force"],
            ["--device", "in.dump", "--output", "./in.dump", "--force"],
            ["--device", "feed", "--output", "%s/feed" % folder.path],
        ]
        for args in rows:
            with self.subTest(args=args):
                code, out, err = run([RECORDER, *args], folder)
                self.assertEqual((code, out), (2, b""))
                self.assertTrue(err.startswith("mouserec: --output %s is the input %s" %
                                               (args[3], args[1])), err)
                self.assertEqual(folder.read("in.dump"), EVENTS)
                self.assertEqual(unread_bytes(feed), len(EVENTS))
                self.assertEqual(folder.names(), ["feed", "in.dump"])

    def test_a_name_taken_during_the_recording_keeps_the_recording_beside_it(self):
        folder = Folder(self)
        process, write_end = self.start_on_pipe(folder, "--output", "take.bin")
        deadline = time.monotonic() + 20
        while unread_bytes(write_end) > 0 and time.monotonic() < deadline:
            time.sleep(0.01)
        folder.write("take.bin", b"theirs")  # another program takes the name
        os.close(write_end)
        out, err = process.communicate(timeout=30)
        kept = [name for name in folder.names() if name != "take.bin"]
        self.assertEqual(len(kept), 2, folder.names())
        self.assertEqual((process.returncode, out, err.decode()),
                         (1, b"", "mouserec: cannot write take.bin: File exists; what was "
                                  "recorded is kept as %s and %s\n" % (kept[0], kept[1])))
        self.assertRegex(kept[0], r"^take\.bin\.[0-9a-f]{6}$")
        self.assertEqual(folder.read(kept[0]), mouselog.encode(expected_log(REPORTS)))
        # The reports file beside the log is kept with it.
        self.assertRegex(kept[1], r"^take\.reports\.csv\.[0-9a-f]{6}$")
        self.assertTrue(folder.read(kept[1]).startswith(b"# mousewav-reports 1\n"))
        self.assertEqual(folder.read("take.bin"), b"theirs")

    def test_the_log_is_on_the_disk_before_its_name_and_the_name_after(self):
        for args in ([], ["--force"]):
            with self.subTest(args=args):
                folder = Folder(self)
                folder.write("in.dump", EVENTS)
                if args:
                    folder.write("mouse.bin", b"old")
                trace_file = Folder(self).file("trace")
                code, _, err = run([RECORDER, "--device", "in.dump", *args], folder,
                                   env=with_faults(trace=trace_file))
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(folder.read("mouse.bin"), mouselog.encode(expected_log(REPORTS)))
                with open(trace_file) as f:
                    trace = [line.split() for line in f]
                synced = [i for i, line in enumerate(trace) if line[:2] == ["fsync", "file"]]
                folder_synced = [i for i, line in enumerate(trace)
                                 if line[:2] == ["fsync", "folder"]
                                 and os.path.samefile(line[2], folder.path)]
                # Each file's bytes are synced before they first get a name
                # (their temporary one), so that by the time the n-th file has
                # one, n files have been synced; its own name comes after, and
                # a sync of the folder after that.
                for count, name in enumerate(("mouse.bin", "mouse.reports.csv"), 1):
                    first_named = min(i for i, line in enumerate(trace)
                                      if line[0] in ("link", "rename")
                                      and os.path.basename(line[-1]).startswith(name + "."))
                    named = [i for i, line in enumerate(trace)
                             if line[0] in ("link", "rename") and line[-1] == name]
                    self.assertEqual(len(named), 1, (name, trace))
                    self.assertGreaterEqual(len([i for i in synced if i < first_named]),
                                            count, (name, trace))
                    self.assertLess(first_named, named[0], (name, trace))
                    self.assertTrue([i for i in folder_synced if i > named[0]], (name, trace))


class Temporaries(unittest.TestCase):
    """The named temporary that stands in where O_TMPFILE or /proc is
    missing, and a temporary name that is taken."""

    PROGRAMS = {
        "mousewav": ([CONVERTER], 1, [RAW, SUM]),
        "mousestat": ([STAT, "--csv", "rows.csv", "--html", "page.html"], 0,
                      ["page.html", "rows.csv"]),
    }

    def run_without_tmpfile(self, way, command, folder, mask):
        if way == "eopnotsupp":
            return run(command, folder, env=with_faults("tmpfile_unsupported"),
                       preexec_fn=umask_of(mask))
        # A private mount namespace in which /proc is an empty folder.
        script = 'mount -t tmpfs none /proc && umask %03o && cd "$1" && shift && exec "$@"' % mask
        return run(["unshare", "-m", "sh", "-c", script, "sh", folder.path, *command], folder)

    def test_the_named_temporary_gives_the_umask_mode_and_leaves_nothing(self):
        ways = ["eopnotsupp"]
        # A sanitizer build cannot run without /proc: it reads its options
        # and its threads there. The native build runs that way.
        sanitized = "ASAN_OPTIONS" in os.environ
        if not sanitized and shutil.which("unshare") and subprocess.run(
                ["unshare", "-m", "true"], capture_output=True, timeout=30).returncode == 0:
            ways.append("no /proc")
        for way in ways:
            for program, (command, success, outputs) in self.PROGRAMS.items():
                for mask, mode in ((0o077, 0o600), (0o022, 0o644)):
                    with self.subTest(way=way, program=program, umask=oct(mask)):
                        folder = Folder(self)
                        folder.write("mouse.bin", LOG)
                        code, _, err = self.run_without_tmpfile(way, command, folder, mask)
                        self.assertEqual(code, success, err)
                        self.assertEqual(folder.names(), sorted(["mouse.bin", *outputs]))
                        for name in outputs:
                            self.assertEqual(stat.S_IMODE(os.stat(folder.file(name)).st_mode),
                                             mode, name)

    def test_a_named_temporary_goes_when_a_later_output_cannot_be_created(self):
        # The first output's temporary has a name from the start; the
        # second's folder is missing, so the first must be removed again.
        for command, message in (
                ([STAT, "--csv", "rows.csv", "--html", "missing/page.html"],
                 "mousestat: cannot create missing/page.html: No such file or directory\n"),
                ([RECORDER, "--device", "in.dump", "--output", "take.bin", "--reports", "missing/r.csv"],
                 "mouserec: cannot write missing/r.csv: No such file or directory\n")):
            with self.subTest(program=os.path.basename(command[0])):
                folder = Folder(self)
                folder.write("mouse.bin", LOG)
                folder.write("in.dump", EVENTS)
                code, out, err = run(command, folder, env=with_faults("tmpfile_unsupported"))
                self.assertEqual((code, out, err), (1, b"", message))
                self.assertEqual(folder.names(), ["in.dump", "mouse.bin"])

    def test_a_temporary_name_that_is_taken_is_tried_again(self):
        raw, summed, interval = mouselog.expected_outputs(RECORDS)
        folder = Folder(self)
        folder.write("mouse.bin", LOG)
        code, _, err = run([CONVERTER], folder, env=with_faults("temporary_taken_once"))
        self.assertEqual((code, err), (1, box("Rezult of operation", "information",
                                              mouselog.result_text(interval))))
        self.assertEqual((folder.read(RAW), folder.read(SUM)), (raw, summed))
        self.assertEqual(folder.names(), sorted(["mouse.bin", RAW, SUM]))


class ClosedStandardDescriptors(unittest.TestCase):
    """A companion started with standard output or standard error closed
    (`2>&-`): the files it opens must not take their descriptors, so that
    no text meant for a terminal lands in them."""

    def closed(self, command, folder, fd):
        done = subprocess.run(command, cwd=folder.path, stdin=subprocess.DEVNULL,
                              stdout=None if fd == 1 else subprocess.DEVNULL,
                              stderr=None if fd == 2 else subprocess.DEVNULL,
                              preexec_fn=lambda: os.close(fd), timeout=30)
        return done.returncode

    def test_warnings_of_mouserec_never_reach_the_log(self):
        folder = Folder(self)
        # An event cut short: mouserec warns of it, on standard error.
        folder.write("cut.dump", EVENTS + EVENTS[:7])
        self.assertEqual(self.closed([RECORDER, "--device", "cut.dump"], folder, 2), 0)
        self.assertEqual(folder.read("mouse.bin"), mouselog.encode(expected_log(REPORTS)))
        self.assertTrue(folder.read("mouse.reports.csv").startswith(b"# mousewav-reports 1\n"))

    def test_the_summary_of_mousestat_never_reaches_an_output(self):
        folder = Folder(self)
        folder.write("mouse.bin", LOG)
        code, _, err = run([STAT, "--csv", "rows.csv"], folder)
        self.assertEqual((code, err), (0, ""))
        rows = folder.read("rows.csv")
        for fd in (1, 2):
            with self.subTest(closed=fd):
                self.assertEqual(self.closed([STAT, "--csv", "again.csv"], folder, fd), 0)
                self.assertEqual(folder.read("again.csv"), rows)


class LongNames(unittest.TestCase):
    """Any name the system takes is an output's name: a last part of 254
    bytes, a path of over 300; the temporary beside it is cut short to fit."""

    def test_the_longest_names_are_outputs_like_any(self):
        folder = Folder(self)
        deep = "/".join(["d" * 60] * 4)
        os.makedirs(folder.file(deep))
        folder.write("in.dump", EVENTS)
        for stem in ("\u00e9" * 125, deep + "/" + "n" * 50):  # 250 bytes, 294 bytes
            with self.subTest(len(stem.encode())):
                log, rows = stem + ".bin", stem + ".csv"
                code, out, err = run([RECORDER, "--device", "in.dump", "--output", log,
                                      "--no-reports"], folder)
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(folder.read(log), mouselog.encode(expected_log(REPORTS)))
                code, out, err = run([STAT, log, "--csv", rows], folder)
                self.assertEqual((code, err), (0, ""))
                self.assertTrue(folder.read(rows).startswith(b"index,time_ms,"))
        self.assertEqual(sorted(os.listdir(folder.file(deep))), ["n" * 50 + ".bin", "n" * 50 + ".csv"])
        self.assertEqual(sorted(os.listdir(folder.path)),
                         sorted(["d" * 60, "in.dump", "\u00e9" * 125 + ".bin", "\u00e9" * 125 + ".csv"]))

if __name__ == "__main__":
    unittest.main()
