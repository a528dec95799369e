#!/bin/bash
# The first song's coach clip as the engine shows it on the main channel
# (vexoplay plays it through the engine's video player and consumer): at
# 2 s, 6 s and 10 s of the song (the moves "wave", "pump" and "punch") the
# channel's picture equals the reference picture, is within a small distance
# of ffmpeg's own decode of that instant and far from the other instants'.
#
# usage: QkFirstSongCoach.sh VEXOPLAY DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
VEXOPLAY=$1 DEFAULT_DATA=$2 GOLDEN=$3 WORK=$4
CONVERT=convert-im6.q16
COMPARE=compare-im6.q16
CLIP=$DEFAULT_DATA/world/qk5/StepOne/videoscoach/StepOne.WII.webm

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK"
pixels() { "$CONVERT" "$1" -depth 8 rgba:- | md5sum | awk '{ print $1 }'; }
# The normalised root mean square distance of two pictures.
distance() { "$COMPARE" -metric RMSE "$1" "$2" null: 2>&1 | sed 's/.*(\(.*\))/\1/'; }
for t in 2 6 10; do
  "$VEXOPLAY" "$CLIP" --channel-png="$WORK/channel_$t.png" --at=$t --channel=MainChannel > "$WORK/vexoplay_$t.log" 2>&1 ||
    fail "vexoplay at $t s: $(cat "$WORK/vexoplay_$t.log")"
  ffmpeg -v error -y -ss $t -i "$CLIP" -frames:v 1 "$WORK/ffmpeg_$t.png" || fail "ffmpeg could not decode the clip at $t s"
  matches_reference "$WORK/channel_$t.png" "$GOLDEN/first_song_coach_$t.png" ||
    fail "the channel at $t s differs from $GOLDEN/first_song_coach_$t.png (see $WORK)"
done
for t in 2 6 10; do
  for u in 2 6 10; do
    d=$(distance "$WORK/channel_$t.png" "$WORK/ffmpeg_$u.png")
    if [ $t = $u ]; then
      python3 -c "import sys; sys.exit(0 if $d < 0.03 else 1)" || fail "the channel at $t s is $d from ffmpeg's decode"
    else
      python3 -c "import sys; sys.exit(0 if $d > 0.1 else 1)" || fail "the channel at $t s is only $d from ffmpeg's at $u s"
    fi
  done
done
echo "first song's coach: OK"
