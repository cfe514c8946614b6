# A person moves the main window, opens Info, Set and Update Bios, and finds each window where it
# belongs: information flush to the left, settings to the right, BIOS at the right bottom.
source "$(dirname "$0")/xharness.sh"
x_start tray
korvax_start
sleep 1
xdotool windowmove "$KWIN" 400 150
sleep 0.5

# x_geometry WINDOW: "X Y WIDTH HEIGHT" of a window on the screen.
x_geometry() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$X $Y $WIDTH $HEIGHT"
}
[ "$(x_geometry "$KWIN")" = "400 150 649 413" ] || fail "the main window is at $(x_geometry "$KWIN")"

x_click "$KWIN" 85 92   # Info
x_until 5 'INFO=$(x_window_of_size 305 238)' || fail "no information window"
x_click "$KWIN" 85 122  # Set
x_until 5 'SET=$(x_window_of_size 224 139)' || fail "no settings window"
x_click "$KWIN" 189 324 # Update Bios
x_until 5 'BIOS=$(x_window_of_size 178 132)' || fail "no BIOS window"
sleep 0.5
x_shot "$X_WORK/windows.png"

[ "$(x_geometry "$INFO")" = "95 186 305 238" ] || fail "information window at $(x_geometry "$INFO")"
[ "$(x_geometry "$SET")" = "1049 186 224 139" ] || fail "settings window at $(x_geometry "$SET")"
[ "$(x_geometry "$BIOS")" = "1049 431 178 132" ] || fail "BIOS window at $(x_geometry "$BIOS")"
for w in info:"$INFO" set:"$SET" bios:"$BIOS"; do
    x_shot "$X_WORK/${w%%:*}.png" "${w#*:}"
    [ "$(x_colours "$X_WORK/${w%%:*}.png")" -gt 20 ] || fail "the ${w%%:*} window looks blank"
done
echo "PASS: secondary_windows"
