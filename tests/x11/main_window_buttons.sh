# A person tries every button of the main window on the offset card: the three Easy presets each
# send their own overclock; in Advance every minus and plus moves its row, Lock frees the frame
# target row and A/M the fan, and Apply sends exactly what the rows show; a profile saved, the card
# reset, the profile loaded and applied sends the same again; Easy Mode brings the presets back.
source "$(dirname "$0")/xharness.sh"
x_start
korvax_start
sleep 1
CFG=$APP/Korv_DID1180.cfg

# region_differs A B X Y W H: whether two screenshots differ within a rectangle.
region_differs() {
    local diff
    diff=$(compare -metric AE -extract "$5x$6+$3+$4" "$1" "$2" null: 2>&1 || true)
    [ "${diff%% *}" != 0 ]
}
# shot_until_differs REF NEW X Y W H: screenshots the main window into NEW until it differs from
# REF within the rectangle (at most 5 s).
shot_until_differs() {
    local ref=$1 new=$2
    shift 2
    x_until 5 'x_shot "$new" "$KWIN"; region_differs "$ref" "$new" '"$*"
}
# answer_yes: the question shows and is answered Yes with the pointer.
answer_yes() {
    local msg
    x_until 10 'msg=$(x_window_of_size 351 127)' || fail "no question after $1"
    x_click "$msg" 130 96
    x_until 10 '! x_window_of_size 351 127 >/dev/null' || fail "the question after $1 stayed open"
}
last_send() { simctl log 50 | grep "$1" | tail -n 1; }
apply() {
    x_click "$KWIN" 86 285 # Apply
    answer_yes "Apply"
    sleep 0.3
}

# Easy mode: each preset, applied, sends its own graphics and memory offsets.
sent=()
for step in 380:237:2% 469:236:5% 560:236:10%; do
    IFS=: read -r x y name <<<"$step"
    x_click "$KWIN" "$x" "$y"
    apply
    sent+=("$(last_send SetPstates20)")
    echo "$name: ${sent[-1]}"
done
[ "${sent[0]}" != "${sent[1]}" ] && [ "${sent[1]}" != "${sent[2]}" ] && [ "${sent[0]}" != "${sent[2]}" ] ||
    fail "the three presets sent the same: ${sent[*]}"
x_shot "$X_WORK/easy.png" "$KWIN"

x_click "$KWIN" 236 242 # Advance
shot_until_differs "$X_WORK/easy.png" "$X_WORK/advance.png" 337 200 266 72 || fail "Advance did not hide the presets"

x_click "$KWIN" 604 228 # Lock: the frame target row comes free
x_click "$KWIN" 604 262 # A/M: the fan row comes under the user's hand
sleep 0.3
x_shot "$X_WORK/rows0.png" "$KWIN"
# Each row: plus twice, then minus once; its value box shows the change each time.
for i in 1 2 3 4 5; do
    y_plus=$((178 + 17 * i)) y_minus=$((177 + 17 * i)) y_value=$((170 + 17 * i))
    x_shot "$X_WORK/row$i-before.png" "$KWIN"
    x_click "$KWIN" 445 "$y_plus"
    x_click "$KWIN" 445 "$y_plus"
    shot_until_differs "$X_WORK/row$i-before.png" "$X_WORK/row$i-plus.png" 533 "$y_value" 54 14 ||
        fail "plus did not change row $i"
    sleep 0.3 # the second plus
    x_shot "$X_WORK/row$i-plus.png" "$KWIN"
    x_click "$KWIN" 336 "$y_minus"
    shot_until_differs "$X_WORK/row$i-plus.png" "$X_WORK/row$i-minus.png" 533 "$y_value" 54 14 ||
        fail "minus did not change row $i"
done
apply
# What the rows show is what was sent: each row one step above the 10% preset's answer, the fan
# by hand and the frame target (41 frames a second) freed by Lock.
expect_sent() {
    simctl log 50 | grep -q "$1" || fail "$2 did not send $1: $(simctl log 8)"
}
expect_sent "SetPstates20 gpu=0 ver=0x11C94 P0:0=106000,4=301000,v0=0 -> 0" Apply
expect_sent "ClientPowerPoliciesSetStatus gpu=0 ver=0x10048 policy=0 target=111000 -> 0" Apply
expect_sent "SetCoolerLevels gpu=0 ver=0x100A4 level=[0-9]* policy=1 -> 0" Apply # by hand
expect_sent "DRS_SetSetting ver=0x13020 setting=0x10834FEE type=0 value=0xF0000029 -> 0" Apply

# Profile 2 keeps the rows.
x_click "$KWIN" 425 279 # 2
x_click "$KWIN" 483 279 # Save
answer_yes "Save"
x_until 3 'sed -n "/^\[Profile2\]/,/^\[/p" "$CFG" | grep -q "^CoreOffset=106"' || fail "Save did not keep the rows in Profile2"
sed -n '/^\[Profile2\]/,/^\[/p' "$CFG" | grep -q '^MemOffset=301' || fail "Profile2 has no MemOffset=301"
x_shot "$X_WORK/profile2.png" "$KWIN"
x_click "$KWIN" 410 279 # 1
shot_until_differs "$X_WORK/profile2.png" "$X_WORK/profile1.png" 402 272 48 14 || fail "profile 1 did not light up"

# Reset: the card's stock settings, without a question.
x_click "$KWIN" 86 314 # Reset
sleep 0.5
x_window_of_size 351 127 >/dev/null && fail "Reset asked a question"
[ "$(last_send SetPstates20 | sed 's/^\[[0-9]*\] //')" = "SetPstates20 gpu=0 ver=0x11C94 P0:0=0,4=0,v0=0 -> 0" ] ||
    fail "Reset did not send zero offsets: $(simctl log 8)"

# An empty profile cannot be loaded: the notice is closed with its button, nothing is sent.
x_click "$KWIN" 441 279 # 3
before=$(simctl log 100 | wc -l)
x_click "$KWIN" 506 279 # Load
answer_yes "Load of an empty profile"
sleep 0.3
[ "$(simctl log 100 | wc -l)" = "$before" ] || fail "an empty profile sent something: $(simctl log 5)"

# Profile 2 loaded: the same as before, after its question.
x_click "$KWIN" 425 279 # 2
x_click "$KWIN" 506 279 # Load
answer_yes "Load"
sleep 0.3
[ "$(last_send SetPstates20 | sed 's/^\[[0-9]*\] //')" = "SetPstates20 gpu=0 ver=0x11C94 P0:0=106000,4=301000,v0=0 -> 0" ] ||
    fail "Load did not send profile 2: $(simctl log 8)"

# Easy Mode: the presets come back as they were.
x_click "$KWIN" 236 200 # Easy Mode
shot_until_differs "$X_WORK/advance.png" "$X_WORK/easy-again.png" 337 200 266 72 || fail "Easy Mode did not show the presets"
sleep 0.3
x_shot "$X_WORK/easy-again.png" "$KWIN"
region_differs "$X_WORK/easy.png" "$X_WORK/easy-again.png" 337 200 266 72 && fail "the presets came back changed"
korvax_running || fail "korvax ended"
x_click "$KWIN" 630 53 # X
korvax_wait_exit 5
echo "PASS: main_window_buttons"
