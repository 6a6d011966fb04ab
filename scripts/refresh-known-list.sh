#!/bin/sh
# Refreshes the built-in lists of known dumps (data/known/) from the software
# lists in Debian's mame-data package (MAME's hash files, licence CC0-1.0).
# The package is downloaded with apt-get and unpacked in a temporary folder,
# never installed. The programs take the new data at their next build.
#
#   scripts/refresh-known-list.sh [BUILD_DIR]
#
# BUILD_DIR: a configured build of this project (default: build), where the
# converter harix-known-list is built (-j2).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
data="$here/data/known"

if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "refresh-known-list: $build is no configured build (cmake -S . -B $build first)" >&2
    exit 2
fi
cmake --build "$build" --target harix-known-list -j2 >/dev/null
tool="$build/tools/harix-known-list"

work=$(mktemp -d)
# apt downloads as its own user where it can reach the folder.
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download mame-data >/dev/null)
deb=$(ls "$work"/mame-data_*.deb)
dpkg-deb -x "$deb" "$work/root"
package_version=$(dpkg-deb -f "$deb" Version)
# "0.251+dfsg.1-1" is MAME 0.251's lists.
version=${package_version%%+*}
version=${version%%-*}
hash="$work/root/usr/share/games/mame/hash"
for list in megadriv sms; do
    if ! head -n 5 "$hash/$list.xml" | grep -q 'license:CC0-1.0'; then
        echo "refresh-known-list: $list.xml no longer states license:CC0-1.0; not taken" >&2
        exit 1
    fi
done

mkdir -p "$data"
md=$("$tool" "$hash/megadriv.xml" "$version" "$data/megadrive.tsv")
sms=$("$tool" "$hash/sms.xml" "$version" "$data/sms.tsv")

cat >"$data/SOURCE" <<NOTE
Built-in lists of known dumps
=============================

megadrive.tsv and sms.tsv are made by scripts/refresh-known-list.sh from the
software lists hash/megadriv.xml and hash/sms.xml of Debian's package
mame-data $package_version (MAME $version). Each list states its licence in
its header: license:CC0-1.0 (Creative Commons Zero 1.0, public domain
dedication); the data taken from them is under the same terms.

Kept: every entry whose ROM is one chip, read as it is, so that the list's
CRC-32 and SHA-1 are those of the whole image a dumper reads. Left out:
entries of several chips (the list hashes each chip, never the whole image),
entries of one chip that the list loads swapped, interleaved or at an offset
(its hashes are not those of the image as the cartridge bus shows it), and
entries without a dump.

$md
$sms
NOTE
echo "$md"
echo "$sms"
