#!/usr/bin/env bash
# Builds the device link and its tests for 64-bit Windows with mingw-w64 and
# runs them under Wine, on drive letters mapped to folders of a fresh prefix:
#   B:  removable, with an identity file (below D:, so never scanned)
#   Q:  removable, without identity file
#   R:  removable, the dumper, labelled HARIXTEST
#   S:  a fixed disk with an identity file
# Usage: .ci/device-windows.sh [BUILD_DIR]   (default: build-windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-windows}

"$root/scripts/install-deps.sh" tests

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DHARIX_DEVICE_ONLY=ON -DHARIX_WERROR=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build" -j"$(nproc)"

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
for letter in b q r s; do
  mkdir -p "$work/drive-$letter"
  ln -s "$work/drive-$letter" "$WINEPREFIX/dosdevices/$letter:"
done
printf 'HARIXTEST' >"$work/drive-r/.windows-label"
for letter in b q r; do
  wine reg add 'HKLM\Software\Wine\Drives' /v "$letter:" /t REG_SZ /d floppy /f >/dev/null 2>&1
done
wineserver -w

export HARIX_WINE_LOW='B:\' HARIX_WINE_EMPTY_REMOVABLE='Q:\' HARIX_WINE_REMOVABLE='R:\' \
  HARIX_WINE_FIXED='S:\' HARIX_WINE_REMOVABLE_LABEL='HARIXTEST'
ctest --test-dir "$build" --output-on-failure --verbose
