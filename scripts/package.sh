#!/usr/bin/env bash
# Makes the three packages of a release into build/packages/, from nothing
# but the checkout: installs what it needs, builds the Debian and the
# Windows programs afresh with their own presets (Release, no tests) and
# runs CPack on each:
#   mousewav_<version>_<arch>.deb, mousewav-<version>-linux-<cpu>.tar.gz,
#   mousewav-<version>-win32.zip.
#
#   scripts/package.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/help.sh"
script_help "$@"
cd "$root"
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
scripts/install-deps.sh native win32 package

# The manual pages carry the date of the last commit, not of the build.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
  export SOURCE_DATE_EPOCH
fi

out=build/packages
rm -rf "$out" build/package build/package-win32
mkdir -p "$out"
for preset in package package-win32; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" >/dev/null
  (cd "build/$preset" && cpack -B cpack >/dev/null)
  find "build/$preset/cpack" -maxdepth 1 -type f \
    \( -name '*.deb' -o -name '*.tar.gz' -o -name '*.zip' \) -exec mv -t "$out" {} +
done
ls -l "$out"
