#!/usr/bin/env bash
# fresh_clone_test.sh SOURCE_ROOT: scripts/package.sh without arguments in a
# fresh copy of the source tree (no build/ folder) builds what it packages
# first and prints the package. The copy is built without the tests and
# benchmarks, unoptimised, to keep the test short; the package is checked by
# its contents (package_test.sh checks a package in full).
set -euo pipefail
src=$1
world=${NBCAPI_WORLD:?run inside run_in_world.sh}
fail() { echo "FAIL: $*" >&2; exit 1; }

clone=$world/clone
mkdir -p "$clone"
# The files of the source tree as they are (uncommitted changes included).
git -C "$src" ls-files -z -co --exclude-standard \
  | (cd "$src" && tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$clone"
[ ! -e "$clone/build" ] || fail "the copy holds a build folder"

set +e
deb=$(cd "$clone" && JOBS=${JOBS:-2} \
  NB_CONFIGURE_OPTIONS="-DBUILD_TESTING=OFF -DNB_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug" \
  scripts/package.sh 2> "$world/package.log")
rc=$?
set -e
[ "$rc" -eq 0 ] || fail "package.sh on a fresh copy: exit $rc: $(tail -20 "$world/package.log")"
[ "$deb" = "$clone/build/nbcapi_$(sed -n '1s/^nbcapi (\([^)]*\)).*/\1/p' "$clone/packaging/deb/changelog")_$(dpkg --print-architecture).deb" ] \
  || fail "printed '$deb'"
[ -f "$deb" ] || fail "no package at $deb"
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/konfigstart ./usr/bin/nbctl ./usr/bin/nbsim /jni/libNbCapi.so \
    ./usr/share/java/nbcapi.jar ./usr/share/nbcapi/System.jar; do
  grep -qF -- "$path" <<< "$contents" || fail "the package lacks $path"
done
echo ok
