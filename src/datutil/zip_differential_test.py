#!/usr/bin/env python3
"""Compares the archive reader with Python's zipfile and Info-ZIP's unzip -Z.

Makes a corpus of varied archives (names in UTF-8 and code page 437, stored and deflated
members, data descriptors, zip64, comments, folders, bytes before the archive, more than
65,535 members), lists each with zip_dump, the reader's own listing, and checks every field
against both other readers. Usage: zip_differential_test.py ZIP_DUMP
"""

import io
import random
import re
import subprocess
import sys
import tempfile
import zipfile
import zlib
from pathlib import Path

ARCHIVES = 80
ASCII_NAMES = ["rom.bin", "Game (USA).nes", "a b c.txt", "x" * 120, "semi;colon", "#1"]
UTF8_NAMES = ["caf\u00e9.bin", "\u30b2\u30fc\u30e0.rom", "\u2665 heart", "na\u00efve\U0001F3AE"]
# Bytes of code page 437 beyond ASCII, as old DOS and Windows tools wrote names.
CP437_NAMES = [b"\x81ber.bin", b"\xe1\x9b\x9c.rom", b"box\xb0\xb1\xb2", b"\x80\xa5\xff.bin"]


class Unseekable(io.RawIOBase):
    """A stream zipfile cannot seek back in, so it writes data descriptors."""

    def __init__(self):
        super().__init__()
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


def member_data(rng):
    kind = rng.randrange(4)
    if kind == 0:
        return b""
    if kind == 1:
        return rng.randbytes(rng.randrange(1, 70000))
    if kind == 2:
        return b"".join(b"line %d\n" % rng.randrange(100) for _ in range(rng.randrange(1, 30000)))
    return bytes(rng.randrange(200000))


def make_archive(rng, index):
    """Returns the archive's bytes. Names in code page 437 are written as placeholders of the
    same length and put in place afterwards, as zipfile writes only ASCII or UTF-8."""
    placeholders = {}
    descriptors = rng.random() < 0.25
    stream = Unseekable() if descriptors else io.BytesIO()
    with zipfile.ZipFile(stream, "w") as archive:
        used = set()
        for m in range(rng.randrange(0, 8)):
            kind = rng.randrange(4)
            folder = rng.choice(["", "sub/", "deep/er/", "d\u00e9j\u00e0/"])
            if kind == 0:
                name = folder + rng.choice(ASCII_NAMES)
            elif kind == 1:
                name = folder + rng.choice(UTF8_NAMES)
            elif kind == 2:
                raw = rng.choice(CP437_NAMES)
                name = "@%02d%02d" % (index, m) + "@" * (len(raw) - 5)
                placeholders[name.encode()] = raw
            else:
                name = folder.rstrip("/") + "/" if folder else "emptydir/"
            if name in used:
                continue
            used.add(name)
            info = zipfile.ZipInfo(name, date_time=(2001, 2, 3, 4, 5, 6))
            info.compress_type = rng.choice([zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED])
            data = b"" if name.endswith("/") else member_data(rng)
            force_zip64 = rng.random() < 0.2 and not name.endswith("/")
            with archive.open(info, "w", force_zip64=force_zip64) as member:
                member.write(data)
        if rng.random() < 0.3:
            archive.comment = rng.choice([b"comment", b"PK\x05\x06 inside", rng.randbytes(1000)])
    data = bytes(stream.data) if descriptors else stream.getvalue()
    for placeholder, raw in placeholders.items():
        data = data.replace(placeholder, raw)
    if rng.random() < 0.1:
        data = b"#!self-extractor\n" + rng.randbytes(3000) + data
    return data


def make_corpus(folder):
    rng = random.Random(20261213)
    paths = []
    for index in range(ARCHIVES):
        path = folder / ("%03d.zip" % index)
        path.write_bytes(make_archive(rng, index))
        paths.append(path)
    many = folder / "many.zip"
    with zipfile.ZipFile(many, "w") as archive:
        for i in range(66000):
            archive.writestr(zipfile.ZipInfo("%05d" % i), b"")
    paths.append(many)
    return paths


def python_listing(path):
    """None when zipfile refuses the archive: it takes the last end record signature in the
    file for the end record, even one inside the archive's comment."""
    rows = []
    try:
        with zipfile.ZipFile(path) as archive:
            for info in archive.infolist():
                data = archive.read(info)
                rows.append((info.filename, info.file_size, info.compress_size, info.CRC,
                             info.compress_type, info.flag_bits & 1, int(info.is_dir()),
                             zlib.crc32(data), info.flag_bits & 0x800))
    except zipfile.BadZipFile:
        return None
    return rows


def unzip_listing(path):
    """Names as the raw bytes unzip prints, and the fields of its verbose listing."""
    names = subprocess.run(["unzip", "-Z", "-1", str(path)], capture_output=True, check=False)
    verbose = subprocess.run(["unzip", "-Z", "-v", str(path)], capture_output=True, check=False)
    if names.returncode > 1 or verbose.returncode > 1:
        raise RuntimeError("unzip -Z failed on %s: %s" % (path, verbose.stderr))
    text = verbose.stdout.decode("latin-1")
    crcs = re.findall(r"32-bit CRC value \(hex\):\s+([0-9a-f]{8})", text)
    compressed = re.findall(r"^\s+compressed size:\s+(\d+) bytes", text, re.M)
    sizes = re.findall(r"^\s+uncompressed size:\s+(\d+) bytes", text, re.M)
    methods = re.findall(r"^\s+compression method:\s+(.*)$", text, re.M)
    raw_names = names.stdout.split(b"\n")[:-1] if names.stdout else []
    return list(zip(raw_names, map(int, sizes), map(int, compressed),
                    [int(c, 16) for c in crcs], methods))


def dump_listing(dump, path):
    out = subprocess.run([dump, str(path)], capture_output=True, check=True).stdout
    return [line.split(b"\t") for line in out.split(b"\n")[:-1]]


def compare(dump, path, notes, counts):
    problems = []
    ours = dump_listing(dump, path)
    if ours and ours[0][0] == b"error":
        return ["%s: the reader refused it: %s" % (path.name, ours[0][1].decode())]
    theirs = python_listing(path)
    unzip = unzip_listing(path)
    if theirs is None:
        notes.append("%s: zipfile refused it; compared with unzip only" % path.name)
    elif len(ours) != len(theirs):
        return ["%s: %d members, zipfile %d" % (path.name, len(ours), len(theirs))]
    if len(ours) != len(unzip):
        return ["%s: %d members, unzip %d" % (path.name, len(ours), len(unzip))]
    counts.append(len(ours))
    for i, (mine, uz) in enumerate(zip(ours, unzip)):
        name = mine[0].decode("utf-8")
        size, compressed, crc, method = int(mine[1]), int(mine[2]), int(mine[3], 16), int(mine[4])
        encrypted, folder, read = int(mine[5]), int(mine[6]), mine[7].decode()
        got = (name, size, compressed, crc, method, encrypted, folder, read)
        if theirs is not None:
            py = theirs[i]
            expected = (py[0], py[1], py[2], py[3], py[4], py[5], py[6], "%08x" % py[7])
            if got != expected:
                problems.append("%s: reader %r, zipfile %r" % (path.name, got, expected))
        # unzip prints names as stored: UTF-8 when flagged or ASCII, else code page 437.
        unzip_name = uz[0].decode("utf-8") if name.encode() == uz[0] else uz[0].decode("cp437")
        unzip_method = {"none (stored)": 0}.get(uz[4], 8 if uz[4].startswith("deflated") else -1)
        if (name, size, compressed, crc, method) != (unzip_name,) + uz[1:4] + (unzip_method,):
            problems.append("%s: reader %r, unzip %r" % (path.name, got[:5], uz))
        if read != "%08x" % crc:
            problems.append("%s: %s reads as %s, its directory says %08x" % (path.name, name,
                                                                               read, crc))
    return problems


def main():
    dump = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="zip-differential-") as folder:
        paths = make_corpus(Path(folder))
        problems = []
        notes = []
        counts = []
        for path in paths:
            problems += compare(dump, path, notes, counts)
    for line in notes + problems:
        print(line)
    print("%d archives, %d members compared; %d disagreements" % (len(paths), sum(counts),
                                                                   len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
