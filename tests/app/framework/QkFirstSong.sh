#!/bin/bash
# The default data's first song, StepOne, played alone by the editor mode of
# the real qk program (qk --editor=1 --map <the song's map>) with the song's
# "good" replay:
#   - the map's layers load (audio, video, timeline, stage) with no refused
#     file, the gameplay score gets its bricks over the song's 32 beats and
#     the music starts;
#   - the mix holds the song's tune: an onset at every marker of the music
#     track's beat map (every 0.5 s from the map's first beat, 32 of them),
#     the bar's first beat low (440 Hz), the three others high (880 Hz);
#     the first at the frame the good replay dances from;
#   - the player sees the coach's clip on the main channel's surface and the
#     stage's texts moved by its tape on the gameplay clock: frames at two
#     instants of the song (its seconds 2.5 and 8.5: the "wave" and "pump"
#     moves) equal the reference pictures, and the "tapes" stream of the
#     digest moves while the song plays;
#   - the clip is what the main channel decodes: the "videochannels" stream
#     differs from a run whose data lacks the clip;
#   - two runs (where two_runs holds: the release build) give the same mix
#     and digests, and the same frames but for the coach's picture drawn one
#     clip frame late on a loaded machine.
#
# usage: QkFirstSong.sh QK BUNDLEPACK DEFAULT_DATA SONG_SOURCES REPLAYS GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 DEFAULT_DATA=$3 SOURCES=$4 REPLAYS=$5 GOLDEN=$6 WORK=$7
CONVERT=convert-im6.q16
MAP=world/qk5/StepOne/StepOne_main_scene.isc
FRAMES=1110

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
# The same disc without the coach's clip.
mkdir -p "$WORK/noclip/source" "$WORK/noclip/data"
cp -r "$DEFAULT_DATA/." "$WORK/noclip/source/"
rm -f "$WORK/noclip/source/world/qk5/StepOne/videoscoach/StepOne.WII.webm"
pack_disc "$WORK/noclip/source" "$WORK/noclip/data"
cp -r "$DEFAULT_DATA/logos" "$WORK/noclip/data/"

run() { # NAME DATA FRAMES
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$2" --save-dir "$WORK/save_$1" --headless --frames "$3" --replay "$REPLAYS/good.qkrr" \
    --editor=1 --map "$MAP" --verbose --digest-every 60 --audio-out "$WORK/$1.wav" \
    --screenshot-every 60 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
run one "$WORK/data" $FRAMES & pid_one=$!
if two_runs; then
  run two "$WORK/data" $FRAMES & pid_two=$!
fi
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi
run noclip "$WORK/noclip/data" 480 || fail "qk exited on the run without the clip (log: $WORK/noclip.log)"

for line in "editor: map of type 1: score 1" "editor: score 1, block 0: 9 bricks over 32 beats" "editor: music started"; do
  grep -qF "$line" "$WORK/one.log" || fail "no '$line' in the log: $(grep -i 'editor\|error' "$WORK/one.log" | head -10)"
done
! grep -i 'stepone' "$WORK/one.log" | grep -qi 'error\|refused\|missing\|not found' ||
  fail "a file of the song was refused: $(grep -i 'stepone' "$WORK/one.log" | grep -i 'error\|refused\|missing' | head -5)"

# The tune: onsets at the beat map's markers, low on each bar's first beat.
python3 "$(dirname "${BASH_SOURCE[0]}")/song_tune.py" "$WORK/one.wav" "$SOURCES/StepOne_music.tpl.txt" \
  "$SOURCES/replay_good.txt" || fail "the song's tune is not in the mix"

# Two runs give the same digests, sound and pictures, the coach's included.
if two_runs; then
  digests() { grep '^digest' "$1"; }
  [ "$(digests "$WORK/one.log")" = "$(digests "$WORK/two.log")" ] || fail "two runs give other digests"
  cmp -s "$WORK/one.wav" "$WORK/two.wav" || fail "two runs sound different"
  for f in "$WORK"/frames_one/*.png; do
    matches_reference "$f" "$WORK/frames_two/$(basename "$f")" || fail "two runs differ at $(basename "$f")"
  done
fi

stream() { grep "^digest frame $2 " "$WORK/$1.log" | grep -o " $3 [0-9a-f]*" | awk '{ print $2 }'; }
[ "$(stream one 300 tapes)" != "$(stream one 360 tapes)" ] || fail "the stage's tape stands still"
for frame in 240 300 360 420; do
  [ -n "$(stream one $frame videochannels)" ] || fail "no videochannels stream at frame $frame"
  [ "$(stream one $frame videochannels)" != "$(stream noclip $frame videochannels)" ] ||
    fail "the main channel shows the same at frame $frame with and without the coach's clip"
done

# Pixels, not file bytes: the reference pictures may be written by another
# encoder.
pixels() { "$CONVERT" "$1" -depth 8 rgba:- | md5sum | awk '{ print $1 }'; }
[ "$(pixels "$WORK/frames_one/frame_000300.png")" != "$(pixels "$WORK/frames_noclip/frame_000300.png")" ] ||
  fail "the picture is the same without the coach's clip"
for frame in 300 660; do
  matches_reference "$WORK/frames_one/frame_000$frame.png" "$GOLDEN/first_song_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/first_song_$frame.png (see $WORK/frames_one)"
done
echo "first song: OK"
