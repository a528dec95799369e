#!/usr/bin/env python3
# Writes the vorbis_header seeds: the Vorbis codec private data (EBML element
# 0x63A2 of the audio track entry) of the webm_parser seed clips, and two
# damaged headers whose laced sizes run past the end.
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def read_vint(data, at):
    first = data[at]
    length = 1
    mask = 0x80
    while length <= 8 and not (first & mask):
        mask >>= 1
        length += 1
    value = first & (mask - 1)
    for k in range(1, length):
        value = (value << 8) | data[at + k]
    return value, length


def main():
    out = os.path.join(HERE, 'corpus', 'vorbis_header')
    os.makedirs(out, exist_ok=True)
    for name in ('plain', 'nocues'):
        clip = open(os.path.join(HERE, 'corpus', 'webm_parser', name + '.webm'), 'rb').read()
        at = clip.index(bytes([0x63, 0xA2]))
        size, length = read_vint(clip, at + 2)
        data = clip[at + 2 + length:at + 2 + length + size]
        assert data[0] == 2, name
        open(os.path.join(out, name + '.bin'), 'wb').write(data)
    open(os.path.join(out, 'lacing_past_end.bin'), 'wb').write(bytes([2, 255, 255, 255, 7, 1, 1]))
    open(os.path.join(out, 'one_packet.bin'), 'wb').write(bytes([0, 5, 1, 2, 3, 4, 5]))


if __name__ == '__main__':
    main()
