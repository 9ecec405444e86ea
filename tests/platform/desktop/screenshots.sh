#!/usr/bin/env bash
# Screenshots of the splash screen, the HUD test scene and a level from the real game window under Xvfb (Mesa's
# software renderer), each checked against a headless scene dump of the same screen: not blank, and the
# named UI objects show their colours at their screen rectangles. The pictures and dumps stay in OUTDIR.
#   screenshots.sh BARRICADE CHECKER OUTDIR
set -euo pipefail
game=$1 check=$2 out=$3

if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "skipped: xvfb-run is not installed"
  exit 0
fi

mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
size=1280x720

# NAME SECONDS [GAME OPTIONS...] -- OBJECT...
shoot() {
  local name=$1 at=$2
  shift 2
  local options=()
  while [ "$1" != "--" ]; do options+=("$1"); shift; done
  shift
  printf 'screen-size %s\nwait %s\ndump scene\n' "${size/x/ }" "$at" >"$work/$name.script"
  timeout 300 "$game" --quiet --save-dir "$work/$name-dump" "${options[@]}" --script "$work/$name.script" \
    >"$out/$name.jsonl"
  timeout 300 xvfb-run -a -s "-screen 0 ${size}x24" \
    "$game" --quiet --save-dir "$work/$name-window" "${options[@]}" --window "$size" \
    --screenshot "$out/$name.png" --at "$at" --exit-after
  "$check" "$out/$name.png" "$out/$name.jsonl" "$@"
}

status=0
shoot splash 0.3 -- Background Title percentage || status=1
shoot hud_test 1.0 --scene HudTest -- steeringWheel gas brake gear caption || status=1
# A level under way, driven by the autopilot: the HUD reads over the course, the sky and the car.
shoot level 3.0 --scene Level --autopilot -- steeringWheel gas brake gear levelCaption || status=1
# The HUD driven by mouse and keyboard, when xdotool is there to send them: R puts the gear in reverse (the R
# lights up, as after a tap on the gear in a headless run) and the mouse turns the steering wheel and holds it.
if command -v xdotool >/dev/null 2>&1; then
  printf 'screen-size %s\nwait 1\ntap gear\nwait 1\ndump scene\n' "${size/x/ }" >"$work/hud_driven.script"
  timeout 300 "$game" --quiet --save-dir "$work/driven-dump" --scene HudTest --script "$work/hud_driven.script" \
    >"$out/hud_driven.jsonl"
  # The wheel's centre and half size in X coordinates (origin top-left), from the undriven dump.
  read -r cx cy r < <(grep '"name":"steeringWheel"' "$out/hud_test.jsonl" | head -1 |
    sed -E 's/.*"rect":\[([^]]*)\].*/\1/' | awk -F, -v h="${size#*x}" '{printf "%d %d %d\n", $1 + $3 / 2, h - ($2 + $4 / 2), $4 / 2}')
  timeout 300 xvfb-run -a -s "-screen 0 ${size}x24" bash -c '
    "$1" --quiet --save-dir "$2" --scene HudTest --window "$4" --screenshot "$3" --at 8 --exit-after &
    game=$!
    window=$(xdotool search --sync --name Barricade | head -1)
    sleep 2
    xdotool key --window "$window" r
    xdotool mousemove "$5" $(($6 - $7 * 6 / 10)) mousedown 1
    sleep 0.5
    for step in 1 2 3 4 5 6 7 8 9; do
      a=$((step * 10))
      xdotool mousemove $(awk -v a="$a" -v cx="$5" -v cy="$6" -v r="$7" \
        "BEGIN { t = a * 3.14159 / 180; printf \"%d %d\", cx + 0.6 * r * sin(t), cy - 0.6 * r * cos(t) }")
      sleep 0.15
    done
    wait "$game"' _ "$game" "$work/driven-window" "$out/hud_driven.png" "$size" "$cx" "$cy" "$r"
  "$check" "$out/hud_driven.png" "$out/hud_driven.jsonl" gearROn --changed-from "$out/hud_test.png" steeringWheel ||
    status=1
else
  echo "xdotool is not installed: the mouse and keyboard run of the HUD is left out"
fi
exit $status
