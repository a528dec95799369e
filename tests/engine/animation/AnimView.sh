#!/bin/bash
# animview on the default data: the demo character waving at 0, 0.25 and
# 0.5 s, idling at 0 and 0.5 s (its body risen), and twelve instances of a
# baked-mesh frame, each picture equal to the golden one beside this script
# and the same on a second run. The character and the instances are drawn
# (pixels other than the background), and bad options are refused.
#
# usage: AnimView.sh ANIMVIEW DEFAULT_DATA WORKDIR
# QK_ANIMVIEW_UPDATE_GOLDEN=1 writes the goldens from this run instead.
set -u
ANIMVIEW=$1 DATA=$2 WORK=$3
GOLDEN="$(dirname "${BASH_SOURCE[0]}")/golden"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$WORK"
mkdir -p "$WORK/a" "$WORK/b"

draw() { # RUN NAME mode options...
  local run=$1 name=$2
  shift 2
  "$ANIMVIEW" "$1" "$DATA" "${@:2}" --out="$WORK/$run/$name.png" > "$WORK/$run/$name.txt" 2>&1 ||
    fail "animview $* exited $?: $(tail -5 "$WORK/$run/$name.txt")"
}
pixels() { convert-im6.q16 "$1" rgba:- | md5sum; }
# Pixels that are not the background colour.
drawn() { convert-im6.q16 "$1" -fill black -opaque 'srgb(48,56,72)' -fill white +opaque black -format '%[fx:mean*w*h]' info:; }

for run in a b; do
  draw $run wave_0 render --time=0
  draw $run wave_025 render --time=0.25
  draw $run wave_05 render --time=0.5
  draw $run idle_0 render --track=idle --time=0
  draw $run idle_05 render --track=idle --time=0.5
  draw $run amv_12 amv --count=12 --anim=0 --frame=0
done

grep -q '^wave at 0.250 s: 2 patches drawn' "$WORK/a/wave_025.txt" || fail "render: $(cat "$WORK/a/wave_025.txt")"
grep -q '^12 instances of animation 0 frame 0: 48 vertices in 1 batches' "$WORK/a/amv_12.txt" ||
  fail "amv: $(cat "$WORK/a/amv_12.txt")"
cmp -s "$WORK/a/idle_0.png" "$WORK/a/idle_05.png" && fail "the idle body did not move between 0 and 0.5 s"
for name in wave_0 wave_025 wave_05 idle_0 idle_05 amv_12; do
  f="$WORK/a/$name.png"
  cmp -s "$f" "$WORK/b/$name.png" || fail "$name differs between two runs"
  n=$(drawn "$f")
  awk -v n="$n" 'BEGIN { exit !(n > 1000) }' || fail "$name: only $n pixels drawn"
  if [ "${QK_ANIMVIEW_UPDATE_GOLDEN:-0}" = 1 ]; then
    cp "$f" "$GOLDEN/animview_$name.png"
  else
    [ "$(pixels "$f")" = "$(pixels "$GOLDEN/animview_$name.png")" ] || fail "$name differs from the golden picture"
  fi
done

# Refused: a time out of range, an unknown option, a root without the files.
"$ANIMVIEW" render "$DATA" --time=-1 --out="$WORK/x.png" > /dev/null 2>&1 && fail "a negative time was taken"
"$ANIMVIEW" amv "$DATA" --bogus=1 --out="$WORK/x.png" > /dev/null 2>&1 && fail "an unknown option was taken"
"$ANIMVIEW" render "$WORK/missing" --out="$WORK/x.png" > "$WORK/missing.txt" 2>&1 && fail "a missing root drew"
[ ! -e "$WORK/x.png" ] || fail "a refused run wrote a picture"
echo "ok"
