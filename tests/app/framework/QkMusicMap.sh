#!/bin/bash
# The music demo map of the default data (world/demo/music.isc), heard in the
# real qk program: its music box's effect controller asks for the box's
# music tree as the map starts, and its "mood" input turns to 1 at frame 300
# (--map-music-input). What the mix written by
# --audio-out must hold, read by the dominant tone of each 20 ms window:
# the 440 Hz intro, then the 220 Hz and 330 Hz parts in turn, each about
# half a second and following one another without a gap, then from the
# first part end after the input only the 660 Hz part. The log names each
# part as it starts, in the same order. Two runs (where two_runs holds: the
# release build) give the same bytes and the same "music" digest.
#
# usage: QkMusicMap.sh QK BUNDLEPACK DEFAULT_DATA WORKDIR
set -u
QK=$1 BUNDLEPACK=$2 DEFAULT_DATA=$3 WORK=$4
MAP=world/demo/music.isc

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/data"
pack_disc "$DEFAULT_DATA" "$WORK/data"

run() { # NAME
  mkdir -p "$WORK/save_$1"
  "$QK" --nologos --data "$WORK/data" --save-dir "$WORK/save_$1" --headless --frames 480 --verbose \
    --map "$MAP" --map-music-input mood=1@300 --audio-out "$WORK/$1.wav" --digest-every 60 > "$WORK/$1.log" 2>&1
}
run one & pid_one=$!
if two_runs; then
  run two & pid_two=$!
fi
wait $pid_one || fail "qk exited on the first run (log: $WORK/one.log)"
if two_runs; then
  wait $pid_two || fail "qk exited on the second run (log: $WORK/two.log)"
fi

grep -qF "Start map: music input mood set to 1 at frame 300" "$WORK/one.log" || fail "the input was not sent"
parts=$(grep -o "music: metronome 0 plays part [0-9]* 'world/demo/music/[a-z]*.wav'" "$WORK/one.log" |
  sed "s/.*music\/\([a-z]*\).wav'/\1/" | tr '\n' ' ')
# The intro, low and mid in turn until the input, then high to the end.
echo "$parts" | grep -qE '^intro (low mid )+(low )?(high )+$' || fail "the parts started in the wrong order: $parts"

python3 - "$WORK/one.wav" <<'PY' || fail "the music is not heard as the tree orders it"
import array, math, sys, wave
w = wave.open(sys.argv[1])
rate = w.getframerate()
left = array.array('h', w.readframes(w.getnframes()))[::w.getnchannels()]
tones = [220, 330, 440, 660]
step = rate // 50
def power(block, f):
    k = 2 * math.cos(2 * math.pi * f / rate)
    a = b = 0.0
    for x in block:
        a, b = x + k * a - b, a
    return a * a + b * b - k * a * b
runs = []
for at in range(0, len(left) - step, step):
    block = left[at:at + step]
    if max(abs(v) for v in block) < 2000:
        tone = 0
    else:
        tone = max(tones, key=lambda f: power(block, f))
    if runs and runs[-1][0] == tone:
        runs[-1][1] += 1
    else:
        runs.append([tone, 1])
print("tone runs (Hz, 20 ms windows):", runs)
# Silence until the map asks, then the intro. A window astride two parts
# may read as another tone: single windows are dropped and the runs they
# split joined again (the high part's repeats make one run).
heard = []
for t, n in (r for r in runs if r[1] > 1):
    if heard and heard[-1][0] == t:
        heard[-1][1] += n
    else:
        heard.append([t, n])
assert heard[0][0] == 0, "sound before the music"
tonesHeard = [t for t, _ in heard[1:]]
calm = tonesHeard[:tonesHeard.index(660)] if 660 in tonesHeard else tonesHeard
assert len(calm) >= 7 and calm[0] == 440 and all(t == (220 if i % 2 else 330) for i, t in enumerate(calm[1:], 1)), tonesHeard
for t, n in heard[1:-1]:
    assert 23 <= n <= 27, "a part of %d windows" % n
assert tonesHeard[-1] == 660 and heard[-1][1] >= 25, "the high part does not hold to the end"
assert 0 not in tonesHeard, "a silent gap between parts"
PY
if two_runs; then
  cmp -s "$WORK/one.wav" "$WORK/two.wav" || fail "two runs sound different"
  [ "$(grep '^digest' "$WORK/one.log")" = "$(grep '^digest' "$WORK/two.log")" ] || fail "two runs digest differently"
fi
grep '^digest frame 120 ' "$WORK/one.log" | grep -q ' music [0-9a-f]\{16\}' || fail "no music stream on the digest line"
m120=$(grep '^digest frame 120 ' "$WORK/one.log" | grep -o ' music [0-9a-f]*')
m420=$(grep '^digest frame 420 ' "$WORK/one.log" | grep -o ' music [0-9a-f]*')
[ "$m120" != "$m420" ] || fail "the music stream does not follow the parts"
echo "ok"
