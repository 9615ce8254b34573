"""The qorvinta package: identify, identify_bytes, identify_many and the kind tables."""

import os
import pathlib
import pickle
import subprocess
import tempfile
import threading
import time
import unittest

import qorvinta

GIF = b"GIF89a" + bytes(range(1, 60))
ZIP = b"PK\x03\x04" + b"\x01" * 60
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
        # As an ordinary user (nobody when the tests run as root), in a child process.
        closed = os.path.join(self.dir, "closed")
        os.mkdir(closed)
        locked = self.write("locked", b"text")
        inside = self.write("closed/inside", b"text")
        os.chmod(closed, 0)
        os.chmod(locked, 0)
        os.chmod(self.dir, 0o755)
        script = (
            "import os, sys, qorvinta\n"
            "if os.geteuid() == 0:\n"
            "    os.setgid(65534); os.setuid(65534)\n"
            "try:\n"
            "    qorvinta.identify(sys.argv[1])\n"
            "    sys.exit('no error')\n"
            "except PermissionError:\n"
            "    pass\n"
            "assert qorvinta.identify(sys.argv[2]).label == 'unreadable'\n"
        )
        try:
            subprocess.run(
                ["/usr/bin/python3", "-c", script, inside, locked], check=True, timeout=60
            )
        finally:
            os.chmod(closed, 0o700)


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
        # names of one kind end to end, and names that take the slower way mixed in.
        undecodable = self.write("caf\udce9", GIF)
        japanese = self.write("日本語", ZIP)
        missing = os.path.join(self.dir, "nothing")
        ascii_errors = [missing, self.dir, self.names[5] + "\0x"]
        special = [undecodable, japanese, os.fsencode(self.names[2]), pathlib.Path(self.names[4])]
        count = 2 * qorvinta._PART_SIZE + qorvinta._FIRST_PART_SIZE + 7
        for picks in (
            self.names[:40],
            self.names[:40] + ascii_errors,
            self.names[:40] + ascii_errors + special,
        ):
            with self.subTest(len(picks)):
                names = [picks[(i * 7 + i // 13) % len(picks)] for i in range(count)]
                expected = {}
                for name in picks:
                    try:
                        expected[os.fsencode(name)] = qorvinta.identify(name)
                    except OSError as error:
                        expected[os.fsencode(name)] = (type(error), error.filename)

                def seen(result, name):
                    if isinstance(result, OSError):
                        self.assertEqual(result.filename, os.fspath(name))
                        return (type(result), result.filename)
                    return result

                results = qorvinta.identify_many(names, jobs=4)
                self.assertEqual(len(results), count)
                for index, (result, name) in enumerate(zip(results, names)):
                    want = expected[os.fsencode(name)]
                    if isinstance(want, tuple):
                        want = (want[0], os.fspath(name))
                    self.assertEqual(seen(result, name), want, index)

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
