#!/usr/bin/python3
"""Renders metafiles to PNG as LibreOffice draws them, at their natural size:
LibreOffice's graphic filter reads each file and writes its bitmap.

  render-png.py PIPE-NAME FILE.emf|FILE.wmf...   writes FILE.emf.png beside each

soffice must be listening: soffice --headless --accept="pipe,name=PIPE-NAME;urp;"
"""
import os
import sys
import time

import uno
from com.sun.star.beans import PropertyValue


def props(**values):
    out = []
    for name, value in values.items():
        p = PropertyValue()
        p.Name, p.Value = name, value
        out.append(p)
    return tuple(out)


def connect(pipe):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(100):
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except Exception:
            time.sleep(0.2)
    raise SystemExit("render-png: soffice did not answer on pipe " + pipe)


def main():
    context = connect(sys.argv[1])
    provider = context.ServiceManager.createInstanceWithContext("com.sun.star.graphic.GraphicProvider", context)
    for path in sys.argv[2:]:
        url = uno.systemPathToFileUrl(os.path.abspath(path))
        graphic = provider.queryGraphic(props(URL=url))
        size = graphic.SizePixel
        out = uno.systemPathToFileUrl(os.path.abspath(path) + ".png")
        provider.storeGraphic(graphic, props(URL=out, MimeType="image/png"))
        print("%s: %d x %d" % (path, size.Width, size.Height))


if __name__ == "__main__":
    main()
