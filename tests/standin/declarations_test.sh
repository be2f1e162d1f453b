#!/usr/bin/env bash
# declarations_test.sh OURS STANDIN: every native method the stand-in's NbCapi
# declares is declared, with the same signature, by the project's NbCapi (the
# stand-in keeps a copy: a configurator written elsewhere has its own class,
# without the entry points our own configurator added).
set -euo pipefail
natives() {
  # One declaration a line, blanks folded, comments dropped.
  sed 's|//.*||' "$1" | tr '\n' ' ' | tr -s ' ' | grep -oP 'public native [^;]*;' | sort
}
missing=$(comm -13 <(natives "$1") <(natives "$2"))
if [ -n "$missing" ]; then
  echo "FAIL: declared by the stand-in ($2), not by $1:" >&2
  echo "$missing" >&2
  exit 1
fi
echo "ok: all $(natives "$2" | wc -l) native methods of the stand-in"
