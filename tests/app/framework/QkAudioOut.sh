#!/bin/bash
# The mix of a headless qk run written with --audio-out: a 32 kHz stereo
# 16-bit WAV of exactly the console time that passed, the same bytes and the
# same digests in two runs (where two_runs holds: the release build); a file
# that cannot be created stops qk with its name.
#
# usage: QkAudioOut.sh QK BUNDLEPACK WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 WORK=$3

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/source/enginedata" "$WORK/data" "$WORK/save"
echo "packed for the audio output test" > "$WORK/source/enginedata/readme.txt"
pack_disc "$WORK/source" "$WORK/data"
RUN=("$QK" --nologos --headless --data "$WORK/data" --save-dir "$WORK/save")

runs=(1)
two_runs && runs+=(2)
for i in "${runs[@]}"; do
  "${RUN[@]}" --frames 120 --audio-out "$WORK/a$i.wav" --digest-every 60 > "$WORK/run$i.txt" 2> "$WORK/run$i.err" ||
    fail "run $i exited $?: $(cat "$WORK/run$i.err")"
done
# 120 frames at 60 Hz are 2 s of console time: 64000 sample frames at 32 kHz.
[ "$(soxi -r "$WORK/a1.wav")" = 32000 ] || fail "rate: $(soxi "$WORK/a1.wav")"
[ "$(soxi -c "$WORK/a1.wav")" = 2 ] || fail "channels: $(soxi "$WORK/a1.wav")"
[ "$(soxi -b "$WORK/a1.wav")" = 16 ] || fail "bits: $(soxi "$WORK/a1.wav")"
[ "$(soxi -s "$WORK/a1.wav")" = 64000 ] || fail "sample frames: $(soxi -s "$WORK/a1.wav")"
d1=$(grep '^digest frame' "$WORK/run1.txt")
[ "$(echo "$d1" | grep -c ' audio ')" -eq 2 ] || fail "the digest has no audio stream: $d1"
if two_runs; then
  cmp -s "$WORK/a1.wav" "$WORK/a2.wav" || fail "the two runs wrote different bytes"
  d2=$(grep '^digest frame' "$WORK/run2.txt")
  [ "$d1" = "$d2" ] || fail "digests differ:
$d1
---
$d2"
fi

"${RUN[@]}" --frames 5 --audio-out "$WORK/missing/a.wav" > /dev/null 2> "$WORK/bad.err" && fail "an uncreatable WAV was accepted"
grep -q "$WORK/missing/a.wav" "$WORK/bad.err" || fail "the error does not name the file: $(cat "$WORK/bad.err")"
echo "ok"
