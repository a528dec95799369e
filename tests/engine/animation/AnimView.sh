#!/bin/bash
# animview on the default data: the demo character waving at 0, 0.25 and
# 0.5 s (its arm raised and bent at 0.25 s), idling at 0 and 0.5 s (its body risen), twelve instances of a
# baked-mesh frame, and the default data's animation tree (locomotion.bt)
# eight frames into its fade from idle to the wave, each picture equal to the golden one beside this script
# and the same on a second run. The character and the instances are drawn
# (pixels other than the background), and bad options are refused.
#
# usage: AnimView.sh ANIMVIEW DEFAULT_DATA WORKDIR
# QK_ANIMVIEW_UPDATE_GOLDEN=1 writes the goldens from this run instead.
set -u
ANIMVIEW=$1 DATA=$2 WORK=$3
GOLDEN="$(dirname "${BASH_SOURCE[0]}")/golden"
. "$(dirname "${BASH_SOURCE[0]}")/../../app/framework/QkTestLib.sh"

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
  draw $run tree_fade tree --tree="$DATA/cache/qan_cooked/wii/world/demo/locomotion.bt.ckd" --node=Locomotion \
    --frames=38 --input=walk:1@30
done

grep -q '^wave at 0.250 s: 2 patches drawn' "$WORK/a/wave_025.txt" || fail "render: $(cat "$WORK/a/wave_025.txt")"
grep -q '^12 instances of animation 0 frame 0: 48 vertices in 1 batches' "$WORK/a/amv_12.txt" ||
  fail "amv: $(cat "$WORK/a/amv_12.txt")"
cmp -s "$WORK/a/idle_0.png" "$WORK/a/idle_05.png" && fail "the idle body did not move between 0 and 0.5 s"
cmp -s "$WORK/a/wave_0.png" "$WORK/a/wave_025.png" && fail "the arm did not move between 0 and 0.25 s"
# The tree: idle from frame 0, the wave starting on frame 30 with a 6-frame
# cross-fade asked once and the choice's fade moving to the wave over 15
# frames (the wave's patches shown once it weighs more).
grep -q '^frame 0: blend -1, idle@0 x1.00$' "$WORK/a/tree_fade.txt" || fail "tree start: $(head -3 "$WORK/a/tree_fade.txt")"
grep -q '^frame 30: blend 6, idle@30 x0.93, wave@0 x0.07$' "$WORK/a/tree_fade.txt" ||
  fail "tree switch: $(sed -n 30,32p "$WORK/a/tree_fade.txt")"
grep -q '^frame 31: blend -1, ' "$WORK/a/tree_fade.txt" || fail "tree after the switch: $(sed -n 32p "$WORK/a/tree_fade.txt")"
grep -q '^Locomotion after 38 frames: 2 patches drawn' "$WORK/a/tree_fade.txt" ||
  fail "tree: $(tail -2 "$WORK/a/tree_fade.txt")"
cmp -s "$WORK/a/tree_fade.png" "$WORK/a/idle_05.png" && fail "the tree's picture is the idle one"
for name in wave_0 wave_025 wave_05 idle_0 idle_05 amv_12 tree_fade; do
  f="$WORK/a/$name.png"
  cmp -s "$f" "$WORK/b/$name.png" || fail "$name differs between two runs"
  n=$(drawn "$f")
  awk -v n="$n" 'BEGIN { exit !(n > 1000) }' || fail "$name: only $n pixels drawn"
  if [ "${QK_ANIMVIEW_UPDATE_GOLDEN:-0}" = 1 ]; then
    cp "$f" "$GOLDEN/animview_$name.png"
  else
    matches_reference "$f" "$GOLDEN/animview_$name.png" || fail "$name differs from the golden picture"
  fi
done

# Refused: a time out of range, an unknown option, a root without the files.
"$ANIMVIEW" render "$DATA" --time=-1 --out="$WORK/x.png" > /dev/null 2>&1 && fail "a negative time was taken"
"$ANIMVIEW" amv "$DATA" --bogus=1 --out="$WORK/x.png" > /dev/null 2>&1 && fail "an unknown option was taken"
"$ANIMVIEW" render "$WORK/missing" --out="$WORK/x.png" > "$WORK/missing.txt" 2>&1 && fail "a missing root drew"
"$ANIMVIEW" tree "$DATA" --tree="$WORK/missing.bt" --node=Locomotion --out="$WORK/x.png" > /dev/null 2>&1 &&
  fail "a missing tree drew"
"$ANIMVIEW" tree "$DATA" --tree="$DATA/cache/qan_cooked/wii/world/demo/locomotion.bt.ckd" --node=Nobody \
  --out="$WORK/x.png" > /dev/null 2>&1 && fail "a missing node drew"
[ ! -e "$WORK/x.png" ] || fail "a refused run wrote a picture"
echo "ok"
