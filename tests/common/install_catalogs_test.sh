#!/usr/bin/env bash
# install_catalogs_test.sh BUILD_DIR CATALOG_SOURCE_DIR: installs the build
# into a prefix inside the private world and checks that an installed binary
# finds the message catalogs installed beside it (not the build tree's copy),
# in the language of the locale.
set -euo pipefail
build=$1
catalogs=$2
prefix="$NBCAPI_WORLD/prefix"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in messages.de.txt messages.en.txt; do
  cmp -s "$catalogs/$f" "$prefix/share/nbcapi/$f" || fail "$f not installed unchanged"
done

# Only the installed copies know 99999, so finding it proves where they came from.
printf '99999\tinstalled English copy\n' >> "$prefix/share/nbcapi/messages.en.txt"
printf '99999\tinstallierte deutsche Kopie\n' >> "$prefix/share/nbcapi/messages.de.txt"
nbctl="$prefix/bin/nbctl"
out=$(env -u LC_ALL -u LC_MESSAGES LANG=C "$nbctl" message 99999 | head -1)
[ "$out" = "99999: installed English copy" ] || fail "English: got '$out'"
out=$(env -u LC_ALL LC_MESSAGES=de_DE.UTF-8 LANG=C "$nbctl" message 99999 | head -1)
[ "$out" = "99999: installierte deutsche Kopie" ] || fail "German: got '$out'"

# The user sees main text, a blank line and the second text.
main=$(grep -P '^10003\t' "$catalogs/messages.de.txt" | cut -f2-)
second=$(grep -P '^11003\t' "$catalogs/messages.de.txt" | cut -f2- | sed 's/\\n/\n/g')
expected=$(printf '10003: %s\n\n%s' "$main" "$second")
out=$(env -u LC_ALL LANG=de_DE.UTF-8 "$nbctl" message 10003)
[ "$out" = "$expected" ] || fail "10003: got '$out', expected '$expected'"

# Bad input: usage error 2; a number without text: 1 and nothing on stdout.
set +e
"$nbctl" message 12x >/dev/null 2>&1; [ $? -eq 2 ] || fail "malformed number not exit 2"
out=$("$nbctl" message 12345 2>/dev/null); rc=$?
set -e
[ $rc -eq 1 ] && [ -z "$out" ] || fail "message without text: rc $rc, out '$out'"
echo "ok"
