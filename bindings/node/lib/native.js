'use strict';
// The library's exports through koffi: which file is loaded, and the C
// signature of every function this package calls, as kelvo.h declares it.
// KELVO_SIZE is 32 bits on every platform (DWORD on Windows, uint32_t
// elsewhere); the exports use the C calling convention on Windows too.

const koffi = require('koffi');

const SIGNATURES = [
  'int GetHardwareIDABuf(char *mac, uint32_t *cbMac, char *processorId, uint32_t *cbProcessorId, ' +
    'char *diskDriveId, uint32_t *cbDiskDriveId)',
  'int GetHardwareIDAExBuf(char *macList, uint32_t *cbMacList, char *processorId, uint32_t *cbProcessorId, ' +
    'char *diskDriveId, uint32_t *cbDiskDriveId)',
  'int GetMacIDBuf(char *macList, uint32_t *cbMacList)',
  'int KelvoGetMachineKind(char *virtualMachine, uint32_t *cbVirtualMachine, char *container, ' +
    'uint32_t *cbContainer, uint32_t *flags)',
  'int KelvoGetFingerprint(const void *key, uint32_t cbKey, char *fingerprint, uint32_t *cbFingerprint)',
  'int KelvoCompareFingerprints(const char *stored, const char *current, uint32_t *present, uint32_t *matched, ' +
    'int32_t *verdict)',
  'const char *KelvoVersion(void)',
  'const char *KelvoResultText(int result)',
];

let loaded = null;

// The file loaded when load() is given none, which the system's loader finds.
function defaultLibraryName() {
  return process.platform === 'win32' ? 'Kelvo.dll' : 'libkelvo.so.1';
}

// Loads Kelvo from path (by default libkelvo.so.1, or Kelvo.dll on Windows,
// as the system's loader finds it) and declares its functions. The first
// load of a process (of a worker thread) is the one every call uses.
function load(path) {
  if (loaded !== null) {
    if (path !== undefined && path !== loaded.path) {
      throw new Error(`Kelvo is loaded from ${loaded.path} already, not from ${path}`);
    }
    return loaded.functions;
  }
  const name = path === undefined ? defaultLibraryName() : path;
  let library;
  try {
    library = koffi.load(name);
  } catch (error) {
    const hint = process.platform === 'win32'
      ? `; this ${process.arch} process loads the Kelvo.dll of kelvo-<version>-${process.arch === 'ia32' ? 'win32' : 'win64'}.zip, with kelvomfc.dll beside it`
      : '';
    throw new Error(`cannot load Kelvo (${name}): ${error.message}${hint}`, { cause: error });
  }
  const functions = {};
  for (const signature of SIGNATURES) {
    const fn = library.func(signature);
    functions[signature.match(/(\w+)\(/)[1]] = fn;
  }
  loaded = { path: name, functions };
  return functions;
}

// The loaded library's functions, loaded by the default name on first use.
function library() {
  return loaded !== null ? loaded.functions : load();
}

module.exports = { load, library, defaultLibraryName };
