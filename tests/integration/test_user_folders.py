import os
import stat
import unittest

from desktop import App, wait_until

# Caches of the system's libraries, shared by every program of the user; not ours to place.
LIBRARY_CACHES = {"fontconfig", "gstreamer-1.0", "mesa_shader_cache", "mesa_shader_cache_db"}


class UserFoldersTest(object):
    edition = None
    folder = None

    def test_everything_written_for_the_user_is_in_the_editions_folders(self):
        app = App({"TAVI_TEST_EDITION": self.edition})
        self.addCleanup(app.stop)
        # The program inherits the umask; files follow it, folders and the cookie store do not.
        old_umask = os.umask(0o027)
        try:
            app.start().ready()
        finally:
            os.umask(old_umask)
        app.send(app.scheme + "://start?min=5&label=x")
        self.assertTrue(wait_until(lambda: app.cues() == ["start"]))
        # The web engine's own data (storage and media-key salts), written once the pages load.
        web = os.path.join(app.support, "web")
        self.assertTrue(wait_until(lambda: os.path.isdir(os.path.join(web, "storage"))),
                        "no web data in the support folder: " + str(os.listdir(app.env["XDG_DATA_HOME"])))
        app.send(app.scheme + "://finish")
        app.proc.terminate()
        app.proc.wait(10)

        data, config, cache = (app.env[v] for v in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"))
        self.assertEqual(os.listdir(data), [self.folder])
        self.assertLessEqual(set(os.listdir(config)), {self.folder})
        self.assertLessEqual(set(os.listdir(cache)) - LIBRARY_CACHES, {self.folder})
        self.assertTrue(os.path.isfile(os.path.join(data, self.folder, "lecture-log.jsonl")))

        def mode(*parts):
            return stat.S_IMODE(os.lstat(os.path.join(*parts)).st_mode)
        for folder in ((data, self.folder), (data, self.folder, "web"), (cache, self.folder),
                       (cache, self.folder, "web")):
            self.assertEqual(mode(*folder), 0o700, folder)
        for name in ("lecture-log.jsonl", "debug.log"):
            self.assertEqual(mode(data, self.folder, name), 0o640, name)
        # The YouTube sign-in.
        self.assertEqual(mode(web, "cookies.sqlite"), 0o600)


class KoreanEditionFoldersTest(UserFoldersTest, unittest.TestCase):
    edition, folder = "kr", "DaveViduz"


class GlobalEditionFoldersTest(UserFoldersTest, unittest.TestCase):
    edition, folder = "global", "app.velmora.timer"
