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

# The largest difference of two stereo WAVs, or "length" when their lengths differ. Both are
# scaled down first so that no sample is clipped (and hidden) on the way.
max_difference() {
    [ "$(soxi -s "$1" 2>/dev/null)" = "$(soxi -s "$2" 2>/dev/null)" ] || { echo length; return; }
    sox -m -v 0.25 "$1" -v -0.25 "$2" -n stat 2>&1 |
        awk '/^Maximum amplitude/ { hi = $3 } /^Minimum amplitude/ { lo = -$3 } END { print 4 * (hi > lo ? hi : lo) }'
}
peak() { sox "$1" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }'; }

echo
echo "--- renderer: every factory preset with a two-bar MIDI groove, Windows against Linux (32-bit float, 48 kHz)"
args=(--pack=presets --midi=tests/fixtures/groove-2-bars.mid --bits=32 --rate=48000 --tail=0.5)
"$linux_renderer" "${args[@]}" --out-dir="$work/linux" > /dev/null || fail "the Linux renderer failed"
wine "$win/tools/render/tarnwick-render.exe" "${args[@]}" --out-dir="$work/windows" > /dev/null 2> "$work/render.log" ||
    fail "tarnwick-render.exe failed: $(tr -d '\r' < "$work/render.log")"
compared=0 identical=0 worst=0
while IFS= read -r -d '' reference; do
    name=${reference#"$work/linux/"}
    other="$work/windows/$name"
    compared=$((compared + 1))
    if [ ! -f "$other" ]; then fail "$name: no Windows render"; continue; fi
    if cmp -s "$reference" "$other"; then identical=$((identical + 1)); continue; fi
    diff=$(max_difference "$reference" "$other")
    if [ "$diff" = length ]; then fail "$name: the renders differ in length"; continue; fi
    awk -v d="$diff" 'BEGIN { exit !(d <= 1e-5) }' || fail "$name: largest difference $diff (allowed 1e-5)"
    worst=$(awk -v a="$worst" -v b="$diff" 'BEGIN { print (b > a ? b : a) }')
done < <(find "$work/linux" -name '*.wav' -print0 | sort -z)
loudest=$(for f in "$work/linux/"*/*.wav; do peak "$f"; done | sort -g | tail -1)
if [ "$compared" -lt 1 ]; then
    fail "no preset was rendered"
elif ! awk -v p="${loudest:-0}" 'BEGIN { exit !(p > 0.01) }'; then
    fail "the Linux renders are silent (loudest peak ${loudest:-none})"
else
    pass "$compared presets: $identical bit-identical, largest difference of the others $worst (allowed 1e-5); loudest peak $loudest"
fi
# A render into a file that exists leaves it alone without --force and replaces it with --force
# (Windows' rename cannot replace a file: the renderer moves it in its own way there).
again=$(cd "$work/windows" && find . -name '*.wav' | sort | head -1)
again=${again#./}
before=$(soxi -s "$work/windows/$again" 2>/dev/null)
if ! wine "$win/tools/render/tarnwick-render.exe" --preset="presets/${again%.wav}.xml" --note=40 --length=0.1 --tail=0.2 \
        --out="$work/windows/$again" > /dev/null 2> "$work/render.log" &&
   [ "$(soxi -s "$work/windows/$again" 2>/dev/null)" = "$before" ]; then
    pass "without --force an existing output file is kept ($again)"
else
    fail "tarnwick-render.exe wrote over an existing output file without --force"
fi
if wine "$win/tools/render/tarnwick-render.exe" --preset="presets/${again%.wav}.xml" --note=40 --length=0.1 --tail=0.2 \
        --out="$work/windows/$again" --force > /dev/null 2> "$work/render.log" &&
   [ "$(soxi -s "$work/windows/$again" 2>/dev/null)" -lt "$before" ]; then
    pass "with --force a render replaces an existing output file ($again)"
else
    fail "tarnwick-render.exe --force did not replace an existing output file: $(tr -d '\r' < "$work/render.log")"
fi
rm -rf "$work/linux" "$work/windows"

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
        # taskkill without /F asks the window to close, as its close button does. On a busy
        # two-core machine the request itself (a wine process of its own) can take seconds to
        # arrive, so it is made up to three times, ten seconds apart, before the check fails.
        for _ in 1 2 3; do
            wine taskkill /IM Tarnwick.exe >/dev/null 2>&1
            for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -0 "$pid" 2>/dev/null || break
        done
        if kill -0 "$pid" 2>/dev/null; then
            fail "the Standalone did not quit when its window was closed"
            tail -5 "$work/app.log"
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
