#!/usr/bin/env bash
# The bash completion of dist/: every command, its options and arguments, and the card numbers from
# korvax list on the simulated rig.
set -euo pipefail
: "${KORVAX_BIN_DIR:?KORVAX_BIN_DIR names the program folder of the build}"
[ -r /usr/share/bash-completion/bash_completion ] || { echo "SKIP: bash-completion is not installed"; exit 77; }
W=$(mktemp -d /tmp/korvax-completion.XXXXXX)
trap 'rm -rf "$W"' EXIT
export XDG_RUNTIME_DIR=$W KORVAX_SIM_SCENARIO=rig HOME=$W XDG_CONFIG_HOME=$W/.config
unset KORVAX_NVAPI
set +eu # the completion library is written for interactive shells
source /usr/share/bash-completion/bash_completion
source "$(dirname "$0")/../../dist/korvax.bash-completion"
set -eu

complete_line() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _korvax
    echo "${COMPREPLY[*]}"
}
check() { # EXPECTED WORDS...
    local expected=$1 got
    shift
    got=$(complete_line "$@")
    [ "$got" = "$expected" ] || { echo "FAIL: '$*' completes to '$got', not '$expected'" >&2; exit 1; }
}
K=$KORVAX_BIN_DIR/korvax
check "status list apply reset --screenshot --help --version" "$K" ""
check "status" "$K" st
check "start default profile" "$K" apply ""
check "1 2 3" "$K" apply profile ""
check "--gpu --all --help" "$K" apply start --
check "--json --gpu --help" "$K" status --
check "--help" "$K" list --
check "--gpu --all --help" "$K" reset --
check "0 1 2 3" "$K" reset --gpu ""
echo "PASS: completion"
