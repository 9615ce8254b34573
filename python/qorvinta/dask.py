"""Identification of many files on a Dask cluster.

The cost of a Dask task lies in the task, not in the files it identifies: the work is cut
into chunks of thousands of names, each of which goes through one call of the library on
the worker that holds it (its native threads classify the chunk with the GIL released), and
comes back as compact columns: the names and an array of one kind code each. The names can
also be listed on the workers themselves, one folder walk a partition, rather than sent from
the client; such names come as a NameColumn, a sequence that holds a chunk's names as one
block of bytes (one object to send, not one a name) and splits them out on first use:

    >>> import qorvinta.dask
    >>> from dask.distributed import Client, LocalCluster
    >>> with LocalCluster(n_workers=4, threads_per_worker=1,
    ...                   dashboard_address=None) as cluster, \\
    ...         Client(cluster):                                  # doctest: +SKIP
    ...     frame = qorvinta.dask.to_frame(qorvinta.dask.identify_tree("/srv/files", jobs=4))
    ...     print(frame.groupby("kind").size().compute())

A code from -1 up is a kind code, which qorvinta.describe_kind takes. A code below -1 tells
a name that denotes no ordinary file, where identify_many gives an OSError: ERROR_MISSING
(FileNotFoundError), ERROR_FOLDER (IsADirectoryError), ERROR_SPECIAL (SpecialFileError) and
ERROR_NO_ACCESS (PermissionError). identify_bag, the first form, gives one (path, result)
pair a file, its result a qorvinta.Result or that OSError.

Every worker needs the qorvinta package and libqorvinta installed, and to_frame pandas.
"""

from __future__ import annotations

import array
import importlib
import operator
import os
import uuid
from typing import Any, Iterable, Iterator, Optional, Sequence, Union, cast

from dask.bag.core import Bag, from_sequence

import qorvinta
from qorvinta import _native
from qorvinta._name_column import NameColumn

__all__ = [
    "identify_bag",
    "chunk_bag",
    "identify_chunks",
    "walk_tree",
    "identify_tree",
    "to_frame",
    "NameColumn",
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

Chunk = tuple[Sequence[Any], "array.array[int]"]
"""Names, and the code of each in an array of C ints."""

Root = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


def _bag_of(elements: Sequence[Any], npartitions: int) -> Bag:
    # Not every release of dask annotates its functions: the calls go through Any.
    make: Any = from_sequence
    return cast(Bag, make(elements, npartitions=npartitions))


def _run_name() -> str:
    # Files are no pure input: what an identification or a walk finds depends on when it
    # runs. A name of its own for each keeps Dask from handing one the results of another of
    # the same names still held in the cluster's memory.
    return uuid.uuid4().hex


def _identify_partition(
    partition: Any, jobs: Optional[int], run: str
) -> list[tuple[Any, Union[qorvinta.Result, OSError]]]:
    names = list(partition)
    return list(zip(names, qorvinta.identify_many(names, jobs)))


def identify_bag(paths: Bag, jobs: Optional[int] = None) -> Bag:
    """A bag of (path, result) pairs for a bag of file names, in the names' order.

    Args:
        paths: a Dask bag of names (str, bytes or path-like), each readable where the
            partition that holds it is computed.
        jobs: threads per partition on its worker; None for one per core of the worker.

    Returns:
        A lazy bag; each result is what qorvinta.identify_many gives for its name: a
        qorvinta.Result, or the OSError of a name that denotes no ordinary file.
    """
    # Not every release of dask annotates map_partitions: the calls go through Any.
    bag: Any = paths
    return cast(Bag, bag.map_partitions(_identify_partition, jobs, _run_name()))


def _cut(names: Sequence[Any], size: int) -> list[list[Any]]:
    return [list(names[start : start + size]) for start in range(0, len(names), size)]


def _check_chunk_size(chunk_size: int) -> None:
    if chunk_size < 1:
        raise ValueError(f"chunk_size must be at least 1, not {chunk_size!r}")


def chunk_bag(
    paths: Iterable[Any], chunk_size: int = CHUNK_SIZE, npartitions: Optional[int] = None
) -> Bag:
    """A bag whose elements are chunks (lists) of chunk_size names of paths, in order (the
    last one may be shorter).

    Args:
        paths: the names, as str, bytes or path-like objects.
        chunk_size: names a chunk.
        npartitions: partitions of the bag, each of consecutive chunks; None for one chunk
            a partition.
    """
    _check_chunk_size(chunk_size)
    if npartitions is not None and npartitions < 1:
        raise ValueError(f"npartitions must be at least 1, not {npartitions!r}")
    names = paths if isinstance(paths, (list, tuple)) else list(paths)
    chunks = _cut(names, chunk_size)
    if not chunks:
        return _bag_of([], npartitions=1)
    return _bag_of(chunks, npartitions=min(npartitions or len(chunks), len(chunks)))


def _identify_chunk(names: Iterable[Any], jobs: int, run: str) -> Chunk:
    if isinstance(names, NameColumn):
        return names, qorvinta._identified(names.encoded(), jobs)
    listed = list(names)
    return listed, qorvinta._identified(listed, jobs)


def identify_chunks(chunks: Bag, jobs: Optional[int] = None) -> Bag:
    """A bag of (names, codes) pairs, one for each chunk of names of a bag of chunks.

    Args:
        chunks: a Dask bag whose elements are lists of names (str, bytes or path-like),
            such as chunk_bag and walk_tree make.
        jobs: native threads a chunk on its worker; None for one per core of the worker
            (with several workers on one machine, its cores divided among them is best).

    Returns:
        A lazy bag; names is the chunk's names (a list, or the chunk itself where it is a
        NameColumn), codes an array("i") of the code of each, in order: its kind code, or
        the name error (ERROR_MISSING and the others, all below -1) of a name that denotes
        no ordinary file.

    Raises:
        ValueError: jobs is less than 1.
    """
    native_jobs = qorvinta._native_jobs(jobs)
    bag: Any = chunks
    return cast(Bag, bag.map(_identify_chunk, native_jobs, _run_name()))


def _listed(top: bytes) -> list[os.DirEntry[bytes]]:
    """The entries of folder top in byte order of their names."""
    with os.scandir(top) as listing:
        return sorted(listing, key=operator.attrgetter("name"))


def _sorted_entries(top: bytes) -> list[os.DirEntry[bytes]]:
    """The entries of folder top in byte order of their names; none when it cannot be read."""
    try:
        return _listed(top)
    except OSError:
        return []


# A folder of the walk is opened relative to its parent's descriptor and never through a
# symbolic link: one swapped in for a folder after it was listed leads the walk nowhere.
_FOLDER_FLAGS = os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW | getattr(os, "O_CLOEXEC", 0)


def _open_entries(
    name: bytes, parent: Optional[int]
) -> Optional[tuple[int, list[tuple[bytes, Any]]]]:
    """The descriptor of folder name (of the folder open as parent, or a path) and its
    entries with their names as bytes, in byte order of those; None when it cannot be
    opened or read."""
    try:
        fd = os.open(name, _FOLDER_FLAGS, dir_fd=parent)
    except OSError:
        return None
    named: list[tuple[bytes, Any]]
    try:
        try:
            # The descriptor's name under /proc leads to the very folder it holds, and a
            # listing of a name in bytes names its entries in bytes.
            entries = _listed(b"/proc/self/fd/%d" % fd)
            named = list(zip(map(operator.attrgetter("name"), entries), entries))
        except OSError:
            # A listing of the descriptor itself names its entries in str.
            with os.scandir(fd) as by_descriptor:
                named = [(os.fsencode(entry.name), entry) for entry in by_descriptor]
            named.sort(key=operator.itemgetter(0))
        return fd, named
    except OSError:
        os.close(fd)
        return None


# Levels of a walk that keep their folder open at most: deeper ones are opened again by
# their path, and checked to be the same folder, as the walk climbs back to them.
_HELD_LEVELS = 32


def _reopened(level: list[Any]) -> Optional[int]:
    """The folder of a level whose descriptor was let go, opened again by its path; None
    when that path no longer leads to the same folder."""
    try:
        fd = os.open(level[1][:-1] or b"/", _FOLDER_FLAGS)
    except OSError:
        return None
    found = os.fstat(fd)
    if (found.st_dev, found.st_ino) == level[3]:
        return fd
    os.close(fd)
    return None


def _walk(top: bytes, names: list[bytes]) -> None:
    """Appends to names the ordinary files below top, depth first, each folder's entries in
    byte order of their names, hidden ones included: as qorvinta-identify -r walks. Symbolic
    links to files are followed, those to folders are not; FIFOs, sockets, devices, dangling
    links and folders that cannot be read are passed over."""
    opened = _open_entries(top, None)
    if opened is None:
        return
    # A stack rather than recursion: any depth the file system holds can be walked. A level
    # is [its folder's descriptor or None, its path with a final "/", what is left of its
    # entries, (device, inode) of its folder once its descriptor is let go].
    stack: list[list[Any]] = [
        [opened[0], top if top.endswith(b"/") else top + b"/", iter(opened[1]), None]
    ]
    try:
        while stack:
            fd, path, entries, _ = stack[-1]
            for name, entry in entries:
                try:
                    if entry.is_dir(follow_symlinks=False):
                        below = _open_entries(name, fd)
                        if below is not None:
                            if len(stack) >= _HELD_LEVELS:
                                far = stack[-_HELD_LEVELS]
                                if far[0] is not None:
                                    found = os.fstat(far[0])
                                    far[3] = (found.st_dev, found.st_ino)
                                    os.close(far[0])
                                    far[0] = None
                            stack.append([below[0], path + name + b"/", iter(below[1]), None])
                            break
                    elif entry.is_file():
                        names.append(path + name)
                except OSError:
                    continue
            else:
                if fd is not None:
                    os.close(fd)
                stack.pop()
                if stack and stack[-1][0] is None:
                    stack[-1][0] = _reopened(stack[-1])
                    if stack[-1][0] is None:
                        # Moved since: the rest of it is passed over, and the walk goes on
                        # above it.
                        stack[-1][2] = iter(())
    finally:
        for level in stack:
            if level[0] is not None:
                os.close(level[0])


# A task of a walk: ("folder", name) walks that folder whole; ("files", names) is a run of
# files listed already.
Task = tuple[str, Any]


def _walk_task(task: Task, names: list[bytes]) -> None:
    kind, what = task
    if kind == "folder":
        _walk(what, names)
    else:
        names.extend(what)


def _walked(tasks: Iterable[Task]) -> list[bytes]:
    names: list[bytes] = []
    for task in tasks:
        _walk_task(task, names)
    return names


def _columns(names: list[bytes], chunk_size: int, text: bool) -> list[NameColumn]:
    return [
        NameColumn(names[start : start + chunk_size], text)
        for start in range(0, len(names), chunk_size)
    ]


def _walk_partition(
    tasks: Iterable[Task], chunk_size: int, text: bool, run: str
) -> list[NameColumn]:
    return _columns(_walked(tasks), chunk_size, text)


def _identify_tree_partition(
    tasks: Iterable[Task], chunk_size: int, text: bool, jobs: int, run: str
) -> list[Chunk]:
    # The whole partition goes to the library at once, which overlaps preparing the names of
    # one part with identifying the part before. Identifying runs of the walk while it goes
    # on was slower: each short call ends waiting for the GIL that the walk holds.
    names = _walked(tasks)
    codes = qorvinta._identified(names, jobs)
    return [
        (column, codes[start : start + chunk_size])
        for column, start in zip(
            _columns(names, chunk_size, text), range(0, len(names), chunk_size)
        )
    ]


def _entries(top: bytes, depth: int) -> Iterator[tuple[bytes, bool, int]]:
    """(name, is a folder, level) of the entries below top, down to depth levels, in the
    order of the walk. A top that cannot be listed raises its OSError: a mistyped root
    is no empty tree."""
    stack = [iter(_listed(top))]
    while stack:
        for entry in stack[-1]:
            try:
                if entry.is_dir(follow_symlinks=False):
                    yield entry.path, True, len(stack)
                    if len(stack) < depth:
                        stack.append(iter(_sorted_entries(entry.path)))
                        break
                elif entry.is_file():
                    yield entry.path, False, len(stack)
            except OSError:
                continue
        else:
            stack.pop()


def _tasks(root: bytes, depth: int, most_files: int) -> list[Task]:
    """The walk of root cut into tasks in its order: folders `depth` levels down, each one
    walked whole by its task, and the files between them, most_files a task at most."""
    tasks: list[Task] = []
    files: list[bytes] = []
    for name, is_folder, level in _entries(root, depth):
        if is_folder and level == depth:
            if files:
                tasks.append(("files", files))
                files = []
            tasks.append(("folder", name))
        elif not is_folder:
            files.append(name)
            if len(files) == most_files:
                tasks.append(("files", files))
                files = []
    if files:
        tasks.append(("files", files))
    return tasks


# Without a depth given, the client lists folders down to this depth at most, until it
# has this many tasks (folders to walk, runs of files) a partition.
_DEEPEST_LISTING = 3
_TASKS_A_PARTITION = 4


def _workers() -> Optional[int]:
    """The workers of the current Dask client, if there is one."""
    try:
        from distributed import default_client

        client: Any = cast(Any, default_client)()
        return len(client.scheduler_info()["workers"]) or None
    except (ImportError, ValueError):
        return None


def _walk_tasks(
    root: Root, depth: Optional[int], chunk_size: int, npartitions: Optional[int]
) -> tuple[Any, list[Task], int]:
    """The root as given (str or bytes), the tasks of its walk, and the partitions."""
    if depth is not None and depth < 1:
        raise ValueError(f"depth must be at least 1, not {depth!r}")
    _check_chunk_size(chunk_size)
    if npartitions is not None and npartitions < 1:
        raise ValueError(f"npartitions must be at least 1, not {npartitions!r}")
    top = os.fspath(root)
    wanted = npartitions or _workers()
    if os.path.isfile(top):
        # As the command line takes a file named beside its folders: that one file.
        return top, [("files", [os.fsencode(top)])], 1
    if depth is not None:
        tasks = _tasks(os.fsencode(top), depth, chunk_size)
    else:
        tasks = []
        for level in range(1, _DEEPEST_LISTING + 1):
            listed = _tasks(os.fsencode(top), level, chunk_size)
            if len(listed) > len(tasks):
                tasks = listed
            if len(tasks) >= _TASKS_A_PARTITION * (wanted or 1):
                break
    return top, tasks, min(wanted or len(tasks), len(tasks))


def walk_tree(
    root: Root,
    depth: Optional[int] = None,
    chunk_size: int = CHUNK_SIZE,
    npartitions: Optional[int] = None,
) -> Bag:
    """A bag of chunks (each a NameColumn) of the names of the ordinary files below root,
    listed on the workers.

    The client lists root's folders depth levels down; each of them is walked whole on the
    worker that computes its partition, and the files between them make partitions of
    their own. The names come in the order qorvinta-identify -r gives: depth first, each
    folder's entries in byte order of their names, hidden ones included (symbolic links to
    files followed, those to folders not; FIFOs, sockets, devices, dangling links and
    folders that cannot be read left out).

    Args:
        root: the folder (an ordinary file stands for itself); the names are str when it
            is str or a str path, bytes when bytes.
        depth: levels of folders below root that the client lists (at least 1); more
            levels give more, smaller folders to share out. None: as many levels (up to
            3) as give four folders or runs of chunk_size files a partition.
        chunk_size: names a chunk at most; a partition's last chunk may be shorter.
        npartitions: partitions of the bag, each of consecutive folders and files; None
            for one a worker of the current Dask client (without one, one a task).

    Raises:
        ValueError: depth, chunk_size or npartitions is less than 1.
        OSError: root is no file and cannot be listed (FileNotFoundError,
            NotADirectoryError for a FIFO, ...).
    """
    top, tasks, partitions = _walk_tasks(root, depth, chunk_size, npartitions)
    if not tasks:
        return _bag_of([], npartitions=1)
    bag: Any = _bag_of(tasks, npartitions=partitions)
    return cast(
        Bag, bag.map_partitions(_walk_partition, chunk_size, isinstance(top, str), _run_name())
    )


def identify_tree(
    root: Root,
    jobs: Optional[int] = None,
    depth: Optional[int] = None,
    chunk_size: int = CHUNK_SIZE,
    npartitions: Optional[int] = None,
) -> Bag:
    """(names, codes) pairs of the ordinary files below root, as identify_chunks gives them
    for the chunks of walk_tree: each partition listed and identified on one worker.

    Raises:
        ValueError: jobs, depth, chunk_size or npartitions is less than 1.
        OSError: root is no file and cannot be listed (FileNotFoundError,
            NotADirectoryError for a FIFO, ...).
    """
    native_jobs = qorvinta._native_jobs(jobs)
    top, tasks, partitions = _walk_tasks(root, depth, chunk_size, npartitions)
    if not tasks:
        return _bag_of([], npartitions=1)
    bag: Any = _bag_of(tasks, npartitions=partitions)
    return cast(
        Bag,
        bag.map_partitions(
            _identify_tree_partition, chunk_size, isinstance(top, str), native_jobs, _run_name()
        ),
    )


def _frame_partition(pairs: Iterable[Chunk]) -> Any:
    pandas: Any = importlib.import_module("pandas")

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


def to_frame(pairs: Bag) -> Any:
    """A Dask DataFrame of a bag of (names, codes) pairs: columns "path" (the names) and
    "kind" (int16, the codes, name errors included), one frame partition a bag partition.
    Needs pandas, on the client and on the workers."""
    # Through Any: pandas has no annotations of its own, nor has every release of dask.
    pandas: Any = importlib.import_module("pandas")
    delayed: Any = importlib.import_module("dask.delayed").delayed
    frames: Any = importlib.import_module("dask.dataframe")
    meta = pandas.DataFrame(
        {"path": pandas.Series([], dtype=object), "kind": pandas.Series([], dtype="int16")}
    )
    bag: Any = pairs
    parts = [delayed(_frame_partition)(part) for part in bag.to_delayed()]
    return frames.from_delayed(parts, meta=meta)
