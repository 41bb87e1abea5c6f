#!/usr/bin/env python3
"""Synthesises the notification window's chime and encodes it as MP3.

The MP3 is committed (frontend/src/notifications/notification-sound.mp3), so
builds never run this; rerun it only to change the sound. Needs `lame`
(Debian package "lame").

The chime is two soft bell tones a fifth apart, each a sine with a quieter
octave partial, a 6 ms attack and an exponential decay, so it is audible over
other programs without being sharp.
"""
import math
import pathlib
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 44_100
LENGTH_S = 0.75
NOTES = [(0.0, 1318.51), (0.12, 1975.53)]  # E6, then B6
ATTACK_S = 0.006
DECAY_PER_S = 7.0
PEAK = 0.45

OUTPUT = pathlib.Path(__file__).resolve().parent.parent / "frontend/src/notifications/notification-sound.mp3"


def sample(t: float) -> float:
    value = 0.0
    for start, frequency in NOTES:
        local = t - start
        if local < 0:
            continue
        envelope = min(1.0, local / ATTACK_S) * math.exp(-DECAY_PER_S * local)
        value += envelope * (math.sin(2 * math.pi * frequency * local) + 0.25 * math.sin(4 * math.pi * frequency * local))
    return PEAK * value / 1.25


def main() -> int:
    frames = int(RATE * LENGTH_S)
    fade = int(RATE * 0.05)
    pcm = bytearray()
    for index in range(frames):
        tail = min(1.0, (frames - index) / fade)
        pcm += struct.pack("<h", round(max(-1.0, min(1.0, sample(index / RATE) * tail)) * 32767))
    with tempfile.TemporaryDirectory() as folder:
        wav_path = pathlib.Path(folder) / "chime.wav"
        with wave.open(str(wav_path), "wb") as out:
            out.setnchannels(1)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(bytes(pcm))
        subprocess.run(["lame", "--quiet", "-m", "m", "-b", "64", "--noreplaygain", str(wav_path), str(OUTPUT)], check=True)
    print(f"wrote {OUTPUT} ({OUTPUT.stat().st_size} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
