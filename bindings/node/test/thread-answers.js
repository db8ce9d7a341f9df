'use strict';
// What the thread test compares: every function's answer on one thread.

const kelvo = require('kelvo');

const THREAD_KEY = Buffer.from('the key of the thread test, 32 b');

function answers(key) {
  const current = kelvo.fingerprint(key);
  return {
    identity: kelvo.hardwareId({ allAdapters: true }),
    macList: kelvo.macList(),
    kind: kelvo.machineKind(),
    fingerprint: current,
    comparison: kelvo.compare(current, current),
    version: kelvo.version(),
  };
}

module.exports = { answers, THREAD_KEY };
