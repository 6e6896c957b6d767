#!/usr/bin/env bash
# Runs the whole test suite from a fresh clone: installs what it needs,
# builds the native tool and the Windows program, runs every test (the
# Windows program under Wine included), runs the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, builds the benchmarks and
# runs them once quickly (an instruction count over its budget fails),
# fuzzes briefly, and makes the release packages and checks them. The
# project's own .deb is installed and removed on this machine only with
# MOUSEWAV_INSTALL_TEST=1 (.ci/run sets it); otherwise it is checked
# unpacked. (What the build needs is installed either way.)
#
#   scripts/test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/help.sh"
script_help "$@"
cd "$root"
jobs=$(nproc)
scripts/install-deps.sh native win32 sanitizers fuzz bench report

build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

echo "== Windows program (MinGW-w64)"
build win32

echo "== native build and tests, Wine tests included"
build native
ctest --preset native -j "$jobs"
echo "screenshot of the result box: build/native/wine/result-box.png"
echo "mousestat's page of the largest log: build/native/mousestat-pages/largest-log.png"
echo "screenshot of mouserec.exe recording: build/native/wine-record/recording-window.png"

echo "== the same suite under AddressSanitizer and UndefinedBehaviorSanitizer"
build asan
ctest --preset asan -j "$jobs"

echo "== benchmarks: built, then run once quickly (wall-time ratios printed; instruction counts held to their budgets)"
build bench
for benchmark in whole_process mousestat_html mousestat_reports mousestat_compare; do
  echo "-- bench/$benchmark.py --quick"
  python3 "bench/$benchmark.py" --quick
done

echo "== bounded fuzz runs"
build fuzz
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p build/fuzz/artifacts
# Each target runs from its seeds in fuzz/corpus-<target>, which stay as
# they are: new inputs go to the scratch folder, and an input that breaks a
# rule is kept in build/fuzz/artifacts. A target, its runs (the recording
# runs the whole recording per input, so fewer runs take as long) and its
# longest input:
fuzz_targets=(
  "fuzz_conversion ${MOUSEWAV_FUZZ_RUNS:-100000} 262160"
  "fuzz_record_stream ${MOUSEWAV_RECORD_FUZZ_RUNS:-10000} 262160"
  "fuzz_reports_reader 20000 16384"
  "fuzz_mousestat_forms 20000 16384"
)
for entry in "${fuzz_targets[@]}"; do
  read -r target runs max_len <<<"$entry"
  echo "$target: $runs runs"
  mkdir -p "$scratch/$target"
  if ! "build/fuzz/fuzz/$target" -runs="$runs" -max_len="$max_len" -print_final_stats=1 \
      -artifact_prefix=build/fuzz/artifacts/ "$scratch/$target" "fuzz/corpus-$target" \
      >"$scratch/$target.log" 2>&1; then
    tail -n 40 "$scratch/$target.log"
    echo "$target found a fault; the input is in build/fuzz/artifacts" >&2
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$scratch/$target.log"
done
if [ "${MOUSEWAV_INSTALL_TEST:-}" = 1 ]; then
  echo "== release packages: built from scratch, then checked, installed and run"
else
  echo "== release packages: built from scratch, then checked unpacked (MOUSEWAV_INSTALL_TEST=1 installs the .deb too)"
fi
scripts/package.sh
(cd tests && PYTHONPATH=support python3 -m unittest -v packages_test)
echo "lintian's report: build/packages-test/lintian.txt"

echo "all tests passed"
