#!/usr/bin/env python3
"""Compares where two programs' windows show what they loaded.

Each window is taken twice from an Xvfb frame buffer (an XWD file): empty,
and with images loaded. The cells of a grid where the two differ are where
the window shows what it loaded; the Windows build's cells must lie where
the Linux build's do, and the windows must be the same size.

    screen_layout.py OUT_FOLDER LINUX_EMPTY LINUX_LOADED WINDOWS_EMPTY WINDOWS_LOADED

Each of the four is FRAMEBUFFER:X,Y,WIDTH,HEIGHT. Writes the loaded windows
as PPM pictures into OUT_FOLDER, prints the figures, and exits 1 when the
windows differ in size or layout.
"""
import struct
import sys

CELL = 8  # pixels a side
MIN_OVERLAP = 0.6  # of the cells that changed in either build, the share changed in both


def read_xwd(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _, _, depth, width, height = fields[:6]
    bits_per_pixel, bytes_per_line = fields[11], fields[12]
    colours = fields[19]
    if depth != 24 or bits_per_pixel != 32:
        raise ValueError(f"{path}: a 24-bit screen is expected")
    little = fields[7] == 0  # byte_order: 0 least significant first
    start = header_size + 12 * colours
    return width, height, bytes_per_line, little, data[start:]


def window(where):
    path, box = where.rsplit(":", 1)
    x, y, w, h = (int(v) for v in box.split(","))
    width, height, stride, little, pixels = read_xwd(path)
    if x < 0 or y < 0 or x + w > width or y + h > height:
        raise ValueError(f"{where}: the window lies outside the screen")
    rows = []
    for row in range(y, y + h):
        line = pixels[row * stride + 4 * x : row * stride + 4 * (x + w)]
        order = (2, 1, 0) if little else (1, 2, 3)  # B G R x, or x R G B
        rows.append(bytes(line[i + k] for i in range(0, len(line), 4) for k in order))
    return w, h, rows


def changed_cells(empty, loaded):
    w, h, a = empty
    _, _, b = loaded
    cells = set()
    for y in range(h):
        if a[y] == b[y]:
            continue
        for x in range(w):
            if a[y][3 * x : 3 * x + 3] != b[y][3 * x : 3 * x + 3]:
                cells.add((x // CELL, y // CELL))
    return cells


def write_ppm(path, picture):
    w, h, rows = picture
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h) + b"".join(rows))


def main(out, linux_empty, linux_loaded, windows_empty, windows_loaded):
    le, ll, we, wl = (window(s) for s in (linux_empty, linux_loaded, windows_empty, windows_loaded))
    write_ppm(f"{out}/linux.ppm", ll)
    write_ppm(f"{out}/windows.ppm", wl)
    ok = True
    print(f"window size: Linux {ll[0]}x{ll[1]}, Windows {wl[0]}x{wl[1]}")
    if (ll[0], ll[1]) != (wl[0], wl[1]) or (le[0], le[1]) != (ll[0], ll[1]):
        print("the windows differ in size")
        ok = False
    linux_cells = changed_cells(le, ll)
    windows_cells = changed_cells(we, wl)
    both = linux_cells & windows_cells
    either = linux_cells | windows_cells
    overlap = len(both) / len(either) if either else 0.0
    print(f"cells showing what was loaded: Linux {len(linux_cells)}, Windows {len(windows_cells)}, "
          f"in both {len(both)} ({overlap:.0%})")
    if not windows_cells:
        print("the Windows window shows nothing of the images it was given")
        ok = False
    elif overlap < MIN_OVERLAP:
        print(f"the Windows window shows them elsewhere than the Linux one (under {MIN_OVERLAP:.0%})")
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
