#!/bin/bash
# A headless qk loads a start map cooked and packed by the project's tools:
# the map's bundle is named by the global file table, the map reads its
# shared sub-scene, the world is listed and made active, its objects join the
# world update (the digest differs from a run without the map) and two runs
# (where two_runs holds: the release build) give the same digests. A map
# that is not on the data root is named and the program runs on without it.
# Maps that name themselves (a scene its own sub-scene, two scenes naming
# each other) load the rest, log the cycle and the program exits 0.
#
# usage: QkMap.sh QK BUNDLEPACK DATACOOK SAMPLES WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 DATACOOK=$3 SAMPLES=$4 WORK=$5

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/source/enginedata" "$WORK/map/world" "$WORK/data" "$WORK/save"
echo "packed for the map test" > "$WORK/source/enginedata/readme.txt"
"$DATACOOK" scene "$SAMPLES/map.isc.txt" "$WORK/map/world/map.isc.ckd" || fail "datacook scene map"
"$DATACOOK" scene "$SAMPLES/room.isc.txt" "$WORK/map/world/room.isc.ckd" || fail "datacook scene room"
# The program reads templates in their load-in-place form.
"$DATACOOK" template --lip "$SAMPLES/lamp.tpl.txt" "$WORK/map/world/lamp.tpl.ckd" || fail "datacook template"
printf 'subscene me world/self.isc world/lamp.tpl\nactor lamp world/lamp.tpl pos=1,2,3\n' > "$WORK/self.isc.txt"
printf 'subscene pong world/pong.isc world/lamp.tpl\nactor lamp world/lamp.tpl pos=1,2,3\n' > "$WORK/ping.isc.txt"
printf 'subscene ping world/ping.isc world/lamp.tpl\nactor lamp world/lamp.tpl pos=4,5,6\n' > "$WORK/pong.isc.txt"
for name in self ping pong; do
  "$DATACOOK" scene "$WORK/$name.isc.txt" "$WORK/map/world/$name.isc.ckd" || fail "datacook scene $name"
done
"$BUNDLEPACK" pack "$WORK/source" "$WORK/data/bundle_WII.ipk" > /dev/null || fail "bundlepack pack"
"$BUNDLEPACK" pack "$WORK/map" "$WORK/data/map_WII.ipk" --prefix=cache/qan_cooked/wii > /dev/null ||
  fail "bundlepack pack map"
"$BUNDLEPACK" fat "$WORK/data/secure_fat.gf" "$WORK/data/bundle_WII.ipk" "$WORK/data/map_WII.ipk" > /dev/null ||
  fail "bundlepack fat"
RUN=("$QK" --nologos --headless --data "$WORK/data" --save-dir "$WORK/save" --frames 300 --digest-every 100)

runs=(1)
two_runs && runs+=(2)
for i in "${runs[@]}"; do
  "${RUN[@]}" --map world/map.isc > "$WORK/map$i.txt" 2>&1 || fail "qk --map exited $?: $(tail -5 "$WORK/map$i.txt")"
done
grep -q "^Start map 'world/map.isc': loaded, 3 scenes, 5 objects$" "$WORK/map1.txt" ||
  fail "the map did not load whole: $(grep -i 'map\|error' "$WORK/map1.txt" | head -10)"
! grep -q '^error:' "$WORK/map1.txt" || fail "errors while loading: $(grep '^error:' "$WORK/map1.txt" | head -5)"
d1=$(grep '^digest frame' "$WORK/map1.txt")
[ "$(echo "$d1" | grep -c ' worlds ')" -eq 3 ] || fail "the digest has no worlds stream: $d1"
if two_runs; then
  d2=$(grep '^digest frame' "$WORK/map2.txt")
  [ "$d1" = "$d2" ] || fail "digests differ:
$d1
$d2"
fi

"${RUN[@]}" > "$WORK/nomap.txt" 2>&1 || fail "qk exited $?"
with=$(grep '^digest frame 300' "$WORK/map1.txt" | grep -o 'worldupdate [0-9a-f]*')
without=$(grep '^digest frame 300' "$WORK/nomap.txt" | grep -o 'worldupdate [0-9a-f]*')
[ -n "$with" ] && [ "$with" != "$without" ] || fail "the map's objects did not reach the world update ($with)"

"${RUN[@]}" --map world/nothere.isc > "$WORK/missing.txt" 2>&1 || fail "qk with a missing map exited $?"
grep -q "^error: Start map 'world/nothere.isc': no cooked file for it on the data root; starting without a map$" \
  "$WORK/missing.txt" || fail "the missing map was not named: $(grep -i 'map' "$WORK/missing.txt" | head -5)"
# scenes: the root, the scenes read, the refused one left empty; objects: the
# sub-scene actors and lamps of the scenes read.
for c in "self 2 2" "ping 3 4"; do
  set -- $c
  "$QK" --nologos --headless --data "$WORK/data" --save-dir "$WORK/save" --frames 60 --map "world/$1.isc" > "$WORK/$1.txt" 2>&1 ||
    fail "qk --map world/$1.isc exited $?: $(tail -5 "$WORK/$1.txt")"
  grep -q "^error: World loader: sub-scene 'world/[a-z]*.isc' of 'world/[a-z]*.isc' is already being loaded on this path (a cycle); left empty$" \
    "$WORK/$1.txt" || fail "the cycle of $1 was not logged: $(grep -i 'error' "$WORK/$1.txt" | head -5)"
  grep -q "^Start map 'world/$1.isc': loaded, $2 scenes, $3 objects$" "$WORK/$1.txt" ||
    fail "the rest of $1 did not load: $(grep -i 'map' "$WORK/$1.txt" | head -5)"
done
echo "ok"
