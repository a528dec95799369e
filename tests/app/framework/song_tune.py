"""The first song's tune in a mix written by qk --audio-out, for the program
tests that play it.

    python3 song_tune.py MIX.wav MUSIC_SOURCE REPLAY_SOURCE

MUSIC_SOURCE is the song's music track source (its beat map: "markersEvery"
and "endBeat"); REPLAY_SOURCE the replay script the run took, whose line
"# song-start-frame F" names the recording frame whose time the song's first
beat sounds at. Other music may sound before the song (a menu's, fading out
under its first beats, which then make no onset of their own) and after it
(the recap's): the song is the first onset within a frame of its beat grid
from F/60 s, no more than four beats in, and the beats after it. Checks an onset at every marker of the beat map, the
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
    grid = [named / 60.0 + n * spacing for n in range(beats)]

    # A beat that sounds while the menu music's fade still does (loud in the
    # fifth of a second before it, the frame it may come early left out)
    # makes no onset of its own: such beats may open the song, a few at most;
    # every later one must be heard.
    def masked(t):
        part = left[max(int((t - 0.2 - 1.0 / 60) * rate), 0):int((t - 1.0 / 60) * rate)]
        return any(abs(v) > 3000 for v in part)

    hidden = 0
    while hidden < len(grid) and masked(grid[hidden]):
        hidden += 1
    if hidden > 4:
        return "the song's first %d beats are drowned by other music" % hidden
    near = [o for o in onsets if abs(o / rate - grid[hidden]) <= 1.0 / 60]
    if not near:
        return "no onset at %.3f s, where the replay puts the song's beat %d (first beat at frame %d); onsets at %s" % (
            grid[hidden], hidden, named, [round(o / rate, 3) for o in onsets[:40]])
    first = near[0]
    song = [o for o in onsets if o >= first and o - first < (beats - hidden) * spacing * rate - rate // 10]
    print("song from %.3f s (%d beats under other music), onsets (s from it):" % (first / rate, hidden),
          [round((o - first) / rate, 3) for o in song])
    if len(song) != beats - hidden:
        return "%d onsets in the song, expected %d" % (len(song), beats - hidden)
    for k, o in enumerate(song):
        if abs((o - first) - k * spacing * rate) > rate // 200:
            return "onset %d at %.4f s, the marker at %.4f s" % (hidden + k, (o - first) / rate, k * spacing)
    for k, o in enumerate(song):
        n = hidden + k
        want = 440 if n % 4 == 0 else 880
        if abs(pitch(left, rate, o) - want) > 60:
            return "beat %d sounds at %.0f Hz, expected %d" % (n, pitch(left, rate, o), want)
    return None


if __name__ == "__main__":
    fault = check(*sys.argv[1:4])
    if fault:
        sys.exit(fault)
