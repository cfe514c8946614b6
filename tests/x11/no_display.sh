# A person starts Korvax where the display named cannot be opened: an X display with no server
# behind it, a Wayland display with no compositor, or both. Each time the program says in one line
# which display it could not open and what to do, and exits with 1 (no abort, no core dump).
source "$(dirname "$0")/xharness.sh"
unset DISPLAY WAYLAND_DISPLAY
export KORVAX_SIM_SCENARIO=offset

# A display number that no X server serves here.
n=99
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done

# run_without_display WHAT ENV...: runs korvax with the environment and checks the one line.
run_without_display() {
    local what=$1 rc=0
    shift
    env "$@" "$APP/korvax" >"$X_WORK/out" 2>"$X_WORK/err" </dev/null || rc=$?
    [ "$rc" = 1 ] || fail "$what: exit code $rc, not 1 (stderr: $(cat "$X_WORK/err"))"
    [ "$(wc -l <"$X_WORK/err")" = 1 ] || fail "$what: not one line: $(cat "$X_WORK/err")"
    [ ! -s "$X_WORK/out" ] || fail "$what: standard output is not empty: $(cat "$X_WORK/out")"
    cat "$X_WORK/err"
}

run_without_display "no X server" DISPLAY=":$n"
grep -q "X display \":$n\"" "$X_WORK/err" || fail "the line does not name the display"
grep -q "DISPLAY" "$X_WORK/err" || fail "the line does not say what to set"

run_without_display "no compositor" WAYLAND_DISPLAY=korvax-nowhere
grep -q 'Wayland display "korvax-nowhere"' "$X_WORK/err" || fail "the line does not name the Wayland display"
grep -q "WAYLAND_DISPLAY" "$X_WORK/err" || fail "the line does not say what to set"

run_without_display "neither" DISPLAY=":$n" WAYLAND_DISPLAY=korvax-nowhere
grep -q "X display \":$n\"" "$X_WORK/err" && grep -q '"korvax-nowhere"' "$X_WORK/err" ||
    fail "the line does not name both displays"

run_without_display "nothing named" DISPLAY= WAYLAND_DISPLAY=
grep -q "no display found" "$X_WORK/err" || fail "no display at all is not told"

# A screenshot needs no screen: it is taken without one, whatever DISPLAY says.
DISPLAY=":$n" "$APP/korvax" --screenshot "$X_WORK/shot.png" >/dev/null 2>"$X_WORK/err" ||
    fail "the screenshot run failed: $(cat "$X_WORK/err")"
[ "$(x_colours "$X_WORK/shot.png")" -gt 50 ] || fail "the screenshot looks blank"
echo "PASS: no_display"
