#!/usr/bin/env bash
# Makes the Windows download from a Windows build: a folder with the two
# programs and exactly the DLLs and plugins they need (what windeployqt
# gathers: the Qt DLLs they link, platforms/qwindows.dll, the compiler's
# runtime DLLs, and whatever those link in turn), that folder zipped, and an
# installer made with NSIS (harix-dumper.nsi).
# Every DLL is found by reading the imports (x86_64-w64-mingw32-objdump -p)
# of the programs and of what is copied, so a DLL that a new link brings in
# is shipped, and one that nothing imports is not.
# Usage: make-download.sh BUILD_DIR QT_DIR OUT_DIR
#   makes OUT_DIR/harix-dumper-VERSION-windows-x64/, its .zip and
#   OUT_DIR/harix-dumper-VERSION-windows-x64-setup.exe
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 BUILD_DIR QT_DIR OUT_DIR" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$1 qt=$2 out=$3
objdump=x86_64-w64-mingw32-objdump
strip=x86_64-w64-mingw32-strip

fail() {
  echo "make-download: $*" >&2
  exit 1
}

version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || fail "no version in project() of CMakeLists.txt"
name=harix-dumper-$version-windows-x64
folder=$out/$name
for program in harix-dumper.exe harix-dump.exe; do
  [ -f "$build/$program" ] || fail "$build/$program is not built"
done
[ -f "$qt/plugins/platforms/qwindows.dll" ] || fail "$qt is no Qt for Windows (no plugins/platforms/qwindows.dll)"

rm -rf "$folder" "$out/$name.zip" "$out/$name-setup.exe"
mkdir -p "$folder/platforms"
cp "$build/harix-dumper.exe" "$build/harix-dump.exe" "$folder/"
# The window's platform: Qt loads it from platforms/ beside the program.
cp "$qt/plugins/platforms/qwindows.dll" "$folder/platforms/"

imports() {
  "$objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p'
}
# The file in Qt's bin/ (Qt's DLLs and the compiler's runtime) that a DLL
# name stands for, matched without regard to case as Windows does; empty
# for a DLL of the system.
shipped_dll() {
  find "$qt/bin" -maxdepth 1 -iname "$1" -print -quit
}

# Every import of every file, followed until nothing new comes in.
queue=("$folder/harix-dumper.exe" "$folder/harix-dump.exe" "$folder/platforms/qwindows.dll")
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  while read -r dll; do
    source=$(shipped_dll "$dll")
    [ -n "$source" ] || continue
    target=$folder/$(basename "$source")
    if [ ! -f "$target" ]; then
      cp "$source" "$target"
      queue+=("$target")
    fi
  done < <(imports "$file")
done
# The programs carry no symbols, and the compiler's runtime DLLs no
# debugging sections (libstdc++-6.dll shrinks from 23 to 2 MB); Qt's DLLs
# come as built.
"$strip" "$folder/harix-dumper.exe" "$folder/harix-dump.exe"
for dll in "$folder"/lib*.dll; do
  "$strip" --strip-debug "$dll"
done

# Nothing missing: each import is shipped or a DLL of Windows itself (not
# one of Qt's or the compiler's). Nothing extra: each shipped DLL is
# imported by something shipped, or is the platform plugin.
all_imports=$(for f in "$folder"/*.exe "$folder"/*.dll "$folder"/platforms/*.dll; do imports "$f"; done | sort -fu)
while read -r dll; do
  if [ -n "$(shipped_dll "$dll")" ] && [ ! -f "$folder/$(basename "$(shipped_dll "$dll")")" ]; then
    fail "$dll is imported but not shipped"
  fi
done <<<"$all_imports"
for f in "$folder"/*.dll; do
  grep -qix "$(basename "$f")" <<<"$all_imports" || fail "$(basename "$f") is shipped but nothing imports it"
done

(cd "$out" && find "$name" -type f | LC_ALL=C sort | zip -q -X "$name.zip" -@)

# The installer installs and removes exactly the files of the folder.
list=$out/$name-files.nsh
{
  echo "; Made by make-download.sh from $name/: the files that the installer installs and removes."
  echo "!macro HARIX_INSTALL_FILES"
  (cd "$folder" && find . -type f | LC_ALL=C sort) | while read -r f; do
    f=${f#./}
    dir=$(dirname "$f")
    if [ "$dir" = . ]; then
      echo "  SetOutPath \"\$INSTDIR\""
    else
      echo "  SetOutPath \"\$INSTDIR\\${dir//\//\\}\""
    fi
    echo "  File \"$folder/$f\""
  done
  echo "!macroend"
  echo "!macro HARIX_REMOVE_FILES"
  (cd "$folder" && find . -type f | LC_ALL=C sort) | while read -r f; do
    f=${f#./}
    echo "  Delete \"\$INSTDIR\\${f//\//\\}\""
  done
  (cd "$folder" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | while read -r d; do
    d=${d#./}
    echo "  RMDir \"\$INSTDIR\\${d//\//\\}\""
  done
  echo "!macroend"
} >"$list"
makensis -V2 -NOCD -DVERSION="$version" -DFILES="$list" -DOUTFILE="$out/$name-setup.exe" "$here/harix-dumper.nsi" ||
  fail "makensis failed"
rm -f "$list"

echo "make-download: $folder/ ($(find "$folder" -type f | wc -l) files), $name.zip, $name-setup.exe"
