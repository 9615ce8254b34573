"""qorvinta.dask against qorvinta-identify on the same trees, on local clusters and on Dask's
synchronous scheduler."""

import array
import os
import pickle
import resource
import subprocess
import tempfile
import unittest
import unittest.mock

import dask.bag as db
from dask.distributed import Client, LocalCluster

import qorvinta
import qorvinta.dask

IDENTIFY = os.environ["QORVINTA_IDENTIFY"]

CONTENTS = [
    b"plain text\n" * 30,
    b"",
    b"\x01" * 100,
    b"GIF89a" + bytes(range(1, 60)),
    b"PK\x03\x04" + b"\x01" * 60,
    b"MZ" + b"\x01" * 200,
    b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\x01" * 2991 + b"Microsoft Word" + b"\x01" * 100,
]

# Names sort in byte order, not as text: "Z" before "a", "caf\xe9" (not UTF-8) after both.
NAMES = [b"a.txt", b".hidden", b"caf\xe9", b"with space", b"Z", b"tab\there", b"new\nline"]


def make_tree(root: bytes) -> None:
    """Folders two levels deep (one hidden), each file kind in several of them."""
    folders = [b"", b"sub", b"sub/deeper", b".config", b"empty-folder"]
    n = 0
    for folder in folders:
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        if folder == b"empty-folder":
            continue
        for name in NAMES:
            with open(os.path.join(root, folder, name), "wb") as f:
                f.write(CONTENTS[n % len(CONTENTS)])
            n += 1


def add_links_and_a_fifo(tree: bytes) -> None:
    """A link to a file (followed), one to a folder (not followed), a dangling link and a
    FIFO (both passed over), as the command line takes them."""
    sub = os.path.join(tree, b"sub")
    os.symlink(b"a.txt", os.path.join(sub, b"link"))
    os.symlink(b"deeper", os.path.join(sub, b"folder-link"))
    os.symlink(b"nowhere", os.path.join(sub, b"dangling"))
    os.mkfifo(os.path.join(sub, b"fifo"))


def cli_walk(tree: bytes) -> list:
    """(name, kind) of each file below tree, in the order qorvinta-identify -r gives."""
    out = subprocess.run(
        [IDENTIFY, "--kind", "--print0", "-r", tree], check=True, capture_output=True, timeout=60
    ).stdout
    pairs = []
    # Records that end in NUL carry the names as they are; lines show them escaped.
    for record in out.split(b"\0")[:-1]:
        kind, name = record.split(b"\t", 1)
        pairs.append((name, int(kind)))
    return pairs


def flattened(pairs: list) -> list:
    """(name, code) of each name of a list of (names, codes) chunks."""
    return [(name, code) for names, codes in pairs for name, code in zip(names, codes)]


def cluster():
    return LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None
    )


class TreeTest(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.top = os.fsencode(self._dir.name)
        self.tree = os.path.join(self.top, b"tree")
        make_tree(self.tree)

    def tearDown(self):
        self._dir.cleanup()


class ClusterTest(TreeTest):
    """What the workers of a real cluster give back equals the command line."""

    def test_bags_and_trees_on_a_cluster_equal_the_command_line(self):
        add_links_and_a_fifo(self.tree)
        expected = cli_walk(self.tree)
        names = [name for name, _ in expected]
        missing = os.path.join(self.tree, b"missing")
        with cluster() as local, Client(local, timeout="60s") as client:
            bag = qorvinta.dask.identify_bag(db.from_sequence(names + [missing], npartitions=3))
            pairs = client.compute(bag).result(timeout=60)
            tree = qorvinta.dask.identify_tree(self.tree, jobs=2, chunk_size=4)
            self.assertEqual(tree.npartitions, 2)  # one a worker of the client
            chunks = client.compute(tree).result(timeout=60)
            frame = qorvinta.dask.to_frame(tree).compute()

        # identify_bag: one (path, result) pair a name, a name of no file as its error.
        self.assertEqual([path for path, _ in pairs], names + [missing])
        self.assertEqual([result.kind for _, result in pairs[:-1]], [k for _, k in expected])
        self.assertIsInstance(pairs[-1][1], FileNotFoundError)
        self.assertEqual(pairs[-1][1].filename, missing)

        self.assertEqual(flattened(chunks), expected)
        self.assertTrue(all(len(chunk) <= 4 for chunk, _ in chunks))
        self.assertTrue(all(isinstance(codes, array.array) for _, codes in chunks))
        self.assertEqual(str(frame["kind"].dtype), "int16")
        self.assertEqual(list(zip(frame["path"], frame["kind"])), expected)
        # Every content reached the engine and came back as its own kind.
        self.assertEqual({kind for _, kind in expected}, {0, 1, 105, 108, 110, 112})


    def test_results_held_in_the_cluster_s_memory_do_not_answer_a_later_call(self):
        # Below a folder that the workers list, so that the client's part of the walk is
        # the same both times.
        added = os.path.join(self.tree, b"sub", b"deeper", b"added")
        with cluster() as local, Client(local, timeout="60s") as client:
            for walk in (qorvinta.dask.walk_tree, qorvinta.dask.identify_tree):
                with self.subTest(walk.__name__):
                    held = client.persist(walk(self.tree, depth=1))
                    client.compute(held).result(timeout=60)
                    with open(added, "wb") as f:
                        f.write(CONTENTS[3])
                    later = client.compute(walk(self.tree, depth=1)).result(timeout=60)
                    os.unlink(added)
                    if walk is qorvinta.dask.identify_tree:
                        later = [names for names, _ in later]
                    self.assertIn(added, [name for chunk in later for name in chunk])
                    del held
            # Files change under names too.
            names = [os.path.join(self.tree, b"a.txt")]
            calls = [
                (
                    "identify_bag",
                    lambda: qorvinta.dask.identify_bag(db.from_sequence(names)),
                    lambda pairs: pairs[0][1].kind,
                ),
                (
                    "identify_chunks",
                    lambda: qorvinta.dask.identify_chunks(qorvinta.dask.chunk_bag(names)),
                    lambda pairs: pairs[0][1][0],
                ),
            ]
            for what, identify, kind in calls:
                with self.subTest(what):
                    with open(names[0], "wb") as f:
                        f.write(CONTENTS[0])
                    held = client.persist(identify())
                    self.assertEqual(kind(client.compute(held).result(timeout=60)), 1)
                    with open(names[0], "wb") as f:
                        f.write(CONTENTS[3])
                    self.assertEqual(kind(client.compute(identify()).result(timeout=60)), 108)
                    del held


class WalkTest(TreeTest):
    def test_every_cut_of_a_walk_gives_the_names_of_the_command_line(self):
        add_links_and_a_fifo(self.tree)
        walked = cli_walk(self.tree)
        expected = [name for name, _ in walked]
        self.assertIn(os.path.join(self.tree, b"sub", b"link"), expected)
        self.assertNotIn(os.path.join(self.tree, b"sub", b"folder-link", b"a.txt"), expected)
        # (depth, chunk_size, npartitions): levels the client lists, names a chunk at most,
        # partitions of the bag.
        cuts = [
            (None, 4096, None),
            (1, 4096, None),
            (1, 1, 1),
            (2, 3, None),
            (3, 1, 2),
            (None, 2, 3),
            (5, 100, 50),
        ]
        for depth, chunk_size, npartitions in cuts:
            with self.subTest(depth=depth, chunk_size=chunk_size, npartitions=npartitions):
                bag = qorvinta.dask.walk_tree(self.tree, depth, chunk_size, npartitions)
                chunks = bag.compute(scheduler="sync")
                self.assertEqual([name for chunk in chunks for name in chunk], expected)
                self.assertTrue(all(0 < len(chunk) <= chunk_size for chunk in chunks))
                if npartitions is not None:
                    self.assertLessEqual(bag.npartitions, npartitions)
                identified = qorvinta.dask.identify_tree(
                    self.tree, 1, depth, chunk_size, npartitions
                ).compute(scheduler="sync")
                self.assertEqual(flattened(identified), walked)

    def test_the_root_s_type_is_the_names_type(self):
        expected = [name for name, _ in cli_walk(self.tree)]
        for root in (os.fsdecode(self.tree), self.tree):
            with self.subTest(type(root).__name__):
                for bag in (
                    qorvinta.dask.walk_tree(root),
                    qorvinta.dask.identify_tree(root).pluck(0),
                ):
                    names = [name for chunk in bag.compute(scheduler="sync") for name in chunk]
                    self.assertTrue(all(type(name) is type(root) for name in names))
                    self.assertEqual([os.fsencode(name) for name in names], expected)

    def test_an_empty_root_gives_empty_bags_a_file_itself_and_anything_else_an_error(self):
        bags = {
            "walk_tree": lambda root: qorvinta.dask.walk_tree(root),
            "identify_tree": lambda root: qorvinta.dask.identify_tree(root),
        }
        empty = os.path.join(self.tree, b"empty-folder")
        fifo = os.path.join(self.top, b"fifo")
        os.mkfifo(fifo)
        for what, make in bags.items():
            with self.subTest(what):
                bag = make(empty)
                self.assertEqual(bag.compute(scheduler="sync"), [])
                if what == "identify_tree":
                    frame = qorvinta.dask.to_frame(bag).compute(scheduler="sync")
                    self.assertEqual(len(frame), 0)
                    self.assertEqual(str(frame["kind"].dtype), "int16")
                for root, error in (
                    (os.path.join(self.top, b"nothing"), FileNotFoundError),
                    (fifo, NotADirectoryError),
                ):
                    with self.assertRaises(error):
                        make(root)
                # As the command line takes it: the file itself.
                odd = os.path.join(self.tree, b"sub", b"deeper", b"caf\xe9")
                expected = cli_walk(odd)
                self.assertEqual([name for name, _ in expected], [odd])
                chunks = make(odd).compute(scheduler="sync")
                if what == "identify_tree":
                    self.assertEqual(flattened(chunks), expected)
                else:
                    self.assertEqual([list(chunk) for chunk in chunks], [[odd]])

    def test_a_tree_deeper_than_python_s_recursion_limit(self):
        # Short names keep the deepest path well below PATH_MAX; os.makedirs and the
        # clean-up of the temporary folder would recurse, so this test makes and removes
        # the chain itself.
        folders = [os.path.join(self.top, *([b"d"] * level)) for level in range(1, 1101)]
        try:
            for folder in folders:
                os.mkdir(folder)
            deepest = os.path.join(folders[-1], b"f")
            # After the chain in the walk's order, a few levels down (below what the client
            # lists): reached only by climbing back to a level whose folder was let go.
            after = os.path.join(folders[5], b"z")
            for name in (deepest, after):
                with open(name, "wb") as f:
                    f.write(CONTENTS[3])
            # Far fewer descriptors than levels: the walk holds only some levels open.
            soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
            resource.setrlimit(resource.RLIMIT_NOFILE, (64, hard))
            try:
                chunks = qorvinta.dask.identify_tree(self.top, 1).compute(scheduler="sync")
            finally:
                resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))
            # The levels climbed back to by path are walked to their end: what comes after
            # the chain comes whole.
            self.assertEqual(
                flattened(chunks), [(deepest, 108), (after, 108)] + cli_walk(self.tree)
            )
        finally:
            if os.path.exists(after):
                os.unlink(after)
            if os.path.exists(folders[-1]):
                for name in os.listdir(folders[-1]):
                    os.unlink(os.path.join(folders[-1], name))
            for folder in reversed(folders):
                if os.path.isdir(folder):
                    os.rmdir(folder)

    def test_a_folder_swapped_for_a_link_after_it_was_listed_leads_nowhere(self):
        # The client lists the folders; a worker walks them later, and a folder may be
        # replaced by a link to a folder elsewhere at any moment: before the walk opens it,
        # or once it is open and before the walk opens a folder inside it. Neither sends the
        # walk elsewhere; a lookup by path through the link would.
        outside = os.path.join(self.top, b"outside")
        os.makedirs(os.path.join(outside, b"deeper"))
        for folder in (outside, os.path.join(outside, b"deeper")):
            with open(os.path.join(folder, b"elsewhere.txt"), "wb") as f:
                f.write(CONTENTS[0])
        real_open_entries = qorvinta.dask._open_entries
        for swapped, when in ((b"sub", None), (b"sub/deeper", b"deeper"), (b"sub", b"deeper")):
            with self.subTest(swapped=swapped, when=when):
                tasks = qorvinta.dask._tasks(self.tree, 1, 100)
                moved = os.path.join(self.top, b"moved")
                link = os.path.join(self.tree, swapped)

                def swap():
                    os.rename(link, moved)
                    os.symlink(outside, link)

                swaps = []

                def swapping(name, parent):
                    # Just before the walk opens `when` inside a folder it holds.
                    if name == when and not swaps:
                        swaps.append(name)
                        swap()
                    return real_open_entries(name, parent)

                if when is None:
                    swap()
                try:
                    with unittest.mock.patch.object(qorvinta.dask, "_open_entries", swapping):
                        walked = qorvinta.dask._walked(tasks)
                finally:
                    os.unlink(link)
                    os.rename(moved, link)
                self.assertEqual(swaps, [] if when is None else [when])
                self.assertFalse([name for name in walked if b"elsewhere" in name])
                self.assertTrue(walked)

    def test_without_proc_the_walk_gives_the_same_names(self):
        add_links_and_a_fifo(self.tree)
        tasks = qorvinta.dask._tasks(self.tree, 1, 100)
        expected = qorvinta.dask._walked(tasks)
        scandir = os.scandir

        refused = []

        def no_proc(path):
            if isinstance(path, bytes) and path.startswith(b"/proc/"):
                refused.append(path)
                raise FileNotFoundError(path)
            return scandir(path)

        with unittest.mock.patch.object(qorvinta.dask.os, "scandir", no_proc):
            self.assertEqual(qorvinta.dask._walked(tasks), expected)
        self.assertTrue(refused)
        self.assertEqual(expected, [name for name, _ in cli_walk(self.tree)])

    def test_arguments_below_one_are_refused(self):
        calls = [
            ("walk_tree depth", lambda: qorvinta.dask.walk_tree(self.tree, depth=0)),
            ("walk_tree chunk_size", lambda: qorvinta.dask.walk_tree(self.tree, chunk_size=0)),
            ("walk_tree npartitions", lambda: qorvinta.dask.walk_tree(self.tree, npartitions=0)),
            ("identify_tree jobs", lambda: qorvinta.dask.identify_tree(self.tree, jobs=0)),
            ("identify_tree depth", lambda: qorvinta.dask.identify_tree(self.tree, depth=-1)),
            ("chunk_bag chunk_size", lambda: qorvinta.dask.chunk_bag([b"x"], chunk_size=0)),
            ("chunk_bag npartitions", lambda: qorvinta.dask.chunk_bag([b"x"], npartitions=0)),
            (
                "identify_chunks jobs",
                lambda: qorvinta.dask.identify_chunks(qorvinta.dask.chunk_bag([b"x"]), jobs=0),
            ),
        ]
        for what, call in calls:
            with self.subTest(what):
                with self.assertRaises(ValueError):
                    call()


class ChunkTest(TreeTest):
    def test_chunks_give_codes_in_their_place_and_name_errors_below_minus_one(self):
        walked = cli_walk(self.tree)
        fifo = os.path.join(self.top, b"fifo")
        os.mkfifo(fifo)
        odd = os.path.join(self.tree, b"caf\xe9")  # not UTF-8, given as bytes
        errors = [
            (os.path.join(self.tree, b"missing"), qorvinta.dask.ERROR_MISSING),
            (self.tree, qorvinta.dask.ERROR_FOLDER),
            (fifo, qorvinta.dask.ERROR_SPECIAL),
            (os.path.join(self.tree, b"a.txt\0b"), qorvinta.dask.ERROR_MISSING),
            (b"", qorvinta.dask.ERROR_MISSING),
        ]
        odd_kind = dict(walked)[odd]
        # Errors among the files and at the ends, in lists of bytes, of str and of both.
        as_bytes = errors[:2] + walked[:5] + errors[2:] + walked[5:] + [(odd, odd_kind)]
        as_text = [(os.fsdecode(name), code) for name, code in as_bytes]
        mixed = [pair if i % 2 else as_text[i] for i, pair in enumerate(as_bytes)]
        for what, expected in (("bytes", as_bytes), ("str", as_text), ("mixed", mixed)):
            names = [name for name, _ in expected]
            for chunk_size, npartitions in ((1, None), (7, None), (7, 2), (4096, None)):
                with self.subTest(what, chunk_size=chunk_size, npartitions=npartitions):
                    chunks = qorvinta.dask.chunk_bag(names, chunk_size, npartitions)
                    listed = chunks.compute(scheduler="sync")
                    self.assertEqual([name for chunk in listed for name in chunk], names)
                    pairs = qorvinta.dask.identify_chunks(chunks, jobs=2).compute(
                        scheduler="sync"
                    )
                    self.assertEqual(flattened(pairs), expected)
                    sizes = [len(chunk) for chunk, _ in pairs]
                    self.assertTrue(all(size == chunk_size for size in sizes[:-1]), sizes)
                    frame = qorvinta.dask.to_frame(
                        qorvinta.dask.identify_chunks(chunks)
                    ).compute(scheduler="sync")
                    self.assertEqual(list(zip(frame["path"], frame["kind"])), expected)
        # The codes of the name errors are identify_many's errors, told apart.
        self.assertEqual(
            [type(r) for r in qorvinta.identify_many([name for name, _ in errors[:3]])],
            [FileNotFoundError, IsADirectoryError, qorvinta.SpecialFileError],
        )
        self.assertTrue(all(code < qorvinta.KIND_UNREADABLE for _, code in errors))

    def test_empty_input_gives_empty_bags(self):
        for names in ([], iter([]), ()):
            with self.subTest(type(names).__name__):
                chunks = qorvinta.dask.chunk_bag(names)
                self.assertEqual(chunks.compute(scheduler="sync"), [])
                pairs = qorvinta.dask.identify_chunks(chunks)
                self.assertEqual(pairs.compute(scheduler="sync"), [])
                self.assertEqual(len(qorvinta.dask.to_frame(pairs).compute(scheduler="sync")), 0)
        empty_chunk = db.from_sequence([[]], npartitions=1)
        [(names, codes)] = qorvinta.dask.identify_chunks(empty_chunk).compute(scheduler="sync")
        self.assertEqual((names, list(codes)), ([], []))

    def test_chunks_that_are_iterators(self):
        # A chunk made by a map can be an iterator, to be gone through once only.
        expected = cli_walk(self.tree)[:5]
        chunks = db.from_sequence([[name for name, _ in expected]], npartitions=1).map(iter)
        pairs = qorvinta.dask.identify_chunks(chunks).compute(scheduler="sync")
        self.assertEqual(flattened(pairs), expected)


class NameColumnTest(unittest.TestCase):
    def test_a_column_is_its_names_in_every_use_and_after_pickling(self):
        names = [b"a", b"", b"new\nline", b"caf\xe9", "日本".encode(), b"/x/y z"]
        for what, column, expected in (
            ("bytes", qorvinta.dask.NameColumn(names), names),
            ("str", qorvinta.dask.NameColumn(names, text=True), [os.fsdecode(n) for n in names]),
            ("one empty name", qorvinta.dask.NameColumn([b""]), [b""]),
            ("no names", qorvinta.dask.NameColumn([]), []),
        ):
            for how, seen in (("as made", column), ("pickled", pickle.loads(pickle.dumps(column)))):
                with self.subTest(what, how=how):
                    self.assertEqual(len(seen), len(expected))
                    self.assertEqual(list(seen), expected)
                    self.assertEqual([seen[i] for i in range(len(seen))], expected)
                    self.assertEqual(seen[1:3], expected[1:3])
                    self.assertEqual(seen, expected)
                    self.assertEqual(seen, column)
                    self.assertEqual(seen.encoded(), [os.fsencode(n) for n in expected])

    def test_a_name_with_a_nul_is_refused(self):
        for names in ([b"a\0b"], [b"a", b"\0"], [b"\0"]):
            with self.subTest(names):
                with self.assertRaises(ValueError):
                    qorvinta.dask.NameColumn(names)


class BagTest(TreeTest):
    def test_errors_come_back_as_values(self):
        names = [os.path.join(self.top, b"nothing"), self.top]
        bag = qorvinta.dask.identify_bag(db.from_sequence(names, npartitions=2))
        pairs = bag.compute(scheduler="sync")
        self.assertEqual([path for path, _ in pairs], names)
        self.assertIsInstance(pairs[0][1], FileNotFoundError)
        self.assertIsInstance(pairs[1][1], IsADirectoryError)

    def test_partitions_that_are_iterators(self):
        # A bag made with .map() or read_text() hands each partition over as an iterator,
        # which can be gone through once only.
        gif = os.path.join(self._dir.name, "picture")
        text = os.path.join(self._dir.name, "notes")
        with open(gif, "wb") as f:
            f.write(CONTENTS[3])
        with open(text, "wb") as f:
            f.write(CONTENTS[0])
        names = [gif, text, gif, os.path.join(self._dir.name, "nothing")]
        listing = os.path.join(self._dir.name, "names.txt")
        with open(listing, "w") as f:
            f.write("".join(name + "\n" for name in names))
        bags = {
            "map": db.from_sequence(names, npartitions=2).map(lambda name: name),
            "read_text": db.read_text(listing).map(str.rstrip),
        }
        for how, names_bag in bags.items():
            with self.subTest(how):
                pairs = qorvinta.dask.identify_bag(names_bag).compute(scheduler="sync")
                self.assertEqual([path for path, _ in pairs], names)
                self.assertEqual([r.kind for _, r in pairs[:3]], [108, 1, 108])
                self.assertIsInstance(pairs[3][1], FileNotFoundError)


if __name__ == "__main__":
    unittest.main()
