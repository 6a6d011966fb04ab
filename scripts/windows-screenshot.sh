#!/usr/bin/env bash
# Takes docs/screenshots/windows-dump.png: the Windows download's window
# program under Wine on Xvfb (Qt's windows platform, in a Wine desktop that
# draws the window's frame), in the middle of a Mega Drive dump from the
# emulated dumper mapped as removable drive H:. Info runs first (Ctrl+I),
# then Dump (Ctrl+D) through Wine's own save dialog, as a user would.
# Needs the download that .ci/windows.sh makes (build-windows/download/);
# harix-emu and harix-mkcart come from the Linux build in build/.
# Usage: scripts/windows-screenshot.sh [OUTPUT.png]
#   HARIX_WINDOWS_BUILD, HARIX_LINUX_BUILD: other build folders
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
output=${1:-$root/docs/screenshots/windows-dump.png}
build=${HARIX_WINDOWS_BUILD:-$root/build-windows}
linux_build=${HARIX_LINUX_BUILD:-$root/build}

fail() {
  echo "windows-screenshot: $*" >&2
  exit 1
}

"$root/scripts/install-deps.sh" windows-screenshot
download=$(find "$build/download" -maxdepth 1 -type d -name 'harix-dumper-*-windows-x64' 2>/dev/null | head -n 1)
[ -n "$download" ] || fail "no download in $build/download: make it with .ci/windows.sh"
probe=$build/tests/windows/window_probe.exe
[ -f "$probe" ] || fail "no $probe: make it with .ci/windows.sh"
[ -f "$linux_build/CMakeCache.txt" ] || cmake -S "$root" -B "$linux_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHARIX_BENCH=OFF >/dev/null
cmake --build "$linux_build" -j2 --target harix-emu harix-mkcart

work=$(mktemp -d)
xvfb="" emu=""
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -z "$emu" ] || { kill -TERM "$emu" 2>/dev/null; wait "$emu" 2>/dev/null || true; }
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# An X server of its own; Wine keeps the display its server started with,
# so the prefix is made with DISPLAY set.
Xvfb -displayfd 4 -screen 0 1366x768x24 -nolisten tcp 4>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")
wineboot -i >/dev/null 2>&1
# Wine's own fonts (Tahoma for the dialogs, Marlett for the frame's buttons),
# which Debian keeps outside the prefix.
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
# Every program in one Wine desktop of the screen's size (a laptop's 1366 x
# 768, the smallest the window is made for), which draws the
# windows' frames as Windows does.
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1366x768 /f >/dev/null 2>&1

# A cartridge that the game table knows (Gunstar Heroes), read at 100 kB/s:
# ten seconds for the whole megabyte.
"$linux_build/emulator/harix-mkcart" --console md --size 1M --key 75BDD5A7 "$work/md.bin"
mkdir "$work/mount"
"$linux_build/emulator/harix-emu" --console md --image "$work/md.bin" --identity "HX-FW 2.10" \
  --rate 100000 --record "$work/record.txt" "$work/mount" >"$work/emu.log" 2>&1 &
emu=$!
for _ in $(seq 100); do [ -e "$work/mount/DUMP.ROM" ] && break; sleep 0.1; done
[ -e "$work/mount/DUMP.ROM" ] || { cat "$work/emu.log"; fail "harix-emu did not mount"; }
ln -s "$work/mount" "$WINEPREFIX/dosdevices/h:"
wine reg add 'HKLM\Software\Wine\Drives' /v h: /t REG_SZ /d floppy /f >/dev/null 2>&1
wineserver -w

reads() { wc -l <"$work/record.txt" 2>/dev/null || echo 0; }
# Waits until the dumper has had no read for a second (an operation ended).
settle() {
  local before
  for _ in $(seq 60); do
    before=$(reads)
    sleep 1
    [ "$(reads)" -eq "$before" ] && return 0
  done
  fail "the dumper never went quiet"
}

# The dialog proposes the program's folder: C:\Dumps.
dumps=$WINEPREFIX/drive_c/Dumps
mkdir "$dumps"
(cd "$dumps" && exec wine "$download/harix-dumper.exe" >"$work/window.log" 2>&1) &
disown   # ended with the Wine server at the end
wine "$probe" "Harix Dumper client build - " 60 >/dev/null || { cat "$work/window.log"; fail "the window did not show"; }
sleep 1   # its first paint
# The window opens at its natural size; widened by its frame's corner, as
# the Linux screenshots show it (760 x 620 inside the frame).
read -r x y w h <<<"$(wine "$probe" --rect "Harix Dumper client build - " 10 | tr -d '\r' | sed -n 2p)"
xdotool mousemove $((x + w - 2)) $((y + h - 2)) mousedown 1 mousemove $((x + 768)) $((y + 650)) mouseup 1
sleep 1
xdotool key ctrl+i
for _ in $(seq 100); do [ "$(reads)" -gt 0 ] && break; sleep 0.1; done
[ "$(reads)" -gt 0 ] || fail "Info read nothing"
settle
xdotool key ctrl+d
wine "$probe" "Read ROM to" 30 >/dev/null || fail "no save dialog"
sleep 1
# The dialog proposes the identified title in the program's folder.
xdotool key Return
start=$(reads)
# Mid-dump, once speed and time left show (after the first second).
for _ in $(seq 100); do [ "$(reads)" -ge $((start + 4)) ] && break; sleep 0.1; done
sleep 2
rect=$(wine "$probe" --rect "Harix Dumper client build - " 10 | tr -d '\r' | sed -n 2p)
read -r x y w h <<<"$rect"
mkdir -p "$(dirname "$output")"
import -display "$DISPLAY" -window root -crop "${w}x${h}+${x}+${y}" +repage "$output"
echo "windows-screenshot: $output (${w}x${h})"
