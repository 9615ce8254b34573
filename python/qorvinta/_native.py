"""The C API of libqorvinta through ctypes (every call releases the GIL)."""

from __future__ import annotations

import ctypes
import os

from . import _location

# Name errors of the C API; every code below -1 is one.
ERROR_MISSING = -2
ERROR_FOLDER = -3
ERROR_SPECIAL = -4
ERROR_NO_ACCESS = -5
ERROR_ARGUMENT = -6


def _load() -> ctypes.CDLL:
    # The library that the build or `cmake --install` put beside the package first, then
    # whatever the dynamic loader finds under the library's soname.
    here = os.path.dirname(os.path.abspath(__file__))
    candidates = ["libqorvinta.so.1"]
    if _location.LIBRARY is not None:
        candidates.insert(0, os.path.join(here, _location.LIBRARY))
    errors = []
    for candidate in candidates:
        try:
            return ctypes.CDLL(candidate)
        except OSError as error:
            errors.append(str(error))
    raise ImportError("libqorvinta cannot be loaded: " + "; ".join(errors))


lib = _load()

lib.qorvinta_identify_bytes.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
lib.qorvinta_identify_bytes.restype = ctypes.c_int
# Raw addresses: callers pass the names and results as buffers of their own.
lib.qorvinta_identify_many.argtypes = [
    ctypes.c_void_p,
    ctypes.c_size_t,
    ctypes.c_uint,
    ctypes.c_void_p,
]
lib.qorvinta_identify_many.restype = ctypes.c_int
for _lookup in ("label", "mime_type", "extension", "sentence"):
    _function = getattr(lib, "qorvinta_kind_" + _lookup)
    _function.argtypes = [ctypes.c_int]
    _function.restype = ctypes.c_char_p
lib.qorvinta_kind_codes.argtypes = [ctypes.POINTER(ctypes.c_int), ctypes.c_size_t]
lib.qorvinta_kind_codes.restype = ctypes.c_size_t
class Guess(ctypes.Structure):
    """qorvinta_guess: the shared MIME database's type and description, or two NULLs."""

    _fields_ = [("mime", ctypes.c_char_p), ("description", ctypes.c_char_p)]


GUESS = 1  # QORVINTA_GUESS

lib.qorvinta_identify_with.argtypes = [ctypes.c_char_p, ctypes.c_uint, ctypes.POINTER(Guess)]
lib.qorvinta_identify_with.restype = ctypes.c_int
lib.qorvinta_identify_fd_with.argtypes = [ctypes.c_int, ctypes.c_uint, ctypes.POINTER(Guess)]
lib.qorvinta_identify_fd_with.restype = ctypes.c_int
lib.qorvinta_identify_bytes_with.argtypes = [
    ctypes.c_void_p,
    ctypes.c_size_t,
    ctypes.c_uint,
    ctypes.POINTER(Guess),
]
lib.qorvinta_identify_bytes_with.restype = ctypes.c_int
lib.qorvinta_version.argtypes = []
lib.qorvinta_version.restype = ctypes.c_char_p


def kind_codes() -> list[int]:
    """Every kind code of the library's kind table, in increasing order."""
    count = lib.qorvinta_kind_codes(None, 0)
    codes = (ctypes.c_int * count)()
    lib.qorvinta_kind_codes(codes, count)
    return list(codes)
