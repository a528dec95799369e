#!/bin/bash
# The game manager in the real qk program, on the default data: the game's
# configuration with its four cameras and its workout values (which the
# workout manager takes at start-up), and the players:
# remotes 0 to 2 connect once the strap is left, remote 1 is shaken and
# remote 2 unplugged. The log names each player as he comes and goes, the
# "players" stream of the digest changes with them, and a second run (where
# two_runs holds: the release build) prints the same digest lines.
#
# usage: QkPlayers.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 WORK=$5

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"

# A press leaves the strap; remotes take about half a second to connect.
printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 3' 'frame 100: remote 0 press A' \
  'frame 102: remote 0 release A' 'frame 130: remote 1 connect; remote 2 connect' \
  'frame 180: remote 1 accel 2 0 0' 'frame 240: remote 2 disconnect' 'end 300' > "$WORK/players.txt"
"$REMOTE_SCRIPT" "$WORK/players.txt" "$WORK/players.qkrr" > /dev/null || fail "qk_remote_script"
runs=(1)
two_runs && runs+=(2)
for run in "${runs[@]}"; do
  mkdir -p "$WORK/save_$run"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$run" --headless --frames 300 --replay "$WORK/players.qkrr" \
    --digest-every 30 --verbose > "$WORK/run_$run.log" 2>&1 || fail "qk exited (log: $WORK/run_$run.log)"
done

for line in "game manager: cameras world with 4 camera actors" \
  "game manager: started, 4 pad slots, boot step 3, configuration of edition 5 with 4 cameras" \
  "players: player 0 connected on remote 0" "players: player 1 connected on remote 1" \
  "players: player 2 connected on remote 2" "players: player 2 disconnected" \
  "game manager: dancer cards 0 to 3 for the four slots" \
  "workout: 0.100 calories a second, x 1.500 + 0.200 from energy 0.200 on; 3 programme lengths"; do
  grep -qx "$line" "$WORK/run_1.log" || fail "no '$line' in the log"
done
grep -q "players: player 0 disconnected" "$WORK/run_1.log" && fail "the main player disconnected"

# The hash of the players stream at a frame.
players() {
  grep "^digest frame $2 " "$WORK/run_$1.log" | grep -o " players [0-9a-f]*" | awk '{ print $2 }'
}
[ -n "$(players 1 150)" ] || fail "no players stream in the digest"
grep "^digest frame 150 " "$WORK/run_1.log" | grep -q " hud [0-9a-f]*" || fail "no hud stream (coach orders) in the digest"
grep "^digest frame 150 " "$WORK/run_1.log" | grep -q " workout [0-9a-f]*" || fail "no workout stream (calories, timer) in the digest"
# Connected (frame 180), shaken (210), unplugged (270): each changes the stream.
[ "$(players 1 150)" != "$(players 1 180)" ] || fail "the connections did not change the players stream"
[ "$(players 1 180)" != "$(players 1 210)" ] || fail "the shaking did not change the players stream"
[ "$(players 1 240)" != "$(players 1 270)" ] || fail "the unplugging did not change the players stream"
if two_runs; then
  diff <(grep '^digest' "$WORK/run_1.log") <(grep '^digest' "$WORK/run_2.log") > /dev/null ||
    fail "the two runs printed different digest lines"
fi
echo "players: the digest follows the players$(two_runs && echo ' and repeats')"
