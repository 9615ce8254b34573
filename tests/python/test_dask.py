"""qorvinta.dask on a two-worker local cluster against qorvinta-identify on the same tree."""

import os
import subprocess
import tempfile
import unittest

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

NAMES = [b"a.txt", b".hidden", b"caf\xe9", b"with space", b"Z", b"tab\there"]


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


def cli_walk(tree: bytes) -> list:
    """(name, kind) of each file below tree, in the order qorvinta-identify -r gives."""
    out = subprocess.run(
        [IDENTIFY, "--kind", "-r", tree], check=True, capture_output=True, timeout=60
    ).stdout
    pairs = []
    for line in out.splitlines():
        kind, name = line.split(b"\t", 1)
        pairs.append((name, int(kind)))
    return pairs


def cli_kinds(tree: bytes) -> dict:
    return {os.path.relpath(name, tree): kind for name, kind in cli_walk(tree)}


def flattened(pairs: list) -> list:
    """(name, code) of each name of a list of (names, codes) chunks."""
    return [(name, code) for names, codes in pairs for name, code in zip(names, codes)]


class DaskTest(unittest.TestCase):
    def test_cluster_results_equal_the_command_line(self):
        with tempfile.TemporaryDirectory() as top:
            tree = os.path.join(os.fsencode(top), b"tree")
            make_tree(tree)
            paths = sorted(
                os.path.join(folder, name)
                for folder, _, files in os.walk(tree)
                for name in files
            )
            with LocalCluster(
                n_workers=2,
                threads_per_worker=1,
                processes=True,
                dashboard_address=None,
            ) as cluster, Client(cluster, timeout="60s") as client:
                # A name of no file comes back from its worker as an exception value.
                missing = os.path.join(tree, b"missing")
                names = db.from_sequence(paths + [missing], partition_size=5)
                bag = qorvinta.dask.identify_bag(names)
                self.assertGreater(bag.npartitions, 2)
                pairs = client.compute(bag).result(timeout=60)

            self.assertEqual(pairs[-1][0], missing)
            self.assertIsInstance(pairs[-1][1], FileNotFoundError)
            self.assertEqual(pairs[-1][1].filename, missing)
            pairs.pop()
            self.assertEqual([path for path, _ in pairs], paths)
            for path, result in pairs:
                self.assertIsInstance(result, qorvinta.Result, path)
            ours = {os.path.relpath(path, tree): result.kind for path, result in pairs}
            self.assertEqual(ours, cli_kinds(tree))
            # Every content reached the engine and came back as its own kind.
            self.assertEqual(set(ours.values()), {0, 1, 105, 108, 110, 112})

    def test_trees_listed_and_identified_on_the_workers_equal_the_command_line(self):
        with tempfile.TemporaryDirectory() as top:
            tree = os.path.join(os.fsencode(top), b"tree")
            make_tree(tree)
            with LocalCluster(
                n_workers=2,
                threads_per_worker=1,
                processes=True,
                dashboard_address=None,
            ) as cluster, Client(cluster, timeout="60s") as client:
                bag = qorvinta.dask.identify_tree(tree, jobs=2, chunk_size=4)
                self.assertEqual(bag.npartitions, 2)  # one a worker
                pairs = client.compute(bag).result(timeout=60)
                frame = qorvinta.dask.to_frame(bag).compute()
            expected = cli_walk(tree)
            self.assertEqual(flattened(pairs), expected)
            self.assertTrue(all(len(names) <= 4 for names, _ in pairs))
            self.assertEqual(str(frame["kind"].dtype), "int16")
            self.assertEqual(list(zip(frame["path"], frame["kind"])), expected)

    def test_every_cut_of_a_walk_gives_the_same_names(self):
        with tempfile.TemporaryDirectory() as top:
            tree = os.path.join(os.fsencode(top), b"tree")
            make_tree(tree)
            # A link to a file is followed, one to a folder not; a dangling link and a FIFO
            # are passed over, as by the command line.
            os.symlink(b"a.txt", os.path.join(tree, b"sub", b"link"))
            os.symlink(b"deeper", os.path.join(tree, b"sub", b"folder-link"))
            os.symlink(b"nowhere", os.path.join(tree, b"sub", b"dangling"))
            os.mkfifo(os.path.join(tree, b"sub", b"fifo"))
            expected = [name for name, _ in cli_walk(tree)]
            cuts = ((None, 4096, None), (1, 4096, None), (2, 3, None), (3, 1, 2), (None, 2, 3))
            for depth, chunk_size, npartitions in cuts:
                with self.subTest(depth=depth, chunk_size=chunk_size, npartitions=npartitions):
                    bag = qorvinta.dask.walk_tree(tree, depth, chunk_size, npartitions)
                    chunks = bag.compute(scheduler="sync")
                    self.assertEqual([n for chunk in chunks for n in chunk], expected)
            text = qorvinta.dask.walk_tree(os.fsdecode(tree)).compute(scheduler="sync")
            self.assertEqual([os.fsencode(n) for chunk in text for n in chunk], expected)

    def test_chunks_of_names_give_codes_in_their_place(self):
        with tempfile.TemporaryDirectory() as top:
            tree = os.path.join(os.fsencode(top), b"tree")
            make_tree(tree)
            walked = cli_walk(tree)
            missing = os.path.join(tree, b"missing")
            names = [name for name, _ in walked] + [missing, tree]
            expected = walked + [
                (missing, qorvinta.dask.ERROR_MISSING),
                (tree, qorvinta.dask.ERROR_FOLDER),
            ]
            bag = qorvinta.dask.identify_chunks(qorvinta.dask.chunk_bag(names, 7), jobs=1)
            pairs = bag.compute(scheduler="sync")
            self.assertEqual([len(chunk) for chunk, _ in pairs[:-1]], [7] * (len(pairs) - 1))
            self.assertEqual(flattened(pairs), expected)
            self.assertEqual(qorvinta.dask.chunk_bag([]).compute(scheduler="sync"), [])

    def test_errors_come_back_as_values(self):
        with tempfile.TemporaryDirectory() as top:
            names = [os.path.join(top, "nothing"), top]
            bag = qorvinta.dask.identify_bag(db.from_sequence(names, npartitions=2))
            pairs = bag.compute(scheduler="sync")
        self.assertEqual([path for path, _ in pairs], names)
        self.assertIsInstance(pairs[0][1], FileNotFoundError)
        self.assertIsInstance(pairs[1][1], IsADirectoryError)


if __name__ == "__main__":
    unittest.main()
