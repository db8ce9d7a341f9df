'use strict';
// The size protocol of the sized functions, hidden: null buffers with sizes
// of 0 ask for the sizes, buffers of those sizes take the texts, and a call
// is made again while the machine grew between two (an adapter came up).

const { KelvoError, Result } = require('./errors');

// Calls of one function before KELVO_E_BUFFER_TOO_SMALL: the texts kept
// growing.
const MAX_CALLS = 5;

// The count texts of a sized function, which takes a buffer and a size
// pointer for each text, in that order.
function sizedTexts(fn, count) {
  const sizes = Array.from({ length: count }, () => new Uint32Array(1));
  let buffers = new Array(count).fill(null);
  for (let call = 0; call < MAX_CALLS; ++call) {
    const result = fn(...buffers.flatMap((buffer, index) => [buffer, sizes[index]]));
    if (result === Result.KELVO_OK) {
      // Each size holds the length of its text, without the zero byte.
      return buffers.map((buffer, index) => (buffer === null ? '' : buffer.toString('latin1', 0, sizes[index][0])));
    }
    if (result !== Result.KELVO_E_BUFFER_TOO_SMALL) throw new KelvoError(result);
    // Each size holds the bytes its text needs, zero byte included.
    buffers = sizes.map((size) => Buffer.alloc(size[0]));
  }
  throw new KelvoError(Result.KELVO_E_BUFFER_TOO_SMALL);
}

module.exports = { sizedTexts, MAX_CALLS };
