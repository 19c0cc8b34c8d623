#!/usr/bin/env bash
# The Windows build's checks under wine, on the X server this runs under (scripts/build-windows
# starts one): the renderer against the Linux renderer, the VST3 module in a small host, the
# Standalone's window. Prints each check; exits non-zero when any fails.
# Usage: wine-checks.sh WINDOWS_BUILD_FOLDER LINUX_RENDERER
set -uo pipefail
cd "$(dirname "$0")/../.."
win=$1
linux_renderer=$2
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X display"; exit 1; }

failures=0
pass() { echo "ok  : $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1 || { echo "FAIL: wineboot could not make a prefix"; exit 1; }
wineserver -w
echo "wine $(wine --version 2>/dev/null), prefix $WINEPREFIX"

# The largest difference of two stereo WAVs, or "length" when their lengths differ.
max_difference() {
    [ "$(soxi -s "$1" 2>/dev/null)" = "$(soxi -s "$2" 2>/dev/null)" ] || { echo length; return; }
    sox -m -v 1 "$1" -v -1 "$2" -n stat 2>&1 |
        awk '/^Maximum amplitude/ { hi = $3 } /^Minimum amplitude/ { lo = -$3 } END { print (hi > lo ? hi : lo) }'
}
peak() { sox "$1" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }'; }

echo
echo "--- renderer: factory presets with a MIDI groove, Windows against Linux (32-bit float WAV, 48 kHz)"
# A kick, noise, a tempo-synchronised delay and sample-and-hold randomness: each would show a
# difference in the floating-point code or the random sequences.
for preset in "presets/Kicks - Hard/Berlin Club Kick.xml" "presets/Hats/Open Hat.xml" \
              "presets/Effects/Dub Rim Echo.xml" "presets/Effects/Random Bleeps.xml"; do
    name=$(basename "$preset" .xml)
    args=(--preset="$preset" --midi=tests/fixtures/groove-2-bars.mid --bits=32 --rate=48000 --tail=1)
    if ! "$linux_renderer" "${args[@]}" --out="$work/linux.wav" >/dev/null; then fail "$name: the Linux renderer failed"; continue; fi
    if ! wine "$win/tools/render/tarnwick-render.exe" "${args[@]}" --out="$work/windows.wav" >/dev/null 2>"$work/render.log"; then
        fail "$name: tarnwick-render.exe failed: $(cat "$work/render.log")"; continue
    fi
    level=$(peak "$work/linux.wav")
    diff=$(max_difference "$work/linux.wav" "$work/windows.wav")
    if [ "$diff" = length ]; then
        fail "$name: the WAVs differ in length"
    elif awk -v d="$diff" -v p="$level" 'BEGIN { exit !(p > 0.01 && d <= 1e-5) }'; then
        pass "$name: peak $level, largest difference $diff (at most 1e-5)$(cmp -s "$work/linux.wav" "$work/windows.wav" && echo ', bit-identical')"
    else
        fail "$name: peak $level, largest difference $diff (allowed 1e-5, peak above 0.01)"
    fi
done

echo
echo "--- VST3 module in a minimal JUCE host (tarnwick-vst3-check.exe)"
bundle="$win/Tarnwick_artefacts/Release/VST3/Tarnwick.vst3"
if wine "$win/tests/windows/tarnwick-vst3-check.exe" "$bundle" "$win/Tarnwick_artefacts/Release/Standalone/Tarnwick.exe" \
        > "$work/host.log" 2>&1; then
    sed 's/\r$//' "$work/host.log" | grep -E '^(ok|FAIL)'
    pass "the host loaded the module and played a note"
else
    sed 's/\r$//' "$work/host.log"
    fail "the VST3 host check"
fi

echo
echo "--- Standalone: starts, shows its window, quits when its window is closed"
app="$win/Tarnwick_artefacts/Release/Standalone/Tarnwick.exe"
shot="$win/standalone-windows.png"
rm -f "$shot"
wine "$app" > "$work/app.log" 2>&1 &
pid=$!
shown=""
for _ in $(seq 1 300); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Tarnwick"'; then shown=yes; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$shown" ]; then
    fail "no Tarnwick window appeared"; tail -5 "$work/app.log"
else
    sleep 3   # let it paint
    if ! kill -0 "$pid" 2>/dev/null; then
        fail "the Standalone died after opening its window"
    else
        import -window root "$shot" 2>/dev/null
        # The window's background bitmap and controls give a busy picture; a blank or failed
        # paint gives an almost flat one.
        spread=$(convert "$shot" -colorspace Gray -format '%[fx:standard_deviation]' info: 2>/dev/null || echo 0)
        if awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }'; then
            pass "the window is shown and painted (screenshot $shot, grey-level spread $spread)"
        else
            fail "the screenshot looks blank (grey-level spread $spread): $shot"
        fi
        wine taskkill /IM Tarnwick.exe >/dev/null 2>&1   # asks the window to close, as its close button does
        for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        if kill -0 "$pid" 2>/dev/null; then
            fail "the Standalone did not quit when its window was closed"
            kill "$pid" 2>/dev/null
        elif wait "$pid"; then
            pass "the Standalone quit with exit status 0"
        else
            fail "the Standalone quit with a non-zero exit status"
        fi
    fi
fi

echo
if [ "$failures" -eq 0 ]; then echo "wine checks: all passed"; else echo "wine checks: $failures failed"; fi
[ "$failures" -eq 0 ]
