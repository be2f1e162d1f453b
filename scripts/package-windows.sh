#!/usr/bin/env bash
# scripts/package-windows.sh [OUT]: the Windows deliverables from build/win32
# and build/win64 (built first when missing):
#   OUT/nbcapi-VERSION-win32.zip, OUT/nbcapi-VERSION-win64.zip
#       NbCapi.dll, konfigstart.exe, the message catalogs, COPYING.txt and
#       README.txt of that bitness, in a folder nbcapi-VERSION-winNN/
#   OUT/nbcapi-VERSION-setup.exe
#       the installer (packaging/windows/installer.nsi), with both DLLs
# OUT defaults to build/.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mkdir -p "${1:-build}" && cd "${1:-build}" && pwd)
version=$(sed -n 's/^project(NbCapi VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

for bits in 32 64; do
  kind=win$bits
  [ -f "build/$kind/nbcapi/jni/NbCapi.dll" ] && [ -f "build/$kind/launcher/konfigstart.exe" ] ||
    scripts/build.sh "$kind"
  dir=$stage/$kind/nbcapi-$version-$kind
  mkdir -p "$dir"
  cp "build/$kind/nbcapi/jni/NbCapi.dll" "build/$kind/launcher/konfigstart.exe" "$dir/"
  cp nbcapi/common/catalogs/messages.de.txt nbcapi/common/catalogs/messages.en.txt "$dir/"
  # Text files with the line ends Windows' editors expect.
  sed 's/$/\r/' COPYING > "$dir/COPYING.txt"
  sed 's/$/\r/' packaging/windows/README.txt > "$dir/README.txt"
  rm -f "$out/nbcapi-$version-$kind.zip"
  (cd "$stage/$kind" && zip -q -X -r "$out/nbcapi-$version-$kind.zip" "nbcapi-$version-$kind")
  echo "$out/nbcapi-$version-$kind.zip"
done

makensis -V2 -DVERSION="$version" -DOUTFILE="$out/nbcapi-$version-setup.exe" \
  -DWIN32DIR="$stage/win32/nbcapi-$version-win32" -DWIN64DIR="$stage/win64/nbcapi-$version-win64" \
  packaging/windows/installer.nsi | grep -v 'Insecure filename' || true
[ -f "$out/nbcapi-$version-setup.exe" ]
echo "$out/nbcapi-$version-setup.exe"
