#!/bin/bash
# The game from its title into the first song and on to the recap, on the
# default data as scripts/run packs it, with the song's replays for that
# path (qk --headless --replay title_good.qkrr --frames N --screenshot-every
# 60 DIR --audio-out s.wav --digest-every 60):
#   - the log goes title (its READY, then validate), classic module, the
#     score starts, plays out, recap, and its last score line gives
#     PLAYER_0's score; the recap books the song
#     (one song played, mojo earned) and the save it writes lists them;
#   - the title's prompt fades in after READY (dark at frame 202, lit at 262);
#   - the mix holds the song's 16 s from the frame the score resumes: an
#     onset at every marker of the beat map, low on each bar's first beat;
#   - frames 780, 1020 and 1260 (the song at 2.3 s, 6.3 s and 10.3 s) equal the
#     reference pictures, their lyric line coloured in part, the lyrics' pixels
#     the same on every run (the still one too), its pictograms whole;
#   - the gold move is announced by its banner 2 s ahead, the beat ring
#     shows, the race gauge fills with the good dance's score;
#   - the dancer's HUD panel shows his light and name, each rating (PERFECT
#     and GOLD dancing, BAD and a missed gold move standing still) and the
#     stars as the song score passes 0.15 and 0.3;
#   - two runs (where two_runs holds: the release build) give the same
#     digests, mix and frames (the coach's picture allowed one clip frame
#     late on a loaded machine, a known fault);
#   - the still replay scores lower than the good one, both within 0 to 1,
#     the good one a good dance.
#
# usage: QkTitleSong.sh QK BUNDLEPACK SAVEDUMP DEFAULT_DATA SONG_SOURCES REPLAYS GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 SAVEDUMP=$3 DEFAULT_DATA=$4 SOURCES=$5 REPLAYS=$6 GOLDEN=$7 WORK=$8
FRAMES=1680
CONVERT=convert-im6.q16

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_as_run "$DEFAULT_DATA" "$WORK"

run() { # NAME REPLAY
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --no-help-screens --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames $FRAMES --replay "$REPLAYS/$2.qkrr" \
    --verbose --digest-every 60 --audio-out "$WORK/$1.wav" --screenshot-every 60 "$WORK/frames_$1" \
    > "$WORK/$1.log" 2>&1
}
names=(one still)
run one title_good & pid_one=$!
run still title_still & pid_still=$!
if two_runs; then
  run two title_good & pid_two=$!
  names+=(two)
fi
for name in "${names[@]}"; do
  pid=pid_$name
  wait ${!pid} || fail "qk exited on the run '$name' (log: $WORK/$name.log)"
done

# The steps, in this order.
steps=("title: the start page's READY plays" "title: PLAYER_0 validated" "song selection: song \"StepOne\" chosen in the classic mode" "lobby: the dance starts"
       "modules: current module GP_Classic"
       "gameplay: the song's score starts" "gameplay: the song's score has played out"
       "modules: current module Recap" "recap: PLAYER_0 final score "
       "recap: \"StepOne\" booked: 1 songs played, mojo wallet ")
for name in one still; do
  rest=$(cat "$WORK/$name.log")
  for step in "${steps[@]}"; do
    case "$rest" in
    *"$step"*) rest=${rest#*"$step"} ;;
    *) fail "$name: the log misses '$step' in its place (log: $WORK/$name.log)" ;;
    esac
  done
done
# The start page's prompt under the game's name fades in once READY plays,
# which waits for the cursors and the cover widgets (READY in frame 202, the
# fade over by 232): dark at 202, lit at 262, on a short run of the good
# replay that keeps every other frame.
mkdir -p "$WORK/save_fade" "$WORK/frames_fade"
"$QK" --nologos --no-help-screens --data "$WORK/data" --save-dir "$WORK/save_fade" --headless --frames 264 \
  --replay "$REPLAYS/title_good.qkrr" --screenshot-every 2 "$WORK/frames_fade" > "$WORK/fade.log" 2>&1 ||
  fail "qk exited on the run 'fade' (log: $WORK/fade.log)"
prompt() { "$CONVERT" "$WORK/frames_fade/frame_000$1.png" -crop 120x30+260+280 +repage -colorspace Gray -format '%[fx:mean]' info:; }
awk -v a="$(prompt 202)" -v b="$(prompt 262)" 'BEGIN { exit !(a < 0.002 && b > 0.03) }' ||
  fail "the prompt does not fade in: $(prompt 202) at frame 202, $(prompt 262) at 262"
score() { grep '^recap: PLAYER_[0-9] final score ' "$WORK/$1.log" | tail -n 1 | sed -n 's/^recap: PLAYER_0 final score //p'; }
good=$(score one)
still=$(score still)
[ -n "$good" ] && [ -n "$still" ] || fail "the last score line is not PLAYER_0's: '$good' '$still'"
echo "PLAYER_0 scores $good dancing, $still standing still"
awk -v g="$good" -v s="$still" 'BEGIN { exit !(0 <= s && s < g && g <= 1 && g >= 0.8) }' ||
  fail "scores out of order: good $good, still $still"

# Booked: the good dance earned mojo, and the save the recap wrote keeps it.
wallet=$(sed -n 's/^recap: "StepOne" booked: 1 songs played, mojo wallet \([0-9]*\) .*/\1/p' "$WORK/one.log")
[ "${wallet:-0}" -gt 0 ] || fail "the good dance earned no mojo: $(grep 'booked' "$WORK/one.log")"
grep -q "recap: save started with result 0" "$WORK/one.log" || fail "the recap did not save"
save=$(find "$WORK/save_one" -type f -name QKSave_0.sav | head -n 1)
[ -n "$save" ] || fail "no save written"
"$SAVEDUMP" "$save" > "$WORK/one.dump" || fail "savedump refused the save: $(cat "$WORK/one.dump")"
grep -q ", 1 songs played," "$WORK/one.dump" || fail "the save counts no song played: $(cat "$WORK/one.dump")"
grep -q "^  player 0 songs 1 score " "$WORK/one.dump" || fail "the save has no song for player 0"
grep -q "^  wallet $wallet$" "$WORK/one.dump" || fail "the save's wallet is not $wallet: $(grep wallet "$WORK/one.dump")"
# The song made the run the save's first counted session of the offline
# clustering: session 2, the song's time danced alone, its best score kept.
clustering=$(grep -A3 "QK_OfflineClustering length 84 version 5" "$WORK/one.dump")
echo "$clustering" | grep -q "^  session 2 drawn 1 control [01] cluster [05] best [1-9][0-9]* sweat sessions 0$" ||
  fail "the clustering did not count the song: $clustering"
echo "$clustering" | grep -q "^  seconds sweat 0.000 solo \([1-9][0-9]*\.[0-9]*\) total \1$" ||
  fail "the clustering did not time the song alone: $clustering"

# The tune, from the frame the score resumes.
python3 "$(dirname "${BASH_SOURCE[0]}")/song_tune.py" "$WORK/one.wav" "$SOURCES/StepOne_music.tpl.txt" \
  "$SOURCES/replay_title_good.txt" || fail "the song's tune is not in the mix"

# The same run twice: the same digests, sound and pictures.
if two_runs; then
  digests() { grep '^digest' "$1"; }
  [ "$(digests "$WORK/one.log")" = "$(digests "$WORK/two.log")" ] || fail "two runs give other digests"
  cmp -s "$WORK/one.wav" "$WORK/two.wav" || fail "two runs sound different"
  for f in "$WORK"/frames_one/*.png; do
    matches_reference "$f" "$WORK/frames_two/$(basename "$f")" || fail "two runs differ at $(basename "$f")"
  done
fi
# The lyrics, right of the coach, run on the music's time alone: the same
# pixels on both good runs and on the still one; each of the three frames
# shows its line coloured up to the sung syllable (gold sung, white to come).
lyrics() { "$CONVERT" "$1" -crop 160x50+482+192 +repage "$2"; }
count() { "$CONVERT" "$1" -fx "$2" -format '%[fx:round(mean*w*h)]' info:-; }
for frame in 780 1020 1260; do
  for name in "${names[@]}"; do
    lyrics "$WORK/frames_$name/frame_$(printf %06d $frame).png" "$WORK/lyrics_${name}_$frame.png"
  done
  for name in "${names[@]:1}"; do
    [ "$(compare-im6.q16 -metric AE "$WORK/lyrics_one_$frame.png" "$WORK/lyrics_${name}_$frame.png" /dev/null 2>&1)" = 0 ] ||
      fail "the lyrics of frame $frame differ on the run '$name'"
  done
  gold=$(count "$WORK/lyrics_one_$frame.png" '(r>0.55&&g>0.4&&b<0.45)?1:0')
  white=$(count "$WORK/lyrics_one_$frame.png" '(r>0.7&&g>0.7&&b>0.7)?1:0')
  [ "$gold" -ge 30 ] && [ "$white" -ge 30 ] ||
    fail "frame $frame: the lyric line is not coloured in part ($gold gold, $white white pixels)"
done
# The pictograms on their lane are whole: 96 reference units, about 41
# pixels of figure, not a head cut by the screen's bottom edge.
for frame in 780 1020 1260; do
  tall=$("$CONVERT" "$WORK/frames_one/frame_$(printf %06d $frame).png" -crop 640x72+0+340 +repage -threshold 40% -trim -format '%h' info:-)
  [ "${tall:-0}" -ge 36 ] || fail "frame $frame: the pictograms are ${tall:-0} pixels tall"
done
# The dancer's HUD panel at the top left: connected once, each rating shown
# as it comes (perfect moves, then the gold move; the still dance misses all,
# its gold move too), the stars as the song score grows.
for name in one still; do
  [ "$(grep -c '^hud: panel connected to player 0, 0 stars$' "$WORK/$name.log")" = 1 ] ||
    fail "$name: player 0's panel did not connect once"
done
ratings() { sed -n 's/^hud: panel of player 0 shows HUD_Feedback_\([A-Za-z_]*\), .*, \([0-9]\) stars$/\1 \2/p' "$WORK/$1.log" | tr '\n' ' '; }
[ "$(ratings one)" = "Perfect 0 Perfect 1 Perfect 1 Perfect 1 Perfect 2 Gold 5 " ] ||
  fail "the good dance's panel showed: $(ratings one)"
[ "$(ratings still)" = "Bad 0 Bad 0 Bad 0 Bad 0 Bad 0 Bad_Gold 0 " ] ||
  fail "the still dance's panel showed: $(ratings still)"
# Pixels of the panel: its blue light (remote 0), the rating badge (green
# PERFECT, red BAD) and its yellow stars (about 25 pixels each).
panel() { # FRAME_PNG: light, green badge, red badge and star pixels
  for fx in '(b>0.7&&r<0.4)?1:0@20x20+68+66' '(g>0.5&&r<0.35&&b<0.45)?1:0@90x30+80+105' \
            '(r>0.6&&g<0.3&&b<0.3)?1:0@90x30+80+105' '(r>0.8&&g>0.7&&b<0.4)?1:0@80x16+85+86'; do
    "$CONVERT" "$1" -crop "${fx#*@}" +repage -fx "${fx%@*}" -format '%[fx:round(mean*w*h)] ' info:-
  done
}
read -r l g r s <<< "$(panel "$WORK/frames_one/frame_000780.png")"
[ "$l" -ge 30 ] && [ "$g" = 0 ] && [ "$r" = 0 ] && [ "$s" = 0 ] ||
  fail "frame 780: the panel should show its light alone (light $l, green $g, red $r, stars $s)"
read -r l g r s <<< "$(panel "$WORK/frames_one/frame_001020.png")"
[ "$l" -ge 30 ] && [ "$g" -ge 300 ] && [ "$r" = 0 ] && [ "$s" -ge 15 ] && [ "$s" -le 35 ] ||
  fail "frame 1020: the panel should show PERFECT and one star (light $l, green $g, red $r, stars $s)"
read -r l g r s <<< "$(panel "$WORK/frames_one/frame_001260.png")"
[ "$g" -ge 300 ] && [ "$s" -ge 15 ] && [ "$s" -le 35 ] ||
  fail "frame 1260: the panel should show PERFECT and one star, the score just under 0.3 (green $g, stars $s)"
read -r l g r s <<< "$(panel "$WORK/frames_still/frame_001020.png")"
[ "$l" -ge 30 ] && [ "$g" = 0 ] && [ "$r" -ge 300 ] && [ "$s" = 0 ] ||
  fail "still, frame 1020: the panel should show BAD and no star (light $l, green $g, red $r, stars $s)"
# The smaller HUD layers: the gold move is scheduled once from the song's
# gold block and announced 2 s of music ahead (its banner right of the stage
# at frame 1260, the song at 10.3 s, the move at 12 s), dancing or not; the
# beat ring at the top right on every frame; the race gauge's fill at the
# left grows with the good dance's score and stays empty standing still.
for name in one still; do
  [ "$(grep -c '^hud: gold move at beat 24.0 (full)$' "$WORK/$name.log")" = 1 ] ||
    fail "$name: the gold move was not scheduled once at beat 24"
done
hud() { # FRAME_PNG: gold banner, beat ring and gauge fill pixels
  for fx in '(r>0.5&&g>0.4&&b<0.2)?1:0@240x80+420+100' '(b>0.8&&g>0.6&&r<0.6)?1:0@40x40+592+32' \
            '(r>0.35&&g>0.3&&b<0.2)?1:0@40x130+20+140'; do
    "$CONVERT" "$1" -crop "${fx#*@}" +repage -fx "${fx%@*}" -format '%[fx:round(mean*w*h)] ' info:-
  done
}
read -r b1 r1 f1 <<< "$(hud "$WORK/frames_one/frame_000780.png")"
read -r b2 r2 f2 <<< "$(hud "$WORK/frames_one/frame_001020.png")"
read -r b3 r3 f3 <<< "$(hud "$WORK/frames_one/frame_001260.png")"
[ "$b1" = 0 ] && [ "$b2" = 0 ] && [ "$b3" -ge 300 ] ||
  fail "the GOLD MOVE banner should show at frame 1260 alone (780 $b1, 1020 $b2, 1260 $b3)"
[ "$r1" -ge 15 ] && [ "$r2" -ge 15 ] && [ "$r3" -ge 15 ] || fail "the beat ring is missing ($r1 $r2 $r3)"
[ "$f1" = 0 ] && [ "$f2" -gt 30 ] && [ "$f3" -gt "$f2" ] || fail "the gauge's fill does not grow ($f1 $f2 $f3)"
read -r b3 r3 f3 <<< "$(hud "$WORK/frames_still/frame_001260.png")"
[ "$b3" -ge 300 ] && [ "$f3" = 0 ] || fail "still, frame 1260: banner $b3 (announced), fill $f3 (empty)"
for frame in 780 1020 1260; do
  matches_reference "$WORK/frames_one/frame_$(printf %06d $frame).png" "$GOLDEN/title_song_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/title_song_$frame.png (see $WORK/frames_one)"
done
echo "first song from the title: OK"
