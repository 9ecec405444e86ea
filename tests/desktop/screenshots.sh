#!/usr/bin/env bash
# Screenshots of the splash screen and the HUD test scene from the real game window under Xvfb (Mesa's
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
exit $status
