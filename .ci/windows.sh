#!/usr/bin/env bash
# The Windows build and its tests under Wine, in one build folder and one
# Wine prefix:
#  1. the device link and the cartridge code: their tests on drive letters
#     mapped to folders (B: Q: R: S:, see below);
#  2. with Qt for Windows (../shared/toolchains, checked against its
#     sha256 and unpacked into the build folder): harix-dumper.exe and
#     harix-dump.exe, run as a user would against the emulated dumper, which
#     the Linux harix-emu mounts with FUSE and which is mapped as removable
#     drives H: (Mega Drive), I: (Master System) and J: (Mega Drive, slow);
#     the window tests (offscreen), the same ones as on Linux where they need
#     no dumper, and an end-to-end one on the real window's Dump tab;
#  3. the download (a zipped folder) and the NSIS installer: installed
#     silently, both programs started from where it put them, uninstalled
#     silently, and nothing may be left.
# Qt for Windows comes from ../shared/toolchains or from the cache that
# scripts/build-windows-qt.sh fills. Without it only step 1 runs,
# and the others say that they were skipped and why; so do the steps that
# need the emulated dumper where FUSE cannot mount. HARIX_WINDOWS_DEVICE_ONLY=1
# runs step 1 alone (.ci/device-windows.sh).
# Usage: .ci/windows.sh [BUILD_DIR [LINUX_BUILD_DIR]]
#   BUILD_DIR        the Windows build (default build-windows)
#   LINUX_BUILD_DIR  a Linux build whose harix-emu and harix-mkcart are used,
#                    built there when missing (default build-test)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-windows}
linux_build=${2:-$root/build-test}
# Qt for Windows: the project machines' shared one, else the one that
# scripts/build-windows-qt.sh built and cached for this user.
qt_archive=$root/../shared/toolchains/qt5-mingw64-5.15.8.tar.xz
if [ ! -f "$qt_archive" ]; then
  qt_archive=${XDG_CACHE_HOME:-$HOME/.cache}/harix-dumper/qt5-mingw64-5.15.8.tar.xz
fi

say() { echo "windows: $*"; }
# Each step's time, for the test command's figures.
step_start=$SECONDS
took() {
  say "$1 took $((SECONDS - step_start)) s"
  step_start=$SECONDS
}
fail() {
  echo "windows: FAILED: $*" >&2
  exit 1
}

"$root/scripts/install-deps.sh" tests

# ---- Qt for Windows ---------------------------------------------------------
qt=""
if [ "${HARIX_WINDOWS_DEVICE_ONLY:-}" = 1 ]; then
  say "HARIX_WINDOWS_DEVICE_ONLY=1: only the device link is built and tested"
elif [ -f "$qt_archive" ] && [ -f "$qt_archive.sha256" ]; then
  expected=$(awk '{ print $1 }' "$qt_archive.sha256")
  actual=$(sha256sum "$qt_archive" | awk '{ print $1 }')
  [ "$actual" = "$expected" ] || fail "$qt_archive: sha256 $actual, expected $expected"
  qt=$build/qt5-mingw64
  if [ "$(cat "$build/qt5-mingw64.sha256" 2>/dev/null)" != "$expected" ]; then
    rm -rf "$qt" "$build/qt5-mingw64.sha256"
    mkdir -p "$build"
    tar -xJf "$qt_archive" -C "$build"
    echo "$expected" >"$build/qt5-mingw64.sha256"
  fi
else
  say "SKIPPED the Windows programs, their tests, the download and the installer:" \
    "Qt for Windows is neither in ../shared/toolchains nor in $qt_archive;" \
    "scripts/build-windows-qt.sh builds it from Debian's source (about 45 minutes on two cores)." \
    "Only the device link is built and tested"
fi

# ---- Build ------------------------------------------------------------------
# One folder for both kinds; a folder configured for the other kind starts
# afresh (the device link alone links statically).
if [ -n "$qt" ]; then device_only=OFF; else device_only=ON; fi
if [ -f "$build/CMakeCache.txt" ] && ! grep -qx "HARIX_DEVICE_ONLY:BOOL=$device_only" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
window_tests="window_tests settings_tests dump_tab_tests game_database_tests command_line_tests high_dpi_tests known_dumps_button_tests window_on_windows_tests"
if [ -n "$qt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$qt" -DHARIX_DEVICE_ONLY=OFF -DHARIX_WERROR=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
  # shellcheck disable=SC2086
  cmake --build "$build" -j"$(nproc)" --target device_tests cartridge_tests harix-dumper harix-dump window_probe $window_tests
else
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DHARIX_DEVICE_ONLY=ON -DHARIX_WERROR=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build "$build" -j"$(nproc)"
fi
took "the build"

# ---- The Wine prefix --------------------------------------------------------
work=$(mktemp -d)
emulators=()
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  status=$?
  trap - EXIT
  wineserver -k >/dev/null 2>&1 || true
  for pid in "${emulators[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${emulators[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  for mount in "$work"/mount-*; do
    if [ -d "$mount" ] && mountpoint -q "$mount"; then
      fusermount3 -u "$mount" 2>/dev/null || umount "$mount" 2>/dev/null || true
    fi
  done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
wineboot -i >/dev/null 2>&1
# Windows paths of Linux files: Wine maps / to Z:.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
# Maps FOLDER to drive LETTER; removable unless a third argument says fixed.
map_drive() {
  ln -sfn "$2" "$WINEPREFIX/dosdevices/$1:"
  if [ "${3:-removable}" = removable ]; then
    wine reg add 'HKLM\Software\Wine\Drives' /v "$1:" /t REG_SZ /d floppy /f >/dev/null 2>&1
  fi
}
if [ -n "$qt" ]; then
  # The programs and tests find Qt's and the compiler's DLLs and Qt's
  # plugins in the unpacked Qt (the download carries its own copies).
  export WINEPATH; WINEPATH=$(winpath "$qt/bin")
  export QT_PLUGIN_PATH; QT_PLUGIN_PATH=$(winpath "$qt/plugins")
  # The offscreen platform draws text with the fonts of a folder (Qt ships none).
  export QT_QPA_FONTDIR; QT_QPA_FONTDIR=$(winpath /usr/share/fonts/truetype/dejavu)
fi

# ---- 1. The device link ------------------------------------------------------
#   B:  removable, with an identity file (below D:, so never scanned)
#   Q:  removable, without identity file
#   R:  removable, the dumper, labelled HARIXTEST
#   S:  a fixed disk with an identity file
for letter in b q r s; do
  mkdir -p "$work/drive-$letter"
done
printf 'HARIXTEST' >"$work/drive-r/.windows-label"
for letter in b q r; do map_drive "$letter" "$work/drive-$letter"; done
map_drive s "$work/drive-s" fixed
wineserver -w
HARIX_WINE_LOW='B:\' HARIX_WINE_EMPTY_REMOVABLE='Q:\' HARIX_WINE_REMOVABLE='R:\' \
  HARIX_WINE_FIXED='S:\' HARIX_WINE_REMOVABLE_LABEL='HARIXTEST' \
  ctest --test-dir "$build" --output-on-failure -R '^(device_tests|cartridge_tests)$'
took "the prefix and the device link's tests"
[ -n "$qt" ] || exit 0
# The programs meet only the drives below from here on.
rm -f "$WINEPREFIX"/dosdevices/[bqrs]:

# ---- 2. The programs against the emulated dumper ----------------------------
version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
dump_exe=$build/harix-dump.exe
[ "$(wine "$dump_exe" --version | tr -d '\r')" = "harix-dump $version" ] || fail "harix-dump.exe --version"
[ "$(wine "$build/harix-dumper.exe" --version | tr -d '\r')" = "harix-dumper $version" ] || fail "harix-dumper.exe --version"

fuse_missing=""
if ! (exec 3<>/dev/fuse) 2>/dev/null; then
  fuse_missing="/dev/fuse cannot be opened"
elif [ "$(id -u)" -ne 0 ] && ! command -v fusermount3 >/dev/null; then
  fuse_missing="not root and no fusermount3 to mount with"
fi
if [ -n "$fuse_missing" ]; then
  say "SKIPPED harix-dump.exe and the window against the emulated dumper: FUSE cannot mount here ($fuse_missing)"
else
  emu=$linux_build/emulator/harix-emu mkcart=$linux_build/emulator/harix-mkcart
  if [ ! -x "$emu" ] || [ ! -x "$mkcart" ]; then
    [ -f "$linux_build/CMakeCache.txt" ] || cmake -S "$root" -B "$linux_build" -DHARIX_BENCH=OFF >/dev/null
    cmake --build "$linux_build" -j2 --target harix-emu harix-mkcart
  fi
  # Synthetic cartridges that the game tables know by the CRC-32 of their
  # first 8 KiB: Gunstar Heroes (USA) and 20 em 1 (Brazil).
  "$mkcart" --console md --size 1M --key 75BDD5A7 "$work/md.bin"
  "$mkcart" --console sms --size 256K --key 31FE5DBB "$work/sms.bin"
  # emulate LETTER CONSOLE IMAGE [harix-emu options]: mounts and maps it.
  emulate() {
    local letter=$1 console=$2 image=$3 mount=$work/mount-$1
    shift 3
    mkdir -p "$mount"
    "$emu" --console "$console" --image "$image" --identity "HX-FW 2.10" "$@" "$mount" >"$work/emu-$letter.log" 2>&1 &
    emulators+=($!)
    for _ in $(seq 100); do
      [ -e "$mount/DUMP.ROM" ] && break
      kill -0 "${emulators[-1]}" 2>/dev/null || break
      sleep 0.1
    done
    [ -e "$mount/DUMP.ROM" ] || { cat "$work/emu-$letter.log"; fail "harix-emu did not mount $mount"; }
    map_drive "$letter" "$mount"
  }
  emulate h md "$work/md.bin"
  emulate i sms "$work/sms.bin"
  # 1 MiB at 200 kB/s: five seconds of reading, for stops and the lock.
  emulate j md "$work/md.bin" --rate 200000 --record "$work/slow-record.txt"
  mkdir -p "$work/nothing"
  map_drive k "$work/nothing"
  wineserver -w

  # run EXPECTED_CODE [harix-dump arguments]: in $work/out, stdout to
  # $work/out.txt, stderr to $work/err.txt.
  mkdir -p "$work/out"
  run() {
    local expected=$1 code=0
    shift
    (cd "$work/out" && wine "$dump_exe" --no-saved-dats "$@" >"$work/out.txt" 2>"$work/err.txt") || code=$?
    if [ "$code" -ne "$expected" ]; then
      cat "$work/out.txt" "$work/err.txt"
      fail "harix-dump.exe $*: exit code $code, expected $expected"
    fi
  }
  has() { grep -qF -- "$1" "$work/out.txt" || { cat "$work/out.txt"; fail "harix-dump.exe printed no \"$1\""; }; }
  same() { cmp -s "$1" "$2" || fail "$1 is not the cartridge image $2"; }
  quiet() { [ ! -s "$work/err.txt" ] || { cat "$work/err.txt"; fail "harix-dump.exe wrote to stderr: $*"; }; }

  run 0 --drive 'H:\' info
  has "--Device information--"
  has "Device firmware: HX-FW 2.10"
  has "Title: Gunstar Heroes (USA)"
  # Not a console: no progress line on stderr.
  run 0 --drive 'H:\' dump
  same "$work/out/Gunstar Heroes (USA).md" "$work/md.bin"
  quiet "a dump into a file"
  run 0 --console sms --drive 'I:\' info
  has "Find game: 20 em 1 (Brazil)"
  run 0 --console sms --drive 'I:\' dump
  same "$work/out/20 em 1 (Brazil).sms" "$work/sms.bin"
  # Discovery: without --drive the first removable drive with the dumper's files.
  run 0 --json info
  grep -q '"exit_code": *0' "$work/out.txt" || { cat "$work/out.txt"; fail "--json info: no exit_code 0"; }
  grep -qF '"path": "H:\\"' "$work/out.txt" || grep -qF '"path":"H:\\"' "$work/out.txt" ||
    { cat "$work/out.txt"; fail "--json info: the dumper was not found on H:"; }
  # An existing file stays unless --force.
  printf 'earlier' >"$work/out/x.md"
  run 4 --drive 'H:\' --size 1024 dump x.md
  [ "$(cat "$work/out/x.md")" = earlier ] || fail "x.md was changed without --force"
  grep -q "exists; give --force" "$work/err.txt" || { cat "$work/err.txt"; fail "no word on x.md existing"; }
  run 0 --drive 'H:\' --size 1024 --force dump x.md
  same "$work/out/x.md" "$work/md.bin"
  # No dumper on the drive given.
  run 3 --drive 'K:\' info
  grep -q "no dumper found" "$work/err.txt" || { cat "$work/err.txt"; fail "no word on the missing dumper"; }
  # A usage error.
  run 2 --console nes --drive 'H:\' info

  # A dump on the slow dumper holds its lock: a second program is turned
  # away; Ctrl-C (Wine turns SIGINT into the console's Ctrl-C event) then
  # cancels the dump, which saves nothing.
  (cd "$work/out" && exec wine "$dump_exe" --no-saved-dats --drive 'J:\' --size 1024 dump slow.md \
    >"$work/slow.txt" 2>"$work/slow-err.txt") &
  slow=$!
  for _ in $(seq 200); do
    grep -q "Reading data from ROM to file:" "$work/slow.txt" 2>/dev/null && break
    sleep 0.1
  done
  grep -q "Reading data from ROM to file:" "$work/slow.txt" || { cat "$work/slow.txt" "$work/slow-err.txt"; fail "the slow dump did not start"; }
  # Reading once the dumper has been asked for more than it had when the
  # dump was announced (Info's reads came before).
  reads=$(wc -l <"$work/slow-record.txt")
  for _ in $(seq 200); do
    [ "$(wc -l <"$work/slow-record.txt")" -gt "$reads" ] && break
    sleep 0.1
  done
  [ "$(wc -l <"$work/slow-record.txt")" -gt "$reads" ] || fail "the slow dump reads nothing"
  run 3 --drive 'J:\' info
  grep -q "in use by another program" "$work/err.txt" || { cat "$work/out.txt" "$work/err.txt"; fail "no word on the dumper in use"; }
  kill -0 "$slow" 2>/dev/null || fail "the slow dump ended early"
  # The subshell became the program (exec), and Wine runs the Windows
  # process in the same Unix process.
  kill -INT "$slow"
  code=0
  wait "$slow" || code=$?
  [ "$code" -eq 130 ] || { cat "$work/slow.txt" "$work/slow-err.txt"; fail "Ctrl-C: exit code $code, expected 130"; }
  grep -q "Dump cancelled." "$work/slow.txt" || { cat "$work/slow.txt"; fail "Ctrl-C: no \"Dump cancelled.\""; }
  [ ! -e "$work/out/slow.md" ] || fail "Ctrl-C: slow.md was saved"
  [ -z "$(find "$work/out" -name '*.part*')" ] || fail "Ctrl-C: a partial file was left"
  say "harix-dump.exe: info, dump (md, sms) byte for byte, exit codes 0 2 3 4 130, the lock, Ctrl-C"
  took "the emulated dumpers and harix-dump.exe"

  # The window's tests, offscreen, on the same drives.
  # shellcheck disable=SC2086
  HARIX_WINE_MD_DRIVE='H:\' HARIX_WINE_MD_IMAGE=$(winpath "$work/md.bin") \
    HARIX_WINE_SMS_DRIVE='I:\' HARIX_WINE_SMS_IMAGE=$(winpath "$work/sms.bin") HARIX_WINE_SLOW_DRIVE='J:\' \
    ctest --test-dir "$build" --output-on-failure -R "^($(echo $window_tests | tr ' ' '|'))\$"
  took "the window tests"
fi

# ---- 3. The download and the installer --------------------------------------
"$root/packaging/windows/make-download.sh" "$build" "$qt" "$build/download"
name=harix-dumper-$version-windows-x64
# The zip holds the folder as made.
mkdir "$work/unzipped"
unzip -q "$build/download/$name.zip" -d "$work/unzipped"
diff -r "$build/download/$name" "$work/unzipped/$name" >/dev/null || fail "$name.zip differs from its folder"
took "the download and the installer"

# From here on the programs find nothing but what was installed.
unset WINEPATH QT_PLUGIN_PATH QT_QPA_FONTDIR
# The installed window shows through Wine's display-less graphics driver.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f >/dev/null 2>&1
wineserver -w
install_dir="$WINEPREFIX/drive_c/Program Files/Harix Dumper"
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Harix Dumper"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\HarixDumper'
wine "$build/download/$name-setup.exe" /S || fail "the installer failed"
wineserver -w
for f in $(cd "$build/download/$name" && find . -type f) uninstall.exe; do
  [ -f "$install_dir/$f" ] || fail "not installed: $f"
done
[ -f "$start_menu/Harix Dumper.lnk" ] || fail "no Start-menu entry"
wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "no uninstall entry"
[ "$(wine 'C:\Program Files\Harix Dumper\harix-dump.exe' --version | tr -d '\r')" = "harix-dump $version" ] ||
  fail "the installed harix-dump.exe --version"
# The installed window program starts, shows its window (the windows
# platform), and ends with exit code 0 when the window is closed.
code=0
wine 'C:\Program Files\Harix Dumper\harix-dumper.exe' >"$work/window.txt" 2>&1 &
window=$!
title=$(wine "$build/tests/windows/window_probe.exe" --close "Harix Dumper client build - " 60 | tr -d '\r') ||
  { kill "$window" 2>/dev/null; cat "$work/window.txt"; fail "the installed window program showed no window"; }
wait "$window" || code=$?
[ "$code" -eq 0 ] || { cat "$work/window.txt"; fail "the installed window program ended with $code after its window was closed"; }
say "installed: harix-dump.exe --version, the window \"$title\" shown and closed"

wine 'C:\Program Files\Harix Dumper\uninstall.exe' /S || fail "the uninstaller failed"
# The uninstaller runs on from a copy of itself in the temporary folder.
wineserver -w
if [ -e "$install_dir" ]; then
  find "$install_dir"
  fail "left in the install folder after uninstalling"
fi
[ ! -e "$start_menu" ] || fail "the Start-menu entry is left after uninstalling"
! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstall entry is left after uninstalling"
say "$name-setup.exe installed, started and uninstalled silently: nothing left"
took "installing, starting and uninstalling"
