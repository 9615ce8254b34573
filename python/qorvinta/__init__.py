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
    >>> qorvinta.identify(io.BytesIO(b"GIF89a\\x00\\x01")).kind     # doctest: +SKIP
    108
    >>> qorvinta.identify("/usr/share/pixmaps/debian-logo.png", guess=True).guess  # doctest: +SKIP
    Guess(mime='image/png', description='PNG image')

For a Dask cluster, see qorvinta.dask.
"""

from __future__ import annotations

import array
import ctypes
import dataclasses
import errno
import io
import itertools
import os
import sys
import threading
from dataclasses import dataclass
from typing import Any, BinaryIO, Iterable, Optional, Union, cast

from . import _native

__all__ = [
    "Guess",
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
_MAX_C_UNSIGNED: int = 2 ** (8 * ctypes.sizeof(ctypes.c_uint)) - 1

__version__: str = _native.lib.qorvinta_version().decode("ascii")


@dataclass(frozen=True)
class Guess:
    """The shared MIME database's second opinion on a file of kind 0 (other).

    Attributes:
        mime: the database's type for the file's name and first bytes
            ("application/octet-stream" when it knows none).
        description: the type's description in the language of the environment.
    """

    mime: str
    description: str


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
        guess: with guess=True, for kind 0, what the shared MIME database says; else None.
    """

    kind: int
    label: str
    mime: str
    extension: str
    sentence: str
    guess: Optional[Guess] = None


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


def _encode_all(paths: list[Any]) -> list[bytes]:
    try:
        # The common list, all str, at the speed of str.encode.
        names = list(
            map(str.encode, paths, itertools.repeat(_FS_ENCODING), itertools.repeat(_FS_ERRORS))
        )
    except (AttributeError, TypeError):
        if set(map(type, paths)) == {bytes}:
            return cast(list[bytes], paths)  # names as the walks of qorvinta.dask give them
        names = [os.fsencode(path) for path in paths]
    return names


def _nul_count(block: bytes) -> int:
    # bytes.count is several times slower for one byte.
    return len(block) - len(block.replace(b"\0", b""))


def _joined_text(paths: list[Any]) -> Optional[bytes]:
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


def _lanewise_sum(*rows: Union[array.array[int], bytes]) -> array.array[int]:
    """Element by element sum of rows of addresses, as one sum of big integers.

    No element's sum may overflow an address, so that no carry crosses into the next one.
    """
    total = sum(int.from_bytes(row, sys.byteorder) for row in rows)
    sums = array.array(_ADDRESS)
    sums.frombytes(total.to_bytes(memoryview(rows[0]).nbytes, sys.byteorder))
    return sums


_integers = array.array(_ADDRESS)


def _first_integers(count: int) -> array.array[int]:
    """0 to count - 1, cut from a row that grows as longer lists come."""
    global _integers
    integers = _integers
    if len(integers) < count:
        integers = array.array(_ADDRESS, range(max(count, 2 * len(integers))))
        _integers = integers
    return integers[:count]


def _name_block(paths: list[Any]) -> tuple[bytes, array.array[int]]:
    """The names end to end, each ending in NUL, and the address of each in the block."""
    count = len(paths)
    block = _joined_text(paths)
    lengths: Iterable[int]
    if block is not None:
        lengths = map(len, paths)
    else:
        names = _encode_all(paths)
        block = b"\0".join(names) + b"\0"
        if _nul_count(block) != count:
            # A name the file system cannot take names no file; "" is looked up as missing.
            names = [b"" if b"\0" in name else name for name in names]
            block = b"\0".join(names) + b"\0"
        lengths = map(len, names)
    base = ctypes.cast(ctypes.c_char_p(block), ctypes.c_void_p).value or 0
    # Name i starts after the names before it and their i NULs. Sums of small integers stay
    # fast in Python; the block's address is added to all of them at once.
    name_bytes = array.array(_ADDRESS, itertools.accumulate(lengths, initial=0))
    name_bytes.pop()  # the end of the block
    addresses = _lanewise_sum(
        name_bytes,
        _first_integers(count),
        base.to_bytes(name_bytes.itemsize, sys.byteorder) * count,
    )
    return block, addresses


# Longer lists go to the library in parts: while it identifies one part on its own threads,
# with the GIL released, this thread prepares the names of the next part and makes the
# results of the one before. The first part is short, so that the library starts early;
# each next one grows by _PART_GROWTH, which preparing names keeps up with: it is about
# three times faster than identifying them where long names make its large blocks cost a
# page fault a page of fresh memory. Few parts matter too: the library's threads wait for
# the slowest of them at the end of each call.
_FIRST_PART_SIZE = 2048
_PART_GROWTH = 3


def _part_bounds(count: int) -> list[int]:
    bounds = [0]
    size = _FIRST_PART_SIZE
    # The last part takes what is left when that is at most half as much again as its size.
    while count - bounds[-1] > size + size // 2:
        bounds.append(bounds[-1] + size)
        size *= _PART_GROWTH
    bounds.append(count)
    return bounds


def _identify_part(block: bytes, addresses: array.array[int], jobs: int, codes: int) -> None:
    # The block must live until the call returns: the addresses point into it.
    _native.lib.qorvinta_identify_many(addresses.buffer_info()[0], len(addresses), jobs, codes)


def _native_jobs(jobs: Optional[int]) -> int:
    """The job count the C call takes: 0 for one per core."""
    if jobs is None:
        return 0
    if jobs < 1:
        raise ValueError(f"jobs must be at least 1, not {jobs!r}")
    # The C call takes an unsigned int, which a larger count would wrap around (2**32 to 0,
    # one per core); the library caps what it gets at its own most.
    return min(jobs, _MAX_C_UNSIGNED)


def _identified(
    paths: list[Any], jobs: int, results: Optional[list[Optional[Result]]] = None
) -> array.array[int]:
    """The library's code for each name (a kind code, or a name error below -1). With a
    list for results, also extends it by the Result of each code, None for a name error."""
    count = len(paths)
    codes = array.array("i", bytes(4 * count))
    made = 0
    bounds = _part_bounds(count)
    running: Optional[threading.Thread] = None
    try:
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
            if results is not None:
                results.extend(map(_RESULTS.get, codes[made:begin]))
                made = begin
    finally:
        # The library writes into codes until its call returns, also when a later part's
        # names could not be encoded.
        if running is not None:
            running.join()
    if results is not None:
        results.extend(map(_RESULTS.get, codes[made:]))
    return codes


def _with_guess(code: int, found: _native.Guess) -> Result:
    result = _RESULTS[code]
    if found.mime is None:
        return result
    return dataclasses.replace(
        result, guess=Guess(mime=_text(found.mime), description=_text(found.description))
    )


def _identify_stream(source: Union[int, BinaryIO], flags: int) -> Result:
    found = _native.Guess()
    lib = _native.lib
    if isinstance(source, int):
        return _with_guess(lib.qorvinta_identify_fd_with(source, flags, found), found)
    if isinstance(source, io.TextIOBase):
        raise TypeError("identify() needs a binary file, not a text file")
    try:
        # A file on disk is read through a descriptor of its own, from where the object
        # stands: the object's buffer and position stay as they were.
        if source.seekable():
            position = source.tell()
            own = os.open(f"/proc/self/fd/{source.fileno()}", os.O_RDONLY | os.O_CLOEXEC)
            try:
                os.lseek(own, position, os.SEEK_SET)
                return _with_guess(lib.qorvinta_identify_fd_with(own, flags, found), found)
            finally:
                os.close(own)
    except (AttributeError, OSError, io.UnsupportedOperation):
        pass  # no descriptor, or none to reopen: the object's own reads serve
    data = source.read()
    if not isinstance(data, (bytes, bytearray, memoryview)):
        raise TypeError(f"read() of {type(source).__name__} gave no bytes")
    data = bytes(data)
    return _with_guess(lib.qorvinta_identify_bytes_with(data, len(data), flags, found), found)


def identify(source: Union[PathName, int, BinaryIO], guess: bool = False) -> Result:
    """Identifies a file from its bytes.

    Args:
        source: a file name (symbolic links followed), a descriptor, or a binary file
            object (a file, a pipe, io.BytesIO). A name is opened for reading only and
            closed before the call returns. A descriptor or a file object is read from
            where it stands, as far as the kind needs, and stays open: a file object of a
            file on disk keeps its position, any other is moved on by what was read.
        guess: for a file of kind 0 (other), also ask the shared MIME database for its
            type, from the name and the first bytes (Result.guess).

    A file that cannot be opened or read is no error: its result has kind -1
    ("unreadable").

    Raises:
        FileNotFoundError: nothing of that name (also for "" and for names with a NUL).
        IsADirectoryError: the name denotes a folder.
        PermissionError: a folder on the way may not be searched.
        SpecialFileError: the name denotes a FIFO, socket or device.
        TypeError: source is a text file, or neither a name, a descriptor nor a file.
        ValueError: source is a negative descriptor.
    """
    flags = _native.GUESS if guess else 0
    if isinstance(source, bool):
        raise TypeError("identify() takes a name, a descriptor or a binary file, not a bool")
    if isinstance(source, int) or hasattr(source, "read"):
        if isinstance(source, int) and source < 0:
            raise ValueError(f"{source!r} is no descriptor")
        return _identify_stream(cast(Union[int, BinaryIO], source), flags)
    found = _native.Guess()
    code = _native.lib.qorvinta_identify_with(_encode(source), flags, found)
    outcome = _outcome(code, source)
    if isinstance(outcome, OSError):
        raise outcome
    return _with_guess(code, found)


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
        jobs: the number of threads (at most 1024 are started); None for one per core.

    Returns:
        One item per name, in the order of paths: its Result, or for a name that denotes
        no ordinary file the exception identify() would raise (FileNotFoundError,
        IsADirectoryError, PermissionError or SpecialFileError), returned, not raised.

    Raises:
        ValueError: jobs is less than 1.
    """
    native_jobs = _native_jobs(jobs)
    # A copy of its own: the caller's list may change while the library works unlocked.
    paths = list(paths)
    if not paths:
        return []
    # Every kind code has its Result; a name error has none and is looked at on its own.
    found: list[Optional[Result]] = []
    codes = _identified(paths, native_jobs, found)
    results = cast(list[Union[Result, OSError]], found)
    if min(codes) < KIND_UNREADABLE:
        for index, code in enumerate(codes):
            if code < KIND_UNREADABLE:
                results[index] = _outcome(code, paths[index])
    return results
