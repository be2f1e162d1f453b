#!/usr/bin/env bash
# konfigstart_test.sh KONFIGSTART JNI_DIR: the launcher with stand-in runtimes
# that record how they were started. Run inside the private world.
#   - from the installation directory it starts JRE_1.3.1_09/bin/java
#     -jar System.jar there and ends at once, the runtime's library path
#     naming that directory, then the launcher's own JNI folder, then the
#     caller's LD_LIBRARY_PATH;
#   - a bundled runtime that cannot run here gives way to the system's Java
#     when System.jar is there;
#   - without System.jar in the current directory the setting file names the
#     installation directory; a setting file that is missing, no regular
#     file or names no folder is reported (standard error and the log);
#   - a folder holding ':' is left out of the library path, and said so;
#   - with neither a runtime nor a way to one: the message and exit 2.
set -euo pipefail
launcher_built=$1
jni_dir=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/nblaunch-XXXXXX")
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
unset DISPLAY WAYLAND_DISPLAY JAVA_HOME LD_LIBRARY_PATH
export XDG_STATE_HOME=$dir/state

# The launcher installed in a prefix that has its JNI folder.
prefix=$dir/prefix
mkdir -p "$prefix/bin" "$prefix/$jni_dir"
cp "$launcher_built" "$prefix/bin/konfigstart"
launcher=$prefix/bin/konfigstart

# A stand-in runtime: records which program it is, its directory, arguments
# and library path, then keeps running for a while as the configurator would.
fake_runtime() {
  mkdir -p "$(dirname "$1")"
  cat > "$1" <<'SH'
#!/bin/sh
echo "$0|$PWD|$*|${LD_LIBRARY_PATH-unset}" > started.txt
sleep 3
echo done > finished.txt
SH
  chmod +x "$1"
}
inst=$dir/inst
fake_runtime "$inst/JRE_1.3.1_09/bin/java"
touch "$inst/System.jar"
mkdir -p "$dir/elsewhere"

# Waits (bounded) for the runtime to record its start and checks the record.
expect_started() {
  local what=$1 expected=$2
  for _ in $(seq 100); do [ -s "$inst/started.txt" ] && break; sleep 0.1; done
  [ -s "$inst/started.txt" ] || fail "$what: the runtime was not started"
  [ "$(cat "$inst/started.txt")" = "$expected" ] || fail "$what: runtime saw $(cat "$inst/started.txt")"
  rm -f "$inst/started.txt"
}
run_launcher() {  # run_launcher DIR [ENV...]: the exit status in $rc, stderr in $dir/err.txt
  local from=$1; shift
  set +e
  (cd "$from" && env "$@" "$launcher" ignored args) 2> "$dir/err.txt"
  rc=$?
  set -e
}

bundled=JRE_1.3.1_09/bin/java
# From the installation directory: exit 0 before the runtime has finished.
start=$(date +%s%N)
run_launcher "$inst"
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$rc" -eq 0 ] || fail "exit status $rc from the installation directory: $(cat "$dir/err.txt")"
[ "$elapsed_ms" -lt 2500 ] || fail "the launcher waited for the runtime (${elapsed_ms} ms)"
expect_started "installation directory" "$bundled|$inst|-jar System.jar|$inst:$prefix/$jni_dir"
[ ! -f "$inst/finished.txt" ] || fail "the runtime had already finished"

# The caller's library path comes after the two folders.
run_launcher "$inst" LD_LIBRARY_PATH=/opt/x:/opt/y
[ "$rc" -eq 0 ] || fail "exit status $rc with LD_LIBRARY_PATH"
expect_started "inherited path" "$bundled|$inst|-jar System.jar|$inst:$prefix/$jni_dir:/opt/x:/opt/y"

# What konfigstart reports goes to standard error and into its log.
log=$XDG_STATE_HOME/nbcapi/konfigstart.log
in_log() { [ -f "$log" ] && grep -qF -- "$1" "$log"; }

# Another directory without a setting: exit 2, the message, and a hint
# about the setting file.
conf=$XDG_CONFIG_HOME/nbcapi/konfigstart.conf
run_launcher "$dir/elsewhere"
[ "$rc" -eq 2 ] || fail "exit status $rc from another directory"
grep -q "     Der Konfigurator konnte nicht gestartet werden." "$dir/err.txt" || fail "message: $(cat "$dir/err.txt")"
grep -qx "Bitte installieren sie das Konfigurationsprogramm erneut." "$dir/err.txt" || fail "second line missing"
hint="konfigstart: $dir/elsewhere holds no System.jar, and there is no $conf naming the installation directory (a line \"directory=/path/to/configurator\")"
grep -qxF "$hint" "$dir/err.txt" || fail "no hint about the setting file: $(cat "$dir/err.txt")"
in_log "${hint#konfigstart: }" || fail "the hint is not in the log: $(cat "$log" 2>&1)"

# The setting names the installation directory (as a desktop entry needs).
mkdir -p "$(dirname "$conf")"
printf '# where the configurator is\n\n  directory = %s  \n' "$inst" > "$conf"
run_launcher "$dir/elsewhere"
[ "$rc" -eq 0 ] || fail "exit status $rc with the setting: $(cat "$dir/err.txt")"
expect_started "setting" "$bundled|$inst|-jar System.jar|$inst:$prefix/$jni_dir"
# A setting that names no folder: said so, and the start fails as before.
for bad in "directory=relative/path" "directory=$dir/none" "dir=$inst"; do
  printf '%s\n' "$bad" > "$conf"
  run_launcher "$dir/elsewhere"
  [ "$rc" -eq 2 ] || fail "exit status $rc with the setting '$bad'"
  grep -q "^konfigstart: $conf: " "$dir/err.txt" \
    || fail "setting '$bad' not reported: $(cat "$dir/err.txt")"
done
# "~/" without HOME: said so.
printf 'directory=~/inst\n' > "$conf"
run_launcher "$dir/elsewhere" -u HOME
[ "$rc" -eq 2 ] || fail "exit status $rc with ~/ and no HOME"
grep -qF "konfigstart: $conf: HOME is unset, so ~/inst names no folder" "$dir/err.txt" \
  || fail "HOME unset not reported: $(cat "$dir/err.txt")"
# A setting file that is no regular file is not read: a FIFO would block the
# start for ever, a device would never end.
rm "$conf"
mkfifo "$conf"
for kind in fifo device; do
  if [ "$kind" = device ]; then rm "$conf"; ln -s /dev/zero "$conf"; fi
  set +e
  (cd "$dir/elsewhere" && timeout 10 "$launcher") 2> "$dir/err.txt"
  rc=$?
  set -e
  [ "$rc" -eq 2 ] || fail "setting file as $kind: exit status $rc (124: it hung)"
  grep -qF "konfigstart: $conf: no regular file" "$dir/err.txt" \
    || fail "setting file as $kind not reported: $(cat "$dir/err.txt")"
done
rm "$conf"

# An installation directory whose path holds ':' cannot be in the runtime's
# LD_LIBRARY_PATH (':' separates its folders): the runtime starts, without
# it, and konfigstart says so.
colon=$dir/in:st
mkdir -p "$colon"
cp -r "$inst/JRE_1.3.1_09" "$colon/"
touch "$colon/System.jar"
run_launcher "$colon"
[ "$rc" -eq 0 ] || fail "exit status $rc from a folder with ':'"
for _ in $(seq 100); do [ -s "$colon/started.txt" ] && break; sleep 0.1; done
[ "$(cat "$colon/started.txt" 2>/dev/null)" = "$bundled|$colon|-jar System.jar|$prefix/$jni_dir" ] \
  || fail "folder with ':': runtime saw $(cat "$colon/started.txt" 2>&1)"
said="$colon holds ':' and cannot be in LD_LIBRARY_PATH: the runtime does not look for libNbCapi.so there"
grep -qxF "konfigstart: $said" "$dir/err.txt" || fail "':' not reported: $(cat "$dir/err.txt")"
in_log "$said" || fail "':' not in the log: $(cat "$log" 2>&1)"

# A bundled runtime that cannot run here: the system's Java takes over while
# System.jar is there. Cases: a few bytes of a foreign program, the same
# without execute permission, no runtime at all.
fake_runtime "$dir/jdk/bin/java"
for kind in foreign unexecutable missing; do
  rm -rf "$inst/JRE_1.3.1_09"
  if [ "$kind" != missing ]; then
    mkdir -p "$inst/JRE_1.3.1_09/bin"
    printf 'MZ\x90\x00\x03\x00\x00\x00' > "$inst/$bundled"
    [ "$kind" = foreign ] && chmod +x "$inst/$bundled"
  fi
  run_launcher "$inst" JAVA_HOME="$dir/jdk"
  [ "$rc" -eq 0 ] || fail "$kind runtime: exit status $rc: $(cat "$dir/err.txt")"
  expect_started "$kind runtime" "$dir/jdk/bin/java|$inst|-jar System.jar|$inst:$prefix/$jni_dir"
  grep -q "starting $dir/jdk/bin/java" "$dir/err.txt" || fail "$kind runtime: fallback not reported"
done
# ... but not without System.jar: the message and exit 2.
rm "$inst/System.jar"
run_launcher "$inst" JAVA_HOME="$dir/jdk"
[ "$rc" -eq 2 ] || fail "exit status $rc without a runtime and System.jar"
[ ! -f "$inst/started.txt" ] || fail "a runtime was started without System.jar"
grep -q "Der Konfigurator konnte nicht gestartet werden." "$dir/err.txt" || fail "message missing"
echo ok
