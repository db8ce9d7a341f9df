'use strict';
// The Node.js host of the README's licensing example (licence.js): it
// activates when nothing is stored and checks at each start after, asking
// its user on standard input to confirm where the comparison is unsure.
// Exits 0 to run, 10 to refuse; a KelvoError ends it with 1.

const fs = require('node:fs');

const licence = require('./licence');

function askTheUser() {
  process.stdout.write('Is this the activated machine? [y/n]\n');
  const answer = Buffer.alloc(16);
  const read = fs.readSync(0, answer, 0, answer.length, null);
  return answer.toString('utf8', 0, read).startsWith('y');
}

if (!fs.existsSync('licence.fingerprint')) {
  licence.activate();
  console.log('activated');
} else if (licence.checkAtStart(askTheUser)) {
  console.log('this is the activated machine');
} else {
  console.log('not the activated machine');
  process.exitCode = 10;
}
