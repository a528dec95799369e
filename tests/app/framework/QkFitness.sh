#!/bin/bash
# A two-song workout started by qk --fitness on the default data, one remote
# connected: the programme "3" chosen, the drawn playlist's songs replaced by
# StepOne twice (the only song of the default data with a map), the playlist
# page showing its covers, the playlist started behind its transition, each
# song danced in the classic gameplay, each recap booking its song and moving
# the playlist on; the first recap page (calories, "1 / 2", the time, the
# next song) goes on by itself once the next song is ready (six seconds in),
# the second leads back to the programme screen through "Quit" when "next"
# is pressed. The workout HUD shows the player's effort meter, name and
# calories and the workout's time.
# Two runs give the same digest lines and frames.
#
# usage: QkFitness.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"
# The player works hard through the first song (about 3 g, effort 0.64) and
# rests after it.
printf 'rate 200 60\nframe 0: remote 0 connect; remote 0 battery 3\nframe 300: remote 0 accel 0 -3 0.1\nframe 700: remote 0 accel 0 -1 0\nend 3300\n' > "$WORK/one.txt"
"$REMOTE_SCRIPT" "$WORK/one.txt" "$WORK/one.qkrr" > /dev/null || fail "qk_remote_script"

run() {
  rm -rf "$WORK/save" "$WORK/$1"
  mkdir -p "$WORK/save" "$WORK/$1"
  timeout -s KILL $((800 * ${QK_TEST_TIMEOUT_SCALE:-1})) "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --frames 3250 \
    --no-help-screens --replay "$WORK/one.qkrr" --fitness 3@150 --fitness-playlist StepOne,StepOne \
    --screenshot-every 75 "$WORK/$1" --digest-every 300 > "$WORK/$1.log" 2>&1 ||
    fail "$1: qk exited $? (log: $WORK/$1.log)"
}
run first
run second

log=$WORK/first.log
# The workout's steps, in this order and nothing else of the workout between.
expected='qk: workout started for the programme 3 at frame 150
qk: workout programme chosen at frame 185
qk: workout playlist StepOne, StepOne
qk: workout playlist started at frame 247
workout recap: song booked for 1 players, playlist at 1 of 2
workout recap: "next" leads to SweatRecapToClassic
workout recap page: goes on by itself
workout recap: song booked for 1 players, playlist at 2 of 2
workout recap: "next" leads to Quit
qk: workout recap goes on at frame 3039
qk: workout back on the programme screen at frame 3105'
diff <(grep -E '^(qk: workout|workout recap)' "$log") <(printf '%s\n' "$expected") > "$WORK/steps.diff" ||
  fail "the workout's steps differ from the table (diff: $WORK/steps.diff)"
# Each song reached the HUD.
[ "$(grep -c '^hud: shown for GP_Sweat' "$log")" -eq 2 ] || fail "not two songs shown with their HUD (log: $log)"
[ "$(grep -c '^digest frame' "$log")" -eq 10 ] || fail "not 10 digest lines (log: $log)"

# The playlist page with its covers, the first and the second song on show,
# each with its coach and pictograms, and the first recap page.
matches_reference "$WORK/first/frame_000225.png" "$GOLDEN/fitness_playlist_000225.png" ||
  fail "frame 225 does not show the playlist page (golden fitness_playlist_000225.png)"
matches_reference "$WORK/first/frame_001500.png" "$GOLDEN/fitness_recap_001500.png" ||
  fail "frame 1500 does not show the first recap page (golden fitness_recap_001500.png)"
matches_reference "$WORK/first/frame_000600.png" "$GOLDEN/fitness_song1_000600.png" ||
  fail "frame 600 does not show the first song (golden fitness_song1_000600.png)"
matches_reference "$WORK/first/frame_001800.png" "$GOLDEN/fitness_song2_001800.png" ||
  fail "frame 1800 does not show the second song (golden fitness_song2_001800.png)"

diff <(grep '^digest frame' "$WORK/first.log") <(grep '^digest frame' "$WORK/second.log") > /dev/null ||
  fail "two runs gave different digest lines"
same_frames "$WORK/first" "$WORK/second"
echo "fitness: two songs, two recaps, back to the programme; two runs alike"
