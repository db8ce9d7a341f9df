// Type declarations of kelvo (index.js).

/** kelvo.h's number of each result. */
export declare const Result: {
  readonly KELVO_OK: 0;
  readonly KELVO_E_NO_CONNECTION: 1;
  readonly KELVO_E_BUFFER_TOO_SMALL: 2;
  readonly KELVO_E_INVALID_ARGUMENT: 3;
  readonly KELVO_E_TIMEOUT: 4;
  readonly KELVO_E_OUT_OF_MEMORY: 5;
  readonly KELVO_E_QUERY_FAILED: 6;
  readonly KELVO_E_HASH_FAILED: 7;
  readonly KELVO_E_INTERNAL: 8;
  readonly KELVO_E_NOT_A_FINGERPRINT: 9;
  readonly KELVO_E_KEY_MISMATCH: 10;
};

/** A result's KELVO_E_ name, or KELVO_RESULT_<n> for one of a newer library. */
export type KelvoErrorCode = Exclude<keyof typeof Result, 'KELVO_OK'> | `KELVO_RESULT_${number}`;

/** A result of the library other than KELVO_OK. */
export declare class KelvoError extends Error {
  readonly name: 'KelvoError';
  /** The result's KELVO_E_ name, such as "KELVO_E_KEY_MISMATCH". */
  readonly code: KelvoErrorCode;
  /** kelvo.h's number of the result. */
  readonly result: number;
  /** The library's text for the result, for a person to read. */
  readonly text: string;
  constructor(result: number);
}

/** KelvoGetMachineKind's flags (KELVO_KIND_). */
export declare const KindFlag: {
  /** The process may run in a Linux user namespace other than the machine's first one. */
  readonly USER_NAMESPACE: 1;
  /** A seccomp filter is in force, or that cannot be told. */
  readonly SYSCALL_FILTER: 2;
};

/** The parts of a fingerprint, as compare() reports them (KELVO_PART_). */
export declare const Part: {
  readonly MAC: 1;
  readonly PROCESSOR: 2;
  readonly DISK: 4;
  readonly SYSTEM: 8;
  readonly OS: 16;
  readonly LOCAL_MAC: 32;
};

/** What compare() concludes (KELVO_VERDICT_). */
export declare const Verdict: {
  /** Another machine: refuse, or activate again. */
  readonly OTHER: 0;
  /** The same machine: store the current fingerprint again. */
  readonly SAME: 1;
  /** Confirm another way (the licence server, the user), then store. */
  readonly UNSURE: 2;
};
export type Verdict = (typeof Verdict)[keyof typeof Verdict];

export interface HardwareId {
  /** The first qualifying adapter's MAC address, or with allAdapters every one joined by ";;;"; "" when none. */
  mac: string;
  /** The processor ID in Kelvo's Base64. */
  processorId: string;
  /** The disk ID in Kelvo's Base64, a long one broken by line feeds. */
  diskDriveId: string;
}

export interface MachineKind {
  /** "none", "kvm", "vmware", ..., as systemd-detect-virt names it. */
  virtualMachine: string;
  /** "none", "docker", "podman", ... */
  container: string;
  /** KindFlag bits. */
  flags: number;
}

export interface Comparison {
  /** The Part bits of the parts present in both texts. */
  present: number;
  /** The Part bits of those of them that match. */
  matched: number;
  verdict: Verdict;
}

/**
 * Loads Kelvo from path (by default libkelvo.so.1, or Kelvo.dll on Windows,
 * as the system's loader finds it); otherwise the first call loads it.
 */
export declare function load(path?: string): void;
/** The version of the library loaded, as its KelvoVersion() gives it. */
export declare function version(): string;
/** The machine's identity; with allAdapters, every qualifying MAC address. */
export declare function hardwareId(options?: { allAdapters?: boolean }): HardwareId;
/** The MAC address of every qualifying adapter; empty when none qualifies. */
export declare function macList(): string[];
/** Where the identity comes from. */
export declare function machineKind(): MachineKind;
/** This machine's fingerprint under the application's key of 16 to 1,024 bytes. */
export declare function fingerprint(key: Uint8Array): string;
/** Whether a stored fingerprint and the current one are of the same machine. */
export declare function compare(stored: string, current: string): Comparison;
/** The library's short English text for a result. */
export declare function resultText(result: number): string;
