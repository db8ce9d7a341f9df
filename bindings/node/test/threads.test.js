'use strict';
// Eight threads calling at once get what one thread gets.

const assert = require('node:assert/strict');
const path = require('node:path');
const { test } = require('node:test');
const { Worker } = require('node:worker_threads');

const { answers, THREAD_KEY } = require('./thread-answers');

const THREADS = 8;
const ROUNDS = 5;

test("eight worker threads at once get one thread's answers", async () => {
  const expected = answers(THREAD_KEY);
  // Every worker waits on this until all are ready, then they call at once.
  const start = new Int32Array(new SharedArrayBuffer(4));
  const workers = Array.from({ length: THREADS }, () => new Worker(path.join(__dirname, 'thread-worker.js'),
    { workerData: { start, threads: THREADS, rounds: ROUNDS } }));
  const got = await Promise.all(workers.map((worker) => new Promise((resolve, reject) => {
    worker.once('message', resolve);
    worker.once('error', reject);
  })));
  for (const rounds of got) assert.deepEqual(rounds, Array(ROUNDS).fill(expected));
});
