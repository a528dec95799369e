#!/bin/bash
# The default data's screen-state demo map, run headless: it loads its
# eleven actors; the background takes the clear colour of the actor at z 3
# (blue), not that of the actor at z 1 (red), three numbered quads stand in
# it, and every written frame equals the golden picture beside this script;
# the digest lines carry a "viewstate" stream and are the same on two runs
# (where two_runs holds: the release build). A run without the map has no
# "viewstate" stream, so other runs keep their digest lines. With its PLAY
# tapes: the sky actor's colour clip takes the background from the blue
# toward orange (redder and less blue at each written frame); gameplay events
# reading "input NAME VALUE" reach the camera planes' actor (the near plane
# moves a fifth of the way toward 2 at 0.5 s, all the way at 0.83 s) and the
# post-process actor (strength 0.5, factor 0.4), once each; the near plane
# clips the quads in front of the camera: at frame 40 (near 1.2) the one
# 1.1 away is gone, at frame 60 (near 2) the one 1.5 away too, and only the
# quad on the plane of play is left, as in the golden pictures of those
# frames; frames and digest lines are the same on two runs.
#
# usage: QkViewStateMap.sh QK BUNDLEPACK DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 DATA=$3 WORK=$4
MAP=world/demo/viewstate.isc
GOLDEN_DIR="$(dirname "${BASH_SOURCE[0]}")/golden"
GOLDEN=$GOLDEN_DIR/viewstate_frame.png

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/data" "$WORK/save"
pack_disc "$DATA" "$WORK/data"

run() { # NAME [options]
  local name=$1
  shift
  mkdir -p "$WORK/$name"
  "$QK" --nologos --headless --data "$WORK/data" --save-dir "$WORK/save" --frames 60 --digest-every 20 "$@" \
    > "$WORK/$name.txt" 2>&1 || fail "qk $* exited $?: $(tail -5 "$WORK/$name.txt")"
}

run a --map=$MAP --screenshot-every 20 "$WORK/a"
two_runs && run b --map=$MAP --screenshot-every 20 "$WORK/b"
run tape1 --map=$MAP --map-tape PLAY --screenshot-every 20 "$WORK/tape1"
two_runs && run tape2 --map=$MAP --map-tape PLAY --screenshot-every 20 "$WORK/tape2"
run nomap

grep -q "^Start map '$MAP': loaded, 1 scenes, 11 objects$" "$WORK/a.txt" ||
  fail "the demo map did not load: $(grep -i 'map\|error' "$WORK/a.txt" | head -10)"
! grep -q '^error:' "$WORK/a.txt" || fail "errors in the run: $(grep '^error:' "$WORK/a.txt" | head -5)"
[ "$(grep -c '^digest frame' "$WORK/a.txt")" = 3 ] || fail "expected three digest lines"
if two_runs; then
  [ "$(grep '^digest' "$WORK/a.txt")" = "$(grep '^digest' "$WORK/b.txt")" ] || fail "two runs differ"
fi
grep '^digest frame 20' "$WORK/a.txt" | grep -q ' viewstate [0-9a-f]\{16\}' || fail "no viewstate stream in the digest"
! grep -q ' viewstate ' "$WORK/nomap.txt" || fail "a run without the map has a viewstate stream"

[ "$(ls "$WORK/a")" = "$(printf 'frame_000020.png\nframe_000040.png\nframe_000060.png')" ] ||
  fail "unexpected frame files: $(ls "$WORK/a")"
sky=$(convert-im6.q16 "$WORK/a/frame_000060.png" -format '%[pixel:p{320,100}]' info:)
[ "$sky" = "srgba(24,51,154,1)" ] || fail "the background is $sky, not the blue of the actor at z 3"
for f in "$WORK"/a/*.png; do
  matches_reference "$f" "$GOLDEN" || fail "$(basename "$f") differs from the golden picture"
  if two_runs; then
    cmp -s "$f" "$WORK/b/$(basename "$f")" || fail "$(basename "$f") differs between two runs"
  fi
done

# The tapes: the sky's colour clip, the planes' and the post-process's inputs.
grep -q "^Start map '$MAP': tape PLAY playing on 3 actors$" "$WORK/tape1.txt" ||
  fail "the PLAY tapes did not start: $(grep -i 'tape' "$WORK/tape1.txt" | head -5)"
for line in "'planes' takes input interp 0.2" "'planes' takes input interp 1" "'post' takes input strength 0.5" \
  "'post' takes input factor 0.4"; do
  [ "$(grep -c "^Start map: $line$" "$WORK/tape1.txt")" = 1 ] || fail "not once in the log: $line"
done
if two_runs; then
  same_frames "$WORK/tape1" "$WORK/tape2"
  [ "$(grep '^digest' "$WORK/tape1.txt")" = "$(grep '^digest' "$WORK/tape2.txt")" ] || fail "two tape runs differ"
fi
# The tape's clip on the sky's clear colour: the background follows it.
background() { convert-im6.q16 "$WORK/tape1/frame_0000$1.png" -format "%[fx:int(255*p{320,100}.$2)]" info:; }
previous_r=24 previous_b=154
for frame in 20 40 60; do
  r=$(background $frame r) b=$(background $frame b)
  [ "$r" -gt "$previous_r" ] && [ "$b" -lt "$previous_b" ] ||
    fail "frame $frame: background red $r, blue $b do not move from ($previous_r, $previous_b) toward orange"
  previous_r=$r previous_b=$b
done
[ "$(grep '^digest frame 60' "$WORK/tape1.txt" | grep -o ' viewstate [0-9a-f]*')" != \
  "$(grep '^digest frame 60' "$WORK/a.txt" | grep -o ' viewstate [0-9a-f]*')" ] ||
  fail "the kept clear colour in the viewstate stream does not follow the tape"
# The near plane: which of the three quads (on screen around x 170, 320 and
# 470) still shows at each written frame, then the frames against goldens.
quads() { # FRAME: "1" or "0" per quad, left to right
  local x
  for x in 120 270 420; do
    [ "$(convert-im6.q16 "$WORK/$1" -crop 100x96+$x+180 -format '%k' info:)" -gt 1 ] && printf 1 || printf 0
  done
}
[ "$(quads a/frame_000060.png)" = 111 ] || fail "the map shows quads $(quads a/frame_000060.png), not all three"
for expected in 20:111 40:110 60:100; do
  frame=${expected%%:*}
  [ "$(quads tape1/frame_0000$frame.png)" = "${expected#*:}" ] ||
    fail "frame $frame of the tape run shows quads $(quads tape1/frame_0000$frame.png), not ${expected#*:}"
done
for frame in 000040 000060; do
  matches_reference "$WORK/tape1/frame_$frame.png" "$GOLDEN_DIR/viewstate_tape_$frame.png" ||
    fail "frame $frame of the tape run differs from $GOLDEN_DIR/viewstate_tape_$frame.png"
done
echo "ok"
