#!/bin/bash
# Choosing a theme side between two of the floor's songs in the real qk
# program, against the project's local online server and its scripted
# dance-floor service (one scripted peer). The recording enters the floor
# from the song selection and presses "Dance now" late in the first song;
# the next song is a community theme ("Cats" against "Dogs"), so once its
# data has come the interlude shows the theme's two sides until the
# presentation. The pointer presses the second side: its box is checked and
# the line under the sides repeats the choice; the presentation and the
# next song follow. Two runs (where two_runs holds: the release build), each
# with a server of its own: the same frames and digests; and reference
# pictures of the sides before and after the choice.
#
# usage: QkDanceFloorTheme.sh QK BUNDLEPACK REMOTE_SCRIPT SERVER_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 SERVER=$4 DEFAULT_DATA=$5 GOLDEN=$6 WORK=$7 KEEP=${8:-}
FRAMES=2760

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
ONE=$(song_id StepOne 5) || fail "no song id"
TWO=$(song_id DemoSongB 5) || fail "no song id"
# In server seconds (a frame is about server second 59 + frame / 60): the
# first song runs from 64 s to 80 s, its results and world recap end at
# 85 s; the next song's data (asked at 86 s) name the theme; the sides show
# until the presentation at 94 s and the second song runs from 100 s.
cat > "$WORK/scenario.json" <<JSON
{"sendscore_interval": 3,
 "songs": [{"id": $ONE, "start": 64, "end": 80, "requestPlaylistTime": 86, "display_next_song_time": 6,
            "rankwait": 2, "theme_result_duration": 0, "coach_result_duration": 0, "sessionToWorldResultTime": 3,
            "nextmode": 1, "nextsong": $TWO},
           {"id": $TWO, "start": 100, "end": 116, "requestPlaylistTime": 400, "display_next_song_time": 6,
            "mode": 1, "community1name": "Cats", "community2name": "Dogs"}],
 "peers": [{"name": "Ann", "avatar": 3, "country": 33, "onlinescore": 500, "curve": [[0, 0], [16, 6000]]}]}
JSON
# On the theme's page the pointer presses the second side (right of the
# middle).
{
  floor_dance_now_taps
  click 1800 0.4375 -0.083
  printf 'frame 1880: remote 0 pointer 0 3 1.5\nend %s\n' $FRAMES
} > "$WORK/dance.txt"
"$REMOTE_SCRIPT" "$WORK/dance.txt" "$WORK/dance.qkrr" > /dev/null || fail "qk_remote_script"
floor_runs_twice
names=(one)
two_runs && names+=(two)

steps=('flow: screen GVX_Interlude activated' 'flow: screen GVX_ThemeSelection activated'
       "widget 'SecondCommunity': MOUSE_DOWN" "widget 'SecondCommunity': CHECKED"
       'flow: screen GVX_SongPrez activated' 'flow: screen GVX_Song activated')
for run in "${names[@]}"; do
  L=$WORK/$run.log R=$WORK/$run/requests.log
  in_order "$L" "${steps[@]}" > /dev/null || fail "$run: the interlude broke at: $(in_order "$L" "${steps[@]}")"
  # The first side was never checked.
  ! grep -q "widget 'FirstCommunity': CHECKED" "$L" || fail "$run: the first side was checked too"
  ! grep -q 'dummy-' "$L" "$R" || fail "$run: a credential was printed"
done
if two_runs; then
  same_frames "$WORK/frames_one" "$WORK/frames_two"
  diff <(grep '^digest frame' "$WORK/one.log") <(grep '^digest frame' "$WORK/two.log") > /dev/null ||
    fail "the two runs' digests differ"
fi

for frame in 001760 001900; do
  if [ -n "$KEEP" ]; then
    cp "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_theme_$frame.png"
  else
    matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_theme_$frame.png" ||
      fail "frame $frame differs from $GOLDEN/dance_floor_theme_$frame.png (see $WORK/frames_one)"
  fi
done
echo "dance floor theme between two songs: the sides shown, the second chosen and checked: OK"
