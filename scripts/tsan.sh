#!/bin/sh
# Runs the tests of the threaded code (the workers, the Dump tab, the
# end-to-end runs) under ThreadSanitizer. Qt itself is not instrumented:
# tests/tsan.supp names the hand-offs of Qt's own that it cannot see.
# harix-dump runs the same session and workers with the same queued
# hand-offs, but in its event loop (QtCore's alone, without the widgets')
# ThreadSanitizer cannot even name Qt's frames, so those hand-offs cannot be
# told apart from races of ours: it is left out, and so are the session's
# own tests (dump_session_tests), which run in the same kind of loop; the
# window's tests drive the same session and workers here. So is
# the whole window driven by keys (window_keys_tests), and the window closed
# during a dump (window_close_tests): a shown window has Qt convert its icons
# on Qt's own thread pool and post its own events, both behind Qt's unnamed
# frames; the threads of ours that it runs (the workers, the dumper status)
# are covered by the tests here.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build-tsan}"
targets="chunk_hasher_tests dump_tab_tests window_end_to_end_tests dumper_hazard_tests window_live_tests"
# Line tables only (-g1): a report still names every function, file and
# line, and the build takes about two thirds of the time of full debug data.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DHARIX_SANITIZE=thread -DHARIX_WERROR=ON -DHARIX_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target $targets
TSAN_OPTIONS="suppressions=$root/tests/tsan.supp" \
  ctest --test-dir "$build" --output-on-failure -j2 -R "^($(echo $targets | tr ' ' '|'))\$"
