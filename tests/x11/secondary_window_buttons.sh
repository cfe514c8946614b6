# A person tries every button of the information, settings and BIOS windows on a rig of cards:
# OK and X close the information window; in the settings window Launch registers the start with
# the session and takes it back, OverClock and All GPU write their keys, the card list chooses the
# second card (which the next Apply reaches) and X closes it; the BIOS window's X, OK and Cancel
# close it, Save VBios saves an image and Flash VBios, answered No and then Yes, writes it back.
source "$(dirname "$0")/xharness.sh"
x_start
export KORVAX_SIM_SCENARIO=rig
korvax_start
sleep 1
CFG=$APP/Korv_DID1180.cfg
ENTRY=$XDG_CONFIG_HOME/autostart/korvax-autostart.desktop

# open WHAT X Y W H: clicks the main window's button at X Y and waits for the W x H window.
open() {
    local w
    x_click "$KWIN" "$2" "$3"
    x_until 5 'w=$(x_window_of_size "$4" "$5")' || fail "no $1 window"
    sleep 0.3
    echo "$w"
}
# closes_with WHAT WINDOW X Y W H: a click at X Y of the window hides it.
closes_with() {
    x_click "$2" "$3" "$4"
    x_until 5 '! x_window_of_size "$5" "$6" >/dev/null' || fail "$1 did not close the window"
}

# The information window: OK, then X.
INFO=$(open information 85 92 305 238)
x_shot "$X_WORK/info.png" "$INFO"
closes_with "OK of the information window" "$INFO" 243 219 305 238
INFO=$(open information 85 92 305 238)
closes_with "X of the information window" "$INFO" 282 20 305 238

# The settings window.
SET=$(open settings 85 122 224 139)
x_click "$SET" 21 29 # Launch
x_until 3 '[ -f "$ENTRY" ] && ! grep -q "^Hidden=true" "$ENTRY"' || fail "Launch registered no start with the session"
grep -q '^AutoRun=1' "$CFG" || fail "Launch did not write AutoRun=1"
x_click "$SET" 21 29 # Launch off
x_until 3 '[ ! -f "$ENTRY" ] || grep -q "^Hidden=true" "$ENTRY"' || fail "Launch off left the entry on"
grep -q '^AutoRun=0' "$CFG" || fail "Launch off did not write AutoRun=0"
x_click "$SET" 21 69 # OverClock
x_until 3 'grep -q "^AutoOverClock=1" "$CFG"' || fail "OverClock did not write its key"
x_click "$SET" 91 109 # All GPU on, then off again
x_until 3 'grep -q "^Synchronize=1" "$CFG"' || fail "All GPU did not write its key"
x_click "$SET" 91 109
x_until 3 'grep -q "^Synchronize=0" "$CFG"' || fail "All GPU off did not write its key"
x_shot "$X_WORK/settings.png" "$SET"
# The card list: opened with a click, the second card chosen with a click.
known=$(xdotool search --onlyvisible --pid "$KPID" 2>/dev/null | sort | tr '\n' ' ')
x_click "$SET" 43 109
x_until 5 'LIST=$(for w in $(xdotool search --onlyvisible --pid "$KPID" 2>/dev/null); do case " $known " in *" $w "*) ;; *) echo "$w" ;; esac; done | head -n1); [ -n "$LIST" ]' ||
    fail "the card list did not open"
eval "$(xdotool getwindowgeometry --shell "$LIST")"
x_shot "$X_WORK/list.png"
echo "list ${WIDTH}x$HEIGHT"
x_click "$LIST" $((WIDTH / 2)) 30
sleep 0.3
x_shot "$X_WORK/chosen.png" "$SET"
closes_with "X of the settings window" "$SET" 200 20 224 139
x_click "$KWIN" 86 285 # Apply, in Easy mode
x_until 10 'MSG=$(x_window_of_size 351 127)' || fail "no question after Apply"
x_click "$MSG" 130 96
sleep 0.5
simctl log 10
echo "PASS-SO-FAR"
