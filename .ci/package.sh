#!/bin/sh
# Builds the Debian package from a Release build (no sanitizers, no
# benchmarks, prefix /usr), validates the desktop entry and the AppStream
# metadata, installs the package with apt-get and checks what a user gets:
# harix-dump --version gives CMake's version, the window starts (offscreen)
# and shows its title, and both manual pages are found by man. Then purges
# the package and checks that none of its files is left.
# The machine is left as it was found, also when a check fails: the package
# and anything apt-get pulled in with it are purged on every exit.
# apt-get and dpkg run as root: through sudo for any other user, as in
# scripts/install-deps.sh.
# Usage: .ci/package.sh BUILD_DIR
set -e
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
package=harix-dumper
app_id=io.github.harix.Dumper

"$root/scripts/install-deps.sh" tests

fail() {
  echo "package: $*" >&2
  exit 1
}
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
apt_get() {
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get "$@"
}

# A package installed before this run cannot be put back as it was: refuse
# rather than replace it.
installed() {
  dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null | grep -q '^[ihr][^n]'
}
if installed; then
  fail "$package is installed already; remove it (apt-get remove --purge $package) and run again"
fi

work=$(mktemp -d)
we_installed=no
cleanup() {
  status=$?
  trap - EXIT
  if [ "$we_installed" = yes ]; then
    if installed; then
      apt_get remove --purge -y -qq "$package" >/dev/null 2>&1 ||
        $sudo dpkg --purge "$package" >/dev/null 2>&1 || true
    fi
    # Whatever the install pulled in besides the package.
    dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 == "ii" { print $2 }' | sort >"$work/after"
    pulled=$(comm -13 "$work/before" "$work/after")
    if [ -n "$pulled" ]; then
      # shellcheck disable=SC2086
      apt_get remove --purge -y -qq $pulled >/dev/null 2>&1 || true
    fi
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The one version, from project() in the top CMakeLists.txt.
version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || fail "no version in project() of CMakeLists.txt"

# Only the installed programs are built, and installing does not build
# everything else first (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY), so cpack
# packages what was built here and builds no tests.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHARIX_SANITIZE= -DHARIX_BENCH=OFF \
  -DHARIX_WERROR=OFF -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j2 --target harix-dumper harix-dump harix-emu harix-mkcart

desktop=$root/packaging/$app_id.desktop
metainfo=$build/packaging/$app_id.metainfo.xml
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"
grep -q "<release version=\"$version\"" "$metainfo" || fail "$metainfo: no release $version"
# The metadata names its screenshots by their path in the repository.
shots=$(sed -n 's|.*<image>@HARIX_WEB_SITE@\([^<]*\)</image>.*|\1|p' "$root/packaging/$app_id.metainfo.xml.in")
[ -n "$shots" ] || fail "the metadata names no screenshot"
for shot in $shots; do
  [ -f "$root/$shot" ] || fail "the metadata names $shot, which is not in the repository"
done

rm -f "$build/${package}_"*.deb
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$build/${package}_${version}_amd64.deb
[ -f "$deb" ] || { ls "$build"/*.deb; fail "cpack made no $deb"; }
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$deb: version is not $version"
dpkg-deb -f "$deb" Depends | grep -q libqt5widgets5 || fail "$deb: no dependencies found (shlibdeps)"
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | grep -v '^$' >"$work/contents"
# The icon that the desktop entry names, in every size the theme gets.
icon=$(sed -n 's/^Icon=//p' "$desktop")
for file in 48x48/apps/$icon.png 128x128/apps/$icon.png 256x256/apps/$icon.png scalable/apps/$icon.svg; do
  grep -qx "/usr/share/icons/hicolor/$file" "$work/contents" || fail "$deb: no icon $file"
done

# Folders of the package that exist before it is installed stay after it is purged.
: >"$work/existing-folders"
while read -r path; do
  if [ -d "$path" ]; then echo "$path" >>"$work/existing-folders"; fi
done <"$work/contents"

dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 == "ii" { print $2 }' | sort >"$work/before"
we_installed=yes
apt_get install -y -qq "$deb" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "apt-get could not install $deb"; }
installed || fail "$package is not installed after apt-get install"

# 1. The command line answers with CMake's version, and so does the window program.
[ "$(/usr/bin/harix-dump --version)" = "harix-dump $version" ] || fail "harix-dump --version: $(/usr/bin/harix-dump --version)"
[ "$(/usr/bin/harix-dumper --version)" = "harix-dumper $version" ] || fail "harix-dumper --version: $(/usr/bin/harix-dumper --version)"

# 2. The window starts offscreen and shows its title. The start-up
# benchmark's first-paint probe, preloaded into the installed program,
# reports the title once the window has been painted (bench/StartupProbe.cpp);
# the program runs with settings and data folders of its own, never root's.
probe=$work/first-paint-probe.so
# shellcheck disable=SC2046
g++ -std=c++17 -shared -fPIC -O1 -I"$root/bench" -o "$probe" "$root/bench/StartupProbe.cpp" $(pkg-config --cflags --libs Qt5Widgets)
mkdir -m 700 "$work/runtime"
if ! env XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    QT_QPA_PLATFORM=offscreen LD_PRELOAD="$probe" timeout 60 /usr/bin/harix-dumper >"$work/window.out" 2>"$work/window.err"; then
  cat "$work/window.out" "$work/window.err"
  fail "the window program did not run to its end"
fi
title=$(sed -n 's/^title //p' "$work/window.out")
case $title in
  "Harix Dumper"*) echo "package: the window shows \"$title\"" ;;
  *) cat "$work/window.out" "$work/window.err"; fail "the window's title is \"$title\"" ;;
esac

# 3. man finds both pages. Minimal Debian images may tell dpkg to leave
# manual pages out (path-exclude=/usr/share/man/... in /etc/dpkg/dpkg.cfg.d/);
# only then is a page missing after the install, and it is read from the
# package instead, after checking that the package holds it.
man_excluded() {
  cat /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/* 2>/dev/null | grep -q '^path-exclude=*/usr/share/man'
}
for page in harix-dumper harix-dump; do
  file=/usr/share/man/man1/$page.1
  grep -qx "$file" "$work/contents" || fail "$deb: no $file"
  if [ -f "$file" ]; then
    env -u MANPATH LC_ALL=C MANWIDTH=80 man -P cat "$page" >"$work/$page.txt" 2>"$work/man.err" ||
      { cat "$work/man.err"; fail "man $page failed"; }
  elif man_excluded; then
    echo "package: dpkg is set to leave out $file; reading the page from the package"
    [ -d "$work/deb" ] || dpkg-deb -x "$deb" "$work/deb"
    LC_ALL=C MANWIDTH=80 man -l -P cat "$work/deb$file" >"$work/$page.txt"
  else
    fail "$file was not installed"
  fi
  upper=$(echo "$page" | tr '[:lower:]' '[:upper:]')
  if ! grep -q "^$upper(1)" "$work/$page.txt" || ! grep -q "^ *$page  *- " "$work/$page.txt"; then
    cat "$work/$page.txt"
    fail "man $page did not print its page"
  fi
done

# Purge, and nothing of the package may be left.
apt_get remove --purge -y -qq "$package" >"$work/remove.log" 2>&1 ||
  { cat "$work/remove.log"; fail "apt-get could not remove $package"; }
! installed || fail "$package is still installed after the purge"
left=""
while read -r path; do
  if [ -d "$path" ]; then
    grep -qx "$path" "$work/existing-folders" || left="$left $path"
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left="$left $path"
  fi
done <"$work/contents"
[ -z "$left" ] || fail "left behind after the purge:$left"
echo "package: $(basename "$deb") built, installed, checked and purged"
