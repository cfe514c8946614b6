# On a Wayland-only desktop (a real weston compositor, headless, no X server anywhere), Korvax
# comes up as a 649 x 413 window that the compositor cannot resize (its minimum and maximum sizes
# are its size) and whose app id is the desktop entry's, so the compositor shows the right icon;
# outside its shape it is see-through, as on X11.
# The protocol itself is the witness: the client library's own trace of every request it sends.
source "$(dirname "$0")/xharness.sh"
command -v weston >/dev/null || { echo "SKIP: weston is not installed"; exit 77; }
unset DISPLAY
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
    { echo "SKIP: Qt's Wayland plugin (qt6-wayland) is not installed"; exit 77; }

export WAYLAND_DISPLAY=korvax-wl
weston --backend=headless-backend.so --use-pixman --width=1280 --height=800 --idle-time=0 --debug \
    --socket="$WAYLAND_DISPLAY" >"$X_WORK/weston.log" 2>&1 &
X_PIDS+=($!)
x_until 10 '[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]' || fail "weston did not start: $(tail -5 "$X_WORK/weston.log")"

export KORVAX_SIM_SCENARIO=offset
WAYLAND_DEBUG=client "$APP/korvax" >"$X_WORK/korvax.out" 2>"$X_WORK/korvax.err" &
KPID=$!
TRACE=$X_WORK/korvax.err
# The window is up once its first 649 x 413 picture has been handed to the compositor.
x_until 20 'grep -q "create_buffer(new id wl_buffer@[0-9]*, [0-9]*, 649, 413," "$TRACE"' ||
    fail "no 649x413 picture reached the compositor: $(grep -v "^\[" "$TRACE" | tail -5)"
sleep 1
korvax_running || fail "korvax ended: $(grep -v "^\[" "$TRACE" | tail -5)"
grep -q 'xdg_toplevel@[0-9]*\.set_app_id("org.korvax.Korvax")' "$TRACE" || fail "the app id is not the desktop entry's"
grep -q 'xdg_toplevel@[0-9]*\.set_min_size(649, 413)' "$TRACE" || fail "no minimum size of 649x413: $(grep -o 'set_m[a-z]*_size([^)]*)' "$TRACE" | sort -u)"
grep -q 'xdg_toplevel@[0-9]*\.set_max_size(649, 413)' "$TRACE" || fail "no maximum size of 649x413: $(grep -o 'set_m[a-z]*_size([^)]*)' "$TRACE" | sort -u)"
# Never any other size: no other size limits and no picture of another size.
if grep -o 'set_m[a-z]*_size([^)]*)' "$TRACE" | grep -v '(649, 413)' | grep -q .; then
    fail "other size limits were sent: $(grep -o 'set_m[a-z]*_size([^)]*)' "$TRACE" | sort -u)"
fi
if grep -o 'create_buffer(new id wl_buffer@[0-9]*, [0-9]*, [0-9]*, [0-9]*,' "$TRACE" | grep -v ', 649, 413,$' | grep -q .; then
    fail "a picture of another size was sent"
fi
grep -q 'xdg_toplevel@[0-9]*\.set_title("Korvax")' "$TRACE" || fail "the window's title is not Korvax"

# A look at the screen: weston's own screenshooter (allowed by --debug) writes the output.
if command -v weston-screenshooter >/dev/null; then
    (cd "$X_WORK" && weston-screenshooter >/dev/null 2>&1) || true
    shot=$(ls "$X_WORK"/wayland-screenshot*.png 2>/dev/null | head -n1)
    [ -n "$shot" ] || fail "weston-screenshooter wrote no picture"
    [ "$(x_colours "$shot")" -gt 50 ] || fail "the screen looks blank"
    # The skin's pure blue lies only outside the window's shape, which the window leaves clear.
    convert "$shot" -format %c histogram:info:- | grep -qi "#0000FF " && fail "the window shows the blue outside its shape"
fi
kill "$KPID"
KPID=
echo "PASS: wayland_window"
