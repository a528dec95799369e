#!/bin/bash
# The title left alone starts the attract mode, in the real qk program on the
# default data with a short waiting time in its game configuration (the
# default data's own wait is 180 s; here the gameconfig is cooked again
# with "attractWaitingTime 3"):
#   - with no input (qk --nologos --headless --frames F --audio-out A.wav
#     --screenshot-every 120 DIR --digest-every 120) the title leaves for
#     the attract module after the wait; its card shows, then the default
#     song plays with its coach and music, and nothing is scored or booked;
#   - with a recording that presses A on remote 0 during the demonstration,
#     the attract mode ends through the transition and the title comes back
#     (the main menu with its startup configuration 9, READY played again);
#   - two runs without input (where two_runs holds: the release build) give
#     the same digests, mix and frames.
#
# usage: QkAttract.sh QK BUNDLEPACK REMOTE_SCRIPT DATACOOK DEFAULT_DATA GAMECONFIG_SOURCE WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DATACOOK=$4 DEFAULT_DATA=$5 GAMECONFIG=$6 WORK=$7
FRAMES=3000
CONVERT=convert-im6.q16

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

# The default data with a 3 s wait on the title.
rm -rf "$WORK"
mkdir -p "$WORK"
cp -r "$DEFAULT_DATA" "$WORK/dd" || fail "cannot copy the default data"
{ cat "$GAMECONFIG"; echo "attractWaitingTime 3"; } > "$WORK/gameconfig.tpl.txt"
"$DATACOOK" template --lip "$WORK/gameconfig.tpl.txt" \
  "$WORK/dd/cache/qan_cooked/wii/enginedata/config/gameconfig.tpl.ckd" > /dev/null || fail "datacook gameconfig"
disc_as_run "$WORK/dd" "$WORK/disc"

# Remote 0 connected and idle: the console's strap holds the first 20 s,
# then the title shows and waits. The second recording leaves the strap
# with A (frame 100) and presses A again at frame 1000, while the
# demonstration plays (its third song, the album, by then).
printf 'rate 200 60\nframe 0: remote 0 connect; remote 0 battery 4\nend %s\n' "$FRAMES" > "$WORK/idle.txt"
printf 'rate 200 60\nframe 0: remote 0 connect; remote 0 battery 4\nframe 100: remote 0 press A\nframe 102: remote 0 release A\nframe 1000: remote 0 tap 2\nend 1440\n' \
  > "$WORK/press.txt"
for name in idle press; do
  "$REMOTE_SCRIPT" "$WORK/$name.txt" "$WORK/$name.qkrr" > /dev/null || fail "qk_remote_script $name"
done

run() { # NAME [REPLAY]
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/disc/data" --save-dir "$WORK/save_$1" --headless --frames ${3:-$FRAMES} \
    ${2:+--replay "$2"} --verbose --digest-every 120 --audio-out "$WORK/$1.wav" \
    --screenshot-every 120 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
run one "$WORK/idle.qkrr" & pid_one=$!
run press "$WORK/press.qkrr" 1440 & pid_press=$!
names=(one press)
if two_runs; then
  run two "$WORK/idle.qkrr" & pid_two=$!
  names+=(two)
fi
for name in "${names[@]}"; do
  pid=pid_$name
  wait ${!pid} || fail "qk exited on the run '$name' (log: $WORK/$name.log)"
done

# The card, then the catalogue's songs drawn in turn (the shared generator's
# seed is the console clock's, so the same draws every run): first the demo
# entries without pictures, DemoSongB, DemoSongA and the album, each played
# out, then the default song, StepOne, with its coach.
demo=("attract: 4 songs to draw from" "title: the start page's READY plays" "title: no input for"
      "modules: current module GP_AttractMode" "flow: screen Attract_Transition activated"
      "song list: song 3 of 4 drawn (\"DemoSongB\")" "gameplay: the song's score starts"
      "attract: the demonstration's song has played out" "song list: song 2 of 4 drawn (\"DemoSongA\")"
      "attract: the demonstration's song has played out" "song list: song 1 of 4 drawn (\"DemoAlbum\")"
      "attract: the demonstration's song has played out" "song list: song 0 of 4 drawn (\"StepOne\")"
      "gameplay: the song's score starts")
missing=$(in_order "$WORK/one.log" "${demo[@]}") || fail "one: the log misses '$missing' in its place"
missing=$(in_order "$WORK/press.log" "${demo[@]:0:7}" "transition: the page covers the screen" \
          "attract: a button was pressed; back to the title" "modules: current module MainMenu" \
          "title: the start page's READY plays") ||
  fail "press: the log misses '$missing' in its place"
# Nothing scored, nothing booked, no recap; the run without input stays in
# the demonstration.
for name in one press; do
  ! grep -q '^recap: \|final score\|booked' "$WORK/$name.log" || fail "$name: the demonstration was scored"
done
! grep -q 'a button was pressed' "$WORK/one.log" || fail "one: the demonstration ended without input"

# The mix: StepOne's music from 44 s to 49 s (frames 2640 to 2940; its song
# starts near frame 2300).
song=$(sox "$WORK/one.wav" -n trim 44 5 stats 2>&1 | awk '/^RMS lev dB/ { print $4 }')
awk -v s="$song" 'BEGIN { exit !(s > -40) }' || fail "the demonstration's song is not heard (RMS $song dB)"

# The pictures: the title (frame 1320), StepOne's coach (2520) and the demo
# entry DemoSongB, which has no video (1680, dark), each its own; the
# coach's frame lit.
title=$(pixels "$WORK/frames_one/frame_001320.png")
song=$(pixels "$WORK/frames_one/frame_002520.png")
demo=$(pixels "$WORK/frames_one/frame_001680.png")
[ "$title" != "$demo" ] && [ "$demo" != "$song" ] && [ "$title" != "$song" ] || fail "title, demo and song look alike"
lit=$(convert-im6.q16 "$WORK/frames_one/frame_002520.png" -colorspace Gray -format '%[fx:mean]' info:)
awk -v l="$lit" 'BEGIN { exit !(l > 0.02) }' || fail "frame 2520 is dark ($lit)"

# Two runs, the same digests, mix and frames.
digests() { grep '^digest' "$1"; }
[ -n "$(digests "$WORK/one.log")" ] || fail "no digest lines"
if two_runs; then
  [ "$(digests "$WORK/one.log")" = "$(digests "$WORK/two.log")" ] || fail "two runs give other digests"
  cmp -s "$WORK/one.wav" "$WORK/two.wav" || fail "two runs sound different"
  same_frames "$WORK/frames_one" "$WORK/frames_two"
fi
echo "attract mode from the title: OK"
