#!/usr/bin/env python3
"""Writes go.wav, the start and end beep of the performance screen: 150 ms of a 1400 Hz tone,
16-bit mono PCM at 44100 Hz, full level from the third millisecond (a sharp onset, so the
driver hears the start at once), a 20 ms fade at the end. The bytes are the same on every
machine.

    samples/make-go-wav.py [OUTPUT]      (default: go.wav beside this script)
"""
import math
import os
import struct
import sys

RATE = 44100
FREQUENCY = 1400.0
DURATION = 0.150
ATTACK = 0.002
RELEASE = 0.020
LEVEL = 0.6


def samples():
    count = int(RATE * DURATION)
    for n in range(count):
        t = n / RATE
        envelope = 1.0
        if t < ATTACK:
            envelope = 0.5 - 0.5 * math.cos(math.pi * t / ATTACK)
        elif t > DURATION - RELEASE:
            envelope = 0.5 - 0.5 * math.cos(math.pi * (DURATION - t) / RELEASE)
        yield int(round(32767 * LEVEL * envelope * math.sin(2 * math.pi * FREQUENCY * t)))


def wav(data):
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    return header + b"data" + struct.pack("<I", len(data)) + data


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "go.wav")
    data = b"".join(struct.pack("<h", s) for s in samples())
    with open(out, "wb") as f:
        f.write(wav(data))


if __name__ == "__main__":
    main()
