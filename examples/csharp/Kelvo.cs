// Kelvo.cs: a small binding of Kelvo's sized functions for .NET and mono.
// Add it to a project beside the native library: on Windows "kelvo" finds
// Kelvo.dll (with kelvomfc.dll beside it), on Linux libkelvo.so. The texts
// come back as strings; a result other than KELVO_OK throws a KelvoException
// named for it.
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Kelvo
{
    // The results of kelvo.h's sized functions.
    public enum KelvoResult
    {
        Ok = 0,
        NoConnection = 1,
        BufferTooSmall = 2,
        InvalidArgument = 3,
        Timeout = 4,
        OutOfMemory = 5,
        QueryFailed = 6,
        HashFailed = 7,
        Internal = 8,
        NotAFingerprint = 9,
        KeyMismatch = 10,
    }

    // A sized function's result other than KELVO_OK; Message starts with the
    // result's name in kelvo.h, such as "KELVO_E_NO_CONNECTION".
    public class KelvoException : Exception
    {
        public KelvoException(int result) : base(Describe(result))
        {
            Result = result;
        }

        // kelvo.h's number of the result (a KelvoResult unless the library
        // is newer than this binding).
        public int Result { get; }

        // "KELVO_E_TIMEOUT", or "KELVO result 11" for a result this binding
        // does not know.
        public string ResultName
        {
            get { return NameOf(Result); }
        }

        static string NameOf(int result)
        {
            switch ((KelvoResult)result)
            {
                case KelvoResult.NoConnection: return "KELVO_E_NO_CONNECTION";
                case KelvoResult.BufferTooSmall: return "KELVO_E_BUFFER_TOO_SMALL";
                case KelvoResult.InvalidArgument: return "KELVO_E_INVALID_ARGUMENT";
                case KelvoResult.Timeout: return "KELVO_E_TIMEOUT";
                case KelvoResult.OutOfMemory: return "KELVO_E_OUT_OF_MEMORY";
                case KelvoResult.QueryFailed: return "KELVO_E_QUERY_FAILED";
                case KelvoResult.HashFailed: return "KELVO_E_HASH_FAILED";
                case KelvoResult.Internal: return "KELVO_E_INTERNAL";
                case KelvoResult.NotAFingerprint: return "KELVO_E_NOT_A_FINGERPRINT";
                case KelvoResult.KeyMismatch: return "KELVO_E_KEY_MISMATCH";
                default: return "KELVO result " + result;
            }
        }

        static string Describe(int result)
        {
            switch ((KelvoResult)result)
            {
                case KelvoResult.NoConnection: return NameOf(result) + ": no WMI connection could be opened";
                case KelvoResult.BufferTooSmall: return NameOf(result) + ": the identity kept growing";
                case KelvoResult.InvalidArgument: return NameOf(result) + ": the library refused its arguments";
                case KelvoResult.Timeout: return NameOf(result) + ": WMI did not answer in time";
                case KelvoResult.OutOfMemory: return NameOf(result) + ": memory ran out";
                case KelvoResult.QueryFailed: return NameOf(result) + ": a fact of the machine could not be read";
                case KelvoResult.HashFailed: return NameOf(result) + ": the platform's cryptography failed";
                case KelvoResult.Internal: return NameOf(result) + ": the library failed unexpectedly";
                case KelvoResult.NotAFingerprint: return NameOf(result) + ": a text is not a fingerprint";
                case KelvoResult.KeyMismatch: return NameOf(result) + ": the fingerprints were made under different keys";
                default: return NameOf(result) + ": a result this binding does not know";
            }
        }
    }

    // The machine's identity: the MAC text, the processor ID and the disk ID.
    public sealed class HardwareIdentity
    {
        internal HardwareIdentity(string mac, string processorId, string diskDriveId)
        {
            Mac = mac;
            ProcessorId = processorId;
            DiskDriveId = diskDriveId;
        }

        // One MAC address, or from GetHardwareIdOfAllAdapters every
        // qualifying one joined by ";;;"; empty when none qualifies.
        public string Mac { get; }
        // The processor ID in Kelvo's Base64 (lines broken by '\n').
        public string ProcessorId { get; }
        // The disk ID in Kelvo's Base64 (lines broken by '\n').
        public string DiskDriveId { get; }
    }

    // Where the identity comes from: systemd-detect-virt's identifiers of
    // the virtual machine and the container ("kvm", "docker", "none", ...),
    // whether the process may run in a user namespace of its own, whose
    // user may have chosen what the identity shows, and whether a system call
    // filter may have hidden a fact.
    public sealed class MachineKind
    {
        internal MachineKind(string virtualMachine, string container, bool userNamespace, bool syscallFilter)
        {
            VirtualMachine = virtualMachine;
            Container = container;
            UserNamespace = userNamespace;
            SyscallFilter = syscallFilter;
        }

        public string VirtualMachine { get; }
        public string Container { get; }
        public bool UserNamespace { get; }
        public bool SyscallFilter { get; }
    }

    public static class KelvoLibrary
    {
        // "kelvo": Kelvo.dll on Windows, libkelvo.so on Linux.
        const string Library = "kelvo";

        // The machine may change between two calls (an adapter comes up), so
        // a sized function is called again while it says the texts grew.
        const int MaxCalls = 5;

        // KELVO_SIZE is 32 bits on every platform (DWORD, uint32_t).
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        static extern int GetHardwareIDABuf(byte[] mac, ref uint cbMac, byte[] processorId, ref uint cbProcessorId,
                                            byte[] diskDriveId, ref uint cbDiskDriveId);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        static extern int GetHardwareIDAExBuf(byte[] macList, ref uint cbMacList, byte[] processorId,
                                              ref uint cbProcessorId, byte[] diskDriveId, ref uint cbDiskDriveId);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        static extern int GetMacIDBuf(byte[] macList, ref uint cbMacList);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        static extern int KelvoGetMachineKind(byte[] virtualMachine, ref uint cbVirtualMachine, byte[] container,
                                              ref uint cbContainer, out uint flags);

        // KELVO_KIND_SIZE: either identifier of KelvoGetMachineKind fits.
        const uint KindSize = 16;
        // KELVO_KIND_USER_NAMESPACE, KELVO_KIND_SYSCALL_FILTER.
        const uint KindUserNamespace = 1;
        const uint KindSyscallFilter = 2;

        // GetHardwareIDABuf: the first qualifying adapter's MAC address.
        public static HardwareIdentity GetHardwareId()
        {
            return ThreeTexts(GetHardwareIDABuf);
        }

        // GetHardwareIDAExBuf: every qualifying adapter's MAC address.
        public static HardwareIdentity GetHardwareIdOfAllAdapters()
        {
            return ThreeTexts(GetHardwareIDAExBuf);
        }

        // GetMacIDBuf: every qualifying adapter's MAC address, joined by ";;;".
        public static string GetMacList()
        {
            byte[] buffer = null;
            uint size = 0;
            for (int call = 0; call < MaxCalls; ++call)
            {
                int result = GetMacIDBuf(buffer, ref size);
                if (result == (int)KelvoResult.Ok) return Text(buffer, size);
                if (result != (int)KelvoResult.BufferTooSmall) throw new KelvoException(result);
                buffer = new byte[size];
            }
            throw new KelvoException((int)KelvoResult.BufferTooSmall);
        }

        // KelvoGetMachineKind: the virtual machine and the container.
        public static MachineKind GetMachineKind()
        {
            byte[] virtualMachine = new byte[KindSize], container = new byte[KindSize];
            uint cbVirtualMachine = KindSize, cbContainer = KindSize;
            uint flags;
            int result = KelvoGetMachineKind(virtualMachine, ref cbVirtualMachine, container, ref cbContainer, out flags);
            if (result != (int)KelvoResult.Ok) throw new KelvoException(result);
            return new MachineKind(Text(virtualMachine, cbVirtualMachine), Text(container, cbContainer),
                                   (flags & KindUserNamespace) != 0, (flags & KindSyscallFilter) != 0);
        }

        delegate int SizedThreeTexts(byte[] a, ref uint cbA, byte[] b, ref uint cbB, byte[] c, ref uint cbC);

        // Null buffers with sizes of 0 ask for the sizes; buffers of those
        // sizes then take the texts.
        static HardwareIdentity ThreeTexts(SizedThreeTexts function)
        {
            byte[] a = null, b = null, c = null;
            uint cbA = 0, cbB = 0, cbC = 0;
            for (int call = 0; call < MaxCalls; ++call)
            {
                int result = function(a, ref cbA, b, ref cbB, c, ref cbC);
                if (result == (int)KelvoResult.Ok) return new HardwareIdentity(Text(a, cbA), Text(b, cbB), Text(c, cbC));
                if (result != (int)KelvoResult.BufferTooSmall) throw new KelvoException(result);
                // Each size holds the bytes its text needs, zero byte included.
                a = new byte[cbA];
                b = new byte[cbB];
                c = new byte[cbC];
            }
            throw new KelvoException((int)KelvoResult.BufferTooSmall);
        }

        // On KELVO_OK each size holds its text's length, without the zero
        // byte. The texts are ASCII (hexadecimal digits, ':', Base64).
        static string Text(byte[] buffer, uint length)
        {
            return length == 0 ? string.Empty : Encoding.ASCII.GetString(buffer, 0, (int)length);
        }
    }
}
