#!/bin/sh
# Renders the program icon's PNG sizes from its drawing (rsvg-convert, from
# librsvg2-bin): 48, 128 and 256 pixels for the icon theme, and the 256-pixel
# one again as the window's own icon, so the menu and the window show the
# same picture. The PNGs are committed; run this again only after changing
# the drawing.
set -e
cd "$(dirname "$0")"
id=io.github.harix.Dumper
for size in 48 128 256; do
  mkdir -p "${size}x${size}"
  rsvg-convert --width "$size" --height "$size" "$id.svg" --output "${size}x${size}/$id.png"
done
cp "256x256/$id.png" ../../resources/images/harix.png
