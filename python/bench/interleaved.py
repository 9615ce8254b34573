"""Interleaved rounds for the Python benchmarks: a busy moment of the machine falls on every
contender alike."""

from __future__ import annotations

import time
from typing import Callable


def interleaved_times(
    contenders: dict[str, Callable[[], object]], rounds: int
) -> dict[str, list[float]]:
    """Runs every contender once a round, after one warm-up round that is not counted, in
    reverse order every other round so that none always follows the same one; the seconds
    of each round of each."""
    times: dict[str, list[float]] = {name: [] for name in contenders}
    for round_number in range(rounds + 1):
        order = list(contenders.items())
        if round_number % 2:
            order.reverse()
        for name, run in order:
            start = time.perf_counter()
            run()
            elapsed = time.perf_counter() - start
            if round_number:
                times[name].append(elapsed)
    return times
