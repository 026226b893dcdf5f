"""A music folder for the application: one tone file and a file that is not music."""

import json
import math
import os
import struct
import wave

TONE = 523.25  # far from the end sound's 1318.5 and 1975.5 Hz


def write_tone(path, seconds=40.0, rate=44100):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(16000 * math.sin(2 * math.pi * TONE * i / rate)))
                               for i in range(int(seconds * rate))))


def music_folder(app):
    """Makes the folder and a settings file that selects it as the music source."""
    folder = os.path.join(app.home, "Music")
    os.makedirs(folder)
    write_tone(os.path.join(folder, "Practice Tone.wav"))
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        f.write("not music")
    config = os.path.join(app.env["XDG_CONFIG_HOME"], "DaveViduz")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "settings.json"), "w") as f:
        json.dump({"music.source": "files", "music.files.folder": folder}, f)
    return folder
