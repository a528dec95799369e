#!/bin/bash
# The video demo map of the default data (world/demo/video.isc), shown by the
# real qk program: a video component plays the numbered demo clip (ffmpeg's
# test picture with its frame counter, and a 550 Hz tone) on the first
# preview channel; a surface switched on with its actor shows the channel,
# and a texture patcher puts the channel's picture into a second, plain
# quad. Two runs side by side (where two_runs holds: the release build) give
# the same frames, digest lines and mix, byte for byte; chosen frames equal
# the reference pictures; the picture changes from frame to frame (the
# counter advances) on both quads; the mix carries the clip's tone.
#
# usage: QkVideoMap.sh QK BUNDLEPACK DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 DEFAULT_DATA=$3 GOLDEN=$4 WORK=$5
MAP=world/demo/video.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/data"
pack_disc "$DEFAULT_DATA" "$WORK/data"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames 240 --verbose --map "$MAP" \
    --audio-out "$WORK/$1.wav" --digest-every 60 --screenshot-every 30 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi

grep -q "^Start map '$MAP': loaded, 1 scenes, 3 objects$" "$WORK/one.log" ||
  fail "the video map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
if two_runs; then
  same_frames "$WORK/frames_one" "$WORK/frames_two"
  [ "$(grep '^digest' "$WORK/one.log")" = "$(grep '^digest' "$WORK/two.log")" ] || fail "two runs give other digests"
  cmp -s "$WORK/one.wav" "$WORK/two.wav" || fail "two runs give other mixes ($WORK/one.wav, $WORK/two.wav)"
fi

for frame in 000120 000240; do
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/video_map_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/video_map_$frame.png (see $WORK/frames_one)"
done
# The surface (left) and the patched quad (right) each change between two
# frames a second apart: the clip's counter advances on both.
for area in SURFACE PATCHED; do
  crop=$([ $area = SURFACE ] && echo 260x150+60+105 || echo 130x125+435+258)
  [ "$(pixels "$WORK/frames_one/frame_000180.png" "$crop")" != "$(pixels "$WORK/frames_one/frame_000240.png" "$crop")" ] ||
    fail "the $area area does not change between frames 180 and 240"
done

stat_of() { sox "$1" -n remix 1 trim "$2" "$3" stat 2>&1 | awk -v k="$4" '$0 ~ k { print $NF }'; }
peak=$(stat_of "$WORK/one.wav" 2 1 'Maximum amplitude')
freq=$(stat_of "$WORK/one.wav" 2 1 'Rough   frequency')
awk -v p="$peak" 'BEGIN { exit !(p > 0.05) }' || fail "no clip sound in the mix (peak $peak)"
awk -v f="$freq" 'BEGIN { exit !(f > 510 && f < 590) }' || fail "the mix is not the clip's 550 Hz tone ($freq Hz)"
echo "video map: OK"
