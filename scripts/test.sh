#!/usr/bin/env bash
# Runs the whole test suite from a fresh clone: installs what it needs,
# builds the native tool and the Windows program, runs every test (the
# Windows program under Wine included), runs the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, builds the benchmarks,
# fuzzes briefly, and makes the release packages and checks them. The
# project's own .deb is installed and removed on this machine only with
# MOUSEWAV_INSTALL_TEST=1 (.ci/run sets it); otherwise it is checked
# unpacked. (What the build needs is installed either way.)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
fuzz_runs=${MOUSEWAV_FUZZ_RUNS:-100000}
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

echo "== benchmarks build"
build bench

echo "== bounded fuzz run ($fuzz_runs runs)"
build fuzz
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p build/fuzz/artifacts
# New inputs go to the scratch folder; the seeds in fuzz/corpus stay as they
# are. An input that breaks a rule is kept in build/fuzz/artifacts.
if ! build/fuzz/fuzz/fuzz_conversion -runs="$fuzz_runs" -max_len=262160 -print_final_stats=1 \
    -artifact_prefix=build/fuzz/artifacts/ "$scratch" fuzz/corpus >"$scratch/fuzz.log" 2>&1; then
  tail -n 40 "$scratch/fuzz.log"
  echo "the fuzzer found a fault; the input is in build/fuzz/artifacts" >&2
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$scratch/fuzz.log"
# The recording's stream path: events into reports, records and the reports
# file. Each input runs the whole recording, so fewer runs take as long.
record_runs=${MOUSEWAV_RECORD_FUZZ_RUNS:-10000}
echo "== bounded fuzz run of the recording ($record_runs runs)"
mkdir -p "$scratch/record"
if ! build/fuzz/fuzz/fuzz_record_stream -runs="$record_runs" -max_len=262160 -print_final_stats=1 \
    -artifact_prefix=build/fuzz/artifacts/ "$scratch/record" fuzz/corpus-fuzz_record_stream \
    >"$scratch/fuzz-record.log" 2>&1; then
  tail -n 40 "$scratch/fuzz-record.log"
  echo "the recording's fuzzer found a fault; the input is in build/fuzz/artifacts" >&2
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$scratch/fuzz-record.log"
# mousestat's reader of reports files, and its figures and forms over any
# log or reports file: briefly, from their own seeds.
for target in fuzz_reports_reader fuzz_mousestat_forms; do
  mkdir -p "$scratch/$target"
  if ! "build/fuzz/fuzz/$target" -runs=20000 -max_len=16384 -print_final_stats=1 \
      -artifact_prefix=build/fuzz/artifacts/ "$scratch/$target" "fuzz/corpus-$target" \
      >"$scratch/$target.log" 2>&1; then
    tail -n 40 "$scratch/$target.log"
    echo "$target found a fault; the input is in build/fuzz/artifacts" >&2
    exit 1
  fi
  echo "$target:"
  grep -E '^(Done|stat::number_of_executed_units)' "$scratch/$target.log"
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
