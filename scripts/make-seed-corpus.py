#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/.

Image seeds are crafted save images (whole, truncated and damaged), most of
them cut short to stay small, and a few at the full 65,536 bytes that every
image the emulator writes has; settings
seeds are "section NUL key NUL value NUL file-text", the layout settings_fuzz
splits its input by.
"""
import pathlib
import struct
import sys

MAGIC = bytes([0xD7, 0x31, 0xA7, 0x57])


def block(size, type_, title=b"", body=b"", extra=0, frames=0, checksum=0):
    header = struct.pack("<hhiii", size, type_, extra, frames, checksum)
    return header + title.ljust(32, b"\0")[:32] + body


def entry(type_, title, body=b"", frames=3600):
    return block(48 + len(body), type_, title, body, frames=frames)


IMAGE_SIZE = 65536


def filler(n_before, keep=44):
    # The end filler as written, cut to its first bytes so seeds stay small;
    # keep=None writes all of it.
    length = 65532 - n_before
    zeros = length if keep is None else min(length, keep)
    return struct.pack("<hH", 8, length) + bytes(zeros)


def image(*blocks, end=True):
    chain = MAGIC + b"".join(blocks)
    return chain + (filler(len(chain)) if end else b"")


def full_image(*blocks):
    # Byte for byte what SaveImage writes for these entries.
    chain = MAGIC + b"".join(blocks)
    data = chain + filler(len(chain), keep=None)
    assert len(data) == IMAGE_SIZE
    return data


def full_size_seeds():
    # 40 entries of 1,638 bytes: 65,520 of the 65,528 bytes that fit.
    near_full = [entry(i % 2, b"Near full %d" % i, bytes([i * 5 % 256]) * 1590) for i in range(40)]
    saved = [
        entry(0, b"Quest of Ages", bytes(range(256)) * 40, frames=216000),
        entry(1, b"SRAM \xe9t\xe9", b"\xff" * 8192),
        entry(2, b"CFG", b"\x01\x02\x03\x04" * 64),
        entry(0, b"Second quest", b"\x5a" * 20000, frames=-1),
    ]
    # 41 blocks in a whole image: the reader keeps 40 and warns of the rest.
    forty_one = [entry(0, b"Block %d" % i, bytes([i]) * 1550) for i in range(41)]
    # A last body that runs past the end of the file: held zero-filled, so
    # the entries no longer fit when written.
    past_end = (MAGIC + entry(1, b"whole", b"\x11" * 30000) + entry(0, b"whole too", b"\x33" * 30000)
                + block(32000, 0, b"cut", b"\x22" * 31952))
    return {
        "full-forty-entries-near-capacity": full_image(*near_full),
        "full-saved-image": full_image(*saved),
        "full-forty-one-blocks": full_image(*forty_one),
        "full-last-body-past-the-end": past_end[:IMAGE_SIZE],
    }


def image_seeds():
    mixed = [
        entry(0, b"Quest of Ages", bytes(range(64))),
        entry(1, b"SRAM \xe9t\xe9", b"\xff" * 40),
        entry(2, b"CFG", b"\x01\x02\x03\x04"),
    ]
    forty = [entry(i % 2, b"Slot %d" % i, bytes([i]) * 4) for i in range(40)]
    return {
        "empty": b"",
        "magic-only": MAGIC,
        "empty-destination": image(),
        "mixed": image(*mixed),
        "forty-entries": image(*forty),
        "forty-one-blocks": MAGIC + b"".join(block(48, 2, b"C%d" % i) for i in range(41)),
        "size0-type7": MAGIC + block(0, 7, b"odd"),
        "save-state-48-then-more": MAGIC + block(48, 0, b"short") + entry(1, b"hidden"),
        "config-size60-skips": MAGIC + block(60, 2, b"CFG", bytes(12)) + entry(0, b"after"),
        "negative-size-config": MAGIC + block(-96, 2, b"back") + entry(0, b"x"),
        "negative-type-with-body": MAGIC + block(58, -3, b"neg", bytes(10)),
        "filler-size-8": MAGIC + entry(0, b"a", b"z" * 8) + struct.pack("<hH", 8, 30) + bytes(30),
        "truncated-header": MAGIC + entry(0, b"whole") + block(100, 0, b"cut")[:20],
        "truncated-body": MAGIC + entry(0, b"whole") + block(200, 1, b"cut", b"\xaa" * 10),
        "other-magic": b"ABCD" + entry(0, b"no magic check", b"\x00\x01"),
        # One entry alone, as a block file holds it.
        "block-file": entry(1, b"Exported", b"\x42" * 30),
        **full_size_seeds(),
    }


def settings_seed(section, key, value, text):
    return b"\0".join([section, key, value, text])


def settings_seeds():
    tool = b"[sram8]\r\nsrc=C:\\saves\\game.sav\r\ndest=C:\\saves\\out.sav\r\n\r\n" \
           b"[initdirs]\r\nsram8.1=C:\\saves\\\r\n"
    sibling = b"; shared with sibling tools\n[other]\nkey=1\n\n[SRAM8]\nSRC = \"quoted\" \n\n[x]\ny=2\n"
    return {
        "new-file": settings_seed(b"sram8", b"src", b"C:\\a.sav", b""),
        "replace-crlf": settings_seed(b"sram8", b"src", b"C:\\b.sav", tool),
        "add-key-crlf": settings_seed(b"initdirs", b"sram8.2", b"C:\\out\\", tool),
        "add-section-lf": settings_seed(b"initdirs", b"sram8.1", b"/home/u/", sibling),
        "capital-key": settings_seed(b"sram8", b"src", b"new", sibling),
        "no-final-newline": settings_seed(b"sram8", b"dest", b"d", b"[sram8]\nsrc=s"),
        "cr-only": settings_seed(b"sram8", b"dest", b"d", b"[sram8]\rsrc=s\r[b]\rk=v\r"),
        "duplicate-sections": settings_seed(
            b"a", b"k", b"v3", b"[a]\nk=1\n[b]\nk=2\n[a]\nk=x\n"),
        "refused-line-break": settings_seed(b"sram8", b"src", b"two\r\nlines", tool),
        "spaces-and-quotes": settings_seed(b"s", b"k", b" 'padded' ", b"[ s ]\n k = \"v\" \n"),
        "no-equals-line": settings_seed(b"s", b"k", b"v", b"[s]\nk\nk2=x\n\n\n"),
        "utf8-value": settings_seed(b"sram8", b"src", "C:\\spiele\\spiel\u00e4.sav".encode(), tool),
    }


def write(folder, seeds):
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else \
        pathlib.Path(__file__).resolve().parent.parent / "fuzz" / "corpus"
    write(root / "image", image_seeds())
    write(root / "settings", settings_seeds())


if __name__ == "__main__":
    main()
