# A person presses Apply, answers No by clicking, then presses Enter: the focus is back on Apply, so
# the question comes again; No again (Escape), and the program runs on with nothing sent.
source "$(dirname "$0")/xharness.sh"
x_start
korvax_start
sleep 1
x_click "$KWIN" 236 242 # Advance
x_click "$KWIN" 445 195 # plus of row 1
before=$(simctl log 100 | wc -l)
x_click "$KWIN" 86 285 # Apply
x_until 10 'MSG=$(x_window_of_size 351 127)' || fail "the question did not show"
x_click "$MSG" 248 96 # No
x_until 10 '! x_window_of_size 351 127 >/dev/null' || fail "the question stayed open after No"
x_key Return
x_until 10 'MSG=$(x_window_of_size 351 127)' || fail "Enter after No did not bring the question back"
x_shot "$X_WORK/again.png"
x_key Escape
x_until 10 '! x_window_of_size 351 127 >/dev/null' || fail "the question stayed open after Escape"
sleep 0.5
korvax_running || fail "korvax ended"
[ "$(simctl log 100 | wc -l)" = "$before" ] || fail "something was sent: $(simctl log 100)"
x_shot "$X_WORK/after.png" "$KWIN"
x_click "$KWIN" 630 53
korvax_wait_exit 5
echo "PASS: apply_no_then_enter"
