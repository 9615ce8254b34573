"""Tell what kind of file a file is from its bytes, not its name.

The engine of コルビンタ (Qorvinta) through its C library, libqorvinta. A file is judged
by the first 2500 bytes it holds (a compound OLE2 file is scanned further for its Word or
Excel marker): plain text, Word 6 and Excel 5, Word and Excel 95/97/2000, BMP, JPEG, GIF
and MAKI images, Toshiba Rupo documents, MZ executables, LZH, ZIP and CAB archives, or
"other". Nothing is remembered between calls, and every function may be called from any
thread; the work runs with the GIL released.

    >>> import qorvinta
    >>> qorvinta.identify_bytes(b"GIF89a\\x00\\x01").label
    'gif'
    >>> r = qorvinta.identify("/etc/hostname")          # doctest: +SKIP
    >>> r.kind, r.mime, r.sentence                      # doctest: +SKIP
    (1, 'text/plain', 'これはテキスト(TXT)ファイルです。')
    >>> qorvinta.identify_many(["/etc/hostname", "/nowhere"])   # doctest: +SKIP
    [Result(kind=1, label='text', ...), FileNotFoundError(2, 'No such file or directory')]

For a Dask cluster, see qorvinta.dask.
"""

from __future__ import annotations

import array
import ctypes
import errno
import itertools
import os
import sys
import threading
from dataclasses import dataclass
from typing import Any, Iterable, Optional, Union

from . import _native

__all__ = [
    "Result",
    "SpecialFileError",
    "identify",
    "identify_bytes",
    "identify_many",
    "describe_kind",
    "KIND_UNREADABLE",
    "KIND_OTHER",
    "KIND_TEXT",
    "__version__",
]

PathName = Union[str, bytes, os.PathLike]
"""A file name as the os module takes it."""

KIND_UNREADABLE = -1
"""Kind code of a file that could not be opened or read."""
KIND_OTHER = 0
"""Kind code of a file whose kind the table does not know."""
KIND_TEXT = 1
"""Kind code of plain text."""

_FS_ENCODING = sys.getfilesystemencoding()
_FS_ERRORS = sys.getfilesystemencodeerrors()
# The array type code of a C pointer.
_ADDRESS = "Q" if ctypes.sizeof(ctypes.c_void_p) == 8 else "I"

__version__: str = _native.lib.qorvinta_version().decode("ascii")


@dataclass(frozen=True)
class Result:
    """What a file's bytes say it is.

    Attributes:
        kind: the kind code: -1 unreadable, 0 other, 1 text, 101 to 113 for the
            signature rows (101 Word 6, 102 Excel 5, 103 BMP, 104 Toshiba Rupo,
            105 MZ executable, 106 LZH, 107 JPEG, 108 GIF, 109 MAKI, 110 ZIP, 111 CAB,
            112 Word 95/97/2000, 113 Excel 95/97/2000).
        label: a stable ASCII word for the kind ("text", "zip", "unreadable", ...).
        mime: the MIME type of the shared MIME database, or application/octet-stream.
        extension: the extension of the kind without the dot ("txt"), or "" if none.
        sentence: the Japanese sentence the desktop program shows for the kind.
    """

    kind: int
    label: str
    mime: str
    extension: str
    sentence: str


class SpecialFileError(OSError):
    """The name denotes a FIFO, socket or device, which is never opened."""


def _text(value: Optional[bytes]) -> str:
    return "" if value is None else value.decode("utf-8")


def _make_result(kind: int) -> Result:
    lib = _native.lib
    return Result(
        kind=kind,
        label=_text(lib.qorvinta_kind_label(kind)),
        mime=_text(lib.qorvinta_kind_mime_type(kind)),
        extension=_text(lib.qorvinta_kind_extension(kind)),
        sentence=_text(lib.qorvinta_kind_sentence(kind)),
    )


# Results are values: one object per kind serves every file of that kind.
_RESULTS: dict[int, Result] = {kind: _make_result(kind) for kind in _native.kind_codes()}

_NAME_ERRORS = {
    _native.ERROR_MISSING: (FileNotFoundError, errno.ENOENT, os.strerror(errno.ENOENT)),
    _native.ERROR_FOLDER: (IsADirectoryError, errno.EISDIR, os.strerror(errno.EISDIR)),
    _native.ERROR_SPECIAL: (
        SpecialFileError,
        errno.EINVAL,
        "Not an ordinary file (a FIFO, socket or device)",
    ),
    _native.ERROR_NO_ACCESS: (PermissionError, errno.EACCES, os.strerror(errno.EACCES)),
}


def describe_kind(kind: int) -> Result:
    """The Result for a kind code (label, MIME type, extension, sentence).

    Raises:
        ValueError: kind is no kind code.
    """
    try:
        return _RESULTS[kind]
    except KeyError:
        raise ValueError(f"{kind!r} is no kind code") from None


def _outcome(code: int, path: PathName) -> Union[Result, OSError]:
    if code >= KIND_UNREADABLE:
        return _RESULTS[code]
    error_type, number, message = _NAME_ERRORS.get(code, _NAME_ERRORS[_native.ERROR_MISSING])
    return error_type(number, message, os.fspath(path))


def _encode(path: PathName) -> bytes:
    name = os.fsencode(path)
    # A name the file system cannot take names no file; "" is looked up as missing.
    return b"" if b"\0" in name else name


def _encode_all(paths: list) -> list[bytes]:
    try:
        # The common list, all str, at the speed of str.encode.
        names = list(
            map(str.encode, paths, itertools.repeat(_FS_ENCODING), itertools.repeat(_FS_ERRORS))
        )
    except (AttributeError, TypeError):
        names = [os.fsencode(path) for path in paths]
    return names


def _nul_count(block: bytes) -> int:
    # bytes.count is several times slower for one byte.
    return len(block) - len(block.replace(b"\0", b""))


def _joined_text(paths: list) -> Optional[bytes]:
    """All names end to end, each ending in NUL, encoded in one go; or None.

    Only when every name is a str without NUL whose characters each encode to one byte
    (ASCII, and the bytes of undecodable names that the file system encoding escapes): the
    lengths of the names are then their lengths in bytes.
    """
    try:
        # One large text and one large block, each written once: fresh memory costs a page
        # fault a page.
        text = "\0".join(itertools.chain(paths, ("",)))
        block = text.encode(_FS_ENCODING, _FS_ERRORS)
    except (TypeError, UnicodeError):
        return None
    if len(block) != len(text) or _nul_count(block) != len(paths):
        return None
    return block


def _lanewise_sum(*rows: Union[array.array, bytes]) -> array.array:
    """Element by element sum of arrays of addresses, as one sum of big integers.

    No element's sum may overflow an address, so that no carry crosses into the next one.
    """
    total = sum(int.from_bytes(row, sys.byteorder) for row in rows)
    sums = array.array(_ADDRESS)
    sums.frombytes(total.to_bytes(memoryview(rows[0]).nbytes, sys.byteorder))
    return sums


def _name_block(paths: list) -> tuple[bytes, array.array]:
    """The names end to end, each ending in NUL, and the address of each in the block."""
    count = len(paths)
    block = _joined_text(paths)
    if block is not None:
        lengths: Iterable[int] = map(len, paths)
    else:
        names = _encode_all(paths)
        block = b"\0".join(names) + b"\0"
        if _nul_count(block) != count:
            # A name the file system cannot take names no file.
            names = [b"" if b"\0" in name else name for name in names]
            block = b"\0".join(names) + b"\0"
        lengths = map(len, names)
    base = ctypes.cast(ctypes.c_char_p(block), ctypes.c_void_p).value or 0
    # Name i starts after the names before it and their i NULs. The sums of small integers
    # stay fast in Python; the address is added to all of them at once.
    name_bytes = array.array(_ADDRESS, itertools.accumulate(lengths, initial=0))
    name_bytes.pop()  # the end of the block
    width = name_bytes.itemsize
    addresses = _lanewise_sum(
        name_bytes, _first_integers(count), base.to_bytes(width, sys.byteorder) * count
    )
    return block, addresses


_integers = array.array(_ADDRESS)


def _first_integers(count: int) -> array.array:
    """0 to count - 1, cut from a row that grows as longer lists come."""
    global _integers
    integers = _integers
    if len(integers) < count:
        integers = array.array(_ADDRESS, range(max(count, 2 * len(integers))))
        _integers = integers
    return integers[:count]


# Longer lists go to the library in parts: while it identifies one part on its own threads,
# with the GIL released, this thread prepares the names of the next part and makes the
# results of the one before. A short first part starts the library early. Parts of a
# bounded size also keep the memory that each part's names take small enough to be reused
# from one part to the next, where fresh memory would cost a page fault a page.
_PART_SIZE = 32768
_FIRST_PART_SIZE = 2048


def _part_bounds(count: int) -> list[int]:
    if count <= _PART_SIZE:
        return [0, count]
    return [0, _FIRST_PART_SIZE, *range(_FIRST_PART_SIZE + _PART_SIZE, count, _PART_SIZE), count]


def _identify_part(block: bytes, addresses: array.array, jobs: int, codes: int) -> None:
    # The block must live until the call returns: the addresses point into it.
    _native.lib.qorvinta_identify_many(addresses.buffer_info()[0], len(addresses), jobs, codes)


def _identified(paths: list, jobs: int, results_too: bool = True) -> tuple[list[Any], array.array]:
    """The library's result code for each name, and (with results_too) its Result where it
    is a kind code, None for a name error."""
    count = len(paths)
    codes = array.array("i", bytes(4 * count))
    results: list[Any] = []
    bounds = _part_bounds(count)
    running: Optional[threading.Thread] = None
    for begin, end in zip(bounds, bounds[1:]):
        call = (*_name_block(paths[begin:end]), jobs, codes.buffer_info()[0] + 4 * begin)
        if running is not None:
            running.join()
        running = None
        if len(bounds) > 2:
            running = threading.Thread(target=_identify_part, args=call, daemon=True)
            try:
                running.start()
            except RuntimeError:  # no thread to be had: this one identifies the part
                running = None
        if running is None:
            _identify_part(*call)
        if results_too:
            results.extend(map(_RESULTS.get, codes[len(results) : begin]))
    if running is not None:
        running.join()
    if results_too:
        results.extend(map(_RESULTS.get, codes[len(results) :]))
    return results, codes


def identify(path: PathName) -> Result:
    """Identifies the named file (symbolic links followed) from its bytes.

    The file is opened for reading only and closed before the call returns. A file that
    cannot be opened or read is no error: its result has kind -1 ("unreadable").

    Raises:
        FileNotFoundError: nothing of that name (also for "" and for names with a NUL).
        IsADirectoryError: the name denotes a folder.
        PermissionError: a folder on the way may not be searched.
        SpecialFileError: the name denotes a FIFO, socket or device.
    """
    outcome = _outcome(_native.lib.qorvinta_identify(_encode(path)), path)
    if isinstance(outcome, OSError):
        raise outcome
    return outcome


def identify_bytes(data: Union[bytes, bytearray, memoryview]) -> Result:
    """Identifies bytes as if they were a file's whole contents (b"" is kind 0)."""
    if not isinstance(data, bytes):
        data = memoryview(data).tobytes()
    return _RESULTS[_native.lib.qorvinta_identify_bytes(data, len(data))]


def identify_many(
    paths: Iterable[PathName], jobs: Optional[int] = None
) -> list[Union[Result, OSError]]:
    """Identifies many files at once on native threads, keeping their order.

    Args:
        paths: the names, as str, bytes or path-like objects.
        jobs: the number of threads; None for one per core.

    Returns:
        One item per name, in the order of paths: its Result, or for a name that denotes
        no ordinary file the exception identify() would raise (FileNotFoundError,
        IsADirectoryError, PermissionError or SpecialFileError), returned, not raised.

    Raises:
        ValueError: jobs is less than 1.
    """
    if jobs is None:
        jobs = 0
    elif jobs < 1:
        raise ValueError(f"jobs must be at least 1, not {jobs!r}")
    if not isinstance(paths, list):
        paths = list(paths)
    count = len(paths)
    if count == 0:
        return []
    # Every kind code has its Result; a name error has none and is looked at on its own.
    results, codes = _identified(paths, jobs)
    if None in results:
        for index, code in enumerate(codes):
            if code < KIND_UNREADABLE:
                results[index] = _outcome(code, paths[index])
    return results
