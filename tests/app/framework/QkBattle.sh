#!/bin/bash
# The battle mode started by qk --battle on the default data, two remotes
# connected: a song that names no two related songs is refused and the game
# goes back to the song selection (the battle module gives its preparation
# up, so the switch is not refused as busy for ever); a song that names two
# (DemoSongA: the album and DemoSongB) is then taken and fought to its end:
# its stage, pictures and HUD come in, the rounds follow each other with a
# transition page between them until a coach has won three, the outro plays
# and the battle's results page shows (the winning side's title, pictures
# and panels, the computer opponent on the other side); the first round's
# music, its coach's song, is heard in the mix.
# Where two_runs holds (the release build), a second, shorter run gives the
# same digest lines, frames and mix as far as it goes.
#
# usage: QkBattle.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6
# The whole battle, and the part of it the second run replays.
FRAMES=4300 SHORT=1500

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_save "$DEFAULT_DATA" "$WORK"
printf 'rate 200 60\nframe 0: remote 0 connect; remote 0 battery 3; remote 1 connect; remote 1 battery 3\nend %d\n' \
  "$FRAMES" > "$WORK/two.txt"
"$REMOTE_SCRIPT" "$WORK/two.txt" "$WORK/two.qkrr" > /dev/null || fail "qk_remote_script"

run() {
  rm -rf "$WORK/save" "$WORK/$1"
  mkdir -p "$WORK/save" "$WORK/$1"
  timeout -s KILL $((1200 * ${QK_TEST_TIMEOUT_SCALE:-1})) "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --frames "$2" \
    --no-help-screens --replay "$WORK/two.qkrr" --battle DemoSongB@150 --battle DemoSongA@300 \
    --screenshot-every 50 "$WORK/$1" --digest-every 50 --audio-out "$WORK/$1.wav" > "$WORK/$1.log" 2>&1 ||
    fail "$1: qk exited $? (log: $WORK/$1.log)"
}
run first "$FRAMES"
if two_runs; then
  run second "$SHORT"
fi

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
awk -v from="$taken" 'NR > from' "$log" | grep -q "does not name two known related songs" &&
  fail "DemoSongA, whose two related songs are in the database, was refused (log: $log)"
# Its six maps' batches (stage, the coaches' audio and transition maps, the
# first round) are loaded and the first round, 24 beats, is on the score;
# the stage's actors and the pictures come, so the HUD shows the battle's
# layer.
first=$(line_after "$taken" "battle: 6 scene batches loaded; coach ")
[ -n "$first" ] && sed -n "${first}p" "$log" | grep -Eq "coach [12]'s first round on the score for 24 beats" ||
  fail "the battle's first round did not reach the score with its 24 beats (log: $log)"
line_after "$first" "hud: shown for GP_Battle:" > /dev/null &&
  sed -n "$(line_after "$first" "hud: shown for GP_Battle:")p" "$log" | grep -q players_battle ||
  fail "the HUD did not show the battle's layer (log: $log)"

# The rounds, in order: the hits every few beats (both sides dance in each
# window: the computer's ratings against the idle remotes'), each round's
# winner with the rounds won so far and the transition's beat, the opening
# transition sound at the next round's preparation (20 beats before the
# round's end) and the closing one a beat into the transition, the next
# round (or the outro) put on the score and starting, and the end; as the
# table the seeded battle gives.
grep -E '^battle: (coach [12] (wins the round|is hit)|coach [12].s (next round|outro) on the score|coach [12].s round starts|TR_BATTLE_SFX_(IN|OUT) plays|over|cancelled)' \
  "$log" > "$WORK/rounds.txt"
diff "$GOLDEN/battle_rounds.txt" "$WORK/rounds.txt" > "$WORK/rounds.diff" ||
  fail "the battle's rounds differ from golden battle_rounds.txt (diff: $WORK/rounds.diff)"
[ "$(grep -c '^digest frame' "$log")" -eq $((FRAMES / 50)) ] || fail "not $((FRAMES / 50)) digest lines (log: $log)"

# The song selection on show again after the refusal; then the battle's
# HUD in its first round (a gauge's trail behind the life a hit took), the
# transition page for the first round's winner, the second round with both
# gauges hit (the second's trail behind it), a later round with the rounds
# won marked under the gauges, and the battle's results.
matches_reference "$WORK/first/frame_000250.png" "$GOLDEN/battle_refused_menu.png" ||
  fail "frame 250 does not show the song selection (golden battle_refused_menu.png)"
for shot in 0600:battle_round 1100:battle_transition 1650:battle_trails 2000:battle_marks 4250:battle_results; do
  matches_reference "$WORK/first/frame_00${shot%%:*}.png" "$GOLDEN/${shot#*:}.png" ||
    fail "frame ${shot%%:*} does not match golden ${shot#*:}.png"
done

# The mix: the transition sounds and music are heard; the second run's is
# the same as far as it goes.
peak=$(sox "$WORK/first.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
awk -v p="$peak" 'BEGIN { exit !(p > 0.05) }' || fail "the battle's mix is silent (peak $peak)"
# The first round's music is its coach's song, 880 Hz clicks: heard in the
# round's first seconds (from the last digest frame before the round went on
# the score), and not in the seconds of song selection before it.
start=$(awk -v line="$first" 'NR < line && /^digest frame/ { f = $3 } END { print f }' "$log")
clicks() { # FROM_SECONDS SECONDS: RMS of the 880 Hz band
  sox "$WORK/first.wav" -n trim "$1" "$2" sinc 840-920 stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'
}
round=$(clicks "$(awk -v f="$start" 'BEGIN { print f / 60 + 0.5 }')" 3.5)
before=$(clicks "$(awk -v f="$start" 'BEGIN { print f / 60 - 2.5 }')" 2)
awk -v r="$round" -v b="$before" 'BEGIN { exit !(r > 0.015 && r > 3 * b) }' ||
  fail "the first round's music is not heard from frame $start (880 Hz band $round, before it $before)"
# (Past the 44-byte header, which holds each file's length, and short of the
# shorter run's last quarter second, where the power-off ends its mix.)
if two_runs; then
  cmp -s -n $(($(stat -c %s "$WORK/second.wav") - 44 - 32000)) <(tail -c +45 "$WORK/first.wav") \
    <(tail -c +45 "$WORK/second.wav") || fail "the two runs' mixes differ"
  head -n $((SHORT / 50)) <(grep '^digest frame' "$WORK/first.log") |
    diff - <(grep '^digest frame' "$WORK/second.log") > /dev/null || fail "two runs gave different digest lines"
  same_frames "$WORK/second" "$WORK/first"
fi
echo "battle: refused song back to the menu, battle song fought to its results$(two_runs && echo ', two runs alike')"
