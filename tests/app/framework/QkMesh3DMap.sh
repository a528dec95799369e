#!/bin/bash
# The 3D character demo map of the default data (world/demo/mesh3d.isc),
# shown by the real qk program: a skinned 3D box with a hat in its bind pose,
# stepping half a unit on at each one-second loop of its clip (the
# root-motion mode that moves the actor), turned about its upright axis by
# its PLAY tape, its hat shown while the clip's "hat" property is on (the
# first half of each step). Chosen frames equal the reference pictures pixel
# for pixel (frame 20: facing, hat on; frame 40: turned, hat off), two runs
# (where two_runs holds: the release build) give the same frames, and the
# figure has moved on after its first loop.
# A second figure stands to the right and bends its spine every frame so
# that its head reaches for a point up and to its right (both goldens show
# it leaning).
#
# usage: QkMesh3DMap.sh QK BUNDLEPACK DEFAULT_DATA GOLDEN_DIR WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 DEFAULT_DATA=$3 GOLDEN=$4 WORK=$5
CONVERT=convert-im6.q16
MAP=world/demo/mesh3d.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/data"
pack_disc "$DEFAULT_DATA" "$WORK/data"

run() { # NAME
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames 80 --verbose \
    --map "$MAP" --map-tape PLAY --screenshot-every 20 "$WORK/frames_$1" \
    --digest-every 20 > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi

grep -q "^Start map '$MAP': loaded, 1 scenes, 2 objects$" "$WORK/one.log" ||
  fail "the 3D map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
grep -q "^Start map '$MAP': tape PLAY playing on 1 actors$" "$WORK/one.log" || fail "the turning tape did not start"
grep -q "^mesh3d: 'walker' ready: 8 vertices, 1 sub-meshes, 3 bones, a clip$" "$WORK/one.log" ||
  fail "the 3D character's files: $(grep '^mesh3d:' "$WORK/one.log")"
grep -q "^mesh3d: 'reacher' ready: 8 vertices, 0 sub-meshes, 3 bones, a clip$" "$WORK/one.log" ||
  fail "the reaching figure's files: $(grep '^mesh3d:' "$WORK/one.log")"
grep -q "^mesh3d: 'reacher' reaches with 2 bones to bone 2 for (3.50, 0.00, 0.00)$" "$WORK/one.log" ||
  fail "the reaching figure does not reach: $(grep '^mesh3d:' "$WORK/one.log")"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
if two_runs; then
  for f in "$WORK"/frames_one/*.png; do
    cmp -s "$f" "$WORK/frames_two/$(basename "$f")" || fail "two runs differ at $(basename "$f")"
  done
fi

# The meshes' poses in the run digest: fed every frame (each line's hash
# differs from the one before) and the same on both runs (where two_runs
# holds).
mesh_digests() { grep -o 'mesh3d [0-9a-f]*' "$WORK/$1.log"; }
[ "$(mesh_digests one | wc -l)" -ge 4 ] || fail "no mesh3d digest lines: $(grep '^digest' "$WORK/one.log" | head -2)"
if two_runs; then
  [ "$(mesh_digests one)" = "$(mesh_digests two)" ] || fail "the mesh3d digests differ between the runs"
fi
[ "$(mesh_digests one | sort -u | wc -l)" = "$(mesh_digests one | wc -l)" ] || fail "a mesh3d digest repeats"

pixels() { "$CONVERT" "$1" -depth 8 rgba:- | md5sum | awk '{ print $1 }'; }
for frame in 000020 000040; do
  matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/mesh3d_map_$frame.png" ||
    fail "frame $frame differs from $GOLDEN/mesh3d_map_$frame.png (see $WORK/frames_one)"
done
# The leftmost lit column: after the first loop (frame 60) the figure stands
# further right than before it (frame 40).
left() { "$CONVERT" "$1" -trim -format '%X' info: | tr -d '+'; }
[ "$(left "$WORK/frames_one/frame_000080.png")" -gt "$(left "$WORK/frames_one/frame_000040.png")" ] ||
  fail "the figure did not step on after its first loop"
echo "3D character map: OK"
