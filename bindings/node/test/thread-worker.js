'use strict';
// One thread of the thread test: waits until all are ready, then calls.

const { parentPort, workerData } = require('node:worker_threads');

const { answers, THREAD_KEY } = require('./thread-answers');

const { start, threads, rounds } = workerData;
Atomics.add(start, 0, 1);
Atomics.notify(start, 0);
for (let ready = Atomics.load(start, 0); ready < threads; ready = Atomics.load(start, 0)) Atomics.wait(start, 0, ready);
const got = [];
for (let round = 0; round < rounds; ++round) got.push(answers(THREAD_KEY));
parentPort.postMessage(got);
