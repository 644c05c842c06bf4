#!/usr/bin/python3
"""A one-track audio disc image (.cue and .bin) of a 44.1 kHz 16-bit stereo
WAV file, padded with silence to a fixed length, so that the disc's identity
(and so the recording a score names) does not change with the music.

usage: make_disc_image.py IN.wav SECTORS OUT.cue
"""
import os
import struct
import sys

SECTOR = 2352  # bytes of CD audio per sector: 1/75 s of 16-bit stereo


def wav_data(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit("%s: not a WAV file" % path)
    at, fmt = 12, None
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif tag == b"data":
            if fmt is None or fmt[1] != 2 or fmt[2] != 44100 or fmt[5] != 16:
                sys.exit("%s: not 44.1 kHz 16-bit stereo" % path)
            return body
        at += 8 + size + (size & 1)
    sys.exit("%s: no sound data" % path)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[-1])
    wav, sectors, cue = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    audio = wav_data(wav)
    if len(audio) > sectors * SECTOR:
        sys.exit("%s: %d sectors of sound do not fit the disc's %d" % (wav, -(-len(audio) // SECTOR), sectors))
    image = os.path.splitext(cue)[0] + ".bin"
    with open(image, "wb") as f:
        f.write(audio)
        f.write(bytes(sectors * SECTOR - len(audio)))
    with open(cue, "w") as f:
        f.write('FILE "%s" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n' % os.path.basename(image))


main()
