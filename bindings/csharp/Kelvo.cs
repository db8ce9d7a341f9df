// Kelvo.cs: Kelvo's binding for .NET and mono, one file to add to a project
// beside the native library: on Windows "kelvo" finds Kelvo.dll (with
// kelvomfc.dll beside it), on Linux libkelvo.so. The identity, the machine
// kind, the fingerprint and its comparison come back as strings, enums and
// records; the size protocol of the sized functions stays inside. A result
// other than KELVO_OK throws a KelvoException whose message is the
// library's own text for it. Every method may be called from any number of
// threads at once.
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Kelvo
{
    // The results of kelvo.h.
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

    // KelvoGetMachineKind's flags (KELVO_KIND_).
    [Flags]
    public enum KindFlags : uint
    {
        None = 0,
        // The process may run in a Linux user namespace other than the
        // machine's first one, whose user may have chosen what the identity
        // shows.
        UserNamespace = 1,
        // A seccomp filter is in force, or that cannot be told: a fact may
        // have been hidden as if it were absent.
        SyscallFilter = 2,
    }

    // The parts of a fingerprint, as Compare reports them (KELVO_PART_).
    [Flags]
    public enum FingerprintParts : uint
    {
        None = 0,
        Mac = 1,          // m: universal MAC addresses
        Processor = 2,    // p
        Disk = 4,         // d: the disk's serial
        System = 8,       // s: the system UUID
        Os = 16,          // o: the OS's machine id
        LocalMac = 32,    // l: locally administered MAC addresses
    }

    // What Compare concludes (KELVO_VERDICT_).
    public enum Verdict
    {
        Other = 0,    // another machine: refuse, or activate again
        Same = 1,     // the same machine: store the current fingerprint again
        Unsure = 2,   // confirm another way (the licence server, the user), then store
    }

    // A result other than KELVO_OK. Message is the result's name in kelvo.h,
    // such as "KELVO_E_KEY_MISMATCH", then the library's text for it.
    public class KelvoException : Exception
    {
        public KelvoException(int result) : this(result, KelvoLibrary.ResultText(result))
        {
        }

        KelvoException(int result, string text) : base(NameOf(result) + ": " + text)
        {
            Result = result;
            Text = text;
        }

        // kelvo.h's number of the result (a KelvoResult unless the library
        // is newer than this binding).
        public int Result { get; }

        // The library's text for the result, for a person to read.
        public string Text { get; }

        // "KELVO_E_TIMEOUT", or "Kelvo result 11" for a result this binding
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
                default: return "Kelvo result " + result;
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

        // One MAC address, or from HardwareIdOfAllAdapters every qualifying
        // one joined by ";;;"; empty when none qualifies.
        public string Mac { get; }
        // The processor ID in Kelvo's Base64 (lines broken by '\n').
        public string ProcessorId { get; }
        // The disk ID in Kelvo's Base64 (lines broken by '\n').
        public string DiskDriveId { get; }
    }

    // Where the identity comes from: systemd-detect-virt's identifiers of
    // the virtual machine and the container ("kvm", "docker", "none", ...),
    // and the flags.
    public sealed class MachineKind
    {
        internal MachineKind(string virtualMachine, string container, KindFlags flags)
        {
            VirtualMachine = virtualMachine;
            Container = container;
            Flags = flags;
        }

        public string VirtualMachine { get; }
        public string Container { get; }
        public KindFlags Flags { get; }
        public bool UserNamespace
        {
            get { return (Flags & KindFlags.UserNamespace) != 0; }
        }
        public bool SyscallFilter
        {
            get { return (Flags & KindFlags.SyscallFilter) != 0; }
        }
    }

    // Compare's answer, a value as a record is: the parts present in both
    // texts, those of them that match, and the verdict.
    public sealed class FingerprintComparison : IEquatable<FingerprintComparison>
    {
        public FingerprintComparison(FingerprintParts present, FingerprintParts matched, Verdict verdict)
        {
            Present = present;
            Matched = matched;
            Verdict = verdict;
        }

        public FingerprintParts Present { get; }
        public FingerprintParts Matched { get; }
        public Verdict Verdict { get; }

        public bool Equals(FingerprintComparison other)
        {
            return other != null && Present == other.Present && Matched == other.Matched && Verdict == other.Verdict;
        }

        public override bool Equals(object other)
        {
            return Equals(other as FingerprintComparison);
        }

        public override int GetHashCode()
        {
            return ((int)Present * 64 + (int)Matched) * 4 + (int)Verdict;
        }

        public override string ToString()
        {
            return "FingerprintComparison { Present = " + Present + ", Matched = " + Matched + ", Verdict = " +
                   Verdict + " }";
        }
    }

    public static class KelvoLibrary
    {
        // "kelvo": Kelvo.dll on Windows, libkelvo.so on Linux.
        const string Library = "kelvo";

        // The machine may change between two calls (an adapter comes up), so
        // a sized function is called again while it says the texts grew.
        internal const int MaxCalls = 5;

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

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        static extern int KelvoGetFingerprint(byte[] key, uint cbKey, byte[] fingerprint, ref uint cbFingerprint);

        // The texts go as zero-terminated bytes of this binding's own making,
        // the same on every runtime.
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        static extern int KelvoCompareFingerprints(byte[] stored, byte[] current, out uint present, out uint matched,
                                                   out int verdict);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, EntryPoint = "KelvoVersion")]
        static extern IntPtr KelvoVersion();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, EntryPoint = "KelvoResultText")]
        static extern IntPtr KelvoResultText(int result);

        // The version of the library loaded, as its KelvoVersion() gives it.
        public static string Version
        {
            get { return Marshal.PtrToStringAnsi(KelvoVersion()); }
        }

        // The library's short English text for a result, for a person to
        // read ("unknown result" for a number it does not know).
        public static string ResultText(int result)
        {
            return Marshal.PtrToStringAnsi(KelvoResultText(result));
        }

        // GetHardwareIDABuf: the first qualifying adapter's MAC address.
        public static HardwareIdentity HardwareId()
        {
            string[] texts = SizedTexts(3, (b, cb) => GetHardwareIDABuf(b[0], ref cb[0], b[1], ref cb[1], b[2], ref cb[2]));
            return new HardwareIdentity(texts[0], texts[1], texts[2]);
        }

        // GetHardwareIDAExBuf: every qualifying adapter's MAC address.
        public static HardwareIdentity HardwareIdOfAllAdapters()
        {
            string[] texts = SizedTexts(3, (b, cb) => GetHardwareIDAExBuf(b[0], ref cb[0], b[1], ref cb[1], b[2], ref cb[2]));
            return new HardwareIdentity(texts[0], texts[1], texts[2]);
        }

        // The MAC address of every qualifying adapter, in WMI's order (on
        // Linux, interface index order); empty when none qualifies.
        public static string[] MacList()
        {
            string text = SizedTexts(1, (b, cb) => GetMacIDBuf(b[0], ref cb[0]))[0];
            return text.Length == 0 ? new string[0] : text.Split(new[] { ";;;" }, StringSplitOptions.None);
        }

        // KelvoGetMachineKind: the virtual machine and the container.
        public static MachineKind MachineKind()
        {
            uint flags = 0;
            string[] texts = SizedTexts(2, (b, cb) => KelvoGetMachineKind(b[0], ref cb[0], b[1], ref cb[1], out flags));
            return new MachineKind(texts[0], texts[1], (KindFlags)flags);
        }

        // This machine's fingerprint for the application whose key is given:
        // 16 to 1,024 bytes of the application's own.
        public static string Fingerprint(byte[] key)
        {
            if (key == null) throw new ArgumentNullException("key");
            return SizedTexts(1, (b, cb) => KelvoGetFingerprint(key, (uint)key.Length, b[0], ref cb[0]))[0];
        }

        // Whether the fingerprint stored (at activation, or at the last start
        // that was the same machine) and the current one are of the same
        // machine. Blanks around either text are ignored. KelvoException
        // KELVO_E_NOT_A_FINGERPRINT when a text is not a fingerprint,
        // KELVO_E_KEY_MISMATCH when they were made under different keys.
        public static FingerprintComparison Compare(string stored, string current)
        {
            byte[] storedText = CText(stored, "stored"), currentText = CText(current, "current");
            uint present, matched;
            int verdict;
            int result = KelvoCompareFingerprints(storedText, currentText, out present, out matched, out verdict);
            if (result != (int)KelvoResult.Ok) throw new KelvoException(result);
            return new FingerprintComparison((FingerprintParts)present, (FingerprintParts)matched, (Verdict)verdict);
        }

        static byte[] CText(string text, string argument)
        {
            if (text == null) throw new ArgumentNullException(argument);
            // A zero character would end the text the library reads early,
            // and what came after it would go unseen: no fingerprint holds one.
            if (text.IndexOf('\0') >= 0) throw new KelvoException((int)KelvoResult.NotAFingerprint);
            byte[] bytes = Encoding.UTF8.GetBytes(text);
            byte[] zeroTerminated = new byte[bytes.Length + 1];
            Array.Copy(bytes, zeroTerminated, bytes.Length);
            return zeroTerminated;
        }

        // A sized function called with the buffers and the sizes of its texts.
        internal delegate int SizedCall(byte[][] buffers, uint[] sizes);

        // Null buffers with sizes of 0 ask for the sizes; buffers of those
        // sizes then take the texts, while the machine grows between calls.
        internal static string[] SizedTexts(int count, SizedCall function)
        {
            byte[][] buffers = new byte[count][];
            uint[] sizes = new uint[count];
            for (int call = 0; call < MaxCalls; ++call)
            {
                int result = function(buffers, sizes);
                if (result == (int)KelvoResult.Ok)
                {
                    // Each size holds its text's length, without the zero byte.
                    string[] texts = new string[count];
                    for (int i = 0; i < count; ++i) texts[i] = Text(buffers[i], sizes[i]);
                    return texts;
                }
                if (result != (int)KelvoResult.BufferTooSmall) throw new KelvoException(result);
                // Each size holds the bytes its text needs, zero byte included.
                for (int i = 0; i < count; ++i) buffers[i] = new byte[sizes[i]];
            }
            throw new KelvoException((int)KelvoResult.BufferTooSmall);
        }

        // The texts are ASCII (hexadecimal digits, ':', Base64, the kinds'
        // identifiers, a fingerprint's tags and hashes).
        static string Text(byte[] buffer, uint length)
        {
            return length == 0 ? string.Empty : Encoding.ASCII.GetString(buffer, 0, (int)length);
        }
    }
}
