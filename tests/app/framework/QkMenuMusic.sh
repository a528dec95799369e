#!/bin/bash
# The game's first screen in the real qk program on the default data: the
# menu pictures' defaults and the song cover settle, and once the strap is left the main menu's
# title screen enters and asks for the start page's music (a tone on every beat at 120 beats per minute, 8 beats
# looping). The mix is silent before that moment and plays the beats from
# then on, across the loops; a second run (where two_runs holds: the release
# build) gives the same bytes.
#
# usage: QkMenuMusic.sh QK BUNDLEPACK REMOTE_SCRIPT DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 DEFAULT_DATA=$4 WORK=$5

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 3' 'frame 100: remote 0 press A' \
  'frame 102: remote 0 release A' 'end 900' > "$WORK/press.txt"
"$REMOTE_SCRIPT" "$WORK/press.txt" "$WORK/press.qkrr" > /dev/null || fail "qk_remote_script"
run_menu() { # WAV LOG
  rm -rf "$WORK/save" && mkdir -p "$WORK/save"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save" --headless --frames 900 --replay "$WORK/press.qkrr" --verbose \
    --digest-every 300 --audio-out "$1" > "$2" 2>&1 || fail "qk exited (log: $2)"
}
run_menu "$WORK/a.wav" "$WORK/run.log"

# The boot also waits for the cover widgets factory: the configuration's
# eight covers are prepared with their elements (the shop cover's picture
# among them).
grep -qF "cover widgets: ready, 8 of 8 covers prepared, 19 element archives" "$WORK/run.log" ||
  fail "the cover widgets were not prepared: $(grep -i 'cover widgets\|error' "$WORK/run.log" | head -5)"
grep -qF "cover widgets: type 1 from 'world/ui/covers/cover_song.act' prepared" "$WORK/run.log" ||
  fail "the song cover is not listed as prepared"
grep "^digest frame 300 " "$WORK/run.log" | grep -q " covers [0-9a-f]\{16\}" || fail "no covers stream on the digest line"

grep -qF "menu assets: ready, 5 caches, 5 default pictures settled" "$WORK/run.log" ||
  fail "the menu pictures never settled: $(grep -i 'menu assets\|error' "$WORK/run.log" | head -5)"
line=$(grep -o "menu music: 'music_startpage' from beat 0 for 8 beats at [0-9.]* s" "$WORK/run.log" | head -1)
[ -n "$line" ] || fail "the title screen asked for no start page music: $(grep -i 'music\|error' "$WORK/run.log" | head -10)"
[ "$(grep -c "menu music: 'music_startpage'" "$WORK/run.log")" = 1 ] || fail "the start page music was asked for twice"
at=$(echo "$line" | sed 's/.* at \([0-9.]*\) s/\1/')

python3 - "$WORK/a.wav" "$at" "$(dirname "${BASH_SOURCE[0]}")" <<'PY' || fail "the start page music is not heard as it should be"
import sys
sys.path.insert(0, sys.argv[3])
from wav_onsets import read_onsets
rate, left, onsets = read_onsets(sys.argv[1])
entered = float(sys.argv[2])
before = max((abs(v) for v in left[:int(entered * rate)]), default=0)
gaps = [b - a for a, b in zip(onsets, onsets[1:])]
print("entered at", entered, "s; loudest before:", before, "; onsets (s):", [round(o / rate, 3) for o in onsets])
# Silent until the screen asks, the first beat right after it, then one beat
# every half second across three passes of the 8-beat loop.
ok = before < 64 and onsets and 0 <= onsets[0] / rate - entered < 0.25
ok = ok and len(onsets) >= 20 and all(abs(g - rate // 2) <= rate // 200 for g in gaps)
sys.exit(0 if ok else 1)
PY
if two_runs; then
  run_menu "$WORK/b.wav" "$WORK/run2.log"
  cmp -s "$WORK/a.wav" "$WORK/b.wav" || fail "two runs sound different"
  [ "$(grep '^digest' "$WORK/run.log")" = "$(grep '^digest' "$WORK/run2.log")" ] || fail "two runs digest differently"
fi
echo "ok"
