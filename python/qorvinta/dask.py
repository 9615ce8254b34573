"""Identification of many files on a Dask cluster.

The cost of a Dask task lies in the task, not in the files it identifies: the work is cut
into chunks of thousands of names, each of which goes through one call of the library on
the worker that holds it (its native threads classify the chunk with the GIL released), and
comes back as compact columns: the names and one kind code each. The names can also be
listed on the workers themselves, one folder walk a partition, rather than sent from the
client:

    >>> import qorvinta.dask
    >>> from dask.distributed import Client, LocalCluster
    >>> with LocalCluster(n_workers=4, threads_per_worker=1,
    ...                   dashboard_address=None) as cluster, \\
    ...         Client(cluster):                                  # doctest: +SKIP
    ...     frame = qorvinta.dask.to_frame(qorvinta.dask.identify_tree("/srv/files", jobs=4))
    ...     print(frame.groupby("kind").size().compute())

A kind code is what qorvinta.describe_kind takes; a code below -1 is a name error
(qorvinta.dask.ERROR_MISSING and the others). identify_bag, the first form, gives one
(path, Result) pair a file.

Every worker needs the qorvinta package and libqorvinta installed, and to_frame pandas.
"""

from __future__ import annotations

import array
import itertools
import operator
import os
import sys
from typing import Any, Iterable, Iterator, Optional, Sequence, Union

import dask.bag

import qorvinta
from qorvinta import _native

__all__ = [
    "identify_bag",
    "chunk_bag",
    "identify_chunks",
    "walk_tree",
    "identify_tree",
    "to_frame",
    "CHUNK_SIZE",
    "ERROR_MISSING",
    "ERROR_FOLDER",
    "ERROR_SPECIAL",
    "ERROR_NO_ACCESS",
]

CHUNK_SIZE = 4096
"""Names identified by one call of the library on a worker."""

ERROR_MISSING = _native.ERROR_MISSING
"""Code of a name of nothing (also of "" and of names with a NUL)."""
ERROR_FOLDER = _native.ERROR_FOLDER
"""Code of a name of a folder."""
ERROR_SPECIAL = _native.ERROR_SPECIAL
"""Code of a name of a FIFO, socket or device, which is never opened."""
ERROR_NO_ACCESS = _native.ERROR_NO_ACCESS
"""Code of a name behind a folder that may not be searched."""

Chunk = tuple[list[Any], array.array]
"""Names, and the kind code of each in an array of C ints."""


def _identify_partition(
    partition: Any, jobs: Optional[int]
) -> list[tuple[Any, Union[qorvinta.Result, OSError]]]:
    names = list(partition)
    return list(zip(names, qorvinta.identify_many(names, jobs)))


def identify_bag(paths: dask.bag.Bag, jobs: Optional[int] = None) -> dask.bag.Bag:
    """A bag of (path, result) pairs for a bag of file names, in the names' order.

    Args:
        paths: a Dask bag of names (str, bytes or path-like), each readable where the
            partition that holds it is computed.
        jobs: threads per partition on its worker; None for one per core of the worker.

    Returns:
        A lazy bag; each result is what qorvinta.identify_many gives for its name: a
        qorvinta.Result, or the OSError of a name that denotes no ordinary file.
    """
    return paths.map_partitions(_identify_partition, jobs)


def _native_jobs(jobs: Optional[int]) -> int:
    if jobs is None:
        return 0
    if jobs < 1:
        raise ValueError(f"jobs must be at least 1, not {jobs!r}")
    return jobs


def _chunks(names: Iterable[Any], size: int) -> Iterator[list[Any]]:
    chunk: list[Any] = []
    for name in names:
        chunk.append(name)
        if len(chunk) == size:
            yield chunk
            chunk = []
    if chunk:
        yield chunk


def chunk_bag(
    paths: Sequence[Any], chunk_size: int = CHUNK_SIZE, npartitions: Optional[int] = None
) -> dask.bag.Bag:
    """A bag whose elements are chunks (lists) of chunk_size names of paths, in order.

    Args:
        paths: the names, as str, bytes or path-like objects.
        chunk_size: names a chunk.
        npartitions: partitions of the bag; None for one chunk a partition.
    """
    if chunk_size < 1:
        raise ValueError(f"chunk_size must be at least 1, not {chunk_size!r}")
    chunks = list(_chunks(paths, chunk_size))
    if not chunks:
        return dask.bag.from_sequence([], npartitions=1)
    return dask.bag.from_sequence(chunks, npartitions=npartitions or len(chunks))


def _identify_chunk(names: list[Any], jobs: int) -> Chunk:
    if not names:
        return names, array.array("i")
    _, codes = qorvinta._identified(names, jobs, results_too=False)
    return names, codes


def identify_chunks(chunks: dask.bag.Bag, jobs: Optional[int] = None) -> dask.bag.Bag:
    """A bag of (names, codes) pairs, one for each chunk of names of a bag of chunks.

    Args:
        chunks: a Dask bag whose elements are lists of names (str, bytes or path-like),
            such as chunk_bag and walk_tree make.
        jobs: native threads a chunk on its worker; None for one per core of the worker
            (with several workers on one machine, its cores divided among them is best).

    Returns:
        A lazy bag; codes is an array("i") of the kind code of each name, in order, or the
        name error code (ERROR_MISSING and the others) of a name that denotes no ordinary
        file.
    """
    native_jobs = _native_jobs(jobs)
    return chunks.map(_identify_chunk, native_jobs)


def _sorted_entries(top: bytes) -> list[os.DirEntry[bytes]]:
    """The entries of folder top in byte order of their names; none when it cannot be read."""
    try:
        with os.scandir(top) as listing:
            return sorted(listing, key=operator.attrgetter("name"))
    except OSError:
        return []


def _walk(top: bytes) -> Iterator[bytes]:
    """The ordinary files below top, depth first, each folder's entries in byte order of
    their names, hidden ones included: as qorvinta-identify -r walks. Symbolic links to
    files are followed, those to folders are not; FIFOs, sockets, devices, dangling links
    and folders that cannot be read are passed over."""
    for entry in _sorted_entries(top):
        try:
            if entry.is_dir(follow_symlinks=False):
                yield from _walk(entry.path)
            elif entry.is_file():
                yield entry.path
        except OSError:
            continue


def _walk_partition(
    tasks: Iterable[tuple[str, Any]], chunk_size: int, text: bool
) -> list[list[Any]]:
    def names() -> Iterator[bytes]:
        for kind, what in tasks:
            yield from (_walk(what) if kind == "folder" else what)

    chunks = list(_chunks(names(), chunk_size))
    if text:
        encoding, errors = sys.getfilesystemencoding(), sys.getfilesystemencodeerrors()
        chunks = [
            list(map(bytes.decode, chunk, itertools.repeat(encoding), itertools.repeat(errors)))
            for chunk in chunks
        ]
    return chunks


def _tasks(root: bytes, depth: int, most_files: int) -> list[tuple[str, Any]]:
    """The walk of root cut into tasks in its order: folders `depth` levels down, each one
    walked whole by its task, and the files between them, most_files a task at most."""
    tasks: list[tuple[str, Any]] = []
    files: list[bytes] = []
    for entry_path, is_folder, level in _entries(root, depth):
        if is_folder and level == depth:
            if files:
                tasks.append(("files", files))
                files = []
            tasks.append(("folder", entry_path))
        elif not is_folder:
            files.append(entry_path)
            if len(files) == most_files:
                tasks.append(("files", files))
                files = []
    if files:
        tasks.append(("files", files))
    return tasks


def _entries(top: bytes, depth: int, level: int = 1) -> Iterator[tuple[bytes, bool, int]]:
    for entry in _sorted_entries(top):
        try:
            if entry.is_dir(follow_symlinks=False):
                yield entry.path, True, level
                if level < depth:
                    yield from _entries(entry.path, depth, level + 1)
            elif entry.is_file():
                yield entry.path, False, level
        except OSError:
            continue


# Without a depth given, the client lists folders down to this depth at most, until it
# has this many tasks (folders to walk, runs of files) a partition.
_DEEPEST_LISTING = 3
_TASKS_A_PARTITION = 4


def _workers() -> Optional[int]:
    """The workers of the current Dask client, if there is one."""
    try:
        from distributed import default_client

        return len(default_client().scheduler_info()["workers"]) or None
    except (ImportError, ValueError):
        return None


def walk_tree(
    root: Union[str, bytes, os.PathLike],
    depth: Optional[int] = None,
    chunk_size: int = CHUNK_SIZE,
    npartitions: Optional[int] = None,
) -> dask.bag.Bag:
    """A bag of chunks of the names of the ordinary files below root, listed on the workers.

    The client lists root's folders depth levels down; each of them is walked whole on the
    worker that computes its partition, and the files between them make partitions of
    their own. The names come in the order qorvinta-identify -r gives: depth first, each
    folder's entries in byte order of their names, hidden ones included (symbolic links to
    files followed, those to folders not; FIFOs, sockets, devices and dangling links left
    out).

    Args:
        root: the folder; the names are str when it is str or path-like, bytes when bytes.
        depth: levels of folders below root that the client lists (at least 1); more
            levels give more, smaller folders to share out. None: as many levels (up to
            3) as give four folders or runs of chunk_size files a partition.
        chunk_size: names a chunk.
        npartitions: partitions of the bag, each of consecutive folders and files; None
            for one a worker of the current Dask client (without one, one a folder).
    """
    if depth is not None and depth < 1:
        raise ValueError(f"depth must be at least 1, not {depth!r}")
    if chunk_size < 1:
        raise ValueError(f"chunk_size must be at least 1, not {chunk_size!r}")
    top = os.fspath(root)
    npartitions = npartitions or _workers()
    if depth is not None:
        tasks = _tasks(os.fsencode(top), depth, chunk_size)
    else:
        wanted = _TASKS_A_PARTITION * (npartitions or 1)
        tasks = []
        for level in range(1, _DEEPEST_LISTING + 1):
            listed = _tasks(os.fsencode(top), level, chunk_size)
            if len(listed) > len(tasks):
                tasks = listed
            if len(tasks) >= wanted:
                break
    if not tasks:
        return dask.bag.from_sequence([], npartitions=1)
    bag = dask.bag.from_sequence(tasks, npartitions=min(npartitions or len(tasks), len(tasks)))
    return bag.map_partitions(_walk_partition, chunk_size, isinstance(top, str))


def identify_tree(
    root: Union[str, bytes, os.PathLike],
    jobs: Optional[int] = None,
    depth: Optional[int] = None,
    chunk_size: int = CHUNK_SIZE,
    npartitions: Optional[int] = None,
) -> dask.bag.Bag:
    """identify_chunks of walk_tree: (names, codes) pairs of the files below root, each
    chunk listed and identified on one worker."""
    return identify_chunks(walk_tree(root, depth, chunk_size, npartitions), jobs)


def _frame_partition(pairs: Iterable[Chunk]) -> Any:
    import pandas

    names: list[Any] = []
    codes = array.array("i")
    for chunk_names, chunk_codes in pairs:
        names.extend(chunk_names)
        codes.extend(chunk_codes)
    return pandas.DataFrame(
        {
            "path": pandas.Series(names, dtype=object),
            "kind": pandas.Series(memoryview(codes), dtype="int16"),
        }
    )


def to_frame(pairs: dask.bag.Bag) -> Any:
    """A Dask DataFrame of a bag of (names, codes) pairs: columns "path" (the names) and
    "kind" (int16, the codes), one frame partition a bag partition. Needs pandas."""
    import dask.dataframe
    import pandas

    meta = pandas.DataFrame(
        {"path": pandas.Series([], dtype=object), "kind": pandas.Series([], dtype="int16")}
    )
    return dask.dataframe.from_delayed(
        [dask.delayed(_frame_partition)(part) for part in pairs.to_delayed()], meta=meta
    )
