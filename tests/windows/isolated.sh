#!/bin/sh
# Runs a Windows test program under Wine from empty settings and data, as
# the Linux tests start from empty XDG folders: the client's registry key
# and its folders in the prefix's user profile are removed first.
# WINEPREFIX names the run's own prefix (.ci/windows.sh makes it).
# Usage: isolated.sh PROGRAM.exe [ARGUMENTS]
set -e
[ -n "$WINEPREFIX" ] || { echo "isolated.sh: WINEPREFIX is not set" >&2; exit 1; }
wine reg delete 'HKCU\Software\Harix' /f >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Local/Harix "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Harix
# Wine keeps variables named QT_* from the program and passes WINEQT_* under
# that name instead. QtTest writes its lines to the debugger unless Qt logs
# to the console.
export WINEQT_LOGGING_TO_CONSOLE=1
for name in QT_QPA_PLATFORM QT_QPA_FONTDIR QT_PLUGIN_PATH QT_SCALE_FACTOR; do
  eval "value=\${$name-}"
  [ -z "$value" ] || export "WINE$name=$value"
done
exec wine "$@"
