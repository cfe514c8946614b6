# A person installs Korvax in a folder whose names hold non-ASCII bytes (not UTF-8) and starts it:
# the driver, the skin and the configuration file are all found in, and written to, that very folder.
# The start with the session cannot be set (a desktop entry must be UTF-8): the first start says so
# instead of writing an entry that desktops reject.
source "$(dirname "$0")/xharness.sh"
odd="$X_WORK/Pr"$'\xc3'"gramme/k"$'\xe5'
mkdir -p "$(dirname "$odd")"
mv "$APP" "$odd"
APP=$odd
x_start tray
export KORVAX_SIM_SCENARIO=offset
"$APP/korvax" >"$X_WORK/korvax.out" 2>"$X_WORK/korvax.err" &
KPID=$!
x_until 15 'DLG=$(x_window_of_size 351 127)' || fail "no notice of the failed start with the session"
x_shot "$X_WORK/notice.png" "$DLG"
grep -q "is not UTF-8" "$X_WORK/korvax.err" || fail "standard error does not say why: $(cat "$X_WORK/korvax.err")"
x_key Return
x_until 15 'KWIN=$(x_window_of_size 649 413)' || fail "the main window did not show"
[ ! -e "$XDG_CONFIG_HOME/autostart/korvax-autostart.desktop" ] || fail "an entry desktops reject was written"
grep -qx 'AutoRun=0' "$APP/Korv_DID1180.cfg" || fail "AutoRun should be stored as 0"
sleep 1
x_shot "$X_WORK/main.png" "$KWIN"
[ "$(x_colours "$X_WORK/main.png")" -gt 50 ] || fail "the main window looks blank"
# The close button's icon from the folder's Resource files (an empty plate when none was found).
[ "$(x_pixel "$X_WORK/main.png" 630 53)" != "30,31,34" ] || fail "no skin icons were found"
# Named after the simulated card's device id: the driver was loaded from the folder.
[ -f "$APP/Korv_DID1180.cfg" ] || fail "no configuration file in the program folder: $(ls "$APP")"
grep -q '^Initialized=1' "$APP/Korv_DID1180.cfg" || fail "the first start did not create the file"
[ -z "$(ls "$(dirname "$APP")"/*.cfg 2>/dev/null)" ] || fail "a configuration file was written one folder up"
x_click "$KWIN" 630 53
korvax_wait_exit 5
echo "PASS: non_ascii_folder"
