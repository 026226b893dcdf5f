import json
import os
import signal
import time

from desktop import App, AppTestCase, Recorder, wait_until
from music import TONE, music_folder
from screen import CORNER, grab
from sound import read_mono, tone_level



def levels(samples, rate, start, end, step=0.25):
    """The tone's level in windows of `step` seconds between two recording times."""
    found = []
    at = start
    while at + step <= end:
        window = samples[int(at * rate):int((at + step) * rate)]
        found.append(tone_level(window, rate, TONE) if window else 0.0)
        at += step
    return found


def capsule_height(empty):
    shot = grab(CORNER)
    rows = [r for r, (row, base) in enumerate(zip(shot, empty))
            if sum(1 for p, q in zip(row, base) if sum(abs(i - j) for i, j in zip(p, q)) > 40) > 20]
    return (rows[-1] - rows[0] + 1) if rows else 0


class FolderMusicTest(AppTestCase):
    # A two-minute practice lasts 12 to 18 s: fade-in 2 s, fade-out over the last 3 s.
    env = {"TAVI_TIMESCALE": "10"}

    def test_folder_music_fades_in_with_a_practice_out_at_its_end_and_stops(self):
        music_folder(self.app)
        self.app.start_behind_slides().ready()
        time.sleep(0.5)
        recording = os.path.join(self.app.home, "music.wav")
        recorder = Recorder(recording)
        began = time.monotonic()
        self.app.send("daveviduz://start?min=2")
        self.assertTrue(wait_until(lambda: "end" in self.app.cues(), timeout=25), "the practice did not end")
        ended = time.monotonic() - began
        time.sleep(2.0)
        recorder.stop()

        rate, samples = read_mono(recording)
        start_of_recording = 0.3  # Recorder waits before the link is sent
        curve = levels(samples, rate, 0, len(samples) / rate)
        peak = max(curve)
        self.assertGreater(peak, 0.05, "the folder's music was not heard")
        first = next(i for i, v in enumerate(curve) if v > peak * 0.02)
        # Fading in: a quarter second after it is first heard it is well below the full level,
        # which it reaches about two seconds later.
        self.assertLess(curve[first + 1], peak * 0.6, curve[first:first + 12])
        full = [i for i, v in enumerate(curve) if v > peak * 0.9]
        self.assertGreater((full[0] - first) * 0.25, 1.0, curve[first:first + 12])
        # Fading out before the end, silent after it.
        end_index = int((ended + start_of_recording) / 0.25)
        self.assertLess(curve[end_index - 2], peak * 0.6, curve[end_index - 16:end_index + 4])
        self.assertGreater(curve[end_index - 10], peak * 0.5, curve[end_index - 16:end_index + 4])
        self.assertLess(max(curve[end_index + 2:end_index + 6]), peak * 0.05, curve[end_index - 4:])


    def test_quitting_while_the_music_plays_keeps_the_place_in_the_folder(self):
        folder = music_folder(self.app)
        self.app.start_behind_slides().ready()
        self.app.send("daveviduz://start?min=30")
        time.sleep(4)
        self.app.proc.send_signal(signal.SIGTERM)
        self.app.proc.wait(10)
        with open(os.path.join(self.app.env["XDG_CONFIG_HOME"], "DaveViduz", "settings.json")) as f:
            place = json.load(f)["music.files.pos"]
        self.assertEqual(place["folder"], folder)
        self.assertEqual(place["file"], "Practice Tone.wav")
        self.assertGreater(place["seconds"], 2.0)


class CloseFadeTest(AppTestCase):
    def test_closing_the_capsule_fades_the_music_out_in_three_seconds(self):
        music_folder(self.app)
        self.app.start_behind_slides().ready()
        empty = grab(CORNER)
        self.app.send("daveviduz://start?min=10")
        self.assertTrue(wait_until(lambda: capsule_height(empty) > 0, timeout=10))
        time.sleep(6)  # part of the way up the twenty-second fade-in
        with_music = capsule_height(empty)
        recording = os.path.join(self.app.home, "close.wav")
        recorder = Recorder(recording)
        self.app.send("daveviduz://finish")  # what the capsule's close button does
        time.sleep(4.5)
        recorder.stop()

        rate, samples = read_mono(recording)
        before = levels(samples, rate, 0, 0.3)
        self.assertGreater(max(before), 0.005, "no music before closing")
        after = levels(samples, rate, 0.3, len(samples) / rate, step=0.5)
        self.assertGreater(after[2], 0.2 * max(before), after)  # still fading one second later
        self.assertLess(after[2], 0.8 * max(before), after)
        self.assertLess(max(after[7:]), 0.02 * max(before), after)  # silent after three seconds

        # The capsule's music line (state and song) makes it taller than one without music.
        self.app.stop()
        other = App()
        other.start_behind_slides().ready()
        try:
            other.send("daveviduz://start?min=10")
            self.assertTrue(wait_until(lambda: capsule_height(empty) > 0, timeout=10))
            time.sleep(1)
            self.assertGreater(with_music, capsule_height(empty) + 8)
        finally:
            other.stop()
