#!/bin/bash
# The battle mode started by qk --battle on the default data, two remotes
# connected: a song that names no two related songs is refused and the game
# goes back to the song selection (the battle module gives its preparation
# up, so the switch is not refused as busy for ever); a song that names two
# (DemoSongA: the album and DemoSongB) is then taken and the battle module
# becomes the current one.
# Two runs give the same digest lines and frames.
#
# usage: QkBattle.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"
printf 'rate 200 60\nframe 0: remote 0 connect; remote 0 battery 3; remote 1 connect; remote 1 battery 3\nend 500\n' \
  > "$WORK/two.txt"
"$REMOTE_SCRIPT" "$WORK/two.txt" "$WORK/two.qkrr" > /dev/null || fail "qk_remote_script"

run() {
  rm -rf "$WORK/save" "$WORK/$1"
  mkdir -p "$WORK/save" "$WORK/$1"
  timeout -s KILL 400 "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --frames 400 \
    --no-help-screens --replay "$WORK/two.qkrr" --battle DemoSongB@150 --battle DemoSongA@300 \
    --screenshot-every 50 "$WORK/$1" --digest-every 50 > "$WORK/$1.log" 2>&1 ||
    fail "$1: qk exited $? (log: $WORK/$1.log)"
}
run first
run second

log=$WORK/first.log
# line NUMBER of the first line matching TEXT after line AFTER (0: none).
line_after() { awk -v after="$1" -v text="$2" 'NR > after && index($0, text) { print NR; exit }' "$log"; }
refused=$(line_after 0 "qk: battle on DemoSongB asked at frame 150")
[ -n "$refused" ] || fail "no battle asked on DemoSongB (log: $log)"
error=$(line_after "$refused" 'battle: the song "DemoSongB" does not name two known related songs')
[ -n "$error" ] || fail "DemoSongB was not refused (log: $log)"
menu=$(line_after "$error" "modules: current module MainMenu")
[ -n "$menu" ] || fail "the refused battle did not go back to the main menu (log: $log)"
taken=$(line_after "$menu" "qk: battle on DemoSongA asked at frame 300")
[ -n "$taken" ] || fail "no battle asked on DemoSongA after the main menu came back (log: $log)"
awk -v from="$menu" 'NR > from' "$log" | grep -q "modules: current module GP_Battle" ||
  fail "the battle module did not become current for DemoSongA (log: $log)"
# Its six maps' batches (stage, the coaches' audio and transition maps, the first
# round) are loaded and the first round, the first song's 32 beats, is on
# the score; it then waits for the battle stage's actors and pictures the
# default data lacks.
awk -v from="$taken" 'NR > from' "$log" |
  grep -Eq "battle: 6 scene batches loaded; coach [12]'s first round on the score for 32 beats" ||
  fail "the battle's first round did not reach the score with its 32 beats (log: $log)"
awk -v from="$taken" 'NR > from' "$log" | grep -q "does not name two known related songs" &&
  fail "DemoSongA, whose two related songs are in the database, was refused (log: $log)"
[ "$(grep -c '^digest frame' "$log")" -eq 8 ] || fail "not 8 digest lines (log: $log)"

# The song selection on show again after the refusal.
matches_reference "$WORK/first/frame_000250.png" "$GOLDEN/battle_refused_menu.png" ||
  fail "frame 250 does not show the song selection (golden battle_refused_menu.png)"

diff <(grep '^digest frame' "$WORK/first.log") <(grep '^digest frame' "$WORK/second.log") > /dev/null ||
  fail "two runs gave different digest lines"
same_frames "$WORK/first" "$WORK/second"
echo "battle: refused song back to the menu, battle song taken, two runs alike"
