#!/usr/bin/env bash
# Makes docs/mousestat-reports.png, the README's picture of mousestat's page
# of a reports file: an 8,000 Hz mouse moved by a hand for 20 s (each poll
# carries movement with a chance that follows the hand's speed, stamps with
# a few microseconds of jitter, a few rests), drawn by headless Chromium
# 1000 pixels wide and cut to the page's headline, the histogram of the
# intervals and the jitter over time and by size. Needs the native build,
# chromium (scripts/install-deps.sh report) and netpbm.
#
#   scripts/mousestat-reports-page.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/help.sh"
script_help "$@"
. "$root/scripts/page-screenshot.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
python3 - "$scratch/8khz.reports.csv" <<'PY'
import math
import random
import sys

rng = random.Random(8000)
period_us = 125
rows = []
poll = 0
while poll * period_us < 20_000_000:
    t = poll * period_us
    phase = (t % 4_000_000) / 4_000_000
    if phase > 0.85:                 # the hand rests for 0.6 s of every 4 s
        poll += 1
        continue
    speed = math.sin(math.pi * phase / 0.85)  # 0 to 1 and back in each swipe
    if rng.random() < 0.15 + 0.8 * speed:
        dx = max(1, round(3 * speed + rng.gauss(0, 0.4)))
        dy = round(rng.gauss(0, 0.6))
        rows.append((t + rng.randint(-6, 6), dx, dy))
    poll += 1
start = rows[0][0]
with open(sys.argv[1], "w", newline="\n") as f:
    f.write("# mousewav-reports 1\n")
    for key, value in (("program", "mouserec"), ("device", "an 8,000 Hz mouse"),
                       ("device_id", ""), ("clock", "CLOCK_MONOTONIC"), ("started", ""),
                       ("merge", "yes"), ("seconds", "20"), ("stopped", "the --seconds limit"),
                       ("reports", str(len(rows))), ("dropped_gaps", "0"), ("batched", "0")):
        f.write("# %s: %s\n" % (key, value))
    f.write("time_us,dx,dy\n")
    for t, dx, dy in rows:
        f.write("%d,%d,%d\n" % (t - start, dx, dy))
PY
(cd "$scratch" && "$root/build/native/mousestat" --cpi 1600 --html page.html 8khz.reports.csv >/dev/null)
page_screenshot "$scratch/page.html" "$scratch/whole.png" 1000 6000
# The page's headline, then the histogram and the jitter view.
pngtopnm "$scratch/whole.png" > "$scratch/whole.pnm"
pamcut -top 0 -height "${HEAD:-120}" "$scratch/whole.pnm" > "$scratch/head.pnm"
pamcut -top "${TOP:-2640}" -height "${HEIGHT:-1365}" "$scratch/whole.pnm" > "$scratch/plots.pnm"
pnmcat -tb "$scratch/head.pnm" "$scratch/plots.pnm" | pnmtopng -compression 9 \
  > "$root/docs/mousestat-reports.png"
echo "docs/mousestat-reports.png"
