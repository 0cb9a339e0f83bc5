#!/usr/bin/env python3
"""Runs the dat tool as DatDesk and users do, on folders made by scripts/make-datutil-fixture,
and reads every dat it writes back with a ClrMamePro-format reader of its own and with an XML
parser, beside comparing it byte for byte with the expected dats in testdata/.

usage: tool_test.py --tool PROGRAM [--tool ...] [--crlf] [unittest arguments]

--tool gives the command that runs the tool (repeated: e.g. a Wine wrapper, then the .exe);
--crlf says the tool ends lines with CR LF, as on Windows.
"""

import argparse
import json
import os
import pty
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
TESTDATA = os.path.join(HERE, "testdata")
FIXTURE_SCRIPT = os.path.join(HERE, "..", "..", "scripts", "make-datutil-fixture")
DTD = os.path.join(TESTDATA, "datafile.dtd")
DOCTYPE_PUBLIC = "-//Logiqx//DTD ROM Management Datafile//EN"
HEADER_FIELDS = ["name", "description", "category", "version", "date", "author", "email",
                 "homepage", "url", "comment"]
RUN_TIMEOUT = 120


def parse_options():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--tool", action="append", required=True)
    parser.add_argument("--crlf", action="store_true")
    return parser.parse_known_args()


# Read before the tests are defined: some are skipped for a Windows build.
OPTIONS, UNITTEST_ARGUMENTS = parse_options()
TOOL, CRLF = OPTIONS.tool, OPTIONS.crlf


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
    """Returns (header fields or None, {game: {rom: {key: value}}}) of a ListInfo dat."""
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
            fields = dict((k, v) for k, v in pairs if k != "rom")
            if fields.get("description") != fields["name"] or fields["name"] in games:
                raise ListInfoError("game %r: description or name" % fields["name"])
            games[fields["name"]] = {dict(rom)["name"]: dict(rom) for k, rom in pairs
                                     if k == "rom"}
        else:
            raise ListInfoError("unknown block %r" % word)
    return header, games


def read_xml(data):
    """Returns (header fields or None, {game: {rom: {attribute: value}}}) of a Logiqx dat."""
    root = ElementTree.fromstring(data)
    assert root.tag == "datafile"
    header_element = root.find("header")
    header = None
    if header_element is not None:
        header = {child.tag: child.text or "" for child in header_element}
    games = {}
    for game in root.findall("game"):
        assert game.find("description").text == game.get("name")
        games[game.get("name")] = {rom.get("name"): dict(rom.attrib)
                                   for rom in game.findall("rom")}
    return header, games


def check_valid_against_dtd(testcase, path):
    result = subprocess.run(["xmllint", "--noout", "--nonet", "--dtdvalid", DTD, path],
                            capture_output=True, text=True)
    testcase.assertEqual(result.returncode, 0, result.stderr)


def expected_games(manifest_folder, extra_digest):
    """What the dat must list: {game: {rom: {size, crc[, sha1|md5]}}}."""
    games = {}
    for game, entry in manifest_folder.items():
        if entry["onlyWithoutX"] and extra_digest:
            continue
        roms = {}
        for rom, (size, crc, sha1, md5) in entry["roms"].items():
            roms[rom] = {"name": rom, "size": str(size), "crc": crc}
            if extra_digest:
                roms[rom][extra_digest] = sha1 if extra_digest == "sha1" else md5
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


def run_tool(folder, arguments):
    completed = subprocess.run(TOOL + arguments, cwd=folder, capture_output=True,
                               timeout=RUN_TIMEOUT)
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

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="datutil-test-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        subprocess.run([sys.executable, FIXTURE_SCRIPT, self.folder], check=True)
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
    ]

    def test_each_case_writes_the_expected_dat(self):
        for arguments, output, expected, digest in self.CASES:
            with self.subTest(expected=expected):
                run = self.run_tool(*arguments)
                self.assertEqual(run.status, 0, run.stderr)
                self.assertEqual(read_text(self.path(output)),
                                 as_written(read_text(os.path.join(TESTDATA, expected))))
                _, games = self.read_dat(output, expected.endswith(".xml"))
                self.assertEqual(games, expected_games(self.manifest["games"], digest))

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
        name = "\u00c9mulateur \u00e0 l'\u00e9t\u00e9.dat"
        self.assertEqual(self.run_tool("-o", name, "games").status, 0)
        self.assertIn(name, os.listdir(self.folder))
        # Windows' file layer opens paths in the ANSI code page, so a name beyond it cannot be
        # made there; DatDesk on Windows never starts the tool with such a name.
        beyond = "\u2603.dat"
        run = self.run_tool("-o", beyond, "games")
        if CRLF:
            self.assertEqual(run.status, 2)
            self.assertIn(beyond, run.stderr)
        else:
            self.assertEqual(run.status, 0)
            self.assertIn(beyond, os.listdir(self.folder))

    def test_log_tells_what_was_scanned_and_names_what_is_not_a_game(self):
        run = self.run_tool("games")
        self.assertEqual(run.status, 0, run.stderr)
        lines = self.log_lines()
        self.assertIn("source: games", lines)
        scanned = [line for line in lines if line.startswith("scanned: ")]
        self.assertEqual(len(scanned), 1, lines)
        games = self.manifest["games"].values()
        roms = sum(len(game["roms"]) for game in games)
        self.assertRegex(scanned[0], r"^scanned: %d games, %d ROMs, \d+ bytes in \d+\.\d\d s$"
                         % (len(games), roms))
        self.assertTrue(any("loose.txt" in line for line in lines if line.startswith("noted: ")),
                        lines)
        self.assertIn("written: datutil.dat", lines)
        # Not a terminal: no progress line.
        self.assertNotIn("\r", run.stderr)
        self.assertNotIn("archives", run.stderr)


class Faults(FixtureTest):
    """Broken archives are logged and left out; the rest is written; the status says so."""

    BROKEN = ["truncated.zip", "notazip.zip", "corrupt.zip", "encrypted.zip", "method.zip"]
    BROKEN_UNDER_X = ["badcrc.zip", "baddeflate.zip"]

    def check_run(self, arguments, digest, broken):
        run = self.run_tool(*arguments, "-o", "faults.dat", "faults")
        self.assertEqual(run.status, 1, run.stderr)
        _, games = self.read_dat("faults.dat", False)
        self.assertEqual(games, expected_games(self.manifest["faults"], digest))
        left_out = [line for line in self.log_lines() if line.startswith("left out: ")]
        for archive in broken:
            self.assertEqual(len([line for line in left_out if archive in line]), 1,
                             (archive, left_out))
            self.assertTrue(any(archive in line for line in run.stderr.splitlines()), archive)
        self.assertEqual(len(left_out), len(broken), left_out)

    def test_without_x_leaves_out_what_its_directory_shows_broken(self):
        self.check_run([], None, self.BROKEN)

    def test_with_x_also_leaves_out_what_does_not_inflate_to_its_crc(self):
        self.check_run(["-x"], "sha1", self.BROKEN + self.BROKEN_UNDER_X)

    @unittest.skipIf(CRLF or os.name != "posix", "symlinks and FIFOs as Linux has them")
    def test_non_regular_files_and_link_loops_never_stop_the_scan(self):
        faults = self.path("faults")
        os.symlink(".", os.path.join(faults, "loop"))
        os.mkfifo(os.path.join(faults, "fifo.zip"))
        game = os.path.join(faults, "with fifo")
        os.makedirs(game)
        os.mkfifo(os.path.join(game, "pipe.bin"))
        run = self.run_tool("-o", "faults.dat", "faults")
        self.assertEqual(run.status, 1, run.stderr)
        _, games = self.read_dat("faults.dat", False)
        self.assertIn("good", games)
        log = "\n".join(self.log_lines())
        for name in ("fifo.zip", "pipe.bin", "loop"):
            self.assertIn(name, log)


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
                         sorted([name, "faults", "games", "manifest.json"]))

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
        for output in ("no such folder/x.dat", "a folder"):
            with self.subTest(output=output):
                run = self.run_tool("-o", output, "games")
                self.assertEqual(run.status, 2)
                self.assertIn(output, run.stderr)
                self.assertTrue(any(line.startswith("cannot write") for line in self.log_lines()))
        self.assertEqual(os.listdir(self.path("a folder")), [])


class SpecialOutputs(FixtureTest):
    """Registered on Linux only (cmake/datutil.cmake): a Windows folder holds no FIFOs or
    devices. A dat is never written over a special file, nor through a link to one."""

    def make_device_link(self):
        """device.dat, a link to a character device: a node of the test's own where this
        process may make one, so that a fault cannot replace the system's; else the system's
        /dev/null, which a process that may not make nodes may not replace either."""
        try:
            os.mknod(self.path("device"), 0o600 | stat.S_IFCHR, os.makedev(1, 3))
            target = "device"
        except PermissionError:
            target = os.devnull
        os.symlink(target, self.path("device.dat"))
        return "device.dat -> " + target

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


@unittest.skipIf(CRLF or os.name != "posix", "SIGKILL as Linux has it")
class Killed(unittest.TestCase):
    """Killed at moments spread over a long scan, the old dat stays whole; nothing partial
    takes its place, and no file is left that could be taken for a dat."""

    def test_the_old_dat_stays_whole(self):
        folder = tempfile.mkdtemp(prefix="datutil-kill-")
        self.addCleanup(shutil.rmtree, folder, True)
        make_long_scan(os.path.join(folder, "roms"), 400, 512 * 1024)
        old = b"game ( name old )\n"
        arguments = TOOL + ["-x", "-o", "kill.dat", "roms"]

        def put_old_dat():
            with open(os.path.join(folder, "kill.dat"), "wb") as dat:
                dat.write(old)

        def dat():
            with open(os.path.join(folder, "kill.dat"), "rb") as written:
                return written.read()

        put_old_dat()
        start = time.monotonic()
        self.assertEqual(subprocess.run(arguments, cwd=folder, capture_output=True).returncode, 0)
        whole_run = time.monotonic() - start
        new = dat()
        self.assertEqual(new.count(b"game ("), 400)

        rounds, killed = 12, 0
        for round_number in range(1, rounds + 1):
            put_old_dat()
            process = subprocess.Popen(arguments, cwd=folder, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            time.sleep(whole_run * round_number / rounds)
            if process.poll() is None:
                process.send_signal(signal.SIGKILL)
                killed += 1
            process.wait()
            self.assertIn(dat(), (old, new), "round %d: neither dat whole" % round_number)
            for name in os.listdir(folder):
                if name in ("roms", "kill.dat", "datutil.log"):
                    continue
                # A kill between writing and renaming leaves the hidden temporary file, which
                # no one takes for a dat.
                self.assertTrue(name.startswith(".kill.dat.") and name.endswith(".tmp"), name)
        self.assertGreater(killed, 0, "no run was killed part-way")


if __name__ == "__main__":
    # ctest takes any run that exits with 0 for a pass: a skipped case must fail the run.
    RESULT = unittest.main(argv=[sys.argv[0]] + UNITTEST_ARGUMENTS, verbosity=2,
                           exit=False).result
    if RESULT.skipped:
        print("skipped, which no case may be: %d" % len(RESULT.skipped), file=sys.stderr)
    sys.exit(0 if RESULT.wasSuccessful() and not RESULT.skipped else 1)
