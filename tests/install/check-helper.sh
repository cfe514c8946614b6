#!/usr/bin/env bash
# The root helper as the installed package sets it up, on a private system bus with a real polkitd
# and the NVML test double: a user in the group korvax overclocks from the installed program without
# a password, a user outside it is refused and told how to get rights, and requests sent straight to
# the helper are held to the card's limits. Needs root and the package installed (check-package.sh
# runs it).
#   check-helper.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
source "$here/helper-bus.sh"
build=$(cd "${1:?usage: check-helper.sh BUILD_DIR}" && pwd)
[ "$(id -u)" = 0 ] || fail "run as root: the story adds users and runs a system bus"
for tool in dbus-daemon dbus-send setpriv /usr/lib/polkit-1/polkitd; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (make deps)"
done
[ -x /usr/lib/korvax/korvax-helper ] || fail "the package installed no helper"
getent group korvax >/dev/null || fail "the package did not create the group korvax"

work=$(mktemp -d /tmp/korvax-helper.XXXXXX)
chmod 755 "$work"
member=korvax-m$$ outsider=korvax-o$$
cleanup() {
    stop_private_bus
    userdel --remove "$member" >/dev/null 2>&1 || true
    userdel --remove "$outsider" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

# The double stands in for NVIDIA's library: one card with two fans, offsets -1000..1000 MHz
# (graphics) and -2000..6000 MHz (memory), fans 30-100 %. The helper's copy writes to its own log,
# which only root can write; the program's copy (for its reads) to the user's.
mkdir -p "$work/nvml"
cp "$build/bin/tests/nvml-r555/libnvidia-ml.so.1" "$work/nvml/"
cat >"$work/nvml/card.scenario" <<'SCENARIO'
driver 580.95.05
card
name NVIDIA GeForce RTX 4070
pci 0x278610DE 0x16F21458
fans 2 30 30 100
SCENARIO
chmod -R a+rX "$work/nvml"
writes=$work/helper-writes.log
touch "$writes"
start_private_bus "$work" KORVAX_NVML="$work/nvml/libnvidia-ml.so.1" KORVAX_NVML_SCENARIO="$work/nvml/card.scenario" \
    KORVAX_NVML_LOG="$writes" KORVAX_HELPER_IDLE_MS=3000

useradd --create-home --home-dir "$work/$member" --shell /bin/sh "$member"
useradd --create-home --home-dir "$work/$outsider" --shell /bin/sh "$outsider"
usermod -a -G korvax "$member"

# Each user has asked for an overclock at start: P0 at 2910 MHz (+150) and memory at 10601 MHz
# (+100, an NVML offset of +200), both fans at 60 %.
prepare_user() {
    local user=$1
    RUN_HOME=$work/$user RUN_DIR=$work/$user-run
    RUN_NVML=$work/nvml/libnvidia-ml.so.1 RUN_NVML_SCENARIO=$work/nvml/card.scenario
    RUN_NVML_LOG=$RUN_DIR/own-writes.log
    mkdir -p -m 700 "$RUN_DIR" "$RUN_HOME/.config/korvax"
    printf '[Korv]\nGPUDID=2786\nInitialized=1\nSynchronize=1\nAutoOverClock=1\nStartupMinimize=0\nAutoRun=0\n[Start_OC]\nEngineClock=2910\nShaderClock=2910\nMemoryClock=10601\nFanSpeed=60\nFanMode=1\nNVVDD=0\nEngineShaderLock=1\n' \
        >"$RUN_HOME/.config/korvax/Korv_DID2786.cfg"
    chown -R "$user:" "$RUN_HOME" "$RUN_DIR"
}

# 1. A member of korvax starts the installed program: the start-up overclock reaches the card through
#    the helper (the program itself writes nothing), no notice shows, and the log names the user.
prepare_user "$member"
uid=$(id -u "$member")
run_as "$member" korvax --screenshot "$RUN_DIR/shot.png" >/dev/null 2>"$work/member.err" ||
    { cat "$work/member.err"; fail "korvax did not run for the member"; }
# The helper's process, known by the pid its log lines carry.
helper_pid=$(grep -o 'korvax-helper\[[0-9]*\]' "$BUS_LOG" | tail -1 | tr -dc 0-9)
helper_user=$(ps -o user= -p "${helper_pid:-0}" || true)
[ "$helper_user" = root ] || { cat "$BUS_LOG"; fail "the helper is not running as root (user: '$helper_user')"; }
for line in "nvmlDeviceSetClockOffsets gpu=0 ver=1 type=0 pstate=0 offset=150 -> 0" \
    "nvmlDeviceSetClockOffsets gpu=0 ver=1 type=2 pstate=0 offset=200 -> 0" \
    "nvmlDeviceSetFanSpeed_v2 gpu=0 fan=0 speed=60 -> 0" "nvmlDeviceSetFanSpeed_v2 gpu=0 fan=1 speed=60 -> 0"; do
    grep -qxF "$line" "$writes" || { cat "$writes" "$work/member.err"; fail "the card did not get: $line"; }
done
[ ! -s "$RUN_NVML_LOG" ] || fail "the program wrote to NVML itself: $(cat "$RUN_NVML_LOG")"
grep -q "korvax-helper\[[0-9]*\]: uid $uid set SetClockOffset 00000000:01:00.0 clock=0 offset=150 -> 0" "$BUS_LOG" ||
    { cat "$BUS_LOG"; fail "the helper's log does not name the member's uid $uid"; }
notices=$(grep -v '^QStandardPaths' "$work/member.err" || true)
[ -z "$notices" ] || fail "the member saw notices: $notices"
before=$(wc -l <"$writes")

# 2. A user outside the group is refused: nothing reaches the card, and the notice says how to get
#    rights.
prepare_user "$outsider"
ouid=$(id -u "$outsider")
run_as "$outsider" korvax --screenshot "$RUN_DIR/shot.png" >/dev/null 2>"$work/outsider.err" ||
    { cat "$work/outsider.err"; fail "korvax did not run for the outsider"; }
[ "$(wc -l <"$writes")" = "$before" ] || fail "a refused user's write reached the card: $(tail -n +"$((before + 1))" "$writes")"
[ ! -s "$RUN_NVML_LOG" ] || fail "the program wrote to NVML itself: $(cat "$RUN_NVML_LOG")"
grep -qxF "The card refused the setting. To allow it, join the group korvax, then log in again." "$work/outsider.err" ||
    { cat "$work/outsider.err"; fail "the outsider was not told how to get rights"; }
grep -q "uid $ouid not authorised: SetClockOffset" "$BUS_LOG" || fail "the helper did not log the refusal"

# 3. Requests sent straight to the helper: authorised or not, the card's limits hold.
forge() { # forge USER EXPECTED_ERROR METHOD ARGS...   (METHOD of the helper's interface unless dotted)
    local user=$1 expected=$2 method=$3 out
    shift 3
    [[ $method == *.* ]] || method=org.korvax.Helper1.$method
    out=$(run_as "$user" dbus-send --system --print-reply --dest=org.korvax.Helper1 /org/korvax/Helper1 \
        "$method" "$@" 2>&1) && fail "$method $* was carried out: $out"
    grep -q "$expected" <<<"$out" || fail "$method $*: expected $expected, got: $out"
}
forge "$member" org.korvax.Helper1.Error.OutOfRange SetClockOffset string:00000000:01:00.0 uint32:0 int32:1001
forge "$member" org.korvax.Helper1.Error.OutOfRange SetClockOffset string:00000000:01:00.0 uint32:2 int32:-2001
forge "$member" org.korvax.Helper1.Error.OutOfRange SetPowerLimit string:00000000:01:00.0 uint32:400000
forge "$member" org.korvax.Helper1.Error.OutOfRange SetFanSpeed string:00000000:01:00.0 uint32:2 uint32:50
forge "$member" org.korvax.Helper1.Error.UnknownCard SetClockOffset string:00000000:09:00.0 uint32:0 int32:100
forge "$member" org.korvax.Helper1.Error.InvalidRequest SetClockOffset string:../../x uint32:0 int32:100
forge "$member" org.korvax.Helper1.Error.InvalidRequest SetPowerLimit string:00000000:01:00.0 uint32:150000 uint32:0
forge "$outsider" org.korvax.Helper1.Error.NotAuthorized SetPowerLimit string:00000000:01:00.0 uint32:150000
forge "$outsider" org.korvax.Helper1.Error.InvalidRequest CallNvml string:nvmlDeviceSetGpuLockedClocks
forge "$outsider" org.freedesktop.DBus.Error.AccessDenied org.korvax.Other.SetPowerLimit string:00000000:01:00.0 uint32:1
[ "$(wc -l <"$writes")" = "$before" ] || fail "a forged request reached the card: $(tail -n +"$((before + 1))" "$writes")"

# 4. Idle, the helper leaves, and the next call starts it again.
helper_pid=$(grep -o 'korvax-helper\[[0-9]*\]' "$BUS_LOG" | tail -1 | tr -dc 0-9)
for i in $(seq 100); do kill -0 "$helper_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$helper_pid" 2>/dev/null && fail "the helper did not leave when idle"
bus_has_owner org.korvax.Helper1 && fail "the helper's name is still owned"
out=$(run_as "$member" dbus-send --system --print-reply --dest=org.korvax.Helper1 /org/korvax/Helper1 \
    org.korvax.Helper1.SetPowerLimit string:00000000:01:00.0 uint32:150000) || fail "no second start: $out"
grep -q 'int32 0' <<<"$out" || fail "the second start did not write: $out"
grep -qxF "nvmlDeviceSetPowerManagementLimit gpu=0 limit=150000 -> 0" "$writes" || fail "the power limit did not arrive"
# 5. Without a system bus the driver writes through NVML itself, as before the helper (the double,
#    unlike NVIDIA's library, lets anyone write).
prepare_user "$member"
rm -f "$RUN_DIR/korvax-nvml-offsets" # what the first run applied, kept for the driver session
DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-bus run_as "$member" korvax --screenshot "$RUN_DIR/shot.png" \
    >/dev/null 2>"$work/nobus.err" || { cat "$work/nobus.err"; fail "korvax did not run without a bus"; }
grep -qxF "nvmlDeviceSetClockOffsets gpu=0 ver=1 type=0 pstate=0 offset=150 -> 0" "$RUN_NVML_LOG" ||
    fail "without a bus the program did not write itself: $(cat "$RUN_NVML_LOG" 2>/dev/null)"
echo "PASS: helper on a private system bus (member uid $uid writes, outsider uid $ouid refused, forged requests refused)"
