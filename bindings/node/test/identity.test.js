'use strict';
// The package gives what kelvo-id of the same install prints.

const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');

const kelvo = require('kelvo');
const { kelvoId, kelvoIdRun, keyFile, skipWithoutKelvoId } = require('./kelvo-id');

const skip = skipWithoutKelvoId;

const KEYS = {
  'the shortest key': Buffer.from(Array.from({ length: 16 }, (_, i) => i)),
  'a final line feed': Buffer.from('a key of 32 bytes, as made once\n'),
  'zero bytes': Buffer.concat([Buffer.alloc(20), Buffer.alloc(12, 0xff)]),
  'the longest key': crypto.randomBytes(1024),
};

// kelvo-id's tags of the parts.
const TAGS = { m: kelvo.Part.MAC, p: kelvo.Part.PROCESSOR, d: kelvo.Part.DISK, s: kelvo.Part.SYSTEM,
  o: kelvo.Part.OS, l: kelvo.Part.LOCAL_MAC };

test('the library is the installed one', { skip }, () => {
  assert.equal(kelvo.version(), kelvoId('--version').split(' ')[1].trim());
  const libdir = process.env.KELVO_LIBDIR;
  if (libdir) {
    const loaded = new Set(fs.readFileSync('/proc/self/maps', 'utf8').split('\n')
      .filter((line) => line.includes('/libkelvo.so')).map((line) => path.dirname(line.split(/\s+/).pop())));
    assert.deepEqual([...loaded], [fs.realpathSync(libdir)]);
  }
});

test("the identity is kelvo-id's", { skip }, () => {
  for (const [allAdapters, args, macMember] of [[false, ['--json'], 'mac'], [true, ['--json', '--all'], 'macList']]) {
    const printed = JSON.parse(kelvoId(...args));
    assert.deepEqual(kelvo.hardwareId({ allAdapters }),
      { mac: printed[macMember], processorId: printed.processorId, diskDriveId: printed.diskDriveId });
  }
  assert.equal(kelvo.macList().join(';;;') + '\n', kelvoId('--mac-list'));

  const printed = JSON.parse(kelvoId('--json'));
  const kind = kelvo.machineKind();
  assert.deepEqual(
    { virtualMachine: kind.virtualMachine, container: kind.container,
      userNamespace: (kind.flags & kelvo.KindFlag.USER_NAMESPACE) !== 0,
      syscallFilter: (kind.flags & kelvo.KindFlag.SYSCALL_FILTER) !== 0 },
    { virtualMachine: printed.virtualMachine, container: printed.container,
      userNamespace: printed.userNamespace, syscallFilter: printed.syscallFilter });
  assert.equal(kind.flags & ~(kelvo.KindFlag.USER_NAMESPACE | kelvo.KindFlag.SYSCALL_FILTER), 0);
});

test("the fingerprint is kelvo-id's", { skip }, async (t) => {
  for (const [name, key] of Object.entries(KEYS)) {
    await t.test(name, () => {
      const printed = kelvoId('--fingerprint', '--key-file', keyFile(key));
      assert.equal(kelvo.fingerprint(key) + '\n', printed);
      // Any Uint8Array is its bytes.
      assert.equal(kelvo.fingerprint(new Uint8Array(key)) + '\n', printed);
    });
  }
});

// A fingerprint with the parts of the tags taken out.
function without(text, ...tags) {
  return text.split(';').filter((field) => !tags.includes(field.split('=')[0])).join(';');
}

// What kelvo-id --compare --json prints: the state of each part (those
// present in both texts match or differ) and the verdict.
function kelvoIdsComparison(stored, keyPath) {
  const run = kelvoIdRun('--compare', stored, '--json', '--key-file', keyPath);
  assert.ok([0, 10, 13].includes(run.status), run.stderr); // same, other, unsure
  const printed = JSON.parse(run.stdout);
  let present = 0;
  let matched = 0;
  for (const [tag, state] of Object.entries(printed.parts)) {
    if (state === 'matches' || state === 'differs') present |= TAGS[tag];
    if (state === 'matches') matched |= TAGS[tag];
  }
  return { present, matched, verdict: kelvo.Verdict[printed.verdict.toUpperCase()] };
}

test("the comparison is kelvo-id's", { skip }, () => {
  const key = KEYS['a final line feed'];
  const keyPath = keyFile(key);
  const current = kelvo.fingerprint(key);
  const tags = current.split(';').slice(1).map((field) => field.split('=')[0]).filter((tag) => tag in TAGS);
  assert.ok(tags.length > 0, `a fingerprint with no part: ${current}`);
  // The text itself, each part taken out alone, and every part taken out.
  for (const stored of [current, ...tags.map((tag) => without(current, tag)), without(current, ...tags)]) {
    const comparison = kelvo.compare(stored, current);
    assert.deepEqual(comparison, kelvoIdsComparison(stored, keyPath), stored);
    assert.equal(comparison.matched & ~comparison.present, 0);
  }
  assert.equal(kelvo.compare(current, current).matched, tags.reduce((bits, tag) => bits | TAGS[tag], 0));
  assert.deepEqual(kelvo.compare(without(current, ...tags), current),
    { present: 0, matched: 0, verdict: kelvo.Verdict.OTHER });
});

test('the comparison ignores blanks around either text', () => {
  const current = kelvo.fingerprint(KEYS['the shortest key']);
  const expected = kelvo.compare(current, current);
  for (const stored of [current + '\n', current + '\r\n', ' \t' + current, '\r\n' + current + ' ']) {
    assert.deepEqual(kelvo.compare(stored, current), expected, JSON.stringify(stored));
    assert.deepEqual(kelvo.compare(current, stored), expected, JSON.stringify(stored));
  }
});

test("the constants are kelvo.h's", { skip: process.env.KELVO_HEADER ? false : 'no kelvo.h: set KELVO_HEADER' }, () => {
  const header = fs.readFileSync(process.env.KELVO_HEADER, 'utf8');
  const defined = (prefix) => Object.fromEntries(
    [...header.matchAll(new RegExp(`^#define ${prefix}(\\w+) (\\d+)u?\\b`, 'gm'))].map((m) => [m[1], Number(m[2])]));
  assert.deepEqual(defined('KELVO_PART_'), kelvo.Part);
  assert.deepEqual(defined('KELVO_VERDICT_'), kelvo.Verdict);
  const { SIZE, ...kindFlags } = defined('KELVO_KIND_');
  assert.ok(SIZE > 0);
  assert.deepEqual(kindFlags, kelvo.KindFlag);
  assert.deepEqual({ KELVO_OK: 0, ...Object.fromEntries(Object.entries(defined('KELVO_E_')).map(([n, v]) => [`KELVO_E_${n}`, v])) },
    kelvo.Result);
});
