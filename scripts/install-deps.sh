#!/usr/bin/env bash
# Installs the Debian packages that the named parts of the build need and
# that are not there yet: native, win32, sanitizers, fuzz, bench, report, package.
#
#   scripts/install-deps.sh PART...
set -euo pipefail
source "$(dirname "$0")/help.sh"
script_help "$@"

packages=()
needs_i386=0
for part in "$@"; do
  case "$part" in
    native) packages+=(cmake make g++ libgtest-dev python3 util-linux gdb scdoc
                    libevdev-dev pkg-config libcli11-dev nlohmann-json3-dev) ;;
    win32) packages+=(g++-mingw-w64-i686 wine wine32:i386 xvfb xdotool x11-apps netpbm
                   libcli11-dev nlohmann-json3-dev)
           needs_i386=1 ;;
    sanitizers|fuzz) packages+=(clang libclang-rt-14-dev) ;;
    bench) packages+=(libbenchmark-dev valgrind) ;;
    report) packages+=(chromium netpbm) ;;  # mousestat's page drawn and checked
    package) packages+=(scdoc gzip xz-utils binutils dpkg-dev lintian file zip unzip man-db git) ;;
    *) echo "install-deps: unknown part '$part'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "install-deps: installing ${missing[*]}" >&2
if [ "$needs_i386" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
