#!/bin/bash
# The floor's live group (its pause) in the real qk program, against the
# project's local online server and its scripted dance-floor service (two
# scripted peers). The recording goes onto the floor and presses "Dance now"
# before the song starts. During the song, Plus opens the live group over
# the paused map and the video; the pointer presses its first button, which
# resumes the song. Between songs, Plus opens it again and the pointer
# presses its second button, which leaves the session: the flow returns to the floor's
# main layer, whose informations layer shows the party's recap. The
# tracking service receives the song's LEVEL_STOP once, with its one pause.
# Two runs (where two_runs holds: the release build), each with a server of
# its own: the same frames and digests; reference pictures of the overlay,
# the video returning, the overlay over the paused map between songs and the
# recap.
#
# usage: QkDanceFloorLiveGroup.sh QK BUNDLEPACK REMOTE_SCRIPT SERVER_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 SERVER=$4 DEFAULT_DATA=$5 GOLDEN=$6 WORK=$7 KEEP=${8:-}
FRAMES=3000

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
SONG=$(song_id StepOne 5) || fail "no song id"
# As the in-game floor test: "Dance now" near console time 71 s, the 16 s
# song from 80 s to 96 s, the same song announced as the next one.
cat > "$WORK/scenario.json" <<JSON
{"sendscore_interval": 3,
 "songs": [{"id": $SONG, "start": 80, "end": 96, "requestPlaylistTime": 400, "display_next_song_time": 10,
            "nextsong": $SONG}],
 "peers": [{"name": "Ann", "avatar": 3, "country": 33, "onlinescore": 500, "curve": [[0, 0], [16, 6000]]},
           {"name": "Bob", "avatar": 4, "country": 44, "onlinescore": 400, "curve": [[0, 0], [16, 3000]]}]}
JSON
# The in-game test's way onto the floor; then Plus during the song (frame
# 1600) and the pointer presses "Continue" (frame 1700); Plus between songs
# (frame 2500, the world recap) and the pointer presses "Quit" (frame 2600).
{
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 3' 'frame 100: remote 0 press A' \
    'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  click 420 0.656 0.75
  printf '%s\n' 'frame 480: remote 0 pointer 0 3 1.5' 'frame 600: remote 0 tap RIGHT' 'frame 620: remote 0 tap A'
  click 840 0.0 0.056
  printf '%s\n' 'frame 900: remote 0 pointer 0 3 1.5' 'frame 1600: remote 0 tap PLUS'
  click 1700 0.0 -0.089
  printf '%s\n' 'frame 1760: remote 0 pointer 0 3 1.5' 'frame 2500: remote 0 tap PLUS'
  click 2600 0.0 0.122
  printf 'end %s\n' $FRAMES
} > "$WORK/dance.txt"
"$REMOTE_SCRIPT" "$WORK/dance.txt" "$WORK/dance.qkrr" > /dev/null || fail "qk_remote_script"
floor_runs_twice tracking_product=0123456789abcdef0123456789abcdef01234567 tracking_password=dummyTr8

steps=('flow: screen GVX_Ingame activated' 'GVX: live group opened during the song' 'GVX: live group resumes'
       'GVX: song over by its score' 'flow: screen GVX_Interlude activated' 'GVX: live group opened'
       'GVX: live group left the session (between songs)' 'GVX: informations show the party recap')
runs=(one)
two_runs && runs+=(two)
for run in "${runs[@]}"; do
  L=$WORK/$run.log
  in_order "$L" "${steps[@]}" > /dev/null || fail "$run: the live group broke at: $(in_order "$L" "${steps[@]}")"
  [ "$(grep -c 'GVX: live group opened' "$L")" = 2 ] || fail "$run: the live group did not open twice (log: $L)"
  ! grep -q 'dummy-\|dummyTr8' "$L" "$WORK/$run/requests.log" || fail "$run: a credential was printed"
  # The song's end goes to the tracking service once, at the world
  # ranking after it, counting the one pause made during the song (the
  # live group opened between songs is no pause of it).
  stops=$(python3 -c 'import json,sys
tags = [dict(r["pairs"]) for r in map(json.loads, open(sys.argv[1])) if r["tag"] == "LEVEL_STOP"]
print(" ".join("%s/%s/%s" % (t.get("MAPNAME"), t.get("GVX"), t.get("GVXNBPAUSE")) for t in tags))' \
    "$WORK/$run/tags.log") || fail "$run: the server's tags are not JSON lines"
  [ "$stops" = StepOne/Y/1 ] || fail "$run: LEVEL_STOP tags (map/floor/pauses) '$stops', not one 'StepOne/Y/1'"
done
if two_runs; then
  same_frames "$WORK/frames_one" "$WORK/frames_two"
  diff <(grep '^digest frame' "$WORK/one.log") <(grep '^digest frame' "$WORK/two.log") > /dev/null ||
    fail "the two runs' digests differ"
fi

# 1660 the overlay over the song, its video off; 1780 the video back once
# "Continue" closed it; 2540 the overlay between songs over the paused
# world map and its pictos; 2880 the party recap on the main layer.
for frame in 001660 001780 002540 002880; do
  if [ -n "$KEEP" ]; then
    cp "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_livegroup_$frame.png"
  else
    matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_livegroup_$frame.png" ||
      fail "frame $frame differs from $GOLDEN/dance_floor_livegroup_$frame.png (see $WORK/frames_one)"
  fi
done
echo "dance floor live group: opened during the song and resumed, opened between songs and left, party recap: OK"
