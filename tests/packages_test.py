"""The release packages as a user gets them: the .deb checked by lintian and
unpacked, the tarball, and the Windows ZIP unpacked and run under Wine.
scripts/package.sh makes the packages first; this suite finds them in
build/packages (or MOUSEWAV_PACKAGES). The .deb is installed on this
machine and removed again only where MOUSEWAV_INSTALL_TEST=1 asks for it
(.ci/run sets it), since removing it would remove a copy installed here."""

import gzip
import hashlib
import io
import json
import os
import re
import shutil
import stat
import struct
import subprocess
import tarfile
import tempfile
import unittest
import zipfile

import mouselog
import wine_session

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PACKAGES = os.environ.get("MOUSEWAV_PACKAGES", os.path.join(ROOT, "build", "packages"))
ARTIFACTS = os.environ.get("MOUSEWAV_PACKAGES_ARTIFACTS",
                           os.path.join(ROOT, "build", "packages-test"))
SAMPLE = os.path.join(ROOT, "samples", "mouse.bin")
PROGRAMS = ("mousewav", "mouserec", "mousestat")
RAW, SUM = "Vx_Vy_NF.wav", "Vx_Vy_60Hz.wav"
SECTIONS = ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "EXIT STATUS", "EXAMPLES")


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(mousewav VERSION (\S+)", f.read()).group(1)


def command(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, check=True, timeout=120,
                          **kwargs).stdout


VERSION = project_version()
ARCH = command("dpkg", "--print-architecture").strip()
DEB = os.path.join(PACKAGES, "mousewav_%s_%s.deb" % (VERSION, ARCH))
TOP = "mousewav-%s-linux-%s" % (VERSION, os.uname().machine)
TARBALL = os.path.join(PACKAGES, TOP + ".tar.gz")
ZIP_TOP = "mousewav-%s-win32" % VERSION
ZIP = os.path.join(PACKAGES, ZIP_TOP + ".zip")


def expected_tree():
    """What the .deb lays under /usr: path -> mode."""
    tree = {d: 0o755 for d in ("usr", "usr/bin", "usr/share", "usr/share/doc",
                                "usr/share/doc/mousewav", "usr/share/man",
                                "usr/share/man/man1")}
    for program in PROGRAMS:
        tree["usr/bin/" + program] = 0o755
        tree["usr/share/man/man1/%s.1.gz" % program] = 0o644
    for name in ("README.md.gz", "formats.md.gz", "copyright", "changelog.gz"):
        tree["usr/share/doc/mousewav/" + name] = 0o644
    return tree


def deb_members():
    """path -> (mode, owner, group, sha256 or None) of the .deb's files."""
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", DEB], capture_output=True,
                          check=True, timeout=120).stdout
    return tar_members(tarfile.open(fileobj=io.BytesIO(data)), "./")


def tar_members(archive, prefix):
    members = {}
    for member in archive.getmembers():
        path = member.name[len(prefix):].rstrip("/") if member.name.startswith(prefix) \
            else member.name
        if not path or path == ".":
            continue
        digest = None
        if member.isfile():
            digest = hashlib.sha256(archive.extractfile(member).read()).hexdigest()
        members[path] = (stat.S_IMODE(member.mode), member.uname, member.gname, digest)
    return members


def input_events(reports, start_s=5000, start_us=250000):
    """The bytes that reading an evdev device gives for reports
    [(microseconds after the start, [(type, code, value)])]: 24-byte events
    (seconds and microseconds as u64, type and code u16, value s32),
    each report closed by SYN_REPORT."""
    out = b""
    for offset, events in reports:
        total = start_s * 1000000 + start_us + offset
        sec, usec = divmod(total, 1000000)
        for kind, code, value in list(events) + [(0, 0, 0)]:
            out += struct.pack("<QQHHi", sec, usec, kind, code, value)
    return out


EV_KEY, EV_REL, EV_MSC = 1, 2, 4
REL_X, REL_Y, REL_WHEEL, BTN_LEFT, MSC_SCAN = 0, 1, 8, 0x110, 4
# A short recording: a button and a wheel report that do not move (skipped),
# two X events in one report (summed), a step of 2.999 ms (rounded down),
# and a rest.
DUMP_REPORTS = [
    (0, [(EV_REL, REL_X, 3), (EV_REL, REL_Y, -1)]),
    (1000, [(EV_REL, REL_X, 2)]),
    (1500, [(EV_MSC, MSC_SCAN, 90001), (EV_KEY, BTN_LEFT, 1)]),
    (2100, [(EV_REL, REL_X, 1), (EV_REL, REL_X, 4), (EV_REL, REL_Y, 2)]),
    (2999, [(EV_REL, REL_Y, -7)]),
    (3500, [(EV_REL, REL_WHEEL, 1)]),
    (250400, [(EV_REL, REL_X, -5), (EV_REL, REL_Y, 6)]),
]
DUMP_RECORDS = [(0, 3, -1), (1, 2, 0), (2, 5, 2), (3, 0, -7), (250, -5, 6)]  # rounded to the nearest ms


def sample_records():
    with open(SAMPLE, "rb") as f:
        data = f.read()
    return [struct.unpack_from("<Ihh", data, i) for i in range(0, len(data) - 7, 8)]


class Scratch:
    def __init__(self, test):
        self._dir = tempfile.TemporaryDirectory(prefix="mousewav-packages-")
        test.addCleanup(self._dir.cleanup)
        self.path = self._dir.name

    def file(self, name):
        return os.path.join(self.path, name)

    def read(self, name):
        with open(self.file(name), "rb") as f:
            return f.read()


def run(args, cwd):
    return subprocess.run(args, cwd=cwd, capture_output=True, timeout=60)


class ProgramChecks:
    """The programs of a package run as a user runs them; bindir holds them."""

    def check_programs(self, bindir):
        with self.subTest("mousewav converts the sample"):
            folder = Scratch(self)
            shutil.copy(SAMPLE, folder.file("mouse.bin"))
            done = run([os.path.join(bindir, "mousewav")], folder.path)
            raw, summed, interval = mouselog.expected_outputs(sample_records())
            self.assertEqual((done.returncode, done.stdout), (1, b""))
            self.assertEqual(done.stderr.decode(), "[Rezult of operation] (information)\n%s\n"
                             % mouselog.result_text(interval).replace("\r\n", "\n"))
            self.assertEqual((folder.read(RAW), folder.read(SUM)), (raw, summed))

        with self.subTest("mouserec records a dump of input events"):
            folder = Scratch(self)
            with open(folder.file("dump"), "wb") as f:
                f.write(input_events(DUMP_REPORTS))
            done = run([os.path.join(bindir, "mouserec"), "--device", "dump",
                        "--output", "out.bin"], folder.path)
            self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
            self.assertEqual(folder.read("out.bin"), mouselog.encode(DUMP_RECORDS))
            self.assertEqual(sorted(os.listdir(folder.path)), ["dump", "out.bin", "out.reports.csv"])
            with open(folder.file("out.reports.csv"), encoding="utf-8") as f:
                self.assertTrue(f.readline().startswith("# mousewav-reports 1"))

        with self.subTest("mousestat reports on the sample"):
            folder = Scratch(self)
            shutil.copy(SAMPLE, folder.file("mouse.bin"))
            done = run([os.path.join(bindir, "mousestat"), "--json", "mouse.bin"], folder.path)
            self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
            figures = json.loads(done.stdout)
            records = sample_records()
            self.assertEqual(figures["file"], "mouse.bin")
            self.assertEqual(figures["records"], len(records))
            self.assertEqual(figures["last_time_ms"], records[-1][0])
            self.assertEqual(figures["polling_interval_ms"],
                             mouselog.expected_outputs(records)[2])

        for program in ("mouserec", "mousestat"):
            with self.subTest(program + " --version"):
                done = run([os.path.join(bindir, program), "--version"], ROOT)
                self.assertEqual((done.returncode, done.stdout.decode()),
                                 (0, "%s %s\n" % (program, VERSION)))


class DebianPackage(unittest.TestCase, ProgramChecks):
    def test_control_fields(self):
        fields = {}
        for line in command("dpkg-deb", "-f", DEB).splitlines():
            if line and not line.startswith(" "):
                key, _, value = line.partition(":")
                fields[key] = value.strip()
        self.assertEqual(fields["Package"], "mousewav")
        self.assertEqual(fields["Version"], VERSION)
        self.assertEqual(fields["Architecture"], ARCH)
        self.assertEqual(fields["Section"], "utils")
        self.assertEqual(fields["Priority"], "optional")
        self.assertRegex(fields["Maintainer"], r"^[^<>]+ <[^@\s<>]+@[^@\s<>]+>$")
        self.assertLess(len(fields["Description"]), 80)
        self.assertIn("Installed-Size", fields)

    def test_depends_on_the_package_of_every_library_the_programs_load(self):
        depends = command("dpkg-deb", "-f", DEB, "Depends")
        named = {re.match(r"\s*([^\s(]+)", part).group(1) for part in depends.split(",")}
        folder = Scratch(self)
        command("dpkg-deb", "-x", DEB, folder.path)
        for program in PROGRAMS:
            path = folder.file("usr/bin/" + program)
            needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+)\]",
                                command("readelf", "-d", path))
            self.assertTrue(needed, program)
            for library in needed:
                with self.subTest(program=program, library=library):
                    owners = command("dpkg", "-S", "*/" + library)
                    packages = {line.split(":")[0] for line in owners.splitlines()}
                    self.assertTrue(packages & named, "%s: %s in none of %s"
                                    % (library, packages, sorted(named)))

    def test_files_owners_and_modes(self):
        members = deb_members()
        self.assertEqual({path: m[0] for path, m in members.items()}, expected_tree())
        for path, (_, user, group, _) in members.items():
            self.assertEqual((user, group), ("root", "root"), path)

    def test_programs_are_stripped_elf_executables(self):
        folder = Scratch(self)
        command("dpkg-deb", "-x", DEB, folder.path)
        for program in PROGRAMS:
            with self.subTest(program):
                path = folder.file("usr/bin/" + program)
                described = command("file", "-b", path)
                self.assertRegex(described, r"^ELF .*executable")
                self.assertIn(", stripped", described)
                sections = command("readelf", "-S", "-W", path)
                self.assertNotIn(".symtab", sections)
                self.assertNotIn(".comment", sections)

    def test_lintian_finds_no_error(self):
        done = subprocess.run(["lintian", "--info", "--display-experimental", "--pedantic",
                               "--tag-display-limit", "0", DEB],
                              capture_output=True, text=True, timeout=600)
        os.makedirs(ARTIFACTS, exist_ok=True)
        with open(os.path.join(ARTIFACTS, "lintian.txt"), "w") as f:
            f.write(done.stdout)
        print("\nlintian %s:\n%s" % (os.path.basename(DEB), done.stdout or "(nothing)\n"))
        tags = [line for line in done.stdout.splitlines() if re.match(r"^[EWIPXO]: ", line)]
        self.assertEqual([t for t in tags if t.startswith("E: ")], [], done.stdout)
        self.assertEqual(done.returncode, 0, done.stderr)

    def test_manual_pages_render_with_every_section(self):
        folder = Scratch(self)
        command("dpkg-deb", "-x", DEB, folder.path)
        for program in PROGRAMS:
            with self.subTest(program):
                path = folder.file("usr/share/man/man1/%s.1.gz" % program)
                with open(path, "rb") as f:
                    header = f.read(10)
                # gzip -n: no file name (flag bit 3) and no time stamp.
                self.assertEqual(header[:3], b"\x1f\x8b\x08")
                self.assertEqual(header[3] & 0x08, 0)
                self.assertEqual(header[4:8], b"\0\0\0\0")
                text = self.render(path)
                headings = [line for line in text.splitlines() if re.match(r"^[A-Z]", line)]
                for section in SECTIONS:
                    self.assertIn(section, headings)
                self.assertRegex(text, r"NAME\n\s+%s - \S" % program)
                examples = text.split("\nEXAMPLES\n")[1]
                order = [examples.find("$ " + p) for p in ("mouserec", "mousewav", "mousestat")]
                self.assertTrue(all(i >= 0 for i in order), examples)
                self.assertEqual(order, sorted(order), "record, convert, report")

    def test_manual_pages_describe_every_option_of_the_programs(self):
        folder = Scratch(self)
        command("dpkg-deb", "-x", DEB, folder.path)
        for program in ("mouserec", "mousestat"):
            with self.subTest(program):
                done = run([folder.file("usr/bin/" + program), "--help"], folder.path)
                self.assertEqual(done.returncode, 0)
                options = set(re.findall(r"(?<![\w-])--?[a-zA-Z][a-z-]*", done.stdout.decode()))
                self.assertLessEqual({"--help", "--version"}, options)
                page = self.render(folder.file("usr/share/man/man1/%s.1.gz" % program))
                described = page.split("\nOPTIONS\n")[1].split("\nFILES\n")[0]
                # The options' own lines, "       -h, --help" or "       --output FILE".
                heads = re.findall(r"^ {7}(-\S.*)$", described, re.M)
                described = {word.split()[0] for head in heads for word in head.split(", ")}
                self.assertEqual(described, options)

    def render(self, path):
        env = dict(os.environ, MANPAGER="cat", PAGER="cat", MANWIDTH="80", LC_ALL="C.UTF-8")
        done = subprocess.run(["man", "--warnings", "-l", path], capture_output=True,
                              text=True, env=env, timeout=60)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        return done.stdout

    def test_papers(self):
        folder = Scratch(self)
        command("dpkg-deb", "-x", DEB, folder.path)
        doc = "usr/share/doc/mousewav/"
        for name, source in (("README.md.gz", "README.md"),
                             ("formats.md.gz", os.path.join("docs", "formats.md"))):
            with open(os.path.join(ROOT, source), "rb") as f:
                self.assertEqual(gzip.decompress(folder.read(doc + name)), f.read(), name)
        with open(os.path.join(ROOT, "LICENSE")) as f:
            licence = f.read()
        with open(os.path.join(ROOT, "docs", "third-party.copyright")) as f:
            third_party = f.read()
        paragraphs = folder.read(doc + "copyright").decode().split("\n\n")
        self.assertEqual(paragraphs[:2], [
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
            "Upstream-Name: mousewav",
            "Files: *\nCopyright: 2026 The mousewav developers\nLicense: Expat"])
        # The notices of the libraries compiled in, then the Expat text.
        self.assertEqual("\n\n".join(paragraphs[2:-1]) + "\n", third_party)
        self.assertIn("License: BSD-3-clause\n Redistribution", third_party)
        body = paragraphs[-1]
        self.assertTrue(body.startswith("License: Expat\n"))
        unfolded = "\n".join("" if line == " ." else line[1:]
                              for line in body.splitlines()[1:])
        self.assertTrue(unfolded.startswith("Permission is hereby granted"))
        self.assertTrue(licence.rstrip().endswith(unfolded.rstrip()))
        changelog = gzip.decompress(folder.read(doc + "changelog.gz")).decode()
        self.assertTrue(changelog.startswith("mousewav (%s) " % VERSION))

    def test_unpacked_programs_run(self):
        folder = Scratch(self)
        command("dpkg-deb", "-x", DEB, folder.path)
        self.check_programs(folder.file("usr/bin"))

    @unittest.skipUnless(os.environ.get("MOUSEWAV_INSTALL_TEST") == "1",
                         "installs the package on this machine only where "
                         "MOUSEWAV_INSTALL_TEST=1 asks for it")
    @unittest.skipUnless(os.geteuid() == 0, "installing a package needs root")
    def test_installed_programs_run_and_removal_leaves_nothing(self):
        status = subprocess.run(["dpkg-query", "-W", "-f", "${Status}", "mousewav"],
                                capture_output=True, text=True, timeout=60)
        if "installed" in status.stdout and "not-installed" not in status.stdout:
            self.skipTest("a mousewav package is installed already; it is left alone")
        self.addCleanup(subprocess.run, ["dpkg", "-r", "mousewav"], capture_output=True,
                        timeout=300)
        command("dpkg", "-i", DEB)
        self.check_programs("/usr/bin")
        self.assertEqual(command("man", "-w", "mouserec").strip(),
                         "/usr/share/man/man1/mouserec.1.gz")
        command("dpkg", "-r", "mousewav")
        for path, mode in expected_tree().items():
            if mode != 0o755 or path.startswith("usr/bin/"):
                self.assertFalse(os.path.exists("/" + path), path)


# What the README's "Install" says the Linux programs need, and all they may
# load: the C library and its loader, and libevdev (the C++ runtime is
# linked in, and no math library is needed); mousewav the C library alone.
NEEDED_LIBRARIES = {"libc.so.6", "ld-linux-x86-64.so.2", "libevdev.so.2"}


class Tarball(unittest.TestCase):
    def test_programs_need_only_what_the_readme_names(self):
        with open(os.path.join(ROOT, "README.md")) as f:
            install = f.read().split("\n## Install\n")[1].split("\n## ")[0]
        for library in NEEDED_LIBRARIES:
            self.assertIn("`%s`" % library, install)
        folder = Scratch(self)
        with tarfile.open(TARBALL) as archive:
            archive.extractall(folder.path)
        for program in PROGRAMS:
            with self.subTest(program):
                path = folder.file(os.path.join(TOP, "bin", program))
                needed = set(re.findall(r"NEEDED\s+(\S+)", command("objdump", "-p", path)))
                self.assertTrue(needed)
                if program == "mousewav":
                    self.assertEqual(needed, {"libc.so.6"})
                else:
                    self.assertLessEqual(needed, NEEDED_LIBRARIES)
                # ldd finds each of them here, and nothing else is loaded.
                loaded = command("ldd", path)
                self.assertNotIn("not found", loaded)


    def test_holds_what_the_debian_package_holds(self):
        with tarfile.open(TARBALL) as archive:
            for name in archive.getnames():
                self.assertTrue(name.startswith(TOP + "/"), name)
            members = tar_members(archive, TOP + "/")
        deb = {path[len("usr/"):]: m for path, m in deb_members().items() if path != "usr"}
        # The same paths, modes and bytes; the owner is whoever unpacks it.
        self.assertEqual({path: (m[0], m[3]) for path, m in members.items()},
                         {path: (m[0], m[3]) for path, m in deb.items()})


# DLLs that every Windows has; anything else would have to be in the ZIP.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "advapi32.dll",
               "shell32.dll", "comctl32.dll", "ole32.dll", "shlwapi.dll", "hid.dll",
               "setupapi.dll", "winmm.dll"}
SUBSYSTEMS = {"mousewav": "Windows GUI", "mouserec": "Windows GUI",
              "mousestat": "Windows CUI"}


def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


class WindowsZip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.unpacked = tempfile.mkdtemp(prefix="mousewav-zip-")
        with zipfile.ZipFile(ZIP) as archive:
            cls.names = archive.namelist()
            archive.extractall(cls.unpacked)
        cls.folder = os.path.join(cls.unpacked, ZIP_TOP)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.unpacked)

    def test_holds_the_programs_the_readme_the_licence_and_the_sample(self):
        expected = ["%s/%s.exe" % (ZIP_TOP, p) for p in PROGRAMS] + \
                   ["%s/README.txt" % ZIP_TOP, "%s/LICENSE.txt" % ZIP_TOP,
                    "%s/sample/mouse.bin" % ZIP_TOP, "%s/sample/mousewav.exe" % ZIP_TOP]
        self.assertEqual(sorted(n for n in self.names if not n.endswith("/")), sorted(expected))
        def read(*path):
            with open(os.path.join(*path), "rb") as f:
                return f.read()
        # The README written for Windows users, every line ended by CR LF.
        readme = read(self.folder, "README.txt")
        self.assertEqual(readme, crlf(read(ROOT, "docs", "windows-readme.txt")))
        self.assertEqual(readme.count(b"\n"), readme.count(b"\r\n"))
        self.assertEqual(readme.count(b"\r"), readme.count(b"\r\n"))
        self.assertTrue(readme.endswith(b"\r\n"))
        for name in ("mouserec.exe", "mousewav.exe", "mousestat.exe", "sample", "mouse.bin",
                     "command prompt", "double-click"):
            self.assertIn(name.encode(), readme)
        # The sample: the bundled log and the very program of the top folder.
        self.assertEqual(read(self.folder, "sample", "mouse.bin"), read(SAMPLE))
        self.assertEqual(read(self.folder, "sample", "mousewav.exe"),
                         read(self.folder, "mousewav.exe"))
        # The licence, then the notices of the libraries compiled in.
        licence = read(self.folder, "LICENSE.txt")
        self.assertTrue(licence.startswith(crlf(read(ROOT, "LICENSE"))))
        self.assertTrue(licence.endswith(crlf(read(ROOT, "docs", "third-party.copyright"))))
        self.assertEqual(licence, crlf(licence))

    def test_programs_are_32_bit_and_need_no_dll_beyond_the_system(self):
        for program in PROGRAMS:
            with self.subTest(program):
                pe32, subsystem, dlls = wine_session.pe_facts(
                    os.path.join(self.folder, program + ".exe"))
                self.assertEqual((pe32, subsystem), (True, SUBSYSTEMS[program]))
                self.assertTrue(dlls)
                self.assertLessEqual(dlls, SYSTEM_DLLS)
                self.assertNotRegex(command("i686-w64-mingw32-objdump", "-h",
                                            os.path.join(self.folder, program + ".exe")),
                                    r"\.debug_")


def convert_under_wine(folder):
    """mousewav.exe run in folder under Wine, its box answered with Return:
    the exit code and the text of each box it showed."""
    code, log = wine_session.run_pressing_return(["mousewav.exe"], folder, "Rezult of operation",
                                                 debug="-all,trace+msgbox", seconds=120)
    texts = [t.replace("\\r", "\r").replace("\\n", "\n")
             for t in re.findall(r'MSGBOX_OnInit L"(.*)"', log)]
    return code, texts


class WindowsZipUnderWine(unittest.TestCase):
    """The ZIP unpacked as a user would, and its programs started there."""

    def test_the_first_try_of_the_readme_succeeds(self):
        # README.txt: double-click mousewav.exe in the folder "sample"; a
        # double-click starts it in its own folder. Unpacked afresh, so
        # that nothing but the ZIP is there.
        unpacked = tempfile.mkdtemp(prefix="mousewav-zip-first-")
        self.addCleanup(shutil.rmtree, unpacked)
        with zipfile.ZipFile(ZIP) as archive:
            archive.extractall(unpacked)
        top = os.path.join(unpacked, ZIP_TOP)
        sample = os.path.join(top, "sample")
        before = sorted(os.listdir(top))
        code, texts = convert_under_wine(sample)
        raw, summed, interval = mouselog.expected_outputs(sample_records())
        self.assertEqual((code, texts), (1, [mouselog.result_text(interval)]))
        # What README.txt promises the box says.
        with open(os.path.join(top, "README.txt"), "rb") as f:
            readme = f.read().decode().replace("\r\n", "\n")
        for line in mouselog.result_text(interval).replace("\r\n", "\n").split("\n"):
            self.assertIn('"%s"' % line, readme)
        for name, expected in ((RAW, raw), (SUM, summed)):
            with open(os.path.join(sample, name), "rb") as f:
                self.assertEqual(f.read(), expected, name)
        self.assertEqual(sorted(os.listdir(sample)), sorted([RAW, SUM, "mouse.bin",
                                                             "mousewav.exe"]))
        self.assertEqual(sorted(os.listdir(top)), before)

    @classmethod
    def setUpClass(cls):
        cls.unpacked = tempfile.mkdtemp(prefix="mousewav-zip-wine-")
        with zipfile.ZipFile(ZIP) as archive:
            archive.extractall(cls.unpacked)
        cls.folder = os.path.join(cls.unpacked, ZIP_TOP)
        shutil.copy(SAMPLE, os.path.join(cls.folder, "mouse.bin"))
        wine_session.start(os.path.join(ARTIFACTS, "wine"))

    @classmethod
    def tearDownClass(cls):
        wine_session.stop()
        shutil.rmtree(cls.unpacked)

    def test_mousewav_exe_converts_the_sample(self):
        code, texts = convert_under_wine(self.folder)
        raw, summed, interval = mouselog.expected_outputs(sample_records())
        self.assertEqual((code, texts), (1, [mouselog.result_text(interval)]))
        for name, expected in ((RAW, raw), (SUM, summed)):
            with open(os.path.join(self.folder, name), "rb") as f:
                self.assertEqual(f.read(), expected, name)

    def test_mousestat_exe_reports_the_sample(self):
        done = subprocess.run(["wine", "mousestat.exe", "--json", "mouse.bin"],
                              cwd=self.folder, env=wine_session.env, capture_output=True,
                              timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        figures = json.loads(done.stdout)
        records = sample_records()
        self.assertEqual((figures["records"], figures["last_time_ms"]),
                         (len(records), records[-1][0]))


if __name__ == "__main__":
    unittest.main()
