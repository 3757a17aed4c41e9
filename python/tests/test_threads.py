"""Long calls let other threads run: the GIL is released while the engine
works."""

import threading
import time
import unicodedata

import quornel


def _spins_while(work) -> int:
    """How often another thread goes round a loop of Python while `work`
    runs in this one."""
    count = 0
    started = threading.Event()
    done = threading.Event()

    def spin():
        nonlocal count
        started.set()
        while not done.is_set():
            count += 1

    spinner = threading.Thread(target=spin)
    spinner.start()
    started.wait()
    try:
        work()
    finally:
        done.set()
        spinner.join()
    return count


def _rate(work) -> float:
    start = time.perf_counter()
    spins = _spins_while(work)
    return spins / (time.perf_counter() - start)


def test_other_threads_run_during_a_long_apply():
    text = "か\u3099きくけこ、これは長い文章です。\n" * 1_000_000
    # unicodedata holds the GIL through the whole call: the spinner stands
    # still; quornel releases it while it works.
    held = _rate(lambda: unicodedata.normalize("NFC", text))
    released = _rate(lambda: quornel.apply("nfc", text))
    assert released > 5 * held, (released, held)
