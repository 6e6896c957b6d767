#!/usr/bin/env bash
# Makes docs/mousestat-sample.png, the README's picture of mousestat's page:
# the page of the sample log drawn by headless Chromium, 1000 pixels wide.
# Needs the native build (cmake --preset native && cmake --build --preset
# native) and chromium (scripts/install-deps.sh report).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$root/samples/mouse.bin" "$scratch/"
(cd "$scratch" && "$root/build/native/mousestat" --html mouse.html >/dev/null)
sandbox=()
[ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)  # Chromium refuses root otherwise
mkdir "$scratch/profile"
/usr/bin/chromium --headless --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  "${sandbox[@]}" --user-data-dir="$scratch/profile" --hide-scrollbars \
  --window-size=1000,1660 --screenshot="$root/docs/mousestat-sample.png" \
  "file://$scratch/mouse.html" 2>/dev/null
echo "docs/mousestat-sample.png"
