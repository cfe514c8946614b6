# A person with an NVIDIA card starts Korvax with no simulated scenario: it opens the real cards'
# driver beside it, here on the NVML test double, shows the card without any start-up message, and
# closes with X.
source "$(dirname "$0")/xharness.sh"
x_start tray
DOUBLE=$KORVAX_BIN_DIR/tests/nvml-r555/libnvidia-ml.so.1
[ -f "$DOUBLE" ] || { echo "SKIP: the NVML test double is not built"; exit 77; }
cat >"$X_WORK/nvml.scenario" <<'SCENARIO'
driver 580.95.05
card
name NVIDIA GeForce RTX 4070
fans 2 30 30 100
gfx-offset 100 -1000 1000 1
SCENARIO
export KORVAX_NVML=$DOUBLE KORVAX_NVML_SCENARIO=$X_WORK/nvml.scenario KORVAX_NVML_LOG=$X_WORK/writes.log
unset KORVAX_SIM_SCENARIO
# The harness chooses the simulated card unless told otherwise: here the program's own default,
# the NVML driver beside the executable, is named explicitly.
export KORVAX_NVAPI=$APP/libkorvax-nvml.so
korvax_start
sleep 1
x_shot "$X_WORK/main.png" "$KWIN"
[ "$(x_colours "$X_WORK/main.png")" -gt 50 ] || fail "the main window looks blank"
# No "Initial nvAPI fail!" box or any other window besides the main one.
[ "$(xdotool search --onlyvisible --pid "$KPID" 2>/dev/null | wc -l)" -le 2 ] || fail "an unexpected window is open"
grep -q "nvAPI fail" "$X_WORK/korvax.err" && fail "the driver did not start"
x_click "$KWIN" 630 53
korvax_wait_exit 5
echo "PASS: nvml_card"
