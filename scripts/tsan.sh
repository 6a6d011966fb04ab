#!/bin/sh
# Runs the tests of the threaded code (the workers, the Dump tab, the
# end-to-end runs of the window and of harix-dump) under ThreadSanitizer.
# Qt itself is not instrumented: tests/tsan.supp names the hand-offs of Qt's
# own that it cannot see.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build-tsan}"
targets="dump_tab_tests md_end_to_end_tests sms_end_to_end_tests dumper_hazard_tests harix_dump_tests"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DHARIX_SANITIZE=thread -DHARIX_WERROR=ON -DHARIX_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target $targets
TSAN_OPTIONS="suppressions=$root/tests/tsan.supp" \
  ctest --test-dir "$build" --output-on-failure -R "^($(echo $targets | tr ' ' '|'))\$"
