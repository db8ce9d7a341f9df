/*
 * kelvo.h: which machine is this?
 *
 * Kelvo reads the identity of the local machine through WMI (on Linux,
 * through Kelvo's own WMI layer, which answers from the machine itself:
 * sysfs, procfs, the network interfaces, CPUID) and hands it to the caller
 * as text. Each function is documented at its prototype below; what they
 * share is here.
 *
 * ---- The identifiers ----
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
 * its adapter type 0 (Ethernet 802.3). On Linux the qualifying adapters are
 * a set that existed at one instant, however fast adapters come and go.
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
 * ---- The sized protocol ----
 *
 * The functions with KELVO_SIZE arguments (all but the first four and the
 * two constant texts) return a KELVO_ result and write texts by the
 * convention of Windows' GetComputerNameA:
 *
 *   - on entry, each *pcb... is the capacity of its buffer in bytes;
 *   - on KELVO_OK every text and its terminating zero were written, and each
 *     size holds the length of its text, without the zero byte;
 *   - when any text does not fit, nothing is written to any buffer, every
 *     size holds the bytes its text needs with the zero byte, and the result
 *     is KELVO_E_BUFFER_TOO_SMALL. So null buffers with sizes of 0 ask for
 *     the sizes (a second call may find the machine changed: loop while the
 *     result says so);
 *   - on every other result no output is written and the sizes stay as they
 *     were; a null size pointer, or a null buffer with a size other than 0,
 *     is KELVO_E_INVALID_ARGUMENT.
 *
 * They wait for WMI at most KELVO_DEADLINE_MS milliseconds in all, from the
 * call's start to its return (WMI's own bound on connecting is the same two
 * minutes); past it they give KELVO_E_TIMEOUT. On Linux a reading of the
 * machine that has to start again (the adapters changed while they were
 * read) ends at the deadline too. The deadline cannot cut short a read that
 * the system itself has not finished: Kelvo's Linux layer reads sysfs and
 * procfs, which the kernel answers from memory, and a disk's SCSI VPD pages
 * only of a SATA, SAS or USB disk that gives its serial or model no other
 * way.
 *
 * No function lets an exception out to a C host; none but the four
 * originals lets one out to any host (see GetHardwareIDA).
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
 * the four originals return 0 there and write nothing; the sized functions
 * serve it in that apartment and leave it in it. Kelvo starts no thread of
 * its own.
 *
 * ---- Names ----
 *
 * This header brings the host nothing but its own KELVO_ names and the
 * functions below: no Windows header and no type of Windows' or COM's, so a
 * host may have names such as DWORD, BOOL or CString of its own, and include
 * <windows.h> after it as it likes. C++ hosts built by GCC or clang that
 * want GetHardwareID and Kelvo's CString include <kelvo/cstring.h> instead.
 */
#ifndef KELVO_H
#define KELVO_H

/* KELVO_VERSION_MAJOR, _MINOR, _PATCH, _TWEAK, KELVO_VERSION_STRING and
   KELVO_VERSION_NUMBER: the version of these headers. */
#include "kelvo/version.h"

#if defined(_WIN32)
#if defined(KELVO_BUILDING)
#define KELVO_API
#else
#define KELVO_API __declspec(dllimport)
#endif
#define KELVO_CALL __cdecl
/* 32 bits on every platform: unsigned long is the type of Windows' DWORD, so
   a DWORD may be passed; uint32_t elsewhere. */
typedef unsigned long KELVO_SIZE;
#else
#include <stdint.h>
#define KELVO_API __attribute__((visibility("default")))
#define KELVO_CALL
typedef uint32_t KELVO_SIZE;
#endif

/* The longest texts, in bytes with the terminating zero, as Windows and
   Kelvo's Linux layer report the identifiers. Each macro takes its argument
   once. The number of qualifying adapters has no bound (a host with virtual
   networks may have many): the sized functions say how much each text
   needs; prefer them. */
#define KELVO_MAC_SIZE 18                       /* one MAC address (17 characters) */
#define KELVO_MAC_LIST_SIZE(n) (20 * (n) + 1)   /* the MAC list of n adapters: 17 each, 3 between two */
#define KELVO_PROCESSOR_ID_SIZE 25              /* 16 hexadecimal digits give 24 Base64 characters */
#define KELVO_DISK_ID_SIZE 272                  /* 199 characters give 268 Base64 characters, 3 line feeds */
#define KELVO_KIND_SIZE 16                      /* either text of KelvoGetMachineKind ("container-other") */

/* How long a sized function may wait for WMI in all, in milliseconds. */
#define KELVO_DEADLINE_MS 120000

/* The results of the sized functions, and their texts (KelvoResultText). */
#define KELVO_OK 0
/* COM could not be initialised on the thread, or WMI's root\cimv2 namespace
   could not be reached (the service is missing, access was denied). */
#define KELVO_E_NO_CONNECTION 1
/* A text does not fit its buffer; the sizes say what each needs. */
#define KELVO_E_BUFFER_TOO_SMALL 2
/* A pointer the call needs is null, a buffer is null while its size is not
   0, or a key is not of KelvoGetFingerprint's sizes. */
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
/* Windows' CNG refused to compute the fingerprint's hashes. */
#define KELVO_E_HASH_FAILED 7
/* The library failed in a way it names no closer (an exception it did not
   expect inside it): a fault of Kelvo's, to be reported. */
#define KELVO_E_INTERNAL 8
/* KelvoCompareFingerprints: a text is not a fingerprint of this format. */
#define KELVO_E_NOT_A_FINGERPRINT 9
/* KelvoCompareFingerprints: two fingerprints made under different keys. */
#define KELVO_E_KEY_MISMATCH 10

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The four originals (ordinals 2 to 4; GetHardwareID, ordinal 1, is in
   <kelvo/cstring.h>) ----

   GetHardwareIDA writes the MAC text of the first qualifying adapter, the
   processor ID and the disk ID into the caller's buffers, each with its
   terminating zero. The buffers carry no size: each must hold its whole
   text (KELVO_MAC_SIZE, KELVO_PROCESSOR_ID_SIZE, KELVO_DISK_ID_SIZE).
   Returns 1 when the WMI connection opened and the texts were written, 0
   when it could not be opened, with nothing written; a null pointer gives 0
   at once, with COM untouched. It waits for WMI as long as WMI takes. A
   query WMI refuses leaves its text empty, and the call still gives 1.

   When memory runs out: on Linux the MFC-style string class's exception
   (CMemoryException, a std::bad_alloc) passes out to the caller, as an
   MFC-style C++ host expects, with COM on the thread as it was and nothing
   written; on Windows no exception leaves Kelvo.dll (every module carries
   its own copy of the compiler's runtime, and on x86 the process would end)
   and the function returns 0 instead, with nothing written. Any other
   exception gives 0 on both. A C host cannot catch an exception: it should
   call the sized functions. */
KELVO_API int KELVO_CALL GetHardwareIDA(char* pszMac, char* pszProcessorID, char* pszDiskDriveID);

/* As GetHardwareIDA, with the MAC list of every qualifying adapter in the
   first buffer, which must hold KELVO_MAC_LIST_SIZE(n) bytes for n adapters:
   n has no bound, so prefer GetHardwareIDAExBuf. */
KELVO_API int KELVO_CALL GetHardwareIDAEx(char* pszMacList, char* pszProcessorID, char* pszDiskDriveID);

/* The MAC list of every qualifying adapter, as GetHardwareIDAEx gives it; 1,
   or 0 with nothing written. Prefer GetMacIDBuf. */
KELVO_API int KELVO_CALL GetMacID(char* pszMacList);

/* ---- The sized functions (ordinals 5 to 7) ----

   GetHardwareIDA's, GetHardwareIDAEx's and GetMacID's texts into buffers of
   the sizes the caller states, by the sized protocol above; a KELVO_
   result. */
KELVO_API int KELVO_CALL GetHardwareIDABuf(char* pszMac, KELVO_SIZE* pcbMac, char* pszProcessorID,
                                           KELVO_SIZE* pcbProcessorID, char* pszDiskDriveID,
                                           KELVO_SIZE* pcbDiskDriveID);
KELVO_API int KELVO_CALL GetHardwareIDAExBuf(char* pszMacList, KELVO_SIZE* pcbMacList, char* pszProcessorID,
                                             KELVO_SIZE* pcbProcessorID, char* pszDiskDriveID,
                                             KELVO_SIZE* pcbDiskDriveID);
KELVO_API int KELVO_CALL GetMacIDBuf(char* pszMacList, KELVO_SIZE* pcbMacList);

/* ---- Version and result texts (ordinals 8 and 9) ---- */

/* The version of the library itself: KELVO_VERSION_STRING of the headers it
   was built with, which may be newer than those the host was compiled with.
   A constant text, never null; the caller does not free it. Any thread. */
KELVO_API const char* KELVO_CALL KelvoVersion(void);

/* A short constant English text, without a line feed, for each KELVO_
   result ("the texts were written" for KELVO_OK), and "unknown result" for
   any other value: for a person to read; a program compares the numbers.
   Never null; the caller does not free it. Any thread. */
KELVO_API const char* KELVO_CALL KelvoResultText(int nResult);

/* ---- The machine kind (ordinal 10) ---- */

/* KelvoGetMachineKind's flags. */
#define KELVO_KIND_USER_NAMESPACE 1u
#define KELVO_KIND_SYSCALL_FILTER 2u

/* Where the identity comes from: the virtual machine and the container the
   process runs in, each one identifier into a sized buffer (KELVO_KIND_SIZE
   holds either), by the sized protocol; and flags into *pfFlags, written on
   KELVO_OK alone. A null pfFlags is KELVO_E_INVALID_ARGUMENT. A virtual
   machine's image is cloned with its identity; a container's adapters are
   made anew at every start, and its image is shared with every other
   container of it. Both kinds at once are normal (a container on a cloud's
   virtual machine) and both are reported.

     virtual machine   "none", "kvm", "qemu", "amazon", "bochs", "xen",
                       "vmware", "microsoft", "oracle", "parallels", "bhyve",
                       "qnx", "acrn", "powervm", "apple", "google", or
                       "vm-other" for a hypervisor of no listed kind
     container         "none", "openvz", "lxc", "lxc-libvirt",
                       "systemd-nspawn", "docker", "podman", "rkt", "wsl",
                       "proot", "pouch", or "container-other"

   These are the identifiers systemd-detect-virt prints, and on Linux the
   decision follows its order: containers from their managers' files (and
   pid 1's environment where it can be read), then the virtual machine from
   the firmware's strings, CPUID, Xen's and the hypervisor's files and the
   device tree. On Windows CPUID and the firmware's strings through WMI
   decide the virtual machine; a Windows host with Hyper-V or
   virtualisation-based security on (the root partition) is "none". A
   Windows container (its cexecsvc service) is "container-other".

   The flags (on Windows 0):

     KELVO_KIND_USER_NAMESPACE  the process may run in a Linux user namespace
         other than the machine's first one. It is clear only where Kelvo
         proved the first one: /proc is procfs, /proc/self/ns/user opens onto
         nsfs with the kernel's fixed inode of the first user namespace, and
         (on Linux 5.8 and later, which tells the mount of a file) nothing is
         mounted over that file. Anything else, an error included, sets it.
         In another user namespace a user without rights can mount a sysfs,
         network devices and files of their own choosing, and the identity
         says what that user chose: trust it no more than that user.
         Rootless containers set it.
     KELVO_KIND_SYSCALL_FILTER  a seccomp filter (or seccomp's strict mode)
         is in force, as /proc/self/status on that proved procfs says, or
         that cannot be told. A filter that answers a system call with "no
         such file" hides a fact in a way no read can tell from absence; a
         filter answering any other error fails the read instead
         (KELVO_E_QUERY_FAILED). Most container engines install one.

   A signal that could not be read (a WMI query refused, a file that is
   there but failed to read) gives KELVO_E_QUERY_FAILED, never a guess. */
KELVO_API int KELVO_CALL KelvoGetMachineKind(char* pszVirtualMachine, KELVO_SIZE* pcbVirtualMachine,
                                             char* pszContainer, KELVO_SIZE* pcbContainer, unsigned* pfFlags);

/* ---- The fingerprint (ordinals 11 and 12) ---- */

/* The shortest and the longest key of KelvoGetFingerprint, in bytes. */
#define KELVO_FINGERPRINT_KEY_MIN 16
#define KELVO_FINGERPRINT_KEY_MAX 1024
/* The longest fingerprint of a machine with n qualifying adapters, in bytes
   with the terminating zero: "kelvo2;k=" and its hash (31), ";f=cu" (5),
   ";m=" and ";l=" with the MAC hashes and a "," between two (23n + 4), 25
   for each of the four other parts, and the zero. Takes n once. */
#define KELVO_FINGERPRINT_SIZE(n) (23 * (n) + 141)

/* The parts of a fingerprint, as KelvoCompareFingerprints reports them. */
#define KELVO_PART_MAC 1u         /* m: universally administered MACs */
#define KELVO_PART_PROCESSOR 2u   /* p */
#define KELVO_PART_DISK 4u        /* d: the disk's serial */
#define KELVO_PART_SYSTEM 8u      /* s */
#define KELVO_PART_OS 16u         /* o */
#define KELVO_PART_LOCAL_MAC 32u  /* l: locally administered MACs */

/* KelvoCompareFingerprints' verdicts. */
#define KELVO_VERDICT_OTHER 0
#define KELVO_VERDICT_SAME 1
#define KELVO_VERDICT_UNSURE 2

/* This machine's fingerprint for one application, into a sized buffer by
   the sized protocol: a text of keyed hashes that shows no identifier, that
   the same key on the same machine always gives, and in which another key
   gives unrelated hashes, so two applications' records cannot be linked.
   The key is the application's own: KELVO_FINGERPRINT_KEY_MIN to _MAX bytes
   of any value (make it once from a random source, 32 bytes); anything
   else, or a null key, is KELVO_E_INVALID_ARGUMENT before anything is read.
   Whoever has the key can test a guessed identifier against a text: keep it
   as the application keeps its other secrets.

   The parts, in text order, each read through WMI (on Linux, Kelvo's
   layer) on one connection:

     k  key check   the empty value: it tells texts of other keys apart
     f  flags       not hashed: "c" when the machine kind's container is not
                    "none", "u" when KELVO_KIND_USER_NAMESPACE is set, in
                    that order; present when either applies
     m  universal   each qualifying address whose first octet has bit 1
        MACs        (0x02) clear                                 identifying
     l  local MACs  each qualifying address with that bit set    confirming
     p  processor   ProcessorId, the 16 hexadecimal digits       confirming
     d  disk        SerialNumber of the disk whose PNPDeviceID the identity
                    reads, trimmed, in upper case; absent when empty, one
                    character repeated, or QEMU's default "QM" and 5 digits
                                                                 identifying
     s  system      UUID of Win32_ComputerSystemProduct (on Linux the DMI
                    product_uuid, which only root may read), in upper case;
                    absent when not 8-4-4-4-12 hexadecimal digits, when its
                    32 digits are one or two characters repeated (all 0, all
                    F, FEFE...), or a placeholder firmware writes
                    (03000200-0400-0500-0006-000700080009,
                    03020100-0504-0706-0809-0A0B0C0D0E0F,
                    10000000-0000-8000-0040-000000000000)        identifying
     o  OS          MachineGuid under HKLM\SOFTWARE\Microsoft\Cryptography in
                    the registry's 64-bit view (on Linux /etc/machine-id,
                    else /var/lib/dbus/machine-id), trimmed, in lower case;
                    absent when neither 32 hexadecimal digits nor 8-4-4-4-12
                                        identifying; confirming under flag c

   The hash of a value v of the part tagged t is the first 16 bytes of
   HMAC-SHA-256 under the key over the bytes of t, one zero byte and the
   bytes of v, in Base64url without padding (RFC 4648, section 5): 22
   characters. The text is "kelvo2;k=" and the key check's hash, then ";f="
   and the flags, then each present part in the order above as ";", its tag,
   "=" and its hashes, the MAC hashes distinct, in byte order and joined by
   ",":

     kelvo2;k=ZbvvPr5HOUs7l3FMrZwVEg;f=c;l=u7mBAS7y-l1wYPMayg3BCw;p=W8b-GRcLLV1CMhSc0sGVRQ;d=fCPi5wG0mqG9qGmaoKnZSg;o=Y0JGmwqY5rKCNqqzK2Yq1g

   It takes at most KELVO_FINGERPRINT_SIZE(n) bytes for n qualifying
   adapters. A part that could not be read (a query WMI refused or broke
   off, a registry read that failed) gives KELVO_E_QUERY_FAILED, never a
   fingerprint without the part; hashes that Windows' CNG refused to
   compute give KELVO_E_HASH_FAILED (on Linux the hashes are nettle's, which
   cannot fail once memory is had). Any thread. */
KELVO_API int KELVO_CALL KelvoGetFingerprint(const void* pKey, KELVO_SIZE cbKey, char* pszFingerprint,
                                             KELVO_SIZE* pcbFingerprint);

/* Whether a stored fingerprint and the current one, made with one key, are
   of one machine. Blanks (spaces, tabs, carriage returns, line feeds) around
   either text are taken away first. Sets *pfPresent to the KELVO_PART_ bits
   of the parts present in both, *pfMatched to those among them that match
   (a MAC part when the two lists share a hash, any other part when its
   hashes are equal) and *pVerdict to:

     KELVO_VERDICT_OTHER   when both have the system UUID and it differs: a
                           different mainboard, or a clone given a new UUID;
     KELVO_VERDICT_SAME    otherwise, when at least two identifying parts
                           match and neither text has the flag u;
     KELVO_VERDICT_UNSURE  otherwise, when at least one identifying part
                           matches, or at least two confirming parts do:
                           confirm another way (with the licensing server, or
                           the user), then store the current text;
     KELVO_VERDICT_OTHER   otherwise.

   On KELVO_VERDICT_SAME store the current text in place of the stored one,
   so that changes do not add up until the next one fails. A clone that
   kept its system UUID and its MAC addresses cannot be told from its
   original. Reads no machine and opens no WMI connection: any thread, any
   time.

   KELVO_OK; KELVO_E_INVALID_ARGUMENT for a null pointer;
   KELVO_E_NOT_A_FINGERPRINT when either text is not one this format makes
   (another version, "kelvo1" included; a tag unknown, repeated or out of
   order; a hash that is not 22 Base64url characters as 16 bytes give them;
   MAC hashes out of byte order; flags other than "c", "u", "cu"; anything
   else in the text); KELVO_E_KEY_MISMATCH when both are well formed and
   their key checks differ: the key changed, which is a fault of the host,
   not another machine. On every result but KELVO_OK the outputs are
   untouched. */
KELVO_API int KELVO_CALL KelvoCompareFingerprints(const char* pszStored, const char* pszCurrent,
                                                  unsigned* pfPresent, unsigned* pfMatched, int* pVerdict);

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* KELVO_H */
