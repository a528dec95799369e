"""The onsets of a mix written by qk --audio-out, for the program tests.

    from wav_onsets import read_onsets
    rate, left, onsets = read_onsets(path)

`left` is the left channel's samples; `onsets` the sample indexes where the
level first passes `threshold` after at least a fifth of a second below it.
"""

import array
import wave


def read_onsets(path, threshold=3000):
    w = wave.open(path)
    rate = w.getframerate()
    left = array.array('h', w.readframes(w.getnframes()))[::w.getnchannels()]
    onsets, last = [], None
    for i, v in enumerate(left):
        if abs(v) > threshold:
            if last is None or i - last > rate // 5:
                onsets.append(i)
            last = i
    return rate, left, onsets
