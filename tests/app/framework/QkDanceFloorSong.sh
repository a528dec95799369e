#!/bin/bash
# Joining the floor's song under way in the real qk program, against the
# project's local online server and its scripted dance-floor service (two
# scripted peers). The recording goes onto the floor from the song
# selection's floor button, answers the dancer-card question and, on the
# floor's home, presses "Dance now". The song player starts the song at the
# position the server's playlist has reached (a second ahead, on a whole
# beat); "Dance now" comes less than 12 s before the song's end, so the
# interlude plans the song's recap for the late joiner (waiting for the
# results, then the world recap) instead of the rest of the song, and the
# song ends by its score; a late joiner reports no score. The mix carries
# the song's own audio from the position reached to its end. Two runs (where
# two_runs holds: the release build), each with a server of its own: the
# same frames, digests and mix; and one reference picture (the club's world
# map behind the waiting recap, the joiner's welcome popup over it, which
# closes by itself after its time).
#
# usage: QkDanceFloorSong.sh QK BUNDLEPACK REMOTE_SCRIPT SERVER_SCRIPT DEFAULT_DATA FIRST_SONG GOLDEN_DIR WORKDIR [KEEP]
# FIRST_SONG is the build's folder of the first song's sources (its tune StepOne.wav).
# With KEEP set, the chosen frame is copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 SERVER=$4 DEFAULT_DATA=$5 FIRST_SONG=$6 GOLDEN=$7 WORK=$8 KEEP=${9:-}
FRAMES=1500

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
SONG=$(song_id StepOne 5) || fail "no song id"
# The console clock stands near 57 s when the run starts: the 16 s song
# runs from console time 64 s to 80 s, so the floor is entered while it
# plays and "Dance now" comes about 8 s before its end.
cat > "$WORK/scenario.json" <<JSON
{"sendscore_interval": 3,
 "songs": [{"id": $SONG, "start": 64, "end": 80, "requestPlaylistTime": 400, "display_next_song_time": 10}],
 "peers": [{"name": "Ann", "avatar": 3, "country": 33, "onlinescore": 500, "curve": [[0, 0], [16, 6000]]},
           {"name": "Bob", "avatar": 4, "country": 44, "onlinescore": 400, "curve": [[0, 0], [16, 3000]]}]}
JSON
# A leaves the strap, 2 the title; the pointer presses the floor button
# (right of "Dance"), then leaves the screen; right and A answer Yes; on
# home the pointer presses "Dance now" (middle of the screen).
{
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 3' 'frame 100: remote 0 press A' \
    'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  click 420 0.656 0.75
  printf '%s\n' 'frame 480: remote 0 pointer 0 3 1.5' 'frame 600: remote 0 tap RIGHT' 'frame 620: remote 0 tap A'
  click 840 0.0 0.056
  printf 'frame 900: remote 0 pointer 0 3 1.5\nend %s\n' $FRAMES
} > "$WORK/dance.txt"
"$REMOTE_SCRIPT" "$WORK/dance.txt" "$WORK/dance.qkrr" > /dev/null || fail "qk_remote_script"
floor_runs_twice
names=(one)
two_runs && names+=(two)

steps=('flow: screen GVX_Loading activated' 'flow: screen GVX_Song activated' 'GVX: loading done, entering by "song"'
       'GVX: song "StepOne" from' 'flow: screen GVX_Home activated' 'GVX: song music resumed at'
       'flow: screen GVX_Interlude activated' 'GVX: interlude planned 2 screens (joining)'
       'flow: screen GVX_WaitingRecap activated' 'flow: screen GVX_Transition activated'
       'GVX: song over by its score' "widget 'WaitingPopup': DISABLE")
for run in "${names[@]}"; do
  L=$WORK/$run.log R=$WORK/$run/requests.log
  in_order "$L" "${steps[@]}" > /dev/null || fail "$run: the song broke at: $(in_order "$L" "${steps[@]}")"
  # The music waits for the position it was scheduled at: a second ahead of
  # the song time the player joined at, on a whole beat (half a second).
  from=$(sed -n 's/^GVX: song "StepOne" from \([0-9.]*\) s (beat \([0-9]*\) of 32)$/\1 \2/p' "$L" | head -1)
  resumed=$(sed -n 's/^GVX: song music resumed at \([0-9.-]*\) s$/\1/p' "$L" | head -1)
  python3 - "$from" "$resumed" <<'PY' || fail "$run: start $from, resumed at $resumed"
import sys
start, beat = sys.argv[1].split()
start, beat, resumed = float(start), int(beat), float(sys.argv[2])
assert start > 1.0, "joined at the song's start, not under way"
assert beat == int(start * 2), (beat, start)
assert 0.0 <= resumed - start < 0.05, (resumed, start)
PY
  # The music from the beat it was started on is the song's own audio cut
  # there (a beat every half second), to the song's end.
  python3 "$(dirname "${BASH_SOURCE[0]}")/floor_song_audio.py" "$WORK/$run.wav" "$FIRST_SONG/StepOne.wav" \
    "$(echo "$from" | cut -d' ' -f2)" 0.5 > "$WORK/$run.audio.txt" 2>&1 ||
    fail "$run: the mix is not the song's audio from the position reached: $(tail -1 "$WORK/$run.audio.txt")"
  # The late joiner danced nothing: no score goes to the service.
  ! grep -q '"/gvx/?d=sendScore"' "$R" || fail "$run: a late joiner reported a score (log: $R)"
  ! grep -q 'dummy-' "$L" "$R" || fail "$run: a credential was printed"
done
if two_runs; then
  same_frames "$WORK/frames_one" "$WORK/frames_two"
  cmp -s "$WORK/one.wav" "$WORK/two.wav" || fail "the two runs' mixes differ"
  diff <(grep '^digest frame' "$WORK/one.log") <(grep '^digest frame' "$WORK/two.log") > /dev/null ||
    fail "the two runs' digests differ"
fi

frame=001100
if [ -n "$KEEP" ]; then
  cp "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_song_$frame.png"
else
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_song_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/dance_floor_song_$frame.png (see $WORK/frames_one)"
fi
echo "dance floor song joined late: the song placed, its recap planned: OK"
