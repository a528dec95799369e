#!/bin/bash
# A three-song workout started by qk --fitness on the default data, one
# remote connected: the programme "3" chosen, the drawn playlist's songs
# replaced by StepOne three times (the only song of the default data with a
# map), the playlist
# page showing its covers, the playlist started behind its transition, each
# song danced in the classic gameplay, each recap booking its song and moving
# the playlist on and logging its tracking records (no dancer card: no
# workout time or calories in them); the first two recap pages (calories,
# "1 / 3", the time, the next song) go on by themselves once the next song is
# ready (six seconds in), the third leads back to the programme screen
# through "Quit" when "next" is pressed. The workout HUD shows the player's
# effort meter, his name in his remote's colour, his calories and the
# workout's time. The workout's recap music (740 Hz beats) is heard on each
# recap page and not during the songs; the workout's menu music (587 Hz) on
# the programme at the end.
# Two runs (where two_runs holds: the release build) give the same digest
# lines and frames.
#
# usage: QkFitness.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"
# The player works hard through the first song (about 3 g, effort 0.64) and
# rests after it.
printf 'rate 200 60\nframe 0: remote 0 connect; remote 0 battery 3\nframe 300: remote 0 accel 0 -3 0.1\nframe 700: remote 0 accel 0 -1 0\nend 4700\n' > "$WORK/one.txt"
"$REMOTE_SCRIPT" "$WORK/one.txt" "$WORK/one.qkrr" > /dev/null || fail "qk_remote_script"

run() {
  rm -rf "$WORK/save" "$WORK/$1"
  mkdir -p "$WORK/save" "$WORK/$1"
  timeout -s KILL $((800 * ${QK_TEST_TIMEOUT_SCALE:-1})) "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --frames 4650 \
    --no-help-screens --replay "$WORK/one.qkrr" --fitness 3@150 --fitness-playlist StepOne,StepOne,StepOne \
    --screenshot-every 75 "$WORK/$1" --digest-every 300 --audio-out "$WORK/$1.wav" > "$WORK/$1.log" 2>&1 ||
    fail "$1: qk exited $? (log: $WORK/$1.log)"
}
run first
two_runs && run second

log=$WORK/first.log
# The workout's steps, its recap pages' texts (calories, songs danced, next
# song, time) and its records, in this order and nothing else of the
# workout between.
record='workout record: SongModeFinish SongsFinished=1 NumStars=0 NoBadMoves=0 AllGoldMoves=0 BestCombo=0 PerfectMovesPercentage=0.00
workout record: Step One NumStars=0 AllGoldMoves=0 NumPlayers=1
workout record: SweatModeFinish NumClasses=1 WorkoutTime=0.00 Kcals=0.00
'
expected="qk: workout started for the programme 3 at frame 150
qk: workout programme chosen at frame 185
qk: workout playlist StepOne, StepOne, StepOne
qk: workout playlist started at frame 247
workout recap page: 3.55 kcal, \"1 / 3\", \"Next: Step One\", 0 : 00 : 16
${record}workout recap: song booked for 1 players, playlist at 1 of 3
workout recap: \"next\" leads to SweatRecapToClassic
workout recap page: goes on by itself
workout recap page: 4.75 kcal, \"2 / 3\", \"Next: Step One\", 0 : 00 : 32
${record}workout recap: song booked for 1 players, playlist at 2 of 3
workout recap: \"next\" leads to SweatRecapToClassic
workout recap page: goes on by itself
workout recap page: 5.95 kcal, \"3 / 3\", \"Last song of the programme\", 0 : 00 : 48
${record}workout recap: song booked for 1 players, playlist at 3 of 3
workout recap: \"next\" leads to Quit
qk: workout recap goes on at frame 4430
qk: workout back on the programme screen at frame 4496"
diff <(grep -E '^(qk: workout|workout recap|workout record)' "$log") <(printf '%s\n' "$expected") > "$WORK/steps.diff" ||
  fail "the workout's steps differ from the table (diff: $WORK/steps.diff)"
# Each song reached the HUD.
[ "$(grep -c '^hud: shown for GP_Sweat' "$log")" -eq 3 ] || fail "not three songs shown with their HUD (log: $log)"
[ "$(grep -c '^digest frame' "$log")" -eq 15 ] || fail "not 15 digest lines (log: $log)"

# The mix: the recap music on each recap page (seconds 23, 46 and 70), not
# during the songs (15, 35 and 60); the menu music back on the programme.
band() { # FROM_SECONDS LOW-HIGH: RMS of the band over a second
  sox "$WORK/first.wav" -n trim "$1" 1 sinc -a 120 -t 15 "$2" stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'
}
for at in 23 46 70; do
  heard=$(band $at 730-750)
  awk -v h="$heard" 'BEGIN { exit !(h > 0.05) }' || fail "no recap music at $at s (740 Hz band $heard)"
done
for at in 15 35 60; do
  quiet=$(band $at 730-750)
  awk -v q="$quiet" 'BEGIN { exit !(q < 0.01) }' || fail "the recap music plays during the song at $at s (740 Hz band $quiet)"
done
menu=$(band 76 577-597)
awk -v m="$menu" 'BEGIN { exit !(m > 0.05) }' || fail "no menu music on the programme at the end (587 Hz band $menu)"

# The playlist page with its covers, the first and the second song on show,
# each with its coach and pictograms, and the first recap page.
matches_reference "$WORK/first/frame_000225.png" "$GOLDEN/fitness_playlist_000225.png" ||
  fail "frame 225 does not show the playlist page (golden fitness_playlist_000225.png)"
matches_reference "$WORK/first/frame_001500.png" "$GOLDEN/fitness_recap_001500.png" ||
  fail "frame 1500 does not show the first recap page, \"1 / 3\" (golden fitness_recap_001500.png)"
matches_reference "$WORK/first/frame_000600.png" "$GOLDEN/fitness_song1_000600.png" ||
  fail "frame 600 does not show the first song (golden fitness_song1_000600.png)"
matches_reference "$WORK/first/frame_001800.png" "$GOLDEN/fitness_song2_001800.png" ||
  fail "frame 1800 does not show the second song (golden fitness_song2_001800.png)"

if two_runs; then
  diff <(grep '^digest frame' "$WORK/first.log") <(grep '^digest frame' "$WORK/second.log") > /dev/null ||
    fail "two runs gave different digest lines"
  same_frames "$WORK/first" "$WORK/second"
fi
echo "fitness: three songs, three recaps with their music and records, back to the programme$(two_runs && echo '; two runs alike')"
