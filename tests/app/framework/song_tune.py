"""The first song's tune in a mix written by qk --audio-out, for the program
tests that play it.

    python3 song_tune.py MIX.wav MUSIC_SOURCE REPLAY_SOURCE

MUSIC_SOURCE is the song's music track source (its beat map: "markersEvery"
and "endBeat"); REPLAY_SOURCE the replay script the run took, whose line
"# song-start-frame F" names the recording frame whose time the song's first
beat sounds at. Other music may sound before the song (a menu's) and after
it (the recap's): the song is the first onset within a frame of F/60 s and
the beats after it. Checks an onset at every marker of the beat map, the
bar's first beat low (440 Hz), the three others high (880 Hz). Exits non-zero
with the reason.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wav_onsets import read_onsets  # noqa: E402


def pitch(left, rate, at):
    """The tone's pitch from its zero crossings over its first 30 ms."""
    part = left[at:at + int(rate * 0.03)]
    crossings = sum(1 for a, b in zip(part, part[1:]) if (a < 0) != (b < 0))
    return crossings / 2 / 0.03


def check(mix, music_source, replay_source):
    rate, left, onsets = read_onsets(mix)
    source = open(music_source).read()
    every, _ = map(int, re.search(r"markersEvery (\d+) (\d+)", source).groups())
    beats = int(re.search(r"endBeat (\d+)", source).group(1))
    spacing = every / 48000.0  # the beat map's time
    named = int(re.search(r"song-start-frame (\d+)", open(replay_source).read()).group(1))
    near = [o for o in onsets if abs(o / rate - named / 60.0) <= 1.0 / 60]
    if not near:
        return "no onset at %.3f s, where the replay expects the song's first beat (frame %d); onsets at %s" % (
            named / 60.0, named, [round(o / rate, 3) for o in onsets[:40]])
    first = near[0]
    song = [o for o in onsets if o >= first and o - first < beats * spacing * rate - rate // 10]
    print("song from %.3f s, onsets (s from it):" % (first / rate), [round((o - first) / rate, 3) for o in song])
    if len(song) != beats:
        return "%d onsets in the song, expected %d" % (len(song), beats)
    for n, o in enumerate(song):
        if abs((o - first) - n * spacing * rate) > rate // 200:
            return "onset %d at %.4f s, the marker at %.4f s" % (n, (o - first) / rate, n * spacing)
    for n, o in enumerate(song):
        want = 440 if n % 4 == 0 else 880
        if abs(pitch(left, rate, o) - want) > 60:
            return "beat %d sounds at %.0f Hz, expected %d" % (n, pitch(left, rate, o), want)
    return None


if __name__ == "__main__":
    fault = check(*sys.argv[1:4])
    if fault:
        sys.exit(fault)
