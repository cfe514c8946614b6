# A person has asked for the overclock at start: the clock card gets "Start_OC" before the window
# shows, without a question, and the rows show the card's answer.
source "$(dirname "$0")/xharness.sh"
x_start
printf '[Korv]\nGPUDID=1080\nInitialized=1\nSynchronize=1\nAutoOverClock=1\nStartupMinimize=0\n[Start_OC]\nEngineClock=800\nShaderClock=1600\nMemoryClock=2100\nFanSpeed=60\nFanMode=1\nNVVDD=1050\nEngineShaderLock=1\n' \
    >"$APP/Korv_DID1080.cfg"
export KORVAX_SIM_SCENARIO=clock
korvax_start
simctl log 10 | grep -q "SetPstates gpu=0 ver=0x22494 P0:0=800000,4=2100000,7=1600000,v0=1050 .* -> 0" ||
    fail "Start_OC did not reach the card: $(simctl log 10)"
simctl log 10 | grep -q "SetCoolerLevels gpu=0 ver=0x100A4 level=60 policy=1 -> 0" || fail "no manual fan: $(simctl log 10)"
x_window_of_size 351 127 >/dev/null && fail "a question or notice showed at start"
x_click "$KWIN" 236 242 # Advance
sleep 0.5
x_shot "$X_WORK/rows.png" "$KWIN"
x_click "$KWIN" 630 53
korvax_wait_exit 5
echo "PASS: startup_overclock"
