#!/usr/bin/env python3
"""Runs the dat tool as DatDesk and users do, on folders made by scripts/make-datutil-fixture,
and reads every dat it writes back with a ClrMamePro-format reader of its own and with an XML
parser, beside comparing it byte for byte with the expected dats in testdata/.

usage: tool_test.py --tool PROGRAM [--tool ...] [--crlf]
                    [--passthrough-without-flock PROGRAM] [--passthrough-short-reads PROGRAM]
                    [unittest arguments]

--tool gives the command that runs the tool (repeated: e.g. a Wine wrapper, then the .exe);
--crlf says the tool ends lines with CR LF, as on Windows; --passthrough-without-flock names
the FUSE file system whose flock fails, which DatVolumes mounts; --passthrough-short-reads the
one whose reads come short and whose files named early* end early, which ShortReadVolumes
mounts.
"""

import argparse
import atexit
import errno
import hashlib
import json
import mmap
import os
import pty
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TESTDATA = os.path.join(HERE, "testdata")
FIXTURE_SCRIPT = os.path.join(HERE, "..", "..", "scripts", "make-datutil-fixture")
DTD = os.path.join(TESTDATA, "datafile.dtd")
DOCTYPE_PUBLIC = "-//Logiqx//DTD ROM Management Datafile//EN"
HEADER_FIELDS = ["name", "description", "category", "version", "date", "author", "email",
                 "homepage", "url", "comment"]
RUN_TIMEOUT = 120
# The first report: the channel's version, and the run's id, 32 lowercase hex digits.
HELLO = re.compile(r"^datutil 2 ([0-9a-f]{32})$")
CMAKE_LISTS = os.path.join(HERE, "..", "..", "CMakeLists.txt")


def parse_options():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--tool", action="append", required=True)
    parser.add_argument("--crlf", action="store_true")
    parser.add_argument("--passthrough-without-flock")
    parser.add_argument("--passthrough-short-reads")
    return parser.parse_known_args()


# The tool under test, and whether its dats end their lines as Windows does.
OPTIONS, UNITTEST_ARGUMENTS = parse_options()
TOOL, CRLF = OPTIONS.tool, OPTIONS.crlf


def cache_environment(folder):
    """The environment that gives the tool the hash cache's folder in folder: XDG_CACHE_HOME on
    Linux; on Windows DATDESK_CACHE_FOLDER (as Wine names the Unix path), since Wine sets
    LOCALAPPDATA itself. The cache takes a file changed two seconds before a run as settled, as
    for a clock's tick alone, so that the tests wait two seconds for their files to age, not the
    minute a write through a mapping may take to show."""
    if not CRLF:
        environment = dict(os.environ, XDG_CACHE_HOME=folder, DATDESK_TEST_RACY_MARGIN="2")
        environment.pop("DATDESK_CACHE_FOLDER", None)
        return environment
    return dict(os.environ, DATDESK_TEST_RACY_MARGIN="2",
                DATDESK_CACHE_FOLDER="Z:" + os.path.join(folder, "datdesk").replace("/", "\\"))


# No run of the tests ever reads or writes the user's own hash cache.
SHARED_CACHE_HOME = tempfile.mkdtemp(prefix="datutil-test-cache-")
os.environ.update(cache_environment(SHARED_CACHE_HOME))
atexit.register(shutil.rmtree, SHARED_CACHE_HOME, True)


# --- reading a dat back ---------------------------------------------------------------------

class ListInfoError(Exception):
    pass


def listinfo_tokens(text):
    """Splits ClrMamePro text into tokens: '(' and ')', quoted values with \\" and \\\\
    escapes, and bare words. Strict: a bare word holding a quote, backslash or parenthesis is
    an error, since another reader could take it apart differently."""
    tokens, at = [], 0
    while at < len(text):
        char = text[at]
        if char in " \t\r\n":
            at += 1
        elif char in "()":
            tokens.append(("punct", char))
            at += 1
        elif char == '"':
            value, at = [], at + 1
            while True:
                if at >= len(text):
                    raise ListInfoError("unterminated quote")
                if text[at] == "\\":
                    if at + 1 >= len(text) or text[at + 1] not in '"\\':
                        raise ListInfoError("unknown escape at %d" % at)
                    value.append(text[at + 1])
                    at += 2
                elif text[at] == '"':
                    at += 1
                    break
                else:
                    value.append(text[at])
                    at += 1
            tokens.append(("value", "".join(value)))
        else:
            end = at
            while end < len(text) and text[end] not in " \t\r\n":
                end += 1
            word = text[at:end]
            if any(c in word for c in '"\\()'):
                raise ListInfoError("bare word %r needs quotes" % word)
            tokens.append(("value", word))
            at = end
    return tokens


def parse_block(tokens, at):
    """Reads 'key value ...' pairs up to the closing parenthesis; a value may be a block."""
    pairs = []
    while True:
        if at >= len(tokens):
            raise ListInfoError("unclosed block")
        kind, key = tokens[at]
        if (kind, key) == ("punct", ")"):
            return pairs, at + 1
        if kind != "value" or at + 1 >= len(tokens):
            raise ListInfoError("expected a key at token %d" % at)
        kind, value = tokens[at + 1]
        if (kind, value) == ("punct", "("):
            value, at = parse_block(tokens, at + 2)
        elif kind == "value":
            at += 2
        else:
            raise ListInfoError("expected a value for %r" % key)
        pairs.append((key, value))


def read_listinfo(text):
    """Returns (header fields or None, {game: {rom or disk: {key: value}}}) of a ListInfo dat.
    A disk is told from a ROM by having no size."""
    tokens, at = listinfo_tokens(text), 0
    header, games = None, {}
    while at < len(tokens):
        kind, word = tokens[at]
        if kind != "value" or at + 1 >= len(tokens) or tokens[at + 1] != ("punct", "("):
            raise ListInfoError("expected a block at token %d" % at)
        pairs, at = parse_block(tokens, at + 2)
        if word == "clrmamepro":
            if header is not None or games:
                raise ListInfoError("header not first, or twice")
            header = dict(pairs)
        elif word == "game":
            fields = dict((k, v) for k, v in pairs if k not in ("rom", "disk"))
            if fields.get("description") != fields["name"] or fields["name"] in games:
                raise ListInfoError("game %r: description or name" % fields["name"])
            games[fields["name"]] = {dict(file)["name"]: dict(file) for k, file in pairs
                                     if k in ("rom", "disk")}
        else:
            raise ListInfoError("unknown block %r" % word)
    return header, games


def read_xml(data):
    """Returns (header fields or None, {game: {rom or disk: {attribute: value}}}) of a Logiqx
    dat."""
    root = ElementTree.fromstring(data)
    assert root.tag == "datafile"
    header_element = root.find("header")
    header = None
    if header_element is not None:
        header = {child.tag: child.text or "" for child in header_element}
    games = {}
    for game in root.findall("game"):
        assert game.find("description").text == game.get("name")
        games[game.get("name")] = {file.get("name"): dict(file.attrib)
                                   for file in game.findall("rom") + game.findall("disk")}
    return header, games


def check_valid_against_dtd(testcase, path):
    result = subprocess.run(["xmllint", "--noout", "--nonet", "--dtdvalid", DTD, path],
                            capture_output=True, text=True)
    testcase.assertEqual(result.returncode, 0, result.stderr)


def expected_games(manifest_folder, extra_digest):
    """What the dat must list: {game: {rom: {size, crc[, sha1|md5]}, disk: {[sha1]}}}."""
    games = {}
    for game, entry in manifest_folder.items():
        if entry["onlyWithoutX"] and extra_digest:
            continue
        roms = {}
        for rom, (size, crc, sha1, md5) in entry["roms"].items():
            roms[rom] = {"name": rom, "size": str(size), "crc": crc}
            if extra_digest:
                roms[rom][extra_digest] = sha1 if extra_digest == "sha1" else md5
        for disk, sha1 in entry["disks"].items():
            roms[disk] = {"name": disk, "sha1": sha1} if sha1 else {"name": disk}
        games[game] = roms
    return games


# --- running the tool -----------------------------------------------------------------------

class Run:
    def __init__(self, completed):
        self.status = completed.returncode
        self.stdout = completed.stdout.decode("utf-8", "replace")
        # Wine's wrapper says a failed run's exit code in a line of its own.
        self.stderr = "".join(line for line in completed.stderr.decode("utf-8", "replace")
                              .splitlines(keepends=True) if not line.startswith("wine-run: "))


def run_tool(folder, arguments, env=None):
    completed = subprocess.run(TOOL + arguments, cwd=folder, capture_output=True,
                               timeout=RUN_TIMEOUT, env=env)
    run = Run(completed)
    for sanitizer_report in ("Sanitizer", "runtime error:"):
        assert sanitizer_report not in run.stderr, run.stderr
    return run


def read_text(path):
    with open(path, "rb") as dat:
        data = dat.read()
    return data.decode("utf-8")


def as_written(text):
    """The text with the line ends the tool writes on this platform."""
    return text.replace("\n", "\r\n") if CRLF else text


class FixtureTest(unittest.TestCase):
    """Each test gets a fresh working folder holding the fixture."""

    FIXTURE_OPTIONS = []

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="datutil-test-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        subprocess.run([sys.executable, FIXTURE_SCRIPT] + self.FIXTURE_OPTIONS + [self.folder],
                       check=True)
        with open(os.path.join(self.folder, "manifest.json"), encoding="utf-8") as manifest:
            self.manifest = json.load(manifest)

    def path(self, name):
        return os.path.join(self.folder, name)

    def run_tool(self, *arguments):
        return run_tool(self.folder, list(arguments))

    def log_lines(self):
        return read_text(self.path("datutil.log")).splitlines()

    def read_dat(self, name, xml):
        """Reads a written dat back both ways it can be read; checks its line ends."""
        text = read_text(self.path(name))
        if CRLF:
            self.assertNotIn("\n", text.replace("\r\n", ""), "a line not ended by CR LF")
        else:
            self.assertNotIn("\r", text)
        if not xml:
            return read_listinfo(text)
        check_valid_against_dtd(self, self.path(name))
        return read_xml(text.encode("utf-8"))


# --- the tests ------------------------------------------------------------------------------

class ExpectedDats(FixtureTest):
    """The same folder gives the same bytes, in both formats, with and without -x and -m."""

    CASES = [
        # DatDesk's own command line.
        (["-A", "Fixture Author", "-R", "Fixture", "-F", "The fixture's games", "-o",
          "Fixture.dat", "games"], "Fixture.dat", "games.dat", None),
        (["-x", "-fcmpro", "-o", "x.dat", "games"], "x.dat", "games-x.dat", "sha1"),
        (["-m", "-x", "-f", "li", "-R\u00c9mulateur \u2603", "-C", "", "-T2026-12-13", "-o",
          "mx.dat", "games"], "mx.dat", "games-mx.dat", "md5"),
        (["-f", "xml", "games"], "datutil.dat", "games.xml", None),
        (["-fgenericxml", "-x", "-R", "Fixture", "-F", 'Say "dats" & <more>', "-C", "Arcade",
          "-V", "1.0", "-T", "2026-12-13", "-A", "Me", "-E", "me@example.com", "-H",
          "https://example.com/?a=1&b=2", "-U", "https://example.com/dat", "-O", "it's a test",
          "-o", "x.xml", "games"], "x.xml", "games-x.xml", "sha1"),
        (["-x", "-m", "-f", "gx", "-V", "", "-o", "mx.xml", "games"], "mx.xml", "games-mx.xml",
         "md5"),
        (["-o", "disks.dat", "disks"], "disks.dat", "disks.dat", None),
        (["-x", "-f", "xml", "-o", "disks.xml", "disks"], "disks.xml", "disks-x.xml", "sha1"),
    ]

    def test_each_case_writes_the_expected_dat(self):
        for arguments, output, expected, digest in self.CASES:
            with self.subTest(expected=expected):
                run = self.run_tool(*arguments)
                self.assertEqual(run.status, 0, run.stderr)
                self.assertEqual(read_text(self.path(output)),
                                 as_written(read_text(os.path.join(TESTDATA, expected))))
                _, games = self.read_dat(output, expected.endswith(".xml"))
                self.assertEqual(games, expected_games(self.manifest[arguments[-1]], digest))

    def test_header_fields_read_back_as_given(self):
        _, output, _, _ = self.CASES[4]
        self.run_tool(*self.CASES[4][0])
        header, _ = self.read_dat(output, True)
        self.assertEqual(header, {
            "name": "Fixture", "description": 'Say "dats" & <more>', "category": "Arcade",
            "version": "1.0", "date": "2026-12-13", "author": "Me", "email": "me@example.com",
            "homepage": "https://example.com/?a=1&b=2", "url": "https://example.com/dat",
            "comment": "it's a test"})
        self.run_tool(*self.CASES[2][0])
        header, _ = self.read_dat("mx.dat", False)
        self.assertEqual(header, {"name": "\u00c9mulateur \u2603", "category": "", "date":
                                  "2026-12-13"})

    def test_a_source_named_beyond_any_code_page_gives_the_same_dat(self):
        os.rename(self.path("games"), self.path("jeux \u00e9t\u00e9 \u2603"))
        arguments = self.CASES[0][0][:-1] + ["jeux \u00e9t\u00e9 \u2603"]
        self.assertEqual(self.run_tool(*arguments).status, 0)
        self.assertEqual(read_text(self.path("Fixture.dat")),
                         as_written(read_text(os.path.join(TESTDATA, "games.dat"))))

    def test_a_dat_is_written_under_the_name_given(self):
        # On Windows the first is in the ANSI code page of a western system, the others are not:
        # the wide interfaces take them as they are, the dat, its hidden file and lock alike.
        for name in ("\u00c9mulateur \u00e0 l'\u00e9t\u00e9.dat", "\u0141\u00f3d\u017a.dat",
                     "\u30b2\u30fc\u30e0 \u2603.dat"):
            run = self.run_tool("-o", name, "games")
            self.assertEqual(run.status, 0, run.stderr)
            self.assertIn(name, os.listdir(self.folder))
            self.assertIn("written: " + name, self.log_lines())
        self.assertEqual(sorted(name for name in os.listdir(self.folder) if name[0] in ".~"), [])

    def test_a_name_and_source_beyond_the_code_page_give_that_dat(self):
        source = "\u30b2\u30fc\u30e0 \u0142"
        os.rename(self.path("games"), self.path(source))
        run = self.run_tool("-o", source + ".dat", source)
        self.assertEqual(run.status, 0, run.stderr)
        _, games = self.read_dat(source + ".dat", False)
        self.assertEqual(games, expected_games(self.manifest["games"], None))

    def test_log_tells_what_was_scanned_and_names_what_is_not_a_game(self):
        run = self.run_tool("games")
        self.assertEqual(run.status, 0, run.stderr)
        lines = self.log_lines()
        self.assertIn("source: games", lines)
        scanned = [line for line in lines if line.startswith("scanned: ")]
        self.assertEqual(len(scanned), 1, lines)
        games = self.manifest["games"].values()
        roms = sum(len(game["roms"]) for game in games)
        self.assertRegex(scanned[0],
                         r"^scanned: %d games, %d ROMs, 0 disks, \d+ bytes in \d+\.\d\d s, "
                         r"\d+ files from the cache$"
                         % (len(games), roms))
        self.assertTrue(any("loose.txt" in line for line in lines if line.startswith("noted: ")),
                        lines)
        self.assertIn("written: datutil.dat", lines)
        # Not a terminal: no progress line.
        self.assertNotIn("\r", run.stderr)
        self.assertNotIn("archives", run.stderr)


    def test_log_counts_the_disks_and_notes_one_without_sha1(self):
        run = self.run_tool("disks")
        self.assertEqual(run.status, 0, run.stderr)
        lines = self.log_lines()
        games = self.manifest["disks"].values()
        scanned = "scanned: %d games, %d ROMs, %d disks, " % (
            len(games), sum(len(game["roms"]) for game in games),
            sum(len(game["disks"]) for game in games))
        self.assertTrue(any(line.startswith(scanned) for line in lines), (scanned, lines))
        noted = [line for line in lines if line.startswith("noted: ")]
        self.assertEqual(len(noted), 2, lines)
        self.assertRegex(noted[0], r"^noted: disks[/\\]blank[/\\]blank\.chd: .*no SHA-1")
        self.assertRegex(noted[1], r"^noted: disks[/\\]loose\.chd: .*not a game$")


def left_out_lines(test, source, name):
    """The log's 'left out:' lines about the file name directly in source."""
    prefix = re.compile(r"^left out: %s[/\\]%s(: |[/\\])" % (re.escape(source), re.escape(name)))
    return [line for line in test.log_lines() if prefix.match(line)]


class Faults(FixtureTest):
    """Broken archives are logged and left out; the rest is written; the status says so."""

    # Each archive with what its log line must say.
    BROKEN = {"truncated.zip": "no end of central directory",
              "notazip.zip": "no end of central directory",
              "corrupt.zip": "central directory lies beyond its end record",
              "encrypted.zip": '"secret.bin": encrypted',
              "method.zip": '"bzip2.bin": compression method 12 is not supported',
              "chd-tag": "disk.chd: not a CHD: no MComprHD tag",
              "chd-version": "disk.chd: CHD version 6 is not supported",
              "chd-length": "disk.chd: CHD version 5 with a header of 120 bytes, not 124",
              "chd-truncated": "disk.chd: truncated CHD"}
    BROKEN_UNDER_X = {"badcrc.zip": '"wrong.bin": CRC-32 disagrees',
                      "baddeflate.zip": '"x.bin": deflate data damaged'}

    def check_run(self, arguments, digest, broken):
        run = self.run_tool(*arguments, "-o", "faults.dat", "faults")
        self.assertEqual(run.status, 1, run.stderr)
        _, games = self.read_dat("faults.dat", False)
        self.assertEqual(games, expected_games(self.manifest["faults"], digest))
        for archive, reason in broken.items():
            lines = left_out_lines(self, "faults", archive)
            self.assertEqual(len(lines), 1, (archive, self.log_lines()))
            self.assertIn(reason, lines[0])
            self.assertTrue(any(archive in line for line in run.stderr.splitlines()), archive)
        left_out = [line for line in self.log_lines() if line.startswith("left out: ")]
        self.assertEqual(len(left_out), len(broken), left_out)

    def test_without_x_leaves_out_what_its_directory_shows_broken(self):
        self.check_run([], None, self.BROKEN)

    def test_with_x_also_leaves_out_what_does_not_inflate_to_its_crc(self):
        self.check_run(["-x"], "sha1", {**self.BROKEN, **self.BROKEN_UNDER_X})

    def test_a_game_name_from_an_archive_and_a_folder_is_kept_once(self):
        os.makedirs(self.path(os.path.join("faults", "good")))
        with open(self.path(os.path.join("faults", "good", "loose.bin")), "wb") as rom:
            rom.write(b"from the folder")
        run = self.run_tool("-o", "faults.dat", "faults")
        self.assertEqual(run.status, 1, run.stderr)
        _, games = self.read_dat("faults.dat", False)
        self.assertEqual(games["good"], expected_games(self.manifest["faults"], None)["good"])
        lines = left_out_lines(self, "faults", "good")
        self.assertEqual(len(lines), 1, self.log_lines())
        self.assertRegex(lines[0],
                         r'"good" clashes with that of faults[/\\]good\.zip, which is kept$')

    def test_an_output_onto_the_log_or_a_scanned_file_is_refused(self):
        with open(self.path(os.path.join("faults", "good.zip")), "rb") as archive:
            archive_bytes = archive.read()
        log_clash = "is the log, datutil.log"
        read_clash = "is a file that the scan reads"
        cases = [("datutil.log", False, log_clash), ("./datutil.log", True, log_clash),
                 ("faults/../datutil.log", True, log_clash), ("faults/good.zip", False, read_clash)]
        if CRLF:  # Windows' names are without regard to case
            cases.append(("DATUTIL.LOG", False, log_clash))
        for output, log_there, clash in cases:
            with self.subTest(output=output, log_there=log_there):
                if log_there:
                    with open(self.path("datutil.log"), "wb") as log:
                        log.write(b"an old log\n")
                run = self.run_tool("-o", output, "faults")
                self.assertEqual(run.status, 2)
                self.assertEqual(run.stderr.splitlines(),
                                 ["datutil: -o %s %s: nothing written" % (output, clash)])
                if log_there:
                    with open(self.path("datutil.log"), "rb") as log:
                        self.assertEqual(log.read(), b"an old log\n")
                    os.remove(self.path("datutil.log"))
                self.assertFalse(os.path.exists(self.path("datutil.log")))
                with open(self.path(os.path.join("faults", "good.zip")), "rb") as archive:
                    self.assertEqual(archive.read(), archive_bytes)


def rom_like(seed, size):
    """Bytes that compress about as ROMs do: runs and repeats over noise, with the CALL and JMP
    opcodes that the x86 filter rewrites."""
    state, data = seed, bytearray()
    while len(data) < size:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        piece = bytes([0x00, 0xE8, 0xE9, 0xFF, (state >> 8) & 0xFF, (state >> 16) & 0xFF,
                       (state >> 4) & 0xFF][(state >> (3 * k)) % 7] for k in range(8))
        data += piece * (1 + state % 4)
    return bytes(data[:size])


def seven_zip_listing(archive):
    """{path: (size, crc)} of the files (not folders) that 7-Zip's 7zz lists in the archive."""
    listed = subprocess.run(["7zz", "l", "-slt", "-ba", archive], capture_output=True, text=True,
                            check=True).stdout
    files = {}
    for block in listed.split("\n\n"):
        fields = dict(line.split(" = ", 1) for line in block.splitlines() if " = " in line)
        if "Path" not in fields or fields.get("Attributes", "").startswith("D"):
            continue
        files[fields["Path"]] = (fields["Size"], (fields.get("CRC") or "00000000").lower())
    return files


def extracted_sha1s(archive, into):
    """{path: SHA-1} of the files that 7zz extracts from the archive."""
    subprocess.run(["7zz", "x", "-bso0", "-o" + into, archive], check=True)
    sha1s = {}
    for top, _, files in os.walk(into):
        for name in files:
            path = os.path.join(top, name)
            with open(path, "rb") as file:
                sha1s[os.path.relpath(path, into).replace(os.sep, "/")] = \
                    hashlib.sha1(file.read()).hexdigest()
    return sha1s


class SevenZip(unittest.TestCase):
    """7z games as 7-Zip itself makes them: the dat lists every file as 7zz lists it, and with -x
    gives it the SHA-1 of what 7zz extracts, or leaves out what the tool cannot decode."""

    # The archive's name, then the program and switches that make it.
    ARCHIVES = [("lzma2", ["7zz"]), ("lzma", ["7zz", "-m0=LZMA"]), ("copy", ["7zz", "-m0=Copy"]),
                ("bcj", ["7zz", "-mf=BCJ"]), ("ppmd", ["7zz", "-m0=PPMd"]),
                ("deflate", ["7zz", "-m0=Deflate"]), ("bcj2", ["7zz", "-mf=BCJ2"]),
                ("nonsolid", ["7zz", "-ms=off"]), ("plainheader", ["7zz", "-mhc=off"]),
                ("p7zip", ["7z"]), ("encrypted", ["7zz", "-pSecret", "-mhe=on"])]
    LEFT_OUT = {"encrypted": "encrypted"}
    LEFT_OUT_UNDER_X = {"ppmd": "7z method PPMD is not supported",
                        "bcj2": "7z method BCJ2 is not supported"}

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="datutil-7z-test-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        content = self.path("content")
        os.makedirs(os.path.join(content, "sub", "deeper"))
        os.makedirs(os.path.join(content, "empty folder"))
        files = {"rom0.bin": rom_like(1, 60000), "rom1.bin": rom_like(2, 61000),
                 "sub/deeper/code.bin": rom_like(3, 150000), "sub/empty.bin": b"",
                 "sub/\u00fcn\u00ef \u2603 \U0001f600.txt": "h\u00e9llo".encode()}
        for name, data in files.items():
            with open(os.path.join(content, *name.split("/")), "wb") as file:
                file.write(data)
        os.makedirs(self.path("games"))
        for name, (program, *switches) in self.ARCHIVES:
            subprocess.run([program, "a", "-bd", "-bso0", *switches,
                            os.path.join("..", "games", name + ".7z"), "."],
                           cwd=content, check=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def expected(self, digest):
        games = {}
        for name, _ in self.ARCHIVES:
            if name in self.LEFT_OUT or (digest and name in self.LEFT_OUT_UNDER_X):
                continue
            archive = self.path(os.path.join("games", name + ".7z"))
            sha1s = extracted_sha1s(archive, self.path(os.path.join("x", name))) if digest else {}
            games[name] = {}
            for path, (size, crc) in seven_zip_listing(archive).items():
                rom = {"name": path, "size": size, "crc": crc}
                if digest:
                    rom["sha1"] = sha1s[path]
                games[name][path] = rom
        return games

    def run_on(self, *arguments):
        run = run_tool(self.folder, list(arguments) + ["-o", "7z.dat", "games"])
        with open(self.path("datutil.log"), encoding="utf-8") as log:
            return run, log.read().splitlines()

    def check_left_out(self, log, stderr, left_out):
        lines = [line for line in log if line.startswith("left out: ")]
        self.assertEqual(len(lines), len(left_out), lines)
        for name, reason in left_out.items():
            self.assertIn("left out: games%s%s.7z: %s" % ("\\" if CRLF else "/", name, reason),
                          lines)
            self.assertIn("%s.7z: %s" % (name, reason), stderr)

    def test_each_archive_is_listed_as_7zz_lists_it(self):
        for arguments, digest, left_out in (([], None, self.LEFT_OUT),
                                            (["-x"], "sha1",
                                             {**self.LEFT_OUT, **self.LEFT_OUT_UNDER_X})):
            with self.subTest(arguments=arguments):
                run, log = self.run_on(*arguments)
                self.assertEqual(run.status, 1, run.stderr)
                _, games = read_listinfo(read_text(self.path("7z.dat")))
                self.assertEqual(games, self.expected(digest))
                self.check_left_out(log, run.stderr, left_out)
                self.assertIn("scanned: %d games, " % len(games), "\n".join(log))

    def test_a_second_run_with_x_takes_the_digests_from_the_cache(self):
        cache_home = tempfile.mkdtemp(prefix="datutil-7z-cache-")
        self.addCleanup(shutil.rmtree, cache_home, True)
        # A file changed within two seconds of a run's start is not kept: the archives age first.
        time.sleep(2.2)
        dats, from_the_cache = [], []
        for _ in range(2):
            run = run_tool(self.folder, ["-x", "-o", "7z.dat", "games"],
                           cache_environment(cache_home))
            self.assertEqual(run.status, 1, run.stderr)
            dats.append(read_text(self.path("7z.dat")))
            scanned = [line for line in read_text(self.path("datutil.log")).splitlines()
                       if line.startswith("scanned: ")]
            from_the_cache.append(int(re.search(r"(\d+) files from the cache$", scanned[0])[1]))
        self.assertEqual(dats[0], dats[1])
        decoded = len(self.ARCHIVES) - len(self.LEFT_OUT) - len(self.LEFT_OUT_UNDER_X)
        self.assertEqual(from_the_cache, [0, decoded])

    def test_damage_leaves_the_game_out(self):
        with open(self.path(os.path.join("games", "lzma2.7z")), "rb") as archive:
            sound = archive.read()
        shutil.rmtree(self.path("games"))
        os.makedirs(self.path("games"))
        flipped = bytearray(sound)
        flipped[32 + 100] ^= 0x55  # in the packed stream, which starts after the start header
        bad_header = bytearray(sound)
        bad_header[-3] ^= 0x01
        for name, data in (("truncated", sound[:len(sound) // 2]), ("flipped", flipped),
                           ("badheader", bad_header), ("sound", sound)):
            with open(self.path(os.path.join("games", name + ".7z")), "wb") as archive:
                archive.write(data)
        run, log = self.run_on("-x")
        self.assertEqual(run.status, 1, run.stderr)
        self.check_left_out(log, run.stderr, {
            "truncated": "header lies past the end of the file: truncated archive",
            "flipped": "\"rom0.bin\": LZMA data damaged: corrupt archive",  # the first packed
            "badheader": "header's CRC fails: corrupt archive"})
        _, games = read_listinfo(read_text(self.path("7z.dat")))
        self.assertEqual(list(games), ["sound"])

    def test_a_member_with_data_and_the_directory_attribute_is_a_rom(self):
        content = self.path("attribute")
        os.makedirs(content)
        with open(os.path.join(content, "rom.bin"), "wb") as file:
            file.write(rom_like(4, 1000))
        archive = self.path(os.path.join("games", "attribute.7z"))
        subprocess.run(["7zz", "a", "-bd", "-bso0", "-mhc=off", archive, "rom.bin"], cwd=content,
                       check=True)
        with open(archive, "rb") as file:
            data = bytearray(file.read())
        # The plain header ends with the one file's attributes, then two ends.
        offset, size = struct.unpack("<QQ", data[12:28])
        header = 32 + offset
        self.assertEqual(data[header + size - 10:header + size - 8], b"\x15\x06")
        attributes = struct.unpack("<I", data[header + size - 6:header + size - 2])[0]
        data[header + size - 6:header + size - 2] = struct.pack("<I", attributes | 0x10)
        data[28:32] = struct.pack("<I", zlib.crc32(data[header:header + size]))
        data[8:12] = struct.pack("<I", zlib.crc32(data[12:32]))
        with open(archive, "wb") as file:
            file.write(data)
        listed = subprocess.run(["7zz", "l", "-slt", "-ba", archive], capture_output=True,
                                text=True, check=True).stdout
        fields = dict(line.split(" = ", 1) for line in listed.splitlines() if " = " in line)
        self.assertTrue(fields["Attributes"].startswith("D"), fields)
        self.assertEqual(list(extracted_sha1s(archive, self.path("x"))), ["rom.bin"])
        run, _ = self.run_on()
        self.assertEqual(run.status, 1, run.stderr)
        _, games = read_listinfo(read_text(self.path("7z.dat")))
        self.assertEqual(games["attribute"], {"rom.bin": {"name": "rom.bin", "size": fields["Size"],
                                                          "crc": fields["CRC"].lower()}})

    def only_games(self, archives):
        """Leaves in games/ only the archives given, {name: bytes}."""
        shutil.rmtree(self.path("games"))
        os.makedirs(self.path("games"))
        for name, data in archives.items():
            with open(self.path(os.path.join("games", name + ".7z")), "wb") as archive:
                archive.write(data)

    def test_the_encoded_headers_lzma_properties_are_held_to_the_decoders_bounds(self):
        with open(self.path(os.path.join("games", "lzma2.7z")), "rb") as archive:
            sound = archive.read()
        offset, size = struct.unpack("<QQ", sound[12:28])
        coder = sound.index(b"\x23\x03\x01\x01\x05", 32 + offset) + 5  # LZMA, 5 property bytes

        def with_properties(properties):
            data = bytearray(sound)
            data[coder:coder + 5] = properties
            data[28:32] = struct.pack("<I", zlib.crc32(data[32 + offset:32 + offset + size]))
            data[8:12] = struct.pack("<I", zlib.crc32(data[12:32]))
            return bytes(data)
        # 225 and more are not lc, lp and pb; a dictionary under 4 KiB is decoded with 4 KiB.
        self.only_games({"badproperties": with_properties(b"\xe1\x00\x00\x01\x00"),
                         "smalldictionary": with_properties(b"\x5d\x00\x04\x00\x00"),
                         "sound": sound})
        run, log = self.run_on()
        self.assertEqual(run.status, 1, run.stderr)
        self.check_left_out(log, run.stderr, {
            "badproperties": "header: LZMA properties damaged: corrupt archive"})
        _, games = read_listinfo(read_text(self.path("7z.dat")))
        self.assertEqual(list(games), ["smalldictionary", "sound"])
        self.assertEqual(games["smalldictionary"], games["sound"])

    def test_a_member_without_a_name_is_named_as_7zz_lists_it(self):
        data = rom_like(4, 5000)
        self.only_games({})
        archive = self.path(os.path.join("games", "Piped.Game.7z"))
        subprocess.run(["7zz", "a", "-bso0", "-si", archive], input=data, check=True)
        run, _ = self.run_on("-x")
        self.assertEqual(run.status, 0, run.stderr)
        _, games = read_listinfo(read_text(self.path("7z.dat")))
        [(name, (size, crc))] = seven_zip_listing(archive).items()
        self.assertEqual(name, "Piped.Game")
        self.assertEqual(games, {"Piped.Game": {name: {
            "name": name, "size": size, "crc": crc, "sha1": hashlib.sha1(data).hexdigest()}}})

    def test_a_7z_and_a_zip_of_one_name_clash_as_two_zips_do(self):
        with zipfile.ZipFile(self.path(os.path.join("games", "lzma.zip")), "w") as archive:
            archive.writestr("rom.bin", b"zipped")
        run, log = self.run_on()
        self.assertEqual(run.status, 1, run.stderr)
        clash = [line for line in log if "clashes" in line]
        self.assertEqual(len(clash), 1, log)
        self.assertRegex(clash[0], r"^left out: games[/\\]lzma\.zip: .*games[/\\]lzma\.7z, "
                                   r"which is kept$")


def step(folder, name):
    """Opens name in the open folder, and closes that."""
    below = os.open(name, os.O_RDONLY, dir_fd=folder)
    os.close(folder)
    return below


def remove_chain(top, levels):
    """Removes a chain of folders named "d" with nothing but the last in the bottom one."""
    folder = os.open(top, os.O_RDONLY)
    for _ in range(levels):
        folder = step(folder, "d")
    for name in os.listdir(folder):
        os.unlink(name, dir_fd=folder)
    for _ in range(levels):
        folder = step(folder, "..")
        os.rmdir("d", dir_fd=folder)
    os.close(folder)


class ChdmanDisks(FixtureTest):
    """CHDs as MAME's chdman makes them: the dat lists each by the SHA-1 that chdman info says
    (of data and metadata combined), and the blank one, of which it says none, by its name
    alone."""

    FIXTURE_OPTIONS = ["--chdman"]

    def chdman_games(self):
        games = {}
        for game in os.listdir(self.path("chdman")):
            games[game] = {}
            for file in os.listdir(self.path(os.path.join("chdman", game))):
                info = subprocess.run(["chdman", "info", "-i", os.path.join("chdman", game, file)],
                                      cwd=self.folder, capture_output=True, text=True, check=True)
                sha1 = re.findall(r"^SHA1:\s+([0-9a-f]{40})$", info.stdout, re.MULTILINE)
                name = file[:-len(".chd")]
                games[game][name] = {"name": name, "sha1": sha1[0]} if sha1 else {"name": name}
        return games

    def test_each_disk_has_the_sha1_chdman_gives_it(self):
        expected = self.chdman_games()
        disks = [disk for game in expected.values() for disk in game.values()]
        self.assertEqual((len(disks), sum("sha1" not in disk for disk in disks)), (4, 1))
        for arguments, output, xml in ((["-o", "c.dat"], "c.dat", False),
                                       (["-x", "-f", "xml", "-o", "c.xml"], "c.xml", True)):
            with self.subTest(arguments=arguments):
                run = self.run_tool(*arguments, "chdman")
                self.assertEqual(run.status, 0, run.stderr)
                _, games = self.read_dat(output, xml)
                self.assertEqual(games, expected)


class LinuxFolders(FixtureTest):
    """What only a Linux folder holds: FIFOs, links any user makes, names that differ only in
    case, paths longer than the system takes at once. Registered for the Linux build alone."""

    def test_non_regular_files_and_link_loops_never_stop_the_scan(self):
        faults = self.path("faults")
        os.symlink(".", os.path.join(faults, "loop"))
        os.mkfifo(os.path.join(faults, "fifo.zip"))
        for game, name in (("with fifo", "pipe.bin"), ("with device", "zero"),
                           ("with dangling link", "gone")):
            os.makedirs(os.path.join(faults, game))
            with open(os.path.join(faults, game, "rom.bin"), "wb") as rom:
                rom.write(b"sound")
        os.mkfifo(os.path.join(faults, "with fifo", "pipe.bin"))
        os.symlink("/dev/zero", os.path.join(faults, "with device", "zero"))
        os.symlink("nowhere", os.path.join(faults, "with dangling link", "gone"))
        run = self.run_tool("-o", "faults.dat", "faults")
        self.assertEqual(run.status, 1, run.stderr)
        _, games = self.read_dat("faults.dat", False)
        self.assertEqual(games, expected_games(self.manifest["faults"], None))
        for name, reason in (("fifo.zip", "not a regular file"),
                             ("with fifo/pipe.bin", "not a regular file"),
                             ("with device/zero", "not a regular file"),
                             ("with dangling link/gone", "cannot follow: leads nowhere"),
                             ("loop/loop", "a link leads back into a folder it lies in")):
            with self.subTest(name=name):
                lines = left_out_lines(self, "faults", name)
                self.assertEqual(len(lines), 1, self.log_lines())
                self.assertIn(reason, lines[0])

    def test_names_equal_but_for_case_are_one_game(self):
        shutil.copy(self.path("faults/good.zip"), self.path("faults/GOOD.ZIP"))
        run = self.run_tool("-o", "faults.dat", "faults")
        self.assertEqual(run.status, 1, run.stderr)
        _, games = self.read_dat("faults.dat", False)
        self.assertIn("GOOD", games)
        self.assertNotIn("good", games)
        lines = left_out_lines(self, "faults", "good.zip")
        self.assertEqual(len(lines), 1, self.log_lines())
        self.assertTrue(lines[0].endswith(
            '"good" clashes with that of faults/GOOD.ZIP, which is kept'), lines[0])

    def test_an_output_through_a_link_onto_a_scanned_file_is_refused(self):
        os.symlink("faults/good.zip", self.path("link.dat"))
        run = self.run_tool("-o", "link.dat", "faults")
        self.assertEqual(run.status, 2)
        self.assertIn("-o link.dat is a file that the scan reads", run.stderr)
        self.assertFalse(os.path.exists(self.path("datutil.log")))

    def test_a_rom_thousands_of_folders_down_is_in_the_dat(self):
        levels = 3000  # 6,000 bytes of path, past Linux's 4,096
        os.makedirs(self.path("deep/game"))
        # Made and removed a level at a time through open folders; shutil.rmtree would recurse
        # past Python's limit.
        folder = os.open(self.path("deep/game"), os.O_RDONLY)
        for _ in range(levels):
            os.mkdir("d", dir_fd=folder)
            folder = step(folder, "d")
        rom = os.open("rom.bin", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=folder)
        os.write(rom, b"abc")
        os.close(rom)
        os.close(folder)
        self.addCleanup(remove_chain, self.path("deep/game"), levels)
        run = self.run_tool("-x", "-o", "deep.dat", "deep")
        self.assertEqual(run.status, 0, run.stderr)
        _, games = self.read_dat("deep.dat", False)
        self.assertEqual(games, {"game": {"d/" * levels + "rom.bin": {
            "name": "d/" * levels + "rom.bin", "size": "3", "crc": "352441c2",
            "sha1": "a9993e364706816aba3e25717850c26c9cd0d89d"}}})

    def test_overlapping_entries_leave_the_archive_out_before_any_inflating(self):
        overlaps = self.path("overlaps")
        os.makedirs(overlaps)
        shutil.copy(os.path.join(self.path("faults"), "good.zip"), overlaps)
        bomb = self.quoted_overlap_bomb(300)
        with open(os.path.join(overlaps, "bomb.zip"), "wb") as archive:
            archive.write(bomb)
        # Two directory entries over the bomb's first local header.
        entry = bomb.index(b"PK\x01\x02")
        first = bomb[entry:bomb.index(b"PK\x01\x02", entry + 1)]
        end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 2, 2, 2 * len(first), entry, 0)
        with open(os.path.join(overlaps, "shared.zip"), "wb") as archive:
            archive.write(bomb[:entry] + first + first + end)
        for arguments in ([], ["-x"]):
            with self.subTest(arguments=arguments):
                run = self.run_tool(*arguments, "-o", "overlaps.dat", "overlaps")
                self.assertEqual(run.status, 1, run.stderr)
                _, games = self.read_dat("overlaps.dat", False)
                self.assertEqual(list(games), ["good"])
                left_out = sorted(line for line in self.log_lines()
                                  if line.startswith("left out: "))
                self.assertEqual(len(left_out), 2, left_out)
                for line, archive in zip(left_out, ["bomb.zip", "shared.zip"]):
                    self.assertIn(archive, line)
                    self.assertIn("overlapping entries", line)

    @staticmethod
    def quoted_overlap_bomb(members):
        """The zip bomb of David Fifield's "A better zip bomb" (2019): every member's data ends
        in one deflate stream, and begins with a stored block quoting the local header of the
        member after it, so that each member is sound on its own."""
        kernel = b"a" * (256 * 1024)
        deflater = zlib.compressobj(9, zlib.DEFLATED, -15)
        data = deflater.compress(kernel) + deflater.flush()
        headers, quoted = [], b""
        for index in reversed(range(members)):
            name = b"%d" % index
            crc = zlib.crc32(kernel, zlib.crc32(quoted))
            size = len(quoted) + len(kernel)
            header = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0x21, crc, len(data),
                                 size, len(name), 0) + name
            headers.insert(0, (name, header))
            quoted = header + quoted
            data = struct.pack("<BHH", 0, len(header), len(header) ^ 0xFFFF) + header + data
        body, directory = headers[0][1] + data[5 + len(headers[0][1]):], b""
        offset = 0
        for name, header in headers:
            # The directory entry repeats the local header's fields: version to name length.
            directory += struct.pack("<IH", 0x02014B50, 0x0314) + header[4:28] + struct.pack(
                "<HHHHII", 0, 0, 0, 0, 0x81A40000, offset) + name
            offset += len(header) + 5
        end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, members, members, len(directory),
                          len(body), 0)
        return body + directory + end


class Switches(FixtureTest):
    """Help, bad switches, and a source or output that cannot be used."""

    OLD_DAT = b"game ( name old )\n"

    def write_old_dat(self, name="datutil.dat"):
        with open(self.path(name), "wb") as dat:
            dat.write(self.OLD_DAT)

    def assert_nothing_written(self, name="datutil.dat"):
        with open(self.path(name), "rb") as dat:
            self.assertEqual(dat.read(), self.OLD_DAT)
        self.assertFalse(os.path.exists(self.path("datutil.log")))
        self.assertEqual(sorted(os.listdir(self.folder)),
                         sorted([name, "disks", "faults", "games", "manifest.json"]))

    def test_help_shows_the_usage_and_writes_nothing(self):
        self.write_old_dat()
        for help_switch in ("-?", "-h", "--help"):
            run = self.run_tool(help_switch)
            self.assertEqual(run.status, 0)
            self.assertIn("usage: datutil", run.stdout)
            self.assertEqual(run.stderr, "")
            self.assert_nothing_written()

    def test_a_bad_command_line_is_one_line_naming_it_exit_2_nothing_written(self):
        self.write_old_dat()
        for arguments, named in [([], "no source folder"), (["-Z", "games"], "-Z"),
                                 (["-r", "x", "games"], "-r"), (["-f", "json", "games"], "json"),
                                 (["games", "-o"], "games"), (["-o"], "-o")]:
            with self.subTest(arguments=arguments):
                run = self.run_tool(*arguments)
                self.assertEqual(run.status, 2)
                lines = run.stderr.splitlines()
                self.assertEqual(len(lines), 1, run.stderr)
                self.assertIn(named, lines[0])
                self.assert_nothing_written()

    def test_a_missing_source_keeps_the_old_dat(self):
        self.write_old_dat()
        run = self.run_tool("no such folder")
        self.assertEqual(run.status, 2)
        self.assertIn("no such folder", run.stderr)
        with open(self.path("datutil.dat"), "rb") as dat:
            self.assertEqual(dat.read(), self.OLD_DAT)

    def test_an_output_that_cannot_be_written_is_exit_2(self):
        os.makedirs(self.path("a folder"))
        run = self.run_tool("-o", "a folder", "games")
        self.assertEqual(run.status, 2)
        self.assertIn("a folder", run.stderr)
        self.assertTrue(any(line.startswith("cannot write") for line in self.log_lines()))
        self.assertEqual(os.listdir(self.path("a folder")), [])
        # Without its folder the dat has no lock either, and without a lock the log stays too.
        run = self.run_tool("-o", "no such folder/x.dat", "games")
        self.assertEqual(run.status, 2)
        lock = "no such folder/%sx.dat.lock" % ("~" if CRLF else ".")
        self.assertTrue(run.stderr.startswith("datutil: cannot take the lock %s: " % lock),
                        run.stderr)
        self.assertTrue(run.stderr.endswith(": nothing written\n"), run.stderr)
        self.assertEqual(self.log_lines()[0], "dat: a folder")

    def test_an_output_that_windows_would_write_elsewhere_is_refused_there(self):
        """C:x would land in drive C's working folder, Sega: Genesis.dat in a stream of the
        file Sega on NTFS, y. as y: the Windows build refuses them as a bad command line, where
        Linux writes each under its name."""
        outputs = ["C:x", "Sega: Genesis.dat", "y.", "sub /x.dat", "a?.dat"]
        for output in outputs:
            with self.subTest(output=output):
                self.write_old_dat()
                if not CRLF:
                    os.makedirs(self.path("sub "), exist_ok=True)
                    run = self.run_tool("-o", output, "games")
                    self.assertEqual(run.status, 0, run.stderr)
                    self.assertEqual(self.log_lines()[0], "dat: " + output)
                    self.assertTrue(os.path.isfile(self.path(output)))
                    continue
                run = self.run_tool("-o", output, "games")
                self.assertEqual(run.status, 2)
                self.assertEqual(run.stderr.splitlines(), [
                    "datutil: -o %s: Windows takes no file or folder name with < > : \" | ? * or "
                    "a dot or a space at its end (datutil -? shows the usage)" % output])
                self.assert_nothing_written()

    def test_version_is_the_projects(self):
        with open(CMAKE_LISTS, encoding="utf-8") as cmake:
            version = re.search(r"project\(DatDesk VERSION (\S+)", cmake.read()).group(1)
        self.write_old_dat()
        run = self.run_tool("--version")
        self.assertEqual(run.status, 0)
        self.assertEqual(run.stdout.splitlines(), ["DatDesk %s: dat tool" % version])
        self.assert_nothing_written()

    def test_a_log_that_cannot_be_written_is_exit_1_beside_a_whole_dat(self):
        os.makedirs(self.path("datutil.log"))
        run = self.run_tool("games")
        self.assertEqual(run.status, 1, run.stderr)
        self.assertIn("cannot write datutil.log", run.stderr)
        _, games = self.read_dat("datutil.dat", False)
        self.assertEqual(games, expected_games(self.manifest["games"], None))
        self.assertEqual(os.listdir(self.path("datutil.log")), [])

    def test_a_dat_name_as_long_as_the_file_system_takes_is_written(self):
        name = "\u00e9" * 123 + ".dat"  # 250 bytes in UTF-8
        self.write_old_dat(name)
        run = self.run_tool("-o", name, "games")
        self.assertEqual(run.status, 0, run.stderr)
        _, games = self.read_dat(name, False)
        self.assertEqual(games, expected_games(self.manifest["games"], None))
        self.assertEqual(sorted(os.listdir(self.folder)),
                         sorted([name, "datutil.log", "disks", "faults", "games", "manifest.json"]))

class NothingToLose(FixtureTest):
    """What stands beside the dat, and a source with no games in it, never cost a file: the
    old dat, a file that happens to bear the lock's name and whatever it leads to stay as they
    are. Rows that need what only a Linux folder holds (links any user makes, FIFOs, a folder
    that may be listed but not entered) are left out on Windows."""

    OLD_DAT = b"game ( name old )\n"
    VICTIM = b"somebody's file\n"

    def setUp(self):
        super().setUp()
        with open(self.path("x.dat"), "wb") as dat:
            dat.write(self.OLD_DAT)
        with open(self.path("victim.txt"), "wb") as victim:
            victim.write(self.VICTIM)

    def lock_name(self):
        return ("~" if CRLF else ".") + "x.dat.lock"

    def assert_kept(self, run, context):
        self.assertEqual(run.status, 2, (context, run.stderr))
        with open(self.path("x.dat"), "rb") as dat:
            self.assertEqual(dat.read(), self.OLD_DAT, context)
        with open(self.path("victim.txt"), "rb") as victim:
            self.assertEqual(victim.read(), self.VICTIM, context)

    def test_what_is_not_a_lock_at_the_locks_name_stays_and_nothing_is_written(self):
        lock = self.path(self.lock_name())
        makers = [("a hard link", lambda: os.link(self.path("victim.txt"), lock), "hard links"),
                  ("a folder", lambda: os.mkdir(lock), "a folder"),
                  ("a file of somebody's", lambda: shutil.copy(self.path("victim.txt"), lock),
                   "not a lock")]
        if not CRLF:
            makers += [("a symbolic link", lambda: os.symlink("victim.txt", lock), "link"),
                       ("a FIFO", lambda: os.mkfifo(lock), "not a regular file")]
        for kind, make, named in makers:
            with self.subTest(kind=kind):
                make()
                before = os.lstat(lock)
                run = self.run_tool("-o", "x.dat", "games")
                self.assert_kept(run, kind)
                self.assertIn("cannot take the lock %s" % self.lock_name(), run.stderr)
                self.assertIn(named, run.stderr)
                self.assertEqual(os.lstat(lock).st_ino, before.st_ino, kind)
                if stat.S_ISREG(before.st_mode):
                    with open(lock, "rb") as kept:
                        self.assertEqual(kept.read(), self.VICTIM, kind)
                self.assertFalse(os.path.exists(self.path("datutil.log")), kind)
                (os.rmdir if os.path.isdir(lock) and not os.path.islink(lock) else os.remove)(lock)

    def test_a_lock_left_by_a_killed_run_is_taken_over(self):
        # Also as an earlier version left it, naming a process alone.
        for content in (b"", b"4242", b"4242 0123456789abcdef0123456789abcdef"):
            with self.subTest(content=content):
                with open(self.path(self.lock_name()), "wb") as lock:
                    lock.write(content)
                run = self.run_tool("-o", "x.dat", "games")
                self.assertEqual(run.status, 0, run.stderr)
                self.assertFalse(os.path.exists(self.path(self.lock_name())))

    def test_a_source_without_games_keeps_the_old_dat(self):
        os.mkdir(self.path("empty"))
        os.mkdir(self.path("loose only"))
        shutil.copy(self.path("victim.txt"), self.path("loose only"))
        broken = self.path("broken only")
        os.mkdir(broken)
        shutil.copy(self.path(os.path.join("faults", "truncated.zip")), broken)
        for source, why in [("empty", "no games found in empty"),
                            ("loose only", "no games found in loose only"),
                            ("broken only", "every game in broken only was left out")]:
            with self.subTest(source=source):
                run = self.run_tool("-o", "x.dat", source)
                self.assert_kept(run, source)
                self.assertTrue(run.stderr.endswith("datutil: %s: nothing written\n" % why),
                                run.stderr)
                self.assertEqual(self.log_lines()[-1], why + ": nothing written")

    def test_the_log_names_its_dat_and_run_first(self):
        run_ids = set()
        for _ in range(2):
            process = subprocess.Popen(TOOL + ["-o", "x.dat", "games"], cwd=self.folder,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            _, errors = process.communicate(timeout=RUN_TIMEOUT)
            self.assertEqual(process.returncode, 0, errors)
            first = self.log_lines()[:4]
            self.assertEqual(first[0], "dat: x.dat")
            if len(TOOL) == 1:
                self.assertEqual(first[1], "process: %d" % process.pid)
            else:  # under Wine, the tool's process id is Wine's own, which no test sees
                self.assertRegex(first[1], r"^process: [1-9][0-9]*$")
            self.assertRegex(first[2], r"^run: [0-9a-f]{32}$")
            run_ids.add(first[2])
            self.assertEqual(first[3], "source: games")
        self.assertEqual(len(run_ids), 2, "two runs named alike")

    def test_two_dashes_end_the_switches_and_a_dat_name_holds_no_control_character(self):
        shutil.copytree(self.path("games"), self.path("-games"))
        run = self.run_tool("-o", "x.dat", "--", "-games")
        self.assertEqual(run.status, 0, run.stderr)
        self.assertIn("source: -games", self.log_lines())
        for name in ("a\nb.dat", "tab\there.dat"):
            with self.subTest(name=name):
                run = self.run_tool("-o", name, "games")
                self.assertEqual(run.status, 2)
                self.assertIn("control character", run.stderr)
                self.assertFalse(os.path.exists(self.path(name)))


class LinuxNothingToLose(NothingToLose):
    """The rows of what only a Linux folder holds: a link or a FIFO in the log's place, and a
    folder that may be listed but not entered."""

    def test_a_link_at_the_logs_name_is_replaced_never_followed(self):
        os.symlink("victim.txt", self.path("datutil.log"))
        run = self.run_tool("-o", "x.dat", "games")
        self.assertEqual(run.status, 0, run.stderr)
        with open(self.path("victim.txt"), "rb") as victim:
            self.assertEqual(victim.read(), self.VICTIM)
        self.assertFalse(os.path.islink(self.path("datutil.log")))
        self.assertEqual(self.log_lines()[0], "dat: x.dat")

    def test_a_fifo_at_the_logs_name_stays_and_the_run_ends(self):
        os.mkfifo(self.path("datutil.log"))
        run = self.run_tool("-o", "x.dat", "games")
        self.assertEqual(run.status, 1, run.stderr)
        self.assertIn("cannot write datutil.log: not a regular file", run.stderr)
        self.assertTrue(stat.S_ISFIFO(os.lstat(self.path("datutil.log")).st_mode))

    def test_a_source_that_can_be_listed_but_not_entered_keeps_the_old_dat(self):
        games = self.path("games")
        os.chmod(games, 0o444)
        self.addCleanup(os.chmod, games, 0o755)
        if os.access(os.path.join(games, os.listdir(games)[0]), os.R_OK):
            self.fail("this process passes over permissions: run it without those powers")
        run = self.run_tool("-o", "x.dat", "games")
        self.assert_kept(run, "unenterable")
        self.assertIn("every game in games was left out: nothing written", run.stderr)


class SpecialOutputs(FixtureTest):
    """Registered on Linux only (cmake/datutil.cmake): a Windows folder holds no FIFOs or
    devices. A dat is never written over a special file, nor through a link to one."""

    def make_device_link(self):
        """device.dat, a link to a character device: a node of the test's own, so that a fault
        cannot replace the system's. Only the superuser may make one (as CI runs the tests):
        elsewhere the case is skipped, which fails the run, rather than tried on another file."""
        try:
            os.mknod(self.path("device"), 0o600 | stat.S_IFCHR, os.makedev(1, 3))
        except PermissionError:
            self.skipTest("this process may not make a device node: run the tests as root")
        os.symlink("device", self.path("device.dat"))
        return "device.dat -> device"

    def test_a_dat_is_never_written_over_a_special_file(self):
        os.mkfifo(self.path("fifo.dat"))
        for output, named in [("fifo.dat", "fifo.dat"), ("device.dat", self.make_device_link())]:
            with self.subTest(output=named):
                run = self.run_tool("-o", output, "games")
                self.assertEqual(run.status, 2)
                self.assertIn("not a regular file", run.stderr)
        self.assertTrue(stat.S_ISFIFO(os.lstat(self.path("fifo.dat")).st_mode))
        self.assertTrue(stat.S_ISLNK(os.lstat(self.path("device.dat")).st_mode))
        self.assertTrue(stat.S_ISCHR(os.stat(self.path("device.dat")).st_mode))


def cleaned(name):
    """A file name as the dat holds it: read as Windows-1252 when it is not UTF-8, with C0
    controls and DEL as their control pictures."""
    try:
        text = name.decode("utf-8")
    except UnicodeDecodeError:
        text = name.decode("cp1252")
    return "".join(chr(0x2400 + ord(c)) if ord(c) < 0x20 else "\u2421" if c == "\x7f" else c
                   for c in text)


class Names(FixtureTest):
    """Any name reads back exactly in both formats. Registered on Linux only: Windows cannot
    make most of these names (quotes, backslashes, control characters, bytes not UTF-8)."""

    NAMES = [b'say "hi"', b"back\\slash\\", b"(paren) [x]", b"a&b <c> 'd'", b"-dash", b" lead",
             b"trail ", b"tab\there", b"ctl\x01\x1f\x7f", b"caf\xc3\xa9 \xe2\x98\x83",
             b"latin1 \xe9", b"\\\"", b"semi;colon", b"{brace}"]

    def test_every_name_reads_back_in_both_formats(self):
        source = self.path("names")
        for index, name in enumerate(self.NAMES):
            game = os.path.join(os.fsencode(source), name)
            os.makedirs(game)
            with open(os.path.join(game, name + b".bin"), "wb") as rom:
                rom.write(bytes([index]))
        expected = {cleaned(name): {cleaned(name) + ".bin"} for name in self.NAMES}
        for xml in (False, True):
            run = self.run_tool("-f", "xml" if xml else "li", "-R", 'n "q" \\', "-o", "n.dat",
                                "names")
            self.assertEqual(run.status, 0, run.stderr)
            header, games = self.read_dat("n.dat", xml)
            self.assertEqual({game: set(roms) for game, roms in games.items()}, expected)
            self.assertEqual(header["name"], 'n "q" \\')


class Progress(FixtureTest):
    """Registered on Linux only, where a pseudo-terminal stands for the user's terminal; the
    Windows console's progress line is tested in src/platform/win32/terminal_test.cpp."""

    def test_a_terminal_gets_a_progress_line(self):
        controller, terminal = pty.openpty()
        with open(os.devnull, "wb") as null:
            process = subprocess.Popen(TOOL + ["games"], cwd=self.folder, stdout=null,
                                       stderr=terminal)
        os.close(terminal)
        shown = b""
        while True:
            try:
                piece = os.read(controller, 4096)
            except OSError:  # the terminal's other end has closed
                break
            if not piece:
                break
            shown += piece
        os.close(controller)
        self.assertEqual(process.wait(timeout=RUN_TIMEOUT), 0)
        self.assertRegex(shown, rb"\r\d+/\d+ archives")
        self.assertTrue(shown.endswith(b"\n"), shown)


def make_long_scan(folder, archives, size):
    """Archives of stored, incompressible data: reading them whole under -x takes a while."""
    os.makedirs(folder)
    for index in range(archives):
        with zipfile.ZipFile(os.path.join(folder, "game%04d.zip" % index), "w") as archive:
            archive.writestr("rom.bin", os.urandom(size))


def make_long_write(folder, members):
    """One archive of many empty stored members with long names: the scan reads its directory
    alone, and the dat is long to write. Packed by hand, as zipfile takes long for so many."""
    os.makedirs(folder, exist_ok=True)
    local, central = [], []
    offset = 0
    for index in range(members):
        name = ("%s %05d.bin" % ("long name " * 20, index)).encode("ascii")
        header = struct.pack("<IHHHHHIIIHH", 0x04034B50, 10, 0, 0, 0, 0, 0, 0, 0, len(name), 0)
        local.append(header + name)
        central.append(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 10, 0, 0, 0, 0, 0, 0,
                                   0, len(name), 0, 0, 0, 0, 0, offset) + name)
        offset += len(header) + len(name)
    directory = b"".join(central)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, members, members, len(directory), offset, 0)
    with open(os.path.join(folder, "many.zip"), "wb") as archive:
        archive.write(b"".join(local) + directory + end)


def default_stop_signals():
    """Whoever started the tests may have left these ignored, which a child inherits."""
    for number in STOP_SIGNALS:
        signal.signal(number, signal.SIG_DFL)


STOP_SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]


def descendants(pid):
    """The processes that pid started, and theirs, as /proc lists them."""
    parents = {}
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/stat" % entry) as stat:
                parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (ValueError, OSError):
            continue
    found, parents_left = [], [pid]
    while parents_left:
        children = [child for child, parent in parents.items() if parent == parents_left[-1]]
        parents_left.pop()
        found += children
        parents_left += children
    return found


def tool_process_id(process):
    """The tool's own process: under Wine, the one that the wrapper starts."""
    if len(TOOL) == 1:
        return process.pid
    for pid in descendants(process.pid):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as command:
                arguments = command.read().split(b"\0")
        except OSError:
            continue
        if os.fsencode(TOOL[-1]) in arguments and os.fsencode(TOOL[0]) not in arguments:
            return pid
    raise AssertionError("the tool's process is not among %r" % descendants(process.pid))


class DatVolumes(FixtureTest):
    """Registered on Linux only, where the tests run as root and so may mount: volumes that keep
    less than Linux's own. Where flock fails as on NFS without its lock manager, the lock fails
    closed; on FAT, which keeps no modes, a dat, its log and the cache are replaced all the
    same."""

    OLD_DAT = b"game ( name old )\n"

    def mount(self, command, mount_point):
        """Runs a FUSE file system in the foreground on mount_point until the test ends."""
        os.mkdir(mount_point)
        process = subprocess.Popen(command + ["-f", mount_point], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE)
        deadline = time.monotonic() + 10
        while not os.path.ismount(mount_point):
            if process.poll() is not None or time.monotonic() > deadline:
                process.kill()
                self.fail("%s did not mount: %s" % (command[0], process.communicate()[1]))
            time.sleep(0.01)

        def unmount():
            subprocess.run(["umount", mount_point], check=True)
            process.communicate(timeout=10)
        self.addCleanup(unmount)

    def test_where_flock_fails_the_run_ends_with_nothing_written_and_no_lock_file(self):
        mount = self.path("passthrough")
        self.mount([OPTIONS.passthrough_without_flock], mount)
        through = mount + self.folder
        with open(os.path.join(through, "x.dat"), "wb") as dat:
            dat.write(self.OLD_DAT)
        before = sorted(os.listdir(self.folder))
        run = run_tool(through, ["-o", "x.dat", "games"])
        self.assertEqual(run.status, 2, run.stderr)
        self.assertEqual(run.stderr, "datutil: cannot take the lock .x.dat.lock: %s: nothing "
                         "written\n" % os.strerror(errno.ENOLCK))
        with open(self.path("x.dat"), "rb") as dat:
            self.assertEqual(dat.read(), self.OLD_DAT)
        # Neither the lock file nor the log, nor a hidden file of the dat's.
        self.assertEqual(sorted(os.listdir(self.folder)), before)

    def test_a_dat_its_log_and_the_cache_on_a_fat_volume_are_replaced(self):
        image = self.path("fat.img")
        subprocess.run(["mkfs.vfat", "-C", image, str(8 * 1024)], check=True,
                       capture_output=True)
        fat = self.path("fat")
        self.mount(["fusefat", "-o", "rw+", image], fat)
        environment = cache_environment(fat)
        # A file changed within two seconds of a run's start is not kept: the fixture ages first.
        time.sleep(2.2)
        logs = []
        for name in ("First", "Second"):
            with self.subTest(name=name):
                run = run_tool(fat, ["-R", name, "-o", "x.dat", self.path("games")],
                               env=environment)
                self.assertEqual(run.status, 0, run.stderr)
                header, games = read_listinfo(read_text(os.path.join(fat, "x.dat")))
                self.assertEqual(header, {"name": name})
                self.assertEqual(games, expected_games(self.manifest["games"], None))
                logs.append(read_text(os.path.join(fat, "datutil.log")))
                self.assertEqual(logs[-1].splitlines()[-1], "written: x.dat")
                self.assertNotIn("hash cache", logs[-1])
        self.assertNotEqual(logs[0], logs[1], "the log was not replaced")
        self.assertNotIn(", 0 files from the cache", logs[1])
        self.assertEqual(sorted(os.listdir(fat)), ["datdesk", "datutil.log", "x.dat"])


class ShortReadVolumes(FixtureTest):
    """Registered on Linux only, as DatVolumes is: a volume whose reads give at most 100 bytes a
    call, and whose files named early* end after 48 bytes while their size stays whole, as a
    FUSE volume may answer. The tool reads on to the size each file had when opened: the dats
    are those of the local disk, and a file that ends early leaves its game out."""

    mount = DatVolumes.mount

    def setUp(self):
        super().setUp()
        mount = self.path("short")
        self.mount([OPTIONS.passthrough_short_reads], mount)
        self.through = mount + self.folder

    def left_out(self):
        return [line for line in self.log_lines() if line.startswith("left out: ")]

    def test_reads_cut_short_give_the_dats_of_the_local_disk(self):
        for source in ("games", "disks", "faults"):
            with self.subTest(source=source):
                arguments = ["-x", "-o", "x.dat", source]
                local = self.run_tool(*arguments)
                local_dat, local_left_out = read_text(self.path("x.dat")), self.left_out()
                through = run_tool(self.through, arguments)
                self.assertEqual(through.status, local.status, through.stderr)
                self.assertEqual(read_text(self.path("x.dat")), local_dat)
                self.assertEqual(self.left_out(), local_left_out)

    def test_a_file_that_ends_early_leaves_its_game_out_naming_both_counts(self):
        with open(self.path(os.path.join("disks", "blank", "blank.chd")), "rb") as disk:
            chd = disk.read()
        write_set(self.path("early"), {
            "kept/rom.bin": rom_like(1, 2000), "plain/early.bin": rom_like(2, 2000),
            "early.zip": zipped("rom.bin", rom_like(3, 2000)), "disk/early.chd": chd})
        run = run_tool(self.through, ["-o", "x.dat", "early"])
        self.assertEqual(run.status, 1, run.stderr)
        _, games = read_listinfo(read_text(self.path("x.dat")))
        self.assertEqual(list(games), ["kept"])
        for file in ("plain/early.bin", "early.zip", "disk/early.chd"):
            size = os.path.getsize(self.path(os.path.join("early", file)))
            with self.subTest(file=file):
                lines = [line for line in self.left_out()
                         if line.startswith("left out: " + os.path.join("early", file) + ": ")]
                self.assertEqual(len(lines), 1, self.left_out())
                self.assertTrue(lines[0].endswith("ends early: read 48 of %d bytes" % size),
                                lines[0])
        self.assertEqual(len(self.left_out()), 3, self.left_out())


class LongRun(unittest.TestCase):
    """A folder of its own in which runs take long enough to be stopped part-way."""

    OLD = b"game ( name old )\n"

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="datutil-kill-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def put_old_dat(self):
        with open(self.path("kill.dat"), "wb") as dat:
            dat.write(self.OLD)

    def dat(self):
        with open(self.path("kill.dat"), "rb") as written:
            return written.read()

    def log(self):
        return read_text(self.path("datutil.log"))

    # Runs without the cache, so that every run of a test reads as much as the first.
    NO_CACHE = ["--no-cache"]

    def start(self, arguments):
        return subprocess.Popen(TOOL + self.NO_CACHE + arguments, cwd=self.folder,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                preexec_fn=default_stop_signals)

    def whole_run(self, arguments):
        """The dat a run that nobody stops writes, and how long the run takes."""
        self.put_old_dat()
        start = time.monotonic()
        completed = subprocess.run(TOOL + self.NO_CACHE + arguments, cwd=self.folder,
                                   capture_output=True)
        self.assertEqual(completed.returncode, 0, completed.stderr)
        return self.dat(), time.monotonic() - start

    def hidden_files(self):
        return [name for name in os.listdir(self.folder)
                if name.startswith(".kill.dat.") or name.startswith("~kill.dat.")]

    def wait_for_the_lock(self, process):
        """Until the run holds the lock, by when it catches the stop signals: before, as any
        program's start, a stop signal ends it as the system does by default."""
        while not any(name.endswith(".lock") for name in self.hidden_files()):
            self.assertIsNone(process.poll(), "the run ended before it was seen")
            time.sleep(0.001)

    def check_stopped_or_finished(self, process, stopped_status, new):
        """A stop comes too late only once the new dat is in place: then the run ends as it
        would have. Returns whether the run was stopped."""
        _, errors = process.communicate(timeout=RUN_TIMEOUT)
        status = process.returncode
        context = "status %d, expected %d when stopped: %s" % (status, stopped_status, errors)
        self.assertEqual(self.hidden_files(), [], context)
        if status == stopped_status:
            self.assertEqual(self.dat(), self.OLD, context)
            self.assertIn("stopped: nothing written", self.log().splitlines(), context)
            self.assertIn(b"stopped", errors)
            return True
        self.assertEqual(status, 0, context)
        self.assertEqual(self.dat(), new, context)
        self.assertIn("written: kill.dat", self.log().splitlines(), context)
        return False


class Killed(LongRun):
    """Killed or stopped at moments spread over a long scan and a long write, the old dat stays
    whole; nothing partial takes its place, and no file is left that could be taken for a dat.
    Two runs never write the same dat at once."""

    def test_killed_the_old_dat_stays_whole(self):
        make_long_scan(self.path("roms"), 400, 512 * 1024)
        arguments = ["-x", "-o", "kill.dat", "roms"]
        new, whole_run = self.whole_run(arguments)
        self.assertEqual(new.count(b"game ("), 400)
        rounds, killed = 12, 0
        for round_number in range(1, rounds + 1):
            self.put_old_dat()
            process = self.start(arguments)
            time.sleep(whole_run * round_number / rounds)
            if process.poll() is None:
                process.send_signal(signal.SIGKILL)
                killed += 1
            process.communicate()
            self.assertIn(self.dat(), (self.OLD, new), "round %d: neither dat whole" % round_number)
            for name in self.hidden_files():
                # A kill between writing and renaming leaves the hidden temporary file, which
                # no one takes for a dat; a kill at any time may leave the lock file, which
                # locks nothing once its process is gone.
                self.assertTrue(name.endswith(".tmp") or name == ".kill.dat.lock", name)
        self.assertGreater(killed, 0, "no run was killed part-way")

    def test_a_stop_signal_during_the_scan_ends_the_run_with_the_old_dat(self):
        make_long_scan(self.path("roms"), 400, 512 * 1024)
        arguments = ["-x", "-o", "kill.dat", "roms"]
        new, whole_run = self.whole_run(arguments)
        rounds, stopped = 9, 0
        for round_number in range(1, rounds + 1):
            number = STOP_SIGNALS[round_number % len(STOP_SIGNALS)]
            self.put_old_dat()
            process = self.start(arguments)
            self.wait_for_the_lock(process)
            time.sleep(whole_run * round_number / (rounds + 1))
            process.send_signal(number)
            stopped += self.check_stopped_or_finished(process, 128 + number, new)
        self.assertGreater(stopped, 0, "no run was stopped part-way")

    def test_a_stop_signal_during_the_write_removes_the_hidden_file(self):
        make_long_write(self.path("roms"), 60000)
        arguments = ["-o", "kill.dat", "roms"]
        new, _ = self.whole_run(arguments)
        rounds, stopped_writing = 9, 0
        for round_number in range(rounds):
            number = STOP_SIGNALS[round_number % len(STOP_SIGNALS)]
            self.put_old_dat()
            process = self.start(arguments)
            while process.poll() is None and not any(name.endswith(".tmp")
                                                     for name in self.hidden_files()):
                time.sleep(0.001)
            writing = process.poll() is None
            process.send_signal(number)
            stopped_writing += (self.check_stopped_or_finished(process, 128 + number, new) and
                                writing)
        self.assertGreater(stopped_writing, 0, "no run was stopped while it wrote the dat")

    def test_what_a_killed_run_left_beside_the_dat_goes_with_the_next_run(self):
        make_long_write(self.path("roms"), 60000)
        arguments = ["-o", "kill.dat", "roms"]
        self.put_old_dat()
        left = []
        while not left:
            process = self.start(arguments)
            while process.poll() is None and not any(name.endswith(".tmp")
                                                     for name in self.hidden_files()):
                time.sleep(0.001)
            process.send_signal(signal.SIGKILL)
            process.communicate()
            left = [name for name in self.hidden_files() if name.endswith(".tmp")]
        killed = process.pid
        # Killed while it wrote its log, the run would have left this one too.
        left.append(".datutil.log.%d.0.tmp" % killed)
        # Shaped alike, these are someone else's: another dat's, a running writer's, and what
        # no replacement makes.
        makers = {".other.dat.%d.0.tmp" % killed: None,
                  ".kill.dat.%d.0.tmp" % os.getpid(): None,
                  ".kill.dat.%d.1.tmp" % killed: lambda path: os.symlink("target", path),
                  ".kill.dat.%d.2.tmp" % killed: os.mkfifo,
                  ".kill.dat.%d.3.tmp" % killed: os.mkdir,
                  "target": None}
        for name in left[1:] + list(makers):
            make = makers.get(name)
            if make:
                make(self.path(name))
            else:
                with open(self.path(name), "wb") as file:
                    file.write(b"half a file")
        run = run_tool(self.folder, self.NO_CACHE + arguments)
        self.assertEqual(run.status, 0, run.stderr)
        for name in left:
            self.assertFalse(os.path.lexists(self.path(name)), name)
        for name in makers:
            self.assertTrue(os.path.lexists(self.path(name)), name)
        with open(self.path(".kill.dat.%d.1.tmp" % killed), "rb") as target:
            self.assertEqual(target.read(), b"half a file")

    def test_a_second_run_on_the_same_dat_is_refused_naming_the_first(self):
        make_long_scan(self.path("roms"), 400, 512 * 1024)
        arguments = ["-x", "-o", "kill.dat", "roms"]
        self.put_old_dat()
        first = self.start(arguments)
        lock = self.path(".kill.dat.lock")
        while not (os.path.exists(lock) and read_text(lock)):
            self.assertIsNone(first.poll(), "the first run ended before it was seen")
            time.sleep(0.001)
        # Held still, the first run holds the lock for as long as the second one runs.
        first.send_signal(signal.SIGSTOP)
        second = run_tool(self.folder, arguments)
        self.assertEqual(second.status, 2)
        self.assertEqual(second.stderr, "datutil: another run (process %d) is writing kill.dat: "
                         "nothing written\n" % first.pid)
        # The lock names its holder by process and run, and a refused run started by DatDesk
        # tells it both, by which DatDesk knows a run of its own.
        holder = read_text(lock)
        self.assertRegex(holder, r"^%d [0-9a-f]{32}$" % first.pid)
        ends = ChannelEnds()
        self.addCleanup(ends.close)
        refused = subprocess.Popen(TOOL + arguments, cwd=self.folder, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, env=ends.environment,
                                   pass_fds=ends.tool_ends)
        ends.started()
        reports = ends.read_all()
        self.assertEqual(refused.wait(timeout=RUN_TIMEOUT), 2)
        self.assertEqual(reports[1], "held-elsewhere %s kill.dat" % holder)
        self.assertEqual(self.dat(), self.OLD)
        self.assertFalse(os.path.exists(self.path("datutil.log")))
        # A killed holder leaves its lock file, which holds up no later run.
        first.send_signal(signal.SIGKILL)
        first.communicate()
        self.assertTrue(os.path.exists(self.path(".kill.dat.lock")))
        third = run_tool(self.folder, arguments)
        self.assertEqual(third.status, 0, third.stderr)
        self.assertEqual(self.dat().count(b"game ("), 400)
        self.assertEqual(sorted(os.listdir(self.folder)), ["datutil.log", "kill.dat", "roms"])


class Interrupted(LongRun):
    """Ctrl+C as a terminal sends it, SIGINT, which Wine turns into the console's Ctrl+C event
    for a Windows program: on both platforms, at moments spread over a long scan and a long
    write, the run ends with 130 and the old dat whole."""

    def test_ctrl_c_keeps_the_old_dat_and_ends_with_130(self):
        make_long_scan(self.path("roms"), 200, 512 * 1024)
        make_long_write(self.path("roms"), 60000)
        arguments = ["-x", "-o", "kill.dat", "roms"]
        new, whole_run = self.whole_run(arguments)
        rounds, stopped = 8, 0
        for round_number in range(rounds):
            self.put_old_dat()
            process = self.start(arguments)
            self.wait_for_the_lock(process)
            time.sleep(whole_run * round_number / rounds)
            if process.poll() is None:
                os.kill(tool_process_id(process), signal.SIGINT)
            stopped += self.check_stopped_or_finished(process, 130, new)
        self.assertGreater(stopped, 0, "no run was stopped part-way")


class ChannelEnds:
    """The pipes that DatDesk names to its tool in DATDESK_CHANNEL: the tool reports over one
    and reads requests from the other. The test keeps the reading end of the reports and the
    writing end of the requests."""

    def __init__(self):
        self.reports, report_end = os.pipe()
        request_end, self.requests = os.pipe()
        self.tool_ends = (report_end, request_end)
        self.environment = dict(os.environ, DATDESK_CHANNEL="%d,%d" % self.tool_ends)

    def started(self):
        """The tool holds its ends now: the test's copies go, so that its end of the reports
        shows the end of the run and its end of the requests is the only writer."""
        for end in self.tool_ends:
            os.close(end)

    def read_all(self):
        data = b""
        while True:
            piece = os.read(self.reports, 65536)
            if not piece:
                return data.decode("utf-8").splitlines()
            data += piece

    def close(self):
        for end in (self.reports, self.requests):
            try:
                os.close(end)
            except OSError:
                pass


class Channel(LongRun):
    """DatDesk's own tool reports the run over the channel that DatDesk names in its
    environment, and stops when asked over it as on SIGTERM; what DatDesk does with its ends
    never stops the run."""

    def start_with_channel(self, arguments, folder=None):
        ends = ChannelEnds()
        self.addCleanup(ends.close)
        process = subprocess.Popen(TOOL + self.NO_CACHE + arguments, cwd=folder or self.folder,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   env=ends.environment, pass_fds=ends.tool_ends,
                                   preexec_fn=default_stop_signals)
        ends.started()
        return process, ends

    def run_with_channel(self, arguments, folder):
        process, ends = self.start_with_channel(arguments, folder)
        reports = ends.read_all()
        _, errors = process.communicate(timeout=RUN_TIMEOUT)
        errors = errors.decode("utf-8")
        for sanitizer_report in ("Sanitizer", "runtime error:"):
            self.assertNotIn(sanitizer_report, errors)
        return process.returncode, reports, errors

    def check_counts(self, reports, total):
        """The greeting first, total once, done counts rising to the total, then the disks and
        the outcome."""
        self.assertRegex(reports[0], HELLO)
        self.assertEqual(reports[1], "total %d" % total, reports)
        done = [int(line.split()[1]) for line in reports[2:-2]]
        self.assertEqual(done, sorted(set(done)), reports)
        self.assertEqual(done[-1:], [total], reports)
        self.assertTrue(all(line.startswith("done ") for line in reports[2:-2]), reports)
        self.assertEqual(reports[-2], "disks 0", reports)

    def test_the_reports_of_runs_that_write_or_do_not(self):
        fixture = tempfile.mkdtemp(prefix="datutil-channel-")
        self.addCleanup(shutil.rmtree, fixture, True)
        subprocess.run([sys.executable, FIXTURE_SCRIPT, fixture], check=True)
        with open(os.path.join(fixture, "manifest.json"), encoding="utf-8") as manifest:
            games = json.load(manifest)

        status, reports, errors = self.run_with_channel(["-o", "g\u00e9.dat", "games"], fixture)
        self.assertEqual(status, 0, errors)
        count = len(expected_games(games["games"], None))
        roms = sum(len(entry["roms"]) for entry in games["games"].values())
        self.check_counts(reports, count)
        self.assertEqual(reports[-1], "written %d %d 0 g\u00e9.dat" % (count, roms))
        log = read_text(os.path.join(fixture, "datutil.log")).splitlines()
        self.assertEqual(log[2], "run: " + HELLO.match(reports[0]).group(1))

        status, reports, errors = self.run_with_channel(["-o", "faults.dat", "faults"], fixture)
        self.assertEqual(status, 1, errors)
        kept = expected_games(games["faults"], None)
        left_out = len(Faults.BROKEN)
        self.check_counts(reports, len(kept) + left_out)
        roms = sum(len(roms) for roms in kept.values())
        self.assertEqual(reports[-1], "written %d %d %d faults.dat" % (len(kept), roms, left_out))

        status, reports, errors = self.run_with_channel(["-o", "x.dat", "missing"], fixture)
        self.assertEqual(status, 2)
        self.assertRegex(reports[0], HELLO)
        self.assertEqual(reports[1:], ["not-written " + errors[len("datutil: "):-1]])

        os.remove(os.path.join(fixture, "datutil.log"))
        os.mkdir(os.path.join(fixture, "datutil.log"))
        status, reports, errors = self.run_with_channel(["-o", "y.dat", "games"], fixture)
        self.assertEqual(status, 1, errors)
        self.assertRegex(reports[-1], r"^log-not-written cannot write datutil.log: .+")
        self.assertTrue(reports[-2].startswith("written "), reports)

    def test_a_stop_request_ends_the_run_as_sigterm_does(self):
        make_long_scan(self.path("roms"), 200, 512 * 1024)
        make_long_write(self.path("roms"), 60000)
        arguments = ["-x", "-o", "kill.dat", "roms"]
        new, whole_run = self.whole_run(arguments)
        rounds, stopped = 6, 0
        for round_number in range(rounds):
            self.put_old_dat()
            process, ends = self.start_with_channel(arguments)
            time.sleep(whole_run * round_number / rounds)
            try:
                os.write(ends.requests, b"what\nstop\n")
            except BrokenPipeError:
                pass  # the run has ended already
            reports = ends.read_all()
            was_stopped = self.check_stopped_or_finished(process, STOPPED_OVER_CHANNEL, new)
            written = "written %d %d 0 kill.dat" % (new.count(b"game ("), new.count(b"rom ("))
            self.assertEqual(reports[-1], "stopped" if was_stopped else written)
            stopped += was_stopped
        self.assertGreater(stopped, 0, "no run was stopped part-way")

    def test_datdesk_gone_the_run_goes_on_and_writes_its_dat(self):
        make_long_scan(self.path("roms"), 200, 512 * 1024)
        arguments = ["-x", "-o", "kill.dat", "roms"]
        new, _ = self.whole_run(arguments)
        for end in ("requests", "reports", "both"):
            self.put_old_dat()
            process, ends = self.start_with_channel(arguments)
            greeting = b""
            while not greeting.endswith(b"\n"):
                greeting += os.read(ends.reports, 1)
            self.assertRegex(greeting.decode("ascii")[:-1], HELLO)
            if end in ("requests", "both"):
                os.close(ends.requests)
            if end in ("reports", "both"):
                os.close(ends.reports)
            self.assertFalse(self.check_stopped_or_finished(process, STOPPED_OVER_CHANNEL, new),
                             end)

    def test_a_channel_that_names_nothing_open_is_no_channel(self):
        make_long_scan(self.path("roms"), 3, 1024)
        self.put_old_dat()
        # Also numbers the tool's own files take once it runs, and the standard streams, which
        # are pipes here as DatDesk's ends are: the tool writes nothing to standard output.
        for value in ("", "1", "x,y", "-1,-2", "900,901", "3,4,5", "4,3", "1,3", "1,2"):
            completed = subprocess.run(TOOL + ["-o", "kill.dat", "roms"], cwd=self.folder,
                                       capture_output=True, timeout=RUN_TIMEOUT,
                                       env=dict(os.environ, DATDESK_CHANNEL=value))
            self.assertEqual(completed.returncode, 0, (value, completed.stderr))
            self.assertEqual(completed.stdout, b"", value)
            self.assertEqual(self.dat().count(b"game ("), 3)


    def test_a_stray_channel_from_a_shell_never_takes_a_stop_signal(self):
        make_long_scan(self.path("roms"), 200, 512 * 1024)
        self.put_old_dat()
        for value in ("4,3", "1,3"):
            with self.subTest(value=value):
                process = subprocess.Popen(TOOL + ["-x", "-o", "kill.dat", "roms"],
                                           cwd=self.folder, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.PIPE, preexec_fn=default_stop_signals,
                                           env=dict(os.environ, DATDESK_CHANNEL=value))
                self.wait_for_the_lock(process)
                process.send_signal(signal.SIGTERM)
                _, errors = process.communicate(timeout=RUN_TIMEOUT)
                self.assertEqual(process.returncode, 128 + signal.SIGTERM, errors)
                self.assertEqual(self.dat(), self.OLD)


def project_version():
    with open(CMAKE_LISTS, encoding="utf-8") as lists:
        return re.search(r"^project\(DatDesk VERSION (\S+)", lists.read(), re.M).group(1)


def cache_file_name(source):
    """The name of a source's file in the cache folder: a digest of its full path."""
    digest = hashlib.sha1(os.fsencode(os.path.normpath(os.path.abspath(source)))).hexdigest()
    return "datutil-%s.cache" % digest[:32]


def full_cache(entries):
    """A whole cache of so many folder files, none of them any file's, all just used."""
    now = int(time.time())
    body = b"".join(struct.pack("<QQQQqqBBqIB", 1, inode, 0, 3, 0, 0, 0, 0, now, inode, 0)
                    for inode in range(entries))
    version = zlib.crc32(("DatDesk " + project_version()).encode("ascii"))
    return b"DatDskHC" + struct.pack("<IIQII", 2, entries, len(body), zlib.crc32(body),
                                     version) + body


def changed_cache(data, change_crc):
    """A cache's bytes with each folder file's CRC-32 changed, and the body's checksum made to
    agree, as a hand that knows the format would make it."""
    body = bytearray(data[32:])
    at = 0
    for _ in range(struct.unpack_from("<I", data, 12)[0]):
        is_archive = body[at + 48]
        at += 48 + 2 + 8  # the stamp, archive or not, the digest's kind, the last use
        if is_archive:
            members = struct.unpack_from("<I", body, at)[0]
            at += 4
            for _ in range(members):
                at += 2 + struct.unpack_from("<H", body, at)[0] + 8 + 4 + 8
                at += 1 + body[at]
        else:
            crc = struct.unpack_from("<I", body, at)[0]
            struct.pack_into("<I", body, at, change_crc(crc))
            at += 4
            at += 1 + body[at]
    assert at == len(body)
    header = bytearray(data[:32])
    struct.pack_into("<I", header, 24, zlib.crc32(body))
    return bytes(header + body)


class Cache(FixtureTest):
    """What a run reads whole is kept in the user's cache folder by each file's stamp: a second
    run on an unchanged folder reads the stamps alone and writes the same dat."""

    def setUp(self):
        super().setUp()
        self.cache_home = tempfile.mkdtemp(prefix="datutil-cache-")
        self.addCleanup(shutil.rmtree, self.cache_home, True)
        # A file changed within two seconds of a run's start is not kept: the fixture ages first.
        time.sleep(2.2)

    def run_cached(self, *arguments, cache_home=None):
        return run_tool(self.folder, list(arguments),
                        cache_environment(cache_home or self.cache_home))

    def cache_folder(self, cache_home=None):
        return os.path.join(cache_home or self.cache_home, "datdesk")

    def cache_file(self, cache_home=None):
        """The one source's file that the runs so far wrote."""
        names = os.listdir(self.cache_folder(cache_home))
        self.assertEqual(len(names), 1, names)
        self.assertRegex(names[0], r"^datutil-[0-9a-f]{32}\.cache$")
        return os.path.join(self.cache_folder(cache_home), names[0])

    def from_the_cache(self):
        scanned = [line for line in self.log_lines() if line.startswith("scanned: ")]
        return int(re.search(r", (\d+) files from the cache$", scanned[0]).group(1))

    def files_read_whole(self, source, with_x):
        """The folder games' files, but for disks, and with -x the archives too."""
        count = 0
        for entry in os.scandir(self.path(source)):
            if entry.is_dir():
                count += sum(not name.lower().endswith(".chd")
                             for _, _, files in os.walk(entry.path) for name in files)
            elif with_x and entry.name.lower().endswith(".zip"):
                count += 1
        return count

    def assert_writes(self, case, run, cached):
        arguments, output, expected, _ = case
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(read_text(self.path(output)),
                         as_written(read_text(os.path.join(TESTDATA, expected))))
        self.assertEqual(self.from_the_cache(), cached)

    def test_the_second_run_writes_the_same_dat_from_the_cache(self):
        for case in ExpectedDats.CASES:
            arguments = case[0]
            with self.subTest(expected=case[2]):
                shutil.rmtree(self.cache_home)
                self.assert_writes(case, self.run_cached(*arguments), 0)
                self.assert_writes(case, self.run_cached(*arguments),
                                   self.files_read_whole(arguments[-1], "-x" in arguments))
                self.assert_writes(case, self.run_cached("--no-cache", *arguments), 0)

    def test_a_file_replaced_with_the_same_size_and_times_is_read_again(self):
        arguments, output = ExpectedDats.CASES[1][0], ExpectedDats.CASES[1][1]  # -x
        self.assertEqual(self.run_cached(*arguments).status, 0)
        # The ROM written over where it is, as a copy over it does; its times then set back.
        rom = self.path(os.path.join("games", "Folder Game", "a&b 'c'.bin"))
        times = os.stat(rom)
        with open(rom, "r+b") as file:
            file.write(b"WXYZ")
        os.utime(rom, ns=(times.st_atime_ns, times.st_mtime_ns))
        # All but the change time came back: that alone must tell.
        after = os.stat(rom)
        self.assertEqual((after.st_ino, after.st_size, after.st_mtime_ns),
                         (times.st_ino, times.st_size, times.st_mtime_ns))
        # The archive replaced by a file of its size and times whose first member's data is
        # damaged, as `touch -r` leaves it: read again, it is left out.
        archive = self.path(os.path.join("games", "pacman.zip"))
        with open(archive, "rb") as file:
            data = bytearray(file.read())
        name_length, extra_length = struct.unpack_from("<HH", data, 26)
        data[30 + name_length + extra_length] ^= 0xFF
        with open(archive + ".new", "wb") as file:
            file.write(data)
        shutil.copystat(archive, archive + ".new")
        os.replace(archive + ".new", archive)

        run = self.run_cached(*arguments)
        self.assertEqual(run.status, 1, run.stderr)
        self.assertEqual(self.from_the_cache(), self.files_read_whole("games", True) - 2)
        self.assertEqual(len(left_out_lines(self, "games", "pacman.zip")), 1, self.log_lines())
        _, games = self.read_dat(output, False)
        self.assertEqual(games["Folder Game"]["a&b 'c'.bin"]["crc"],
                         "%08x" % zlib.crc32(b"WXYZ"))
        self.assertNotIn("pacman", games)

    def test_on_a_local_disk_the_values_come_from_the_cache(self):
        case = ExpectedDats.CASES[1]
        self.assert_writes(case, self.run_cached(*case[0]), 0)
        with open(self.cache_file(), "rb") as file:
            data = file.read()
        with open(self.cache_file(), "wb") as file:
            file.write(changed_cache(data, lambda crc: crc ^ 0xFFFFFFFF))
        run = self.run_cached(*case[0])
        self.assertEqual(run.status, 0, run.stderr)
        _, games = self.read_dat(case[1], False)
        rom = self.path(os.path.join("games", "Folder Game", "a&b 'c'.bin"))
        with open(rom, "rb") as file:
            crc = zlib.crc32(file.read())
        self.assertEqual(games["Folder Game"]["a&b 'c'.bin"]["crc"], "%08x" % (crc ^ 0xFFFFFFFF))

    def test_no_cache_leaves_the_cache_as_it_was(self):
        case = ExpectedDats.CASES[1]
        self.run_cached(*case[0])
        with open(self.cache_file(), "rb") as file:
            before = file.read()
        # A change that a run with the cache would learn.
        with open(self.path(os.path.join("games", "Folder Game", "a&b 'c'.bin")), "ab") as file:
            file.write(b"more")
        run = self.run_cached("--no-cache", *case[0])
        self.assertEqual(run.status, 0, run.stderr)
        with open(self.cache_file(), "rb") as file:
            self.assertEqual(file.read(), before)

    def test_a_broken_cache_costs_a_full_read_and_is_written_anew(self):
        case = ExpectedDats.CASES[1]
        self.run_cached(*case[0])
        cache_file = self.cache_file()
        with open(cache_file, "rb") as file:
            whole = file.read()
        for what, broken in [("truncated", whole[:len(whole) // 2]), ("empty", b""),
                             ("another format", b"\x00" * 4096),
                             ("a byte changed", whole[:-1] + bytes([whole[-1] ^ 1]))]:
            with self.subTest(what=what):
                with open(cache_file, "wb") as file:
                    file.write(broken)
                self.assert_writes(case, self.run_cached(*case[0]), 0)
                self.assert_writes(case, self.run_cached(*case[0]),
                                   self.files_read_whole("games", True))

    def test_a_cache_that_cannot_be_written_is_noted_and_the_run_goes_on(self):
        # A file where the cache's folder should be: the folder cannot be made.
        blocked = os.path.join(self.cache_home, "blocked")
        with open(blocked, "wb") as file:
            file.write(b"not a folder")
        case = ExpectedDats.CASES[0]
        for _ in range(2):
            self.assert_writes(case, self.run_cached(*case[0], cache_home=blocked), 0)
            self.assertTrue(any(line.startswith("noted: cannot write the hash cache ")
                                for line in self.log_lines()), self.log_lines())
            self.assertEqual(self.log_lines()[-1], "written: " + case[1])

    def test_a_run_whose_dat_is_not_written_writes_no_cache(self):
        os.makedirs(self.path("a folder"))
        run = self.run_cached("-x", "-o", "a folder", "games")
        self.assertEqual(run.status, 2, run.stderr)
        self.assertFalse(os.path.exists(self.cache_folder()) and os.listdir(self.cache_folder()))

    def test_runs_at_once_on_one_cache_leave_it_whole(self):
        # Each in a folder of its own, as the runs of different dats share their folder's log.
        runs = []
        for at, (arguments, _, _, _) in enumerate(ExpectedDats.CASES):
            os.mkdir(self.path("run%d" % at))
            runs.append(subprocess.Popen(
                TOOL + arguments[:-1] + [os.path.join("..", arguments[-1])],
                cwd=self.path("run%d" % at), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                env=cache_environment(self.cache_home)))
        for process in runs:
            _, errors = process.communicate(timeout=RUN_TIMEOUT)
            self.assertEqual(process.returncode, 0, errors)
        for at, (_, output, expected, _) in enumerate(ExpectedDats.CASES):
            self.assertEqual(read_text(self.path(os.path.join("run%d" % at, output))),
                             as_written(read_text(os.path.join(TESTDATA, expected))))
        # One file a source, and nothing a run left beside them.
        names = os.listdir(self.cache_folder())
        self.assertEqual(len(names), len({arguments[-1] for arguments, _, _, _ in
                                          ExpectedDats.CASES}), names)
        for name in names:
            self.assertRegex(name, r"^datutil-[0-9a-f]{32}\.cache$")
        # A run may drop what another saved while it merged, but the cache is always the whole
        # file of one run: whichever wrote it last finds its files there. Each case reads a copy,
        # so that no run here adds to what the next one finds.
        found = 0
        for arguments, _, _, _ in ExpectedDats.CASES:
            home = tempfile.mkdtemp(prefix="datutil-cache-copy-", dir=self.cache_home)
            shutil.copytree(os.path.join(self.cache_home, "datdesk"),
                            os.path.join(home, "datdesk"))
            run = self.run_cached(*arguments, cache_home=home)
            self.assertEqual(run.status, 0, run.stderr)
            found += self.from_the_cache()
        self.assertGreater(found, 0)


class LinuxCache(Cache):
    """The cache belongs to its user alone: made for them only, never read or written when
    another user could have laid it there, and never written through a link."""

    def test_a_link_at_the_caches_name_is_replaced_and_what_it_leads_to_stays(self):
        case = ExpectedDats.CASES[1]
        self.run_cached(*case[0])
        cache_file = self.cache_file()
        self.assertEqual(stat.S_IMODE(os.stat(self.cache_folder()).st_mode), 0o700)
        self.assertEqual(stat.S_IMODE(os.stat(cache_file).st_mode), 0o600)
        victim = self.path("victim")
        with open(victim, "wb") as file:
            file.write(b"the user's own file")
        os.remove(cache_file)
        os.symlink(victim, cache_file)
        self.assert_writes(case, self.run_cached(*case[0]), 0)
        self.assertFalse(os.path.islink(cache_file))
        with open(victim, "rb") as file:
            self.assertEqual(file.read(), b"the user's own file")
        self.assert_writes(case, self.run_cached(*case[0]), self.files_read_whole("games", True))

    def assert_neither_read_nor_written(self, case, path, why):
        """The run reads every file, and leaves the cache's one file as it was."""
        with open(self.cache_file(), "rb") as file:
            before = file.read()
        self.assert_writes(case, self.run_cached(*case[0]), 0)
        self.assertIn("noted: the hash cache%s %s is %s: it is neither read nor written" % (
            "'s folder" if os.path.isdir(path) else "", path, why), self.log_lines())
        with open(self.cache_file(), "rb") as file:
            self.assertEqual(file.read(), before)

    def test_a_cache_others_may_write_is_neither_read_nor_written(self):
        case = ExpectedDats.CASES[1]
        self.run_cached(*case[0])
        cache_file = self.cache_file()
        with open(cache_file, "rb") as file:
            data = file.read()
        with open(cache_file, "wb") as file:
            file.write(changed_cache(data, lambda crc: crc ^ 1))
        os.chmod(cache_file, 0o622)
        self.assert_neither_read_nor_written(case, cache_file, "writable by others")
        os.chmod(cache_file, 0o600)
        os.chmod(self.cache_folder(), 0o777)
        self.assert_neither_read_nor_written(case, self.cache_folder(), "writable by others")

    def test_a_cache_another_user_made_is_neither_read_nor_written(self):
        # The other user runs the tool in a cache home that all may write, as a shared folder
        # named by DATDESK_CACHE_FOLDER or XDG_CACHE_HOME would be.
        os.chmod(self.folder, 0o755)
        os.chmod(self.cache_home, 0o1777)
        theirs = self.path("theirs")
        os.mkdir(theirs)
        os.chmod(theirs, 0o777)
        case = ExpectedDats.CASES[1]
        made = subprocess.run(
            ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"] + TOOL +
            case[0][:-1] + [os.path.join("..", case[0][-1])], cwd=theirs, capture_output=True,
            timeout=RUN_TIMEOUT, env=cache_environment(self.cache_home))
        self.assertEqual(made.returncode, 0, made.stderr)
        folder_status = os.stat(self.cache_folder())
        self.assertNotEqual(folder_status.st_uid, os.geteuid())
        self.assertEqual(stat.S_IMODE(folder_status.st_mode), 0o700)
        # Laid open to be read, not written, so that only its owner keeps it from this user;
        # and made to lie, as a cache laid in wait would.
        os.chmod(self.cache_folder(), 0o755)
        cache_file = self.cache_file()
        os.chmod(cache_file, 0o666)
        with open(cache_file, "rb") as file:
            data = file.read()
        with open(cache_file, "wb") as file:
            file.write(changed_cache(data, lambda crc: crc ^ 1))
        os.chmod(cache_file, 0o644)
        self.assert_neither_read_nor_written(case, self.cache_folder(), "owned by another user")
        os.chmod(self.cache_folder(), 0o777)  # so that the test can remove it

    def test_a_saved_cache_is_private_whatever_the_old_files_mode(self):
        case = ExpectedDats.CASES[1]
        self.run_cached(*case[0])
        os.chmod(self.cache_file(), 0o644)
        self.assert_writes(case, self.run_cached(*case[0]), self.files_read_whole("games", True))
        self.assertEqual(stat.S_IMODE(os.stat(self.cache_file()).st_mode), 0o600)

    def test_a_rom_written_through_a_mapping_gives_the_dat_no_cache_gives(self):
        """As a BitTorrent client writes its pieces: the first write to a clean page stamps the
        file, later ones only once the page is written back, which on tmpfs never comes."""
        arguments = ExpectedDats.CASES[1][0][:-1]  # with -x
        on_disk = self.path("games")
        in_memory = tempfile.mkdtemp(prefix="datutil-mapped-", dir="/dev/shm")
        self.addCleanup(shutil.rmtree, in_memory, True)
        shutil.copytree(on_disk, os.path.join(in_memory, "games"))
        time.sleep(2.2)
        # On the disk, the margin the kernel's writeback sets, not the tests' two seconds. On
        # tmpfs no margin would do, as its pages are never written back: the tests' stands.
        settled_late = cache_environment(self.cache_home)
        settled_late.pop("DATDESK_TEST_RACY_MARGIN")
        for source, environment in ((on_disk, settled_late),
                                    (os.path.join(in_memory, "games"),
                                     cache_environment(self.cache_home))):
            with self.subTest(source=source):
                self.assertEqual(self.run_cached(*arguments, source).status, 0)
                rom = os.path.join(source, "Folder Game", "a&b 'c'.bin")
                with open(rom, "r+b") as file, mmap.mmap(file.fileno(), 0) as mapped:
                    for written in (b"WXYZ", b"ABCD"):
                        mapped[:4] = written
                        # Past the tests' margin, so that only the writeback's margin, or
                        # tmpfs left untrusted, keeps it from the cache.
                        time.sleep(2.2)
                        cached = run_tool(self.folder, arguments + [source], environment)
                        self.assertEqual(cached.status, 0, cached.stderr)
                        dat = read_text(self.path(ExpectedDats.CASES[1][1]))
                        self.assertEqual(self.run_tool("--no-cache", *arguments, source).status, 0)
                        self.assertEqual(dat, read_text(self.path(ExpectedDats.CASES[1][1])),
                                         written)

    def test_what_a_run_killed_while_saving_left_is_removed_by_a_later_run(self):
        case = ExpectedDats.CASES[1]
        self.run_cached(*case[0])
        name = os.path.basename(self.cache_file())
        ended = subprocess.Popen(["true"])
        ended.wait()
        left = os.path.join(self.cache_folder(), ".%s.%d.0.tmp" % (name, ended.pid))
        running = os.path.join(self.cache_folder(), ".%s.%d.0.tmp" % (name, os.getpid()))
        for path in (left, running):
            with open(path, "wb") as file:
                file.write(b"half a cache")
        self.assert_writes(case, self.run_cached(*case[0]), self.files_read_whole("games", True))
        self.assertFalse(os.path.exists(left))
        self.assertTrue(os.path.exists(running))


# The time torrentzipped sets carry, which many extracted sets share.
SET_TIME = 851470320  # 1996-12-24 23:32 UTC


def unmount(mount_point):
    """Unmounts a FUSE mount, waiting while its file system is still busy with a run's files."""
    for _ in range(50):
        if subprocess.run(["fusermount", "-u", mount_point], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            return
        time.sleep(0.1)
    subprocess.run(["fusermount", "-u", mount_point], check=True)


def write_set(top, contents):
    """Writes {path: bytes} below top, each file with the set's time."""
    for name, data in contents.items():
        path = os.path.join(top, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(data)
        os.utime(path, (SET_TIME, SET_TIME))


def zipped(member, data):
    """A zip archive of one stored member."""
    with tempfile.TemporaryFile() as file:
        with zipfile.ZipFile(file, "w", zipfile.ZIP_STORED) as archive:
            archive.writestr(zipfile.ZipInfo(member, (1996, 12, 24, 23, 32, 0)), data)
        file.seek(0)
        return file.read()


def a_set(seed):
    """Two folder games whose ROMs share a size, and an archive: each image of a set differs
    from another only in its bytes."""
    return {"gamea/a.bin": (b"A%d" % seed) * 100, "gameb/b.bin": (b"B%d" % seed) * 100,
            "arc.zip": zipped("c.bin", (b"C%d" % seed) * 100)}


class FatImage:
    """A FAT image, mounted through fusefat as a card is; written through the mount."""

    NAME = "FAT"

    def __init__(self, folder, name):
        self.image = os.path.join(folder, name + ".img")
        subprocess.run(["truncate", "-s", "8M", self.image], check=True)
        subprocess.run(["mkfs.vfat", self.image], check=True, stdout=subprocess.DEVNULL)

    def mount(self, mount_point):
        subprocess.run(["fusefat", "-o", "rw+", self.image, mount_point], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def unmount(self, mount_point):
        unmount(mount_point)

    def close(self):
        pass


class ExfatImage(FatImage):
    """An exFAT image over a loop device, mounted through exfat-fuse as a stick is."""

    NAME = "exFAT"

    def __init__(self, folder, name):  # pylint: disable=super-init-not-called
        self.image = os.path.join(folder, name + ".img")
        subprocess.run(["truncate", "-s", "8M", self.image], check=True)
        subprocess.run(["mkfs.exfat", self.image], check=True, stdout=subprocess.DEVNULL)
        self.device = subprocess.run(["losetup", "-f", "--show", self.image], check=True,
                                     capture_output=True, text=True).stdout.strip()

    def mount(self, mount_point):
        subprocess.run(["mount.exfat-fuse", self.device, mount_point], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        subprocess.run(["losetup", "-d", self.device], check=True)


class SquashfsImage:
    """A squashfs pack, mounted through squashfuse as a disc image is. Read-only: it is changed
    by packing its tree again."""

    NAME = "squashfs"

    def __init__(self, folder, name):
        self.image = os.path.join(folder, name + ".squashfs")
        self.tree = os.path.join(folder, name + "-tree")
        os.mkdir(self.tree)

    def mount(self, mount_point):
        subprocess.run(["mksquashfs", self.tree, self.image, "-noappend", "-quiet"], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["squashfuse", self.image, mount_point], check=True)

    def unmount(self, mount_point):
        unmount(mount_point)

    def close(self):
        pass


class BoundImage(SquashfsImage):
    """A squashfs pack mounted elsewhere and bound where the set is read, as a container is
    given a folder of its host's: the bind shares the pack's device, and is named where it
    sits."""

    NAME = "bound squashfs"

    def mount(self, mount_point):
        self.source = mount_point + "-source"
        os.makedirs(self.source, exist_ok=True)
        super().mount(self.source)
        subprocess.run(["mount", "--bind", self.source, mount_point], check=True)

    def unmount(self, mount_point):
        subprocess.run(["umount", mount_point], check=True)
        unmount(self.source)


class OverlayImage:
    """An overlay as a container's image: two read-only layers, the lower on a volume of its own
    (a tmpfs), the upper on the disk, so that its files carry their layers' devices and none of
    the overlay's. The set is written into the lower layer. (A writable upper layer needs the
    powers over permissions that the tests give up.)"""

    NAME = "overlay"

    def __init__(self, folder, name):
        self.tree = os.path.join(folder, name + "-lower")
        self.upper = os.path.join(folder, name + "-upper")
        for layer in (self.tree, self.upper):
            os.mkdir(layer)
        subprocess.run(["mount", "-t", "tmpfs", "tmpfs", self.tree], check=True)
        # A file of the upper layer: the overlay's files are of two devices.
        write_set(self.upper, {"upper/u.bin": b"U" * 100})

    def mount(self, mount_point):
        subprocess.run(["mount", "-t", "overlay", "overlay", "-o",
                        "lowerdir=%s:%s" % (self.upper, self.tree), mount_point], check=True)

    def unmount(self, mount_point):
        subprocess.run(["umount", mount_point], check=True)

    def close(self):
        subprocess.run(["umount", self.tree], check=True)


class CacheVolumes(unittest.TestCase):
    """Volumes whose file systems make up file identities or keep no change time, mounted as a
    user mounts a card, a stick or a disc image: whatever is done to their files with size and
    time kept, and however they are mounted, every dat holds what is on the volume, as
    --no-cache gives it, with and without -x; the log says once that the cache was not used."""

    IMAGES = [FatImage, ExfatImage, SquashfsImage, BoundImage, OverlayImage]

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="datutil-volumes-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.work = os.path.join(self.folder, "work")
        os.mkdir(self.work)

    def open_image(self, kind, name):
        """A new image, mounted at a place of its kind's, so that a failed case leaves the
        next one free to mount."""
        self.mount_point = os.path.join(self.folder, kind.NAME)
        os.makedirs(self.mount_point, exist_ok=True)
        image = kind(self.folder, name)
        self.addCleanup(image.close)
        return image

    def mounted(self, image):
        """Mounts the image, to be unmounted at the test's end unless the test does."""
        mount_point = self.mount_point
        image.mount(mount_point)
        self.addCleanup(lambda: os.path.ismount(mount_point) and image.unmount(mount_point))

    def files_root(self, image):
        """Where the set is written: the mount, or the tree a pack is made of."""
        return getattr(image, "tree", self.mount_point)

    def mounted_with(self, image, contents):
        """Mounts the image holding contents: written through the mount, or packed first."""
        if self.files_root(image) != self.mount_point:
            write_set(self.files_root(image), contents)
            self.mounted(image)
        else:
            self.mounted(image)
            write_set(self.mount_point, contents)

    def remount(self, image):
        image.unmount(self.mount_point)
        image.mount(self.mount_point)

    def check_dats(self, cache_home, what):
        """Runs with the cache and without it, with and without -x: the same dat, which lists
        the folder games' files as they are on the volume."""
        for arguments in ([], ["-x"]):
            cached = run_tool(self.work, arguments + ["-o", "cached.dat", self.mount_point],
                              cache_environment(cache_home))
            self.assertIn(cached.status, (0, 1), cached.stderr)
            with open(os.path.join(self.work, "datutil.log"), encoding="utf-8") as log:
                notes = [line for line in log.read().splitlines()
                         if line.startswith("noted: " + self.mount_point + " is ")]
            fresh = run_tool(self.work, arguments + ["--no-cache", "-o", "fresh.dat",
                                                     self.mount_point])
            self.assertEqual(fresh.status, cached.status, fresh.stderr)
            dat = read_text(os.path.join(self.work, "cached.dat"))
            self.assertEqual(dat, read_text(os.path.join(self.work, "fresh.dat")),
                             "%s %s" % (what, arguments))
            _, games = read_listinfo(dat)
            for game, rom in (("gamea", "a.bin"), ("gameb", "b.bin")):
                with open(os.path.join(self.mount_point, game, rom), "rb") as file:
                    self.assertEqual(games[game][rom]["crc"], "%08x" % zlib.crc32(file.read()),
                                     "%s %s" % (what, arguments))
            self.assertEqual(len(notes), 1, "%s: %s" % (what, notes))

    def test_files_changed_with_size_and_time_kept_are_read_again(self):
        def rewrite_in_place(root):
            path = os.path.join(root, "gamea", "a.bin")
            before = os.stat(path)
            with open(path, "r+b") as file:
                file.write(b"rewritten")
            os.utime(path, (SET_TIME, SET_TIME))
            after = os.stat(path)
            self.assertEqual((after.st_ino, after.st_size, after.st_mtime_ns),
                             (before.st_ino, before.st_size, before.st_mtime_ns))

        def delete_and_remake(root):
            path = os.path.join(root, "gameb", "b.bin")
            os.remove(path)
            write_set(root, {"gameb/b.bin": b"b" * 300})

        def swap_by_name(root):
            a, b = os.path.join(root, "gamea", "a.bin"), os.path.join(root, "gameb", "b.bin")
            os.rename(a, a + ".swap")
            os.rename(b, a)
            os.rename(a + ".swap", b)

        def damage_an_archive(root):
            path = os.path.join(root, "arc.zip")
            with open(path, "r+b") as file:
                file.seek(30 + len("c.bin"))
                first = file.read(1)
                file.seek(30 + len("c.bin"))
                file.write(bytes([first[0] ^ 0xFF]))
            os.utime(path, (SET_TIME, SET_TIME))

        for kind in self.IMAGES:
            with self.subTest(volume=kind.NAME):
                cache_home = tempfile.mkdtemp(prefix="cache-", dir=self.folder)
                image = self.open_image(kind, kind.NAME)
                self.mounted_with(image, a_set(1))
                self.check_dats(cache_home, "as made")
                for change in (rewrite_in_place, delete_and_remake, swap_by_name,
                               damage_an_archive):
                    if self.files_root(image) != self.mount_point:
                        image.unmount(self.mount_point)
                        change(self.files_root(image))
                        image.mount(self.mount_point)
                    else:
                        change(self.mount_point)
                    self.check_dats(cache_home, change.__name__)
                image.unmount(self.mount_point)

    def test_a_remount_that_looks_files_up_in_another_order_reads_them_again(self):
        for kind in self.IMAGES:
            with self.subTest(volume=kind.NAME):
                cache_home = tempfile.mkdtemp(prefix="cache-", dir=self.folder)
                image = self.open_image(kind, kind.NAME)
                self.mounted_with(image, a_set(1))
                self.check_dats(cache_home, "first mount")
                self.remount(image)
                for game, rom in (("gameb", "b.bin"), ("gamea", "a.bin")):
                    os.stat(os.path.join(self.mount_point, game, rom))
                self.check_dats(cache_home, "looked up in another order")
                image.unmount(self.mount_point)

    def test_two_images_of_one_set_mounted_in_turn_give_each_its_own_dat(self):
        for kind in self.IMAGES:
            with self.subTest(volume=kind.NAME):
                cache_home = tempfile.mkdtemp(prefix="cache-", dir=self.folder)
                for seed in (1, 2):
                    image = self.open_image(kind, "%s-%d" % (kind.NAME, seed))
                    self.mounted_with(image, a_set(seed))
                    self.check_dats(cache_home, "image %d" % seed)
                    image.unmount(self.mount_point)


# On Linux a stop over the channel ends the run as SIGTERM does.
STOPPED_OVER_CHANNEL = 128 + signal.SIGTERM


if __name__ == "__main__":
    # ctest takes any run that exits with 0 for a pass: a skipped case must fail the run.
    RESULT = unittest.main(argv=[sys.argv[0]] + UNITTEST_ARGUMENTS, verbosity=2,
                           exit=False).result
    if RESULT.skipped:
        print("skipped, which no case may be: %d" % len(RESULT.skipped), file=sys.stderr)
    sys.exit(0 if RESULT.wasSuccessful() and not RESULT.skipped else 1)
