#!/bin/bash
# The dialog demo map of the default data (world/demo/dialog.isc), shown by
# the real qk program: the demo character gets its balloon from the spawn
# pool, and its tape gives it two lines ("Hello, dancer!" at a quarter
# second, "Zurück zur Bühne" at two seconds) that the balloon above it
# reveals a character an update, its framed box fitted around what is shown.
# Frame 30 shows the first line cut after "danc", frame 130 the second one
# after "Zurück" (the u with its umlaut whole, never half a sequence); both
# match the reference pictures, and two runs (where two_runs holds: the
# release build) give the same frames and digest lines. The reveal moves: frames 20 and 30 differ, and so do the digest's
# "dialog" hashes while a line is being revealed; between the two lines,
# with nobody talking, the dialog hash stands still.
#
# usage: QkDialogMap.sh QK BUNDLEPACK DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP_DIR]
# With KEEP_DIR the chosen frames are copied there (to look at, then to
# take as new references by hand).
set -u
QK=$1 BUNDLEPACK=$2 DEFAULT_DATA=$3 GOLDEN=$4 WORK=$5 KEEP=${6:-}
CONVERT=convert-im6.q16
MAP=world/demo/dialog.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

map_twice "$MAP" 140 10 --map-tape PLAY --digest-every 10
grep -q "^dialog: 'speaker' has its balloon 'world/demo/balloon.tpl'$" "$WORK/one.log" ||
  fail "the speaker got no balloon"
grep -q "^Start map: 'speaker' says \"Hello, dancer!\"$" "$WORK/one.log" || fail "the first line was not given"
grep -q "^Start map: 'speaker' says \"Zurück zur Bühne\"$" "$WORK/one.log" || fail "the second line was not given"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
if two_runs; then
  same_frames "$WORK/frames_one" "$WORK/frames_two"
  [ "$(grep '^digest' "$WORK/one.log")" = "$(grep '^digest' "$WORK/two.log")" ] || fail "two runs give other digests"
fi
dialog_hash() { grep "^digest frame $1 " "$WORK/one.log" | sed -n 's/.* dialog \([0-9a-f]\{16\}\).*/\1/p'; }
[ -n "$(dialog_hash 20)" ] || fail "no dialog stream in the digest"
[ "$(dialog_hash 20)" != "$(dialog_hash 30)" ] || fail "the dialog digest does not move with the first line"
[ "$(dialog_hash 120)" != "$(dialog_hash 130)" ] || fail "the dialog digest does not move with the second line"
[ "$(dialog_hash 60)" = "$(dialog_hash 110)" ] || fail "the dialog digest moves while nobody talks"

pixels() { "$CONVERT" "$1" -depth 8 rgba:- | md5sum | awk '{ print $1 }'; }
if [ -n "$KEEP" ]; then
  mkdir -p "$KEEP"
  for frame in 000030 000130; do cp "$WORK/frames_one/frame_$frame.png" "$KEEP/dialog_map_$frame.png"; done
fi
for frame in 000030 000130; do
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dialog_map_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/dialog_map_$frame.png (see $WORK/frames_one)"
done
[ "$(pixels "$WORK/frames_one/frame_000020.png")" != "$(pixels "$WORK/frames_one/frame_000030.png")" ] ||
  fail "the reveal does not move between frames 20 and 30"
echo "Dialog map: OK"
