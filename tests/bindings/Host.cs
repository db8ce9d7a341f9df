// The C# host of the README's licensing example (Licence.cs): it activates
// when nothing is stored and checks at each start after, asking its user on
// standard input to confirm where the comparison is unsure. Exits 0 to run,
// 10 to refuse; a KelvoException ends it with 1.
using System;
using System.IO;

static class Host
{
    static bool AskTheUser()
    {
        Console.Out.Write("Is this the activated machine? [y/n]\n");
        Console.Out.Flush();
        string answer = Console.In.ReadLine();
        return answer != null && answer.StartsWith("y");
    }

    static int Main()
    {
        if (!File.Exists("licence.fingerprint"))
        {
            Licence.Activate();
            Console.Out.Write("activated\n");
            return 0;
        }
        if (Licence.CheckAtStart(AskTheUser))
        {
            Console.Out.Write("this is the activated machine\n");
            return 0;
        }
        Console.Out.Write("not the activated machine\n");
        return 10;
    }
}
