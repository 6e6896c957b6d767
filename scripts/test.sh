#!/usr/bin/env bash
# Runs the whole test suite from a fresh clone: installs what it needs,
# builds the native tool and the Windows program, and runs every test,
# the Windows program under Wine included.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
scripts/install-deps.sh native win32

echo "== Windows program (MinGW-w64)"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"

echo "== native build and tests, Wine tests included"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs"
echo "screenshot of the result box: build/native/wine/result-box.png"
