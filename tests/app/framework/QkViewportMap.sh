#!/bin/bash
# The viewport demo map of the default data (world/demo/viewport.isc), a
# menu scene in the real qk program: its fixed camera, rolled with its actor
# by 0.3 rad, takes the main camera and frames a world text; a window in the
# top right quarter of the screen shows a small stage (a quad of numbered
# cells and a turning sprite) through a camera of its own; its auto-start
# music component asks for the menu loop one second after the scene
# appears; the remote's A, pressed at two seconds, is a debug button bound to
# the FLASH tape of the stage's quad: the quad is played that tape once (the
# log says so) and shows red a second later. Chosen frames equal the
# reference pictures pixel for pixel (before the press the quad has its own
# colours, after it the tape's red); the
# mix written by --audio-out is silent until a second after the map's scene
# became active and then carries the loop's two tones (523 Hz and 659 Hz,
# half a second each) in turn; two runs (where two_runs holds: the release
# build) give the same frames, mix and digest lines.
#
# usage: QkViewportMap.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6
CONVERT=convert-im6.q16
MAP=world/demo/viewport.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/data"
pack_disc "$DEFAULT_DATA" "$WORK/data"
printf 'rate 200 60\nframe 0: remote 0 connect; remote 0 battery 3\nframe 120: remote 0 press A\nframe 122: remote 0 release A\nend 300\n' \
  > "$WORK/press.txt"
"$REMOTE_SCRIPT" "$WORK/press.txt" "$WORK/press.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames 240 --verbose \
    --map "$MAP" --replay "$WORK/press.qkrr" --screenshot-every 60 "$WORK/frames_$1" --audio-out "$WORK/$1.wav" --digest-every 60 \
    > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi

grep -q "^Start map '$MAP': loaded, 1 scenes, 8 objects$" "$WORK/one.log" ||
  fail "the viewport map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
[ "$(grep -c "^debug trigger: 'stage_left' plays its tape FLASH$" "$WORK/one.log")" = 1 ] ||
  fail "the debug button did not play the stage's tape once: $(grep 'debug trigger' "$WORK/one.log")"
if two_runs; then
  for f in "$WORK"/frames_one/*.png; do
    cmp -s "$f" "$WORK/frames_two/$(basename "$f")" || fail "two runs differ at $(basename "$f")"
  done
  cmp -s "$WORK/one.wav" "$WORK/two.wav" || fail "two runs sound different"
  [ "$(grep '^digest' "$WORK/one.log")" = "$(grep '^digest' "$WORK/two.log")" ] || fail "two runs digest differently"
fi

pixels() { "$CONVERT" "$1" -depth 8 rgba:- | md5sum | awk '{ print $1 }'; }
for frame in 000060 000180; do
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/viewport_map_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/viewport_map_$frame.png (see $WORK/frames_one)"
done

python3 - "$WORK/one.wav" <<'PY' || fail "the menu loop is not heard a second after the scene appears"
import array, math, sys, wave
w = wave.open(sys.argv[1])
rate = w.getframerate()
left = array.array('h', w.readframes(w.getnframes()))[::w.getnchannels()]
step = rate // 50
def power(block, f):
    k = 2 * math.cos(2 * math.pi * f / rate)
    a = b = 0.0
    for x in block:
        a, b = x + k * a - b, a
    return a * a + b * b - k * a * b
tones = []
for at in range(0, len(left) - step, step):
    block = left[at:at + step]
    tones.append(0 if max(abs(v) for v in block) < 2000 else max((523, 659), key=lambda f: power(block, f)))
first = next(i for i, t in enumerate(tones) if t)
print("first sound at window", first, "of", len(tones))
heard = [t for i, t in enumerate(tones[first:]) if t and (i == 0 or t != tones[first + i - 1])]
print("tones in turn:", heard)
assert first >= 50, "sound within the first second"
assert first <= 60, "the loop starts later than a second after the scene"
assert 0 not in tones[first:], "a silent gap once the loop started"
assert heard[:4] == [523, 659, 523, 659], heard
PY
echo "Viewport map: OK"
