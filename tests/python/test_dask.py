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


def cli_kinds(tree: bytes) -> dict:
    out = subprocess.run(
        [IDENTIFY, "--kind", "--print0", "-r", tree], check=True, capture_output=True, timeout=60
    ).stdout
    kinds = {}
    # Records that end in NUL carry the names as they are; lines show them escaped.
    for record in out.split(b"\0")[:-1]:
        kind, name = record.split(b"\t", 1)
        kinds[os.path.relpath(name, tree)] = int(kind)
    return kinds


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

    def test_errors_come_back_as_values(self):
        with tempfile.TemporaryDirectory() as top:
            names = [os.path.join(top, "nothing"), top]
            bag = qorvinta.dask.identify_bag(db.from_sequence(names, npartitions=2))
            pairs = bag.compute(scheduler="sync")
        self.assertEqual([path for path, _ in pairs], names)
        self.assertIsInstance(pairs[0][1], FileNotFoundError)
        self.assertIsInstance(pairs[1][1], IsADirectoryError)

    def test_partitions_that_are_iterators(self):
        # A bag made with .map() or read_text() hands each partition over as an iterator,
        # which can be gone through once only.
        with tempfile.TemporaryDirectory() as top:
            gif = os.path.join(top, "picture")
            text = os.path.join(top, "notes")
            with open(gif, "wb") as f:
                f.write(CONTENTS[3])
            with open(text, "wb") as f:
                f.write(CONTENTS[0])
            names = [gif, text, gif, os.path.join(top, "nothing")]
            listing = os.path.join(top, "names.txt")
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
