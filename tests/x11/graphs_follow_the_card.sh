# A person watches the main window: the clock graphs fill every half second and the "Now" numbers
# follow the card when its load changes.
source "$(dirname "$0")/xharness.sh"
x_start tray
korvax_start
simctl load 0 0 >/dev/null
sleep 1.5
x_shot "$X_WORK/idle1.png" "$KWIN"
sleep 1.5
x_shot "$X_WORK/idle2.png" "$KWIN"
simctl load 0 100 >/dev/null
sleep 2
x_shot "$X_WORK/busy.png" "$KWIN"

# x_region_differs A B X Y W H: whether two screenshots differ within a rectangle.
x_region_differs() {
    local diff
    diff=$(compare -metric AE -extract "$5x$6+$3+$4" "$1" "$2" null: 2>&1 || true)
    [ "${diff%% *}" != 0 ]
}
x_region_differs "$X_WORK/idle1.png" "$X_WORK/idle2.png" 168 64 170 67 || fail "the core clock graph did not move"
x_region_differs "$X_WORK/idle1.png" "$X_WORK/idle2.png" 383 64 170 67 || fail "the memory clock graph did not move"
x_region_differs "$X_WORK/idle2.png" "$X_WORK/busy.png" 340 84 40 26 || fail "the core clock number did not follow the load"
echo "PASS: graphs_follow_the_card"
