#!/bin/sh
# Builds the Debian packages from a Release build (no sanitizers, no
# benchmarks, GCC's warnings as errors, prefix /usr, and no flags of its
# own: the hardening flags
# come from the build itself, as they do for any release build): one
# package per CPack component, harix-dumper (the window program),
# harix-dump (the command line) and harix-emu (the emulated dumper and
# harix-mkcart). Validates the desktop entry and the AppStream metadata,
# checks each package's contents and dependencies, runs lintian on them
# (any error or warning fails), installs them with apt-get and checks what a
# user gets: both front ends answer --version with CMake's version, the
# window starts (offscreen) and shows its title, and every manual page is
# found by man. Then purges the packages and checks that none of their
# files is left.
# The machine is left as it was found, also when a check fails: the packages
# and anything apt-get pulled in with them are purged on every exit.
# apt-get and dpkg run as root: through sudo for any other user, as in
# scripts/install-deps.sh.
# Usage: .ci/package.sh BUILD_DIR
set -e
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
packages="harix-dumper harix-dump harix-emu"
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
  dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null | grep -q '^[ihr][^n]'
}
for package in $packages; do
  if installed "$package"; then
    fail "$package is installed already; remove it (apt-get remove --purge $package) and run again"
  fi
done

work=$(mktemp -d)
we_installed=no
cleanup() {
  status=$?
  trap - EXIT
  if [ "$we_installed" = yes ]; then
    ours=""
    for package in $packages; do
      if installed "$package"; then ours="$ours $package"; fi
    done
    if [ -n "$ours" ]; then
      # shellcheck disable=SC2086
      apt_get remove --purge -y -qq $ours >/dev/null 2>&1 ||
        $sudo dpkg --purge $ours >/dev/null 2>&1 || true
    fi
    # Whatever the install pulled in besides the packages.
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

# The one version, from project() in the top CMakeLists.txt; the packages'
# version adds the Debian revision of the changelog's latest entry, which
# must be for that version.
version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || fail "no version in project() of CMakeLists.txt"
changelog=$root/packaging/debian/changelog
deb_version=$(dpkg-parsechangelog -l "$changelog" -S Version)
case $deb_version in
  "$version"-[0-9]*) ;;
  *) fail "packaging/debian/changelog: the latest entry is for $deb_version, not for $version" ;;
esac
arch=$(dpkg --print-architecture)

# The changelog's date for every time stamp, as dpkg-buildpackage sets it.
# No compiler or linker flags are given: the hardening flags are the
# build's own (HARIX_HARDENING), and lintian below checks that they are
# there, as it would for a package made by a plain cmake and cpack.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$changelog" -S Timestamp)
export SOURCE_DATE_EPOCH

# Only the installed programs are built, and installing does not build
# everything else first (CMAKE_SKIP_INSTALL_ALL_DEPENDENCY), so cpack
# packages what was built here and builds no tests.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DHARIX_SANITIZE= -DHARIX_BENCH=OFF \
  -DHARIX_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j2 --target harix-dumper harix-dump harix-dump-completion harix-emu harix-mkcart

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

for package in $packages; do
  rm -f "$build/${package}_"*.deb
done
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
debs=""
for package in $packages; do
  deb=$build/${package}_${deb_version}_$arch.deb
  [ -f "$deb" ] || { ls "$build"/*.deb; fail "cpack made no $deb"; }
  debs="$debs $deb"
  [ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "$deb: the package is not called $package"
  [ "$(dpkg-deb -f "$deb" Version)" = "$deb_version" ] || fail "$deb: version is not $deb_version"
  dpkg-deb -f "$deb" Depends >"$work/$package.depends"
  dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | grep -v '^$' >"$work/$package.contents"
  mkdir -p "$work/deb/$package"
  dpkg-deb -x "$deb" "$work/deb/$package"
done
cat "$work"/*.contents | sort -u >"$work/contents"
# No file is in two packages.
find "$work/deb" -mindepth 2 ! -type d | sed "s|^$work/deb/[^/]*||" | sort | uniq -d >"$work/shared"
[ ! -s "$work/shared" ] || fail "in more than one package: $(tr '\n' ' ' <"$work/shared")"

# What each package holds.
has() {
  grep -qx "$2" "$work/$1.contents" || fail "$1: no $2"
}
icon=$(sed -n 's/^Icon=//p' "$desktop")
for file in /usr/bin/harix-dumper /usr/share/applications/$app_id.desktop /usr/share/metainfo/$app_id.metainfo.xml \
    /usr/share/icons/hicolor/48x48/apps/$icon.png /usr/share/icons/hicolor/128x128/apps/$icon.png \
    /usr/share/icons/hicolor/256x256/apps/$icon.png /usr/share/icons/hicolor/scalable/apps/$icon.svg; do
  has harix-dumper "$file"
done
has harix-dump /usr/bin/harix-dump
has harix-dump /usr/share/bash-completion/completions/harix-dump
has harix-dump /usr/share/zsh/vendor-completions/_harix-dump
has harix-dump /usr/share/fish/vendor_completions.d/harix-dump.fish
has harix-emu /usr/bin/harix-emu
has harix-emu /usr/bin/harix-mkcart
pages="harix-dumper:harix-dumper harix-dump:harix-dump harix-emu:harix-emu harix-mkcart:harix-emu"
for entry in $pages; do
  has "${entry#*:}" "/usr/share/man/man1/${entry%%:*}.1.gz"
done
# Each package's copyright (machine-readable) and changelog, whose latest
# entry is the package's version.
for package in $packages; do
  doc=$work/deb/$package/usr/share/doc/$package
  head -n 1 "$doc/copyright" 2>/dev/null | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$package: no machine-readable /usr/share/doc/$package/copyright"
  gzip -dc "$doc/changelog.Debian.gz" >"$work/$package.changelog" 2>/dev/null ||
    fail "$package: no /usr/share/doc/$package/changelog.Debian.gz"
  [ "$(dpkg-parsechangelog -l "$work/$package.changelog" -S Version)" = "$deb_version" ] ||
    fail "$package: the changelog's latest entry is not $deb_version"
done

# Dependencies, found by dpkg-shlibdeps: the window needs the widgets; the
# command line needs QtCore and nothing of a graphical environment; the
# emulated dumper needs FUSE.
grep -q libqt5widgets5 "$work/harix-dumper.depends" || fail "harix-dumper: no dependency on libqt5widgets5 (shlibdeps)"
dpkg-deb -f "$build/harix-dumper_${deb_version}_$arch.deb" Recommends | grep -qw harix-dump ||
  fail "harix-dumper: does not recommend harix-dump"
grep -q libqt5core5a "$work/harix-dump.depends" || fail "harix-dump: no dependency on libqt5core5a (shlibdeps)"
if grep -E 'libqt5(widgets|gui|dbus|network)|libx|libgl|libegl|libwayland|libfontconfig|libfreetype' "$work/harix-dump.depends"; then
  fail "harix-dump depends on a graphical library"
fi
grep -q libfuse3 "$work/harix-emu.depends" || fail "harix-emu: no dependency on libfuse3 (shlibdeps)"
grep -qw fuse3 "$work/harix-emu.depends" || fail "harix-emu: no dependency on fuse3"
if grep -E 'libqt5' "$work/harix-emu.depends"; then
  fail "harix-emu depends on Qt"
fi

# lintian on the three packages together: errors (E:) and warnings (W:)
# fail; information (I:) and pedantic (P:) tags are shown.
# shellcheck disable=SC2086
lintian --fail-on none --display-info --pedantic $debs >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian did not run"; }
cat "$work/lintian.log"
if grep -q '^[EW]: ' "$work/lintian.log"; then
  fail "lintian found errors or warnings"
fi
# The hardening tags fail at any level (bindnow and fortify are only
# information); lintian does not look for the stack protector, so that is
# checked here: every program calls __stack_chk_fail.
if grep -q ' hardening-no-' "$work/lintian.log"; then
  fail "lintian found programs built without the hardening flags"
fi
for program in "$work"/deb/*/usr/bin/*; do
  readelf -W --dyn-syms "$program" | grep -q ' __stack_chk_fail@' ||
    fail "${program#"$work"/deb/}: built without the stack protector"
done
echo "package: lintian found no errors, warnings or hardening tags"

# Folders of the packages that exist before they are installed stay after they are purged.
: >"$work/existing-folders"
while read -r path; do
  if [ -d "$path" ]; then echo "$path" >>"$work/existing-folders"; fi
done <"$work/contents"

dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 == "ii" { print $2 }' | sort >"$work/before"
we_installed=yes
# shellcheck disable=SC2086
apt_get install -y -qq $debs >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "apt-get could not install$debs"; }
for package in $packages; do
  installed "$package" || fail "$package is not installed after apt-get install"
done

# 1. The command line answers with CMake's version, and so does the window
# program; harix-mkcart writes an image, harix-emu answers --help.
[ "$(/usr/bin/harix-dump --version)" = "harix-dump $version" ] || fail "harix-dump --version: $(/usr/bin/harix-dump --version)"
[ "$(/usr/bin/harix-dumper --version)" = "harix-dumper $version" ] || fail "harix-dumper --version: $(/usr/bin/harix-dumper --version)"
/usr/bin/harix-mkcart --console md --size 64K "$work/cart.md" || fail "harix-mkcart failed"
[ "$(stat -c %s "$work/cart.md")" -eq 65536 ] || fail "harix-mkcart wrote no 64 KiB image"
/usr/bin/harix-emu --help | grep -q '^Usage: harix-emu ' || fail "harix-emu --help printed no usage"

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

# 3. man finds every page. Minimal Debian images may tell dpkg to leave
# manual pages out (path-exclude=/usr/share/man/... in /etc/dpkg/dpkg.cfg.d/);
# only then is a page missing after the install, and it is read from the
# package instead (its presence there was checked above).
man_excluded() {
  cat /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/* 2>/dev/null | grep -q '^path-exclude=*/usr/share/man'
}
for entry in $pages; do
  page=${entry%%:*}
  file=/usr/share/man/man1/$page.1.gz
  if [ -f "$file" ]; then
    env -u MANPATH LC_ALL=C MANWIDTH=80 man -P cat "$page" >"$work/$page.txt" 2>"$work/man.err" ||
      { cat "$work/man.err"; fail "man $page failed"; }
  elif man_excluded; then
    echo "package: dpkg is set to leave out $file; reading the page from the package"
    LC_ALL=C MANWIDTH=80 man -l -P cat "$work/deb/${entry#*:}$file" >"$work/$page.txt"
  else
    fail "$file was not installed"
  fi
  upper=$(echo "$page" | tr '[:lower:]' '[:upper:]')
  if ! grep -q "^$upper(1)" "$work/$page.txt" || ! grep -q "^ *$page  *- " "$work/$page.txt"; then
    cat "$work/$page.txt"
    fail "man $page did not print its page"
  fi
done

# Purge, and nothing of the packages may be left.
# shellcheck disable=SC2086
apt_get remove --purge -y -qq $packages >"$work/remove.log" 2>&1 ||
  { cat "$work/remove.log"; fail "apt-get could not remove $packages"; }
for package in $packages; do
  ! installed "$package" || fail "$package is still installed after the purge"
done
left=""
while read -r path; do
  if [ -d "$path" ]; then
    grep -qx "$path" "$work/existing-folders" || left="$left $path"
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left="$left $path"
  fi
done <"$work/contents"
[ -z "$left" ] || fail "left behind after the purge:$left"
for deb in $debs; do
  echo "package: $(basename "$deb") built, checked by lintian, installed, checked and purged"
done
