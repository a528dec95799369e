#!/bin/bash
# Two remotes dance the first song from the title on the default data and
# reach the results page (qk --headless --replay two.qkrr --frames 1860
# --screenshot-every 60 DIR --digest-every 60): remote 0 dances every move
# as the good replay does, remote 1 dances the first move only and then
# stands still.
#   - the HUD gives each dancer a panel (player 0 and player 1, each
#     connected once) and each panel shows its own ratings: remote 1 rated
#     well for the first move, badly after it;
#   - the race gauge shows both beacons: two columns, the second lower
#     once remote 1 stops; the digest's "hudwidgets" stream moves with them;
#   - the results page takes both dancers ("ENTER_FORWARD_2P"), names
#     player 0 the winner, and reveals player 1 in the second place;
#   - frames 1020 and 1440 (both panels, the gauge's two columns) and 1800
#     (the results with two panels, each dancer's own avatar under his, in
#     its own colour) match the reference pictures;
#   - two runs (where two_runs holds: the release build) give the same
#     digests and frames.
#
# usage: QkTwoRemotes.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 GOLDEN=$5 WORK=$6
FRAMES=1860
CONVERT=convert-im6.q16

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_as_run "$DEFAULT_DATA" "$WORK"
# The good replay's timing (through the menus to the lobby's start; the
# lobby's launch seats two dancers, 0.4 s each, so the song's first beat
# comes in frame 668; the moves rated from two frames after their beats);
# remote 1 waves with remote 0.
cat > "$WORK/two.txt" <<'EOF'
rate 200 60
frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0; remote 1 connect; remote 1 battery 4; remote 1 accel 0 -1 0
frame 100: remote 0 press A
frame 102: remote 0 release A
frame 300: remote 0 tap 2
frame 362: remote 0 tap DOWN
frame 372: remote 0 tap 2
frame 442: remote 0 tap DOWN
frame 452: remote 0 tap 2
frame 543: remote 0 tap DOWN
frame 553: remote 0 tap 2
frame 789: remote 0 sine x 1.5 0.5 until 1029; remote 1 sine x 1.5 0.5 until 1029
frame 1029: remote 0 sine y 1.8 0.5 until 1269
frame 1269: remote 0 sine z 2.0 1.0 until 1509
end 1860
EOF
"$REMOTE_SCRIPT" "$WORK/two.txt" "$WORK/two.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --no-help-screens --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames $FRAMES --replay "$WORK/two.qkrr" \
    --verbose --digest-every 60 --screenshot-every 60 "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
names=(one)
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
  names+=(two)
fi
for name in "${names[@]}"; do
  pid=pid_$name
  wait ${!pid} || fail "qk exited on the run '$name' (log: $WORK/$name.log)"
done
LOG=$WORK/one.log

for player in 0 1; do
  [ "$(grep -c "^hud: panel connected to player $player, 0 stars$" "$LOG")" = 1 ] ||
    fail "player $player's panel did not connect once"
done
ratings() { sed -n "s/^hud: panel of player $1 shows HUD_Feedback_\\([A-Za-z_]*\\), .*/\\1/p" "$LOG" | tr '\n' ' '; }
[ "$(ratings 0)" = "Perfect Perfect Perfect Perfect Perfect Gold " ] || fail "player 0's panel showed: $(ratings 0)"
[ "$(ratings 1)" = "Perfect Perfect Bad Bad Bad Bad_Gold " ] || fail "player 1's panel showed: $(ratings 1)"

steps=("modules: current module Recap" "recap page: 2 dancers, \"ENTER_FORWARD_2P\", winner PLAYER_0, background "
       "recap page: place 2 is PLAYER_1, shown in panel 0" "recap panel 'ui_menu_wdg_recap_player': PLAYER_1, score "
       "recap page: continue enabled")
rest=$(cat "$LOG")
for step in "${steps[@]}"; do
  case "$rest" in
  *"$step"*) rest=${rest#*"$step"} ;;
  *) fail "the log misses '$step' in its place (log: $LOG)" ;;
  esac
done

# The HUD widgets' stream of the digest moves while the beacons climb.
moving=$(sed -n 's/^digest frame \(900\|960\|1020\|1080\|1140\|1200\|1260\) .* hudwidgets \([0-9a-f]*\) .*/\2/p' "$LOG" | sort -u | wc -l)
[ "$moving" -ge 5 ] || fail "the hudwidgets stream took $moving values over frames 900 to 1260"

if two_runs; then
  digests() { grep '^digest' "$1"; }
  [ "$(digests "$WORK/one.log")" = "$(digests "$WORK/two.log")" ] || fail "two runs give other digests"
  for f in "$WORK"/frames_one/*.png; do
    matches_reference "$f" "$WORK/frames_two/$(basename "$f")" || fail "two runs differ at $(basename "$f")"
  done
fi
# Each dancer's own avatar: the bodies under the two panels are dressed in
# other colours (mean red and green apart by more than a fifth of the scale).
body() { "$CONVERT" "$WORK/frames_one/frame_001800.png" -crop "$1" +repage \
  -format '%[fx:round(255*mean.r)] %[fx:round(255*mean.g)]' info:-; }
read -r r1 g1 <<< "$(body 40x30+175+215)"
read -r r2 g2 <<< "$(body 40x30+395+215)"
[ $(( (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) )) -gt $(( 51 * 51 )) ] ||
  fail "frame 1800: the two dancers' avatars look alike ($r1,$g1 and $r2,$g2)"
for frame in 1020 1440 1800; do
  matches_reference "$WORK/frames_one/frame_$(printf %06d $frame).png" "$GOLDEN/two_remotes_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/two_remotes_$frame.png (see $WORK/frames_one)"
done
echo "two remotes: OK"
