#!/bin/bash
# The floor's community gauge in the real qk program, against the project's
# local online server and its scripted dance-floor service. The recording
# goes onto the floor: the first visit to its main layer shows no gauge (the
# player is told the mode then), and the world has 40 of the 100 stars of
# the next unlock. Back leaves the floor for the song selection; meanwhile
# the playlist's next song says the community has its 100 stars and has
# unlocked a second song. The floor button again: the informations layer
# fills the gauge to the unlock, then shows the unlocked song's cover,
# locked, then unlocked, and leaves for the floor's home. Two runs (where
# two_runs holds: the release build), each with a server of its own: the
# same frames and digests; reference pictures of the gauge filling and of
# the unlocked song.
#
# usage: QkDanceFloorGauge.sh QK BUNDLEPACK REMOTE_SCRIPT SERVER_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 SERVER=$4 DEFAULT_DATA=$5 GOLDEN=$6 WORK=$7 KEEP=${8:-}
FRAMES=2000

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
ONE=$(song_id StepOne 5) || fail "no song id"
TWO=$(song_id DemoSongB 5) || fail "no song id"
# In server seconds: the first visit (near 64 s) finds the world at 40 of
# the 100 stars of the next unlock with no song unlocked yet; from 72 s the
# playlist's song says the community has the 100 stars and unlocked the
# second song.
cat > "$WORK/scenario.json" <<JSON
{"songs": [{"id": $ONE, "start": 0, "end": 79, "requestPlaylistTime": 80, "rankwait": 0,
            "stars": 40, "stars_for_unlock": 100, "last_song_unlocked": 0},
           {"id": $ONE, "start": 81, "end": 400, "requestPlaylistTime": 500,
            "stars": 100, "stars_for_unlock": 100, "last_song_unlocked": $TWO}],
 "peers": [{"name": "Ann", "avatar": 3, "country": 33, "onlinescore": 500}]}
JSON
# A leaves the strap, 2 the title; the pointer presses the floor button,
# right and A answer Yes to the dancer-card question; on home the pointer
# presses Back (frame 1000); on the song selection it presses the floor
# button again (frame 1300).
{
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 3' 'frame 100: remote 0 press A' \
    'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  click 420 0.656 0.75
  printf '%s\n' 'frame 480: remote 0 pointer 0 3 1.5' 'frame 600: remote 0 tap RIGHT' 'frame 620: remote 0 tap A'
  click 1000 -0.6875 -0.8333
  printf 'frame 1060: remote 0 pointer 0 3 1.5\n'
  click 1300 0.656 0.75
  printf 'frame 1360: remote 0 pointer 0 3 1.5\nend %s\n' $FRAMES
} > "$WORK/dance.txt"
"$REMOTE_SCRIPT" "$WORK/dance.txt" "$WORK/dance.qkrr" > /dev/null || fail "qk_remote_script"
floor_runs_twice

# The first visit shows nothing but tells the player the mode; the second,
# after the floor's loading asked for the gauge, shows it with the unlock.
steps=('GVX: loading done' 'flow: screen GVX_InformationsScreen activated' 'GVX: the main layer asks to leave the floor'
       'GVX: loading done' 'flow: screen GVX_InformationsScreen activated'
       'GVX: informations show the gauge and the unlocked song' 'flow: screen GVX_Home activated')
runs=(one)
two_runs && runs+=(two)
for run in "${runs[@]}"; do
  L=$WORK/$run.log
  in_order "$L" "${steps[@]}" > /dev/null || fail "$run: the gauge's visits broke at: $(in_order "$L" "${steps[@]}")"
  [ "$(grep -c 'GVX: informations show' "$L")" = 1 ] || fail "$run: the informations showed more than the one gauge"
  ! grep -q 'dummy-' "$L" "$WORK/$run/requests.log" || fail "$run: a credential was printed"
done
if two_runs; then
  same_frames "$WORK/frames_one" "$WORK/frames_two"
  diff <(grep '^digest frame' "$WORK/one.log") <(grep '^digest frame' "$WORK/two.log") > /dev/null ||
    fail "the two runs' digests differ"
fi

# 1480 and 1560 the gauge filling under the locked cover; 1700 the gauge
# full and the unlocked song's cover.
for frame in 001480 001560 001700; do
  if [ -n "$KEEP" ]; then
    cp "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_gauge_$frame.png"
  else
    matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_gauge_$frame.png" ||
      fail "frame $frame differs from $GOLDEN/dance_floor_gauge_$frame.png (see $WORK/frames_one)"
  fi
done
echo "dance floor gauge: no gauge on the first visit, the gauge filling and the unlocked song on the second: OK"
