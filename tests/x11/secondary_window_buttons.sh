# A person tries every button of the information, settings and BIOS windows on a rig of cards:
# OK and X close the information window; in the settings window Launch registers the start with
# the session and takes it back, OverClock and All GPU write their keys, the card list chooses the
# second card (whose clocks the main window then shows) and X closes it; the BIOS window's X, OK and Cancel
# close it, Save VBios saves an image and Flash VBios, answered No and then Yes, writes it back.
source "$(dirname "$0")/xharness.sh"
x_start
export KORVAX_SIM_SCENARIO=rig
# The simulated BIOS tool notes each run's argument vector here.
export KORVAX_NVFLASH_LOG=$X_WORK/nvflash.log
korvax_start
sleep 1
CFG=$APP/Korv_DID1180.cfg
# The second card works hard, the others idle: its core clock differs from the first card's.
simctl load all 0 >/dev/null
simctl load 1 100 >/dev/null
ENTRY=$XDG_CONFIG_HOME/autostart/korvax-autostart.desktop

# open WHAT X Y W H: clicks the main window's button at X Y and waits for the W x H window.
open() {
    local w width=$4 height=$5
    x_click "$KWIN" "$2" "$3"
    x_until 5 'w=$(x_window_of_size "$width" "$height")' || fail "no $1 window"
    sleep 0.3
    echo "$w"
}
# closes_with WHAT WINDOW X Y W H: a click at X Y of the window hides it.
closes_with() {
    local width=$5 height=$6
    x_click "$2" "$3" "$4"
    x_until 5 '! x_window_of_size "$width" "$height" >/dev/null' || fail "$1 did not close the window"
}

# The information window: OK, then X.
INFO=$(open information 85 92 305 238)
x_shot "$X_WORK/info.png" "$INFO"
closes_with "OK of the information window" "$INFO" 243 219 305 238
INFO=$(open information 85 92 305 238)
closes_with "X of the information window" "$INFO" 282 20 305 238

# The settings window.
SET=$(open settings 85 122 224 139)
# The first start registered the start with the session; Launch takes it back and gives it again.
[ -f "$ENTRY" ] && ! grep -q "^Hidden=true" "$ENTRY" || fail "the first start registered no start with the session"
x_click "$SET" 21 29 # Launch off
x_until 3 '[ ! -f "$ENTRY" ] || grep -q "^Hidden=true" "$ENTRY"' || fail "Launch off left the entry on"
grep -q '^AutoRun=0' "$CFG" || fail "Launch off did not write AutoRun=0"
x_click "$SET" 21 29 # Launch on
x_until 3 '[ -f "$ENTRY" ] && ! grep -q "^Hidden=true" "$ENTRY"' || fail "Launch registered no start with the session"
grep -q '^AutoRun=1' "$CFG" || fail "Launch did not write AutoRun=1"
x_click "$SET" 21 69 # OverClock
x_until 3 'grep -q "^AutoOverClock=1" "$CFG"' || fail "OverClock did not write its key"
# All GPU (on since the first start): off, on, and off again, so that Apply reaches one card.
for value in 0 1 0; do
    x_click "$SET" 91 109
    x_until 3 'grep -q "^Synchronize=$value" "$CFG"' || fail "All GPU did not write Synchronize=$value"
done
x_shot "$X_WORK/settings.png" "$SET"
# The card list: opened with a click on its arrow, the second of the rig's four cards chosen with
# a click.
known=$(xdotool search --onlyvisible --pid "$KPID" 2>/dev/null | sort | tr '\n' ' ')
sleep 1
x_shot "$X_WORK/first-card.png" "$KWIN"
x_click "$SET" 65 109
x_until 5 'LIST=$(for w in $(xdotool search --onlyvisible --pid "$KPID" 2>/dev/null); do case " $known " in *" $w "*) ;; *) echo "$w" ;; esac; done | head -n1); [ -n "$LIST" ]' ||
    fail "the card list did not open"
eval "$(xdotool getwindowgeometry --shell "$LIST")"
x_shot "$X_WORK/list.png"
x_click "$LIST" $((WIDTH / 2)) $((HEIGHT * 3 / 8))
x_until 3 '! xwininfo -id "$LIST" 2>/dev/null | grep -q IsViewable' || fail "the card list stayed open"
x_shot "$X_WORK/chosen.png" "$SET"
# The main window's core clock number follows the chosen card.
x_until 10 'sleep 0.5; x_shot "$X_WORK/second-card.png" "$KWIN"; [ "$(compare -metric AE -extract 40x26+340+84 "$X_WORK/first-card.png" "$X_WORK/second-card.png" null: 2>&1 | cut -d" " -f1)" != 0 ]' ||
    fail "the main window did not turn to the second card"
closes_with "X of the settings window" "$SET" 200 20 224 139

# The BIOS window: X, OK and Cancel close it.
BIOS=$(open BIOS 189 324 178 132)
x_shot "$X_WORK/bios.png" "$BIOS"
closes_with "X of the BIOS window" "$BIOS" 158 20 178 132
BIOS=$(open BIOS 189 324 178 132)
closes_with "OK of the BIOS window" "$BIOS" 46 111 178 132
BIOS=$(open BIOS 189 324 178 132)
closes_with "Cancel of the BIOS window" "$BIOS" 119 111 178 132

# Save VBios, then Flash VBios: No leaves the card alone, Yes writes the saved image back.
BIOS=$(open BIOS 189 324 178 132)
# file_dialog NAME PATH: waits for the standard file dialog titled NAME and gives it the path.
file_dialog() {
    local fd title=$1
    x_until 10 'fd=$(xdotool search --onlyvisible --pid "$KPID" --name "$title" 2>/dev/null | head -n1); [ -n "$fd" ]' ||
        fail "no $title dialog"
    sleep 0.5
    xdotool type --delay 20 "$2"
    x_key Return
}
x_click "$BIOS" 74 44 # Save VBios
file_dialog Save "$X_WORK/card.rom"
x_until 10 '[ -s "$X_WORK/card.rom" ]' || fail "no BIOS image was saved"
flashes() { grep -c '"-A" "-4" "-5" "-6"' "$KORVAX_NVFLASH_LOG" 2>/dev/null || true; }
x_click "$BIOS" 75 75 # Flash VBios
x_until 10 'MSG=$(x_window_of_size 351 127)' || fail "Flash asked no question"
x_shot "$X_WORK/flash-question.png" "$MSG"
x_click "$MSG" 248 96 # No
x_until 5 '! x_window_of_size 351 127 >/dev/null' || fail "the question stayed open after No"
sleep 0.5
for w in $(xdotool search --onlyvisible --pid "$KPID" 2>/dev/null); do xdotool getwindowname "$w"; done | grep -qx "Open" &&
    fail "No still asked for a file"
[ "$(flashes)" = 0 ] || fail "No still flashed: $(cat "$KORVAX_NVFLASH_LOG")"
x_click "$BIOS" 75 75 # Flash VBios
x_until 10 'MSG=$(x_window_of_size 351 127)' || fail "Flash asked no question"
x_click "$MSG" 130 96 # Yes
file_dialog Open "$X_WORK/card.rom"
x_until 20 '[ "$(flashes)" = 1 ]' || fail "the image was not flashed: $(cat "$KORVAX_NVFLASH_LOG" 2>/dev/null)"
x_until 10 'ls "$XDG_RUNTIME_DIR"/korvax-simgpu/card*.bios >/dev/null 2>&1' || fail "no card took the image"
# The outcome is told either way; the card took the image, so it is the success notice.
x_until 15 'MSG=$(x_window_of_size 351 127)' || fail "the flash's outcome was not told"
x_shot "$X_WORK/flash-outcome.png" "$MSG"
x_key Return
x_until 10 '! x_window_of_size 351 127 >/dev/null' || fail "the outcome notice stayed open"
korvax_running || fail "korvax ended"
x_click "$KWIN" 630 53 # X
korvax_wait_exit 5
echo "PASS: secondary_window_buttons"
