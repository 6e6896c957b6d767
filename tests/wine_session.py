"""One Wine session on a virtual display, shared by the suites that run the
real Windows programs: a private Xvfb, a Wine prefix of its own, and the
X tools that find, press and photograph windows."""

import os
import re
import shutil
import subprocess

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
        _display.wait()


def windows_named(caption):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                            "^%s$" % re.escape(caption)],
                           env=env, capture_output=True, text=True)
    return found.stdout.split()


def press_return(window):
    """A real key through XTEST, not an event sent to the window: Wine would
    see a sent press without its release, once the press has closed the box,
    as a key held down, and the next run's box would close on its own."""
    subprocess.run(["xdotool", "windowfocus", window, "key", "Return"], env=env,
                   capture_output=True)


def screenshot(path):
    """Saves the screen as a PNG; true when it shows anything but one colour."""
    pnm = subprocess.run("xwd -root | xwdtopnm 2>/dev/null", shell=True, env=env,
                         capture_output=True, timeout=30, check=True).stdout
    with open(path, "wb") as png:
        subprocess.run(["pnmtopng"], input=pnm, stdout=png, check=True, timeout=30)
    # A binary PPM: "P6", width, height, maxval, then the pixels.
    pixels = pnm.split(maxsplit=4)[4]
    return pixels.count(pixels[:1]) != len(pixels)
