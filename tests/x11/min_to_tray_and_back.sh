# A person hides Korvax with Min: the window goes, an icon shows in the tray; a double-click on the
# icon brings the window back; hidden again, Exit in the icon's menu ends the program.
source "$(dirname "$0")/xharness.sh"
x_start tray
korvax_start
x_click "$KWIN" 600 53
x_until 5 '! x_window_of_size 649 413 >/dev/null' || fail "Min did not hide the window"

# The icon: a small window of korvax docked inside the tray host.
tray_icon() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$KPID" 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        if [ "$WIDTH" -lt 100 ] && [ "$HEIGHT" -lt 100 ]; then
            echo "$w"
            return 0
        fi
    done
    return 1
}
x_until 5 'ICON=$(tray_icon)' || fail "no icon in the tray"
x_shot "$X_WORK/tray.png"

xdotool mousemove --window "$ICON" 4 4 sleep 0.1 click --repeat 2 --delay 100 1
x_until 5 'KWIN=$(x_window_of_size 649 413)' || fail "a double-click on the icon did not bring the window back"
x_until 5 '! tray_icon >/dev/null' || fail "the icon stayed after the window came back"
x_shot "$X_WORK/back.png" "$KWIN"
[ "$(x_colours "$X_WORK/back.png")" -gt 50 ] || fail "the restored window looks blank"

x_click "$KWIN" 600 53
x_until 5 'ICON=$(tray_icon)' || fail "no icon after the second Min"
xdotool mousemove --window "$ICON" 4 4 sleep 0.1 click 3
sleep 0.5
x_shot "$X_WORK/menu.png"
x_key e
korvax_wait_exit 5
echo "PASS: min_to_tray_and_back"
