#!/usr/bin/env bash
# konfigstart from an installation directory starts the runtime there and ends
# at once; from any other directory it ends with 2 and the message.
set -euo pipefail
launcher=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/nblaunch-XXXXXX")
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A stand-in runtime that records its arguments and its directory, then keeps
# running for a while, as the configurator would.
mkdir -p "$dir/inst/JRE_1.3.1_09/bin" "$dir/elsewhere"
cat > "$dir/inst/JRE_1.3.1_09/bin/java" <<'SH'
#!/bin/sh
echo "$PWD|$*" > started.txt
sleep 3
echo done > finished.txt
SH
chmod +x "$dir/inst/JRE_1.3.1_09/bin/java"

# Right directory: exit 0 before the runtime has finished.
start=$(date +%s%N)
(cd "$dir/inst" && env -u DISPLAY -u WAYLAND_DISPLAY "$launcher" ignored args) || fail "exit status $? from the installation directory"
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$elapsed_ms" -lt 2500 ] || fail "the launcher waited for the runtime (${elapsed_ms} ms)"
for _ in $(seq 50); do [ -f "$dir/inst/started.txt" ] && break; sleep 0.1; done
[ -f "$dir/inst/started.txt" ] || fail "the runtime was not started"
[ "$(cat "$dir/inst/started.txt")" = "$dir/inst|-jar System.jar" ] || fail "runtime saw: $(cat "$dir/inst/started.txt")"
[ ! -f "$dir/inst/finished.txt" ] || fail "the runtime had already finished"

# Another directory: exit 2 and the message on standard error.
set +e
(cd "$dir/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY "$launcher") 2> "$dir/err.txt"
rc=$?
set -e
[ "$rc" -eq 2 ] || fail "exit status $rc from another directory"
head -c 54 "$dir/err.txt" | grep -qx "     Der Konfigurator konnte nicht gestartet werden." || fail "message: $(cat "$dir/err.txt")"
grep -qx "Bitte installieren sie das Konfigurationsprogramm erneut." "$dir/err.txt" || fail "second line missing"
