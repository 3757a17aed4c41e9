"""Long calls let other threads run: the GIL is released while the engine
works."""

import threading
import time

import quornel


def _progress_while(work) -> int:
    """How often another thread goes round a loop while `work` runs."""
    count = 0
    done = threading.Event()

    def spin():
        nonlocal count
        while not done.is_set():
            count += 1

    spinner = threading.Thread(target=spin)
    spinner.start()
    try:
        work()
    finally:
        done.set()
        spinner.join()
    return count


def test_other_threads_run_during_a_long_apply():
    text = "か\u3099きくけこ、これは長い文章です。\n" * 200_000
    start = time.perf_counter()
    quornel.apply("nfc", text)
    alone = time.perf_counter() - start
    # Python switches threads every 5 ms when a thread holds the GIL; a
    # thread that holds it through the whole call lets the spinner run a
    # handful of times at most.
    spins = _progress_while(lambda: quornel.apply("nfc", text))
    assert alone > 0.02
    assert spins > 10_000, spins
