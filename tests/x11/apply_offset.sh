# A person switches the offset card's panel to Advance, raises the graphics clock offset by one step,
# presses Apply and answers Yes by clicking: the card receives the offset, and the row shows it.
source "$(dirname "$0")/xharness.sh"
x_start
korvax_start
sleep 1
x_click "$KWIN" 236 242 # Advance
x_click "$KWIN" 445 195 # plus of row 1
x_click "$KWIN" 445 195
x_shot "$X_WORK/advance.png" "$KWIN"
x_click "$KWIN" 86 285 # Apply
x_until 10 'MSG=$(x_window_of_size 351 127)' || fail "the question did not show"
x_shot "$X_WORK/question.png" "$MSG"
x_click "$MSG" 130 96 # Yes
x_until 10 '! x_window_of_size 351 127 >/dev/null' || fail "the question stayed open"
x_until 5 'simctl log 20 | grep -q "SetPstates20 gpu=0 ver=0x11C94 P0:0=2000,4=0,v0=0 -> 0"' ||
    fail "the offset did not reach the card: $(simctl log 20)"
simctl log 20 | grep -q "ClientPowerPoliciesSetStatus gpu=0 ver=0x10048 policy=0 target=100000 -> 0" ||
    fail "no power target sent: $(simctl log 20)"
sleep 0.5
x_shot "$X_WORK/applied.png" "$KWIN"
korvax_running || fail "korvax ended"
x_click "$KWIN" 630 53
korvax_wait_exit 5
echo "PASS: apply_offset"
