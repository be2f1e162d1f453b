#!/usr/bin/env bash
# scripts/cross-audio.sh ARCH: builds libsndfile and libsoxr for Windows
# (ARCH i686 or x86_64) from Debian's source packages, the same versions the
# Linux build links, as static libraries in build/audio/ARCH/{include,lib}.
# Only what wave files need: no external codecs (FLAC, Ogg, MP3), no OpenMP.
# Kept between builds: a second run with the same sources does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:?usage: scripts/cross-audio.sh i686|x86_64}
root=$PWD
src=$root/build/audio/src
out=$root/build/audio/$arch
jobs=${JOBS:-$(nproc)}
toolchain=$root/cmake/mingw-$arch.cmake
stamp_text="$(sha1sum "$0" "$toolchain" "$root/cmake/mingw-common.cmake" | cut -c1-40)"
if [ -f "$out/stamp" ] && [ "$(cat "$out/stamp")" = "$stamp_text" ]; then
  exit 0
fi

# The source packages, unpacked with Debian's patches (deb-src line of
# scripts/install-deps.sh).
mkdir -p "$src"
(
  cd "$src"
  exec 9>"$src/.lock"
  flock 9
  for pkg in libsndfile libsoxr; do
    if ! ls -d "$src/$pkg"-*/ >/dev/null 2>&1; then
      echo "=== fetching the $pkg source package ==="
      apt-get source -qq "$pkg" >/dev/null
    fi
  done
)
sndfile_dir=$(ls -d "$src"/libsndfile-*/ | head -1)
soxr_dir=$(ls -d "$src"/libsoxr-*/ | head -1)

rm -rf "$out"
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX="$out" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF)
echo "=== libsndfile for $arch ==="
cmake -S "$sndfile_dir" -B "$out/build/sndfile" "${common[@]}" \
  -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
  -DENABLE_CPACK=OFF -DENABLE_PACKAGE_CONFIG=OFF -DINSTALL_PKGCONFIG_MODULE=OFF -Wno-dev >/dev/null 2>&1
cmake --build "$out/build/sndfile" -j "$jobs" >/dev/null
cmake --install "$out/build/sndfile" >/dev/null
echo "=== libsoxr for $arch ==="
cmake -S "$soxr_dir" -B "$out/build/soxr" "${common[@]}" \
  -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF \
  -DWITH_DEV_TRACE=OFF -Wno-dev >/dev/null 2>&1
cmake --build "$out/build/soxr" -j "$jobs" >/dev/null
cmake --install "$out/build/soxr" >/dev/null
rm -rf "$out/build"
echo "$stamp_text" > "$out/stamp"
