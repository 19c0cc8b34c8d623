#!/usr/bin/env bash
# The Standalone app on a real X server: it must start, show its window, keep running, and quit
# when asked. Leaves a screenshot (standalone.png) in the build folder for people to look at.
# Usage: standalone-smoke.sh STANDALONE_BINARY OUTPUT_FOLDER
set -euo pipefail
app=$1
out=$2
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 0; }

home=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
HOME="$home" "$app" > "$home/app.log" 2>&1 &
pid=$!

found=""
for _ in $(seq 1 100); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Tarnwick"'; then found=yes; break; fi
    kill -0 "$pid" 2>/dev/null || { echo "the Standalone exited early:"; cat "$home/app.log"; exit 1; }
    sleep 0.1
done
[ -n "$found" ] || { echo "no Tarnwick window appeared"; exit 1; }

sleep 2
kill -0 "$pid" 2>/dev/null || { echo "the Standalone died after opening:"; cat "$home/app.log"; exit 1; }
import -window root "$out/standalone.png" 2>/dev/null || true

kill -TERM "$pid"
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "the Standalone did not quit on SIGTERM"; exit 1; fi
echo "Standalone started, showed its window and quit"
