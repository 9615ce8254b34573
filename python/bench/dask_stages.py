"""Where the time of qorvinta.dask.identify_tree goes, stage by stage, on local clusters.

    /usr/bin/python3 python/bench/dask_stages.py [BUILD] --tree DIR [--rounds R]
        [--workers N ...]

For each cluster size (processes, one thread a worker, cores/workers native threads a
call, rounded up), rounds of these run in turn, every other round in the reverse order
(medians):

    identify_many   identify_many in this process on the names listed beforehand
    plan            what identify_tree does on the client before any task runs
    nothing         a compute of one task a partition that returns nothing: the fixed cost
    floor           each task returns a buffer as large as its partition's results
    walk            the walk of each partition on its worker, only the count back
    walk+identify   walk and identification, only the count back
    identify_tree   the whole call: results back on the client
    walk_tree       the walk alone, its names back

    in-task         walk and identification as identify_tree's tasks do them, each task
                    timing itself; then "slowest task" is the slowest of each round's
                    tasks (the critical path on the workers)
"""

from __future__ import annotations

import argparse
import os
import statistics
import sys
import time
from typing import Any

from interleaved import interleaved_times


def main() -> int:
    cores = os.cpu_count() or 1
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--tree", required=True)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--workers", type=int, nargs="+", default=sorted({1, 2, 4, 8, cores}))
    args = parser.parse_args()

    sys.path.insert(0, os.path.join(args.build, "python"))
    from dask.distributed import Client, LocalCluster

    import qorvinta
    import qorvinta.dask as qd

    names = [n for chunk in qd.walk_tree(args.tree).compute(scheduler="sync") for n in chunk]
    count = len(names)
    result_bytes = sum(len(os.fsencode(n)) + 1 for n in names) + 4 * count
    print(f"{count} files below {args.tree}; {cores} cores; results {result_bytes} bytes")

    for workers in args.workers:
        jobs = -(-cores // workers)  # every core busy: 2 a worker at 8 workers of 15 cores
        with LocalCluster(
            n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None
        ) as cluster, Client(cluster) as client:
            client.wait_for_workers(workers)
            tree: Any = qd.identify_tree(args.tree, jobs=jobs)
            parts = tree.npartitions
            share = result_bytes // parts

            def bag_of(function: Any) -> Any:
                return qd._bag_of(list(range(parts)), parts).map_partitions(function)

            def timed_tree() -> Any:
                return client.compute(qd.identify_tree(args.tree, jobs=jobs)).result()

            in_task: list[float] = []

            def timed_partition(tasks: Any, *rest: Any) -> list[float]:
                start = time.perf_counter()
                qd._identify_tree_partition(tasks, *rest)
                return [time.perf_counter() - start]

            def slowest_partition() -> None:
                plan: Any = qd._walk_tasks(args.tree, None, qd.CHUNK_SIZE, None)
                bag = qd._bag_of(plan[1], plan[2]).map_partitions(
                    timed_partition, qd.CHUNK_SIZE, False, jobs, qd._run_name()
                )
                in_task.append(max(client.compute(bag).result()))

            contenders = {
                "identify_many": lambda: qorvinta.identify_many(names),
                "plan": lambda: qd.identify_tree(args.tree, jobs=jobs),
                "nothing": lambda: client.compute(bag_of(lambda _: [])).result(),
                "floor": lambda: client.compute(bag_of(lambda _: [bytes(share)])).result(),
                "walk": lambda: client.compute(
                    qd.walk_tree(args.tree).map_partitions(lambda c: [sum(map(len, c))])
                ).result(),
                "walk+identify": lambda: client.compute(
                    qd.identify_tree(args.tree, jobs=jobs).map_partitions(
                        lambda c: [sum(len(codes) for _, codes in c)]
                    )
                ).result(),
                "identify_tree": timed_tree,
                "walk_tree": lambda: client.compute(qd.walk_tree(args.tree)).result(),
                "in-task": slowest_partition,
            }
            times = interleaved_times(contenders, args.rounds)
        one = statistics.median(times["identify_many"])
        print(f"\n{workers} workers, {parts} partitions, {jobs} native threads a call")
        times["slowest task"] = in_task[1:]
        for name, seconds in times.items():
            median = statistics.median(seconds)
            print(
                f"  {name:14} {median * 1000:8.1f} ms  {median / one:5.2f}x"
                f"  (spread {max(seconds) / min(seconds):4.2f})"
            )
    return 0


if __name__ == "__main__":
    sys.exit(main())
