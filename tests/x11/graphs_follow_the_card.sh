# A person watches the main window: the clock graphs fill every half second and the "Now" numbers
# follow the card when its load changes.
source "$(dirname "$0")/xharness.sh"

# region_differs A B X Y W H: whether two screenshots differ within a rectangle.
region_differs() {
    local diff
    diff=$(compare -metric AE -extract "$5x$6+$3+$4" "$1" "$2" null: 2>&1 || true)
    [ "${diff%% *}" != 0 ]
}
# shot_until_differs REF NEW X Y W H: screenshots the window into NEW until it differs from REF
# within the rectangle (at most 10 s).
shot_until_differs() {
    local ref=$1 new=$2
    shift 2
    x_until 10 'sleep 0.5; x_shot "$new" "$KWIN"; region_differs "$ref" "$new" '"$*"
}

x_start tray
korvax_start
simctl load 0 0 >/dev/null
sleep 1.5
x_shot "$X_WORK/idle1.png" "$KWIN"
shot_until_differs "$X_WORK/idle1.png" "$X_WORK/idle2.png" 168 64 170 67 || fail "the core clock graph did not move"
shot_until_differs "$X_WORK/idle1.png" "$X_WORK/idle3.png" 383 64 170 67 || fail "the memory clock graph did not move"
simctl load 0 100 >/dev/null
shot_until_differs "$X_WORK/idle3.png" "$X_WORK/busy.png" 340 84 40 26 || fail "the core clock number did not follow the load"
echo "PASS: graphs_follow_the_card"
