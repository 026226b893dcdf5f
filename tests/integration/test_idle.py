import os

from desktop import AppTestCase, wait_until
from test_capsule import web_processes


def thread_names(pid):
    names = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                names.append(f.read().strip())
        except OSError:
            pass
    return names


class IdleTest(AppTestCase):
    def test_no_thread_of_the_main_process_watches_the_whole_systems_memory(self):
        # WebKit starts that watcher, which wakes every few seconds, with its first web process.
        self.app.start("daveviduz://finish")
        self.assertTrue(wait_until(lambda: web_processes(self.app.proc.pid), timeout=60), "no web process")
        self.assertNotIn("PressureMonitor", thread_names(self.app.proc.pid))
