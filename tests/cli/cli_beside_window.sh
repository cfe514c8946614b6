# The command line beside a running window: it needs neither the display nor the single-instance
# marker, the window keeps running, and both reach the card through the same session.
source "$(dirname "$0")/../x11/xharness.sh"
x_start
export KORVAX_SIM_SCENARIO=offset
korvax_start
sleep 1
cfg="$APP/Korv_DID1180.cfg"
[ -f "$cfg" ] || fail "the window created no configuration file"
sed -i 's/^CoreOffset=.*/CoreOffset=120/' "$cfg" # both value sections; the window's first start wrote them
cp "$cfg" "$X_WORK/before.cfg"

simctl reset >/dev/null
out=$(env -u DISPLAY "$APP/korvax" apply start 2>&1) || fail "apply beside the window: $out"
echo "$out" | grep -q "^GPU 0: graphics offset +120 MHz" || fail "apply printed: $out"
simctl status | grep -q "offsets graphics +120 MHz" || fail "the card did not get it: $(simctl status)"
cmp -s "$cfg" "$X_WORK/before.cfg" || fail "the command line changed the configuration file"
json=$(env -u DISPLAY "$APP/korvax" status --json) || fail "status beside the window"
echo "$json" | grep -q '"offsets_mhz":{"graphics":120,' || fail "status: $json"
korvax_running || fail "the window ended"

# The window carries on: its Reset after the command line's apply reaches the card.
x_click "$KWIN" 86 314 # Reset
x_until 5 'simctl status | grep -q "offsets graphics +0 MHz"' || fail "the window's Reset did not reach the card"
x_window_of_size 351 127 >/dev/null && fail "a notice showed"
x_click "$KWIN" 630 53
korvax_wait_exit 5
echo "PASS: cli_beside_window"
