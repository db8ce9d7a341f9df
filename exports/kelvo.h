/*
 * kelvo.h: which machine is this?
 *
 * Kelvo reads three identifiers of the local machine through WMI (on Linux,
 * through Kelvo's own WMI layer over sysfs, procfs and CPUID) and hands them
 * to the caller as text:
 *
 *   the MAC text      the MAC address of the first qualifying network adapter,
 *                     "02:FC:00:00:00:01" (17 characters: six upper-case
 *                     hexadecimal pairs joined by ':'); or, from the "list"
 *                     functions, the address of every qualifying adapter in
 *                     WMI's order, joined by ";;;", with nothing after the
 *                     last. Empty when no adapter qualifies. Not encoded.
 *   the processor ID  ProcessorId of Win32_Processor (the last processor WMI
 *                     returns), in Base64: "QkZFQkZCRkYwMDA5MDZFOQ==".
 *   the disk ID       PNPDeviceID of Win32_DiskDrive (the last disk WMI
 *                     returns), in Base64.
 *
 * An adapter qualifies when WMI reports it installed, with a MAC address, its
 * configuration (the one in the same position of WMI's list) IP-enabled, and
 * its adapter type 0 (Ethernet 802.3).
 *
 * The Base64 text uses the RFC 4648 alphabet with '=' padding. A long one is
 * broken into lines by a line feed (byte 10) after its 72nd character and
 * after every 71 characters from then on; a Base64 text of 72 + 284*j
 * characters (72, 356, 640, ...) also keeps the line feed at its end.
 * A value that WMI does not give is an empty text.
 *
 * Every call opens its own WMI connection on the calling thread, runs its
 * queries, closes the connection and only then writes the caller's outputs.
 * Kelvo keeps nothing between calls: a second call reads the machine anew.
 *
 * ---- Sizes ----
 *
 * The longest texts, in bytes with the terminating zero, as Windows and
 * Kelvo's Linux layer report the identifiers:
 *
 *   KELVO_MAC_SIZE              one MAC address (17 characters)
 *   KELVO_MAC_LIST_SIZE(n)      the MAC list of n qualifying adapters
 *                               (17 per adapter and 3 between two)
 *   KELVO_PROCESSOR_ID_SIZE     the processor ID (16 hexadecimal digits give
 *                               24 Base64 characters)
 *   KELVO_DISK_ID_SIZE          the disk ID (a device instance identifier has
 *                               at most 199 characters, which give 268
 *                               Base64 characters and 3 line feeds)
 *
 * The number of qualifying adapters has no bound: a host with virtual
 * networks may have many. The sized functions below (the ones ending in
 * "Buf") say how much each text needs; prefer them.
 *
 * ---- Threads and COM ----
 *
 * Every function may be called from any number of threads at once; calls
 * share nothing. Each thread passes its own output buffers or strings: an
 * output object shared between threads needs the caller's own lock, as any
 * MFC string does.
 *
 * On Windows the calls use COM on the calling thread and leave it as they
 * found it. A thread without COM, or in a single-threaded apartment, is
 * served in a single-threaded apartment (made for the call and undone after
 * it, or the thread's own). A thread already in the multithreaded apartment:
 * GetHardwareID, GetHardwareIDA, GetHardwareIDAEx and GetMacID return 0 there
 * and write nothing; the sized functions serve it in that apartment and leave
 * it in it. Kelvo starts no thread of its own.
 *
 * ---- The functions ----
 *
 * GetHardwareID, GetHardwareIDA, GetHardwareIDAEx and GetMacID (ordinals 1
 * to 4 of Kelvo.dll) return 1 when the WMI connection opened and the texts
 * were written, 0 when it could not be opened (on Windows, also when memory
 * ran out: see Exceptions); on 0 nothing is written. Their
 * char* outputs carry no size: each buffer must hold its whole text and the
 * terminating zero byte (see Sizes). A null pointer among them gives 0 at
 * once, with nothing written and COM untouched. They wait for WMI as long as
 * WMI takes.
 *
 * GetHardwareIDABuf, GetHardwareIDAExBuf and GetMacIDBuf (ordinals 5 to 7)
 * give the same texts as GetHardwareIDA, GetHardwareIDAEx and GetMacID, into
 * buffers of a size the caller states, and return one of the KELVO_ results
 * below. Each size follows the convention of Windows' GetComputerNameA:
 *
 *   - on entry, *pcb... is the capacity of its buffer in bytes;
 *   - on KELVO_OK every text and its terminating zero were written, and each
 *     size holds the length of its text, without the zero byte;
 *   - when any text does not fit, nothing is written to any buffer, every
 *     size holds the bytes its text needs with the zero byte, and the result
 *     is KELVO_E_BUFFER_TOO_SMALL. So null buffers with sizes of 0 ask for
 *     the sizes (a second call may find the machine changed: loop until
 *     KELVO_OK);
 *   - on every other result no buffer is written and the sizes stay as they
 *     were.
 *
 * The sized functions wait for WMI at most KELVO_DEADLINE_MS milliseconds in
 * all, from the call's start to its return (WMI's own bound on connecting is
 * the same two minutes); past it they give KELVO_E_TIMEOUT. The deadline
 * bounds the waits for WMI; it cannot cut short a read of the machine that
 * the system itself has not finished. On Linux, Kelvo's layer reads sysfs
 * and procfs, which the kernel answers from memory, and a disk's SCSI VPD
 * pages (vpd_pg80, vpd_pg89), the one read a failing disk could hold up,
 * only of a SATA, SAS or USB disk that gives its serial or model no other
 * way.
 *
 * ---- The machine kind ----
 *
 * KelvoGetMachineKind (ordinal 10) says where the identity comes from: the
 * virtual machine the process runs in and the container it runs in, each
 * as one identifier, and flags. A virtual machine's image is cloned with
 * its identity; a container's adapters are made anew at every start, and
 * its image is shared with every other container of it. Both kinds at once
 * are normal (a container on a cloud's virtual machine) and both are
 * reported. It follows the sized protocol above, and gives
 * KELVO_E_INVALID_ARGUMENT for a null pfFlags.
 *
 *   virtual machine   "none", "kvm", "qemu", "amazon", "bochs", "xen",
 *                     "vmware", "microsoft", "oracle", "parallels", "bhyve",
 *                     "qnx", "acrn", "powervm", "apple", "google", or
 *                     "vm-other" for a hypervisor of no listed kind
 *   container         "none", "openvz", "lxc", "lxc-libvirt",
 *                     "systemd-nspawn", "docker", "podman", "rkt", "wsl",
 *                     "proot", "pouch", or "container-other"
 *
 * These are the identifiers systemd-detect-virt prints, and on Linux the
 * decision follows its order: containers from their managers' files (and
 * pid 1's environment where it can be read), then the virtual machine from
 * the firmware's strings, CPUID, Xen's and the hypervisor's files and the
 * device tree. On Windows the same CPUID reading and the firmware's strings
 * through WMI decide the virtual machine; a Windows host with Hyper-V or
 * virtualisation-based security on (the root partition) is "none". A
 * Windows container (its cexecsvc service) is "container-other"; otherwise
 * "none".
 *
 * *pfFlags, written on KELVO_OK alone, holds these bits (on Windows 0):
 *
 *   KELVO_KIND_USER_NAMESPACE  the process may run in a Linux user namespace
 *       other than the machine's first one. It is clear only where Kelvo
 *       proved the first one: /proc is procfs, /proc/self/ns/user opens onto
 *       nsfs with the kernel's fixed inode of the first user namespace, and
 *       (on Linux 5.8 and later, which tells the mount of a file) nothing is
 *       mounted over that file. Anything else, an error included, sets it.
 *       In another user namespace a user without rights can mount a sysfs,
 *       network devices and files of their own choosing, and the identity
 *       says what that user chose: trust it no more than that user.
 *       Rootless containers set it.
 *   KELVO_KIND_SYSCALL_FILTER  a seccomp filter (or seccomp's strict mode)
 *       is in force, as /proc/self/status on that proved procfs says, or
 *       that cannot be told. A filter that answers a system call with "no
 *       such file" hides a fact in a way no read can tell from absence; a
 *       filter answering any other error fails the read instead
 *       (KELVO_E_QUERY_FAILED). Most container engines install one.
 *
 * A signal that could not be read (a WMI query refused, a file that is
 * there but failed to read) gives KELVO_E_QUERY_FAILED, never a guess.
 *
 * ---- When memory runs out ----
 *
 * The sized functions never let an exception out: they give
 * KELVO_E_OUT_OF_MEMORY, with nothing written and COM on the thread as it
 * was, in the first call of a process as in any other.
 *
 * GetHardwareID, GetHardwareIDA, GetHardwareIDAEx and GetMacID keep the
 * ways of the MFC-style string class they are built on, as far as the
 * platform lets an exception reach the caller (see Exceptions). On Linux,
 * when the string class cannot have memory, its exception (CMemoryException,
 * a std::bad_alloc) passes out of the function to its caller, as an
 * MFC-style C++ host expects; COM on the thread is then as it was and no
 * char* output is written (GetHardwareID may have changed its strings
 * already). On Windows no exception leaves Kelvo.dll: the function returns
 * 0 instead, with COM as it was, no char* output written and the caller's
 * strings untouched. Where WMI itself runs out of memory, the query counts
 * as one WMI refused, and its text stays as it was (empty, in the functions
 * with char* outputs).
 * A C host cannot catch an exception: it should call the sized functions.
 *
 * ---- The fingerprint ----
 *
 * KelvoGetFingerprint (ordinal 11) gives this machine's fingerprint for one
 * application: a text of keyed hashes that shows no identifier, that the
 * same key on the same machine always gives, and in which another key gives
 * unrelated hashes, so two applications' records cannot be linked. The key
 * is the application's own, 1 to KELVO_FINGERPRINT_KEY_MAX (1,024) bytes of
 * any value; whoever has it can test a guessed identifier against the text.
 *
 * A fingerprint has up to five parts, each read through WMI (on Linux,
 * Kelvo's layer) as the identifiers above are:
 *
 *   m  MAC        each address of the MAC list (GetMacID's text split at
 *                 ";;;"), each a value of its own
 *   p  processor  ProcessorId of Win32_Processor: the 16 hexadecimal digits,
 *                 not encoded
 *   d  disk       PNPDeviceID of Win32_DiskDrive, not encoded
 *   s  system     UUID of Win32_ComputerSystemProduct (on Linux the DMI
 *                 product_uuid, which only root may read), trimmed, in upper
 *                 case
 *   o  OS         the OS's machine id: MachineGuid under
 *                 HKLM\SOFTWARE\Microsoft\Cryptography in the 64-bit view of
 *                 the registry; on Linux /etc/machine-id, else
 *                 /var/lib/dbus/machine-id; trimmed, in lower case
 *
 * A part without a value is absent. So are, on purpose, a system UUID that
 * is not 8-4-4-4-12 hexadecimal digits or is one that many machines share
 * (all zeros, all F, 03000200-0400-0500-0006-000700080009), and an OS id
 * that is neither 32 hexadecimal digits nor 8-4-4-4-12.
 *
 * The hash of a value v of the part tagged t is the first 16 bytes of
 * HMAC-SHA-256 under the key over the bytes of t, one zero byte and the bytes
 * of v, in Base64url without padding (RFC 4648, section 5): 22 characters.
 * The text is "kelvo1", then each present part in the order m, p, d, s, o as
 * ";", its tag, "=" and its hashes, the MAC hashes distinct, in byte order
 * and joined by ",":
 *
 *   kelvo1;m=nw5cFhYlD0SWI_NskECb3w;p=qg9eaD7XKxitZzvI2jAMtQ;d=DG1mLQN_5PYc0pRvMUHlaw;o=MGdFxEh4LBsWpUiUBRLi0g
 *
 * and "kelvo1" alone when no part is present. With the zero byte it takes at
 * most KELVO_FINGERPRINT_SIZE(n) bytes for n qualifying adapters.
 * KelvoGetFingerprint follows the size convention, the deadline and the
 * results of the sized functions, with more reasons for some: a key that is
 * null or of another size gives KELVO_E_INVALID_ARGUMENT; a part that could
 * not be read (a query WMI refused or broke off, a registry read that
 * failed) KELVO_E_QUERY_FAILED, never a fingerprint without the part; and
 * hashes that Windows' CNG refused to compute KELVO_E_HASH_FAILED (on
 * Linux the hashes are nettle's, which cannot fail once memory is had).
 *
 * KelvoCompareFingerprints (ordinal 12) tells whether a stored fingerprint
 * and the current one are of the same machine. It reads no machine and
 * opens no WMI connection, so it may be called on any thread at any time. It
 * sets *pfPresent to the KELVO_PART_ bits of the parts present in both texts
 * and *pfMatched to those among them that match: the MAC part when the two
 * lists share a hash, any other part when its hashes are equal. The texts
 * must have been made with the same key; with another key nothing matches.
 *
 * MAC, disk, system and OS identify a machine; the processor ID, a model
 * code, only confirms. *pbSameMachine is 1 when
 *   - at least two identifying parts match; or
 *   - exactly one identifying part is present in both, it matches, and the
 *     processor part is present in both and matches;
 * and 0 otherwise. So one adapter, the disk or the OS may change alone;
 * machines of one processor model and one disk model are told apart; a
 * machine whose disk and OS were both replaced is recognised only by its
 * system UUID. For a stored fingerprint with every part:
 *
 *   what changed                        matched        same machine
 *   nothing                             m p d s o      1
 *   an adapter replaced, added, or      m p d s o      1 (one address
 *     taken by a bridge                                   still shared)
 *   every adapter replaced              p d s o        1
 *   the disk swapped                    m p s o        1
 *   the OS reinstalled                  m p d s        1
 *   the disk and the OS replaced        m p s          1
 *   ... on a machine without system     m p            0
 *     UUID (s absent)
 *   identical hardware elsewhere        p d            0
 *   a clone: the OS image copied to     p d o          1
 *     identical (virtual) hardware
 *   another key                         (none)         0
 *   only m and p present, both match    m p            1
 *   only m present, it matches          m              0
 *   no part present (two "kelvo1")      (none)         0
 *
 * KELVO_OK, or KELVO_E_INVALID_ARGUMENT when a pointer is null or either
 * text is not one this format makes: another version prefix, an unknown,
 * repeated or misplaced tag, a hash that is not 22 Base64url characters as
 * 16 bytes give them, a part with no hash, MAC hashes out of byte order or
 * repeated, more than one hash in another part, a separator at the end, or
 * anything else in the text. On every result but KELVO_OK the outputs are
 * untouched.
 *
 * ---- Exceptions ----
 *
 * No function here throws to a C host, and none but GetHardwareID,
 * GetHardwareIDA, GetHardwareIDAEx, GetMacID and CString's members throws
 * to any host: the others report memory running out as
 * KELVO_E_OUT_OF_MEMORY. What a C++ host can catch:
 *
 *   - Windows, x86 and x64 alike: nothing from the functions. Every module
 *     (Kelvo.dll, kelvomfc.dll, the host) carries its own copy of the
 *     compiler's runtime, and an exception thrown under one copy is not
 *     caught soundly under another: on x86, whose DWARF unwinder knows only
 *     its own module's frames, the process ends in std::terminate; on x64
 *     the handler is reached, but the host's runtime then counts -1
 *     exceptions in flight. So no exception leaves Kelvo.dll or
 *     kelvomfc.dll: GetHardwareID, GetHardwareIDA, GetHardwareIDAEx and
 *     GetMacID return 0, with nothing written, when memory runs out. A host
 *     needs none of the compiler's runtime DLLs for Kelvo; a mingw-w64 C++
 *     host built the default way needs its own.
 *   - Linux: every module shares the system's C++ runtime, and those four
 *     let the string class's CMemoryException (a std::bad_alloc) pass to the
 *     caller, with nothing written.
 *   - Both: CString's own members throw CMemoryException when memory runs
 *     out and CInvalidArgException (a std::invalid_argument) for a bad index.
 *     The header's inline code throws them, in the host's own module, so the
 *     host catches them with whichever runtime it links, static or shared.
 *
 * ---- Version and result texts ----
 *
 * KelvoVersion (ordinal 8) gives the version of the library the host runs
 * with, which may be newer than KELVO_VERSION_STRING of the headers the host
 * was compiled with; KelvoResultText (ordinal 9) a short English text for a
 * result, for a person to read: a program compares the numbers.
 */
#ifndef KELVO_H
#define KELVO_H

/* KELVO_VERSION_MAJOR, _MINOR, _PATCH, _TWEAK and KELVO_VERSION_STRING: the
   version of these headers. */
#include "kelvo/version.h"

/* This header brings the host nothing but its own KELVO_ names and the
   functions below: no Windows header and no type of Windows' or COM's, so a
   host may have names such as DWORD or BOOL of its own, and include
   <windows.h> after it as it likes. In C++ it also brings CString (see the
   end). */
#if defined(_WIN32)
#if defined(KELVO_BUILDING)
#define KELVO_API
#else
#define KELVO_API __declspec(dllimport)
#endif
#define KELVO_CALL __cdecl
/* unsigned long is the type of Windows' DWORD, so a DWORD may be passed. */
typedef unsigned long KELVO_SIZE;
#else
#include <stdint.h>
#define KELVO_API __attribute__((visibility("default")))
#define KELVO_CALL
typedef uint32_t KELVO_SIZE;
#endif

/* The longest texts, in bytes with the terminating zero (see Sizes). */
#define KELVO_MAC_SIZE 18
#define KELVO_MAC_LIST_SIZE(n) ((n) > 0 ? 20 * (n) - 2 : 1)
#define KELVO_PROCESSOR_ID_SIZE 25
#define KELVO_DISK_ID_SIZE 272
/* Either text of KelvoGetMachineKind ("container-other" and its zero). */
#define KELVO_KIND_SIZE 16

/* KelvoGetMachineKind's flags. */
#define KELVO_KIND_USER_NAMESPACE 1u
#define KELVO_KIND_SYSCALL_FILTER 2u

/* How long a sized function may wait for WMI in all, in milliseconds. */
#define KELVO_DEADLINE_MS 120000

/* The results of the sized functions. */
#define KELVO_OK 0
/* COM could not be initialised on the thread, or WMI's root\cimv2 namespace
   could not be reached (the service is missing, access was denied). */
#define KELVO_E_NO_CONNECTION 1
/* A text does not fit its buffer; the sizes say what each needs. */
#define KELVO_E_BUFFER_TOO_SMALL 2
/* A size pointer is null, or a buffer is null while its size is not 0. */
#define KELVO_E_INVALID_ARGUMENT 3
/* WMI did not answer within KELVO_DEADLINE_MS. */
#define KELVO_E_TIMEOUT 4
/* Memory ran out during the call. */
#define KELVO_E_OUT_OF_MEMORY 5
/* WMI refused or failed a query the call needs (on Linux: a fact of the
   machine could not be read, as when the process has no file descriptor
   left or a filter refuses a system call), or the registry could not be
   read. No text is given, since a missing fact would make it another
   machine's; calling again once the cause is gone gives the identity. */
#define KELVO_E_QUERY_FAILED 6
/* The platform's cryptography could not compute the fingerprint's hashes. */
#define KELVO_E_HASH_FAILED 7
/* The library failed in a way it names no closer (an exception it did not
   expect inside it): a fault of Kelvo's, to be reported. Nothing was
   written. */
#define KELVO_E_INTERNAL 8
/* KelvoCompareFingerprints: a text is not a fingerprint of this format. */
#define KELVO_E_NOT_A_FINGERPRINT 9
/* KelvoCompareFingerprints: two fingerprints made under different keys. */
#define KELVO_E_KEY_MISMATCH 10

/* The shortest and the longest key of KelvoGetFingerprint, in bytes. */
#define KELVO_FINGERPRINT_KEY_MIN 16
#define KELVO_FINGERPRINT_KEY_MAX 1024
/* The longest fingerprint of a machine with n qualifying adapters, in bytes
   with the terminating zero: "kelvo1" (6), ";m=" and the MAC hashes with a
   "," between two (23n + 2), 25 for each other part, and the zero. */
#define KELVO_FINGERPRINT_SIZE(n) (23 * (n) + 141)

/* The parts of a fingerprint, as KelvoCompareFingerprints reports them. */
#define KELVO_PART_MAC 1u
#define KELVO_PART_PROCESSOR 2u
#define KELVO_PART_DISK 4u
#define KELVO_PART_SYSTEM 8u
#define KELVO_PART_OS 16u
#define KELVO_PART_LOCAL_MAC 32u

/* KelvoCompareFingerprints' verdicts. */
#define KELVO_VERDICT_OTHER 0
#define KELVO_VERDICT_SAME 1
#define KELVO_VERDICT_UNSURE 2

#ifdef __cplusplus
extern "C" {
#endif

/* The MAC text of the first qualifying adapter, the processor ID and the disk
   ID, into the caller's buffers. 1, or 0 with nothing written. */
KELVO_API int KELVO_CALL GetHardwareIDA(char* pszMac, char* pszProcessorID, char* pszDiskDriveID);

/* As GetHardwareIDA, with the MAC list of every qualifying adapter in the
   first buffer. */
KELVO_API int KELVO_CALL GetHardwareIDAEx(char* pszMacList, char* pszProcessorID, char* pszDiskDriveID);

/* The MAC list of every qualifying adapter. 1, or 0 with nothing written. */
KELVO_API int KELVO_CALL GetMacID(char* pszMacList);

/* GetHardwareIDA's texts into sized buffers; a KELVO_ result. */
KELVO_API int KELVO_CALL GetHardwareIDABuf(char* pszMac, KELVO_SIZE* pcbMac, char* pszProcessorID,
                                           KELVO_SIZE* pcbProcessorID, char* pszDiskDriveID,
                                           KELVO_SIZE* pcbDiskDriveID);

/* GetHardwareIDAEx's texts into sized buffers; a KELVO_ result. */
KELVO_API int KELVO_CALL GetHardwareIDAExBuf(char* pszMacList, KELVO_SIZE* pcbMacList, char* pszProcessorID,
                                             KELVO_SIZE* pcbProcessorID, char* pszDiskDriveID,
                                             KELVO_SIZE* pcbDiskDriveID);

/* GetMacID's text into a sized buffer; a KELVO_ result. */
KELVO_API int KELVO_CALL GetMacIDBuf(char* pszMacList, KELVO_SIZE* pcbMacList);

/* The version of the library itself, "1.0.4.59": KELVO_VERSION_STRING of
   the headers it was built with, which may be other than those the host was
   compiled with. A constant text, never null; the caller does not free it. */
KELVO_API const char* KELVO_CALL KelvoVersion(void);

/* A short constant English text, without a line feed, for each KELVO_
   result ("the texts were written" for KELVO_OK), and "unknown result" for
   any other value. Never null; the caller does not free it. */
KELVO_API const char* KELVO_CALL KelvoResultText(int nResult);

/* The virtual machine's and the container's identifiers into sized buffers
   (see The machine kind), and the flags; a KELVO_ result. */
KELVO_API int KELVO_CALL KelvoGetMachineKind(char* pszVirtualMachine, KELVO_SIZE* pcbVirtualMachine,
                                             char* pszContainer, KELVO_SIZE* pcbContainer, unsigned* pfFlags);

/* This machine's fingerprint under the cbKey bytes of the key at pKey, into a
   sized buffer; a KELVO_ result. */
KELVO_API int KELVO_CALL KelvoGetFingerprint(const void* pKey, KELVO_SIZE cbKey, char* pszFingerprint,
                                             KELVO_SIZE* pcbFingerprint);

/* Which parts of two fingerprints match, and whether by the rule above they
   are of the same machine; a KELVO_ result. */
KELVO_API int KELVO_CALL KelvoCompareFingerprints(const char* pszStored, const char* pszCurrent,
                                                  unsigned* pfPresent, unsigned* pfMatched, int* pVerdict);

#ifdef __cplusplus
}  /* extern "C" */
#endif

/* For C++ hosts built by GCC or clang (on Windows, mingw-w64's), which share
   the C++ ABI of Kelvo's MFC-style layer (kelvomfc): the three texts into the
   caller's CString objects (Kelvo's string class, from the same shared
   library the host links). 1, or 0 with the strings untouched. The strings
   are not emptied first: a value that WMI does not give leaves the caller's
   text, and the processor and disk texts are then encoded as they stand.
   Hosts built by MSVC use the C functions above. CString is Kelvo's own
   (kelvo_mfc::CString) and lives in kelvo/afx_string.h beside this header;
   link kelvomfc for it (Kelvo::kelvo in CMake does, and pkg-config's
   kelvo++). */
#if defined(__cplusplus) && !defined(_MSC_VER)
#include "kelvo/afx_string.h"

extern "C" KELVO_API int KELVO_CALL GetHardwareID(CString& strMac, CString& strProcessorID, CString& strDiskDriveID);
#endif

#endif /* KELVO_H */
