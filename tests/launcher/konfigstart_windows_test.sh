#!/usr/bin/env bash
# konfigstart.exe under Wine: what it starts, where, and the message box when
# it cannot.
#   konfigstart_windows_test.sh KONFIGSTART_EXE FAKE_JAVAW_EXE FAKE_LIBRARY_DLL BITS
# FAKE_JAVAW_EXE records its command line and working directory; the fake
# library has the same bitness BITS (32 or 64) as everything else here. The
# other bitness is a bare PE header: the launcher only reads the header.
# Runs in the test prefix (tests/support/wine), with Xvfb for the boxes.
set -euo pipefail
konfigstart=$(readlink -f "$1"); javaw=$(readlink -f "$2"); library=$(readlink -f "$3"); bits=$4
harness=$(cd "$(dirname "$0")/../support/wine" && pwd)
source "$harness/env.sh"
"$harness/start.sh"
export WINEDEBUG=-all,+debugstr
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
cases=0 failures=0 case_failed=0
fail() { echo "FAIL: $*"; case_failed=1; }
# Closes the case before the next: counts it as passed or failed.
next_case() {
  [ "$cases" = 0 ] || failures=$((failures + case_failed))
  cases=$((cases + 1)) case_failed=0
}

display=:$((100 + RANDOM % 800))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

winpath() { echo "Z:${1//\//\\}"; }
# A PE header of the other bitness than ours.
other_bitness_image() {
  local machine; [ "$bits" = 32 ] && machine='\x64\x86' || machine='\x4c\x01'
  { printf 'MZ'; head -c 58 /dev/zero; printf '\x40\x00\x00\x00'; printf "PE\\0\\0$machine"
    head -c 64 /dev/zero; } > "$1"
}
other_bits() { [ "$bits" = 32 ] && echo 64 || echo 32; }

# Runs konfigstart in directory $1; answers a message box if one appears.
# Sets rc, box (1 when a box was answered) and log (the debug output).
run() {
  local dir=$1; rm -f "$work/record.txt" "$work/rc"
  ( set +e; cd "$dir" && KONFIGSTART_RECORD="$(winpath "$work/record.txt")" wine "$konfigstart" \
      2>"$work/stderr"; echo $? > "$work/rc" ) &
  local runner=$!
  box=0
  for _ in $(seq 300); do
    [ -f "$work/rc" ] && break
    local w; w=$(xdotool search --onlyvisible --class konfigstart 2>/dev/null | head -1 || true)
    if [ -n "$w" ]; then
      import -window root "$work/box.png" 2>/dev/null || true
      xdotool windowfocus --sync "$w" 2>/dev/null || true
      xdotool key --window "$w" Return; box=1
      for _ in $(seq 100); do [ -f "$work/rc" ] && break; sleep 0.1; done
      break
    fi
    sleep 0.1
  done
  wait "$runner" || true
  rc=$(cat "$work/rc"); log=$(grep -a 'konfigstart:' "$work/stderr" || true)
}
# What the fake runtime recorded: its command line (line 1) and folder (line 2).
recorded() {
  for _ in $(seq 100); do [ -s "$work/record.txt" ] && break; sleep 0.1; done
  iconv -f UTF-16LE -t UTF-8 "$work/record.txt" 2>/dev/null | tr -d '\r' | sed -n "${1}p"
}
install_dir() {
  mkdir -p "$1"; touch "$1/System.jar"; cp "$library" "$1/NbCapi.dll"
}

next_case
# 1. The bundled runtime beside the configurator: started in that folder with
#    -jar System.jar; konfigstart ends at once with 0.
dir="$work/Konfigurator Ä"; install_dir "$dir"
mkdir -p "$dir/JRE_1.3.1_09/bin"; cp "$javaw" "$dir/JRE_1.3.1_09/bin/javaw.exe"
run "$dir"
[ "$rc" = 0 ] && [ "$box" = 0 ] || fail "bundled runtime: rc=$rc box=$box"
[[ "$(recorded 1)" == *'JRE_1.3.1_09\bin\javaw.exe" -jar System.jar' ]] || fail "bundled: command $(recorded 1)"
[ "$(recorded 2)" = "$(winpath "$dir")" ] || fail "bundled: folder $(recorded 2)"

next_case
# 2. Started elsewhere (no System.jar, no runtime): the box, exit 2.
mkdir -p "$work/elsewhere"; run "$work/elsewhere"
[ "$rc" = 2 ] && [ "$box" = 1 ] || fail "elsewhere: rc=$rc box=$box"
[ ! -e "$work/record.txt" ] || fail "elsewhere: something was started"

next_case
# 3. No bundled runtime, System.jar here: JAVA_HOME's javaw.exe runs the
#    archive in the configurator's folder, and the debug output says so.
dir="$work/NoRuntime"; install_dir "$dir"
mkdir -p "$work/java/bin"; cp "$javaw" "$work/java/bin/javaw.exe"
JAVA_HOME=$(winpath "$work/java") run "$dir"
[ "$rc" = 0 ] && [ "$box" = 0 ] || fail "JAVA_HOME: rc=$rc box=$box"
[[ "$(recorded 1)" == *'java\bin\javaw.exe" -jar System.jar' ]] || fail "JAVA_HOME: command $(recorded 1)"
[ "$(recorded 2)" = "$(winpath "$dir")" ] || fail "JAVA_HOME: folder $(recorded 2)"
[[ "$log" == *"is missing; starting"*java*javaw.exe* ]] || fail "JAVA_HOME: debug output '$log'"

next_case
# 4. Without JAVA_HOME, the runtime the JavaSoft keys name as current.
mkdir -p "$work/jre17/bin"; cp "$javaw" "$work/jre17/bin/javaw.exe"
view=/reg:$bits
wine reg add 'HKLM\SOFTWARE\JavaSoft\JRE' /v CurrentVersion /d 17 /f $view >/dev/null 2>&1
wine reg add 'HKLM\SOFTWARE\JavaSoft\JRE\17' /v JavaHome /d "$(winpath "$work/jre17")" /f $view >/dev/null 2>&1
run "$dir"
[ "$rc" = 0 ] || fail "registry: rc=$rc"
[[ "$(recorded 1)" == *'jre17\bin\javaw.exe" -jar System.jar' ]] || fail "registry: command $(recorded 1)"
wine reg delete 'HKLM\SOFTWARE\JavaSoft' /f $view >/dev/null 2>&1 || true

next_case
# 5. A runtime of the other bitness than NbCapi.dll is not started: the box
#    names both, exit 2.
other_bitness_image "$work/java/bin/javaw.exe"
JAVA_HOME=$(winpath "$work/java") run "$dir"
[ "$rc" = 2 ] && [ "$box" = 1 ] || fail "bitness: rc=$rc box=$box"
[[ "$log" == *"is $(other_bits)-bit"*"NbCapi.dll is $bits-bit"* ]] || fail "bitness: debug output '$log'"
[ ! -e "$work/record.txt" ] || fail "bitness: something was started"

next_case; cases=$((cases - 1))
echo "$((cases - failures)) passed, $failures failed"
[ "$failures" = 0 ]
