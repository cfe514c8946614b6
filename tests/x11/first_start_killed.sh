# A first start killed (a crash, a power cut) after it created the configuration file but before it
# stored the card's own values; the person then turned on the start-up overclock by hand. The next
# start finishes the first one: "Default" and "Start_OC" get the card's values, the start-up
# overclock sends them without "Power target can not be 0!", and the window comes up.
source "$(dirname "$0")/xharness.sh"
x_start
CFG=$APP/Korv_DID1180.cfg
export KORVAX_SIM_SCENARIO=offset
# The file is created before the rows are read from the card, which takes over a second (the fan
# test); a kill that comes too late on a busy machine is tried again.
for attempt in 1 2 3; do
    rm -f "$CFG"
    "$APP/korvax" >"$X_WORK/korvax.out" 2>"$X_WORK/korvax.err" &
    KPID=$!
    x_until 15 'grep -qx "Initialized=1" "$CFG" 2>/dev/null' || fail "the first start wrote no file"
    kill -9 "$KPID"
    wait "$KPID" 2>/dev/null || true
    KPID=
    ! grep -A3 '^\[Default\]' "$CFG" | grep -qx 'Power=0' || break
    [ "$attempt" != 3 ] || fail "the kill came too late three times: $(cat "$CFG")"
done
cp "$CFG" "$X_WORK/after-kill.cfg"
sed -i 's/^AutoOverClock=0$/AutoOverClock=1/' "$CFG"

korvax_start
sleep 2
x_shot "$X_WORK/second-start.png"
! x_window_of_size 351 127 >/dev/null || fail "a notice came up at the second start: $(cat "$X_WORK/korvax.err")"
grep -A3 '^\[Default\]' "$CFG" | grep -qx 'Power=100' || fail "Default was not filled: $(cat "$CFG")"
grep -A3 '^\[Start_OC\]' "$CFG" | grep -qx 'Power=100' || fail "Start_OC was not filled: $(cat "$CFG")"
grep -qx 'AutoOverClock=1' "$CFG" || fail "the person's setting was lost"
simctl log 50 | grep -q "ClientPowerPoliciesSetStatus gpu=0 .*target=100000 -> 0" ||
    fail "the start-up overclock sent no power target: $(simctl log 50)"
x_click "$KWIN" 630 53 # X
korvax_wait_exit 5
echo "PASS: first_start_killed"
