# A person starts Korvax where no card can be found: the message dialogs come up transient for the
# main window (not shown yet, so they are centred on the screen); once they are answered with Enter, the window shows with its title
# and a further Enter leaves it running; it drags by its skin and closes with X.
source "$(dirname "$0")/xharness.sh"
x_start
export KORVAX_SIM_SCENARIO=none
"$APP/korvax" >"$X_WORK/korvax.out" 2>"$X_WORK/korvax.err" &
KPID=$!

# The driver's standard message box comes first; its OK button, clicked, answers it.
x_until 15 'BOX=$(x_window_of_size 236 72) || x_window_of_size 351 127 >/dev/null' || fail "no message"
if [ -n "${BOX:-}" ]; then
    sleep 0.3
    x_shot "$X_WORK/box.png" "$BOX"
    x_click "$BOX" 190 47 # OK, at the bottom right
    x_until 5 '! x_window_of_size 236 72 >/dev/null' || fail "OK did not close the standard message box"
fi

# The skinned message dialog: transient for the 649 x 413 main window, centred on it.
x_until 10 'DLG=$(x_window_of_size 351 127)' || fail "no message dialog"
OWNER=$(xprop -id "$DLG" WM_TRANSIENT_FOR | sed -n 's/.*# //p')
[ -n "$OWNER" ] || fail "the message dialog is transient for no window"
eval "$(xdotool getwindowgeometry --shell "$OWNER")"
[ "$WIDTH" = 649 ] && [ "$HEIGHT" = 413 ] || fail "the message dialog's owner is ${WIDTH}x$HEIGHT, not the main window"
# The main window is not shown yet while it starts, so the dialog is centred on the screen.
eval "$(xdotool getwindowgeometry --shell "$DLG")"
[ "$X" = $(((1280 - 351) / 2)) ] && [ "$Y" = $(((800 - 127) / 2)) ] || fail "the message dialog at $X,$Y is not centred"
x_shot "$X_WORK/message.png"
x_key Return
x_until 10 '[ "$(x_window_of_size 351 127)" != "$DLG" ] || ! x_window_of_size 351 127 >/dev/null' || true
x_key Return

x_until 10 'KWIN=$(x_window_of_size 649 413)' || fail "the main window did not show"
[ "$((16#${OWNER#0x}))" = "$KWIN" ] || fail "the dialog's owner is not the main window"
xprop -id "$KWIN" _NET_WM_NAME | grep -q '"Korvax"' || fail "the main window's title is not Korvax"
sleep 0.5
x_key Return
sleep 0.5
korvax_running || fail "Enter after the closed message dialogs ended the program"

# Dragged by a point of its skin, it follows the pointer.
eval "$(xdotool getwindowgeometry --shell "$KWIN")"
BX=$X BY=$Y
xdotool mousemove --window "$KWIN" 400 385 mousedown 1 sleep 0.2 mousemove_relative 50 40 sleep 0.2 mouseup 1
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$KWIN")"
[ "$X" = $((BX + 50)) ] && [ "$Y" = $((BY + 40)) ] || fail "the window did not follow the drag ($X,$Y from $BX,$BY)"
x_shot "$X_WORK/main.png" "$KWIN"
[ "$(x_colours "$X_WORK/main.png")" -gt 50 ] || fail "the main window looks blank"
x_click "$KWIN" 630 53
korvax_wait_exit 5
echo "PASS: message_dialog_owner"
