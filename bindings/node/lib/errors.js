'use strict';
// KelvoError: a result of the library other than KELVO_OK, with its
// KELVO_E_ name as code and the library's own text for it (KelvoResultText).

const { library } = require('./native');

// kelvo.h's number of each result.
const Result = Object.freeze({
  KELVO_OK: 0,
  KELVO_E_NO_CONNECTION: 1,
  KELVO_E_BUFFER_TOO_SMALL: 2,
  KELVO_E_INVALID_ARGUMENT: 3,
  KELVO_E_TIMEOUT: 4,
  KELVO_E_OUT_OF_MEMORY: 5,
  KELVO_E_QUERY_FAILED: 6,
  KELVO_E_HASH_FAILED: 7,
  KELVO_E_INTERNAL: 8,
  KELVO_E_NOT_A_FINGERPRINT: 9,
  KELVO_E_KEY_MISMATCH: 10,
});

const NAMES = new Map(Object.entries(Result).map(([name, number]) => [number, name]));

// The library's short English text for a result, for a person to read.
function resultText(result) {
  return library().KelvoResultText(result);
}

class KelvoError extends Error {
  // code: the result's KELVO_E_ name ("KELVO_E_KEY_MISMATCH"), or
  // "KELVO_RESULT_<n>" for one of a newer library than this package;
  // result: kelvo.h's number; text: the library's text.
  constructor(result) {
    const known = result !== Result.KELVO_OK && NAMES.has(result);
    const text = resultText(result);
    super(`${known ? NAMES.get(result) : `Kelvo result ${result}`}: ${text}`);
    this.name = 'KelvoError';
    this.code = known ? NAMES.get(result) : `KELVO_RESULT_${result}`;
    this.result = result;
    this.text = text;
  }
}

module.exports = { KelvoError, Result, resultText };
