#!/usr/bin/env bash
# declarations_test.sh OURS STANDIN: the stand-in's NbCapi declares the same
# native methods, with the same signatures, as the project's NbCapi (the
# stand-in keeps a copy: a configurator written elsewhere has its own class).
set -euo pipefail
natives() {
  # One declaration a line, blanks folded, comments dropped.
  sed 's|//.*||' "$1" | tr '\n' ' ' | tr -s ' ' | grep -oP 'public native [^;]*;' | sort
}
if ! diff <(natives "$1") <(natives "$2"); then
  echo "FAIL: the native declarations differ (< $1, > $2)" >&2
  exit 1
fi
echo "ok: $(natives "$1" | wc -l) native methods"
