/*
 * Runs test programs as child processes with fork and execve, collecting their standard output
 * through a pipe until it closes or a deadline passes. runChild prepares argv and an edited copy
 * of the environment before forking, so the child only redirects its output and execs. The other
 * functions pick the program, run it as another user, or change the leak checker's options before
 * handing over to runChild.
 */
#include "TrChildProcess.h"

#include "TrTestPaths.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace TrTest
{
namespace
{
// Keeps each NAME=value entry whose name is not in removed, then appends added. A name that is
// both removed and added ends up with only its added value.
std::vector<std::string> environmentWithout (const juce::StringArray& removed, const juce::StringArray& added)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const juce::String entry (*e);
        if (! removed.contains (entry.upToFirstOccurrenceOf ("=", false, false)))
            env.emplace_back (*e);
    }

    for (const auto& entry : added)
        env.push_back (entry.toStdString());
    return env;
}
}

ChildResult runChild (const juce::File& program, const juce::StringArray& args, double timeoutSeconds,
                      const juce::StringArray& removedEnvironment, const juce::StringArray& addedEnvironment)
{
    // argStrings owns the text argv points into, so it must outlive execve. argv[0] is the full
    // path, which execve also runs.
    std::vector<std::string> argStrings { program.getFullPathName().toStdString() };
    for (const auto& a : args)
        argStrings.push_back (a.toStdString());

    std::vector<char*> argv;
    for (auto& a : argStrings)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    auto envStrings = environmentWithout (removedEnvironment, addedEnvironment);
    std::vector<char*> envp;
    for (auto& e : envStrings)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    int pipeFds[2];
    // O_CLOEXEC keeps the pipe's own descriptors from passing through exec, and dup2 gives the
    // child a copy on standard output without the flag. If the pipe cannot be made, a default
    // ChildResult comes back, with exitStatus -1.
    if (pipe2 (pipeFds, O_CLOEXEC) != 0)
        return {};

    const pid_t pid = fork();
    if (pid == 0)
    {
        // Standard output goes into the pipe and standard error to /dev/null.
        dup2 (pipeFds[1], STDOUT_FILENO);
        const int devNull = open ("/dev/null", O_WRONLY);
        dup2 (devNull, STDERR_FILENO);
        execve (argv[0], argv.data(), envp.data());
        // Reached only when execve fails; _exit leaves with 127 without running the parent's exit
        // handlers in the copied process.
        _exit (127);
    }

    // With the parent's write end closed, read sees end of file once the child and anything it
    // started have closed theirs.
    close (pipeFds[1]);

    ChildResult result;
    juce::MemoryBlock output;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutSeconds * 1000.0;

    for (;;)
    {
        // Polls in slices of at most 200 ms so the deadline is checked regularly. A 120 s timeout
        // sets the deadline 120000 ms after the start, and on reaching it the child is killed with
        // SIGKILL.
        const auto remaining = deadline - juce::Time::getMillisecondCounterHiRes();
        if (remaining <= 0)
        {
            result.timedOut = true;
            kill (pid, SIGKILL);
            break;
        }

        pollfd pfd { pipeFds[0], POLLIN, 0 };
        if (poll (&pfd, 1, static_cast<int> (juce::jmin (remaining, 200.0))) <= 0)
            continue;

        char chunk[4096];
        const auto n = read (pipeFds[0], chunk, sizeof (chunk));
        // A read of 0 is end of file, the normal end; a failed read also ends collection.
        if (n <= 0)
            break;
        output.append (chunk, static_cast<size_t> (n));
    }

    close (pipeFds[0]);

    int status = 0;
    // Reaps the child. A normal exit fills exitStatus and a signal fills signal, leaving the other
    // at its default.
    waitpid (pid, &status, 0);
    if (WIFEXITED (status))
        result.exitStatus = WEXITSTATUS (status);
    if (WIFSIGNALED (status))
        result.signal = WTERMSIG (status);

    result.output = output.toString();
    return result;
}

ChildResult runTestrig (const juce::StringArray& args, double timeoutSeconds)
{
    return runChild (testrigExecutable(), args, timeoutSeconds);
}

ChildResult runTestrigAsNobody (const juce::StringArray& args, double timeoutSeconds)
{
    // setpriv switches user, group and supplementary groups, then /usr/bin/env starts TESTRIG with
    // HOME set to a path that does not exist.
    juce::StringArray all { "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/env", "HOME=/nonexistent",
                            testrigExecutable().getFullPathName() };
    all.addArray (args);
    return runChild (juce::File ("/usr/bin/setpriv"), all, timeoutSeconds);
}

juce::String missingDebianPackage (const juce::StringArray& args)
{
    // The packages scripts/install-deps.sh installs for the tests, by what their plugins are called.
    const struct
    {
        const char* prefix;
        const char* package;
    } packages[] {
        { "/usr/lib/vst3/Zam", "zam-plugins" }, { "/usr/lib/lv2/Zam", "zam-plugins" }, { "urn:zamaudio:", "zam-plugins" },
        { "/usr/lib/lv2/", "x42-plugins" },     { "http://gareus.org/", "x42-plugins" },
    };

    // Prefixes are tried in table order for each argument, so a path under /usr/lib/lv2/Zam maps
    // to zam-plugins before the general /usr/lib/lv2/ entry. A package counts as installed when
    // /usr/share/doc/<package> is a folder.
    for (const auto& arg : args)
        for (const auto& p : packages)
            if (arg.startsWith (p.prefix) && ! juce::File ("/usr/share/doc/" + juce::String (p.package)).isDirectory())
                return p.package;

    return {};
}

ChildResult runTestrigOnThirdPartyPlugin (const juce::StringArray& args, double timeoutSeconds)
{
    if (const auto package = missingDebianPackage (args); package.isNotEmpty())
        return { "this test needs Debian's " + package + " package: scripts/install-deps.sh installs it\n" };

    // Keeps the run's ASAN_OPTIONS and appends detect_leaks=0: "abort_on_error=1" becomes
    // "abort_on_error=1:detect_leaks=0", and an empty value gives just "detect_leaks=0".
    const auto asanOptions = juce::SystemStats::getEnvironmentVariable ("ASAN_OPTIONS", {});
    return runChild (testrigExecutable(), args, timeoutSeconds, { "ASAN_OPTIONS" },
                     { "ASAN_OPTIONS=" + asanOptions + (asanOptions.isEmpty() ? "" : ":") + "detect_leaks=0" });
}
}
