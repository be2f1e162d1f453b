#!/usr/bin/env bash
# exports_test.sh LIBRARY JAVA_SOURCE: the library exports JNI_OnLoad and one
# Java_NbCapi_<name> for each native method of the class NbCapi, nothing else.
set -euo pipefail
lib=$1
java=$2

exported=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sort)
expected=$( (echo JNI_OnLoad; grep -oP 'native\s+\w+\s+\K\w+(?=\s*\()' "$java" |
             sed 's/^/Java_NbCapi_/') | sort)
if [ "$exported" != "$expected" ]; then
  echo "FAIL: exports differ from JNI_OnLoad and the native methods (< exported, > expected):" >&2
  diff <(echo "$exported") <(echo "$expected") >&2 || true
  exit 1
fi
echo "ok: $(echo "$exported" | wc -l) exports"
