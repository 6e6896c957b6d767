"""The companions' command lines as a user types them: every usage error
two lines and exit 2, nothing written; each short option doing what its
long one does; the help within 80 columns."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

PROGRAMS = {"mouserec": os.environ["MOUSEREC"], "mousestat": os.environ["MOUSESTAT"]}
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DUMP = os.path.join(ROOT, "samples", "mouse.events")
LOG = os.path.join(ROOT, "samples", "mouse.bin")


class Folder:
    """A folder holding the sample log and the event dump."""

    def __init__(self, test):
        self._dir = tempfile.TemporaryDirectory(prefix="mousewav-cli-")
        test.addCleanup(self._dir.cleanup)
        self.path = self._dir.name
        shutil.copy(LOG, os.path.join(self.path, "mouse.bin"))
        shutil.copy(DUMP, os.path.join(self.path, "dump"))

    def contents(self):
        out = {}
        for name in sorted(os.listdir(self.path)):
            with open(os.path.join(self.path, name), "rb") as f:
                out[name] = f.read()
        return out

    def run(self, program, *args):
        done = subprocess.run([PROGRAMS[program], *args], cwd=self.path, capture_output=True,
                              text=True, timeout=30)
        return done.returncode, done.stdout, done.stderr


USAGE_ERRORS = [
    ("mouserec", ["--fast"]),
    ("mouserec", ["-x"]),
    ("mouserec", ["-s", "ten"]),
    ("mouserec", ["--seconds", "0"]),
    ("mouserec", ["-s"]),
    ("mouserec", ["-o", ""]),
    ("mouserec", ["extra"]),
    ("mouserec", ["-l", "-d", "dump"]),
    ("mouserec", ["--fa\x1b[2Jst"]),
    ("mousestat", ["--bogus"]),
    ("mousestat", ["-x"]),
    ("mousestat", ["--csv"]),
    ("mousestat", ["--csv", "mouse.bin"]),
    ("mousestat", ["--html", "x.html", "--csv", "x.html"]),
    ("mousestat", ["--bo\x1b[2Jgus"]),
    ("mousestat", ["--window", "1\x1b"]),
]

# (program, short form, long form): the same outcome, output and files.
SHORT_OPTIONS = [
    ("mouserec", ["-d", "dump", "-o", "a.bin"], ["--device", "dump", "--output", "a.bin"]),
    ("mouserec", ["-d", "dump", "-o", "b.bin", "-s", "2", "-m"],
     ["--device", "dump", "--output", "b.bin", "--seconds", "2", "--merge"]),
    ("mouserec", ["-f", "-d", "dump"], ["--force", "--device", "dump"]),
    ("mouserec", ["-h"], ["--help"]),
    ("mouserec", ["-V"], ["--version"]),
    ("mousestat", ["-j"], ["--json"]),
    ("mousestat", ["-h"], ["--help"]),
    ("mousestat", ["-V"], ["--version"]),
]


class CommandLines(unittest.TestCase):
    def test_a_usage_error_is_two_lines_and_exit_2(self):
        for program, args in USAGE_ERRORS:
            with self.subTest(program=program, args=args):
                folder = Folder(self)
                before = folder.contents()
                code, out, err = folder.run(program, *args)
                self.assertEqual((code, out), (2, ""))
                lines = err.split("\n")
                self.assertEqual(len(lines), 3, err)  # two lines, each ended
                self.assertTrue(lines[0].startswith(program + ": "), err)
                self.assertEqual(lines[1], "Try '%s --help' for more information." % program)
                # An argument quoted back has its control characters escaped.
                self.assertNotIn("\x1b", err)
                self.assertEqual(folder.contents(), before)

    def test_short_options_do_what_the_long_ones_do(self):
        for program, short, long in SHORT_OPTIONS:
            with self.subTest(program=program, short=short):
                outcomes = []
                for args in (short, long):
                    folder = Folder(self)
                    code, out, err = folder.run(program, *args)
                    outcomes.append((code, out, err, folder.contents()))
                self.assertEqual(outcomes[0], outcomes[1])
                self.assertEqual(outcomes[0][0], 0, outcomes[0][2])

    def test_help_fits_80_columns_and_names_every_short_option(self):
        letters = {"mouserec": ["-h", "-V", "-o", "-s", "-d", "-f", "-m", "-l"],
                   "mousestat": ["-h", "-V", "-j"]}
        for program, short in letters.items():
            with self.subTest(program):
                code, out, err = Folder(self).run(program, "--help")
                self.assertEqual((code, err), (0, ""))
                for line in out.splitlines():
                    self.assertLessEqual(len(line), 80, line)
                for letter in short:
                    self.assertIn("\n  %s, --" % letter, out)


class DecimalNumbers(unittest.TestCase):
    """Every numeric option reads decimal digits: a leading zero is a digit
    like any other, never the mark of an octal number; other forms of
    number are refused."""

    def test_a_leading_zero_is_a_decimal_digit(self):
        folder = Folder(self)
        rows = [
            # options, what shows the value read
            (["--window", "010"], lambda j, t: j["movement"]["window_ms"] == 10),
            (["--cpi", "017"], lambda j, t: j["movement"]["cpi"] == 17),
            (["--dpi", "0800"], lambda j, t: j["movement"]["cpi"] == 800),
            (["--from", "0100", "--to", "08000"], lambda j, t: "from 100 ms to 8000 ms" in t),
            (["--from", "-0100"], lambda j, t: "from -100 ms" in t),
        ]
        for options, holds in rows:
            with self.subTest(options):
                code, out, err = folder.run("mousestat", "--json", *options)
                self.assertEqual((code, err), (0, ""))
                _, text, _ = folder.run("mousestat", *options)
                self.assertTrue(holds(json.loads(out), text), out + text)
        code, out, err = folder.run("mouserec", "--device", "dump", "--seconds", "010", "-o", "s.bin")
        self.assertEqual((code, err), (0, ""))
        self.assertIn("# seconds: 10\n", folder.contents()["s.reports.csv"].decode())

    def test_other_forms_of_number_are_refused(self):
        folder = Folder(self)
        numeric = [("mousestat", "--window"), ("mousestat", "--cpi"), ("mousestat", "--dpi"),
                   ("mousestat", "--from"), ("mousestat", "--to"), ("mouserec", "--seconds"),
                   ("mouserec", "-s")]
        rows = []
        for program, option in numeric:
            # --dpi is the other name of --cpi, and CLI11 names the option so.
            named = {"--dpi": "--cpi", "-s": "--seconds"}.get(option, option)
            rows += [
                (program, [option, "1600.5"], "%s: %s needs a whole number" % (program, named)),
                (program, [option, "1e3"], "%s: %s needs a whole number" % (program, named)),
                (program, [option, "-2.5"], "%s: %s needs a whole number" % (program, named)),
                (program, [option, "abc"], "%s: %s: abc is not a number" % (program, named)),
                (program, [option, "0x10"], "%s: %s: 0x10 is not a number" % (program, named)),
                (program, [option, "0b11"], "%s: %s: 0b11 is not a number" % (program, named)),
            ]
        rows += [
            ("mousestat", ["--cpi", "400", "--dpi", "800"], "mousestat: give --cpi or --dpi, not both"),
            ("mousestat", ["--dpi=800", "--cpi=400"], "mousestat: give --cpi or --dpi, not both"),
            ("mousestat", ["--cpi", "400", "--cpi", "800"], "mousestat: give --cpi once"),
            ("mouserec", ["--seconds", "0"], "mouserec: --seconds: S is a whole number of seconds from 1"),
            ("mouserec", ["--seconds", "-3"], "mouserec: --seconds: S is a whole number of seconds from 1"),
        ]
        for program, options, message in rows:
            with self.subTest(options):
                before = folder.contents()
                code, out, err = folder.run(program, *options)
                self.assertEqual((code, out), (2, ""))
                self.assertEqual(err.split("\n")[0], message)
                self.assertEqual(folder.contents(), before)

if __name__ == "__main__":
    unittest.main()
