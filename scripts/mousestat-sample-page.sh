#!/usr/bin/env bash
# Makes docs/mousestat-sample.png, the README's picture of mousestat's page:
# the page of the sample log drawn by headless Chromium, 1000 pixels wide.
# Needs the native build (cmake --preset native && cmake --build --preset
# native) and chromium (scripts/install-deps.sh report).
#
#   scripts/mousestat-sample-page.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/help.sh"
script_help "$@"
. "$root/scripts/page-screenshot.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$root/samples/mouse.bin" "$scratch/"
(cd "$scratch" && "$root/build/native/mousestat" --html mouse.html >/dev/null)
page_screenshot "$scratch/mouse.html" "$root/docs/mousestat-sample.png" 1000 1900
echo "docs/mousestat-sample.png"
