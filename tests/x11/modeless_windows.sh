# While the main window runs, a person uses the settings and BIOS windows beside it: turns "Min" on
# (the configuration file follows at once) and saves the card's BIOS through the file dialog into
# a folder whose name holds a blank.
source "$(dirname "$0")/xharness.sh"
x_start tray
korvax_start
sleep 1
CFG=$APP/Korv_DID1180.cfg

x_click "$KWIN" 85 122  # Set
x_until 5 'SET=$(x_window_of_size 224 139)' || fail "no settings window"
sleep 0.3
grep -q '^StartupMinimize=0' "$CFG" || fail "the first start should have written StartupMinimize=0"
x_click "$SET" 21 49    # Min
x_until 3 'grep -q "^StartupMinimize=1" "$CFG"' || fail "the settings window did not take the click"
x_shot "$X_WORK/setting-min-on.png" "$SET"

x_click "$KWIN" 189 324 # Update Bios
x_until 5 'BIOS=$(x_window_of_size 178 132)' || fail "no BIOS window"
sleep 0.3
mkdir -p "$X_WORK/my roms"
x_click "$BIOS" 74 44   # Save VBios
x_until 10 'FD=$(xdotool search --onlyvisible --pid "$KPID" --name "Save" 2>/dev/null | head -n1); [ -n "$FD" ]' ||
    fail "no save dialog"
sleep 0.5
x_shot "$X_WORK/save-dialog.png"
xdotool type --delay 20 "$X_WORK/my roms/card 1.rom"
x_key Return
x_until 10 '[ -s "$X_WORK/my roms/card 1.rom" ]' || fail "no BIOS image was saved"
head -c 8 "$X_WORK/my roms/card 1.rom" | grep -q KVXBIOS1 || fail "the saved file is no BIOS image"
[ ! -e "$APP/backup.rom" ] && [ ! -e "$PWD/backup.rom" ] || fail "a backup.rom was left behind"
x_shot "$X_WORK/after-save.png"
echo "PASS: modeless_windows"
