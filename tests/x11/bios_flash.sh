# A person writes a BIOS image to the card with a tool that takes its time: while it works, the BIOS
# window stays painted and counts the seconds, the main window goes on; at the end a notice says the
# write succeeded. The tool receives exactly the usual command line (one card), and the file
# dialog opens in the person's home folder.
source "$(dirname "$0")/xharness.sh"
export KORVAX_SIM_SCENARIO=offset KORVAX_NVFLASH_LOG=$X_WORK/nvflash.log
# The image to write: the card's own, saved beforehand with the tool itself; the card then gets
# another BIOS version, so the write shows on the card.
"$APP/BIOS/nvflash" --save "$HOME/card.rom" >/dev/null || fail "no image to write"
simctl flash-bios 0 80.04.55.00.77
[ "$("$APP/BIOS/nvflash" --list)" = "0 1180 80.04.55.00.77" ] || fail "the card's version: $("$APP/BIOS/nvflash" --list)"
rm -f "$KORVAX_NVFLASH_LOG"
export KORVAX_NVFLASH_SECONDS=4

x_start
korvax_start
sleep 1
x_click "$KWIN" 189 324 # Update Bios
x_until 5 'BIOS=$(x_window_of_size 178 132)' || fail "no BIOS window"
sleep 0.5
x_shot "$X_WORK/bios-idle.png" "$BIOS"
x_click "$BIOS" 72 75 # Flash VBios
x_until 10 'MSG=$(x_window_of_size 351 127)' || fail "no question before flashing"
x_key Return # Yes
x_until 10 '! x_window_of_size 351 127 >/dev/null' || fail "the question stayed open"
sleep 1.5 # the file dialog
x_shot "$X_WORK/file-dialog.png"
xdotool type --delay 30 "card.rom" # a bare name: the dialog opens in the home folder
x_key Return

# The tool works for four seconds: the window shows it, and the count moves on.
sleep 1.2
x_shot "$X_WORK/bios-working-1.png" "$BIOS"
sleep 1.1
x_shot "$X_WORK/bios-working-2.png" "$BIOS"
x_window_of_size 351 127 >/dev/null && fail "a notice came before the tool ended"
[ "$(x_colours "$X_WORK/bios-working-1.png")" -gt 20 ] || fail "the BIOS window is not painted while the tool works"
status() { convert "$1" -crop 60x14+87+11 +repage -format '%#' info:; }
[ "$(status "$X_WORK/bios-working-1.png")" != "$(status "$X_WORK/bios-idle.png")" ] ||
    fail "the window does not show the tool at work"
[ "$(status "$X_WORK/bios-working-1.png")" != "$(status "$X_WORK/bios-working-2.png")" ] ||
    fail "the seconds do not count on: the window is not repainted"
orange=$(convert "$X_WORK/bios-working-1.png" -crop 60x14+87+11 +repage -fuzz 25% -fill white \
    -opaque 'rgb(255,140,0)' -fill black +opaque white -format '%[fx:int(mean*w*h)]' info:)
[ "$orange" -gt 10 ] || fail "no lit status text ($orange pixels)"

x_until 15 'MSG=$(x_window_of_size 351 127)' || fail "no notice after the tool ended"
sleep 0.5
x_shot "$X_WORK/notice.png" "$MSG"
[ "$(x_colours "$X_WORK/notice.png")" -gt 20 ] || fail "the notice looks blank"
x_key Return
x_until 10 '! x_window_of_size 351 127 >/dev/null' || fail "the notice stayed open"

[ "$(cat "$KORVAX_NVFLASH_LOG")" = '"nvflash" "backup.rom" "-A" "-4" "-5" "-6"' ] ||
    fail "the tool got: $(cat "$KORVAX_NVFLASH_LOG")"
unset KORVAX_NVFLASH_SECONDS
[ "$("$APP/BIOS/nvflash" --list)" = "0 1180 80.04.09.00.01" ] || fail "the card was not written: $("$APP/BIOS/nvflash" --list)"
korvax_running || fail "korvax ended"
x_click "$KWIN" 630 53
korvax_wait_exit 5
echo "PASS: bios_flash"
