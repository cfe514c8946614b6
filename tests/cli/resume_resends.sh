# Settings that come back: the window has applied its start-up overclock; the card then forgets it
# behind the program's back (korvax-simctl reset), and logind (a stand-in on a private system bus)
# announces a suspend and the resume after it: the settings reach the card again, once, silently.
# The same after the driver had to be started afresh. A resend that fails is told once, not again
# on the next resume and never in a loop.
source "$(dirname "$0")/../x11/xharness.sh"
command -v dbus-daemon >/dev/null || { echo "SKIP: dbus-daemon is not installed"; exit 77; }
x_start

# The private system bus and the stand-in for logind, fed through a pipe.
dbus-daemon --config-file="$(dirname "$0")/system-bus.conf" --nofork --print-address=1 >"$X_WORK/bus" \
    2>"$X_WORK/bus.err" &
X_PIDS+=($!)
x_until 10 '[ -s "$X_WORK/bus" ]' || fail "no private bus: $(cat "$X_WORK/bus.err")"
export DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$X_WORK/bus")
mkfifo "$X_WORK/logind.in"
"$KORVAX_BIN_DIR/tests/korvax-test-logind" <"$X_WORK/logind.in" >"$X_WORK/logind.out" 2>&1 &
X_PIDS+=($!)
exec 3>"$X_WORK/logind.in"
x_until 10 'grep -q ready "$X_WORK/logind.out"' || fail "the logind stand-in did not start: $(cat "$X_WORK/logind.out")"
announce() {
    local before
    before=$(grep -c announced "$X_WORK/logind.out" || true)
    echo sleep >&3
    x_until 10 '[ "$(grep -c announced "$X_WORK/logind.out")" -gt "$before" ]' || fail "no announcement"
}
bus_call() {
    dbus-send --bus="$DBUS_SYSTEM_BUS_ADDRESS" --print-reply=literal --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus "org.freedesktop.DBus.$1" "${@:2}" 2>/dev/null
}
# True once korvax has a connection of its own on the bus.
korvax_on_bus() {
    local name
    for name in $(bus_call ListNames | tr -s ' ' '\n' | grep '^:'); do
        [ "$(bus_call GetConnectionUnixProcessID string:"$name" | awk '{print $2}')" = "$KPID" ] && return 0
    done
    return 1
}
writes() { simctl log 100 | sed -n 's/^\[[0-9]*\] //p'; }
SENT="SetPstates20 gpu=0 ver=0x11C94 P0:0=100000,4=200000,v0=0 -> 0
ClientPowerPoliciesSetStatus gpu=0 ver=0x10048 policy=0 target=110000 -> 0
SetCoolerLevels gpu=0 ver=0x100A4 level=60 policy=1 -> 0"

printf '[Korv]\nGPUDID=1180\nInitialized=1\nSynchronize=1\nAutoOverClock=1\nStartupMinimize=0\n[Start_OC]\nCoreOffset=100\nMemOffset=200\nPower=110\nFanSpeed=60\nFanMode=1\nFrame=0\n' \
    >"$APP/Korv_DID1180.cfg"
export KORVAX_SIM_SCENARIO=offset
korvax_start
writes | grep -qxF "$(echo "$SENT" | head -n1)" || fail "the start-up overclock was not sent: $(writes)"
x_until 10 korvax_on_bus || fail "korvax did not join the system bus"
sleep 0.5 # its match on the signal follows the connection

# 1. A resume after the card forgot everything.
simctl reset >/dev/null
simctl status | grep -q "offsets graphics +0 MHz" || fail "the card did not forget"
announce
x_until 5 '[ "$(writes)" = "$SENT" ]' || fail "after the resume the card got: $(writes)"
sleep 1.5
[ "$(writes)" = "$SENT" ] || fail "sent more than once: $(writes)"
simctl status | grep -q "offsets graphics +100 MHz, memory +200 MHz" || fail "the settings did not come back"
x_window_of_size 351 127 >/dev/null && fail "a successful resend said something"

# 2. The driver had to be started afresh: it answers "not initialised" until it is.
simctl reset >/dev/null
simctl fault GetThermalSettings next 2 -4 >/dev/null
x_until 5 '[ "$(writes)" = "$SENT" ]' || fail "after the driver restart the card got: $(writes)"
sleep 1.5
[ "$(writes)" = "$SENT" ] || fail "sent more than once after the driver restart: $(writes)"

# 3. A driver that stays lost costs one attempt, not a loop.
simctl reset >/dev/null
simctl fault GetThermalSettings always -4 >/dev/null
x_until 5 '[ "$(writes)" = "$SENT" ]' || fail "no attempt after the driver was lost: $(writes)"
sleep 2
[ "$(writes)" = "$SENT" ] || fail "a lost driver made the program resend in a loop: $(writes)"
simctl fault clear >/dev/null

# 4. A resend that fails is told once.
simctl reset >/dev/null
simctl fault SetPstates20 always >/dev/null
sleep 0.5 # the program picks up the driver's commands within a fifth of a second
announce
x_until 10 'MSG=$(x_window_of_size 351 127)' || fail "a failed resend was not told: $(writes)"
x_shot "$X_WORK/told.png"
x_key Return
x_until 10 '! x_window_of_size 351 127 >/dev/null' || fail "the notice stayed open"
announce
sleep 1.5
x_window_of_size 351 127 >/dev/null && fail "the same failure was told again"
[ "$(writes | grep -c '^SetPstates20')" = 2 ] || fail "each resume should try once: $(writes)"

# Back to a card that takes it: silent again.
simctl fault clear >/dev/null
sleep 0.5
announce
sleep 1.5
x_window_of_size 351 127 >/dev/null && fail "a successful resend said something"
simctl status | grep -q "offsets graphics +100 MHz, memory +200 MHz" || fail "the settings did not come back"
korvax_running || fail "korvax ended"
x_click "$KWIN" 630 53
korvax_wait_exit 5
echo "PASS: resume_resends"
