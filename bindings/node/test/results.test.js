'use strict';
// Each result of the library is a KelvoError with its code and the
// library's text; the size protocol stays inside the package.

const assert = require('node:assert/strict');
const path = require('node:path');
const { test } = require('node:test');

const kelvo = require('kelvo');
// The package's own size protocol, which no host reaches.
const { sizedTexts, MAX_CALLS } = require(path.join(path.dirname(require.resolve('kelvo')), 'lib', 'sized.js'));

const KEY = Buffer.from(Array.from({ length: 32 }, (_, i) => i));
const UNKNOWN = kelvo.resultText(-1);

// Calls fn and returns the KelvoError it throws.
function kelvoErrorOf(fn) {
  try {
    fn();
  } catch (error) {
    assert.ok(error instanceof kelvo.KelvoError, `not a KelvoError: ${error}`);
    return error;
  }
  assert.fail('no KelvoError was thrown');
}

test('a key of another size is an invalid argument', () => {
  for (const key of [Buffer.alloc(0), Buffer.alloc(15), Buffer.alloc(1025)]) {
    const error = kelvoErrorOf(() => kelvo.fingerprint(key));
    assert.equal(error.code, 'KELVO_E_INVALID_ARGUMENT', `${key.length} bytes`);
    assert.equal(error.result, kelvo.Result.KELVO_E_INVALID_ARGUMENT);
    assert.equal(error.text, kelvo.resultText(3));
    assert.equal(error.message, `KELVO_E_INVALID_ARGUMENT: ${kelvo.resultText(3)}`);
  }
  assert.throws(() => kelvo.fingerprint('a text is no key'), TypeError);
});

// Texts that are not fingerprints, whatever the machine.
function malformedTexts(current) {
  return [
    '',
    'not a fingerprint',
    'kelvo2',
    'kelvo2;',
    'kelvo1;p=UX56SGgwOoSOTAKVAyq5DQ', // the format before this one
    current + ';',
    current + ';x=UX56SGgwOoSOTAKVAyq5DQ',
    current.replace('=', '=!'),
    current + '\0' + current, // a zero character would hide the rest
    '\t' + current.slice(0, -1) + ' ' + current.slice(-1),
  ];
}

test('a malformed stored text is not a fingerprint', () => {
  const current = kelvo.fingerprint(KEY);
  for (const stored of malformedTexts(current)) {
    for (const [a, b] of [[stored, current], [current, stored]]) {
      const error = kelvoErrorOf(() => kelvo.compare(a, b));
      assert.equal(error.code, 'KELVO_E_NOT_A_FINGERPRINT', JSON.stringify(stored));
      assert.equal(error.result, 9);
      assert.equal(error.text, kelvo.resultText(9));
      assert.notEqual(error.text, UNKNOWN);
    }
  }
  assert.throws(() => kelvo.compare(null, current), TypeError);
});

test('fingerprints of two keys are a key mismatch', () => {
  const error = kelvoErrorOf(() => kelvo.compare(kelvo.fingerprint(KEY), kelvo.fingerprint(Buffer.from(KEY).reverse())));
  assert.equal(error.code, 'KELVO_E_KEY_MISMATCH');
  assert.equal(error.result, 10);
  assert.notEqual(error.text, UNKNOWN);
});

test("every result is a KelvoError with its code and the library's text", () => {
  for (const [name, result] of Object.entries(kelvo.Result)) {
    if (result === kelvo.Result.KELVO_OK) continue;
    const error = new kelvo.KelvoError(result);
    assert.equal(error.code, name);
    assert.equal(error.name, 'KelvoError');
    assert.equal(error.text, kelvo.resultText(result));
    assert.notEqual(error.text, UNKNOWN, name);
    assert.equal(error.message, `${name}: ${error.text}`);
  }
  // A result of a newer library than the package.
  const unknown = new kelvo.KelvoError(99);
  assert.equal(unknown.code, 'KELVO_RESULT_99');
  assert.equal(unknown.message, `Kelvo result 99: ${kelvo.resultText(99)}`);
});

// A sized function of two texts whose sizes grow for the first calls, as
// when adapters come up between calls; then a result of its own.
function growingTexts(growths, finalResult = 0) {
  const fn = (first, firstSize, second, secondSize) => {
    fn.calls += 1;
    const grown = Math.min(fn.calls, growths);
    const texts = ['A'.repeat(10 + grown), 'B'.repeat(3 * grown)];
    const sizes = [firstSize, secondSize];
    if (fn.calls > growths && finalResult !== 0) return finalResult;
    if (fn.calls > growths && texts.every((text, i) => sizes[i][0] >= text.length + 1)) {
      [first, second].forEach((buffer, i) => {
        buffer.write(texts[i] + '\0', 'latin1');
        sizes[i][0] = texts[i].length;
      });
      return 0;
    }
    texts.forEach((text, i) => { sizes[i][0] = text.length + 1; });
    return 2;
  };
  fn.calls = 0;
  return fn;
}

test("the size protocol is the package's own", () => {
  const growsOnce = growingTexts(2);
  assert.deepEqual(sizedTexts(growsOnce, 2), ['A'.repeat(12), 'B'.repeat(6)]);
  assert.equal(growsOnce.calls, 3);

  const keepsGrowing = growingTexts(MAX_CALLS);
  assert.equal(kelvoErrorOf(() => sizedTexts(keepsGrowing, 2)).code, 'KELVO_E_BUFFER_TOO_SMALL');
  assert.equal(keepsGrowing.calls, MAX_CALLS);

  const refused = growingTexts(1, 6);
  assert.equal(kelvoErrorOf(() => sizedTexts(refused, 2)).code, 'KELVO_E_QUERY_FAILED');
  assert.equal(refused.calls, 2);
});
