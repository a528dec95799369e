#!/bin/bash
# The frieze demo map of the default data (world/demo/frieze_cooked.isc),
# shown by the real qk program: two friezes whose built strips are written
# in the scene text. The first stands where its strips were made and is
# drawn as loaded (upper left: cells 0 to 3 of the numbered sheet along a
# strip bent up at its right end); the second carries the same strips made
# for that place but stands lower right and flipped, so loading re-places
# them (mirrored: the bend on its left, the digits reversed). Frame 60
# equals the reference picture pixel for pixel, frame 20 equals frame 60,
# two runs (where two_runs holds: the release build) give the same frames
# and digest lines, and the digest carries a "frieze" stream. Given another
# map and reference name, the same checks run on it (the built frieze map:
# friezes made at load from their points).
# Given a third map, a run of it must give the first map's frames and digest
# lines (the same scene with its friezes built by the cooker); options after
# that (such as --show-collision) go to every run. With FRIEZE_OBJECTS set
# the map holds that many objects instead of two; with FRIEZE_SWAYS=1 its
# friezes sway: frame 20 must then differ from frame 60 and equal its own
# reference picture too. With FRIEZE_LOG_LINE set, the logs of the first
# map's runs must hold that line. With FRIEZE_RIPPLE="TAPE WxH+X+Y" every run
# plays the map tape TAPE, in which an actor falls into water inside that
# band of the picture, and one more run goes without it: frame 20 (before
# the actor enters) is the same in both, frames 40 and 60 differ inside the
# band only, the difference widens from 40 to 60 (the ripple spreads) and
# the frieze digest stream differs from frame 40 on.
#
# usage: QkFriezeMap.sh QK BUNDLEPACK DEFAULT_DATA GOLDEN_DIR WORKDIR [MAP NAME [SAME_MAP|- [QK OPTIONS...]]]
set -u
QK=$1 BUNDLEPACK=$2 DEFAULT_DATA=$3 GOLDEN=$4 WORK=$5
CONVERT=convert-im6.q16
MAP=${6:-world/demo/frieze_cooked.isc}
NAME=${7:-frieze_map}
SAME=${8:--}
shift $(( $# < 8 ? $# : 8 ))
OPTIONS=("$@")
OBJECTS=${FRIEZE_OBJECTS:-2}
SWAYS=${FRIEZE_SWAYS:-0}
LOG_LINE=${FRIEZE_LOG_LINE:-}
TAPE=() BAND=
if [ -n "${FRIEZE_RIPPLE:-}" ]; then
  read -r tape BAND <<< "$FRIEZE_RIPPLE"
  [[ "$BAND" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || { echo "FAIL: bad band '$BAND'" >&2; exit 1; }
  BAND_BOX="${BASH_REMATCH[3]},${BASH_REMATCH[4]} $((BASH_REMATCH[3] + BASH_REMATCH[1] - 1)),$((BASH_REMATCH[4] + BASH_REMATCH[2] - 1))"
  TAPE=(--map-tape "$tape")
fi

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/data"
pack_disc "$DEFAULT_DATA" "$WORK/data"

run() { # NAME [MAP]: the run "still" goes without the tape
  local tape=(${TAPE[@]+"${TAPE[@]}"})
  [ "$1" = still ] && tape=()
  mkdir -p "$WORK/save_$1" "$WORK/frames_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames 60 --verbose \
    --map "${2:-$MAP}" --digest-every 20 --screenshot-every 20 "$WORK/frames_$1" ${tape[@]+"${tape[@]}"} \
    ${OPTIONS[@]+"${OPTIONS[@]}"} > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi
[ -z "$BAND" ] || run still || fail "qk exited on the run without the tape (log: $WORK/still.log)"
if [ "$SAME" != "-" ]; then
  run same "$SAME" || fail "qk exited on $SAME (log: $WORK/same.log)"
  grep -q "^Start map '$SAME': loaded, 1 scenes, $OBJECTS objects$" "$WORK/same.log" || fail "$SAME did not load"
  for f in "$WORK"/frames_one/*.png; do
    cmp -s "$f" "$WORK/frames_same/$(basename "$f")" || fail "$SAME differs from $MAP at $(basename "$f")"
  done
  [ "$(grep '^digest' "$WORK/one.log")" = "$(grep '^digest' "$WORK/same.log")" ] ||
    fail "$SAME gives other digests than $MAP"
fi

grep -q "^Start map '$MAP': loaded, 1 scenes, $OBJECTS objects$" "$WORK/one.log" ||
  fail "the frieze map did not load: $(grep -i 'map\|error' "$WORK/one.log" | head -10)"
! grep -q '^error:' "$WORK/one.log" || fail "errors in the run: $(grep '^error:' "$WORK/one.log" | head -5)"
if two_runs; then
  for f in "$WORK"/frames_one/*.png; do
    cmp -s "$f" "$WORK/frames_two/$(basename "$f")" || fail "two runs differ at $(basename "$f")"
  done
  [ "$(grep '^digest' "$WORK/one.log")" = "$(grep '^digest' "$WORK/two.log")" ] || fail "two runs give other digests"
fi
grep '^digest frame 20 ' "$WORK/one.log" | grep -q ' frieze [0-9a-f]\{16\}' || fail "no frieze stream in the digest"
if [ -n "$LOG_LINE" ]; then
  logs=("$WORK/one.log")
  two_runs && logs+=("$WORK/two.log")
  for log in "${logs[@]}"; do
    grep -qxF "$LOG_LINE" "$log" || fail "no line '$LOG_LINE' in $log"
  done
fi

pixels() { "$CONVERT" "$1" -depth 8 rgba:- | md5sum | awk '{ print $1 }'; }
matches_reference "$WORK/frames_one/frame_000060.png" "$GOLDEN/${NAME}_000060.png" ||
  fail "frame 60 differs from $GOLDEN/${NAME}_000060.png (see $WORK/frames_one)"
if [ "$SWAYS" = 1 ]; then
  matches_reference "$WORK/frames_one/frame_000020.png" "$GOLDEN/${NAME}_000020.png" ||
    fail "frame 20 differs from $GOLDEN/${NAME}_000020.png (see $WORK/frames_one)"
  [ "$(pixels "$WORK/frames_one/frame_000020.png")" != "$(pixels "$WORK/frames_one/frame_000060.png")" ] ||
    fail "the swaying friezes stood still between frames 20 and 60"
else
  # Static strips: nothing moves between the first picture and the last.
  [ "$(pixels "$WORK/frames_one/frame_000020.png")" = "$(pixels "$WORK/frames_one/frame_000060.png")" ] ||
    fail "the static friezes moved between frames 20 and 60"
fi
if [ -n "$BAND" ]; then
  # The band blacked out: what lies outside it, in one picture.
  outside() {
    "$CONVERT" "$1" -fill black -draw "rectangle $BAND_BOX" -depth 8 rgba:- | md5sum
  }
  # Width of the box round the pixels that differ by more than 1%.
  changed_width() {
    "$CONVERT" "$1" "$2" -compose difference -composite -threshold 1% -format '%@' info: 2>/dev/null |
      sed -n 's/^\([0-9]*\)x.*/\1/p'
  }
  digest_of() { grep "^digest frame $2 " "$1" | sed -n 's/.* frieze \([0-9a-f]*\).*/\1/p'; }
  [ "$(pixels "$WORK/frames_one/frame_000020.png")" = "$(pixels "$WORK/frames_still/frame_000020.png")" ] ||
    fail "the tape changed frame 20, before anything entered the water"
  [ "$(digest_of "$WORK/one.log" 20)" = "$(digest_of "$WORK/still.log" 20)" ] ||
    fail "the tape changed the frieze digest before anything entered the water"
  for n in 40 60; do
    a="$WORK/frames_one/frame_0000$n.png" b="$WORK/frames_still/frame_0000$n.png"
    [ "$(pixels "$a")" != "$(pixels "$b")" ] || fail "nothing entered the water by frame $n"
    [ "$(outside "$a")" = "$(outside "$b")" ] || fail "frame $n changed outside the band $BAND"
    [ "$(digest_of "$WORK/one.log" $n)" != "$(digest_of "$WORK/still.log" $n)" ] ||
      fail "the water's entry left the frieze digest of frame $n unchanged"
  done
  w40=$(changed_width "$WORK/frames_one/frame_000040.png" "$WORK/frames_still/frame_000040.png")
  w60=$(changed_width "$WORK/frames_one/frame_000060.png" "$WORK/frames_still/frame_000060.png")
  [ "${w60:-0}" -gt "${w40:-0}" ] || fail "the ripple did not spread: ${w40:-?} pixels wide at 40, ${w60:-?} at 60"
fi
echo "Frieze map: OK"
