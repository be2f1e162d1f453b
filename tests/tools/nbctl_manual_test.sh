#!/usr/bin/env bash
# nbctl_manual_test.sh NBCTL MANPAGE COMPLETION: the manual and the shell
# completion keep up with nbctl's own registry of verbs and records.
#   - --list-verbs names the verbs of --help, and the manual's VERBS section
#     has one subsection per verb, no more;
#   - the manual's RECORDS section names every record of --list-records;
#   - man renders the page without warnings;
#   - bash completes verbs, records, ports and sub-commands.
set -euo pipefail
nbctl=$1 manpage=$2 completion=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
sorted() { printf '%s\n' "$@" | sort; }

verbs=$("$nbctl" --list-verbs | sort)
records=$("$nbctl" --list-records | sort)
[ -n "$verbs" ] && [ -n "$records" ] || fail "empty lists"
help_verbs=$("$nbctl" --help | sed -n 's/^  nbctl \(\[--port COMn | --capi\] \)\{0,1\}\([^ ]*\).*/\2/p' | sort)
[ "$help_verbs" = "$verbs" ] || fail "--help and --list-verbs differ: $help_verbs / $verbs"

# .SS lines of the VERBS section; ".TP" then ".B name" of the RECORDS section.
section() { awk -v s="$1" '/^\.SH /{on = ($2 == s)} on' "$manpage"; }
man_verbs=$(section VERBS | sed -n 's/^\.SS //p' | sed 's/\\-/-/g' | sort)
[ "$man_verbs" = "$verbs" ] || fail "manual verbs: $(diff <(echo "$verbs") <(echo "$man_verbs") || true)"
man_records=$(section RECORDS | awk 'prev == ".TP" {sub(/^\.B /, ""); print} {prev = $0}' | sort)
[ "$man_records" = "$records" ] || fail "manual records: $(diff <(echo "$records") <(echo "$man_records") || true)"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"

# Completion: COMPREPLY for a command line whose last word is being typed.
complete_line() {
  bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _nbctl "${COMP_WORDS[0]}" "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]:-}"
    printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$completion" "$@"
}
[ -f /usr/share/bash-completion/bash_completion ] || fail "bash-completion is not installed"
[ "$(complete_line "$nbctl" "")" = "$verbs" ] || fail "verbs: $(complete_line "$nbctl" "")"
[ "$(complete_line "$nbctl" --port COM1 get "")" = "$records" ] || fail "records after get"
[ "$(complete_line "$nbctl" set cl)" = "clipclir" ] || fail "record prefix: $(complete_line "$nbctl" set cl)"
[ "$(complete_line "$nbctl" --port "")" = "$(sorted COM1 COM2 COM3 COM4 COM5 COM6 COM7 COM8 COM9)" ] || fail "ports"
[ "$(complete_line "$nbctl" --capi wa)" = "watch" ] || fail "verb prefix after --capi"
[ "$(complete_line "$nbctl" table "")" = "$(sorted check list)" ] || fail "table sub-commands"
[ "$(complete_line "$nbctl" --help)" = "--help" ] || fail "options"
[ "$(complete_line "$nbctl" addr "")" = "$(sorted export import)" ] || fail "addr sub-commands"
[ "$(complete_line "$nbctl" addr import x.csv --format "")" = "$(sorted csv vcard)" ] || fail "addr formats"
[ "$(complete_line "$nbctl" watch 10 --n)" = "--notify" ] || fail "watch options"
[ "$(complete_line "$nbctl" ports "")" = "$(sorted --json map unmap)" ] || fail "ports sub-commands"
[ "$(complete_line "$nbctl" ports unmap COM)" = "$(sorted COM1 COM2 COM3 COM4 COM5 COM6 COM7 COM8 COM9)" ] || fail "ports unmap"
echo ok
