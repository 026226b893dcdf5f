"""Run by LibreOffice's Python (python3-uno), not the test's: connects to a running soffice on a
pipe, pastes the clipboard into a new Impress document and prints, as JSON, every hyperlink the
paste made ({"url", "text"}). Usage: /usr/bin/python3 impress_uno.py PIPE_NAME"""

import json
import sys
import time

import uno


def connect(pipe, timeout=240):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    deadline = time.monotonic() + timeout
    while True:
        try:
            return resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
        except Exception:  # noqa: BLE001 - the office is still starting
            if time.monotonic() > deadline:
                raise
            time.sleep(0.25)


def fields(text):
    """URL fields of a text, in order."""
    found = []
    for paragraph in iter_enum(text.createEnumeration()):
        if not paragraph.supportsService("com.sun.star.text.Paragraph"):
            continue
        for portion in iter_enum(paragraph.createEnumeration()):
            if portion.TextPortionType != "TextField":
                continue
            field = portion.TextField
            if field.supportsService("com.sun.star.text.TextField.URL"):
                found.append({"url": field.URL, "text": field.Representation})
    return found


def iter_enum(enumeration):
    while enumeration.hasMoreElements():
        yield enumeration.nextElement()


def main():
    print("connecting", file=sys.stderr, flush=True)
    ctx = connect(sys.argv[1])
    smgr = ctx.ServiceManager
    desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    print("connected", file=sys.stderr, flush=True)
    doc = desktop.loadComponentFromURL("private:factory/simpress", "_blank", 0, ())
    dispatcher = smgr.createInstanceWithContext("com.sun.star.frame.DispatchHelper", ctx)
    print("loaded", file=sys.stderr, flush=True)
    dispatcher.executeDispatch(doc.CurrentController.Frame, ".uno:Paste", "", 0, ())
    print("pasted", file=sys.stderr, flush=True)
    links = []
    pages = doc.DrawPages
    for i in range(pages.Count):
        page = pages.getByIndex(i)
        for j in range(page.Count):
            shape = page.getByIndex(j)
            if shape.supportsService("com.sun.star.drawing.Text"):
                links += fields(shape.Text)
    print(json.dumps(links, ensure_ascii=False), flush=True)
    doc.close(True)


if __name__ == "__main__":
    main()
