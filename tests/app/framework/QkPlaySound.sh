#!/bin/bash
# A memory-resident sound started through the engine is heard: a sine cooked
# by aulocook and played with --play-sound reaches the mix written by
# --audio-out at its frequency and level, changes the audio digest, and two
# runs (where two_runs holds: the release build) give the same bytes. A file
# that is no sound is said and not played.
#
# usage: QkPlaySound.sh QK BUNDLEPACK AULOCOOK WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 AULOCOOK=$3 WORK=$4

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/source/enginedata" "$WORK/data/sound" "$WORK/save"
echo "packed for the sound playing test" > "$WORK/source/enginedata/readme.txt"
pack_disc "$WORK/source" "$WORK/data"
sox -n -r 32000 -b 16 -c 1 "$WORK/beep.wav" synth 0.5 sine 440 vol 0.5 || fail "sox"
"$AULOCOOK" adpcm "$WORK/beep.wav" "$WORK/data/sound/beep.aulo" || fail "aulocook"
echo "not a sound" > "$WORK/data/sound/bad.aulo"
RUN=("$QK" --nologos --headless --data "$WORK/data" --save-dir "$WORK/save" --frames 120 --digest-every 60)

"${RUN[@]}" --audio-out "$WORK/silent.wav" > "$WORK/silent.txt" 2> "$WORK/silent.err" || fail "silent run exited $?"
runs=(1)
two_runs && runs+=(2)
for i in "${runs[@]}"; do
  "${RUN[@]}" --audio-out "$WORK/a$i.wav" --play-sound sound/beep.aulo > "$WORK/run$i.txt" 2> "$WORK/run$i.err" ||
    fail "run $i exited $?: $(cat "$WORK/run$i.err")"
done
if two_runs; then
  cmp -s "$WORK/a1.wav" "$WORK/a2.wav" || fail "the two runs wrote different bytes"
fi
# The mono sine, centred: 0.5 x sqrt(1/2) at its peak, on both sides, all
# the run long (it loops).
sox "$WORK/a1.wav" "$WORK/left.wav" remix 1 || fail "sox remix"
peak=$(sox "$WORK/left.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
freq=$(sox "$WORK/left.wav" -n stat 2>&1 | awk '/Rough   frequency/ {print $3}')
awk -v p="$peak" 'BEGIN { exit !(p > 0.34 && p < 0.37) }' || fail "peak $peak"
awk -v f="$freq" 'BEGIN { exit !(f > 430 && f < 450) }' || fail "frequency $freq"
sox "$WORK/a1.wav" "$WORK/end.wav" trim 1.8 0.2 remix 2 || fail "sox trim"
rms=$(sox "$WORK/end.wav" -n stat 2>&1 | awk '/RMS     amplitude/ {print $3}')
awk -v r="$rms" 'BEGIN { exit !(r > 0.2) }' || fail "the end of the run is quiet: rms $rms"
silent=$(grep '^digest frame 120' "$WORK/silent.txt" | grep -o 'audio [0-9a-f]*')
heard=$(grep '^digest frame 120' "$WORK/run1.txt" | grep -o 'audio [0-9a-f]*')
[ -n "$heard" ] && [ "$heard" != "$silent" ] || fail "the sound does not show in the audio digest: '$heard' '$silent'"
if two_runs; then
  [ "$(grep '^digest' "$WORK/run1.txt")" = "$(grep '^digest' "$WORK/run2.txt")" ] || fail "digests differ"
fi

"${RUN[@]}" --play-sound sound/bad.aulo > "$WORK/bad.txt" 2> "$WORK/bad.err" || fail "a bad sound stopped qk"
grep -q 'sound/bad.aulo' "$WORK/bad.err" || fail "the bad sound is not named: $(cat "$WORK/bad.err")"
bad=$(grep '^digest frame 120' "$WORK/bad.txt" | grep -o 'audio [0-9a-f]*')
[ "$bad" = "$silent" ] || fail "a bad sound changed the mix"
echo "ok"
