#!/bin/sh
# scripts/start.sh cleans up however it ends: the client exits 0 or 3, the
# client is killed, or the script gets SIGINT, SIGHUP, SIGQUIT or SIGTERM.
# Each time the emulated dumper and the client must be gone, the demo mount
# and folder removed, and the status the client's (128 + signal for a
# signal).
# A stand-in build folder (no dumper ever found, the real harix-emu and
# harix-mkcart) and a stand-in client are used.
# Usage: start_script.sh START_SH HARIX_EMU HARIX_MKCART
# Exits 77 (skipped) when FUSE cannot be used.
set -u
start_sh=$1
emu=$2
mkcart=$3

if [ ! -w /dev/fuse ]; then echo "SKIP: /dev/fuse cannot be used"; exit 77; fi
if [ "$(id -u)" -ne 0 ] && ! command -v fusermount3 >/dev/null; then
  echo "SKIP: not root and no fusermount3"; exit 77
fi

work=$(mktemp -d /tmp/harix-start-test.XXXXXX)
. "$(dirname "$0")/shell_helpers.sh"

# The /proc/PID/cmdline files naming TEXT; the pattern is read from a file,
# so that grep does not find itself.
processes_naming() {
  printf '%s\n' "$1" >"$work/pattern"
  grep -l -F -f "$work/pattern" /proc/[0-9]*/cmdline 2>/dev/null
}

# After every run, also a failed one: kills what the run left, unmounts its
# drive and removes its demo folder.
sweep() {
  [ -s "$work/script.pid" ] && kill -KILL "$(cat "$work/script.pid")" 2>/dev/null
  [ -s "$work/client.pid" ] && kill -KILL "$(cat "$work/client.pid")" 2>/dev/null
  if [ -s "$work/drive" ]; then
    drive=$(cat "$work/drive")
    for pid in $(processes_naming "$drive" | cut -d/ -f3); do
      kill -KILL "$pid" 2>/dev/null
    done
    fusermount3 -u -z "$drive" 2>/dev/null || umount -l "$drive" 2>/dev/null
    rmdir "$drive" 2>/dev/null && rm -rf "${drive%/mnt}"
  fi
  rm -f "$work/script.pid" "$work/client.pid" "$work/drive" "$work/mounted"
}
cleanup() {
  sweep
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT HUP TERM

mkdir -p "$work/build/emulator"
ln -s "$emu" "$work/build/emulator/harix-emu"
ln -s "$mkcart" "$work/build/emulator/harix-mkcart"
printf '#!/bin/sh\nexit 1\n' >"$work/build/harix-find-dumper"
# The stand-in client notes its pid and drive (the demo mount), then exits
# with CLIENT_EXIT, or waits to be killed when that is empty.
cat >"$work/client" <<'CLIENT'
#!/bin/sh
[ -e "$2/DUMP.ROM" ] && echo "$2" >"$STANDIN/mounted"
echo "$2" >"$STANDIN/drive"
echo $$ >"$STANDIN/client.pid"
[ -n "$CLIENT_EXIT" ] && exit "$CLIENT_EXIT"
exec sleep 600
CLIENT
chmod +x "$work/build/harix-find-dumper" "$work/client"




client_running() { [ -s "$work/client.pid" ]; }
script_ended() { ended "$(cat "$work/script.pid")"; }

# run NAME CLIENT_EXIT ACTION EXPECTED_STATUS
# ACTION: "none", "kill-client", or a signal name sent to the script.
run() {
  name=$1
  failed_before=$failures
  # The shell would start a background job with SIGINT and SIGQUIT
  # ignored, and a script cannot trap a signal ignored on entry.
  STANDIN=$work CLIENT_EXIT=$2 HARIX_START_BUILD=$work/build HARIX_START_CLIENT=$work/client \
    env --default-signal=INT,QUIT sh "$start_sh" >"$work/output" 2>&1 &
  echo $! >"$work/script.pid"
  if ! within 60 client_running; then
    fail "$name: the client was not started"; cat "$work/output"; sweep; return
  fi
  case $3 in
    none) ;;
    kill-client) kill -KILL "$(cat "$work/client.pid")" ;;
    *) kill -s "$3" "$(cat "$work/script.pid")" ;;
  esac
  if ! within 60 script_ended; then
    fail "$name: start.sh did not end"; cat "$work/output"; sweep; return
  fi
  wait "$(cat "$work/script.pid")"
  status=$?
  : >"$work/script.pid"
  drive=$(cat "$work/drive")
  demo=${drive%/mnt}
  [ -s "$work/mounted" ] || fail "$name: the client's drive was not mounted"
  case $demo in /tmp/harix-demo.*) ;; *) fail "$name: unexpected drive $drive" ;; esac
  [ "$status" -eq "$4" ] || fail "$name: status $status, expected $4"
  [ ! -e "$demo" ] || fail "$name: $demo is still there"
  ! grep -q -F -- " $drive " /proc/self/mountinfo || fail "$name: $drive is still mounted"
  left=$(processes_naming "$drive")
  [ -z "$left" ] || fail "$name: processes left running: $left"
  [ $failures -eq "$failed_before" ] || cat "$work/output"
  sweep
}

run "client exits 0" 0 none 0
run "client exits 3" 3 none 3
run "client killed" "" kill-client 137
run "SIGINT" "" INT 130
run "SIGHUP" "" HUP 129
run "SIGQUIT" "" QUIT 131
run "SIGTERM" "" TERM 143

[ $failures -eq 0 ] && echo "PASS"
[ $failures -eq 0 ]
