#!/usr/bin/env bash
# scripts/cross-audio.sh ARCH: builds libsndfile and libsoxr for Windows
# (ARCH i686 or x86_64) from Debian's source packages, the same versions the
# Linux build links, as static libraries in build/audio/ARCH/{include,lib}.
# Only what wave files need: no external codecs (FLAC, Ogg, MP3), no OpenMP.
# libsoxr's sincosf is glibc's (scripts/cross-audio/sincosf.c says why).
# Kept between builds: a second run with the same sources does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:?usage: scripts/cross-audio.sh i686|x86_64}
root=$PWD
src=$root/build/audio/src
out=$root/build/audio/$arch
jobs=${JOBS:-$(nproc)}
toolchain=$root/cmake/mingw-$arch.cmake
stamp_text="$(sha1sum "$0" "$toolchain" "$root/cmake/mingw-common.cmake" \
  "$root"/scripts/cross-audio/*.c "$root"/scripts/cross-audio/glibc/*.h | sha1sum | cut -c1-40)"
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
  # Of glibc only the files of its x86 sincosf.
  if [ ! -d "$src/glibc-sincosf" ]; then
    echo "=== fetching glibc's sincosf from the glibc source package ==="
    rm -rf "$src/glibc-download" && mkdir "$src/glibc-download"
    (cd "$src/glibc-download" && apt-get source -qq --download-only glibc >/dev/null)
    tarball=$(ls "$src"/glibc-download/glibc_*.orig.tar.xz)
    top=$(basename "$tarball" .orig.tar.xz | tr _ -)
    mkdir "$src/glibc-sincosf.new"
    tar -xJf "$tarball" -C "$src/glibc-sincosf.new" --strip-components=1 \
      "$top/sysdeps/ieee754/flt-32/s_sincosf.c" "$top/sysdeps/ieee754/flt-32/s_sincosf.h" \
      "$top/sysdeps/ieee754/flt-32/math_config.h" "$top/sysdeps/x86/fpu/sincosf_poly.h" \
      "$top/sysdeps/x86/fpu/math-barriers.h" "$top/sysdeps/x86/fpu/s_sincosf_data.c" \
      "$top/sysdeps/generic/nan-high-order-bit.h"
    mv "$src/glibc-sincosf.new" "$src/glibc-sincosf"
    rm -rf "$src/glibc-download"
  fi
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

# glibc's sincosf, plain and with FMA as glibc builds it on x86_64, under the
# name libsoxr's calls are renamed to; added to libsoxr.a.
echo "=== glibc's sincosf for $arch ==="
glibc=$src/glibc-sincosf
cc=$arch-w64-mingw32-gcc-posix
flags=(-O2 -std=gnu11 -I"$root/scripts/cross-audio/glibc" -I"$glibc/sysdeps/x86/fpu"
       -I"$glibc/sysdeps/ieee754/flt-32" -I"$glibc/sysdeps/generic" -I"$glibc")
[ "$arch" = i686 ] && flags+=(-msse2 -mfpmath=sse)
objs=$out/build/sincosf
mkdir -p "$objs"
$cc "${flags[@]}" -DSINCOSF=nb_sincosf_sse2 -c "$glibc/sysdeps/ieee754/flt-32/s_sincosf.c" \
  -o "$objs/sincosf_sse2.o"
$cc "${flags[@]}" -mfma -mavx2 -DSINCOSF=nb_sincosf_fma \
  -c "$glibc/sysdeps/ieee754/flt-32/s_sincosf.c" -o "$objs/sincosf_fma.o"
$cc "${flags[@]}" -c "$glibc/sysdeps/x86/fpu/s_sincosf_data.c" -o "$objs/sincosf_data.o"
$cc "${flags[@]}" -c "$root/scripts/cross-audio/sincosf.c" -o "$objs/sincosf_choice.o"
prefix=$([ "$arch" = i686 ] && echo _ || true)
$arch-w64-mingw32-objcopy --redefine-sym "${prefix}sincosf=${prefix}nb_soxr_sincosf" \
  "$out/lib/libsoxr.a"
$arch-w64-mingw32-ar rs "$out/lib/libsoxr.a" "$objs"/*.o 2>/dev/null
rm -rf "$out/build"
echo "$stamp_text" > "$out/stamp"
