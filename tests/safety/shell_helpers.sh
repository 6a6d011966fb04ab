# Shared by the shell tests here; sourced, not run.

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Gone or a zombie: a reparented zombie may never be reaped in a container.
ended() {
  state=$(sed -n 's/^.*) \(.\) .*$/\1/p' "/proc/$1/stat" 2>/dev/null)
  [ -z "$state" ] || [ "$state" = Z ]
}

# Hang guard only: within SECONDS COMMAND... polls until COMMAND succeeds.
within() {
  limit=$(($1 * 10))
  shift
  i=0
  while ! "$@"; do
    i=$((i + 1))
    [ $i -gt $limit ] && return 1
    sleep 0.1
  done
}
