#!/bin/sh
# Draws the console icons and the program icon (ImageMagick). The PNGs are
# committed; run this again only to change the drawings.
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
# Program icon: a cartridge entering a drive, in the console colours.
convert -size 256x256 xc:none \
  -fill "#7092be" -draw "roundrectangle 16,120 239,232 22,22" \
  -fill "#1d2a3a" -draw "rectangle 56,136 199,150" \
  -fill "#1d1d1f" -draw "roundrectangle 70,20 185,150 12,12" \
  -fill "#d8262e" -draw "roundrectangle 84,36 171,100 6,6" \
  -fill "#3de07a" -draw "circle 206,206 206,196" \
  -fill white -font DejaVu-Sans-Bold -pointsize 40 -gravity north -annotate +0+46 "H" \
  -strip harix.png
