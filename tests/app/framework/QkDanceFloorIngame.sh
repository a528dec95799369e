#!/bin/bash
# Dancing a whole floor song in the real qk program, against the project's
# local online server and its scripted dance-floor service (two scripted
# peers). The recording goes onto the floor from the song selection while
# the server's song is still to come, answers the dancer-card question and
# presses "Dance now" before it starts: the interlude plans only the song's
# presentation, which lasts until the song starts, and hands over to the
# game. The in-game screen reports the player's score to the service while
# the song plays, shows the estimated world rank on the race line and the
# rotating notifications, and the song ends by its score. Two runs (where
# two_runs holds: the release build), each with a server of its own: the
# same frames and digests; and reference pictures of the in-game HUD and of
# its notice fading in and out.
#
# usage: QkDanceFloorIngame.sh QK BUNDLEPACK REMOTE_SCRIPT SERVER_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 SERVER=$4 DEFAULT_DATA=$5 GOLDEN=$6 WORK=$7 KEEP=${8:-}
FRAMES=2460

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
SONG=$(song_id StepOne 5) || fail "no song id"
# The console clock stands near 57 s when the run starts: "Dance now" comes
# near 71 s and the 16 s song runs from console time 80 s to 96 s; the
# same song is announced as the next one.
cat > "$WORK/scenario.json" <<JSON
{"sendscore_interval": 3,
 "songs": [{"id": $SONG, "start": 80, "end": 96, "requestPlaylistTime": 400, "display_next_song_time": 10,
            "nextsong": $SONG}],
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

steps=('GVX: loading done, entering by "song"' 'GVX: song "StepOne" from 0.00 s (beat 0 of 32)'
       'flow: screen GVX_Interlude activated' 'GVX: interlude planned 1 screens (joining)'
       'flow: screen GVX_SongPrez activated' 'GVX: song music resumed at'
       'GVX: outside-the-club mix off' 'GVX: crowd sound off'
       'flow: screen GVX_Ingame activated' 'GVX: notification 4 shown (3 dancers, rank 3)'
       'GVX: score report +0, 0 stars (last move)' 'GVX: song over by its score'
       'flow: screen GVX_Interlude activated')
for run in "${names[@]}"; do
  L=$WORK/$run.log R=$WORK/$run/requests.log
  in_order "$L" "${steps[@]}" > /dev/null || fail "$run: the song broke at: $(in_order "$L" "${steps[@]}")"
  # Every 3 s while the song plays, then once for its last move (the
  # recording does not dance: no points, no stars).
  n=$(grep -c '"/gvx/?d=sendScore"' "$R")
  [ "$n" -ge 4 ] || fail "$run: $n score reports (log: $R)"
  [ "$(grep '"/gvx/?d=sendScore"' "$R" | grep -c '\["lastmove", "1"\]')" = 1 ] ||
    fail "$run: not one report of the last move (log: $R)"
  ! grep -q 'dummy-' "$L" "$R" || fail "$run: a credential was printed"
done
if two_runs; then
  same_frames "$WORK/frames_one" "$WORK/frames_two"
  diff <(grep '^digest frame' "$WORK/one.log") <(grep '^digest frame' "$WORK/two.log") > /dev/null ||
    fail "the two runs' digests differ"
fi

# The race line with the rank and the avatar over the dance, then the
# next song's notice at the foot.
for frame in 001600 002100; do
  if [ -n "$KEEP" ]; then
    cp "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_hud_$frame.png"
  else
    matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_hud_$frame.png" ||
      fail "frame $frame differs from $GOLDEN/dance_floor_hud_$frame.png (see $WORK/frames_one)"
  fi
done
# The notice's banner at the foot: its texts fading in when the next song
# is announced, and fading out when the song is over.
banner=640x70+0+350
for frame in 001960 002180; do
  if [ -n "$KEEP" ]; then
    convert-im6.q16 "$WORK/frames_one/frame_$frame.png" -crop $banner +repage \
      "$GOLDEN/dance_floor_hud_banner_$frame.png"
  else
    matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_hud_banner_$frame.png" $banner - ||
      fail "frame $frame's banner differs from $GOLDEN/dance_floor_hud_banner_$frame.png (see $WORK/frames_one)"
  fi
done
echo "dance floor song danced from its start: presentation, HUD with the race line and a notice, scores reported: OK"
