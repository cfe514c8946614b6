# A person's configuration file is a symbolic link (a dotfiles manager put it there). Korvax never
# writes through it: at start it moves the link aside, says so once in a notice and on standard
# error, and starts afresh with a file of its own; what the link points to is untouched.
source "$(dirname "$0")/xharness.sh"
x_start
CFG=$APP/Korv_DID1180.cfg
printf '[Korv]\nInitialized=1\nAutoOverClock=0\n' >"$X_WORK/dotfiles.cfg"
ln -s "$X_WORK/dotfiles.cfg" "$CFG"
export KORVAX_SIM_SCENARIO=offset
"$APP/korvax" >"$X_WORK/korvax.out" 2>"$X_WORK/korvax.err" &
KPID=$!
x_until 15 'DLG=$(x_window_of_size 351 127)' || fail "no notice (stderr: $(cat "$X_WORK/korvax.err"))"
sleep 0.5
x_shot "$X_WORK/notice.png" "$DLG"
[ "$(x_colours "$X_WORK/notice.png")" -gt 20 ] || fail "the notice looks blank"
grep -qx "korvax: the configuration file $CFG was set aside as $CFG.set-aside: it is a symbolic link; settings start afresh" \
    "$X_WORK/korvax.err" || fail "standard error does not name the file: $(cat "$X_WORK/korvax.err")"
x_key Return
x_until 15 'KWIN=$(x_window_of_size 649 413)' || fail "the main window did not show"
[ -L "$CFG.set-aside" ] || fail "the link was not kept aside"
[ -f "$CFG" ] && [ ! -L "$CFG" ] || fail "no fresh file of its own"
grep -qx 'Initialized=1' "$CFG" || fail "the fresh file was not created"
[ "$(cat "$X_WORK/dotfiles.cfg")" = "$(printf '[Korv]\nInitialized=1\nAutoOverClock=0')" ] ||
    fail "the link's target was written"
[ "$(grep -c 'set aside' "$X_WORK/korvax.err")" = 1 ] || fail "said more than once"
x_click "$KWIN" 630 53 # X
korvax_wait_exit 5
echo "PASS: config_set_aside"
