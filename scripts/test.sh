#!/usr/bin/env bash
# Runs the whole test suite from a fresh clone: installs what it needs,
# builds, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh native

echo "== native build and tests"
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)"
ctest --preset native -j "$(nproc)"
