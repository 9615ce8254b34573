"""The distribution's version is the project's: project(VERSION) in the top CMakeLists.txt,
or, in an unpacked source distribution, the version its PKG-INFO records."""

import re
from pathlib import Path

from setuptools import setup


def project_version() -> str:
    here = Path(__file__).resolve().parent
    cmake_lists = here.parent / "CMakeLists.txt"
    if cmake_lists.is_file():
        found = re.search(r"^project\(qorvinta VERSION ([0-9.]+)", cmake_lists.read_text(encoding="utf-8"), re.M)
        if found:
            return found.group(1)
    pkg_info = here / "PKG-INFO"
    if pkg_info.is_file():
        for line in pkg_info.read_text(encoding="utf-8").splitlines():
            if line.startswith("Version: "):
                return line[len("Version: ") :]
    raise RuntimeError("no version: project(VERSION) in ../CMakeLists.txt is not found")


setup(version=project_version())
