#!/usr/bin/env bash
# nbctl addr import|export: files as phones and spreadsheets write them go into
# the configurator's address book, come out again and read back the same.
set -euo pipefail
nbctl=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
world=${NBCAPI_WORLD:?run inside run_in_world.sh}
book="$XDG_DATA_HOME/Datis K200 DSL/Adressen.dbf"

# A phone's export: BOM, CRLF, folded lines, several numbers per contact.
printf '\xef\xbb\xbfBEGIN:VCARD\r\nVERSION:3.0\r\nFN:J\xc3\xbcrgen M\xc3\xbcl\r\n ler\r\nTEL;TYPE=WORK:+49 30 1234567\r\nTEL;TYPE=CELL:0171 555\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Meier\\, Hans\r\nTEL:0301\r\nEND:VCARD\r\n' > "$world/phone.vcf"
# A spreadsheet's: quoted commas, doubled quotes, a line break in a name, and duplicates.
printf 'Name,Number\r\n"Der ""Chef""",0302\r\n"Anna\r\nSchmidt",089 11\r\n"Meier, Hans",0999\r\nZander,0303\r\nZander,0304\r\n' > "$world/sheet.csv"

set +e
"$nbctl" addr import "$world/phone.vcf" 2>/dev/null; [ $? -eq 2 ] || fail "import without a book"
set -e
"$nbctl" addr export "$world/empty.csv" --format csv > /dev/null   # creates the book
[ "$(cat "$world/empty.csv")" = $'Name,Number\r' ] || fail "empty export"
[ -f "$book" ] || fail "no address book at $book"

out=$("$nbctl" addr import "$world/phone.vcf")
[ "$out" = "added 3, names cut 0, skipped 0, duplicates 0" ] || fail "vcard import: $out"
out=$("$nbctl" addr import "$world/sheet.csv")
[ "$out" = 'added 3, names cut 0, skipped 0, duplicates 2
duplicate: "Meier, Hans" (0999): in the phone book already, with 0301
duplicate: "Zander" (0304): earlier in the file, with 0303' ] || fail "csv import: $out"

"$nbctl" addr export "$world/out.csv"
expected=$(printf 'Name,Number\r\nAnna Schmidt,089 11\r\n"Der ""Chef""",0302\r\nJ\xc3\xbcrgen M\xc3\xbcller,+49 30 1234567\r\nJ\xc3\xbcrgen M\xc3\xbcller (cell),0171 555\r\n"Meier, Hans",0301\r\nZander,0303\r\n')
[ "$(cat "$world/out.csv")" = "$expected" ] || fail "csv export: $(cat -A "$world/out.csv")"

# Round trip through a vCard file into another book.
"$nbctl" addr export "$world/out.vcf" --book "$book"
"$nbctl" addr import "$world/out.vcf" --book "$world/other.dbf" > /dev/null
"$nbctl" addr export "$world/other.txt" --format csv --book "$world/other.dbf" > /dev/null
cmp "$world/out.csv" "$world/other.txt" || fail "vcard round trip differs"

# Malformed files and unknown formats are usage errors; a second model's book asks for --book.
printf 'Name,Number\r\n"open\r\n' > "$world/bad.csv"
set +e
"$nbctl" addr import "$world/bad.csv" 2>/dev/null; [ $? -eq 2 ] || fail "malformed csv"
"$nbctl" addr import "$world/phone.txt" 2>/dev/null; [ $? -eq 2 ] || fail "unknown extension"
"$nbctl" addr import "$world/none.csv" 2>/dev/null; [ $? -eq 2 ] || fail "missing file"
"$nbctl" addr import "$world/phone.vcf" --format ldif 2>/dev/null; [ $? -eq 2 ] || fail "unknown format"
mkdir -p "$XDG_DATA_HOME/Merak Quattro"; cp "$book" "$XDG_DATA_HOME/Merak Quattro/"
"$nbctl" addr export "$world/x.csv" 2>/dev/null; [ $? -eq 2 ] || fail "two books"
set -e
echo ok
