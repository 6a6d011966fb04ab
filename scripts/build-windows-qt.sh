#!/usr/bin/env bash
# Builds Qt 5.15.8 (qtbase) for 64-bit Windows with Debian's mingw-w64 in its
# POSIX-thread flavour, from Debian 12's own source package of Qt
# (qtbase-opensource-src 5.15.8+dfsg), and caches it as
#   ${XDG_CACHE_HOME:-~/.cache}/harix-dumper/qt5-mingw64-5.15.8.tar.xz (+ .sha256)
# where the Windows step of the test command (.ci/windows.sh) finds it when
# the project's shared toolchains folder has none. About 45 minutes on two
# cores; run it once per machine. Needs root or sudo for apt-get (the
# compilers, and a deb-src entry for Debian's sources when there is none).
#
# The archive holds one folder, qt5-mingw64/: the Windows DLLs, the
# compiler's runtime DLLs and the Linux host tools (moc, rcc, uic, qmake) in
# bin/, Qt's CMake packages in lib/cmake/, plugins/, include/, mkspecs/.
# Left out: OpenGL, D-Bus, ICU, OpenSSL, SQL; the Windows platform plugin
# has no tablet input (Debian's source leaves out the tablet header).
set -euo pipefail
version=5.15.8
cache=${XDG_CACHE_HOME:-$HOME/.cache}/harix-dumper
archive=$cache/qt5-mingw64-$version.tar.xz

sudo_if_needed() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

if [ -f "$archive" ] && [ -f "$archive.sha256" ] &&
  [ "$(sha256sum "$archive" | awk '{ print $1 }')" = "$(awk '{ print $1 }' "$archive.sha256")" ]; then
  echo "Qt for Windows is already built: $archive"
  exit 0
fi

# Debian's source packages: a deb-src entry beside the binary ones.
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  sudo_if_needed sh -c 'cat >/etc/apt/sources.list.d/harix-deb-src.sources <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES'
  sudo_if_needed apt-get update -qq
fi
sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  g++-mingw-w64-x86-64-posix build-essential perl python3 dpkg-dev xz-utils >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/qt5-mingw64
cd "$work"
apt-get source --download-only qtbase-opensource-src >/dev/null
tar xf qtbase-opensource-src_$version+dfsg.orig.tar.xz
src=$work/qtbase-everywhere-src-$version

# The compiler names Qt's win32-g++ spec wants, pointing at the POSIX-thread
# compilers: code built with the win32-thread ones links another
# libstdc++-6.dll of the same name and fails at run time.
mkdir -p tc
for t in gcc g++; do ln -sf "/usr/bin/x86_64-w64-mingw32-$t-posix" "tc/x86_64-w64-mingw32-$t"; done
for t in ar ranlib windres strip objcopy nm ld dlltool objdump; do
  ln -sf "/usr/bin/x86_64-w64-mingw32-$t" "tc/x86_64-w64-mingw32-$t"
done

# No wintab.h in Debian's source: the Windows platform plugin without tablet input.
for f in $(grep -rl 'QT_CONFIG(tabletevent)' "$src/src/plugins/platforms/windows"); do
  sed -i 's/QT_CONFIG(tabletevent)/0 \/* no wintab.h in this source tree *\//' "$f"
done
sed -i 's/^qtConfig(tabletevent) {/false {/' "$src/src/plugins/platforms/windows/windows.pri"

mkdir -p build && cd build
"$src/configure" -xplatform win32-g++ -device-option CROSS_COMPILE="$work/tc/x86_64-w64-mingw32-" \
  -prefix "$prefix" -opensource -confirm-license -release -shared -nomake examples -nomake tests \
  -no-opengl -no-dbus -no-icu -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -no-openssl \
  -no-sql-sqlite -no-sql-odbc -no-sql-psql -no-sql-mysql -no-feature-sql -platform linux-g++ >/dev/null
# -k: the Direct2D platform plugin may fail to build; nothing here needs it.
make -k -j"$(nproc)" >/dev/null || true
make -k install >/dev/null || true
for needed in bin/Qt5Widgets.dll bin/Qt5Test.dll plugins/platforms/qwindows.dll plugins/platforms/qoffscreen.dll \
  lib/cmake/Qt5Widgets/Qt5WidgetsConfig.cmake; do
  [ -f "$prefix/$needed" ] || { echo "build-windows-qt: $needed was not built" >&2; exit 1; }
done
# The compiler's runtime DLLs, so that a program finds all it needs in bin/.
cp /usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++-6.dll /usr/lib/gcc/x86_64-w64-mingw32/12-posix/libgcc_s_seh-1.dll \
  /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$prefix/bin/"
mkdir -p "$cache"
tar -C "$work" -cJf "$archive.part" qt5-mingw64
mv "$archive.part" "$archive"
sha256sum "$archive" | awk '{ print $1 }' >"$archive.sha256"
echo "Qt for Windows built: $archive"
