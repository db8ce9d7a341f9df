// The tests of Kelvo.cs, built with it into one program and run under mono
// against an installed Kelvo:
//
//   mcs -out:kelvo_tests.exe Kelvo.cs tests/KelvoTests.cs
//   KELVO_ID=<prefix>/bin/kelvo-id KELVO_HEADER=<prefix>/include/kelvo.h KELVO_LIBDIR=<prefix>/lib \
//       LD_LIBRARY_PATH=<prefix>/lib mono kelvo_tests.exe
//
// It compares the binding with kelvo-id of the same install and with its
// kelvo.h, and ends with "N passed, N failed".
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Text;
using System.Text.RegularExpressions;
using System.Threading;
using Kelvo;

static class KelvoTests
{
    static int s_passed, s_failed, s_skipped;

    static readonly string s_kelvoId = Environment.GetEnvironmentVariable("KELVO_ID");
    static readonly string s_header = Environment.GetEnvironmentVariable("KELVO_HEADER");
    static readonly string s_libdir = Environment.GetEnvironmentVariable("KELVO_LIBDIR");
    static readonly string s_keys = Path.Combine(Path.GetTempPath(), "kelvo-csharp-test-" + Process.GetCurrentProcess().Id);

    static readonly Dictionary<string, byte[]> s_keysByName = new Dictionary<string, byte[]>
    {
        { "the shortest key", Enumerable.Range(0, 16).Select(i => (byte)i).ToArray() },
        { "a final line feed", Encoding.ASCII.GetBytes("a key of 32 bytes, as made once\n") },
        { "zero bytes", new byte[20].Concat(Enumerable.Repeat((byte)0xff, 12)).ToArray() },
        { "the longest key", RandomBytes(1024) },
    };

    // kelvo-id's tags of the parts.
    static readonly Dictionary<string, FingerprintParts> s_tags = new Dictionary<string, FingerprintParts>
    {
        { "m", FingerprintParts.Mac }, { "p", FingerprintParts.Processor }, { "d", FingerprintParts.Disk },
        { "s", FingerprintParts.System }, { "o", FingerprintParts.Os }, { "l", FingerprintParts.LocalMac },
    };

    static int Main()
    {
        Directory.CreateDirectory(s_keys);
        try
        {
            Run("the library is the installed one", true, TheLibraryIsTheInstalledOne);
            Run("the identity is kelvo-id's", true, TheIdentityIsKelvoIds);
            Run("the fingerprint is kelvo-id's", true, TheFingerprintIsKelvoIds);
            Run("the comparison is kelvo-id's", true, TheComparisonIsKelvoIds);
            Run("the comparison ignores blanks around either text", false, TheComparisonIgnoresBlanks);
            Run("a key of another size is an invalid argument", false, AKeyOfAnotherSizeIsAnInvalidArgument);
            Run("a malformed stored text is not a fingerprint", false, AMalformedStoredTextIsNotAFingerprint);
            Run("fingerprints of two keys are a key mismatch", false, FingerprintsOfTwoKeysAreAKeyMismatch);
            Run("every result has its name and the library's text", false, EveryResultHasItsNameAndText);
            Run("the constants are kelvo.h's", false, TheConstantsAreKelvoHs);
            Run("the size protocol is the binding's own", false, TheSizeProtocolIsTheBindingsOwn);
            Run("eight threads at once get one thread's answers", false, EightThreadsGetOneThreadsAnswers);
        }
        finally
        {
            Directory.Delete(s_keys, true);
        }
        Console.WriteLine(s_passed + " passed, " + s_failed + " failed" + (s_skipped > 0 ? ", " + s_skipped + " skipped" : ""));
        return s_failed == 0 ? 0 : 1;
    }

    // ---- The harness ----

    class SkipException : Exception
    {
        public SkipException(string why) : base(why) { }
    }

    static void Run(string name, bool needsKelvoId, Action test)
    {
        try
        {
            if (needsKelvoId && string.IsNullOrEmpty(s_kelvoId))
                throw new SkipException("no kelvo-id to compare with: set KELVO_ID");
            test();
            ++s_passed;
            Console.WriteLine("ok - " + name);
        }
        catch (SkipException skip)
        {
            ++s_skipped;
            Console.WriteLine("SKIP - " + name + ": " + skip.Message);
        }
        catch (Exception error)
        {
            ++s_failed;
            Console.WriteLine("FAIL - " + name + ": " + error);
        }
    }

    static void Equal<T>(T expected, T actual, string what)
    {
        if (!EqualityComparer<T>.Default.Equals(expected, actual))
            throw new Exception(what + ": expected <" + expected + ">, got <" + actual + ">");
    }

    static void True(bool condition, string what)
    {
        if (!condition) throw new Exception(what);
    }

    // The KelvoException the action throws.
    static KelvoException Throws(Action action, string what)
    {
        try
        {
            action();
        }
        catch (KelvoException error)
        {
            return error;
        }
        throw new Exception(what + ": no KelvoException was thrown");
    }

    static byte[] RandomBytes(int count)
    {
        byte[] bytes = new byte[count];
        new Random().NextBytes(bytes);
        return bytes;
    }

    // kelvo-id's exit status and standard output.
    static KeyValuePair<int, string> RunKelvoId(params string[] args)
    {
        var start = new ProcessStartInfo(s_kelvoId, string.Join(" ", args.Select(a => "\"" + a + "\"")))
        {
            UseShellExecute = false,
            RedirectStandardOutput = true,
        };
        using (Process process = Process.Start(start))
        {
            string output = process.StandardOutput.ReadToEnd();
            process.WaitForExit();
            return new KeyValuePair<int, string>(process.ExitCode, output);
        }
    }

    static string KelvoId(params string[] args)
    {
        KeyValuePair<int, string> run = RunKelvoId(args);
        Equal(0, run.Key, "kelvo-id " + string.Join(" ", args));
        return run.Value;
    }

    static string KeyFile(byte[] key)
    {
        string path = Path.Combine(s_keys, "key-" + Guid.NewGuid().ToString("N"));
        File.WriteAllBytes(path, key);
        return path;
    }

    // ---- Against kelvo-id ----

    static void TheLibraryIsTheInstalledOne()
    {
        Equal(KelvoId("--version").Split(' ')[1].Trim(), KelvoLibrary.Version, "the version");
        if (string.IsNullOrEmpty(s_libdir)) return;
        string folder = Path.GetFullPath(s_libdir);
        var loaded = File.ReadAllLines("/proc/self/maps").Where(line => line.Contains("/libkelvo.so"))
                         .Select(line => Path.GetDirectoryName(line.Split(' ').Last())).Distinct().ToList();
        True(loaded.Count == 1, "libkelvo.so is mapped from " + string.Join(", ", loaded));
        Equal(RealPathOf(folder), loaded[0], "the folder libkelvo.so is loaded from");
    }

    // The path with its symbolic links resolved, as the kernel names a
    // mapped file's folder.
    static string RealPathOf(string path)
    {
        var start = new ProcessStartInfo("realpath", "\"" + path + "\"") { UseShellExecute = false, RedirectStandardOutput = true };
        using (Process process = Process.Start(start))
        {
            string output = process.StandardOutput.ReadToEnd().Trim();
            process.WaitForExit();
            return output;
        }
    }

    // The identity as kelvo-id prints it by default and with --all.
    static string Labelled(HardwareIdentity identity, MachineKind kind)
    {
        return "MAC: " + identity.Mac + "\nProcessor ID: " + identity.ProcessorId + "\nDisk drive ID: " +
               identity.DiskDriveId + "\nVirtual machine: " + kind.VirtualMachine + "\nContainer: " + kind.Container +
               "\nUser namespace: " + (kind.UserNamespace ? "yes" : "no") + "\nSystem call filter: " +
               (kind.SyscallFilter ? "yes" : "no") + "\n";
    }

    static void TheIdentityIsKelvoIds()
    {
        MachineKind kind = KelvoLibrary.MachineKind();
        Equal(KelvoId(), Labelled(KelvoLibrary.HardwareId(), kind), "the identity");
        Equal(KelvoId("--all"), Labelled(KelvoLibrary.HardwareIdOfAllAdapters(), kind), "the identity of every adapter");
        Equal(KelvoId("--mac-list"), string.Join(";;;", KelvoLibrary.MacList()) + "\n", "the MAC list");
        Equal(KindFlags.None, kind.Flags & ~(KindFlags.UserNamespace | KindFlags.SyscallFilter), "flags of no name");
    }

    static void TheFingerprintIsKelvoIds()
    {
        foreach (var key in s_keysByName)
            Equal(KelvoId("--fingerprint", "--key-file", KeyFile(key.Value)), KelvoLibrary.Fingerprint(key.Value) + "\n", key.Key);
    }

    // A fingerprint with the parts of the tags taken out.
    static string Without(string text, params string[] tags)
    {
        return string.Join(";", text.Split(';').Where(field => !tags.Contains(field.Split('=')[0])));
    }

    // What kelvo-id --compare --json prints: the state of each part (those
    // present in both texts match or differ) and the verdict.
    static FingerprintComparison KelvoIdsComparison(string stored, string keyPath)
    {
        KeyValuePair<int, string> run = RunKelvoId("--compare", stored, "--json", "--key-file", keyPath);
        True(run.Key == 0 || run.Key == 10 || run.Key == 13, "kelvo-id --compare exited " + run.Key);  // same, other, unsure
        Match parts = Regex.Match(run.Value, "\"parts\": \\{([^}]*)\\}");
        True(parts.Success, "no parts in " + run.Value);
        FingerprintParts present = FingerprintParts.None, matched = FingerprintParts.None;
        foreach (Match part in Regex.Matches(parts.Groups[1].Value, "\"(\\w)\": \"([^\"]*)\""))
        {
            FingerprintParts bit = s_tags[part.Groups[1].Value];
            string state = part.Groups[2].Value;
            if (state == "matches" || state == "differs") present |= bit;
            if (state == "matches") matched |= bit;
        }
        string verdict = Regex.Match(run.Value, "\"verdict\": \"(\\w+)\"").Groups[1].Value;
        return new FingerprintComparison(present, matched, (Verdict)Enum.Parse(typeof(Verdict), verdict, true));
    }

    static void TheComparisonIsKelvoIds()
    {
        byte[] key = s_keysByName["a final line feed"];
        string keyPath = KeyFile(key);
        string current = KelvoLibrary.Fingerprint(key);
        string[] tags = current.Split(';').Skip(1).Select(field => field.Split('=')[0]).Where(s_tags.ContainsKey).ToArray();
        True(tags.Length > 0, "a fingerprint with no part: " + current);
        // The text itself, each part taken out alone, and every part taken out.
        var storedTexts = new List<string> { current };
        storedTexts.AddRange(tags.Select(tag => Without(current, tag)));
        storedTexts.Add(Without(current, tags));
        foreach (string stored in storedTexts)
        {
            FingerprintComparison comparison = KelvoLibrary.Compare(stored, current);
            Equal(KelvoIdsComparison(stored, keyPath), comparison, stored);
            Equal(FingerprintParts.None, comparison.Matched & ~comparison.Present, "matched but not present");
        }
        Equal(new FingerprintComparison(FingerprintParts.None, FingerprintParts.None, Verdict.Other),
              KelvoLibrary.Compare(Without(current, tags), current), "no part in common");
    }

    static void TheComparisonIgnoresBlanks()
    {
        string current = KelvoLibrary.Fingerprint(s_keysByName["the shortest key"]);
        FingerprintComparison expected = KelvoLibrary.Compare(current, current);
        foreach (string stored in new[] { current + "\n", current + "\r\n", " \t" + current, "\r\n" + current + " " })
        {
            Equal(expected, KelvoLibrary.Compare(stored, current), "stored " + stored.Length);
            Equal(expected, KelvoLibrary.Compare(current, stored), "current " + stored.Length);
        }
    }

    // ---- Results ----

    static void AKeyOfAnotherSizeIsAnInvalidArgument()
    {
        foreach (int size in new[] { 0, 15, 1025 })
        {
            KelvoException error = Throws(() => KelvoLibrary.Fingerprint(new byte[size]), size + " bytes");
            Equal((int)KelvoResult.InvalidArgument, error.Result, size + " bytes");
            Equal("KELVO_E_INVALID_ARGUMENT: " + KelvoLibrary.ResultText(3), error.Message, "the message");
        }
        try
        {
            KelvoLibrary.Fingerprint(null);
            throw new Exception("a null key was taken");
        }
        catch (ArgumentNullException)
        {
        }
    }

    static void AMalformedStoredTextIsNotAFingerprint()
    {
        string current = KelvoLibrary.Fingerprint(s_keysByName["a final line feed"]);
        string[] malformed = {
            "", "not a fingerprint", "kelvo2", "kelvo2;",
            "kelvo1;p=UX56SGgwOoSOTAKVAyq5DQ",  // the format before this one
            current + ";", current + ";x=UX56SGgwOoSOTAKVAyq5DQ",
            new Regex("=").Replace(current, "=!", 1),
            current + "\0" + current,  // a zero character would hide the rest
            "\t" + current.Substring(0, current.Length - 1) + " " + current.Substring(current.Length - 1),
        };
        foreach (string text in malformed)
        {
            foreach (var pair in new[] { new[] { text, current }, new[] { current, text } })
            {
                KelvoException error = Throws(() => KelvoLibrary.Compare(pair[0], pair[1]), text);
                Equal((int)KelvoResult.NotAFingerprint, error.Result, text);
                Equal("KELVO_E_NOT_A_FINGERPRINT", error.ResultName, text);
                True(error.Text == KelvoLibrary.ResultText(9) && error.Text != KelvoLibrary.ResultText(-1),
                     "the library's text: " + error.Text);
            }
        }
    }

    static void FingerprintsOfTwoKeysAreAKeyMismatch()
    {
        byte[] key = s_keysByName["a final line feed"];
        KelvoException error = Throws(
            () => KelvoLibrary.Compare(KelvoLibrary.Fingerprint(key), KelvoLibrary.Fingerprint(key.Reverse().ToArray())),
            "two keys");
        Equal((int)KelvoResult.KeyMismatch, error.Result, "the result");
        True(error.Text != KelvoLibrary.ResultText(-1), "the library's text: " + error.Text);
    }

    static void EveryResultHasItsNameAndText()
    {
        foreach (KelvoResult result in Enum.GetValues(typeof(KelvoResult)))
        {
            if (result == KelvoResult.Ok) continue;
            var error = new KelvoException((int)result);
            Equal("KELVO_E_" + UpperSnake(result.ToString()), error.ResultName, result.ToString());
            Equal(KelvoLibrary.ResultText((int)result), error.Text, result.ToString());
            True(error.Text != KelvoLibrary.ResultText(-1), result + " has no text of its own");
            Equal(error.ResultName + ": " + error.Text, error.Message, result.ToString());
        }
        Equal("Kelvo result 99", new KelvoException(99).ResultName, "a result of a newer library");
    }

    // "NotAFingerprint" as kelvo.h names it: "NOT_A_FINGERPRINT".
    static string UpperSnake(string name)
    {
        return Regex.Replace(name, "(?<=.)([A-Z])", "_$1").ToUpperInvariant();
    }

    static void TheConstantsAreKelvoHs()
    {
        if (string.IsNullOrEmpty(s_header)) throw new SkipException("no kelvo.h: set KELVO_HEADER");
        string header = File.ReadAllText(s_header);
        Func<string, string> defined = prefix => string.Join(" ", Regex.Matches(header, "^#define " + prefix + "(\\w+) (\\d+)u?\\b", RegexOptions.Multiline)
            .Cast<Match>().Where(m => m.Groups[1].Value != "SIZE").Select(m => m.Groups[1].Value + "=" + m.Groups[2].Value).OrderBy(s => s, StringComparer.Ordinal));
        Func<Type, string> binding = type => string.Join(" ", Enum.GetValues(type).Cast<object>()
            .Where(value => Convert.ToInt64(value) != 0 || type == typeof(Verdict))
            .Select(value => UpperSnake(value.ToString()) + "=" + Convert.ToInt64(value)).OrderBy(s => s, StringComparer.Ordinal));
        Equal(defined("KELVO_E_"), binding(typeof(KelvoResult)), "the results");
        Equal(defined("KELVO_PART_"), binding(typeof(FingerprintParts)), "the parts");
        Equal(defined("KELVO_VERDICT_"), binding(typeof(Verdict)), "the verdicts");
        Equal(defined("KELVO_KIND_"), binding(typeof(KindFlags)), "the machine kind's flags");
    }

    // A sized function of two texts whose sizes grow for the first calls,
    // as when adapters come up between calls; then a result of its own.
    static KelvoLibrary.SizedCall GrowingTexts(int growths, int finalResult, int[] calls)
    {
        return (buffers, sizes) =>
        {
            int grown = Math.Min(++calls[0], growths);
            string[] texts = { new string('A', 10 + grown), new string('B', 3 * grown) };
            if (calls[0] > growths && finalResult != 0) return finalResult;
            if (calls[0] > growths && texts.Select((t, i) => sizes[i] >= t.Length + 1).All(fits => fits))
            {
                for (int i = 0; i < 2; ++i)
                {
                    Encoding.ASCII.GetBytes(texts[i] + "\0").CopyTo(buffers[i], 0);
                    sizes[i] = (uint)texts[i].Length;
                }
                return 0;
            }
            for (int i = 0; i < 2; ++i) sizes[i] = (uint)texts[i].Length + 1;
            return 2;
        };
    }

    static void TheSizeProtocolIsTheBindingsOwn()
    {
        int[] calls = { 0 };
        string[] texts = KelvoLibrary.SizedTexts(2, GrowingTexts(2, 0, calls));
        Equal(new string('A', 12) + "," + new string('B', 6), string.Join(",", texts), "the texts");
        Equal(3, calls[0], "the calls");

        calls[0] = 0;
        Equal((int)KelvoResult.BufferTooSmall, Throws(() => KelvoLibrary.SizedTexts(2, GrowingTexts(KelvoLibrary.MaxCalls, 0, calls)), "kept growing").Result, "kept growing");
        Equal(KelvoLibrary.MaxCalls, calls[0], "the calls of texts that kept growing");

        calls[0] = 0;
        Equal((int)KelvoResult.QueryFailed, Throws(() => KelvoLibrary.SizedTexts(2, GrowingTexts(1, 6, calls)), "refused").Result, "refused");
        Equal(2, calls[0], "the calls before a refusal");
    }

    // ---- Threads ----

    static string Answers(byte[] key)
    {
        string current = KelvoLibrary.Fingerprint(key);
        HardwareIdentity identity = KelvoLibrary.HardwareIdOfAllAdapters();
        MachineKind kind = KelvoLibrary.MachineKind();
        return Labelled(identity, kind) + string.Join(";;;", KelvoLibrary.MacList()) + "\n" + current + "\n" +
               KelvoLibrary.Compare(current, current) + "\n" + KelvoLibrary.Version;
    }

    static void EightThreadsGetOneThreadsAnswers()
    {
        const int threads = 8, rounds = 5;
        byte[] key = Encoding.ASCII.GetBytes("the key of the thread test, 32 b");
        string expected = Answers(key);
        var start = new Barrier(threads);
        var got = new string[threads][];
        var failures = new List<string>();
        var workers = Enumerable.Range(0, threads).Select(index => new Thread(() =>
        {
            try
            {
                start.SignalAndWait();
                got[index] = Enumerable.Range(0, rounds).Select(_ => Answers(key)).ToArray();
            }
            catch (Exception error)
            {
                lock (failures) failures.Add("thread " + index + ": " + error.Message);
            }
        })).ToList();
        workers.ForEach(worker => worker.Start());
        workers.ForEach(worker => worker.Join());
        Equal("", string.Join("; ", failures), "failures");
        for (int index = 0; index < threads; ++index)
            True(got[index].All(answers => answers == expected), "thread " + index + " got other answers");
    }
}
