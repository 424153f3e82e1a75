#!/usr/bin/env bash
# The game in a window on a full farm, left alone: runs build/mirel in a virtual X server (Xvfb)
# on a save of the full farm (bench/full_farm_save) for a while and prints the share of one core
# it used once the farm was up, over the whole run, and its peak memory.
#   bench/window_idle.sh [BUILD_DIR] [SECONDS] [SETTLE_SECONDS]
# BUILD_DIR defaults to build, SECONDS to 30 and SETTLE_SECONDS (the start left out of the idle
# figure) to 5. Needs Xvfb (tools/deps.txt) and the targets mirel and full_farm_save.
set -euo pipefail

build=${1:-build}
seconds=${2:-30}
settle=${3:-5}
for f in "$build/mirel" "$build/bench/full_farm_save"; do
  [[ -x $f ]] || { echo "missing $f (build the targets mirel and full_farm_save)" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (make deps)" >&2; exit 2; }
((settle < seconds)) || { echo "the settle time must be shorter than the run" >&2; exit 2; }

work=$(mktemp -d)
xvfb=
game=
cleanup() {
  [[ -n $game ]] && kill "$game" 2>/dev/null && wait "$game" 2>/dev/null
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$build/bench/full_farm_save" "$work/home" >/dev/null

# Xvfb picks a free display and writes its number to the given descriptor. The window opens as
# large as fits the screen (room left for a title bar and a panel): on this screen it opens at
# 960 x 640, the size the figure has always been measured at (WINDOW_SCREEN=WxH for another).
screen=${WINDOW_SCREEN:-992x736}
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
display=:$(head -n1 "$work/display")

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

DISPLAY=$display "$build/mirel" --farm --window --home "$work/home" >"$work/game.log" 2>&1 &
game=$!
start=$(date +%s.%N)
sleep "$settle"
settled_ticks=$(cpu_ticks "$game")
settled=$(date +%s.%N)
sleep "$((seconds - settle))"
kill -0 "$game" 2>/dev/null || { echo "the game ended early:" >&2; cat "$work/game.log" >&2; exit 1; }
end_ticks=$(cpu_ticks "$game")
end=$(date +%s.%N)
peak_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$game/status")

awk -v t0="$start" -v t1="$settled" -v t2="$end" -v c1="$settled_ticks" -v c2="$end_ticks" -v hz="$ticks" \
    -v kb="$peak_kb" -v s="$seconds" -v idle="$settle" 'BEGIN {
  printf "idle CPU (from %d s to %d s): %.1f %% of one core\n", idle, s, 100 * (c2 - c1) / hz / (t2 - t1)
  printf "whole run CPU (%d s): %.1f %% of one core\n", s, 100 * c2 / hz / (t2 - t0)
  printf "peak memory: %.1f MB\n", kb / 1024
}'
grep -m1 "window of" "$work/game.log" || true
