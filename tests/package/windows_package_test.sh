#!/usr/bin/env bash
# windows_package_test.sh DIR: the Windows deliverables that
# scripts/package-windows.sh put into DIR: the two zips hold the library of
# their bitness and the rest, and the installer, run silently under Wine,
# puts the right library beside the configurator's runtime, keeps what it
# replaces and puts it back when uninstalled.
set -euo pipefail
dir=$(readlink -f "$1")
version=$(sed -n 's/^project(NbCapi VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
harness=$(cd "$(dirname "$0")/../support/wine" && pwd)
source "$harness/env.sh"
"$harness/start.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cases=0 failures=0
result() {  # NAME STATUS
  cases=$((cases + 1))
  if [ "$2" = 0 ]; then echo "ok $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
winpath() { echo "Z:${1//\//\\}"; }
# The bitness of a PE image from its header: 32, 64 or "".
bits_of() {
  /usr/bin/python3 - "$1" <<'PY'
import struct, sys
d = open(sys.argv[1], "rb").read(4096)
pe = struct.unpack_from("<I", d, 0x3C)[0] if d[:2] == b"MZ" else None
m = struct.unpack_from("<H", d, pe + 4)[0] if pe is not None and d[pe:pe + 4] == b"PE\0\0" else 0
print({0x14C: "32", 0x8664: "64"}.get(m, ""))
PY
}

# The zips: one folder each with the library of their bitness.
for bits in 32 64; do
  zip=$dir/nbcapi-$version-win$bits.zip
  rm -rf "$work/z$bits"; mkdir -p "$work/z$bits"
  status=0
  unzip -q "$zip" -d "$work/z$bits" || status=1
  top=$work/z$bits/nbcapi-$version-win$bits
  for f in NbCapi.dll konfigstart.exe messages.de.txt messages.en.txt COPYING.txt README.txt; do
    [ -f "$top/$f" ] || { echo "  $zip: no $f"; status=1; }
  done
  [ "$(ls "$top" | wc -l)" = 6 ] || { echo "  $zip: other files: $(ls "$top")"; status=1; }
  [ "$(bits_of "$top/NbCapi.dll")" = "$bits" ] || { echo "  NbCapi.dll is not $bits-bit"; status=1; }
  result "zip win$bits" $status
done

setup=$dir/nbcapi-$version-setup.exe
# /D= takes the rest of the command line unquoted, spaces and all, as a user
# types it; through cmd, since wine would quote an argument with a space.
install() { wine cmd /c "$(winpath "$setup") /S /D=$(winpath "$1")" </dev/null >/dev/null 2>&1; }
uninstall() {
  wine "$1/NbCapi-uninstall.exe" /S </dev/null >/dev/null 2>&1 || return 1
  # The uninstaller runs from a copy in the temporary folder and removes
  # itself last.
  for _ in $(seq 100); do [ -e "$1/NbCapi-uninstall.exe" ] || return 0; sleep 0.1; done
  return 1
}

# A configurator with its 32-bit runtime and a library and launcher of its
# own: the 32-bit library goes in, theirs are kept and come back.
conf="$work/Konfigurator Ä"
mkdir -p "$conf/JRE_1.3.1_09/bin"
touch "$conf/System.jar"
cp "$work/z32/nbcapi-$version-win32/konfigstart.exe" "$conf/JRE_1.3.1_09/bin/javaw.exe"
echo "their library" > "$conf/NbCapi.dll"
echo "their launcher" > "$conf/konfigstart.exe"
(cd "$conf" && find . -type f | sort | xargs md5sum) > "$work/before"
status=0
install "$conf" || status=1
cmp -s "$conf/NbCapi.dll" "$work/z32/nbcapi-$version-win32/NbCapi.dll" || { echo "  not the 32-bit library"; status=1; }
cmp -s "$conf/konfigstart.exe" "$work/z32/nbcapi-$version-win32/konfigstart.exe" || { echo "  not our launcher"; status=1; }
[ "$(cat "$conf/NbCapi.dll.bak" 2>/dev/null)" = "their library" ] || { echo "  their library not kept"; status=1; }
[ "$(cat "$conf/konfigstart.exe.bak" 2>/dev/null)" = "their launcher" ] || { echo "  their launcher not kept"; status=1; }
[ -f "$conf/messages.de.txt" ] && [ -f "$conf/messages.en.txt" ] || { echo "  no catalogs"; status=1; }
result "install beside a 32-bit runtime" $status
status=0
uninstall "$conf" || { echo "  the uninstaller did not finish"; status=1; }
(cd "$conf" && find . -type f | sort | xargs md5sum) > "$work/after"
diff "$work/before" "$work/after" || status=1
result "uninstall restores what was there" $status

# No runtime beside the configurator, a 64-bit Java installed: the 64-bit
# library; uninstalling leaves the folder as it was.
conf="$work/Neu"
mkdir -p "$conf" "$work/java64/bin"
touch "$conf/System.jar"
cp "$work/z64/nbcapi-$version-win64/konfigstart.exe" "$work/java64/bin/javaw.exe"
status=0
JAVA_HOME=$(winpath "$work/java64") install "$conf" || status=1
cmp -s "$conf/NbCapi.dll" "$work/z64/nbcapi-$version-win64/NbCapi.dll" || { echo "  not the 64-bit library"; status=1; }
[ ! -e "$conf/NbCapi.dll.bak" ] || { echo "  a backup of nothing"; status=1; }
result "install for an installed 64-bit Java" $status
status=0
uninstall "$conf" || status=1
[ "$(cd "$conf" && find . -type f)" = "./System.jar" ] || { echo "  left: $(cd "$conf" && find . -type f)"; status=1; }
result "uninstall removes everything it put there" $status

echo "$((cases - failures)) passed, $failures failed"
[ "$failures" = 0 ]
