#!/bin/sh
# Builds everything under AddressSanitizer and UndefinedBehaviorSanitizer,
# with warnings as errors, and runs the whole test suite through ctest.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" tests
# New build folders of every step use Ninja, which keeps both cores busy
# across targets where make waits for each target's code generation; a
# folder made earlier keeps its own generator.
export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Ninja}"
build="$root/build-test"
# Clang builds the sanitized code in about half of GCC's time; GCC's
# warnings stay at zero through the Debian package's build and the Windows
# build (both with -Werror). LLVM's linker links its 61 programs in a third
# of the time of the default one.
cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
  -DCMAKE_BUILD_TYPE=Debug -DHARIX_SANITIZE=address,undefined -DHARIX_WERROR=ON >/dev/null
cmake --build "$build" -j2
# The Windows build under Wine (the device link; with the shared Qt for
# Windows also both programs against the emulated dumper of the build
# above, the window tests, the download and the installer), the threaded
# code under ThreadSanitizer and the Debian package; before the main run so
# that ctest's closing line below counts the whole suite.
started=$(date +%s)
"$root/.ci/windows.sh" "$root/build-windows" "$build"
echo "windows: the whole Windows step took $(($(date +%s) - started)) s"
"$root/scripts/tsan.sh" "$root/build-tsan"
"$root/.ci/package.sh" "$root/build-pkg"   # the Debian package: built, installed, checked, purged
"$root/.ci/fuzz.sh" "$root/build-fuzz"   # the cartridge header parsers under libFuzzer, 20 s each
cd "$build"
# Three tests at a time on two cores: most of them wait on the emulated
# dumper's device speed as much as they compute.
ctest --output-on-failure --timeout 900 -j3 "$@"
