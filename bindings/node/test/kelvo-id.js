'use strict';
// What the tests compare the package with: kelvo-id of the same install
// (KELVO_ID, else the one on PATH) and its kelvo.h (KELVO_HEADER).

const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const kelvoIdPath = process.env.KELVO_ID || 'kelvo-id';
const found = spawnSync(kelvoIdPath, ['--version'], { encoding: 'utf8' });
// The reason the tests that need kelvo-id are skipped, or false.
const skipWithoutKelvoId = found.status === 0 ? false : `no kelvo-id to compare with: set KELVO_ID (${kelvoIdPath}: ${found.error ? found.error.code : found.status})`;

function kelvoId(...args) {
  return execFileSync(kelvoIdPath, args, { encoding: 'utf8' });
}

// kelvo-id with its exit status.
function kelvoIdRun(...args) {
  return spawnSync(kelvoIdPath, args, { encoding: 'utf8' });
}

// The test's key files, removed when it ends.
const keyFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvo-node-test-'));
process.on('exit', () => fs.rmSync(keyFolder, { recursive: true, force: true }));
let keysWritten = 0;

// A key in a file of its own, for kelvo-id --key-file.
function keyFile(key) {
  const file = path.join(keyFolder, `key-${++keysWritten}`);
  fs.writeFileSync(file, key);
  return file;
}

module.exports = { kelvoId, kelvoIdRun, keyFile, skipWithoutKelvoId };
