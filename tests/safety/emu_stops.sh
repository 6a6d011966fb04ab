#!/bin/sh
# harix-emu unmounts and ends when stopped with SIGTERM or SIGINT, and when
# the process that started it is killed (here an intermediate shell).
# Usage: emu_stops.sh HARIX_EMU HARIX_MKCART
# Exits 77 (skipped) when FUSE cannot be used.
set -u
emu=$1
mkcart=$2

if [ ! -w /dev/fuse ]; then echo "SKIP: /dev/fuse cannot be used"; exit 77; fi
if [ "$(id -u)" -ne 0 ] && ! command -v fusermount3 >/dev/null; then
  echo "SKIP: not root and no fusermount3"; exit 77
fi

work=$(mktemp -d /tmp/harix-emu-stops.XXXXXX)
mnt=$work/mnt
mkdir "$mnt"
. "$(dirname "$0")/shell_helpers.sh"

# Always: kill what is left, unmount, then remove the folder.
cleanup() {
  for f in "$work"/*.pid; do
    [ -s "$f" ] && kill -KILL "$(cat "$f")" 2>/dev/null
  done
  fusermount3 -u -z "$mnt" 2>/dev/null || umount -l "$mnt" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT HUP TERM

mounted() { grep -q "^[^ ]* [^ ]* [^ ]* [^ ]* $mnt " /proc/self/mountinfo; }




"$mkcart" --console md --size 128K "$work/cart.md" || exit 1

start_emu() {
  "$emu" --console md --image "$work/cart.md" "$mnt" &
  echo $! >"$work/emu.pid"
}

mounted_and_ready() { mounted && [ -e "$mnt/DUMP.ROM" ]; }
not_mounted() { ! mounted; }
emu_ended() { ended "$(cat "$work/emu.pid")"; }

# Checks that the emulator unmounted and ended after being told to stop.
check_stopped() {
  within 20 not_mounted || fail "$1: the mount is still there"
  within 20 emu_ended || fail "$1: harix-emu is still running"
  kill -KILL "$(cat "$work/emu.pid")" 2>/dev/null
  fusermount3 -u -z "$mnt" 2>/dev/null
  : >"$work/emu.pid"
}

for sig in TERM INT; do
  start_emu
  within 20 mounted_and_ready || { fail "SIG$sig: harix-emu did not mount"; continue; }
  kill -s "$sig" "$(cat "$work/emu.pid")"
  check_stopped "SIG$sig"
  wait
done

# Started by a shell that is then killed: the emulator is left on its own.
sh -c '"$0" --console md --image "$1" "$2" & echo $! >"$3"; wait' \
  "$emu" "$work/cart.md" "$mnt" "$work/emu.pid" &
echo $! >"$work/parent.pid"
parent_ready() { [ -s "$work/emu.pid" ] && mounted_and_ready; }
if within 20 parent_ready; then
  kill -KILL "$(cat "$work/parent.pid")"
  wait
  check_stopped "parent killed"
else
  fail "parent killed: harix-emu did not mount"
fi

[ $failures -eq 0 ] && echo "PASS"
[ $failures -eq 0 ]
