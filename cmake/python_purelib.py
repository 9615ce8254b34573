"""Prints the folder where this interpreter looks for pure-Python packages installed under
PREFIX: sysconfig's purelib of the install scheme whose data folder is PREFIX (Debian's
/usr and /usr/local, a virtual environment, the user's ~/.local), or of the plain prefix
scheme for any other prefix.

Usage: python3 python_purelib.py PREFIX
"""

from __future__ import annotations

import os
import sys
import sysconfig


def _candidate_schemes() -> list[str]:
    names = []
    if hasattr(sysconfig, "get_default_scheme"):
        names.append(sysconfig.get_default_scheme())
    # Debian's interpreter: /usr for its packages, /usr/local for the administrator's.
    names += [name for name in ("deb_system", "posix_local") if name in sysconfig.get_scheme_names()]
    if hasattr(sysconfig, "get_preferred_scheme"):
        names.append(sysconfig.get_preferred_scheme("user"))
    elif "posix_user" in sysconfig.get_scheme_names():
        names.append("posix_user")
    return names


def purelib(prefix: str) -> str:
    prefix = os.path.normpath(os.path.abspath(prefix))
    for scheme in _candidate_schemes():
        if os.path.normpath(sysconfig.get_paths(scheme)["data"]) == prefix:
            return sysconfig.get_paths(scheme)["purelib"]
    variables = {"base": prefix, "platbase": prefix}
    return sysconfig.get_paths("posix_prefix", vars=variables)["purelib"]


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    print(purelib(sys.argv[1]))
