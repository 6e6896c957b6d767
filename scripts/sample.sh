#!/usr/bin/env bash
# Runs the whole loop on the bundled input, as a user would on a mouse:
# records the event dump samples/mouse.events (a 1,000 Hz mouse, about 4 s,
# made by samples/make_sample_events.py) with mouserec, converts the log
# with mousewav, and reports on it with mousestat, page included. Builds
# the three programs and their manual pages (build/native/man/) first.
# The results stay in FOLDER (by default
# build/sample, emptied first); it says how to look at each.
#
#   scripts/sample.sh [FOLDER]
#
# Exit 0 when all three did their work, 1 otherwise.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/help.sh"
script_help "$@"
folder=${1:-$root/build/sample}
build=$root/build/native
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

if [ $# -gt 0 ] && [ -e "$folder" ] && [ -n "$(ls -A "$folder")" ]; then
  echo "sample.sh: $folder is not empty; name a new or empty folder" >&2
  exit 1
fi

echo "== Building mouserec, mousewav and mousestat in build/native"
"$root/scripts/install-deps.sh" native
(cd "$root" && cmake --preset native >/dev/null &&
  cmake --build --preset native -j "$jobs" --target mouserec mousewav mousestat >/dev/null)
mkdir -p "$build/man"
for program in mouserec mousewav mousestat; do
  scdoc <"$root/docs/man/$program.1.scd" >"$build/man/$program.1"
done

[ $# -gt 0 ] || rm -rf "$folder"
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
cd "$folder"

echo
echo "== 1. Record: mouserec --device samples/mouse.events"
# A real mouse would be: mouserec --seconds 10 (and move it).
"$build/mouserec" --device "$root/samples/mouse.events"

echo
echo "== 2. Convert: mousewav (it reads mouse.bin of the folder it starts in)"
status=0
"$build/mousewav" 2>mousewav.txt || status=$?
cat mousewav.txt
# mousewav ends with the button of its box: 1 is OK after a conversion,
# and 1 as well after a failure, which its message tells.
if [ "$status" -ne 1 ] || ! grep -q "WAV-Files is ready to use" mousewav.txt; then
  echo "sample.sh: mousewav failed (exit $status)" >&2
  exit 1
fi
rm mousewav.txt
echo "mousewav ended with exit code 1: the OK button of its result box, which is its success."

echo
echo "== 3. Report: mousestat --html mouse.html"
"$build/mousestat" --html mouse.html

echo
echo "== Done: all three worked. The results are in $folder:"
echo "  mouse.bin          the mouse log that mouserec wrote"
echo "  mouse.reports.csv  every report in microseconds, written beside the log"
echo "  Vx_Vy_NF.wav       the raw track, one frame a millisecond (left x, right y)"
echo "  Vx_Vy_60Hz.wav     its 16 ms moving sum"
echo "  mouse.html         mousestat's page"
echo "Look at them:"
echo "  the page:  open file://$folder/mouse.html in a browser (xdg-open mouse.html)"
echo "  the WAVs:  Audacity (File > Open, then zoom in: 1000 samples are a second),"
echo "             or sox: sox --i Vx_Vy_NF.wav; sox Vx_Vy_60Hz.wav -n stat"
echo "  the log:   mousestat --json, or mousestat --csv rows.csv for every record"
echo "  the reports in microseconds: mousestat mouse.reports.csv"
echo "The manual pages: man -l $build/man/mouserec.1 (and mousewav.1, mousestat.1)"
