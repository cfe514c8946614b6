#!/usr/bin/env bash
# korvax status, list, apply and reset as a script runs them: the real executable, no display at
# all, against the simulated cards. Readings are checked against korvax-simctl status, sends against
# the simulated driver's write log (in order) and against what the window's own start-up overclock
# sends from the same file; every bad command line must exit non-zero with one line, send nothing
# and create no file.
set -euo pipefail
: "${KORVAX_BIN_DIR:?KORVAX_BIN_DIR names the program folder of the build}"

W=$(mktemp -d /tmp/korvax-cli.XXXXXX)
trap 'rc=$?; [ $rc = 0 ] && rm -rf "$W" || echo "work folder kept: $W"' EXIT
export HOME=$W/home XDG_CONFIG_HOME=$W/home/.config XDG_RUNTIME_DIR=$W/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset KORVAX_NVAPI DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
APP=$W/app
mkdir -p "$APP"
for item in "$KORVAX_BIN_DIR"/*; do
    case "$(basename "$item")" in tests | bench | Korv_DID*) ;; *) cp -r "$item" "$APP/" ;; esac
done
JSONGET=$KORVAX_BIN_DIR/tests/korvax-test-jsonget

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
simctl() { env -u KORVAX_NVAPI "$APP/korvax-simctl" "$@"; }
# The session's driver writes without the process ids, oldest first.
writes() { simctl log 200 | sed -n 's/^\[[0-9]*\] //p'; }

# korvax ARGS...: runs the command line; RC, OUT and ERR hold what it did.
korvax() {
    set +e
    "$APP/korvax" "$@" >"$W/out" 2>"$W/err"
    RC=$?
    set -e
    OUT=$(cat "$W/out")
    ERR=$(cat "$W/err")
}
expect_rc() { [ "$RC" = "$1" ] || fail "$CASE: exit $RC, not $1 (stderr: $ERR)"; }
json() { "$JSONGET" "$W/out" "$1" || fail "$CASE: no $1 in $OUT"; }

# Scenario, fresh session and program folder without configuration files.
fresh() {
    export KORVAX_SIM_SCENARIO=$1
    simctl reset >/dev/null
    simctl fault clear >/dev/null
    rm -f "$APP"/*.cfg
}

offset_cfg() { # FILE SYNCHRONIZE: an offset-family file with distinct sections
    printf '[Korv]\nGPUDID=1180\nInitialized=1\nSynchronize=%s\nAutoOverClock=1\nStartupMinimize=0\n' "$2" >"$1"
    printf '[Default]\nCoreOffset=0\nMemOffset=0\nPower=100\nFanSpeed=30\nFanMode=0\nFrame=0\n' >>"$1"
    printf '[Start_OC]\nCoreOffset=100\nMemOffset=200\nPower=110\nFanSpeed=60\nFanMode=1\nFrame=60\n' >>"$1"
    printf '[Profile1]\nCoreOffset=50\nMemOffset=-100\nPower=90\nFanSpeed=45\nFanMode=0\nFrame=70\n' >>"$1"
    printf '[Profile2]\nCoreOffset=0\nMemOffset=0\nPower=0\nFanSpeed=0\nFanMode=0\nFrame=0\n' >>"$1"
}
clock_cfg() { # FILE SYNCHRONIZE
    printf '[Korv]\nGPUDID=1080\nInitialized=1\nSynchronize=%s\nAutoOverClock=1\nStartupMinimize=0\n' "$2" >"$1"
    printf '[Default]\nEngineClock=772\nShaderClock=1544\nMemoryClock=2004\nFanSpeed=40\nFanMode=0\nNVVDD=1000\nEngineShaderLock=1\n' >>"$1"
    printf '[Start_OC]\nEngineClock=800\nShaderClock=1600\nMemoryClock=2100\nFanSpeed=60\nFanMode=1\nNVVDD=1050\nEngineShaderLock=1\n' >>"$1"
    printf '[Profile3]\nEngineClock=790\nShaderClock=0\nMemoryClock=2050\nFanSpeed=50\nFanMode=1\nNVVDD=1025\nEngineShaderLock=0\n' >>"$1"
}

# --- Status and list, checked against korvax-simctl status ---------------------------------------
CASE="status on the offset card after an apply"
fresh offset
offset_cfg "$APP/Korv_DID1180.cfg" 1
simctl load all 100 >/dev/null
korvax apply start
expect_rc 0
korvax status --json
expect_rc 0
SIM=$(simctl status)
[ "$(json gpus.0.index)" = 0 ] || fail "$CASE: index"
[ "$(json gpus.0.name)" = "Simulated GeForce GTX 680" ] || fail "$CASE: name $(json gpus.0.name)"
[ "$(json gpus.0.device_id)" = 1180 ] || fail "$CASE: device id"
[ "$(json gpus.0.bus_id)" = 0000:01:00.0 ] || fail "$CASE: bus id"
[ "$(json gpus.0.family)" = offset ] || fail "$CASE: family"
[ "$(json gpus.0.offsets_mhz)" = '{"graphics":100,"memory":200}' ] || fail "$CASE: offsets $(json gpus.0.offsets_mhz)"
echo "$SIM" | grep -q "offsets graphics +100 MHz, memory +200 MHz" || fail "$CASE: simctl disagrees: $SIM"
[ "$(json gpus.0.power_target_percent)" = 110 ] || fail "$CASE: power target"
echo "$SIM" | grep -q "power target 110 %" || fail "$CASE: simctl power: $SIM"
[ "$(json gpus.0.fan.automatic)" = false ] || fail "$CASE: fan mode"
echo "$SIM" | grep -q -- "-> 60 % (manual)" || fail "$CASE: simctl fan: $SIM"
[ "$(json gpus.0.p0)" = null ] || fail "$CASE: an offset card has no P0 clocks"
sim_gfx=$(echo "$SIM" | sed -n 's/.*P[0-9]*   graphics \([0-9]*\) MHz.*/\1/p')
sim_temp=$(echo "$SIM" | sed -n 's/.*temperature \([0-9]*\) C.*/\1/p')
gfx=$(json gpus.0.clocks_mhz.graphics)
temp=$(json gpus.0.temperature_c)
[ $((gfx - sim_gfx)) -le 30 ] && [ $((sim_gfx - gfx)) -le 30 ] || fail "$CASE: graphics $gfx, simctl $sim_gfx"
[ $((temp - sim_temp)) -le 2 ] && [ $((sim_temp - temp)) -le 2 ] || fail "$CASE: temperature $temp, simctl $sim_temp"
korvax status
expect_rc 0
echo "$OUT" | grep -q "^GPU 0  Simulated GeForce GTX 680  (device 1180, offset family, bus 0000:01:00.0)$" ||
    fail "$CASE: text: $OUT"
echo "$OUT" | grep -q "^  offsets       graphics +100 MHz, memory +200 MHz$" || fail "$CASE: text offsets: $OUT"
echo "$OUT" | grep -q "^  power target  110 %$" || fail "$CASE: text power: $OUT"

CASE="status on the clock card shows P0"
fresh clock
clock_cfg "$APP/Korv_DID1080.cfg" 1
korvax apply start
expect_rc 0
korvax status --json --gpu 0
expect_rc 0
[ "$(json gpus.0.family)" = clock ] || fail "$CASE: family"
[ "$(json gpus.0.p0)" = '{"graphics_mhz":800,"memory_mhz":2100,"processor_mhz":1600,"voltage_mv":1050}' ] ||
    fail "$CASE: P0 $(json gpus.0.p0)"
simctl status | grep -q "P0 graphics 800 MHz, memory 2100 MHz, processor 1600 MHz, 1050 mV" ||
    fail "$CASE: simctl disagrees"
[ "$(json gpus.0.power_target_percent)" = null ] && [ "$(json gpus.0.offsets_mhz)" = null ] ||
    fail "$CASE: a clock card has no power target or offsets"

CASE="status and list on the rig"
fresh rig
korvax status --json
expect_rc 0
for i in 0 1 2 3; do json gpus.$i.name >/dev/null; done
"$JSONGET" "$W/out" gpus.4 >/dev/null && fail "$CASE: five cards"
[ "$(json gpus.3.device_id)" = 06C0 ] || fail "$CASE: GPU 3"
korvax status --gpu 2 --json
[ "$(json gpus.0.index)" = 2 ] && [ "$(json gpus.0.name)" = "Simulated GeForce GTX 670" ] || fail "$CASE: --gpu 2: $OUT"
korvax list
expect_rc 0
[ "$OUT" = "$(printf '0\tSimulated GeForce GTX 680\t0000:01:00.0\t1180\n1\tSimulated GeForce GTX 580\t0000:02:00.0\t1080\n2\tSimulated GeForce GTX 670\t0000:03:00.0\t1189\n3\tSimulated GeForce GTX 480\t0000:04:00.0\t06C0')" ] ||
    fail "$CASE: list: $OUT"
[ -z "$(writes | grep -v '^no driver writes')" ] || fail "$CASE: reading wrote to the card: $(writes)"

# --- Apply: what reached the card, in order ------------------------------------------------------
# check_writes CASE EXPECTED: the session's writes without the record tails that do not matter.
# check_writes CASE EXPECTED [SED]: the writes (later pstates left out, SED applied) are EXPECTED.
check_writes() {
    local got
    got=$(writes | sed 's/ P8:.*-> / -> /' | sed "${3:-}")
    [ "$got" = "$2" ] || fail "$1: writes were
$got
expected
$2"
}
P="ver=0x11C94"
CASE="offset apply start"
fresh offset
offset_cfg "$APP/Korv_DID1180.cfg" 1
korvax apply start
expect_rc 0
check_writes "$CASE" "SetPstates20 gpu=0 $P P0:0=100000,4=200000,v0=0 -> 0
ClientPowerPoliciesSetStatus gpu=0 ver=0x10048 policy=0 target=110000 -> 0
SetCoolerLevels gpu=0 ver=0x100A4 level=60 policy=1 -> 0"
[ "$OUT" = "GPU 0: graphics offset +100 MHz, memory offset +200 MHz
GPU 0: power target 110 %
GPU 0: fan manual 60 %" ] || fail "$CASE: printed $OUT"

CASE="offset apply default and profile 1 (no frame-rate target: the lock starts on)"
fresh offset
offset_cfg "$APP/Korv_DID1180.cfg" 1
cp "$APP/Korv_DID1180.cfg" "$W/before.cfg"
korvax apply default
expect_rc 0
korvax apply profile 1
expect_rc 0
check_writes "$CASE" "SetPstates20 gpu=0 $P P0:0=0,4=0,v0=0 -> 0
ClientPowerPoliciesSetStatus gpu=0 ver=0x10048 policy=0 target=100000 -> 0
SetCoolerLevels gpu=0 ver=0x100A4 level=30 policy=32 -> 0
SetPstates20 gpu=0 $P P0:0=50000,4=-100000,v0=0 -> 0
ClientPowerPoliciesSetStatus gpu=0 ver=0x10048 policy=0 target=90000 -> 0
SetCoolerLevels gpu=0 ver=0x100A4 level=45 policy=32 -> 0"
cmp -s "$APP/Korv_DID1180.cfg" "$W/before.cfg" || fail "$CASE: the configuration file changed"

CASE="clock apply start"
fresh clock
clock_cfg "$APP/Korv_DID1080.cfg" 1
korvax apply start
expect_rc 0
check_writes "$CASE" "SetPstates gpu=0 ver=0x22494 P0:0=772000,4=2004000,7=1544000,v0=1050 -> 0
SetPstates gpu=0 ver=0x22494 P0:0=800000,4=2100000,7=1600000,v0=1050 -> 0
SetCoolerLevels gpu=0 ver=0x100A4 level=60 policy=1 -> 0"

CASE="rig apply start, synchronised: every card in order, the first card's family"
fresh rig
offset_cfg "$APP/Korv_DID1180.cfg" 1
korvax apply start
expect_rc 1 # the clock cards refuse offsets, as they do for the window
check_writes "$CASE" "SetPstates20 gpu=0 $P P0:0=100000,4=200000,v0=0 -> 0
ClientPowerPoliciesSetStatus gpu=0 ver=0x10048 policy=0 target=110000 -> 0
SetCoolerLevels gpu=0 ver=0x100A4 level=60 policy=1 -> 0
SetPstates20 gpu=1 $P P0:0=100000,4=200000,v0=0 -> -104
SetCoolerLevels gpu=1 ver=0x100A4 level=60 policy=1 -> 0
SetPstates20 gpu=2 $P P0:0=100000,4=200000,v0=0 -> 0
ClientPowerPoliciesSetStatus gpu=2 ver=0x10048 policy=0 target=110000 -> 0
SetCoolerLevels gpu=2 ver=0x100A4 level=60 policy=1 -> 0
SetPstates20 gpu=3 $P P0:0=100000,4=200000,v0=0 -> -104
SetCoolerLevels gpu=3 ver=0x100A4 level=60 policy=1 -> 0"
echo "$ERR" | grep -q "^korvax: GPU 1 did not take graphics offset +100 MHz, memory offset +200 MHz (SetPstates20 failed)$" ||
    fail "$CASE: stderr $ERR"

CASE="rig apply start --gpu 2, not synchronised: that card only"
fresh rig
offset_cfg "$APP/Korv_DID1189.cfg" 0
korvax apply start --gpu 2
expect_rc 0
check_writes "$CASE" "SetPstates20 gpu=2 $P P0:0=100000,4=200000,v0=0 -> 0
ClientPowerPoliciesSetStatus gpu=2 ver=0x10048 policy=0 target=110000 -> 0
SetCoolerLevels gpu=2 ver=0x100A4 level=60 policy=1 -> 0"

CASE="rig apply start --all: each card its own file"
fresh rig
offset_cfg "$APP/Korv_DID1180.cfg" 1
clock_cfg "$APP/Korv_DID1080.cfg" 1
offset_cfg "$APP/Korv_DID1189.cfg" 1
clock_cfg "$APP/Korv_DID06C0.cfg" 1
korvax apply start --all
expect_rc 0
[ "$(writes | awk '{print $1, $2}' | uniq | tr '\n' ' ')" = "SetPstates20 gpu=0 ClientPowerPoliciesSetStatus gpu=0 SetCoolerLevels gpu=0 SetPstates gpu=1 SetCoolerLevels gpu=1 SetPstates20 gpu=2 ClientPowerPoliciesSetStatus gpu=2 SetCoolerLevels gpu=2 SetPstates gpu=3 SetCoolerLevels gpu=3 " ] ||
    fail "$CASE: $(writes)"

# The window's start-up overclock from the same file sends the same, after its fan self-test.
for scenario in offset clock rig; do
    CASE="$scenario: apply start sends what the window's start-up overclock sends"
    fresh $scenario
    if [ $scenario = clock ]; then clock_cfg "$APP/Korv_DID1080.cfg" 1; else offset_cfg "$APP/Korv_DID1180.cfg" 1; fi
    korvax apply start
    cli=$(writes)
    simctl reset >/dev/null
    QT_QPA_PLATFORM=offscreen "$APP/korvax" --screenshot "$W/shot.png" >/dev/null 2>&1 || fail "$CASE: window run"
    window=$(writes | tail -n +3)
    [ "$cli" = "$window" ] || fail "$CASE: the command line sent
$cli
the window
$window"
done

CASE="reset does what the window's Reset does"
fresh offset
offset_cfg "$APP/Korv_DID1180.cfg" 1
korvax apply start
korvax reset
expect_rc 0
writes | tail -n 3 | sed 's/level=[0-9]*/level=N/' >"$W/reset"
[ "$(cat "$W/reset")" = "SetPstates20 gpu=0 $P P0:0=0,4=0,v0=0 -> 0
ClientPowerPoliciesSetStatus gpu=0 ver=0x10048 policy=0 target=100000 -> 0
SetCoolerLevels gpu=0 ver=0x100A4 level=N policy=32 -> 0" ] || fail "$CASE: $(cat "$W/reset")"
simctl status | grep -q "offsets graphics +0 MHz, memory +0 MHz, voltage +0 mV   power target 100 %" ||
    fail "$CASE: card not back to its defaults"
fresh clock
korvax reset
expect_rc 0
# The fan's level is the one the card had at the reset; the automatic fan moves on meanwhile.
check_writes "clock reset (no file: synchronised, as a first start)" "SetPstates gpu=0 ver=0x22494 P0:0=772000,4=2004000,7=1544000,v0=1000 -> 0
SetPstates gpu=0 ver=0x22494 P0:0=772000,4=2004000,7=1544000,v0=1000 -> 0
SetCoolerLevels gpu=0 ver=0x100A4 level=N policy=32 -> 0" 's/level=[0-9]*/level=N/'
[ -z "$(ls "$APP"/*.cfg 2>/dev/null)" ] || fail "reset created a configuration file"

CASE="a failing write: named on stderr, the other writes still made, exit 1"
fresh offset
offset_cfg "$APP/Korv_DID1180.cfg" 1
simctl fault SetCoolerLevels always >/dev/null
korvax apply start
expect_rc 1
[ "$ERR" = "korvax: GPU 0 did not take fan manual 60 % (SetFanLevel failed)" ] || fail "$CASE: $ERR"
[ "$(writes | wc -l)" = 5 ] || fail "$CASE: $(writes)" # three tries of the fan

CASE="no rights: one line saying how to get them, nothing after the refused write"
fresh offset
offset_cfg "$APP/Korv_DID1180.cfg" 1
simctl fault SetPstates20 always -137 >/dev/null
korvax apply start
expect_rc 7
echo "$ERR" | grep -q "needs administrator rights (run it as root with sudo, or become a member of the group korvax)" ||
    fail "$CASE: $ERR"
[ "$(echo "$ERR" | wc -l)" = 1 ] || fail "$CASE: more than one line: $ERR"
[ "$(writes)" = "SetPstates20 gpu=0 $P P0:0=100000,4=200000,v0=0 -> -137" ] || fail "$CASE: $(writes)"

# --- Bad input: one line, its own exit code, nothing sent, no file created ------------------------
bad() { # NAME SCENARIO EXPECTED_RC MESSAGE_REGEX ARGS...
    CASE=$1
    local scenario=$2 rc=$3 message=$4
    shift 4
    fresh "$scenario"
    [ "$CASE" = "missing section" ] && printf '[Korv]\nInitialized=1\nSynchronize=1\n' >"$APP/Korv_DID1180.cfg"
    [ "$CASE" = "power target 0" ] && offset_cfg "$APP/Korv_DID1180.cfg" 1
    [ "$CASE" = "clock 0" ] && clock_cfg "$APP/Korv_DID1080.cfg" 1
    local before
    before=$(ls -R "$APP" "$HOME")
    korvax "$@"
    expect_rc "$rc"
    [ "$(echo "$ERR" | wc -l)" = 1 ] && echo "$ERR" | grep -Eq "^korvax: $message" || fail "$CASE: stderr '$ERR'"
    [ -z "$OUT" ] || fail "$CASE: printed $OUT"
    [ -z "$(writes | grep -v '^no driver writes')" ] || fail "$CASE: sent $(writes)"
    [ "$before" = "$(ls -R "$APP" "$HOME")" ] || fail "$CASE: created a file"
}
bad "unknown command" offset 2 "unknown option 'frobnicate'" frobnicate
bad "unknown option" offset 2 "unknown option '--frob' for status" status --frob
bad "status takes no --all" offset 2 "unknown option '--all' for status" status --all
bad "list takes no --gpu" offset 2 "unknown option '--gpu' for list" list --gpu 0
bad "json twice" offset 2 "unknown option '--json'" status --json --json
bad "apply without what" offset 2 "apply needs what to send" apply
bad "apply something else" offset 2 "apply sends start, default or profile N, not 'sideways'" apply sideways
bad "profile 0" offset 2 "profile must be 1, 2 or 3 \(not '0'\)" apply profile 0
bad "profile 4" offset 2 "profile must be 1, 2 or 3 \(not '4'\)" apply profile 4
bad "profile x" offset 2 "profile must be 1, 2 or 3 \(not 'x'\)" apply profile x
bad "profile without number" offset 2 "profile must be 1, 2 or 3" apply profile
bad "--gpu without number" offset 2 "--gpu needs a card number" reset --gpu
bad "--gpu -1" offset 2 "--gpu needs a card number \(0, 1, ...\), not '-1'" reset --gpu -1
bad "--gpu 1x" offset 2 "--gpu needs a card number \(0, 1, ...\), not '1x'" apply start --gpu=1x
bad "--gpu twice" offset 2 "--gpu given twice" status --gpu 0 --gpu 0
bad "--gpu and --all" offset 2 "--gpu and --all do not go together" apply start --gpu 0 --all
bad "no such GPU" offset 4 "no GPU 1: this computer has 1" apply start --gpu 1
bad "no such GPU on the rig" rig 4 "no GPU 4: this computer has 4" status --gpu 4
bad "no card" none 4 "no NVIDIA graphics card found" status
bad "no configuration file" offset 5 "no configuration file for GPU 0 \(.*/Korv_DID1180.cfg\)" apply start
bad "missing section" offset 5 "Korv_DID1180.cfg has no section \[Profile2\]" apply profile 2
bad "power target 0" offset 6 "Korv_DID1180.cfg \[Profile2\]: Power target can not be 0!$" apply profile 2
bad "clock 0" clock 6 "Korv_DID1080.cfg \[Profile3\]: clock can not be 0!$" apply profile 3
KORVAX_NVAPI=$W/missing.so bad "no driver" offset 3 "the NVIDIA driver could not be started" status
[ ! -e "$XDG_RUNTIME_DIR/Korvax mutex" ] || fail "the command line took the single-instance marker"

# --- Help ------------------------------------------------------------------------------------------
CASE="help"
korvax apply --help
expect_rc 0
for command in "status \[--json\] \[--gpu N\]" "list" "apply start\|default\|profile N \[--gpu N \| --all\]" "reset \[--gpu N \| --all\]"; do
    echo "$OUT" | grep -Eq "^  $command" || fail "$CASE: apply --help lacks $command"
    "$APP/korvax" --help | grep -Eq "^  $command" || fail "$CASE: --help lacks $command"
done
echo "PASS: cli_commands"
