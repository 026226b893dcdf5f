"""CPU time and memory of a process and its descendants, read from /proc."""

import os
import time

TICKS = os.sysconf("SC_CLK_TCK")


def family(pid):
    """The process and every descendant (web and network processes)."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except OSError:
                pass
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo += children.get(p, [])
    return found


def cpu_seconds(pids):
    """User plus system time of the processes, in seconds."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += (int(fields[11]) + int(fields[12])) / TICKS
        except OSError:
            pass
    return total


def cpu_percent(pids, seconds):
    """Processor time of the processes over the next `seconds`, in % of one core."""
    start_cpu, start = cpu_seconds(pids), time.monotonic()
    time.sleep(seconds)
    return 100 * (cpu_seconds(pids) - start_cpu) / (time.monotonic() - start)


def pss_mb(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                total += sum(int(line.split()[1]) for line in f if line.startswith("Pss:"))
        except OSError:
            pass
    return total / 1024


def memory_mb(pids):
    """PSS of the processes together, with each one's PSS and private memory (USS) by name: shared
    libraries count in PSS only in the share other processes on the machine leave to ours."""
    total, parts = 0, []
    for pid in pids:
        try:
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
            fields = {}
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    key, _, rest = line.partition(":")
                    if rest.strip().endswith("kB"):
                        fields[key] = int(rest.split()[0])
        except OSError:
            continue
        pss = fields.get("Pss", 0) / 1024
        uss = (fields.get("Private_Clean", 0) + fields.get("Private_Dirty", 0)) / 1024
        total += pss
        parts.append(f"{name} {pss:.0f}/{uss:.0f}")
    return {"pss": total, "text": f"{total:.0f} MB PSS (per process PSS/USS MB: {', '.join(parts)})"}
