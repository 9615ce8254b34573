"""The qorvinta package: identify, identify_bytes, identify_many and the kind tables."""

import errno
import io
import os
import pathlib
import pickle
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from unittest import mock

import qorvinta

GIF = b"GIF89a" + bytes(range(1, 60))
ZIP = b"PK\x03\x04" + b"\x01" * 60
NOBODY = 65534  # the user id of "nobody"
COMPOUND = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\x01" * 8992


def placed(data: bytes, offset: int, text: bytes) -> bytes:
    """data with text at the 1-based offset."""
    return data[: offset - 1] + text + data[offset - 1 + len(text) :]


CONTENTS = [
    ("text", b"plain text\n" * 20, 1),
    ("empty", b"", 0),
    ("binary", b"\x01" * 100, 0),
    ("gif", GIF, 108),
    ("zip", ZIP, 110),
    ("excel in a compound file", placed(COMPOUND, 3000, b"Microsoft Excel"), 113),
]


def run_unprivileged(body):
    """body() in a child process as an ordinary user (nobody when the tests run as root),
    for whom permissions hold; its result comes back by pickle. The child has the package
    loaded already, so the build tree need not be reachable for that user."""
    reading, writing = os.pipe()
    child = os.fork()
    if child == 0:
        status = 1
        try:
            os.close(reading)
            signal.alarm(60)
            if os.geteuid() == 0:
                os.setgroups([])
                os.setgid(NOBODY)
                os.setuid(NOBODY)
            with os.fdopen(writing, "wb") as out:
                pickle.dump(body(), out)
            status = 0
        finally:
            os._exit(status)
    os.close(writing)
    with os.fdopen(reading, "rb") as answer:
        data = answer.read()
    _, status = os.waitpid(child, 0)
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        raise AssertionError(f"the unprivileged child failed (wait status {status})")
    return pickle.loads(data)


class Tree(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path


class IdentifyTest(Tree):
    def test_files_and_bytes_give_the_same_kind(self):
        for what, data, kind in CONTENTS:
            with self.subTest(what):
                self.assertEqual(qorvinta.identify(self.write("f", data)).kind, kind)
                self.assertEqual(qorvinta.identify_bytes(data).kind, kind)

    def test_result_carries_the_names_of_its_kind(self):
        result = qorvinta.identify(self.write("picture.dat", GIF))
        self.assertEqual(
            result,
            qorvinta.Result(
                kind=108,
                label="gif",
                mime="image/gif",
                extension="gif",
                sentence="これは画像(GIF)ファイルです。",
            ),
        )
        self.assertEqual(pickle.loads(pickle.dumps(result)), result)

    def test_every_path_type_is_taken(self):
        path = self.write("caf\udce9", GIF)  # not UTF-8 on disk
        for name in (path, os.fsencode(path), pathlib.Path(path)):
            with self.subTest(type(name).__name__):
                self.assertEqual(qorvinta.identify(name).kind, 108)

    def test_bytes_like_objects_are_taken(self):
        for data in (bytearray(ZIP), memoryview(ZIP), memoryview(b"x" + ZIP)[1:]):
            with self.subTest(type(data).__name__):
                self.assertEqual(qorvinta.identify_bytes(data).kind, 110)

    def test_names_of_no_file_raise_what_python_raises(self):
        fifo = os.path.join(self.dir, "fifo")
        os.mkfifo(fifo)
        plain = self.write("plain", b"text")
        cases = [
            ("", FileNotFoundError),
            (os.path.join(self.dir, "nothing"), FileNotFoundError),
            (plain + "/below", FileNotFoundError),
            (plain + "\0b", FileNotFoundError),  # not the file before the NUL
            (self.dir, IsADirectoryError),
            (fifo, qorvinta.SpecialFileError),
        ]
        for name, error in cases:
            with self.subTest(name):
                with self.assertRaises(error) as raised:
                    qorvinta.identify(name)
                self.assertEqual(raised.exception.filename, name)

    def test_unsearchable_folder_raises_permission_error(self):
        closed = os.path.join(self.dir, "closed")
        os.mkdir(closed)
        locked = self.write("locked", b"text")
        inside = self.write("closed/inside", b"text")
        os.chmod(closed, 0)
        os.chmod(locked, 0)
        os.chmod(self.dir, 0o755)

        def as_user():
            problems = []
            try:
                qorvinta.identify(inside)
                problems.append("identify raised nothing")
            except PermissionError as error:
                if (error.errno, error.filename) != (errno.EACCES, inside):
                    problems.append(f"identify: {error.errno}, {error.filename!r}")
            many = qorvinta.identify_many([inside, locked])
            if not isinstance(many[0], PermissionError) or many[0].errno != errno.EACCES:
                problems.append(f"identify_many: {many[0]!r}")
            if qorvinta.identify(locked).label != "unreadable":
                problems.append("a file the user may not read is readable")
            return problems

        try:
            self.assertEqual(run_unprivileged(as_user), [])
        finally:
            os.chmod(closed, 0o700)


class StreamTest(Tree):
    def test_file_objects_and_descriptors_give_the_kind_of_their_bytes(self):
        for what, data, kind in CONTENTS:
            with self.subTest(what):
                self.assertEqual(qorvinta.identify(io.BytesIO(data)).kind, kind)
                path = self.write("f", data)
                with open(path, "rb") as f:
                    self.assertEqual(qorvinta.identify(f).kind, kind)
                with open(path, "rb", buffering=0) as f:
                    self.assertEqual(qorvinta.identify(f.fileno()).kind, kind)
                read_end, write_end = os.pipe()
                writer = threading.Thread(target=self._feed, args=(write_end, data))
                writer.start()
                try:
                    self.assertEqual(qorvinta.identify(read_end).kind, kind)
                finally:
                    os.close(read_end)
                    writer.join()

    @staticmethod
    def _feed(descriptor, data):
        try:
            os.write(descriptor, data)
        except BrokenPipeError:
            pass  # the reader had what it needed
        finally:
            os.close(descriptor)

    def test_a_file_object_is_read_from_where_it_stands(self):
        with open(self.write("f", b"\x01" * 7 + GIF), "rb") as f:
            f.read(7)  # the buffer has read far ahead of the position
            self.assertEqual(qorvinta.identify(f).label, "gif")
            self.assertEqual(f.read(6), b"GIF89a")  # left where it stood
        stream = io.BytesIO(b"\x01" * 7 + GIF)
        stream.read(7)
        self.assertEqual(qorvinta.identify(stream).label, "gif")

    def test_what_is_no_binary_file_is_refused(self):
        with open(self.write("f", b"text"), "r") as text:
            with self.assertRaises(TypeError):
                qorvinta.identify(text)
        for source in (io.StringIO("text"), True, 1.5, None):
            with self.subTest(type(source).__name__):
                with self.assertRaises(TypeError):
                    qorvinta.identify(source)
        with self.assertRaises(ValueError):
            qorvinta.identify(-1)


class GuessTest(Tree):
    PACKAGE = """<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="image/png"><comment>PNG image</comment>
    <comment xml:lang="ja">PNG 画像</comment>
    <magic><match type="string" offset="0" value="\\x89PNG"/></magic></mime-type>
  <mime-type type="application/x-qorvinta-sample"><comment>sample data</comment>
    <glob pattern="*.qsm"/></mime-type>
</mime-info>
"""

    def test_guess_comes_from_the_shared_mime_database(self):
        # A database of the test's own, read by a child process that sees no other.
        tool = "/usr/bin/update-mime-database"
        if not os.path.exists(tool):
            self.skipTest("update-mime-database (shared-mime-info) is missing")
        mime = os.path.join(self.dir, "share", "mime")
        os.makedirs(os.path.join(mime, "packages"))
        os.makedirs(os.path.join(self.dir, "home"))
        with open(os.path.join(mime, "packages", "test.xml"), "w", encoding="utf-8") as f:
            f.write(self.PACKAGE)
        subprocess.run([tool, mime], check=True, timeout=60)
        png = self.write("picture.dat", b"\x89PNG" + b"\x01" * 60)
        sample = self.write("values.qsm", b"\x01" * 60)
        script = (
            "import io, sys, qorvinta\n"
            "png, sample = sys.argv[1:3]\n"
            "print(qorvinta.identify(png, guess=True).guess)\n"
            "print(qorvinta.identify(sample, guess=True).guess.mime)\n"
            "print(qorvinta.identify(io.BytesIO(open(png, 'rb').read()), guess=True).guess.mime)\n"
            "print(qorvinta.identify(png).guess)\n"
            "print(qorvinta.identify(sample + '.gone', guess=False) if False else '-')\n"
        )
        env = dict(os.environ)
        env.update(
            XDG_DATA_DIRS=os.path.join(self.dir, "share"),
            XDG_DATA_HOME=os.path.join(self.dir, "home"),
            LANGUAGE="ja",
        )
        out = subprocess.run(
            [sys.executable, "-c", script, png, sample],
            check=True,
            capture_output=True,
            env=env,
            timeout=60,
        ).stdout.decode("utf-8")
        self.assertEqual(
            out,
            "Guess(mime='image/png', description='PNG 画像')\n"
            "application/x-qorvinta-sample\n"
            "image/png\n"
            "None\n"
            "-\n",
        )
        gif = qorvinta.identify(self.write("picture.gif", GIF), guess=True)
        self.assertIsNone(gif.guess)


class KindTableTest(unittest.TestCase):
    def test_describe_kind(self):
        unreadable = qorvinta.describe_kind(-1)
        self.assertEqual(
            (unreadable.label, unreadable.extension, unreadable.sentence),
            ("unreadable", "", "このファイルは実行中のため判別不能です。"),
        )
        self.assertEqual(qorvinta.describe_kind(104).extension, "")
        self.assertEqual(qorvinta.describe_kind(112).mime, "application/msword")
        native = qorvinta._native
        codes = native.kind_codes()
        self.assertEqual(codes, sorted(codes))
        self.assertEqual(codes[:3], [-1, 0, 1])
        for code in codes:
            with self.subTest(code):
                described = qorvinta.describe_kind(code)
                self.assertEqual(described.kind, code)
                self.assertEqual(described.label, native.lib.qorvinta_kind_label(code).decode())
        for code in (-2, 2, 114):
            with self.subTest(code):
                with self.assertRaises(ValueError):
                    qorvinta.describe_kind(code)


class IdentifyManyTest(Tree):
    def setUp(self):
        super().setUp()
        self.names = []
        self.expected = []
        for folder in range(5):
            os.mkdir(os.path.join(self.dir, str(folder)))
            for i in range(50):
                what, data, kind = CONTENTS[(i + folder) % len(CONTENTS)]
                self.names.append(self.write(f"{folder}/{i}", data))
                self.expected.append(kind)

    def test_keeps_the_order_and_matches_identify(self):
        for jobs in (None, 1, 4, 64):
            with self.subTest(jobs=jobs):
                results = qorvinta.identify_many(self.names, jobs=jobs)
                self.assertEqual([r.kind for r in results], self.expected)
        self.assertEqual(
            qorvinta.identify_many(self.names[:3]),
            [qorvinta.identify(n) for n in self.names[:3]],
        )

    def test_errors_are_values_in_their_place(self):
        with_nul = os.fsencode(self.names[1]) + b"\0b"
        names = [self.names[0], os.path.join(self.dir, "nothing"), self.dir, with_nul]
        names += [pathlib.Path(self.names[3])]
        results = qorvinta.identify_many(iter(names), jobs=2)
        self.assertEqual(len(results), 5)
        self.assertEqual(results[0].kind, self.expected[0])
        self.assertIsInstance(results[1], FileNotFoundError)
        self.assertEqual(results[1].filename, names[1])
        self.assertIsInstance(results[2], IsADirectoryError)
        self.assertIsInstance(results[3], FileNotFoundError)
        self.assertEqual(results[3].filename, with_nul)
        self.assertEqual(results[4].kind, self.expected[3])

    def test_long_lists_keep_every_result_in_its_place(self):
        # Longer than several of the parts that go to the library one after the other;
        # names that take the quick ways (str of one byte a character, bytes) end to end,
        # and names that take the slower ways mixed in.
        undecodable = self.write("caf\udce9", GIF)
        japanese = self.write("日本語", ZIP)
        newline = self.write("new\nline", GIF)
        missing = os.path.join(self.dir, "nothing")
        errors = [missing, self.dir, self.names[5] + "\0x", ""]
        slower = [japanese, os.fsencode(self.names[2]), pathlib.Path(self.names[4])]
        as_bytes = [os.fsencode(name) for name in self.names[:40] + errors + [undecodable]]
        bounds = qorvinta._part_bounds(100000)
        self.assertGreater(len(bounds), 3)
        lists = [
            ("str", self.names[:40] + [newline, undecodable]),
            ("str with errors", self.names[:40] + errors),
            ("bytes with errors", as_bytes),
            ("mixed", self.names[:40] + errors + slower),
        ]
        for what, picks in lists:
            for count in (bounds[2] - 1, bounds[2], bounds[2] + 1, 100000):
                with self.subTest(what, count=count):
                    names = [picks[(i * 7 + i // 13) % len(picks)] for i in range(count)]
                    expected = {}
                    for name in picks:
                        try:
                            expected[os.fspath(name)] = qorvinta.identify(name)
                        except OSError as error:
                            expected[os.fspath(name)] = type(error)
                    results = qorvinta.identify_many(names, jobs=4)
                    self.assertEqual(len(results), count)
                    for index, (result, name) in enumerate(zip(results, names)):
                        want = expected[os.fspath(name)]
                        if isinstance(result, OSError):
                            self.assertEqual((type(result), result.filename), (want, name))
                        else:
                            self.assertEqual(result, want, index)

    def test_a_name_that_is_no_name_in_a_later_part_raises_after_the_library_is_done(self):
        # The library writes the results of a part until its call returns: the error of the
        # next part's names waits for that, and leaves no thread of the call behind.
        count = 43013
        bounds = qorvinta._part_bounds(count)
        self.assertGreater(len(bounds), 3)
        before = set(threading.enumerate())
        for bad in (42, None, 1.5):
            with self.subTest(bad):
                names = [self.names[i % len(self.names)] for i in range(count)]
                names[bounds[-2]] = bad
                with self.assertRaises(TypeError):
                    qorvinta.identify_many(names)
                self.assertEqual(set(threading.enumerate()) - before, set())

    def test_a_list_that_changes_during_the_call_gives_the_results_of_the_names_given(self):
        # The library runs without the GIL: another thread may change the caller's list.
        count = 43013
        missing = os.path.join(self.dir, "nothing")
        names = [self.names[i % len(self.names)] for i in range(count)] + [missing]
        given = list(names)
        native = qorvinta._native.lib.qorvinta_identify_many

        calls = []

        def meddled(*args):
            calls.append(len(names))
            names[:] = [self.dir] * 3
            return native(*args)

        with mock.patch.object(qorvinta._native.lib, "qorvinta_identify_many", meddled):
            results = qorvinta.identify_many(names, jobs=2)
        # The list changed while parts of it were still to come.
        self.assertGreaterEqual(len(calls), 2)
        self.assertEqual(calls[0], len(given))
        self.assertEqual(len(results), len(given))
        # The places that are wrong, not the lists: a diff of lists this long takes minutes.
        wrong = [
            index
            for index, result in enumerate(results[:-1])
            if getattr(result, "kind", None) != self.expected[index % len(self.expected)]
        ]
        self.assertEqual(wrong[:5], [])
        self.assertIsInstance(results[-1], FileNotFoundError)
        self.assertEqual(results[-1].filename, missing)

    def test_any_large_job_count_reaches_the_library_capped_not_wrapped(self):
        # The C call takes an unsigned int: 2**32 would arrive as 0 (one per core) and
        # 2**32 + 1 as 1. What arrives is the largest count it can take; the library caps it.
        native = qorvinta._native.lib.qorvinta_identify_many
        passed = []

        def spy(names, count, jobs, results):
            passed.append(jobs)
            return native(names, count, jobs, results)

        with mock.patch.object(qorvinta._native.lib, "qorvinta_identify_many", spy):
            for jobs in (2**31 - 1, 2**32, 2**32 + 1, 2**64):
                with self.subTest(jobs=jobs):
                    results = qorvinta.identify_many(self.names, jobs=jobs)
                    self.assertEqual([r.kind for r in results], self.expected)
        self.assertEqual(passed, [2**31 - 1, 2**32 - 1, 2**32 - 1, 2**32 - 1])

    def test_empty_list_and_bad_jobs(self):
        self.assertEqual(qorvinta.identify_many([]), [])
        for jobs in (0, -1):
            with self.subTest(jobs=jobs):
                with self.assertRaises(ValueError):
                    qorvinta.identify_many(self.names, jobs=jobs)

    def test_releases_the_gil(self):
        # A thread that wakes every millisecond needs the GIL for each wake-up: it can count
        # only while the native call runs without it.
        wakeups = [0]
        stop = threading.Event()

        def tick():
            while not stop.is_set():
                time.sleep(0.001)
                wakeups[0] += 1

        native = qorvinta._native.lib
        real = native.qorvinta_identify_many
        seen = []

        def observed(*args):
            before, start = wakeups[0], time.monotonic()
            code = real(*args)
            seen.append((wakeups[0] - before, time.monotonic() - start))
            return code

        ticker = threading.Thread(target=tick)
        ticker.start()
        native.qorvinta_identify_many = observed
        try:
            names = self.names
            # Long enough a call that a thread with the GIL would wake many times.
            while not seen or seen[-1][1] < 0.05:
                qorvinta.identify_many(names, jobs=1)
                names = names * 2
        finally:
            native.qorvinta_identify_many = real
            stop.set()
            ticker.join()
        self.assertGreaterEqual(seen[-1][0], 3, seen)


if __name__ == "__main__":
    unittest.main()
