# A person whose card refuses writes for lack of rights presses Apply in an installed Korvax (its
# helper's activation file under the same prefix): the question, then the notice that tells how to
# get rights; OK closes it and the window goes on.
source "$(dirname "$0")/xharness.sh"
x_start
# The program folder as a package installs it: <prefix>/lib/korvax, the helper's service file in
# <prefix>/share/dbus-1/system-services.
mkdir -p "$X_WORK/usr/lib" "$X_WORK/usr/share/dbus-1/system-services"
mv "$APP" "$X_WORK/usr/lib/korvax"
APP=$X_WORK/usr/lib/korvax
printf '[D-BUS Service]\nName=org.korvax.Helper1\n' >"$X_WORK/usr/share/dbus-1/system-services/org.korvax.Helper1.service"
korvax_start
simctl fault SetPstates20 always -137 >/dev/null
sleep 1
x_click "$KWIN" 236 242 # Advance
x_click "$KWIN" 445 195 # plus of row 1
x_click "$KWIN" 86 285  # Apply
x_until 10 'MSG=$(x_window_of_size 351 127)' || fail "the question did not show"
x_click "$MSG" 130 96 # Yes
x_until 10 'NOTICE=$(x_window_of_size 351 127) && [ "$NOTICE" != "$MSG" ]' || fail "no notice after the refused write"
x_until 5 'simctl log 20 | grep -q "SetPstates20 gpu=0 .* -> -137"' || fail "the write was not refused: $(simctl log 20)"
sleep 0.5
x_shot "$X_WORK/notice.png" "$NOTICE"
[ "$(x_colours "$X_WORK/notice.png")" -gt 4 ] || fail "the notice looks blank"
x_key Return
x_until 10 '! x_window_of_size 351 127 >/dev/null' || fail "the notice stayed open"
korvax_running || fail "korvax ended"
x_click "$KWIN" 630 53
korvax_wait_exit 5
echo "PASS: rights_notice"
