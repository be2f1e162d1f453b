#!/usr/bin/env bash
# package_test.sh BUILD JNI_DIR STANDIN_JAR: builds the Debian package from
# BUILD into the private world (never installed on this machine), checks it
# with lintian and by its contents, extracts it and runs a configurator
# written elsewhere through the extracted konfigstart.
set -euo pipefail
build=$1 jni_dir=$2 jar=$3
here=$(cd "$(dirname "$0")" && pwd)
root_dir=$(cd "$here/../.." && pwd)
world=${NBCAPI_WORLD:?run inside run_in_world.sh}
fail() { echo "FAIL: $*" >&2; exit 1; }

deb=$("$root_dir/scripts/package.sh" "$build" "$world/out")
[ -f "$deb" ] || fail "no package: $deb"
case $(basename "$deb") in nbcapi_*_$(dpkg --print-architecture).deb) ;; *) fail "name: $deb" ;; esac

# lintian: no error and no warning (its tags are shown for the log).
set +e
lintian --fail-on error,warning --tag-display-limit 0 "$deb" > "$world/lintian.txt" 2>&1
rc=$?
set -e
cat "$world/lintian.txt"
[ "$rc" -eq 0 ] || fail "lintian reports errors or warnings"

# The licence and who maintains the package.
[ "$(dpkg-deb -f "$deb" Maintainer)" = "The NbCapi developers <nbcapi@example.org>" ] \
  || fail "Maintainer: $(dpkg-deb -f "$deb" Maintainer)"
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/nbcapi/copyright)
grep -qx "License: LGPL-2.1+" <<< "$copyright" || fail "copyright names no LGPL-2.1+: $copyright"

# Every path the package promises.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$world/contents.txt"
for path in /usr/bin/konfigstart /usr/bin/nbctl /usr/bin/nbsim \
    "/$jni_dir/libNbCapi.so" /usr/share/java/nbcapi.jar \
    /usr/share/nbcapi/messages.de.txt /usr/share/nbcapi/messages.en.txt \
    /usr/share/man/man1/konfigstart.1.gz /usr/share/man/man1/nbctl.1.gz /usr/share/man/man1/nbsim.1.gz \
    /usr/share/bash-completion/completions/nbctl \
    /usr/share/applications/nbcapi-konfigurator.desktop \
    /usr/share/icons/hicolor/64x64/apps/nbcapi-konfigurator.png \
    /usr/share/doc/nbcapi/copyright; do
  grep -qx "$path" "$world/contents.txt" || fail "the package lacks $path"
done
[ "/$jni_dir" = /usr/lib/x86_64-linux-gnu/jni ] || [ "$(dpkg --print-architecture)" != amd64 ] \
  || fail "JNI folder $jni_dir"
control=$(dpkg-deb -f "$deb" Depends Recommends)
for dep in "libsndfile1 " "libsoxr0 " "default-jre | java17-runtime" "Recommends: libcapi20-3"; do
  case $control in *"$dep"*) ;; *) fail "control lacks '$dep': $control" ;; esac
done

# The extracted tree works on its own: the configurator through its konfigstart.
root=$world/root
dpkg-deb -x "$deb" "$root"
"$here/../launcher/standin_through_konfigstart.sh" "$root/usr" "$jar"

# The library of the tree takes its messages from the tree's catalogs: a text
# only they hold reaches the user (on standard error without a desktop)
# when no device answers.
marker="packaged catalog text 10003"
sed -i "s/^10003\t.*/10003\t$marker/" "$root/usr/share/nbcapi/messages.en.txt"
grep -q "$marker" "$root/usr/share/nbcapi/messages.en.txt" || fail "marker not written"
inst=$world/inst-nodevice
STANDIN_JAR=$jar "$here/../standin/make_install_dir.sh" "$inst"
status=$(cd "$inst" && env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C NBCAPI_ANSWER=no \
  /usr/bin/python3 "$here/../launcher/run_detached.py" 120 "$world/nodevice.txt" "$root/usr/bin/konfigstart")
[ "$status" = "$(printf 'launcher=0\nstarted=1')" ] || fail "without a device: $status: $(cat "$world/nodevice.txt")"
grep -qx "InitPort 255" "$world/nodevice.txt" || fail "InitPort without a device: $(cat "$world/nodevice.txt")"
grep -q "$marker" "$world/nodevice.txt" || fail "the message is not the tree's: $(cat "$world/nodevice.txt")"
echo ok
