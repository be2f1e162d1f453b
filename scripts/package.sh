#!/usr/bin/env bash
# scripts/package.sh [BUILD_DIR [OUT_DIR]]: builds the Debian package
# OUT_DIR/nbcapi_VERSION_ARCH.deb (OUT_DIR default build/). Prints the
# package's path.
#
# Without BUILD_DIR it first builds what it packages, as a packaging command
# does: scripts/build.sh gcc (configuring build/gcc on a fresh clone, else
# bringing it up to date; its output goes to standard error). A BUILD_DIR
# given is packaged as it stands: the caller has built it.
#
# The build is installed into a staging tree under /usr, the Debian way
# (libNbCapi.so in /usr/lib/<multiarch>/jni, nbcapi.jar in /usr/share/java,
# the programs in /usr/bin, the catalogs in /usr/share/nbcapi); the staged
# copies are stripped, the manual pages compressed, and the dependencies on
# shared libraries computed by dpkg-shlibdeps.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ge 1 ]; then
  [ -f "$1/CMakeCache.txt" ] || { echo "package.sh: $1 is no build tree (scripts/build.sh gcc makes build/gcc)" >&2; exit 1; }
  build=$(cd "$1" && pwd)
else
  "$root/scripts/build.sh" gcc >&2
  build=$root/build/gcc
fi
out=${2:-$root/build}
meta=$root/packaging/deb
umask 022

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package.sh: no project version in $build/CMakeCache.txt" >&2; exit 1; }
changelog_version=$(sed -n '1s/^nbcapi (\([^)]*\)).*/\1/p' "$meta/changelog")
if [ "$changelog_version" != "$version" ]; then
  echo "package.sh: packaging/deb/changelog is at $changelog_version, the project at $version" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
maintainer=$(sed -n 's/^ -- \(.*>\)  .*/\1/p' "$meta/changelog" | head -1)

work=$(mktemp -d "${TMPDIR:-/tmp}/nbpkg-XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/nbcapi
mkdir -p "$stage"
chmod 0755 "$stage"
cmake --install "$build" --prefix "$stage/usr" > "$work/install.log"

# Programs and the library: stripped copies, as Debian ships them.
elf_files=()
while IFS= read -r -d '' f; do
  if [ "$(head -c 4 "$f")" = $'\x7fELF' ]; then elf_files+=("$f"); fi
done < <(find "$stage/usr" -type f -print0)
for f in "${elf_files[@]}"; do
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$f"
done
chmod 0644 "$stage"/usr/lib/*/jni/libNbCapi.so

gzip -9n "$stage"/usr/share/man/man1/*.1
doc=$stage/usr/share/doc/nbcapi
mkdir -p "$doc"
cp "$meta/copyright" "$doc/copyright"
gzip -9nc "$meta/changelog" > "$doc/changelog.gz"

# dpkg-shlibdeps reads debian/control of a source tree; a minimal one serves.
mkdir -p "$work/src/debian"
printf 'Source: nbcapi\n\nPackage: nbcapi\nArchitecture: any\n' > "$work/src/debian/control"
shlibs=$(cd "$work/src" && dpkg-shlibdeps -O "${elf_files[@]}" 2>"$work/shlibdeps.log" \
  | sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibs" ] || { cat "$work/shlibdeps.log" >&2; exit 1; }

mkdir -p "$stage/DEBIAN"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$stage/DEBIAN/md5sums"
installed_size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s|@VERSION@|$version|" -e "s|@ARCH@|$arch|" -e "s|@MAINTAINER@|$maintainer|" \
    -e "s|@INSTALLED_SIZE@|$installed_size|" -e "s|@SHLIBS_DEPENDS@|$shlibs|" \
    "$meta/control.in" > "$stage/DEBIAN/control"

mkdir -p "$out"
deb=$(cd "$out" && pwd)/nbcapi_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" > /dev/null
echo "$deb"
