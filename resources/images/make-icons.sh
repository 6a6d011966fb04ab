#!/bin/sh
# Draws the console icons (ImageMagick). The PNGs are committed; run this
# again only to change the drawings. The program icon, harix.png, is
# rendered from packaging/icons/io.github.harix.Dumper.svg by
# packaging/icons/make-icons.sh.
set -e
cd "$(dirname "$0")"
# A cartridge: dark shell, label area, grip lines, the console's short name.
cartridge() { # out shell-colour label-colour text text-colour
  convert -size 72x72 xc:none \
    -fill "$2" -draw "roundrectangle 8,6 63,67 6,6" \
    -fill "$2" -draw "rectangle 14,60 57,70" \
    -fill "$3" -draw "roundrectangle 14,14 57,46 3,3" \
    -stroke "#00000060" -strokewidth 2 -draw "line 18,52 53,52" -draw "line 18,57 53,57" \
    -stroke none -fill "$5" -font DejaVu-Sans-Bold -pointsize 19 -gravity center \
    -annotate +0-6 "$4" \
    -strip "$1"
}
cartridge md.png "#1d1d1f" "#d8262e" "MD" "#ffffff"
cartridge sms.png "#2a2a2e" "#e9e9ee" "SMS" "#1f4fa8"
