"""qorvinta.dask on local clusters of 1, 2, 4, 8 and every-core workers against
qorvinta.identify_many in one process, on one tree of files.

    /usr/bin/python3 python/bench/dask_bench.py [BUILD] --tree DIR [--rounds R]
        [--workers N ...] [--bag-rounds R]

BUILD is the build folder (build/ by default); DIR a tree of files (bench/make_tree.py
writes one). For each cluster size, rounds of three contenders run in turn, every other
round in the reverse order: identify_many in this process on the tree's names (listed
beforehand, one thread a core), identify_tree (listed and identified on the workers, kind
codes back) and identify_chunks of the same names sent from here in chunks. Each worker's
calls use the cores divided among the workers, rounded up so that every core has work.
identify_bag, one (path, Result) pair a file, runs --bag-rounds rounds (default 1) on the
largest cluster. The first round only warms the page cache and the workers.

Prints a table of medians, files per second and ratios to identify_many, with the spread
of each contender's rounds (slowest / fastest), then one line a cluster size for scripts:
"workers N identify_tree/identify_many MEDIAN-RATIO BEST-RATIO" (the ratio of the medians,
and of the fastest rounds).
"""

from __future__ import annotations

import argparse
import os
import statistics
import sys
import time

from interleaved import interleaved_times


def load() -> str:
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main() -> int:
    cores = os.cpu_count() or 1
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--tree", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--bag-rounds", type=int, default=1)
    parser.add_argument("--workers", type=int, nargs="+", default=sorted({1, 2, 4, 8, cores}))
    args = parser.parse_args()

    sys.path.insert(0, os.path.join(args.build, "python"))
    import dask.bag as db
    from dask.distributed import Client, LocalCluster

    import qorvinta
    import qorvinta.dask

    chunks = qorvinta.dask.walk_tree(args.tree).compute(scheduler="sync")
    names = [name for chunk in chunks for name in chunk]
    count = len(names)
    print(
        f"{count} files below {args.tree}; {cores} cores; {args.rounds} rounds a cluster"
        f" after one warm-up round; load {load()}"
    )
    print()
    print(
        "workers  identify_many                  identify_tree"
        "                  identify_chunks"
    )
    summary = []
    for workers in args.workers:
        jobs = -(-cores // workers)  # every core busy: 2 a worker at 8 workers of 15 cores
        with LocalCluster(
            n_workers=workers,
            threads_per_worker=1,
            processes=True,
            dashboard_address=None,
        ) as cluster, Client(cluster) as client:
            client.wait_for_workers(workers)
            contenders = {
                "identify_many": lambda: qorvinta.identify_many(names),
                "identify_tree": lambda: client.compute(
                    qorvinta.dask.identify_tree(args.tree, jobs=jobs)
                ).result(),
                "identify_chunks": lambda: client.compute(
                    qorvinta.dask.identify_chunks(qorvinta.dask.chunk_bag(names), jobs=jobs)
                ).result(),
            }
            times = interleaved_times(contenders, args.rounds)
            bag_times = []
            if workers == max(args.workers):
                for _ in range(args.bag_rounds):
                    bag = db.from_sequence(names, partition_size=4096)
                    start = time.perf_counter()
                    client.compute(qorvinta.dask.identify_bag(bag, jobs=jobs)).result()
                    bag_times.append(time.perf_counter() - start)
        one = statistics.median(times["identify_many"])
        cells = []
        for name in contenders:
            median = statistics.median(times[name])
            spread = max(times[name]) / min(times[name])
            cells.append(
                f"{median:6.3f} s {count / median / 1000:5.0f} k/s {median / one:5.2f}x"
                f" ({spread:4.2f})"
            )
        print(f"{workers:7}  " + "  ".join(cells))
        tree = times["identify_tree"]
        summary.append(
            f"workers {workers} identify_tree/identify_many"
            f" {statistics.median(tree) / one:.2f} {min(tree) / min(times['identify_many']):.2f}"
        )
        if bag_times:
            bag_median = statistics.median(bag_times)
            print(
                f"         identify_bag on {workers} workers: {bag_median:.3f} s,"
                f" {bag_median / one:.1f}x identify_many"
            )
    print()
    print(f"load {load()} at the end")
    print("\n".join(summary))
    return 0


if __name__ == "__main__":
    sys.exit(main())
