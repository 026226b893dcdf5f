"""Reads a 16-bit PCM WAV recording and measures tones in it."""

import math
import struct
import wave


def read_mono(path):
    with wave.open(path, "rb") as w:
        rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
        assert width == 2, "16-bit samples expected"
        raw = w.readframes(w.getnframes())
    samples = struct.unpack("<%dh" % (len(raw) // 2), raw)
    return rate, [sum(samples[i:i + channels]) / (channels * 32768.0)
                  for i in range(0, len(samples) - channels + 1, channels)]


def read_mono_so_far(path):
    """Like read_mono, for a recording still being written: its header does not count the data yet."""
    with open(path, "rb") as f:
        raw = f.read()
    fmt, data = raw.find(b"fmt "), raw.find(b"data")
    if fmt < 0 or data < 0:
        return 48000, []
    channels, rate = struct.unpack("<HI", raw[fmt + 10:fmt + 16])
    body = raw[data + 8:]
    body = body[:len(body) - len(body) % (2 * channels)]
    samples = struct.unpack("<%dh" % (len(body) // 2), body)
    return rate, [sum(samples[i:i + channels]) / (channels * 32768.0)
                  for i in range(0, len(samples) - channels + 1, channels)]


def first_sound(samples, threshold=0.01):
    """Index of the first sample louder than the threshold, or None."""
    return next((i for i, s in enumerate(samples) if abs(s) > threshold), None)


def tone_level(samples, rate, frequency):
    """Goertzel magnitude of one frequency, normalised by the length."""
    coeff = 2 * math.cos(2 * math.pi * frequency / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + coeff * s1 - s2, s1
    return math.sqrt(max(s1 * s1 + s2 * s2 - coeff * s1 * s2, 0.0)) / len(samples)
