#!/usr/bin/env python3
"""Writes the notices of the third-party code in a Qt source tree into one
text file: each part's name, version, licence and copyright from its
qt_attribution.json, followed by the licence text it names.

    qt_notices.py QT_SOURCE_DIR OUT.txt
"""
import json
import pathlib
import sys


def parts(source):
    for path in sorted(pathlib.Path(source, "src").rglob("qt_attribution.json")):
        # Some hold tabs inside their strings.
        data = json.loads(path.read_text(encoding="utf-8"), strict=False)
        for part in data if isinstance(data, list) else [data]:
            yield path.parent, part


def main(source, out):
    lines = ["Third-party code in Qt (qtbase), with the notices its licences ask for.", ""]
    for folder, part in parts(source):
        lines.append("=" * 78)
        lines.append(part.get("Name", part.get("Id", "?")))
        for field in ("Version", "Homepage", "License", "Copyright", "QtUsage"):
            if part.get(field):
                lines.append(f"{field}: {part[field]}")
        for name in filter(None, (n.strip() for n in part.get("LicenseFile", "").split(","))):
            licence = folder / name
            if licence.is_file():
                lines += ["", licence.read_text(encoding="utf-8", errors="replace").rstrip()]
        lines.append("")
    pathlib.Path(out).write_text("\n".join(lines) + "\n", encoding="utf-8")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
