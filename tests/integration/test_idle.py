import os

from desktop import AppTestCase, wait_until


def thread_names(pid):
    names = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                names.append(f.read().strip())
        except OSError:
            pass
    return names


def child_programs(pid):
    programs = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            if parent == pid:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    programs.append(os.path.basename(f.read().split(b"\0")[0].decode()))
        except (OSError, ValueError, IndexError):
            pass
    return programs


class IdleTest(AppTestCase):
    def test_no_thread_of_the_main_process_watches_the_whole_systems_memory(self):
        # WebKit starts that watcher, which wakes every few seconds, with its first web process.
        self.app.start("daveviduz://finish")
        self.assertTrue(wait_until(lambda: "WebKitWebProcess" in child_programs(self.app.proc.pid), timeout=60),
                        "no web process")
        self.assertNotIn("PressureMonitor", thread_names(self.app.proc.pid))
