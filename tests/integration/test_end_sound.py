import os

from desktop import AppTestCase, Recorder, wait_until
from sound import first_sound, read_mono, read_mono_so_far, tone_level


class EndSoundTest(AppTestCase):
    env = {"TAVI_TIMESCALE": "60"}

    def test_a_sped_up_practice_ends_with_the_two_tone_chime(self):
        self.app.start().ready()
        recording = os.path.join(self.app.home, "end.wav")
        recorder = Recorder(recording)
        self.app.send("daveviduz://start?min=2")
        # Two clock minutes at sixty times speed: the end comes one to two seconds later.
        self.assertTrue(wait_until(lambda: "end" in self.app.cues(), timeout=30))

        def whole_chime_recorded():  # it lasts 1.15 s
            rate, samples = read_mono_so_far(recording)
            onset = first_sound(samples)
            return onset is not None and len(samples) - onset > 1.3 * rate
        self.assertTrue(wait_until(whole_chime_recorded, timeout=30), "nothing was heard")
        recorder.stop()

        rate, samples = read_mono(recording)
        onset = first_sound(samples)
        self.assertIsNotNone(onset, "nothing was heard")
        chime = samples[onset:onset + int(1.1 * rate)]
        low, high = tone_level(chime, rate, 1318.5), tone_level(chime, rate, 1975.5)
        off = max(tone_level(chime, rate, f) for f in (440.0, 1000.0, 1650.0, 2500.0))
        self.assertGreater(low, 10 * off)
        self.assertGreater(high, 10 * off)
