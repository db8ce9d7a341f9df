// A C# host of Kelvo through Kelvo.cs. Build and run with mono:
//
//   mcs -out:kelvo_example.exe Kelvo.cs KelvoExample.cs
//   LD_LIBRARY_PATH=<prefix>/lib mono kelvo_example.exe
//
// (on Windows, with .NET or mono, beside Kelvo.dll and kelvomfc.dll of the
// process's architecture). It prints what `kelvo-id` prints.
using System;
using Kelvo;

static class KelvoExample
{
    static int Main()
    {
        HardwareIdentity identity;
        MachineKind kind;
        try
        {
            identity = KelvoLibrary.GetHardwareId();
            kind = KelvoLibrary.GetMachineKind();
        }
        catch (KelvoException error)
        {
            Console.Error.WriteLine("kelvo_example: " + error.Message);
            return 1;
        }
        // Line feeds as kelvo-id writes them, on every platform.
        Console.Out.Write("MAC: " + identity.Mac + "\nProcessor ID: " + identity.ProcessorId + "\nDisk drive ID: " +
                          identity.DiskDriveId + "\n");
        Console.Out.Write("Virtual machine: " + kind.VirtualMachine + "\nContainer: " + kind.Container +
                          "\nUser namespace: " + (kind.UserNamespace ? "yes" : "no") +
                          "\nSystem call filter: " + (kind.SyscallFilter ? "yes" : "no") + "\n");
        return 0;
    }
}
