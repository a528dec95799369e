#!/usr/bin/env python3
# Writes the hostile clips of the webm_parser and webm_decoder corpora: the
# ffmpeg seed plain.webm (32 x 32 VP8, mono Vorbis, cues at the end) and
# nocues.webm with one stated number or element size each made untrue:
# picture sizes VP8 cannot have or no consumer takes, a channel count the Vorbis stream does not
# have, durations that overflow, cue track positions larger than their cue
# point or of unknown size, a Cues element cut short, and a partial element
# after the last block.
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPORA = [os.path.join(HERE, 'corpus', name) for name in ('webm_parser', 'webm_decoder')]

SIZE = bytes.fromhex('b08120ba81209a8102')  # PixelWidth 32, PixelHeight 32, FlagInterlaced
CHANNELS = bytes.fromhex('9f8101')
DURATION = bytes.fromhex('448988')
CUES = bytes.fromhex('1c53bb6b')


def patched(data, old, new):
    at = data.find(old)
    assert at >= 0, old.hex()
    return data[:at] + new + data[at + len(old):]


def duration(data, ticks):
    at = data.find(DURATION) + 3
    return data[:at] + struct.pack('>d', ticks) + data[at + 8:]


def cue_positions(data, size_byte):
    # The first cue point: BB <size> B3 81 <time> B7 <size>.
    at = data.rfind(CUES)
    point = data.find(b'\xbb', at + 4)
    assert data[point + 2] == 0xB3 and data[point + 5] == 0xB7
    return data[:point + 6] + bytes([size_byte]) + data[point + 7:]


def main():
    plain = open(os.path.join(CORPORA[0], 'plain.webm'), 'rb').read()
    nocues = open(os.path.join(CORPORA[0], 'nocues.webm'), 'rb').read()
    seeds = {
        'hostile-width-0.webm': patched(plain, SIZE, bytes.fromhex('b08100ba81209a8102')),
        'hostile-width-1438220545.webm': patched(plain, SIZE, bytes.fromhex('b08455b98101ba8120')),
        'hostile-height-16384.webm': patched(plain, SIZE, bytes.fromhex('b08120ba8400004000')),
        'hostile-size-16383.webm': patched(plain, SIZE, bytes.fromhex('b0823fffba83003fff')),
        'hostile-33-channels.webm': patched(plain, CHANNELS, bytes.fromhex('9f8121')),
        'hostile-duration-huge.webm': duration(plain, 4.76e285),
        'hostile-duration-tiny.webm': duration(plain, 1.99e-38),
        'hostile-duration-nan.webm': duration(plain, float('nan')),
        'hostile-cue-larger-than-parent.webm': cue_positions(plain, 0xFE),
        'hostile-cue-unknown-size.webm': cue_positions(plain, 0xFF),
        'hostile-cues-cut.webm': plain[:plain.rfind(CUES) + 12],
        'hostile-partial-element-at-end.webm': nocues + b'\x1f',
    }
    for corpus in CORPORA:
        for name, data in seeds.items():
            with open(os.path.join(corpus, name), 'wb') as out:
                out.write(data)


if __name__ == '__main__':
    main()
