#!/usr/bin/env bash
# One Apply through the installed korvax-helper: a private system bus with polkitd (as in the
# package check), the NVML test double with eight cards, and bench_helper_apply run by a member of
# the group korvax. Needs root and the package installed (apt install ./korvax_*.deb).
#   bench-helper.sh [BUILD_DIR]      (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tests=$here/../../tests/install
source "$tests/common.sh"
source "$tests/helper-bus.sh"
build=$(cd "${1:-$here/../../build}" && pwd)
[ "$(id -u)" = 0 ] || fail "run as root: it adds a user and runs a system bus"
[ -x /usr/lib/korvax/korvax-helper ] || fail "install the package first"
getent group korvax >/dev/null || fail "the group korvax is missing"

work=$(mktemp -d /tmp/korvax-bench-helper.XXXXXX)
chmod 755 "$work"
member=korvax-b$$
cleanup() {
    stop_private_bus
    userdel --remove "$member" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/nvml"
cp "$build/bin/tests/nvml-r555/libnvidia-ml.so.1" "$build/bin/bench/bench_helper_apply" "$work/nvml/"
printf 'card\nfans 2 30 30 100\ncopies 7\n' >"$work/nvml/cards.scenario"
chmod -R a+rX "$work/nvml"
writes=$work/helper-writes.log
start_private_bus "$work" KORVAX_NVML="$work/nvml/libnvidia-ml.so.1" KORVAX_NVML_SCENARIO="$work/nvml/cards.scenario" \
    KORVAX_NVML_LOG="$writes"
useradd --create-home --home-dir "$work/$member" --shell /bin/sh "$member"
usermod -a -G korvax "$member"
RUN_HOME=$work/$member RUN_DIR=$work/run
RUN_NVML=$work/nvml/libnvidia-ml.so.1 RUN_NVML_SCENARIO=$work/nvml/cards.scenario RUN_NVML_LOG=$RUN_DIR/own-writes.log
mkdir -m 700 "$RUN_DIR"
chown "$member" "$RUN_DIR"
status=0
run_as "$member" "$work/nvml/bench_helper_apply" /usr/lib/korvax/libkorvax-nvml.so || status=$?
# 1 + 20 Applies to one card and 20 to eight, four writes each (two offsets, two fans).
echo "writes carried out by the helper: $(grep -c ' -> 0$' "$writes" || true) (expected $(((1 + 20 + 160) * 4)))"
exit $status
