#!/bin/sh
# Writes the fuzz targets' seed corpus: a few small synthetic images and
# lists of known dumps (no game data), kept in the repository. Run again only
# to change them.
set -e
corpus=$(cd "$(dirname "$0")" && pwd)/corpus
md=$corpus/megadrive
sms=$corpus/mastersystem
dat=$corpus/knowndumps
sl=$corpus/softwarelist
rm -rf "$md" "$sms" "$dat" "$sl"
mkdir -p "$md" "$sms" "$dat" "$sl"

# put FILE OFFSET TEXT: TEXT (printf escapes) over FILE's bytes at OFFSET
put() { printf "$3" | dd of="$1" bs=1 seek=$(($2)) conv=notrunc status=none; }
# word16 VALUE ORDER: two bytes of VALUE as printf escapes, "be" or "le"
word16() {
  hi=$(printf '\\%03o' $(($1 >> 8)))
  lo=$(printf '\\%03o' $(($1 & 255)))
  if [ "$2" = be ]; then printf '%s%s' "$hi" "$lo"; else printf '%s%s' "$lo" "$hi"; fi
}
# The sums, modulo 65536: of big-endian words from 0x200 to the end; of bytes in [FROM, TO)
md_sum() { od -An -v -tu1 -j 512 "$1" | awk '{ for (i = 1; i <= NF; i++) { s += (n++ % 2) ? $i : $i * 256 } } END { print s % 65536 }'; }
byte_sum() { od -An -v -tu1 -j $(($2)) -N $(($3 - $2)) "$1" | awk '{ for (i = 1; i <= NF; i++) s += $i } END { print s % 65536 }'; }

# md_image FILE LENGTH: a Mega Drive header with a matching checksum
md_image() {
  head -c $(($2)) /dev/zero >"$1"
  put "$1" 0x100 'SEGA MEGA DRIVE (C)HRX 2024.JAN '
  put "$1" 0x120 'HARIX FUZZ SEED\0\0\0'
  put "$1" 0x150 '\203\156\203\212\203\130  OVERSEAS\tTITLE\177'
  put "$1" 0x180 'GM 00000000-00'
  put "$1" 0x190 'J               '
  put "$1" 0x1A0 '\0\0\0\0\0\0\002\017\0\040\0\0\0\040\377\377RA\370\040'
  put "$1" 0x1F0 'JUE'
  if [ $(($2)) -gt 512 ]; then
    put "$1" 0x200 'harix fuzz body!'
    truncate -s $(($2)) "$1"
    put "$1" 0x18E "$(word16 "$(md_sum "$1")" be)"
  fi
}
md_image "$md/header-0x210.bin" 0x210
md_image "$md/header-0x201.bin" 0x201
md_image "$md/header-0x200.bin" 0x200
md_image "$md/cut-0x1ff.bin" 0x1FF
md_image "$md/not-sega.bin" 0x200
put "$md/not-sega.bin" 0x100 'SEGB'
printf '  A\0\0 B \001\177\203\156  ' >"$md/text.bin"

# sms_image FILE LENGTH OFFSET SIZECODE: a header at OFFSET with a matching checksum
sms_image() {
  head -c $(($2)) /dev/zero >"$1"
  put "$1" 0 '\363\355\126\303harix'
  put "$1" $(($3 - 0x10)) 'harix fuzz seed!'
  put "$1" "$3" 'TMR SEGA\377\377\0\0\064\022\001'
  put "$1" $(($3 + 0xF)) "$(printf '\\%03o' $((0x40 | $4)))"
  put "$1" $(($3 + 0xA)) "$(word16 "$(byte_sum "$1" 0 "$3")" le)"
}
sms_image "$sms/header-0x1ff0.bin" 0x2000 0x1FF0 0xA
sms_image "$sms/header-0x3ff0.bin" 0x4000 0x3FF0 0xB
sms_image "$sms/header-0x7ff0.bin" 0x8000 0x7FF0 0xC
# A Codemasters header alone: 16 banks, a date, checksum 0x1234 and 0x10000 minus it
printf '\020\044\001\224\023\105\064\022\314\355\000\000\000\000\000\000' >"$sms/codemasters-header.bin"

# Lists of known dumps: a tiny one, one with SHA-1s, a <machine> and a DTD
# with an entity, and one with an unclosed element.
cat >"$dat/tiny.dat" <<'EOF'
<?xml version="1.0"?>
<datafile><header><name>Seed</name><version>1</version></header>
<game name="Alpha"><description>Alpha</description><rom name="a.bin" size="262144" crc="89ABCDEF"/></game>
</datafile>
EOF
cat >"$dat/sha1.dat" <<'EOF'
<datafile>
<game name="Beta"><rom name="b1.bin" size="131072" crc="abcd" md5="00112233445566778899aabbccddeeff" sha1="0123456789abcdef0123456789ABCDEF01234567"/>
<rom name="b2.bin" size="16" crc="0" sha1="ffffffffffffffffffffffffffffffffffffffff"/><rom name="b3.bin" size="16" status="nodump"/></game>
<machine><rom name="c.bin" size="262144" crc="89abcdef"/><description>Gamma</description></machine>
</datafile>
EOF
cat >"$dat/doctype.dat" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE datafile [<!ENTITY co "Harix &amp; Co">]>
<datafile><header><name>&co;</name></header><machine name="&#x44;elta &lt;1&gt;"><rom name="d" size="1" crc="1"/></machine></datafile>
EOF
cat >"$dat/baddump.dat" <<'EOF'
<?xml version="1.0"?>
<datafile>
<game name="Bad"><rom name="b" size="1" crc="1" status="baddump" sha1="0101010101010101010101010101010101010101"/></game>
<game name="Other"><rom name="o" size="1" crc="1" sha1="0202020202020202020202020202020202020202"/></game>
<game name="Good"><rom name="g" size="1" crc="1" sha1="0101010101010101010101010101010101010101"/></game>
<game name="Bad only"><rom name="bo" size="131072" crc="abcd" status="baddump"/></game>
</datafile>
EOF
cat >"$dat/malformed.dat" <<'EOF'
<datafile>
<game name="Epsilon">
<rom name="e.bin" size="1024" crc="12345678"/>
</datafile>
EOF

# Software lists (synthetic entries): one of each kind an entry may be.
cat >"$sl/boards.xml" <<'EOF'
<?xml version="1.0"?>
<!DOCTYPE softwarelist SYSTEM "softwarelist.dtd">
<softwarelist name="megadriv" description="Seed cartridges">
<software name="plain"><description>Plain (Europe)</description><year>1991</year><publisher>Harix</publisher>
<info name="serial" value="MK-1079-50, T-81096 (USA)"/>
<part name="cart" interface="megadriv_cart"><feature name="slot" value="rom_sram"/>
<dataarea name="rom" width="16" endianness="big" size="262144"><rom name="p.bin" size="262144" crc="89abcdef" sha1="0123456789abcdef0123456789abcdef01234567"/></dataarea>
<dataarea name="sram" size="16384"></dataarea></part></software>
<software name="eep"><description>Eeprom</description><part name="cart" interface="megadriv_cart">
<feature name="slot" value="rom_eeprom"/><feature name="ic2" value="X24C01P"/>
<dataarea name="rom" width="16" size="0x20000"><rom name="e.bin" size="131072" crc="1" status="baddump"/></dataarea></part></software>
<software name="two"><description>Two chips</description><part name="cart" interface="megadriv_cart">
<dataarea name="rom" width="16" size="524288"><rom name="a" size="262144" crc="2" offset="0"/><rom name="b" size="262144" crc="3" offset="0x40000"/></dataarea></part></software>
<software name="swap"><description>Swapped</description><part name="cart" interface="megadriv_cart">
<dataarea name="rom" width="16" size="1024"><rom name="s" size="1024" crc="4" loadflag="load16_word_swap"/></dataarea></part></software>
</softwarelist>
EOF
cat >"$sl/sms.xml" <<'EOF'
<?xml version="1.0"?>
<softwarelist name="sms" description="Seed SMS">
<software name="cm"><description>Codemasters (Europe, v1)</description><info name="serial" value="7008, 027.420"/>
<part name="cart" interface="sms_cart"><feature name="slot" value="codemasters"/>
<dataarea name="rom" size="0x40000"><rom name="c.sms" size="262144" crc="abcd1234" offset="000000"/></dataarea>
<dataarea name="ram" size="0x2000"></dataarea></part></software>
<software name="none"><description>Undumped</description><part name="cart" interface="sms_cart">
<dataarea name="rom" size="32768"><rom name="u" size="32768" status="nodump"/></dataarea></part></software>
</softwarelist>
EOF
