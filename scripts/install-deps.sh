#!/bin/sh
# Installs the Debian packages that are missing for the given purpose:
#   install-deps.sh client   building and running the client and the emulated dumper
#   install-deps.sh tests    the above, plus what the test suite needs
#   install-deps.sh windows-screenshot   the above, plus what
#                            scripts/windows-screenshot.sh needs
set -e
client="cmake g++ make pkg-config qtbase5-dev qtbase5-dev-tools zlib1g-dev libfuse3-dev fuse3 libgtest-dev"
tests="$client ninja-build googletest e2fsprogs wine64 wine gcc-mingw-w64-x86-64 g++-mingw-w64-x86-64 libz-mingw-w64-dev clang libclang-rt-14-dev llvm lld desktop-file-utils appstream dpkg-dev fakeroot man-db file lintian nsis zip unzip fonts-dejavu-core zsh fish"
case "${1:-client}" in
  client) wanted=$client ;;
  tests) wanted=$tests ;;
  windows-screenshot) wanted="$tests xvfb xauth imagemagick xdotool fonts-wine" ;;
  *) echo "usage: $0 client|tests|windows-screenshot" >&2; exit 2 ;;
esac
missing=""
for p in $wanted; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
