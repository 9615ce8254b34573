"""Identification of many files on a Dask cluster.

Each partition of a bag of names goes through qorvinta.identify_many on the worker that
holds it, so a worker's threads classify a partition together with the GIL released:

    >>> import dask.bag as db
    >>> from dask.distributed import Client, LocalCluster
    >>> import qorvinta.dask
    >>> with LocalCluster(n_workers=2, dashboard_address=None) as cluster, \\
    ...         Client(cluster):                                 # doctest: +SKIP
    ...     names = db.from_sequence(paths, partition_size=4096)
    ...     for path, result in qorvinta.dask.identify_bag(names).compute():
    ...         print(path, result.label if isinstance(result, qorvinta.Result) else result)

Every worker needs the qorvinta package and libqorvinta installed.
"""

from __future__ import annotations

from typing import Any, Optional, Union, cast

from dask.bag.core import Bag

import qorvinta


def _identify_partition(
    partition: Any, jobs: Optional[int]
) -> list[tuple[Any, Union[qorvinta.Result, OSError]]]:
    names = list(partition)
    return list(zip(names, qorvinta.identify_many(names, jobs)))


def identify_bag(paths: Bag, jobs: Optional[int] = None) -> Bag:
    """A bag of (path, result) pairs for a bag of file names, in the names' order.

    Args:
        paths: a Dask bag of names (str, bytes or path-like), each readable where the
            partition that holds it is computed.
        jobs: threads per partition on its worker; None for one per core of the worker.

    Returns:
        A lazy bag; each result is what qorvinta.identify_many gives for its name: a
        qorvinta.Result, or the OSError of a name that denotes no ordinary file.
    """
    # Not every release of dask annotates map_partitions: the call goes through Any.
    bag: Any = paths
    return cast(Bag, bag.map_partitions(_identify_partition, jobs))
