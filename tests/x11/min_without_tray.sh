# On a desktop without a notification area, Min must not hide the window behind an icon nobody can
# see: it minimises it instead. A bare X server has no window manager to iconify it, so the window
# stays on screen and goes on working.
source "$(dirname "$0")/xharness.sh"
x_start
korvax_start
x_click "$KWIN" 600 53
sleep 1
xwininfo -id "$KWIN" | grep -q IsViewable || fail "Min hid the window on a desktop without a tray"
x_shot "$X_WORK/after-min.png" "$KWIN"
[ "$(x_colours "$X_WORK/after-min.png")" -gt 50 ] || fail "the window looks blank after Min"
x_click "$KWIN" 630 53
korvax_wait_exit 5
echo "PASS: min_without_tray"
