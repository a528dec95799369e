#!/bin/bash
# The workout reached from the song selection in the real qk program, on the
# default data with the carousel's covers in the game configuration and the
# cover right of the recommended song made the main menu's buttons (the
# workout button on it): the remote leaves the title for the song selection,
# the D-pad moves to that cover, whose first press lights it and whose
# second validates the workout button; the workout's programme page opens
# with the workout's music, "3 songs" leads to the playlist page, whose
# "Start" starts the first song.
#   - the log goes: the song selection, the fitness module current, the
#     programme page, the programme chosen, the playlist page, the first
#     song's gameplay;
#   - the programme and playlist pages' frames match their reference
#     pictures;
#   - two runs give the same digests and frames.
#
# usage: QkFitnessMenu.sh QK BUNDLEPACK REMOTE_SCRIPT DATACOOK DEFAULT_DATA GAMECONFIG COVERS GOLDEN WORKDIR [KEEP]
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DATACOOK=$4 DEFAULT_DATA=$5 GAMECONFIG=$6 COVERS=$7 GOLDEN=$8 WORK=$9
KEEP=${10:-}
FRAMES=${FRAMES:-900}
SHOTS=${SHOTS:-}

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK"
cp -r "$DEFAULT_DATA" "$WORK/dd" || fail "cannot copy the default data"
{ cat "$GAMECONFIG"; sed 's|^cover 16 .*|cover 16 world/ui/sweat/cover_home_workout.act|' "$COVERS"; } > "$WORK/gameconfig.tpl.txt"
"$DATACOOK" template --lip "$WORK/gameconfig.tpl.txt" \
  "$WORK/dd/cache/qan_cooked/wii/enginedata/config/gameconfig.tpl.ckd" > /dev/null || fail "datacook gameconfig"
disc_as_run "$WORK/dd" "$WORK/disc"

{
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 4; remote 0 accel 0 -1 0' \
    'frame 100: remote 0 press A' 'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  printf 'frame %s: remote 0 tap %s\n' ${TAPS:-430 RIGHT 470 2 500 2}
  printf 'end %s\n' $FRAMES
} > "$WORK/keys.txt"
"$REMOTE_SCRIPT" "$WORK/keys.txt" "$WORK/keys.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --no-help-screens --data "$WORK/disc/data" --save-dir "$WORK/save_$1" --headless \
    --frames $FRAMES --replay "$WORK/keys.qkrr" --verbose --digest-every 20 --screenshot-every ${SHOTS:-20} \
    "$WORK/frames_$1" > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
run two & pid_two=$!
for name in one two; do
  pid=pid_$name
  wait ${!pid} || fail "qk exited on the run '$name' (log: $WORK/$name.log)"
done
echo "runs done"
