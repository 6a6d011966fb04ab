#!/usr/bin/env bash
# Builds the device link and its tests for 64-bit Windows with mingw-w64 and
# runs them under Wine, on drive letters mapped to folders of a fresh
# prefix: step 1 of .ci/windows.sh, which the test command runs whole.
# Usage: .ci/device-windows.sh [BUILD_DIR]   (default: build-windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
HARIX_WINDOWS_DEVICE_ONLY=1 exec "$root/.ci/windows.sh" "${1:-$root/build-windows}"
