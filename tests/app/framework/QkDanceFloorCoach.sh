#!/bin/bash
# The coach screens between two of the floor's songs in the real qk program,
# against the project's local online server and its scripted dance-floor
# service (one scripted peer). Both songs are Side A, a song of two coaches,
# with the coaches as the theme. The recording enters the floor and presses
# "Dance now" late in the first song, so the interlude shows that song's
# coach result (5400 against 5000 show 3 and 2, the first coach's points
# gold) after the waiting for results; once the next song's data have come
# it shows the coach choice of the coming song: its two coaches, the other
# two hidden. The pointer presses the second coach, which turns its frame
# green and seats the player in the first slot under it (the third); the
# presentation follows. Two runs, each with a server of its own (where
# two_runs holds: the release build), give the same frames and digests;
# reference pictures of the coach result, the coach choice before and
# after the press.
#
# usage: QkDanceFloorCoach.sh QK BUNDLEPACK REMOTE_SCRIPT SERVER_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 SERVER=$4 DEFAULT_DATA=$5 GOLDEN=$6 WORK=$7 KEEP=${8:-}
FRAMES=2460

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
SIDE_A=$(song_id DemoSongA 5) || fail "no song id"
# In server seconds (a frame is about server second 59 + frame / 60): the
# first song runs from 64 s to 80 s; its results are asked at 82 s, the
# coach result shows until 86 s and the world recap until 89 s. The next
# song's data come at 90 s: the coach choice shows until the presentation at
# 96 s, and the second song would start at 104 s (the run ends before).
cat > "$WORK/scenario.json" <<JSON
{"sendscore_interval": 3,
 "songs": [{"id": $SIDE_A, "start": 64, "end": 80, "requestPlaylistTime": 90, "display_next_song_time": 6,
            "rankwait": 2, "theme_result_duration": 0, "coach_result_duration": 4, "sessionToWorldResultTime": 3,
            "mode": 3, "coach_scores": [5400, 5000], "nextmode": 1, "nextsong": $SIDE_A},
           {"id": $SIDE_A, "start": 104, "end": 120, "requestPlaylistTime": 400, "display_next_song_time": 8,
            "mode": 3}],
 "peers": [{"name": "Ann", "avatar": 3, "country": 33, "onlinescore": 500, "curve": [[0, 0], [16, 6000]]}]}
JSON
# Up to "Dance now" as every floor script; on the coach choice the pointer
# presses the second coach (left of the middle).
{
  floor_dance_now_taps
  click 2040 -0.242 -0.083
  printf 'frame 2120: remote 0 pointer 0 3 1.5\nend %s\n' $FRAMES
} > "$WORK/dance.txt"
"$REMOTE_SCRIPT" "$WORK/dance.txt" "$WORK/dance.qkrr" > /dev/null || fail "qk_remote_script"
floor_runs_twice

steps=('flow: screen GVX_Interlude activated' 'GVX: interlude planned 3 screens (joining)'
       'flow: screen GVX_WaitingRecap activated'
       'flow: screen GVX_CoachResult activated' 'GVX: coach result of 2 coaches, top 3'
       'flow: screen GVX_RecapWorld activated' 'flow: screen GVX_CoachSelection activated'
       'GVX: coach selection of 2 coaches' 'GVX: coach 1 chosen' 'flow: screen GVX_SongPrez activated')
names=(one)
two_runs && names+=(two)
for run in "${names[@]}"; do
  L=$WORK/$run.log R=$WORK/$run/requests.log
  in_order "$L" "${steps[@]}" > /dev/null || fail "$run: the interlude broke at: $(in_order "$L" "${steps[@]}")"
  ! grep -q 'dummy-' "$L" "$R" || fail "$run: a credential was printed"
done
if two_runs; then
  same_frames "$WORK/frames_one" "$WORK/frames_two"
  diff <(grep '^digest frame' "$WORK/one.log") <(grep '^digest frame' "$WORK/two.log") > /dev/null ||
    fail "the two runs' digests differ"
fi

for frame in 001440 002000 002160; do
  if [ -n "$KEEP" ]; then
    cp "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_coach_$frame.png"
  else
    matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_coach_$frame.png" ||
      fail "frame $frame differs from $GOLDEN/dance_floor_coach_$frame.png (see $WORK/frames_one)"
  fi
done
echo "dance floor coaches between two songs: the result, the choice of the coming song's coaches: OK"
