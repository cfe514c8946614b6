# A person starts Korvax on the simulated offset card, sees the skinned window, and closes it with X.
source "$(dirname "$0")/xharness.sh"
x_start tray
korvax_start
sleep 1
x_shot "$X_WORK/main.png" "$KWIN"
[ "$(x_colours "$X_WORK/main.png")" -gt 50 ] || fail "the main window looks blank"
x_click "$KWIN" 630 53
korvax_wait_exit 5
echo "PASS: start_and_close"
