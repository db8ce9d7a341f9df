'use strict';
// Which machine is this? Kelvo's identity of the machine, where it comes
// from, and an application's fingerprint of it, with the comparison that
// tells a licensing host whether a stored fingerprint is of this machine.
//
// A thin layer over the installed library (libkelvo.so.1 on Linux,
// Kelvo.dll on Windows) through koffi: no child process, nothing compiled.
// Every function is synchronous and may be called from any worker thread.
// A result of the library other than KELVO_OK throws a KelvoError whose
// code names it.

const native = require('./lib/native');
const { KelvoError, Result, resultText } = require('./lib/errors');
const { sizedTexts } = require('./lib/sized');

// KelvoGetMachineKind's flags (KELVO_KIND_).
const KindFlag = Object.freeze({
  // The process may run in a Linux user namespace other than the machine's
  // first one, whose user may have chosen what the identity shows.
  USER_NAMESPACE: 1,
  // A seccomp filter is in force, or that cannot be told: a fact may have
  // been hidden as if it were absent.
  SYSCALL_FILTER: 2,
});

// The parts of a fingerprint, as compare() reports them (KELVO_PART_).
const Part = Object.freeze({
  MAC: 1, // m: universal MAC addresses
  PROCESSOR: 2, // p
  DISK: 4, // d: the disk's serial
  SYSTEM: 8, // s: the system UUID
  OS: 16, // o: the OS's machine id
  LOCAL_MAC: 32, // l: locally administered MAC addresses
});

// What compare() concludes (KELVO_VERDICT_).
const Verdict = Object.freeze({
  OTHER: 0, // another machine: refuse, or activate again
  SAME: 1, // the same machine: store the current fingerprint again
  UNSURE: 2, // confirm another way (the licence server, the user), then store
});

// The version of the library loaded, as its KelvoVersion() gives it.
function version() {
  return native.library().KelvoVersion();
}

// The machine's identity: GetHardwareIDABuf's texts, or with allAdapters
// GetHardwareIDAExBuf's (every qualifying MAC address joined by ";;;").
function hardwareId({ allAdapters = false } = {}) {
  const library = native.library();
  const [mac, processorId, diskDriveId] = sizedTexts(
    allAdapters ? library.GetHardwareIDAExBuf : library.GetHardwareIDABuf, 3);
  return { mac, processorId, diskDriveId };
}

// The MAC address of every qualifying adapter, in WMI's order (on Linux,
// interface index order); empty when none qualifies.
function macList() {
  const [text] = sizedTexts(native.library().GetMacIDBuf, 1);
  return text === '' ? [] : text.split(';;;');
}

// The virtual machine and the container the identity comes from, as
// systemd-detect-virt names them, and the KindFlag bits.
function machineKind() {
  const flags = new Uint32Array(1);
  const { KelvoGetMachineKind } = native.library();
  const [virtualMachine, container] = sizedTexts((...texts) => KelvoGetMachineKind(...texts, flags), 2);
  return { virtualMachine, container, flags: flags[0] };
}

// This machine's fingerprint for the application whose key is given: 16 to
// 1,024 bytes of the application's own (a Buffer or another Uint8Array).
function fingerprint(key) {
  if (!(key instanceof Uint8Array)) throw new TypeError('the key is a Buffer or a Uint8Array');
  const { KelvoGetFingerprint } = native.library();
  const [text] = sizedTexts((...text) => KelvoGetFingerprint(key, key.length, ...text), 1);
  return text;
}

function cText(text, argument) {
  if (typeof text !== 'string') throw new TypeError(`${argument} is a string`);
  // A zero character would end the text the library reads early, and what
  // came after it would go unseen: no fingerprint holds one.
  if (text.includes('\0')) throw new KelvoError(Result.KELVO_E_NOT_A_FINGERPRINT);
  return text;
}

// Whether the fingerprint stored (at activation, or at the last start that
// was the same machine) and the current one are of the same machine: the
// Part bits present in both, those of them that match, and the Verdict.
// Blanks around either text are ignored. Throws KELVO_E_NOT_A_FINGERPRINT
// when a text is not a fingerprint, KELVO_E_KEY_MISMATCH when they were made
// under different keys.
function compare(stored, current) {
  const present = new Uint32Array(1);
  const matched = new Uint32Array(1);
  const verdict = new Int32Array(1);
  const result = native.library().KelvoCompareFingerprints(
    cText(stored, 'stored'), cText(current, 'current'), present, matched, verdict);
  if (result !== Result.KELVO_OK) throw new KelvoError(result);
  return { present: present[0], matched: matched[0], verdict: verdict[0] };
}

module.exports = {
  load: (path) => {
    native.load(path);
  },
  version,
  hardwareId,
  macList,
  machineKind,
  fingerprint,
  compare,
  resultText,
  KelvoError,
  Result,
  KindFlag,
  Part,
  Verdict,
};
