#!/usr/bin/env bash
# Builds mousewav and runs it on the bundled sample log in a scratch folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" native
cmake --preset native -S "$root" >/dev/null
cmake --build --preset native --target mousewav >/dev/null
scratch=$(mktemp -d "${TMPDIR:-/tmp}/mousewav-sample-XXXXXX")
cp "$root/samples/mouse.bin" "$scratch/"
cd "$scratch"
echo "Running mousewav in $scratch"
status=0
"$root/build/native/mousewav" 2>&1 || status=$?
echo "exit code: $status"
ls -l "$scratch"
