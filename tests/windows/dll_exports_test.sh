#!/usr/bin/env bash
# dll_exports_test.sh OBJDUMP DLL JAVA_SOURCE: NbCapi.dll exports JNI_OnLoad
# and one Java_NbCapi_<name> for each native method of the class NbCapi,
# undecorated (no _name@N, as a Windows JVM looks them up), nothing else; and
# it imports only DLLs every Windows has (no MinGW runtime, no CAPI: that is
# loaded when needed).
set -euo pipefail
objdump=$1
dll=$2
java=$3
dump=$("$objdump" -p "$dll")

exported=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
           sed -n 's/^\s*\[ *[0-9]*\] \(.*\)$/\1/p' | tr -d '\r' | sort)
expected=$( (echo JNI_OnLoad; grep -oP 'native\s+\w+\s+\K\w+(?=\s*\()' "$java" |
             sed 's/^/Java_NbCapi_/') | sort)
status=0
if [ -z "$exported" ] || [ "$exported" != "$expected" ]; then
  echo "FAIL: exports differ from JNI_OnLoad and the native methods (< exported, > expected):" >&2
  diff <(echo "$exported") <(echo "$expected") >&2 || true
  status=1
fi

system_dlls='^((KERNEL32|ADVAPI32|USER32|SHELL32|SHLWAPI|OLE32|MSVCRT|WS2_32)\.DLL|WINSPOOL\.DRV)$'
imported=$(echo "$dump" | sed -n 's/^\s*DLL Name: //p' | tr -d '\r' | tr '[:lower:]' '[:upper:]' | sort -u)
foreign=$(echo "$imported" | grep -Ev "$system_dlls" || true)
if [ -z "$imported" ] || [ -n "$foreign" ]; then
  echo "FAIL: imports beyond Windows' own DLLs: ${foreign:-none at all}" >&2
  status=1
fi
[ $status -eq 0 ] && echo "ok: $(echo "$exported" | wc -l) exports; imports: $(echo $imported)"
exit $status
