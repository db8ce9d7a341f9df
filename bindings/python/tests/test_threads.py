"""Eight threads calling at once get what one thread gets."""

import threading

import kelvo

THREADS = 8
ROUNDS = 5
KEY = b"the key of the thread test, 32 b"


def answers():
    current = kelvo.fingerprint(KEY)
    return (kelvo.hardware_id(all_adapters=True), kelvo.mac_list(), kelvo.machine_kind(), current,
            kelvo.compare(current, current), kelvo.version())


def test_eight_threads_at_once_get_one_threads_answers():
    expected = answers()
    start = threading.Barrier(THREADS)
    got = [[] for _ in range(THREADS)]
    failures = []

    def run(index: int) -> None:
        try:
            start.wait()
            for _ in range(ROUNDS):
                got[index].append(answers())
        except Exception as error:  # noqa: BLE001 - reported below, with its thread
            failures.append((index, error))

    threads = [threading.Thread(target=run, args=(index,)) for index in range(THREADS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []
    assert got == [[expected] * ROUNDS] * THREADS
