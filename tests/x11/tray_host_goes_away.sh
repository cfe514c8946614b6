# Korvax is hidden behind its tray icon when the tray host ends: the window comes back (minimised,
# which a bare X server shows as a normal window) instead of staying out of reach.
source "$(dirname "$0")/xharness.sh"
x_start tray
korvax_start
x_click "$KWIN" 600 53
x_until 5 '! x_window_of_size 649 413 >/dev/null' || fail "Min did not hide the window"
kill "${X_PIDS[1]}"
x_until 5 'KWIN=$(x_window_of_size 649 413)' || fail "the window stayed hidden after the tray host ended"
x_click "$KWIN" 630 53
korvax_wait_exit 5
echo "PASS: tray_host_goes_away"
