"""Where libqorvinta is, relative to this folder: nowhere fixed for a package that pip or
Debian installed, which loads the library by its soname. The build and `cmake --install`
write their own copy of this file, naming the library they built or installed."""

from typing import Optional

LIBRARY: Optional[str] = None
