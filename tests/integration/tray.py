"""Reads and clicks the application's status item as a desktop panel's tray would: a stand-in
tray (tests/fakes/FakeSNIWatcher) takes the item's registration, and the menu is read and clicked
over com.canonical.dbusmenu with the gdbus tool."""

import os
import re
import subprocess

from desktop import BUILD, wait_until

WATCHER = "org.kde.StatusNotifierWatcher"


def gdbus_call(dest, path, method, *args, timeout=10):
    """Calls interface.Method on the session bus; the reply as Python values, or None."""
    r = subprocess.run(["gdbus", "call", "--session", "--dest", dest, "--object-path", path,
                        "--method", method, "--", *[str(a) for a in args]],
                       capture_output=True, text=True, timeout=timeout)
    if r.returncode != 0:
        return None
    return parse_gvariant(r.stdout.strip())


_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "b": "\b", "f": "\f", "v": "\v", "a": "\a"}
_WORD = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")
_NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*(?:[eE][-+]?\d+)?|0x[0-9a-fA-F]+)")
_TYPE_WORDS = {"boolean", "byte", "int16", "uint16", "int32", "uint32", "int64", "uint64", "handle",
               "double", "string", "objectpath", "signature"}


def parse_gvariant(text):
    """Parses the text form GLib prints (g_variant_print with types): tuples become tuples,
    arrays lists, dictionaries dicts, variants their value."""
    pos = 0

    def skip():
        nonlocal pos
        while pos < len(text) and text[pos].isspace():
            pos += 1

    def expect(char):
        nonlocal pos
        skip()
        if text[pos] != char:
            raise ValueError("expected %r at %d in %r" % (char, pos, text))
        pos += 1

    def string():
        nonlocal pos
        quote = text[pos]
        pos += 1
        out = []
        while text[pos] != quote:
            c = text[pos]
            if c == "\\":
                pos += 1
                c = text[pos]
                if c == "u":
                    out.append(chr(int(text[pos + 1:pos + 5], 16)))
                    pos += 4
                elif c == "U":
                    out.append(chr(int(text[pos + 1:pos + 9], 16)))
                    pos += 8
                else:
                    out.append(_ESCAPES.get(c, c))
            else:
                out.append(c)
            pos += 1
        pos += 1
        return "".join(out)

    def items(close):
        nonlocal pos
        values = []
        skip()
        while text[pos] != close:
            values.append(value())
            skip()
            if text[pos] == ",":
                pos += 1
                skip()
        pos += 1
        return values

    def value():
        nonlocal pos
        skip()
        c = text[pos]
        if c == "@":  # a type annotation: "@av []"
            while not text[pos].isspace():
                pos += 1
            return value()
        if c in "'\"":
            return string()
        if c == "(":
            pos += 1
            return tuple(items(")"))
        if c == "[":
            pos += 1
            return items("]")
        if c == "<":
            pos += 1
            inner = value()
            expect(">")
            return inner
        if c == "{":
            pos += 1
            result = {}
            skip()
            while text[pos] != "}":
                key = value()
                expect(":")
                result[key] = value()
                skip()
                if text[pos] == ",":
                    pos += 1
                    skip()
            pos += 1
            return result
        word = _WORD.match(text, pos)
        if word:
            pos = word.end()
            w = word.group()
            if w in ("true", "false"):
                return w == "true"
            if w == "nothing":
                return None
            if w in _TYPE_WORDS:
                return value()
            raise ValueError("unexpected %r in %r" % (w, text))
        number = _NUMBER.match(text, pos)
        if not number:
            raise ValueError("cannot read %r at %d" % (text, pos))
        pos = number.end()
        n = number.group()
        return float(n) if any(ch in n for ch in ".eE") and not n.startswith("0x") else int(n, 0)

    result = value()
    skip()
    if pos != len(text):
        raise ValueError("left over in %r" % text)
    return result


class Entry:
    """One menu entry as the tray reads it."""

    def __init__(self, node):
        self.id, props, children = node
        self.label = props.get("label", "")
        self.separator = props.get("type") == "separator"
        self.enabled = props.get("enabled", True)
        self.visible = props.get("visible", True)
        self.toggle_type = props.get("toggle-type", "")
        self.marked = props.get("toggle-state", -1) == 1
        self.children = [Entry(child) for child in children]

    def text(self):
        """"---", "~" before a disabled entry, "(o) " / "( ) " or "[x] " / "[ ] " before a mark,
        " >" after a submenu's title."""
        if self.separator:
            return "---"
        mark = ""
        if self.toggle_type == "radio":
            mark = "(o) " if self.marked else "( ) "
        elif self.toggle_type == "checkmark":
            mark = "[x] " if self.marked else "[ ] "
        return ("" if self.enabled else "~") + mark + self.label + (" >" if self.children else "")


class TrayItem:
    """A registered status item: its properties and its menu."""

    def __init__(self, service, path):
        self.service = service
        self.path = path

    def properties(self):
        reply = gdbus_call(self.service, self.path, "org.freedesktop.DBus.Properties.GetAll",
                           "org.kde.StatusNotifierItem")
        return reply[0] if reply else {}

    def menu_path(self):
        return self.properties().get("Menu")

    def layout(self):
        """The menu's revision and its top entries."""
        reply = gdbus_call(self.service, self.menu_path(), "com.canonical.dbusmenu.GetLayout",
                           0, -1, "[]")
        if not reply:
            return None, []
        revision, root = reply
        return revision, Entry(root).children

    def entries(self):
        return self.layout()[1]

    def lines(self):
        """The visible menu as text, submenu entries after their titles, indented two spaces."""
        out = []

        def walk(entries, indent):
            for entry in entries:
                if entry.visible:
                    out.append(indent + entry.text())
                    walk(entry.children, indent + "  ")
        walk(self.entries(), "")
        return out

    def find(self, *labels):
        """The entry reached by following labels through submenus, or None."""
        entries, found = self.entries(), None
        for label in labels:
            found = next((e for e in entries if e.label == label and not e.separator), None)
            if found is None:
                return None
            entries = found.children
        return found

    def click(self, *labels):
        """Clicks the entry as the tray does when the user picks it. Whether the click was
        answered: an entry that ends the application may leave no time for the answer."""
        # A menu rebuilt between reading it and clicking has new ids, and refuses the old one; a
        # tray reads it again, and so does this.
        for _ in range(5):
            entry = self.find(*labels)
            assert entry is not None, "no menu entry %r" % (labels,)
            if gdbus_call(self.service, self.menu_path(), "com.canonical.dbusmenu.Event",
                          entry.id, "clicked", "<int32 0>", 0) is not None:
                return True
            again = self.find(*labels)
            if again is None or again.id == entry.id:
                return False
        return False


class Tray:
    """The stand-in panel tray on the session bus, and the items that registered with it."""

    def __init__(self):
        self.proc = subprocess.Popen([os.path.join(BUILD, "bin", "FakeSNIWatcher")],
                                     stdout=subprocess.PIPE, text=True)
        assert self.proc.stdout.readline().strip() == "READY", "the fake tray did not start"

    def registrations(self):
        reply = gdbus_call(WATCHER, "/StatusNotifierWatcher", WATCHER + ".GetRegistrations")
        return reply[0] if reply else []

    def item(self, timeout=15):
        """The newest registered item, once there is one."""
        found = wait_until(self.registrations, timeout=timeout)
        assert found, "no status item registered with the tray"
        return TrayItem(*found[-1])

    def close(self):
        self.proc.terminate()
        self.proc.wait(5)
        self.proc.stdout.close()
