"""One Wine session on a virtual display, shared by the suites that run the
real Windows programs: a private Xvfb, a Wine prefix of its own, and the
X tools that find, press and photograph windows."""

import os
import re
import shutil
import subprocess
import threading
import time

_display = None
env = None


def start(artifacts, tools=()):
    """Starts Xvfb and Wine with a prefix in artifacts; sets env."""
    global _display, env
    for tool in ("wine", "wineboot", "wineserver", "Xvfb", "xdotool", "xwd", "xwdtopnm",
                 "pnmtopng") + tuple(tools):
        if shutil.which(tool) is None:
            raise RuntimeError("the Windows suite needs %s; run scripts/install-deps.sh win32" % tool)
    # Xvfb picks a free display and writes its number to the pipe.
    read_end, write_end = os.pipe()
    _display = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        raise RuntimeError("Xvfb did not start")
    os.makedirs(artifacts, exist_ok=True)
    env = dict(os.environ, DISPLAY=":" + number, WINEDEBUG="-all",
               WINEPREFIX=os.path.join(artifacts, "wineprefix"),
               WINEDLLOVERRIDES="mscoree,mshtml=")  # no Mono or Gecko prompts
    subprocess.run(["wineboot", "-i"], env=env, check=True, timeout=300,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Unmanaged windows: with no window manager, Wine draws the caption bar
    # itself, so the screenshot shows the caption too.
    subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed",
                    "/d", "N", "/f"], env=env, check=True, timeout=120,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Keep the server up between runs; it answers 2 when one already is.
    subprocess.run(["wineserver", "-p"], env=env, timeout=60)


def stop():
    if env is not None:
        subprocess.run(["wineserver", "-k"], env=env, timeout=60)
    if _display is not None:
        _display.kill()
        _display.wait(timeout=30)


def windows_named(caption):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                            "^%s$" % re.escape(caption)],
                           env=env, capture_output=True, text=True, timeout=30)
    return found.stdout.split()


def press_return(window):
    """A real key through XTEST, not an event sent to the window: Wine would
    see a sent press without its release, once the press has closed the box,
    as a key held down, and the next run's box would close on its own."""
    subprocess.run(["xdotool", "windowfocus", window, "key", "Return"], env=env,
                   capture_output=True, timeout=30)


def screenshot(path):
    """Saves the screen as a PNG; true when it shows anything but one colour."""
    pnm = subprocess.run("xwd -root | xwdtopnm 2>/dev/null", shell=True, env=env,
                         capture_output=True, timeout=30, check=True).stdout
    with open(path, "wb") as png:
        subprocess.run(["pnmtopng"], input=pnm, stdout=png, check=True, timeout=30)
    # A binary PPM: "P6", width, height, maxval, then the pixels.
    pixels = pnm.split(maxsplit=4)[4]
    return pixels.count(pixels[:1]) != len(pixels)


OBJDUMP = "i686-w64-mingw32-objdump"


def pe_facts(exe):
    """What the PE header of exe says: whether it is PE32, its subsystem
    ("Windows GUI" or "Windows CUI") and the DLLs it imports, in lower case."""
    dump = subprocess.run([OBJDUMP, "-p", exe], capture_output=True, text=True,
                          check=True, timeout=60).stdout
    subsystem = re.search(r"Subsystem\s+\S+\s+\((.*)\)", dump)
    return (re.search(r"Magic\s+010b\s+\(PE32\)", dump) is not None,
            subsystem.group(1) if subsystem else None,
            {name.lower() for name in re.findall(r"DLL Name: (\S+)", dump)})


def run_pressing_return(args, cwd, caption, debug="-all", shot=None, preexec_fn=None,
                        seconds=90):
    """Runs a Windows program and presses Return on each box captioned
    caption until it ends. Returns its exit code and what Wine traced on
    standard error under the WINEDEBUG channels debug. With shot, a
    screenshot of the first box is saved there before it is pressed."""
    proc = subprocess.Popen(["wine", *args], cwd=cwd, env=dict(env, WINEDEBUG=debug),
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            preexec_fn=preexec_fn)
    # The trace goes through a pipe, which a file-size limit does not cut.
    trace = []
    reader = threading.Thread(target=lambda: trace.append(proc.stderr.read()))
    reader.start()
    deadline = time.monotonic() + seconds
    shot_taken = False
    try:
        while proc.poll() is None:
            if time.monotonic() > deadline:
                raise AssertionError("no box captioned %r was closed" % caption)
            windows = windows_named(caption)
            if windows and shot is not None and not shot_taken:
                time.sleep(0.5)  # let the box paint itself
                shot_taken = screenshot(shot)
                continue  # press OK only once the box is on the screenshot
            for window in windows:
                # The box can show before it takes keys: press until it ends.
                press_return(window)
            try:
                proc.wait(timeout=1 if windows else 0.2)
            except subprocess.TimeoutExpired:
                pass
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait(timeout=60)
        reader.join(timeout=60)
        proc.stderr.close()
    if shot is not None and not shot_taken:
        raise AssertionError("the box never showed on a screenshot")
    return proc.returncode, b"".join(trace).decode(errors="replace")
