"""Run by LibreOffice's Python (python3-uno), not the test's: connects to a running soffice on a
pipe and prints one line of JSON.
  impress_uno.py PIPE paste: pastes the clipboard into a new Impress document; every hyperlink the
    paste made ({"url", "text"}).
  impress_uno.py PIPE runs FILE: opens the presentation; every shape with text on its slides
    ({"name", "runs"}), each run of its text as Impress formats it ({"text", "height", "weight",
    "font"} for each script: Western, Asian (CJK) with an "Asian" suffix, complex with "Complex")."""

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


def runs(text):
    """Each text portion of a text with the character properties of the three scripts."""
    found = []
    for paragraph in iter_enum(text.createEnumeration()):
        for portion in iter_enum(paragraph.createEnumeration()):
            run = {"text": portion.String}
            for suffix in ("", "Asian", "Complex"):
                run["height" + suffix] = portion.getPropertyValue("CharHeight" + suffix)
                run["weight" + suffix] = portion.getPropertyValue("CharWeight" + suffix)
                run["font" + suffix] = portion.getPropertyValue("CharFontName" + suffix)
            found.append(run)
    return found


def text_shapes(doc):
    pages = doc.DrawPages
    for i in range(pages.Count):
        page = pages.getByIndex(i)
        for j in range(page.Count):
            shape = page.getByIndex(j)
            if shape.supportsService("com.sun.star.drawing.Text"):
                yield shape


def paste(desktop, smgr, ctx):
    doc = desktop.loadComponentFromURL("private:factory/simpress", "_blank", 0, ())
    dispatcher = smgr.createInstanceWithContext("com.sun.star.frame.DispatchHelper", ctx)
    print("loaded", file=sys.stderr, flush=True)
    dispatcher.executeDispatch(doc.CurrentController.Frame, ".uno:Paste", "", 0, ())
    print("pasted", file=sys.stderr, flush=True)
    links = []
    for shape in text_shapes(doc):
        links += fields(shape.Text)
    doc.close(True)
    return links


def read_runs(desktop, path):
    hidden = uno.createUnoStruct("com.sun.star.beans.PropertyValue")
    hidden.Name, hidden.Value = "Hidden", True
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0, (hidden,))
    found = [{"name": shape.Name, "runs": runs(shape.Text)} for shape in text_shapes(doc)]
    doc.close(True)
    return found


def main():
    print("connecting", file=sys.stderr, flush=True)
    ctx = connect(sys.argv[1])
    smgr = ctx.ServiceManager
    desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    print("connected", file=sys.stderr, flush=True)
    if sys.argv[2] == "paste":
        found = paste(desktop, smgr, ctx)
    else:
        found = read_runs(desktop, sys.argv[3])
    print(json.dumps(found, ensure_ascii=False), flush=True)


if __name__ == "__main__":
    main()
