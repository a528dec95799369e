#!/bin/bash
# The club's happy hour in the real qk program, against the project's local
# online server and its scripted dance-floor service. The scenario's happy
# hour starts at a time of day the console's clock reaches while the
# recording stands on the floor's home (the fixed-step clock reads a little
# past 00:01:00 at its first frame, a second every 60 frames), on a host
# whose time zone is nine hours east of the clock's zero (the console's
# clock has none: the host's must not move it). The club comes in with the
# music heard from outside it (its mix) and the murmur of its crowd, which
# fills the mix's quiet moments from then on. Before the start the
# happy-hours banner counts down and the world map glows in its everyday
# colours, Step One's title in the song banner; from it on the club
# plays its happy-hour ambiance, the map turns to the happy-hour colours
# crossed by the waves and the banner's countdown gives way to the happy
# hour's own line. The ticker carries the scenario's world figures
# (its dancers by country, the stars won while away) and, composed anew in
# the happy hour, the happy hour's message. Two runs (where two_runs holds:
# the release build), each with a server of its own: the same frames and
# digests; reference pictures before and during the happy hour.
#
# usage: QkDanceFloorHappyHour.sh QK BUNDLEPACK REMOTE_SCRIPT SERVER_SCRIPT DEFAULT_DATA GOLDEN_DIR WORKDIR [KEEP]
# With KEEP set, the chosen frames are copied into GOLDEN_DIR instead of compared.
set -u
QK=$1 BUNDLEPACK=$2 REMOTE_SCRIPT=$3 SERVER=$4 DEFAULT_DATA=$5 GOLDEN=$6 WORK=$7 KEEP=${8:-}
FRAMES=2400
# The happy hour starts at 00:01:15 console time, a little before frame 900.
HAPPY_HOUR=75
export TZ=JST-9

. "$(dirname "${BASH_SOURCE[0]}")/QkTestLib.sh"

disc_with_logos "$DEFAULT_DATA" "$WORK"
SONG=$(song_id StepOne 5) || fail "no song id"
cat > "$WORK/scenario.json" <<JSON
{"happyhour": $HAPPY_HOUR, "happyhour_duration": 3600,
 "songs": [{"id": $SONG, "start": 68, "end": 84, "requestPlaylistTime": 400, "display_next_song_time": 10}],
 "world": {"countries": [[33, 12], [44, 7]], "stars_week": [[44, 321]], "weekly_stars": 4321,
           "total_stars": 98765, "next_bb": 10},
 "peers": [{"name": "Ann", "avatar": 3, "country": 33, "onlinescore": 500},
           {"name": "Bob", "avatar": 4, "country": 44, "onlinescore": 400}]}
JSON
# club_home_taps: A leaves the strap, 2 the title; the pointer presses the
# floor button (right of "Dance"), then leaves the screen; right and A
# answer Yes to the dancer-card question; the floor's home follows.
club_home_taps() {
  printf '%s\n' 'rate 200 60' 'frame 0: remote 0 connect; remote 0 battery 3' 'frame 100: remote 0 press A' \
    'frame 102: remote 0 release A' 'frame 300: remote 0 tap 2'
  click 420 0.656 0.75
  printf '%s\n' 'frame 480: remote 0 pointer 0 3 1.5' 'frame 600: remote 0 tap RIGHT' 'frame 620: remote 0 tap A'
}
{ club_home_taps; printf 'end %s\n' $FRAMES; } > "$WORK/dance.txt"
"$REMOTE_SCRIPT" "$WORK/dance.txt" "$WORK/dance.qkrr" > /dev/null || fail "qk_remote_script"
floor_runs_twice

runs=(one)
two_runs && runs+=(two)
for run in "${runs[@]}"; do
  L=$WORK/$run.log
  # The club starts in its everyday ambiance; the happy hour's comes in the
  # second the console's clock reaches the scenario's start, and the ticker
  # composed after it is the happy hour's.
  steps=('flow: screen GVX_Background activated' 'GVX: outside-the-club mix on' 'GVX: crowd sound on'
         "GVX: club ambiance 'default'"
         'GVX: ticker with'
         'flow: screen GVX_Home activated' 'digest frame 800 ' "GVX: club ambiance 'happyhours'"
         'digest frame 900 ' 'GVX: ticker with')
  in_order "$L" "${steps[@]}" > /dev/null || fail "$run: the club's happy hour broke at: $(in_order "$L" "${steps[@]}")"
  [ "$(grep -c "GVX: club ambiance" "$L")" = 2 ] || fail "$run: $(grep 'GVX: club ambiance' "$L" | tr '\n' ' ')"
  ! grep -q 'GVX: crowd sound off' "$L" || fail "$run: the crowd stopped with no song video"
  ! grep -q 'GVX: loading failed' "$L" || fail "$run: $(grep 'GVX: loading failed' "$L")"
  ! grep -q 'dummy-' "$L" "$WORK/$run/requests.log" || fail "$run: a credential was printed"
done
# The song selection's menu music has silent moments; from a second after
# the club comes in (frame 480) to the run's end the crowd leaves none (no
# 50 ms of the mix below an RMS of 100).
python3 - "$WORK/one.wav" <<'PY' || fail "the crowd is not heard in the club"
import math, struct, sys, wave
w = wave.open(sys.argv[1])
rate, channels = w.getframerate(), w.getnchannels()
raw = w.readframes(w.getnframes())
left = struct.unpack('<%dh' % (len(raw) // 2), raw)[0::channels]
window = rate // 20
def quiet(t0, t1):
    out = []
    for i in range(int(t0 * rate), int(t1 * rate) - window, window):
        part = left[i:i + window]
        if math.sqrt(sum(x * x for x in part) / window) < 100:
            out.append(round(i / rate, 2))
    return out
assert quiet(2, 8), "the menu music before the club has no silent moment to compare with"
silent = quiet(9, len(left) / rate)
assert not silent, "silent moments in the club at %s s" % silent[:10]
PY
if two_runs; then
  cmp -s "$WORK/one.wav" "$WORK/two.wav" || fail "the two runs' mixes differ"
  same_frames "$WORK/frames_one" "$WORK/frames_two"
  diff <(grep '^digest frame' "$WORK/one.log") <(grep '^digest frame' "$WORK/two.log") > /dev/null ||
    fail "the two runs' digests differ"
fi

for frame in 000800 001000 001560 002400; do
  if [ -n "$KEEP" ]; then
    cp "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_happy_hour_$frame.png"
  else
    matches_reference "$WORK/frames_one/frame_$frame.png" "$GOLDEN/dance_floor_happy_hour_$frame.png" ||
      fail "frame $frame differs from $GOLDEN/dance_floor_happy_hour_$frame.png (see $WORK/frames_one)"
  fi
done
echo "dance floor happy hour: the club's colours, ambiance, crowd, banner and ticker: OK"
