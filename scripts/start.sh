#!/bin/sh
# Installs what is missing, builds the client and starts it. When no dumper
# is attached, it starts the emulated dumper with a synthetic demo cartridge
# and points the client at it; closing the client unmounts it again.
#   start.sh          demo Mega Drive cartridge (1 MiB)
#   start.sh --sms    demo Master System cartridge (256 KiB)
# Further arguments go to the client.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
console=md
if [ "$1" = "--sms" ]; then console=sms; shift; fi

"$root/scripts/install-deps.sh" client
build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHARIX_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target harix-dumper harix-find-dumper harix-emu harix-mkcart

if drive=$("$build/harix-find-dumper"); then
  echo "Dumper found at $drive."
  exec "$build/harix-dumper" "$@"
fi

demo=$(mktemp -d /tmp/harix-demo.XXXXXX)
mkdir "$demo/mnt"
if [ "$console" = md ]; then
  # Keyed to a row of the game table, so "Info" identifies it.
  "$build/emulator/harix-mkcart" --console md --size 1M --key 75BDD5A7 "$demo/demo.md"
  image="$demo/demo.md"; what="Mega Drive"
else
  "$build/emulator/harix-mkcart" --console sms --size 256K --key 31FE5DBB "$demo/demo.sms"
  image="$demo/demo.sms"; what="Master System"
fi
"$build/emulator/harix-emu" --console "$console" --image "$image" --label HARIX-DEMO "$demo/mnt" &
emu=$!
cleanup() {
  kill "$emu" 2>/dev/null && wait "$emu" 2>/dev/null
  fusermount3 -u "$demo/mnt" 2>/dev/null || true
  rm -rf "$demo"
}
trap cleanup EXIT INT TERM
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
"$build/harix-dumper" --drive "$demo/mnt" "$@"
