"""qorvinta.identify_many against qorvinta-identify -j N on one list of real files.

    /usr/bin/python3 python/bench/identify_many_bench.py [BUILD] [--files N] [--rounds R]
        [--jobs N ...] [--list FILE] [--ratios]

BUILD is the build folder (build/ by default). The list is the first N (50,000) ordinary,
readable files below 2 MB under /usr/share and /usr/lib, in byte order, or the names of
FILE, one a line. Each round runs every contender once, in turn, so that a busy moment of
the machine falls on all of them alike; the first round only warms the page cache. Prints,
per job count, the median and the best wall time of each contender and their ratios
(library / command line); with --ratios, only the library and the C call run, and one line
per job count is printed: "jobs N identify_many/C-call MEDIAN-RATIO BEST-RATIO".

The library's time is that of the Python call a user makes: names in, result objects out.
The command line's is a whole run of the program with its output going to /dev/null.
"""

from __future__ import annotations

import argparse
import ctypes
import functools
import os
import statistics
import subprocess
import sys
import tempfile

from interleaved import interleaved_times


def file_list(count: int) -> list[bytes]:
    found = subprocess.run(
        "find /usr/share /usr/lib -xdev -type f -size -2M -readable 2>/dev/null"
        " | LC_ALL=C sort",
        shell=True,
        capture_output=True,
        check=False,
    ).stdout
    return found.splitlines()[:count]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--files", type=int, default=50000)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--jobs", type=int, nargs="+", default=[1, os.cpu_count() or 1])
    parser.add_argument("--list")
    parser.add_argument("--ratios", action="store_true")
    args = parser.parse_args()

    sys.path.insert(0, os.path.join(args.build, "python"))
    import qorvinta
    import qorvinta._native as native

    identify = os.path.join(args.build, "qorvinta-identify")
    if args.list:
        with open(args.list, "rb") as listing:
            names = listing.read().splitlines()[: args.files]
    else:
        names = file_list(args.files)
    if len(names) < 20000:
        print(f"only {len(names)} files found; the comparison wants at least 20000")
        return 1
    paths = [os.fsdecode(name) for name in names]

    with tempfile.NamedTemporaryFile("wb", suffix=".list") as listing:
        listing.write(b"\n".join(names) + b"\n")
        listing.flush()

        def run_cli(jobs: int) -> None:
            subprocess.run(
                [identify, "--kind", "-j", str(jobs), "-f", listing.name],
                stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL,
                check=False,
            )

        def run_library(jobs: int) -> None:
            qorvinta.identify_many(paths, jobs=jobs)

        # The native call alone, without the Python conversions on either side.
        c_names = (ctypes.c_char_p * len(names))(*names)
        c_results = (ctypes.c_int * len(names))()

        def run_native(jobs: int) -> None:
            native.lib.qorvinta_identify_many(c_names, len(names), jobs, c_results)

        contenders = {"cli": run_cli, "identify_many": run_library, "C call": run_native}
        if args.ratios:
            del contenders["cli"]  # only the two of the ratio: rounds close together
        if not args.ratios:
            print(
                f"{len(names)} files; {os.cpu_count()} cores; {args.rounds} rounds after one"
                " warm-up round"
            )
        for jobs in args.jobs:
            times = interleaved_times(
                {name: functools.partial(run, jobs) for name, run in contenders.items()},
                args.rounds,
            )
            if args.ratios:
                library, native_call = times["identify_many"], times["C call"]
                print(
                    f"jobs {jobs} identify_many/C-call"
                    f" {statistics.median(library) / statistics.median(native_call):.2f}"
                    f" {min(library) / min(native_call):.2f}"
                )
                continue
            cli_median = statistics.median(times["cli"])
            cli_best = min(times["cli"])
            print(f"\n-j {jobs}:")
            for name, values in times.items():
                median, best = statistics.median(values), min(values)
                print(
                    f"  {name:14} median {median:7.4f} s  best {best:7.4f} s"
                    f"  ratio to cli: median {median / cli_median:4.2f}  best {best / cli_best:4.2f}"
                )
    return 0


if __name__ == "__main__":
    sys.exit(main())
