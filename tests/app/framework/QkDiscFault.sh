#!/bin/bash
# Disc-drive faults injected into the real qk program on the project's
# default data: while the drive reports the fault the game is held and the
# console's disc message is drawn on frames of its own (disc_000010.png ...);
# a fault that is lifted gives the game back, a fatal one holds it until the
# power button (here the end of --frames) ends the run with status 0.
#
# usage: QkDiscFault.sh CASE QK BUNDLEPACK DEFAULT_DATA WORKDIR
#   CASE: recovered | fatal | refused
set -u
CASE=$1 QK=$2 BUNDLEPACK=$3 DEFAULT_DATA=$4 WORK=$5

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/data"
pack_disc "$DEFAULT_DATA" "$WORK/data"

# run NAME FRAMES FAULT: a headless run writing every 10th frame into $WORK/NAME.
run() {
  mkdir -p "$WORK/$1" "$WORK/$1.save"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/$1.save" --headless --frames "$2" --disc-fault "$3" \
    --screenshot-every 10 "$WORK/$1" > "$WORK/$1.log" 2>&1 || fail "qk --disc-fault $3 exited $? (log: $WORK/$1.log)"
  grep -q "Leaving the program" "$WORK/$1.log" || fail "$1: not left through the power path (log: $WORK/$1.log)"
}

# Brightness (0..1000) of a picture, or of a band of it: fx mean or maxima.
bright() {
  convert-im6.q16 "$1" ${3:+-crop $3 +repage} -colorspace Gray -format "%[fx:$2*1000]" info: 2> /dev/null
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# A drawn message: light text across the middle of an otherwise black
# picture, unlike the game's frames of the default data, which are black.
check_message() {
  local file=$1 top middle
  [ -f "$file" ] || fail "no $file"
  top=$(bright "$file" maxima 640x120+0+0)
  middle=$(bright "$file" maxima 640x120+0+168)
  [ -n "$top" ] && [ -n "$middle" ] || fail "cannot read $file"
  above "$middle" 500 || fail "$file (brightest $middle in the middle) shows no message"
  above "$top" 50 && fail "$file is lit at the top ($top): not the message screen"
  return 0
}

case "$CASE" in
recovered)
  # No disc from frame 30 to frame 130 of console time.
  run nodisc 220 no-disc@30-130
  F=$WORK/nodisc
  [ -f "$F/frame_000030.png" ] || fail "no game frame before the fault"
  check_message "$F/disc_000050.png"
  cmp -s "$F/frame_000030.png" "$F/disc_000050.png" && fail "the message frame is the game's frame"
  # The message stays the same while the drive stays the same.
  cmp -s "$F/disc_000010.png" "$F/disc_000050.png" || fail "the message changed while the disc stayed out"
  # Lifted at frame 130 on the console clock: at most 100 frames of message.
  [ ! -e "$F/disc_000110.png" ] || fail "the message outlived the fault (disc_000110.png)"
  grep -q "paused at level 3" "$F.log" || fail "the game was not paused for the message"
  grep -q "resumed level 3" "$F.log" || fail "the game was not resumed after the fault"
  # The game went on after the fault, showing its own frames again.
  [ -f "$F/frame_000150.png" ] || fail "the game did not go on after the fault"
  # (the title's start page is up by then, so the frame is not dark).
  cmp -s "$F/frame_000150.png" "$F/disc_000050.png" && fail "frame_000150.png still shows the message"
  # A disc that cannot be read draws its own message.
  run retry 120 retry@20-80
  check_message "$WORK/retry/disc_000030.png"
  cmp -s "$WORK/retry/disc_000030.png" "$F/disc_000050.png" && fail "a disc read error shows the no-disc message"
  ;;
fatal)
  # A fatal error is never lifted: the game stays held and the budget's
  # power press ends the run.
  run fatal 120 fatal@30
  F=$WORK/fatal
  check_message "$F/disc_000050.png"
  [ ! -e "$F/frame_000080.png" ] || fail "the game went on drawing after a fatal disc error"
  grep -q "resumed level 3" "$F.log" && fail "the game was resumed after a fatal disc error"
  # Frames of the game and of the message together make the budget.
  last=$(ls "$F" | sed -n 's/^disc_0*\([0-9]*\)\.png$/\1/p' | sort -n | tail -1)
  [ -n "$last" ] && [ "$last" -ge 60 ] || fail "the message was not held until the budget (last disc frame $last)"
  ;;
refused)
  for bad in "eject@30" "no-disc@0" "no-disc@50-40" "fatal@30-60" "retry"; do
    "$QK" --nologos --headless --frames 10 --disc-fault "$bad" > "$WORK/out.txt" 2>&1
    status=$?
    [ "$status" -eq 2 ] || fail "--disc-fault $bad exited $status, not 2"
    grep -q "disc-fault" "$WORK/out.txt" || fail "--disc-fault $bad: the error does not name the option"
  done
  "$QK" --help | grep -q -- "--disc-fault KIND@F" || fail "--help does not list --disc-fault"
  ;;
*)
  fail "unknown case $CASE"
  ;;
esac
echo "disc fault $CASE: OK"
