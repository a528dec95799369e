#!/bin/bash
# Between two of the floor's songs in the real qk program, against the
# project's local online server and its scripted dance-floor service (one
# scripted peer). The first song is a community theme ("Cats" against
# "Dogs"). The recording enters the floor from the song selection, answers
# the dancer-card question and presses "Dance now" late in the first song,
# so the interlude plans that song's recap: waiting for the results, the
# theme's result (5400 against 5000 show 3 and 2), the world recap (the two
# dancers' pictos ranked in its slots, the best one named, each with its
# country's flag) and the vote for the next song (two candidates). On the
# vote page the pointer presses the second cover, which sends the vote; the
# vote closes at its own time, the results count up (40 % and 60 %) and
# the second cover wins; the next song's presentation shows its cover and
# the next song starts. Two runs (where two_runs holds: the release build),
# each with a server of its own: the same frames and digests; and reference
# pictures of the waiting, the theme's result, the world recap, the vote,
# its winner and the presentation.
#
# usage: QkDanceFloorVote.sh QK BUNDLEPACK REMOTE_SCRIPT SERVER_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 SERVER=$4 DEFAULT_DATA=$5 GOLDEN=$6 WORK=$7 KEEP=${8:-}
FRAMES=3000

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
ONE=$(song_id StepOne 5) || fail "no song id"
TWO=$(song_id DemoSongB 5) || fail "no song id"
# In server seconds (a frame is about server second 59 + frame / 60): the
# first song runs from 64 s to 80 s and "Dance now" comes a few seconds
# before its end. Its results are asked at 82 s, the theme's result shows
# until 86 s, the world recap until 89 s and the vote closes at 94 s. The
# service hands out the next song's data (with the vote's results) only
# once the vote is over, at 95 s: the presentation starts at 100 s and the
# second song at 108 s.
cat > "$WORK/scenario.json" <<JSON
{"sendscore_interval": 3,
 "songs": [{"id": $ONE, "start": 64, "end": 80, "requestPlaylistTime": 95, "display_next_song_time": 10,
            "rankwait": 2, "theme_result_duration": 4, "coach_result_duration": 0, "sessionToWorldResultTime": 3,
            "mode": 1, "community1name": "Cats", "community2name": "Dogs", "theme_scores": [5400, 5000],
            "next": [$ONE, $TWO], "nextmode": 2, "vote_end": 94},
           {"id": $TWO, "start": 108, "end": 124, "requestPlaylistTime": 400, "display_next_song_time": 8,
            "vote_results": [[$ONE, 40.0], [$TWO, 60.0]]}],
 "peers": [{"name": "Ann", "avatar": 3, "country": 33, "onlinescore": 500, "curve": [[0, 0], [16, 6000]]}]}
JSON
# Up to "Dance now" as every floor script; on the vote page the pointer
# presses the second cover (left of the middle).
{
  floor_dance_now_taps
  click 1800 -0.242 -0.028
  printf 'frame 1880: remote 0 pointer 0 3 1.5\nend %s\n' $FRAMES
} > "$WORK/dance.txt"
"$REMOTE_SCRIPT" "$WORK/dance.txt" "$WORK/dance.qkrr" > /dev/null || fail "qk_remote_script"
floor_runs_twice
names=(one)
two_runs && names+=(two)

steps=('flow: screen GVX_Interlude activated' 'GVX: interlude planned 4 screens (joining)'
       'flow: screen GVX_WaitingRecap activated' 'GVX: vote asks 2 cover pictures'
       'flow: screen GVX_ThemeResult activated' 'GVX: theme result 3 against 2' 'flow: screen GVX_RecapWorld activated'
       'GVX: world recap ranks 2 pictos' 'flow: screen GVX_SongVote activated'
       'GVX: vote state 1' 'GVX: vote state 2' 'GVX: vote state 3 (winner shown)'
       'GVX: vote result 0:  40 %' 'GVX: vote result 1:  60 % (winner)'
       'flow: screen GVX_SongPrez activated' 'flow: screen GVX_Song activated')
for run in "${names[@]}"; do
  L=$WORK/$run.log R=$WORK/$run/requests.log
  in_order "$L" "${steps[@]}" > /dev/null || fail "$run: the interlude broke at: $(in_order "$L" "${steps[@]}")"
  # The second cover's song, once.
  [ "$(grep -c '"/gvx/?d=sendVote"' "$R")" = 1 ] || fail "$run: not one vote sent (log: $R)"
  grep '"/gvx/?d=sendVote"' "$R" | grep -q "\"song_id\", \"$TWO\"" || fail "$run: the vote named another song (log: $R)"
  ! grep -q 'dummy-' "$L" "$R" || fail "$run: a credential was printed"
done
if two_runs; then
  same_frames "$WORK/frames_one" "$WORK/frames_two"
  diff <(grep '^digest frame' "$WORK/one.log") <(grep '^digest frame' "$WORK/two.log") > /dev/null ||
    fail "the two runs' digests differ"
fi

# Waiting, the theme's result, the world recap, the vote with the second
# cover chosen, the winner and the presentation.
for frame in 001200 001400 001620 001900 002320 002600; do
  if [ -n "$KEEP" ]; then
    cp "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_vote_$frame.png"
  else
    matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_vote_$frame.png" ||
      fail "frame $frame differs from $GOLDEN/dance_floor_vote_$frame.png (see $WORK/frames_one)"
  fi
done
echo "dance floor vote between two songs: waiting, theme result, world recap pictos, vote counted up, winner, presentation, next song: OK"
