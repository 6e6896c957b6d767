#!/usr/bin/env bash
# Makes docs/mousestat-compare.png, the README's picture of mousestat's page
# comparing two mice: the sample log (a 125 Hz mouse) beside a 1,000 Hz
# mouse moved by a hand (most polls carry movement, some do not), both set
# to 800 CPI, drawn by headless Chromium 1000 pixels wide and cut to the
# plots of the movement, the interval, the speed and the histogram. Needs
# the native build and chromium
# (scripts/install-deps.sh report), and netpbm for the cut.
#
#   scripts/mousestat-compare-page.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/help.sh"
script_help "$@"
. "$root/scripts/page-screenshot.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$root/samples/mouse.bin" "$scratch/125hz.bin"
python3 - "$scratch/1000hz.bin" <<'PY'
import random
import struct
import sys

rng = random.Random(1000)
records = []
t, vx, vy = 5, 0, 0
while len(records) < 32768 and t < 40000:
    if rng.random() < 0.0008:
        t += rng.randint(300, 1200)  # the hand rests
    vx = max(-12, min(12, vx + rng.choice((-1, 0, 0, 1))))
    vy = max(-12, min(12, vy + rng.choice((-1, 0, 0, 1))))
    records.append((t, vx, vy))
    t += rng.choice((1, 1, 1, 1, 2, 3))
with open(sys.argv[1], "wb") as f:
    f.write(b"".join(struct.pack("<Ihh", *r) for r in records))
PY
(cd "$scratch" && "$root/build/native/mousestat" --cpi 800 --html compare.html \
  125hz.bin 1000hz.bin >/dev/null)
page_screenshot "$scratch/compare.html" "$scratch/whole.png" 1000 6000
pngtopnm "$scratch/whole.png" | pamcut -top "${TOP:-1420}" -height "${HEIGHT:-2150}" |
  pnmtopng -compression 9 > "$root/docs/mousestat-compare.png"
echo "docs/mousestat-compare.png"
