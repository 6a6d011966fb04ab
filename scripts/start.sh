#!/bin/sh
# Installs what is missing, builds the client and starts it. When no dumper
# is attached, it starts the emulated dumper with a synthetic demo cartridge
# and points the client at it; however the client or this script ends
# (closed, crashed, killed, Ctrl+C, SIGHUP, SIGQUIT, SIGTERM), the emulated
# dumper is stopped, its mount removed and the demo folder deleted.
#   start.sh                  demo Mega Drive cartridge (1 MiB)
#   start.sh --sms            demo Master System cartridge (256 KiB)
#   start.sh --ssf2           demo Mega Drive cartridge of 5 MiB on the Sega
#                             315-5779 mapper
#   start.sh --codemasters    demo Master System cartridge of 256 KiB on the
#                             Codemasters mapper, with its header
#   start.sh --sram-mapped    demo Mega Drive cartridge of 4 MiB whose save RAM
#                             was left mapped over its ROM
#   start.sh --eeprom         demo Mega Drive cartridge that keeps its save in a
#                             128-byte serial EEPROM on Sega's wiring (choose
#                             RAM TYPE "EEPROM (Sega wiring)" and RAM SIZE
#                             "128 B": its header names no known cartridge)
# Further arguments go to the client. The exit status is the client's, or
# 128 + the signal's number when the script is stopped by a signal.
#
# For tests and for builds made elsewhere (both optional):
#   HARIX_START_BUILD=DIR      use the programs already built in DIR
#                              (harix-find-dumper, emulator/harix-emu,
#                              emulator/harix-mkcart); nothing is installed
#                              or built
#   HARIX_START_CLIENT=PROGRAM run PROGRAM instead of DIR/harix-dumper
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
console=md
demo_kind=md
case "${1:-}" in
  --sms) console=sms; demo_kind=sms; shift ;;
  --ssf2) demo_kind=ssf2; shift ;;
  --codemasters) console=sms; demo_kind=codemasters; shift ;;
  --sram-mapped) demo_kind=sram-mapped; shift ;;
  --eeprom) demo_kind=eeprom; shift ;;
esac

if [ -n "${HARIX_START_BUILD:-}" ]; then
  build=$HARIX_START_BUILD
else
  "$root/scripts/install-deps.sh" client
  build="$root/build"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHARIX_BENCH=OFF >/dev/null
  cmake --build "$build" -j2 --target harix-dumper harix-dump harix-find-dumper harix-emu harix-mkcart
fi
client=${HARIX_START_CLIENT:-$build/harix-dumper}

if drive=$("$build/harix-find-dumper"); then
  echo "Dumper found at $drive."
  exec "$client" "$@"
fi

demo=""
emu=""
running=""
# SIGTERM, then SIGKILL if the process is still there after 10 s; reaps it.
stop() {
  kill "$1" 2>/dev/null || true
  i=0
  while kill -0 "$1" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
# Stops the client (when a signal ended the script first) and the emulated
# dumper (which unmounts on SIGTERM), removes the mount and the demo folder.
# Never fails: it runs on the way out.
cleanup() {
  trap '' INT HUP QUIT TERM
  # "starting": a signal came between starting a program and taking its
  # pid, which $! then holds (or the program before it, stopped twice).
  if [ "$running" = starting ]; then running=$!; fi
  if [ "$emu" = starting ]; then emu=$!; fi
  if [ -n "$running" ]; then stop "$running"; fi
  if [ -n "$emu" ]; then stop "$emu"; fi
  if [ -n "$demo" ]; then
    if grep -q " $demo/mnt " /proc/self/mountinfo 2>/dev/null; then
      fusermount3 -u -z "$demo/mnt" 2>/dev/null || umount -l "$demo/mnt" 2>/dev/null || true
    fi
    # Never deletes through a mount that is somehow still there.
    if rmdir "$demo/mnt" 2>/dev/null || [ ! -e "$demo/mnt" ]; then
      rm -rf "$demo"
    else
      echo "Could not remove $demo/mnt: it is still mounted." >&2
    fi
  fi
}
# The exit status of the script is the one it had when the trap ran.
trap 'cleanup' EXIT
trap 'cleanup; trap - EXIT; exit 129' HUP
trap 'cleanup; trap - EXIT; exit 130' INT
trap 'cleanup; trap - EXIT; exit 131' QUIT
trap 'cleanup; trap - EXIT; exit 143' TERM

demo=$(mktemp -d /tmp/harix-demo.XXXXXX)
mkdir "$demo/mnt"
# Each demo's cartridge and what the emulated dumper adds to it.
emu_options=""
case "$demo_kind" in
  md)
    # Keyed to a row of the game table, so "Info" identifies it.
    "$build/emulator/harix-mkcart" --console md --size 1M --key 75BDD5A7 "$demo/demo.md"
    image="$demo/demo.md"; what="Mega Drive" ;;
  sms)
    "$build/emulator/harix-mkcart" --console sms --size 256K --key 31FE5DBB "$demo/demo.sms"
    image="$demo/demo.sms"; what="Master System" ;;
  ssf2)
    "$build/emulator/harix-mkcart" --console md --size 5M --mapper ssf2 "$demo/demo.md"
    image="$demo/demo.md"; what="Mega Drive (5 MiB, Sega 315-5779 mapper)"; emu_options="--mapper ssf2" ;;
  codemasters)
    "$build/emulator/harix-mkcart" --console sms --size 256K --mapper codemasters "$demo/demo.sms"
    image="$demo/demo.sms"; what="Master System (Codemasters mapper)"; emu_options="--mapper codemasters" ;;
  sram-mapped)
    "$build/emulator/harix-mkcart" --console md --size 4M --ram-type F8 "$demo/demo.md"
    image="$demo/demo.md"; what="Mega Drive (4 MiB, save RAM left mapped)"
    emu_options="--sram 8192 --sram-mapped" ;;
  eeprom)
    "$build/emulator/harix-mkcart" --console md --size 512K --ram-type E8 "$demo/demo.md"
    image="$demo/demo.md"; what="Mega Drive (a 128-byte serial EEPROM, Sega wiring)"
    emu_options="--eeprom sega --eeprom-size 128" ;;
esac
emu=starting
# shellcheck disable=SC2086 # the options are words of their own
"$build/emulator/harix-emu" --console "$console" --image "$image" $emu_options --label HARIX-DEMO "$demo/mnt" &
emu=$!
i=0
until [ -e "$demo/mnt/DUMP.ROM" ]; do
  i=$((i + 1))
  if [ $i -gt 100 ] || ! kill -0 "$emu" 2>/dev/null; then
    echo "The emulated dumper could not be mounted (is FUSE available?)." >&2
    exit 1
  fi
  sleep 0.1
done
echo "No dumper attached: using the emulated dumper with a demo $what cartridge at $demo/mnt."
# In the background, so that a signal to the script is handled at once
# rather than once the client has ended.
running=starting
"$client" --drive "$demo/mnt" "$@" &
running=$!
status=0
wait "$running" || status=$?
running=""
exit "$status"
