"""A column of file names kept as one block of bytes, for results that travel between
processes: pickling it copies one block, where a list costs an object a name both ways."""

from __future__ import annotations

import sys
from typing import Any, Iterator, Sequence, Union, overload


class NameColumn(Sequence[Any]):
    """File names (none holding a NUL, as names on disk never do), each as bytes or as str
    (decoded as os.fsdecode decodes). Read-only; the names are split out of the block on
    first use."""

    __slots__ = ("_block", "_count", "_text", "_names")

    def __init__(self, names: Sequence[bytes], text: bool = False) -> None:
        self._block = b"\0".join(names)
        self._count = len(names)
        # bytes.count is several times slower for one byte.
        nuls = len(self._block) - len(self._block.replace(b"\0", b""))
        if nuls != max(self._count - 1, 0):
            raise ValueError("a name of a NameColumn cannot hold a NUL")
        self._text = text
        self._names: Union[list[Any], None] = None

    @classmethod
    def _from_block(cls, block: bytes, count: int, text: bool) -> NameColumn:
        column = cls.__new__(cls)
        column._block, column._count, column._text, column._names = block, count, text, None
        return column

    def __reduce__(self) -> tuple[Any, tuple[bytes, int, bool]]:
        return NameColumn._from_block, (self._block, self._count, self._text)

    def encoded(self) -> list[bytes]:
        """The names as bytes."""
        if self._count == 0:
            return []
        return self._block.split(b"\0")

    def _list(self) -> list[Any]:
        if self._names is None:
            names: list[Any] = self.encoded()
            if self._text:
                encoding, errors = sys.getfilesystemencoding(), sys.getfilesystemencodeerrors()
                names = [name.decode(encoding, errors) for name in names]
            self._names = names
        return self._names

    def __len__(self) -> int:
        return self._count

    @overload
    def __getitem__(self, index: int) -> Any:
        ...

    @overload
    def __getitem__(self, index: slice) -> list[Any]:
        ...

    def __getitem__(self, index: Union[int, slice]) -> Any:
        return self._list()[index]

    def __iter__(self) -> Iterator[Any]:
        return iter(self._list())

    def __eq__(self, other: object) -> bool:
        if isinstance(other, NameColumn):
            return (self._block, self._count, self._text) == (
                other._block,
                other._count,
                other._text,
            )
        if isinstance(other, (list, tuple)):
            return self._list() == list(other)
        return NotImplemented

    __hash__ = None  # type: ignore[assignment]

    def __repr__(self) -> str:
        return f"NameColumn({self._list()!r})"
