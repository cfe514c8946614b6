# On a rig of four cards, a person chooses the third card in the settings window and saves its BIOS:
# the tool is told that card (--index=2), and the saved image is that card's.
source "$(dirname "$0")/xharness.sh"
export KORVAX_SIM_SCENARIO=rig KORVAX_NVFLASH_LOG=$X_WORK/nvflash.log
x_start
korvax_start
sleep 1
x_click "$KWIN" 85 122 # Set
x_until 5 'SET=$(x_window_of_size 224 139)' || fail "no settings window"
x_click "$SET" 30 109 # the GPU list
x_key Down Down
sleep 0.3
x_shot "$X_WORK/settings.png"

x_click "$KWIN" 189 324 # Update Bios
x_until 5 'BIOS=$(x_window_of_size 178 132)' || fail "no BIOS window"
sleep 0.3
x_click "$BIOS" 74 44 # Save VBios
sleep 1.5 # the file dialog
xdotool type --delay 30 "card3.rom"
x_key Return
x_until 15 'MSG=$(x_window_of_size 351 127)' || fail "no notice after the save"
x_shot "$X_WORK/notice.png" "$MSG"
x_key Return
x_until 10 '! x_window_of_size 351 127 >/dev/null' || fail "the notice stayed open"

[ "$(cat "$KORVAX_NVFLASH_LOG")" = '"nvflash" "--index=2" "--save" "backup.rom"' ] ||
    fail "the tool got: $(cat "$KORVAX_NVFLASH_LOG")"
[ -s "$HOME/card3.rom" ] || fail "no image saved in the home folder"
"$APP/BIOS/nvflash" --index=2 --save "$X_WORK/direct.rom" >/dev/null
cmp -s "$HOME/card3.rom" "$X_WORK/direct.rom" || fail "the image saved is not the third card's"
"$APP/BIOS/nvflash" --index=0 --save "$X_WORK/first.rom" >/dev/null
cmp -s "$HOME/card3.rom" "$X_WORK/first.rom" && fail "the image saved is the first card's"
x_click "$KWIN" 630 53
korvax_wait_exit 5
echo "PASS: bios_rig"
