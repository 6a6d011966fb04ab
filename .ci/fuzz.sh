#!/usr/bin/env bash
# Builds the fuzz targets of the cartridge header parsers and of the reader of
# lists of known dumps (Logiqx and software lists) with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for a bounded time (20 s, or
# HARIX_FUZZ_SECONDS) on a copy of its seed corpus, so the repository stays
# as it is. Fails when a target finds a crash; the input that crashed it is
# kept in the build folder.
# Usage: .ci/fuzz.sh [BUILD_DIR]   (default: build-fuzz)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
seconds=${HARIX_FUZZ_SECONDS:-20}

"$root/scripts/install-deps.sh" tests

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# fuzz_one TARGET CORPUS [libFuzzer options]
fuzz_one() {
  local target=$1 corpus=$2
  shift 2
  mkdir "$work/$target"
  cp "$root/fuzz/corpus/$corpus/"* "$work/$target/"
  if ! "$build/$target" -max_total_time="$seconds" -artifact_prefix="$build/$target-" "$@" \
      "$work/$target" >"$work/$target.log" 2>&1; then
    tail -n 40 "$work/$target.log"
    echo "fuzz: $target crashed; the input is in $build/$target-crash-*" >&2
    return 1
  fi
  echo "fuzz: $target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/$target.log"), no crash"
}

# The targets run side by side, one per core, each for its full time: the
# step takes its time divided by the cores, each target fuzzes as long.
slots=$(nproc 2>/dev/null || echo 1)
running=0
failed=0
fuzz() {
  if [ "$running" -ge "$slots" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz_one "$@" &
  running=$((running + 1))
}

fuzz megadrive_fuzz megadrive
# Inputs up to 68 KiB, from the start: enough for the 48K and 64K checksum ranges.
fuzz mastersystem_fuzz mastersystem -max_len=69632 -len_control=0
# The XML reader's code is Qt's, which carries no coverage hooks: a
# dictionary of the format's words stands in for them.
cat >"$work/knowndumps.dict" <<'EOF'
"<?xml version=\"1.0\"?>"
"<!DOCTYPE datafile ["
"<!ENTITY e \"x\">"
"&e;"
"&amp;"
"&#x41;"
"<![CDATA["
"]]>"
"<!--"
"-->"
"<datafile>"
"</datafile>"
"<header>"
"</header>"
"<name>"
"</name>"
"<version>"
"</version>"
"<game name=\"g\">"
"</game>"
"<machine>"
"</machine>"
"<description>"
"</description>"
"<rom "
"/>"
"name=\"r\""
"size=\"262144\""
"crc=\"89abcdef\""
"sha1=\"0123456789abcdef0123456789abcdef01234567\""
"status=\"nodump\""
EOF
fuzz knowndumps_fuzz knowndumps -dict="$work/knowndumps.dict"
cat >"$work/softwarelist.dict" <<'EOF'
"<!DOCTYPE softwarelist SYSTEM \"softwarelist.dtd\">"
"<softwarelist name=\"sms\" description=\"d\">"
"</softwarelist>"
"<software name=\"s\">"
"</software>"
"<description>"
"<year>"
"<publisher>"
"<info name=\"serial\" value=\"MK-1079-50, 7008 (Euro)\"/>"
"<part name=\"cart\" interface=\"sms_cart\">"
"</part>"
"<feature name=\"slot\" value=\"rom_sram\"/>"
"<feature name=\"ic2\" value=\"X24C01P\"/>"
"<dataarea name=\"rom\" width=\"16\" size=\"0x20000\">"
"<dataarea name=\"sram\" size=\"16384\">"
"<dataarea name=\"ram\" size=\"0x2000\">"
"</dataarea>"
"<rom "
"offset=\"0x000000\""
"loadflag=\"load16_word_swap\""
"loadflag=\"continue\""
"status=\"baddump\""
"status=\"nodump\""
"size=\"131072\""
"crc=\"89abcdef\""
"sha1=\"0123456789abcdef0123456789abcdef01234567\""
EOF
fuzz softwarelist_fuzz softwarelist -dict="$work/softwarelist.dict"
fuzz learned_fuzz learned
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
[ "$failed" -eq 0 ] || exit 1
