#!/bin/bash
# The editor mode in the real qk program on the default data: the demo map
# loads, its gameplay score gets ready once the strap is left and its click
# track (a click every half beat-second, 120 beats per minute) is heard in
# the mix, with no music file refused or given up on; a second run of the
# same recording (where two_runs holds: the release build) gives the same
# sound and the same digests.
#
# usage: QkEditorMusic.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 WORK=$5

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
mkdir -p "$WORK/save"

# A press leaves the strap; the game manager (and the editor's score) runs from there.
printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 3' 'frame 100: remote 0 press A' \
  'frame 102: remote 0 release A' 'end 480' > "$WORK/press.txt"
"$REMOTE_SCRIPT" "$WORK/press.txt" "$WORK/press.qkrr" > /dev/null || fail "qk_remote_script"
run_editor() { # WAV LOG
  rm -rf "$WORK/save" && mkdir -p "$WORK/save"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --frames 480 --replay "$WORK/press.qkrr" \
    --editor=1 --map world/demo/editor/editor.isc --verbose --digest-every 60 --audio-out "$1" > "$2" 2>&1 ||
    fail "qk exited (log: $2)"
}
run_editor "$WORK/a.wav" "$WORK/run.log"

for line in "editor: score 1, block 0: 9 bricks over 48 beats" "editor: music started"; do
  grep -qF "$line" "$WORK/run.log" || fail "no '$line' in the log: $(grep -i 'editor\|error' "$WORK/run.log" | head -10)"
done
! grep -q "MusicTrack.*\(refused\|did not load\|cannot be streamed\)" "$WORK/run.log" ||
  fail "the music track was not played: $(grep 'MusicTrack' "$WORK/run.log" | head -3)"

# The clicks: 1 kHz bursts, one every half second from the first on.
python3 - "$WORK/a.wav" "$(dirname "${BASH_SOURCE[0]}")" <<'PY' || fail "the click track is not in the mix"
import sys
sys.path.insert(0, sys.argv[2])
from wav_onsets import read_onsets
rate, left, onsets = read_onsets(sys.argv[1])
gaps = [b - a for a, b in zip(onsets, onsets[1:])]
print("onsets (s):", [round(o / rate, 3) for o in onsets])
ok = len(onsets) >= 8 and all(abs(g - rate // 2) <= rate // 100 for g in gaps)
sys.exit(0 if ok else 1)
PY
digests() { grep -i 'digest' "$1"; }
[ -n "$(digests "$WORK/run.log")" ] || fail "no digest lines in the log"
if two_runs; then
  run_editor "$WORK/b.wav" "$WORK/run2.log"
  cmp -s "$WORK/a.wav" "$WORK/b.wav" || fail "two runs of the same recording sound different"
  diff <(digests "$WORK/run.log") <(digests "$WORK/run2.log") > /dev/null || fail "two runs give other digests"
fi
echo "ok"
