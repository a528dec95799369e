"""The floor song's music in a mix written by qk --audio-out, against the
song's own audio, for the program tests that join a floor song under way.

    python3 floor_song_audio.py MIX.wav SONG.wav START_BEAT BEAT_SECONDS

SONG.wav is the song's own tune (the source its stream was cooked from);
START_BEAT the beat the song player started the music on, BEAT_SECONDS the
beat map's spacing. The song's own audio cut at that beat is what the mix
must carry from the moment the music resumed: each of its beats heard, in
order, at the cut's offsets from the first (within 5 ms) and at the cut's
pitch (within 60 Hz), and no beat of the song a beat before the first nor
after the cut's end, so the music started exactly there. Exits non-zero
with the reason.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from song_tune import pitch  # noqa: E402
from wav_onsets import read_onsets  # noqa: E402


def check(mix, song, start_beat, beat_seconds):
    rate, left, onsets = read_onsets(mix)
    song_rate, song_left, song_onsets = read_onsets(song)
    if song_rate != rate:
        return "the song's audio runs at %d Hz, the mix at %d Hz" % (song_rate, rate)
    start = int(round(start_beat * beat_seconds * rate))
    cut = [o - start for o in song_onsets if o >= start]
    if not cut:
        return "the song's own audio has no beat from beat %d" % start_beat
    if cut[0] > rate // 200:
        return "the song's own audio has no beat at beat %d" % start_beat
    cut_pitches = [pitch(song_left, rate, o + start) for o in cut]

    # The song's beats in the mix: the first onset at the cut's first pitch
    # that the whole cut follows.
    def follows(first):
        for offset, want in zip(cut, cut_pitches):
            near = [o for o in onsets if abs(o - first - offset) <= rate // 200]
            if not near or abs(pitch(left, rate, near[0]) - want) > 60:
                return False
        return True

    heard = [o for o in onsets if follows(o)]
    if not heard:
        return "the song's audio from beat %d (%d beats, pitches %s) is not in the mix; onsets at %s" % (
            start_beat, len(cut), [round(p) for p in cut_pitches[:8]], [round(o / rate, 3) for o in onsets[:60]])
    first = heard[0]
    spacing = int(beat_seconds * rate)

    # A song beat a beat before the first or after the cut's last one: the
    # music began later or earlier in the song than the position reached.
    def song_beat_near(at):
        near = [o for o in onsets if abs(o - at) <= rate // 60]
        return next((o for o in near if any(abs(pitch(left, rate, o) - p) <= 60 for p in set(cut_pitches))), None)

    before = song_beat_near(first - spacing)
    if before is not None:
        return "a beat of the song sounds at %.3f s, before beat %d: the music began earlier in the song" % (
            before / rate, start_beat)
    after = song_beat_near(first + cut[-1] + spacing)
    if after is not None:
        return "the song goes on past its end in the mix (a beat at %.3f s): it began before beat %d" % (
            after / rate, start_beat)
    print("song from beat %d heard from %.3f s of the mix: %d beats as in its own audio" % (
        start_beat, first / rate, len(cut)))
    return None


if __name__ == "__main__":
    fault = check(sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]))
    if fault:
        sys.exit(fault)
