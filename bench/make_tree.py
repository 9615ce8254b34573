"""Writes the benchmark's own tree of small files: make_tree.py DIR COUNT

COUNT files (at most 1000 a folder, in two levels of folders) of the kinds qorvinta tells
apart and of sizes from empty to a few kilobytes, the same on every run. Prints the number
of files written.
"""

import os
import sys

HEADS = [
    b"",  # text: filled below
    b"GIF89a",
    b"PK\x03\x04",
    b"MZ",
    b"\xff\xd8\xff\xe0\x00\x10JFIF",
    b"BM",
    b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1",
    b"\x01\x02",  # other
]


def contents(i: int) -> bytes:
    size = (i * 37) % 3000
    if i % 50 == 0:
        return b""
    head = HEADS[i % len(HEADS)]
    if not head:
        return (b"plain text line %d\n" % i) * (size // 20 + 1)
    body = bytes((i + k) % 251 + 1 for k in range(min(size, 251))) * (size // 251 + 1)
    data = head + body[:size]
    if head.startswith(b"\xd0\xcf") and i % 3 == 0:
        data = data.ljust(3100, b"\x01") + b"Microsoft Word" + b"\x01" * 40
    return data


def main() -> int:
    root, count = sys.argv[1], int(sys.argv[2])
    for i in range(count):
        folder = os.path.join(root, "d%03d" % (i // 10000), "e%02d" % (i // 1000 % 10))
        if i % 1000 == 0:
            os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "f%05d" % i), "wb") as f:
            f.write(contents(i))
    print(count)
    return 0


if __name__ == "__main__":
    sys.exit(main())
