"""The companions' outputs through symbolic links, the real programs in
temporary folders: a link to a file is written through, its target
replaced in its own folder and the link left a link; a link of the test's
own to /proc/self/fd/1 is the standard output, written as "-" is, with the
summary on standard error, whether standard output is a file or a pipe."""

import os
import subprocess
import unittest

import mouselog
from end_to_end_native import Folder
from end_to_end_record import (RECORDER, expected_log, expected_rows, read_reports_file, report,
                               summary_field)

STAT = os.environ["MOUSESTAT"]

LOG = mouselog.encode(mouselog.typical_records(count=100))
REPORTS = [(5_000_000 + 1000 * i, 1 + i % 4, -2) for i in range(300)]
EVENTS = b"".join(report(*r) for r in REPORTS)
RECORDED = mouselog.encode(expected_log(REPORTS))

# Every run of a program here ends well within this many seconds.
TIMEOUT = 30


def run(command, folder, stdout=subprocess.PIPE):
    done = subprocess.run(command, cwd=folder.path, stdout=stdout, stderr=subprocess.PIPE,
                          timeout=TIMEOUT)
    return done.returncode, done.stdout, done.stderr.decode()


def folder_with_inputs(test):
    folder = Folder(test)
    folder.write("a.bin", LOG)
    folder.write("in.dump", EVENTS)
    return folder


class LinksToFiles(unittest.TestCase):
    def reference(self, *args):
        """What a run writes to a plain file "out", and its standard output."""
        folder = folder_with_inputs(self)
        code, out, err = run([*args, "out"], folder)
        self.assertEqual((code, err), (0, ""))
        return folder.read("out"), out

    def test_a_link_is_written_through_and_stays_a_link(self):
        rows, _ = self.reference(STAT, "a.bin", "--csv")
        page, _ = self.reference(STAT, "a.bin", "--html")
        # (the program's arguments before the output's name, the bytes it
        # must write there)
        programs = [
            ("mousestat --csv", [STAT, "a.bin", "--csv"], rows),
            ("mousestat --html", [STAT, "a.bin", "--html"], page),
            ("mouserec --output", [RECORDER, "--device", "in.dump", "--no-reports", "--force",
                                   "--output"], RECORDED),
        ]
        # (the links to make, name -> target; the name given; the file that
        # must hold the bytes, from the test's folder)
        links = [
            ({"out": "kept/target"}, "out", "kept/target"),
            # A relative target is taken from the link's own folder.
            ({"sub/out": "../kept/target"}, "sub/out", "kept/target"),
            # Links followed to the end.
            ({"out": "sub/hop", "sub/hop": "../kept/target"}, "out", "kept/target"),
            ({"out": "{folder}/kept/target"}, "out", "kept/target"),
        ]
        for program, args, expected in programs:
            for made, name, target in links:
                with self.subTest(program=program, links=made):
                    folder = folder_with_inputs(self)
                    for folder_name in ("sub", "kept"):
                        os.mkdir(folder.file(folder_name))
                    folder.write("kept/target", b"an older file")
                    for link, to in made.items():
                        os.symlink(to.format(folder=folder.path), folder.file(link))
                    code, out, err = run([*args, name], folder)
                    self.assertEqual(code, 0, err)
                    self.assertEqual(folder.read(target), expected)
                    for link, to in made.items():
                        self.assertEqual(os.readlink(folder.file(link)),
                                         to.format(folder=folder.path))
                    # Nothing beside the target nor the links: no temporary.
                    self.assertEqual(sorted(os.listdir(folder.file("kept"))), ["target"])
                    self.assertEqual(sorted(os.listdir(folder.file("sub"))),
                                     sorted(os.path.basename(l) for l in made if l.startswith("sub/")))

    def test_a_link_to_nothing_is_refused_or_its_target_written(self):
        # mouserec keeps what exists unless --force; mousestat replaces its
        # outputs, and so writes the target where its folder is there.
        rows, _ = self.reference(STAT, "a.bin", "--csv")
        rows_shown = [
            ([RECORDER, "--device", "in.dump", "--no-reports", "--output", "out"], "new/target", 1,
             "mouserec: out exists (a link to nothing); --force replaces it, --output names another "
             "file\n", None),
            ([RECORDER, "--device", "in.dump", "--no-reports", "--force", "--output", "out"],
             "new/target", 0, "", RECORDED),
            ([STAT, "--csv", "out", "a.bin"], "new/target", 0, "", rows),
            ([RECORDER, "--device", "in.dump", "--no-reports", "--force", "--output", "out"],
             "missing/target", 1,
             "mouserec: cannot write out (a link to missing/target): No such file or directory\n",
             None),
            ([STAT, "--csv", "out", "a.bin"], "missing/target", 1,
             "mousestat: cannot create out (a link to missing/target): No such file or directory\n",
             None),
        ]
        for command, target, code, message, expected in rows_shown:
            with self.subTest(command=command[0], target=target, args=command[1:]):
                folder = folder_with_inputs(self)
                os.mkdir(folder.file("new"))
                os.symlink(target, folder.file("out"))
                got, _, err = run(command, folder)
                self.assertEqual((got, err), (code, message))
                self.assertEqual(os.readlink(folder.file("out")), target)
                if expected is None:
                    self.assertEqual(os.listdir(folder.file("new")), [])
                    self.assertEqual(folder.names(), ["a.bin", "in.dump", "new", "out"])
                else:
                    self.assertEqual(folder.read(target), expected)


class LinksToTheStandardOutput(unittest.TestCase):
    """A link of the test's own, "mystdout", to /proc/self/fd/1: what each
    program writes there goes to its standard output, a file or a pipe,
    and the summary to standard error."""

    def plain(self, command):
        """What command gives on standard output when its outputs are
        plain files: its summary."""
        folder = folder_with_inputs(self)
        code, out, err = run(command, folder)
        self.assertEqual((code, err), (0, ""))
        return out

    def test_the_standard_output_by_a_link_is_written_as_dash_is(self):
        summary = self.plain([STAT, "a.bin"]).decode()
        json_summary = self.plain([STAT, "--json", "a.bin"]).decode()
        folder = folder_with_inputs(self)
        self.assertEqual(run([STAT, "--csv", "rows.csv", "--html", "page.html", "a.bin"], folder)[0], 0)
        rows, page = folder.read("rows.csv"), folder.read("page.html")
        # (the command, the bytes its standard output must carry, its
        # standard error, the files it writes besides)
        cases = [
            ([STAT, "--csv", "mystdout", "a.bin"], rows, summary, {}),
            ([STAT, "--html", "mystdout", "a.bin"], page, summary, {}),
            ([STAT, "--json", "--csv", "mystdout", "a.bin"], rows, json_summary, {}),
            ([STAT, "--csv", "rows.csv", "--html", "mystdout", "a.bin"], page, summary,
             {"rows.csv": rows}),
            ([STAT, "--html", "-", "a.bin"], page, summary, {}),
            ([RECORDER, "--device", "in.dump", "--output", "mystdout", "--reports", "r.csv"],
             RECORDED, None, {"r.csv": None}),
            ([RECORDER, "--device", "in.dump", "--output", "log.bin", "--reports", "mystdout"],
             None, None, {"log.bin": RECORDED}),
        ]
        for command, carried, shown, files in cases:
            for way in ("file", "pipe"):
                with self.subTest(command=command, standard_output=way):
                    folder = folder_with_inputs(self)
                    os.symlink("/proc/self/fd/1", folder.file("mystdout"))
                    if way == "pipe":
                        code, out, err = run(command, folder)
                    else:
                        # The file is the test's own, in its folder.
                        with open(folder.file("out.txt"), "wb") as stdout:
                            code, _, err = run(command, folder, stdout=stdout)
                        out = folder.read("out.txt")
                    self.assertEqual(code, 0, err)
                    self.assertEqual(os.readlink(folder.file("mystdout")), "/proc/self/fd/1")
                    if command[0] == RECORDER:
                        # The summary, whole, on standard error.
                        self.assertEqual(summary_field(err.encode(), "records written"),
                                         "%d of 32768" % len(REPORTS))
                        if carried is None:
                            meta, _, reports_rows = read_reports_file(out)
                            self.assertEqual(reports_rows, expected_rows(REPORTS))
                            self.assertEqual(meta["records"], str(len(REPORTS)))
                        else:
                            self.assertEqual(out, carried)
                            self.assertEqual(read_reports_file(folder.read("r.csv"))[2],
                                             expected_rows(REPORTS))
                    else:
                        self.assertEqual((out, err), (carried, shown))
                    for name, expected in files.items():
                        if expected is not None:
                            self.assertEqual(folder.read(name), expected, name)
                    self.assertEqual(folder.names(), sorted(
                        ["a.bin", "in.dump", "mystdout", *files, *(["out.txt"] if way == "file" else [])]))


if __name__ == "__main__":
    unittest.main()
