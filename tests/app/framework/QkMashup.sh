#!/bin/bash
# The mash-up of the first song, started by qk --mashup on the default data,
# one remote dancing the song's moves on their beats. The song's music plays
# throughout (its tune in the mix, every beat in place) while its coach
# changes block by block: StepOne's for beats 0 to 8, RetroStep's (an older
# edition's song: the same moves mirrored, in other colours) in two blocks of
# four beats, StepOne's in two blocks of eight.
# Checked: the blocks' story in the log (each harlequin brick's batch
# request, ready, coach and end, RetroStep's batch going back once, and the
# coach on the main channel per block) equals tables; frames show the
# blocks' coaches; the moves
# are scored; the save counts one mash-up of the song's length; two runs
# (where two_runs holds: the release build) give the same digest lines,
# frames and mix. The stage bursts its sparks on each coach change.
#
# usage: QkMashup.sh QK BUNDLEPACK REMOTE_SCRIPT SAVEDUMP DEFAULT_DATA MUSIC_SOURCE GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 SAVEDUMP=$4 DEFAULT_DATA=$5 MUSIC=$6 GOLDEN=$7 WORK=$8

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"
# Asked at frame 192, the mash-up's music starts at frame 213, once its
# scenes and stage are loaded (its first beat at 213/60 s in the mix, clear
# of the menu music's last click). The game rates a move from the readings
# two frames after its beat sounds, so the moves start at 213 + 4 beats (120
# frames) + 2: wave from 335, pump from 575, punch from 815, as the first
# song's moves were trained. The blocks start at frames 213, 453, 573, 693
# and 933; the song ends at 1173.
cat > "$WORK/dance.txt" <<'EOF'
# song-start-frame 213
rate 200 60
frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0
frame 335: remote 0 sine x 1.5 0.5 until 575
frame 575: remote 0 sine y 1.8 0.5 until 815
frame 815: remote 0 sine z 2.0 1.0 until 1055
end 1322
EOF
"$REMOTE_SCRIPT" "$WORK/dance.txt" "$WORK/dance.qkrr" > /dev/null || fail "qk_remote_script"

run() {
  rm -rf "$WORK/save" "$WORK/$1"
  mkdir -p "$WORK/save" "$WORK/$1"
  timeout -s KILL $((500 * ${QK_TEST_TIMEOUT_SCALE:-1})) "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --frames 1282 \
    --no-help-screens --replay "$WORK/dance.qkrr" --mashup NoSuchSong@100 --mashup StepOne@192 \
    --screenshot-every 15 "$WORK/$1" \
    --digest-every 120 --audio-out "$WORK/$1.wav" > "$WORK/$1.log" 2>&1 ||
    fail "$1: qk exited $? (log: $WORK/$1.log)"
}
run first
log=$WORK/first.log
save=$(find "$WORK/save" -type f -name QKSave_0.sav | head -n 1)
[ -n "$save" ] || fail "no save written (log: $log)"
"$SAVEDUMP" "$save" > "$WORK/first.dump" || fail "savedump refused the save: $(cat "$WORK/first.dump")"
if two_runs; then
  run second
fi

# A song the database lacks is refused and changes nothing; StepOne is taken.
grep -q "qk: mash-up on NoSuchSong asked at frame 100: the song database has no such song$" "$log" ||
  fail "the unknown song was not refused (log: $log)"
grep -q "qk: mash-up on StepOne asked at frame 192$" "$log" || fail "no mash-up asked on StepOne (log: $log)"
grep -q "modules: current module GP_MashUp" "$log" || fail "the mash-up module never became current (log: $log)"

# The blocks' story, per harlequin brick (song@start beat, its kind): its
# batch request, ready once its batch is loaded, its coach two beats later,
# its end on its block's last beat; RetroStep's second block takes the
# batch its first block holds.
grep '^blocks: .*@' "$log" | sed '/ end at beat/!s/ at beat -\{0,1\}[0-9]*$//' | LC_ALL=C sort -s -t' ' -k2,2 \
  > "$WORK/bricks.txt"
diff "$WORK/bricks.txt" - > "$WORK/blocks.diff" <<'EOF' || fail "the bricks' events differ: $(cat "$WORK/blocks.diff")"
blocks: RetroStep@12 (candidate) request
blocks: RetroStep@12 (candidate) ready
blocks: RetroStep@12 (candidate) add-video
blocks: RetroStep@12 (candidate) end at beat 16
blocks: RetroStep@8 (candidate) request
blocks: RetroStep@8 (candidate) ready
blocks: RetroStep@8 (candidate) add-video
blocks: RetroStep@8 (candidate) end at beat 12
blocks: StepOne@16 (main) request
blocks: StepOne@16 (main) ready
blocks: StepOne@16 (main) add-video
blocks: StepOne@16 (main) end at beat 24
blocks: StepOne@24 (main) request
blocks: StepOne@24 (main) ready
blocks: StepOne@24 (main) add-video
blocks: StepOne@24 (main) end at beat 32
EOF
# Every block's coach is added ahead of its start beat.
awk '/^blocks: .*@.* add-video at beat/ { split($2, b, "@"); if ($NF >= b[2]) { print "late: " $0; bad = 1 } }
     END { exit bad }' "$log" > "$WORK/beats.txt" || fail "$(cat "$WORK/beats.txt")"
# RetroStep's batch goes back once, when the conductor is done with its
# second block (the bricks stay active for the 8 beats of their prefetch
# after their end), while the first song's coach dances on.
[ "$(grep '^blocks: the batch of' "$log")" = "blocks: the batch of RetroStep handed back at beat 24" ] ||
  fail "RetroStep's batch did not go back once at beat 24: $(grep '^blocks: the batch of' "$log")"
# The coach on the main channel, block by block.
grep "^blocks: .*coach on the main channel" "$log" |
  awk '{ beat = match($0, /from beat [0-9]+/) ? substr($0, RSTART + 10, RLENGTH - 10) : 0; print beat "\t" $0 }' |
  sort -n | cut -f2- > "$WORK/coaches.txt"
diff "$WORK/coaches.txt" - > "$WORK/coach.diff" <<'EOF' || fail "the coaches on the main channel differ: $(cat "$WORK/coach.diff")"
blocks: first block StepOne, its beats 0 to 8, its coach on the main channel
blocks: RetroStep's coach on the main channel from beat 8 for 4 beats
blocks: RetroStep's coach on the main channel from beat 12 for 4 beats
blocks: StepOne's coach on the main channel from beat 16 for 8 beats
blocks: StepOne's coach on the main channel from beat 24 for 8 beats
EOF
grep -q "modules: current module Recap" "$log" || fail "the mash-up did not end on the results (log: $log)"
score=$(sed -n 's/^recap: PLAYER_0 final score //p' "$log")
awk -v s="${score:-0}" 'BEGIN { exit !(s > 0.5) }' || fail "the danced moves scored ${score:-nothing} (log: $log)"

# The mode counted once, for the song's 16 seconds.
grep -Eq "mode mashup games 1 seconds 1[56]$" "$WORK/first.dump" ||
  fail "the save does not count one mash-up of the song's length: $(grep 'mode mashup' "$WORK/first.dump")"

# The music is the first song's throughout: an onset on every beat of its
# beat map, whatever coach is shown.
python3 "$(dirname "${BASH_SOURCE[0]}")/song_tune.py" "$WORK/first.wav" "$MUSIC" "$WORK/dance.txt" ||
  fail "the song's tune is not whole in the mix"

# The blocks' coaches: StepOne's waving (beat 5), RetroStep's waving,
# mirrored and in other colours, as the stage's sparks burst on its first
# beat (beat 8 and 12 frames), RetroStep's pumping (beat 13), StepOne's
# pumping (beat 17) and punching its gold move (beat 25).
for frame in 000390 000465 000630 000750 000990; do
  matches_reference "$WORK/first/frame_$frame.png" "$GOLDEN/mashup_$frame.png" ||
    fail "frame $frame does not show its block's coach (golden mashup_$frame.png)"
done

[ "$(grep -c '^digest frame' "$log")" -eq 10 ] || fail "not 10 digest lines (log: $log)"
if two_runs; then
  diff <(grep '^digest frame' "$WORK/first.log") <(grep '^digest frame' "$WORK/second.log") > /dev/null ||
    fail "two runs gave different digest lines"
  cmp -s "$WORK/first.wav" "$WORK/second.wav" || fail "two runs sound different"
  same_frames "$WORK/first" "$WORK/second"
fi
echo "mash-up: four blocks, two coaches, the tune whole, scored and counted$(two_runs && echo ', two runs alike')"
