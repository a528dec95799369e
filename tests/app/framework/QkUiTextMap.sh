#!/bin/bash
# The UI text demo map of the default data (world/demo/uitext.isc), shown by
# the real qk program: the current language's line, a line playing a
# font-effect preset, a line naming an icon actor and a long name shrunk to
# fit its area. A replay presses A so that the strap leaves; the last frame
# equals the reference picture pixel for pixel, two runs (where two_runs
# holds: the release build) give the same frames and digest lines, the
# preset keeps the text stream moving, and with
# --language=1 the first line is the French one (its own reference picture)
# while the other lines stay as they were.
#
# usage: QkUiTextMap.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6
MAP=world/demo/uitext.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
press_a_replay "$REMOTE_SCRIPT" "$WORK"

run() { # NAME [OPTION]
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames 240 --replay "$WORK/press.qkrr" \
    --map "$MAP" --digest-every 30 --screenshot-every 30 "$WORK/frames_$1" ${2:-} > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
run french --language=1 & pid_french=$!
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi
wait $pid_french || fail "qk exited on the French run (log: $WORK/french.log)"

grep -q "^Start map '$MAP': loaded, 1 scenes, 4 objects$" "$WORK/one.log" ||
  fail "the UI text map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
for log in one french; do
  ! grep -q '^error:' "$WORK/$log.log" || fail "errors in the $log run: $(grep '^error:' "$WORK/$log.log" | head -5)"
done
if two_runs; then
  [ "$(grep '^digest' "$WORK/one.log")" = "$(grep '^digest' "$WORK/two.log")" ] || fail "two runs give other digests"
  for f in "$WORK"/frames_one/*.png; do
    cmp -s "$f" "$WORK/frames_two/$(basename "$f")" || fail "two runs differ at $(basename "$f")"
  done
fi

matches_reference "$WORK/frames_one/frame_000240.png" "$GOLDEN/uitext_map_000240.png" ||
  fail "frame 240 differs from $GOLDEN/uitext_map_000240.png (see $WORK/frames_one)"
matches_reference "$WORK/frames_french/frame_000240.png" "$GOLDEN/uitext_map_french_000240.png" ||
  fail "the French frame 240 differs from $GOLDEN/uitext_map_french_000240.png (see $WORK/frames_french)"

# Only the localised line changes with the language: the band below it is
# the same in both.
[ "$(pixels "$WORK/frames_one/frame_000240.png" 640x50+0+110)" != "$(pixels "$WORK/frames_french/frame_000240.png" 640x50+0+110)" ] ||
  fail "the language does not change the localised line"
[ "$(pixels "$WORK/frames_one/frame_000240.png" 640x140+0+160)" = "$(pixels "$WORK/frames_french/frame_000240.png" 640x140+0+160)" ] ||
  fail "the language changes more than the localised line"

text() { grep "^digest frame $1 " "$WORK/one.log" | grep -o " text [0-9a-f]*" | awk '{ print $2 }'; }
[ -n "$(text 240)" ] || fail "no text stream in the digest"
[ "$(text 210)" != "$(text 240)" ] || fail "the text stream stands still while the preset plays"
echo "UI text map: OK"
