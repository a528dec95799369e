#!/bin/bash
# The vine demo map of the default data runs headless: its tree loads with
# its nodes and sub-branches and starts tweening, its tip follows the linked
# marker (both named in the verbose log),
# the map's three actors load, nothing is refused, and two runs (where
# two_runs holds: the release build) give the same digests.
#
# usage: QkVineMap.sh QK BUNDLEPACK DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 DATA=$3 WORK=$4
MAP=world/demo/vine.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/save" "$WORK/data"
"$BUNDLEPACK" pack "$DATA" "$WORK/data/bundle_WII.ipk" > /dev/null &&
  "$BUNDLEPACK" fat "$WORK/data/secure_fat.gf" "$WORK/data/bundle_WII.ipk" > /dev/null || fail "packing the default data"

run() { # OUT
  "$QK" --nologos --headless --data "$WORK/data" --save-dir "$WORK/save" --frames 120 --digest-every 120 --verbose \
    --map=$MAP > "$1" 2>&1 || fail "qk exited $?: $(tail -5 "$1")"
}
run "$WORK/run1.txt"
two_runs && run "$WORK/run2.txt"

grep -q "^Start map '$MAP': loaded, 1 scenes, 3 objects$" "$WORK/run1.txt" ||
  fail "the vine map did not load: $(grep -i 'map\|error' "$WORK/run1.txt" | head -10)"
grep -q "^Bezier tree of actor 'vine': 4 nodes, 2 sub-branches, [0-9.]* units long, tweening$" "$WORK/run1.txt" ||
  fail "the vine's tree did not load: $(grep -i 'bezier' "$WORK/run1.txt" | head -5)"
grep -q "^Bezier branch of actor 'vine': node 3 follows 'marker'$" "$WORK/run1.txt" ||
  fail "the vine's tip does not follow its linked marker"
! grep -q '^error:' "$WORK/run1.txt" || fail "errors in the run: $(grep '^error:' "$WORK/run1.txt" | head -5)"
if two_runs; then
  [ "$(grep '^digest' "$WORK/run1.txt")" = "$(grep '^digest' "$WORK/run2.txt")" ] || fail "two runs differ"
fi
echo "ok"
