#!/bin/bash
# The world recap after a floor song in the real qk program, against the
# project's local online server and its scripted dance-floor service (three
# scripted peers who earned stars). The recording enters the floor late in
# the first song as the vote test does; after the song the world recap ranks
# the four dancers, a star rises above each peer, the stars fly into the
# world's star gauge (from 90 of 100 stars to 100) and the full gauge shows
# the unlocked song's cover. Meanwhile right is pressed three times: nothing
# is selected at first (a player who joined the floor is ranked among the
# others, not given a picto of its own), so the first press selects the best
# dancer and the next two step through the ranking to the third one. Two
# runs (where two_runs holds: the release build), each with a server of its
# own: the same frames and digests; and reference pictures of the stepped
# selection with the stars rising, the stars in flight, and the unlock cover.
#
# usage: QkDanceFloorRecapStars.sh QK BUNDLEPACK REMOTE_SCRIPT SERVER_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 SERVER=$4 DEFAULT_DATA=$5 GOLDEN=$6 WORK=$7 KEEP=${8:-}
FRAMES=2000

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
ONE=$(song_id StepOne 5) || fail "no song id"
TWO=$(song_id DemoSongB 5) || fail "no song id"
# In server seconds: the first song runs from 64 s to 80 s; its results
# wait 2 s and the world recap lasts from 82 s to 94 s. The world had 90
# of the 100 stars that unlock the next song before it and has 100 after.
cat > "$WORK/scenario.json" <<JSON
{"sendscore_interval": 3,
 "songs": [{"id": $ONE, "start": 64, "end": 80, "requestPlaylistTime": 100, "display_next_song_time": 10,
            "rankwait": 2, "theme_result_duration": 0, "coach_result_duration": 0, "sessionToWorldResultTime": 12,
            "next": [$ONE, $TWO], "nextmode": 2, "vote_end": 104,
            "stars": 90, "stars_after": 100, "stars_for_unlock": 100, "next_unlocked_song_id": $TWO},
           {"id": $TWO, "start": 120, "end": 136, "requestPlaylistTime": 400, "display_next_song_time": 8}],
 "peers": [{"name": "Ann", "avatar": 3, "country": 33, "onlinescore": 500, "curve": [[0, 0], [16, 9000]]},
           {"name": "Bob", "avatar": 5, "country": 49, "onlinescore": 400, "curve": [[0, 0], [16, 6000]]},
           {"name": "Cleo", "avatar": 7, "country": 44, "onlinescore": 300, "curve": [[0, 0], [16, 3000]]}]}
JSON
# As in the vote test: A leaves the strap, 2 the title; the pointer presses
# the floor button, right and A answer Yes, the pointer presses "Dance now"
# on home and leaves the screen. On the world recap right is tapped three
# times.
{
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 3' 'frame 100: remote 0 press A' \
    'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  click 420 0.656 0.75
  printf '%s\n' 'frame 480: remote 0 pointer 0 3 1.5' 'frame 600: remote 0 tap RIGHT' 'frame 620: remote 0 tap A'
  click 840 0.0 0.056
  printf '%s\n' 'frame 900: remote 0 pointer 0 3 1.5' 'frame 1500: remote 0 tap RIGHT' 'frame 1530: remote 0 tap RIGHT' \
    'frame 1560: remote 0 tap RIGHT'
  printf 'end %s\n' $FRAMES
} > "$WORK/dance.txt"
"$REMOTE_SCRIPT" "$WORK/dance.txt" "$WORK/dance.qkrr" > /dev/null || fail "qk_remote_script"
floor_runs_twice
names=(one)
two_runs && names+=(two)

steps=('flow: screen GVX_RecapWorld activated' 'GVX: world recap ranks 4 pictos'
       'GVX: the ranking steps to picto 0' 'GVX: the ranking steps to picto 1' 'GVX: the ranking steps to picto 2'
       'GVX: world recap shows the unlocked song')
for run in "${names[@]}"; do
  L=$WORK/$run.log
  in_order "$L" "${steps[@]}" > /dev/null || fail "$run: the world recap broke at: $(in_order "$L" "${steps[@]}")"
  [ "$(grep -c 'GVX: world recap shows the unlocked song' "$L")" = 1 ] || fail "$run: the unlock not shown once"
  ! grep -q 'dummy-' "$L" || fail "$run: a credential was printed"
done
if two_runs; then
  same_frames "$WORK/frames_one" "$WORK/frames_two"
  diff <(grep '^digest frame' "$WORK/one.log") <(grep '^digest frame' "$WORK/two.log") > /dev/null ||
    fail "the two runs' digests differ"
fi

for frame in 001660 001740 001900; do
  if [ -n "$KEEP" ]; then
    cp "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_recap_stars_$frame.png"
  else
    matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_recap_stars_$frame.png" ||
      fail "frame $frame differs from $GOLDEN/dance_floor_recap_stars_$frame.png (see $WORK/frames_one)"
  fi
done
echo "dance floor world recap: pictos ranked, stars into the gauge, unlock cover, the ranking stepped: OK"
