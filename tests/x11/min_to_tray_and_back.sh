# A person hides Korvax with Min: the window goes, an icon shows in the tray; a double-click on the
# icon brings the window back; hidden again, Open in the icon's menu (chosen with the pointer) brings
# it back too; hidden a third time, Exit in the menu ends the program.
source "$(dirname "$0")/xharness.sh"
x_start tray
korvax_start
x_click "$KWIN" 600 53
x_until 5 '! x_window_of_size 649 413 >/dev/null' || fail "Min did not hide the window"

x_until 5 'ICON=$(tray_icon)' || fail "no icon in the tray"
x_shot "$X_WORK/tray.png"

xdotool mousemove --window "$ICON" 4 4 sleep 0.1 click --repeat 2 --delay 100 1
x_until 5 'KWIN=$(x_window_of_size 649 413)' || fail "a double-click on the icon did not bring the window back"
x_until 5 '! tray_icon >/dev/null' || fail "the icon stayed after the window came back"
x_shot "$X_WORK/back.png" "$KWIN"
[ "$(x_colours "$X_WORK/back.png")" -gt 50 ] || fail "the restored window looks blank"

# tray_menu: right-clicks the icon and waits for its menu; MENU holds the menu's window id and
# MENU_W, MENU_H its size.
tray_menu() {
    x_until 5 'ICON=$(tray_icon)' || fail "no icon in the tray"
    xdotool mousemove --window "$ICON" 4 4 sleep 0.1 click 3
    x_until 5 'MENU=$(popup_menu)' || fail "no menu on the icon"
    eval "$(xdotool getwindowgeometry --shell "$MENU")"
    MENU_W=$WIDTH MENU_H=$HEIGHT
}
popup_menu() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$KPID" 2>/dev/null); do
        [ "$w" != "$ICON" ] || continue
        eval "$(xdotool getwindowgeometry --shell "$w")"
        if [ "$WIDTH" -gt 30 ] && [ "$WIDTH" -lt 400 ] && [ "$HEIGHT" -gt 20 ] && [ "$HEIGHT" -lt 200 ]; then
            echo "$w"
            return 0
        fi
    done
    return 1
}

# Open, chosen with the pointer (the menu's first of its two items).
x_click "$KWIN" 600 53
x_until 5 '! x_window_of_size 649 413 >/dev/null' || fail "the second Min did not hide the window"
tray_menu
x_shot "$X_WORK/menu.png"
x_click "$MENU" $((MENU_W / 2)) $((MENU_H / 4))
x_until 5 'KWIN=$(x_window_of_size 649 413)' || fail "Open in the icon's menu did not bring the window back"
x_until 5 '! tray_icon >/dev/null' || fail "the icon stayed after Open"
sleep 0.5
korvax_running || fail "korvax ended after Open"
x_shot "$X_WORK/opened.png" "$KWIN"
[ "$(x_colours "$X_WORK/opened.png")" -gt 50 ] || fail "the window looks blank after Open"
# It goes on working: hidden and opened once more.
x_click "$KWIN" 600 53
x_until 5 '! x_window_of_size 649 413 >/dev/null' || fail "Min after Open did not hide the window"

# Exit, chosen with the pointer (the second item).
tray_menu
x_click "$MENU" $((MENU_W / 2)) $((MENU_H * 3 / 4))
korvax_wait_exit 5
echo "PASS: min_to_tray_and_back"
