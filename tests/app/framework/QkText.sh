#!/bin/bash
# The text line of the real qk program on the default data (--text in the
# default font, --text-effect with a preset of the text manager): once the
# strap has gone (A pressed at frame 100), the line shows at the bottom of
# the frame and in the picture digest; a still line draws the same picture
# every frame, a bouncing one moves; an unknown preset is reported. A long
# text with markup wraps into lines above the bottom one and shows its
# coloured word; the same text as plain text shows the markup as typed.
#
# usage: QkText.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 WORK=$5
CONVERT=convert-im6.q16

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/data"
pack_disc "$DEFAULT_DATA" "$WORK/data"
cp -r "$DEFAULT_DATA/logos" "$WORK/data/" || fail "no strap pictures in the default data"
printf 'rate 200 60\nframe 0: remote 0 connect; remote 0 battery 3\nframe 100: remote 0 press A\nframe 102: remote 0 release A\nend 300\n' \
  > "$WORK/press.txt"
"$REMOTE_SCRIPT" "$WORK/press.txt" "$WORK/press.qkrr" > /dev/null || fail "qk_remote_script"

run() { # NAME [qk options...]
  local name=$1
  shift
  mkdir -p "$WORK/save_$name" "$WORK/frames_$name"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$name" --headless --frames 260 --replay "$WORK/press.qkrr" \
    --digest-every 10 --screenshot-every 10 "$WORK/frames_$name" "$@" > "$WORK/$name.log" 2>&1
}
run none & pid_none=$!
run still --text "Hello, QK! 0123456789" & pid_still=$!
run bounce --text "Hello, QK! 0123456789" --text-effect bounce & pid_bounce=$!
run unknown --frames 5 --text "Hello" --text-effect nosuchpreset & pid_unknown=$!
LONG="Every word of this line [C:FF4080FF]in blue[C:] keeps to the screen and wraps onto [s:1.5]further[S:] lines above the last"
run markup --text "$LONG" & pid_markup=$!
run plain --text-plain --text "$LONG" & pid_plain=$!
for name in none still bounce unknown markup plain; do
  eval "wait \$pid_$name" || fail "qk exited on the $name run (log: $WORK/$name.log)"
done

grep -q "no font-effect preset is named 'nosuchpreset'" "$WORK/unknown.log" || fail "the unknown preset is not reported"
video() { grep "^digest frame $2 " "$WORK/$1.log" | grep -o " video [0-9a-f]*" | awk '{ print $2 }'; }
# Mean brightness of the frame's bottom band, where the line is drawn.
band() { "$CONVERT" "$WORK/frames_$1/frame_000$2.png" -crop 640x80+0+330 +repage -colorspace Gray -format '%[fx:mean]' info:; }

[ "$(band none 250)" = "0" ] || fail "the frame without text is not black at the bottom"
awk -v m="$(band still 250)" 'BEGIN { exit !(m > 0.01) }' || fail "no text in the bottom band (mean $(band still 250))"
[ "$(video none 250)" != "$(video still 250)" ] || fail "the text does not change the picture digest"
cmp -s "$WORK/frames_still/frame_000250.png" "$WORK/frames_still/frame_000260.png" || fail "a still line changed"
cmp -s "$WORK/frames_bounce/frame_000250.png" "$WORK/frames_bounce/frame_000260.png" && fail "the bouncing line did not move"
cmp -s "$WORK/frames_still/frame_000250.png" "$WORK/frames_bounce/frame_000250.png" && fail "the effect changed nothing"
# Above the single line's band: the title's prompt alone for one line (as
# without text), more text once it wraps.
upper() { "$CONVERT" "$WORK/frames_$1/frame_000$2.png" -crop 640x70+0+260 +repage -colorspace Gray -format '%[fx:mean]' info:; }
# Blue over red of the text: the default colour is mostly red, the word blue.
blue() { "$CONVERT" "$WORK/frames_$1/frame_000$2.png" -crop 640x200+0+256 +repage -format '%[fx:mean.b/mean.r]' info:; }
[ "$(upper still 250)" = "$(upper none 250)" ] ||
  fail "a single line reaches above its band (mean $(upper still 250), $(upper none 250) without text)"
awk -v m="$(upper markup 250)" -v n="$(upper none 250)" 'BEGIN { exit !(m > n + 0.005) }' ||
  fail "the long text did not wrap upwards (mean $(upper markup 250), $(upper none 250) without text)"
awk -v a="$(blue markup 250)" -v b="$(blue plain 250)" 'BEGIN { exit !(a > b) }' \
  || fail "the blue word is not blue (blue $(blue markup 250), plain $(blue plain 250))"
cmp -s "$WORK/frames_markup/frame_000250.png" "$WORK/frames_plain/frame_000250.png" && fail "plain text drew the markup"
echo "text line: OK"
