#!/bin/bash
# A headless qk brings the audio engine up through the sound adapter: the
# adapter updates every frame, the engine's callback runs every audio frame
# and the streaming thread runs. With --nosound the voice library goes down
# after start-up (no more callbacks) while the streaming thread stays.
#
# usage: QkSound.sh QK BUNDLEPACK WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 WORK=$3

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/source/enginedata" "$WORK/data" "$WORK/save"
echo "packed for the sound test" > "$WORK/source/enginedata/readme.txt"
pack_disc "$WORK/source" "$WORK/data"
RUN=("$QK" --nologos --headless --verbose --data "$WORK/data" --save-dir "$WORK/save" --frames 120)

"${RUN[@]}" > "$WORK/sound.txt" 2>&1 || fail "qk exited $?: $(tail -5 "$WORK/sound.txt")"
line=$(grep '^SoundAdapter exit:' "$WORK/sound.txt") || fail "no sound activity line"
# 120 frames at 60 Hz are 2 s: 666 whole audio frames of 3 ms.
[[ "$line" =~ ^SoundAdapter\ exit:\ 120\ updates,\ streaming\ thread\ running\ after\ [1-9][0-9]*\ passes,\ 666\ audio\ callbacks$ ]] ||
  fail "unexpected activity: $line"

"${RUN[@]}" --nosound > "$WORK/nosound.txt" 2>&1 || fail "qk --nosound exited $?: $(tail -5 "$WORK/nosound.txt")"
line=$(grep '^SoundAdapter exit:' "$WORK/nosound.txt") || fail "no sound activity line with --nosound"
[[ "$line" =~ streaming\ thread\ running.*\ 0\ audio\ callbacks$ ]] || fail "unexpected activity with --nosound: $line"
grep -q 'step noSound' "$WORK/nosound.txt" || fail "the silent start did not run"
echo "ok"
