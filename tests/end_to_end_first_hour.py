"""What a newcomer runs first: scripts/sample.sh from a fresh clone, which
must leave a page, a log and two WAV files and exit 0, and the README's
loop, typed as it stands, which must run all three programs (mouserec
given --device on the bundled event dump, since the machine has no
mouse)."""

import json
import os
import re
import stat
import struct
import subprocess
import tempfile
import unittest

import mouselog

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DUMP = os.path.join(ROOT, "samples", "mouse.events")
RAW, SUM = "Vx_Vy_NF.wav", "Vx_Vy_60Hz.wav"
MARKER = "<!-- the typed loop:"


def records_of(data):
    return [struct.unpack_from("<Ihh", data, i) for i in range(0, len(data) - 7, 8)]


class Scratch:
    def __init__(self, test, prefix):
        self._dir = tempfile.TemporaryDirectory(prefix=prefix)
        test.addCleanup(self._dir.cleanup)
        self.path = self._dir.name

    def file(self, *names):
        return os.path.join(self.path, *names)

    def read(self, *names):
        with open(self.file(*names), "rb") as f:
            return f.read()


class Results:
    """Checks that a folder holds the loop's results: a log of the dump, the
    two WAV files mousewav makes of it, and a page."""

    def check_loop_results(self, folder, page):
        log = folder.read("mouse.bin")
        records = records_of(log)
        # The dump is about 4.3 s of a 1,000 Hz mouse with two rests.
        self.assertGreater(len(records), 3000)
        self.assertTrue(4000 < records[-1][0] < 5000, records[-1])
        raw, summed, interval = mouselog.expected_outputs(records)
        self.assertEqual(interval, 1)
        self.assertEqual((folder.read(RAW), folder.read(SUM)), (raw, summed))
        html = folder.read(page).decode()
        self.assertTrue(html.lstrip().lower().startswith("<!doctype html"), html[:80])
        self.assertIn("<svg", html)


class SampleFromAFreshClone(unittest.TestCase, Results):
    def test_sample_leaves_a_page_a_log_and_two_wav_files_and_exits_0(self):
        clone = Scratch(self, "mousewav-clone-")
        head = subprocess.run(["git", "-C", ROOT, "rev-parse", "HEAD"], capture_output=True,
                              text=True, check=True, timeout=60).stdout.strip()
        checkout = clone.file("mousewav")
        subprocess.run(["git", "clone", "-q", "--no-checkout", ROOT, checkout], check=True,
                       timeout=120)
        subprocess.run(["git", "-C", checkout, "checkout", "-q", head], check=True, timeout=120)
        # The clone builds its three programs afresh, as a newcomer's would.
        done = subprocess.run([os.path.join(checkout, "scripts", "sample.sh")], cwd=checkout,
                              capture_output=True, text=True, timeout=1200)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        out = done.stdout
        folder = Scratch(self, "unused-")
        folder.path = os.path.join(checkout, "build", "sample")
        self.assertLessEqual({"mouse.bin", "mouse.reports.csv", RAW, SUM, "mouse.html"},
                             set(os.listdir(folder.path)))
        self.check_loop_results(folder, "mouse.html")
        # Each program said its part, and mousewav's 1 is called its success.
        order = [out.find(text) for text in ("== 1. Record", "records written:",
                                              "== 2. Convert", "WAV-Files is ready to use",
                                              "== 3. Report", "mouse log mouse.bin", "== Done")]
        self.assertTrue(all(i >= 0 for i in order), out)
        self.assertEqual(order, sorted(order), out)
        self.assertIn("mousewav ended with exit code 1: the OK button of its result box, "
                      "which is its success.", out)
        # How to look at each.
        for text in (folder.path, "browser", "Audacity", "sox"):
            self.assertIn(text, out)

    def test_a_named_folder_that_is_not_empty_is_refused(self):
        folder = Scratch(self, "mousewav-sample-")
        with open(folder.file("mine.txt"), "w") as f:
            f.write("kept")
        done = subprocess.run([os.path.join(ROOT, "scripts", "sample.sh"), folder.path],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertIn("is not empty", done.stderr)
        self.assertEqual(os.listdir(folder.path), ["mine.txt"])


def typed_loops():
    """The shell blocks of the README marked as the loop, as they stand."""
    with open(os.path.join(ROOT, "README.md")) as f:
        text = f.read()
    return re.findall(re.escape(MARKER) + r"[^\n]*-->\n```sh\n(.*?)```", text, re.S)


class ReadmeLoop(unittest.TestCase, Results):
    def test_the_loop_as_typed_runs_all_three_programs(self):
        loops = typed_loops()
        self.assertGreaterEqual(len(loops), 2, "the README's marked loops")
        for loop in loops:
            with self.subTest(loop=loop):
                order = [loop.find(p) for p in ("mouserec", "mousewav", "mousestat")]
                self.assertTrue(all(i >= 0 for i in order) and order == sorted(order), loop)
                page = re.search(r"--html (\S+)", loop).group(1)
                folder = Scratch(self, "mousewav-loop-")
                # The programs as the user's PATH finds them; mouserec reads
                # the dump instead of a mouse.
                bin_dir = folder.file("bin")
                work = folder.file("work")
                os.mkdir(bin_dir)
                os.mkdir(work)
                wrapper = os.path.join(bin_dir, "mouserec")
                with open(wrapper, "w") as f:
                    f.write('#!/bin/sh\nexec "%s" "$@" --device "%s"\n'
                            % (os.environ["MOUSEREC"], DUMP))
                os.chmod(wrapper, stat.S_IRWXU)
                for name in ("mousewav", "mousestat"):
                    os.symlink(os.environ[name.upper()], os.path.join(bin_dir, name))
                env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"])
                done = subprocess.run(["bash", "-c", loop], cwd=work, env=env,
                                      capture_output=True, text=True, timeout=60)
                # The shell's status is the last command's: mousestat's.
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertIn("records written:", done.stdout)  # mouserec's summary
                self.assertIn("WAV-Files is ready to use", done.stderr)  # mousewav's box
                self.assertIn("mouse log mouse.bin", done.stdout)  # mousestat's summary
                results = Scratch(self, "unused-")
                results.path = work
                self.check_loop_results(results, page)


class HelpOfEveryScript(unittest.TestCase):
    """Every script and generator of the checkout answers --help with how it
    is called and does nothing else: no build, no file written."""

    SCRIPTS = sorted(
        [os.path.join("scripts", name) for name in os.listdir(os.path.join(ROOT, "scripts"))
         if name.endswith(".sh") and name not in ("help.sh", "page-screenshot.sh")]
        + [os.path.join(folder, name) for folder in ("samples", "fuzz", "bench")
           for name in os.listdir(os.path.join(ROOT, folder)) if name.endswith(".py")])

    def tracked_files(self):
        listed = subprocess.run(["git", "ls-files", "-z"], cwd=ROOT, capture_output=True,
                                check=True, timeout=60).stdout.decode().split("\0")
        return {name: os.stat(os.path.join(ROOT, name)).st_mtime_ns
                for name in listed if name and os.path.exists(os.path.join(ROOT, name))}

    def test_help_says_how_and_writes_nothing(self):
        before = self.tracked_files()
        scratch = Scratch(self, "help-")
        for script in self.SCRIPTS:
            with self.subTest(script):
                command = (["bash"] if script.endswith(".sh") else ["python3"])
                done = subprocess.run(command + [os.path.join(ROOT, script), "--help"],
                                      cwd=scratch.path, capture_output=True, text=True, timeout=30)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn(os.path.basename(script), done.stdout)
        self.assertEqual(os.listdir(scratch.path), [])
        self.assertEqual(self.tracked_files(), before)

    def test_a_shell_script_refuses_an_unknown_option(self):
        done = subprocess.run(["bash", os.path.join(ROOT, "scripts", "sample.sh"), "--bogus"],
                              capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 2)
        self.assertIn("sample.sh: unknown option --bogus", done.stderr)


class SampleGenerator(unittest.TestCase):
    def test_another_rate_and_length_where_it_is_told(self):
        scratch = Scratch(self, "generator-")
        done = subprocess.run(["python3", os.path.join(ROOT, "samples", "make_sample_events.py"),
                               "--rate", "8000", "--seconds", "2", "--output", "fast.events"],
                              cwd=scratch.path, capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(os.listdir(scratch.path), ["fast.events"])
        subprocess.run([os.environ["MOUSEREC"], "--device", "fast.events"], cwd=scratch.path,
                       check=True, capture_output=True, timeout=60)
        stat_of = subprocess.run([os.environ["MOUSESTAT"], "--json", "mouse.reports.csv"],
                                 cwd=scratch.path, check=True, capture_output=True, timeout=60)
        figures = json.loads(stat_of.stdout)
        self.assertEqual(figures["polling"]["nearest_standard_hz"], 8000)
        self.assertTrue(1.5e6 < figures["last_time_us"] < 2.5e6, figures["last_time_us"])

    def test_the_default_is_the_bundled_dump(self):
        scratch = Scratch(self, "generator-")
        subprocess.run(["python3", os.path.join(ROOT, "samples", "make_sample_events.py"),
                        "--output", "again.events"], cwd=scratch.path, check=True,
                       capture_output=True, timeout=60)
        with open(DUMP, "rb") as bundled:
            self.assertEqual(scratch.read("again.events"), bundled.read())

if __name__ == "__main__":
    unittest.main()
