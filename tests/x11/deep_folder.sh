# A person keeps Korvax in a folder 600 characters deep (Linux paths go far beyond the Windows
# limits): the skin's icons are found, the first start's configuration file is written beside the
# program, and the start with the session names the program by its whole path.
source "$(dirname "$0")/xharness.sh"
deep=$X_WORK
while [ "${#deep}" -lt 600 ]; do deep=$deep/$(printf 'f%.0s' $(seq 1 90)); done
mkdir -p "$(dirname "$deep")"
mv "$APP" "$deep"
APP=$deep
x_start tray
korvax_start
sleep 1
x_shot "$X_WORK/main.png" "$KWIN"
[ "$(x_pixel "$X_WORK/main.png" 630 53)" != "30,31,34" ] || fail "no skin icons were found"
grep -qx 'Initialized=1' "$APP/Korv_DID1180.cfg" || fail "no configuration file in the deep folder"
grep -qx 'AutoRun=1' "$APP/Korv_DID1180.cfg" || fail "the start with the session was not recorded"
grep -qx "Exec=$APP/korvax" "$XDG_CONFIG_HOME/autostart/korvax-autostart.desktop" ||
    fail "the entry does not name the whole path: $(cat "$XDG_CONFIG_HOME/autostart/korvax-autostart.desktop")"
x_click "$KWIN" 85 122 # Set: "Launch" reads the entry back whole
x_until 5 'SET=$(x_window_of_size 224 139)' || fail "no settings window"
sleep 0.5
x_shot "$X_WORK/set.png" "$SET"
x_click "$SET" 21 49 # Min
x_until 3 'grep -qx "StartupMinimize=1" "$APP/Korv_DID1180.cfg"' || fail "a setting was not saved"
x_click "$KWIN" 630 53
korvax_wait_exit 5
echo "PASS: deep_folder"
