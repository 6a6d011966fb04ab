# Turns a data file of known dumps (data/known/*.tsv, written by
# harix-known-list) into C++: a constant table of BuiltInDump rows, sorted as
# the file is, and the BuiltInKnownDumps over it. Runs at build time with
# CMake alone (cmake -P), so a cross build needs no tool of its own.
#
#   cmake -DIN=megadrive.tsv -DOUT=MdKnownDumps.cpp -DSYMBOL=mdBuiltInKnownDumps -P KnownDumpsTable.cmake
#
# Each line: size, CRC-32 (hex), bad (0/1), save size, then nine texts
# (sha1, serial keys, description, year, publisher, serial, slot, mapper,
# save type), separated by tabs. Lines starting with # are comments; the
# one "#version<TAB>V" names the list's version.
foreach(required IN ITEMS IN OUT SYMBOL)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "KnownDumpsTable.cmake: ${required} is not set")
  endif()
endforeach()

file(READ "${IN}" text)
string(REGEX MATCH "#version\t([^\n]*)\n" version_line "${text}")
if(NOT version_line)
  message(FATAL_ERROR "${IN}: no #version line")
endif()
set(version "${CMAKE_MATCH_1}")
if(NOT version MATCHES "^[0-9A-Za-z.+~-]+$")
  message(FATAL_ERROR "${IN}: version '${version}' is not a plain version")
endif()
# Comment lines go; a file without a final line break gets one.
string(REGEX REPLACE "#[^\n]*\n" "" text "${text}")
string(APPEND text "\n")
string(REGEX REPLACE "\n\n+" "\n" text "${text}")
string(REGEX REPLACE "^\n" "" text "${text}")
# C string literals: backslashes and quotes escaped; a question mark too, so
# that no two of them make a trigraph.
string(REPLACE "\\" "\\\\" text "${text}")
string(REPLACE "\"" "\\\"" text "${text}")
string(REPLACE "?" "\\?" text "${text}")
# The four numbers open each line; the texts follow in one literal per field.
string(REGEX REPLACE "([0-9]+)\t([0-9a-f]+)\t([01])\t([0-9]+)\t([^\n]*)\n" "    {\\1u, 0x\\2u, \\3, \\4u, \"\\5\"},\n"
       text "${text}")
string(REPLACE "\t" "\", \"" text "${text}")

file(WRITE "${OUT}.tmp"
  "// Generated from ${IN} by cmake/KnownDumpsTable.cmake: do not edit.\n"
  "#include \"core/BuiltInKnownDumps.h\"\n\n"
  "namespace {\n"
  "constexpr BuiltInDump rows[] = {\n"
  "${text}"
  "};\n\n"
  "// A line with too few fields would leave the last ones null: the build stops.\n"
  "constexpr bool everyFieldGiven()\n"
  "{\n"
  "    for (const BuiltInDump &row : rows) {\n"
  "        if (!row.saveType)\n"
  "            return false;\n"
  "    }\n"
  "    return true;\n"
  "}\n"
  "static_assert(everyFieldGiven(), \"${IN}: a line has too few fields\");\n"
  "}   // namespace\n\n"
  "extern const BuiltInKnownDumps ${SYMBOL};\n"
  "const BuiltInKnownDumps ${SYMBOL}(\"${version}\", rows, sizeof rows / sizeof rows[0]);\n")
file(RENAME "${OUT}.tmp" "${OUT}")
