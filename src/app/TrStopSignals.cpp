/*
 * Installs one handler for SIGINT and SIGTERM that removes temporary files and the noted folder,
 * reports the signal on standard error and exits at once.
 */
#include "TrStopSignals.h"

#include "base/TrCrashLog.h"
#include "base/TrSafeFiles.h"

#include <csignal>
#include <pthread.h>
#include <cstring>
#include <unistd.h>

namespace TrStopSignals
{
namespace
{
void handleStop (int signal)
{
    TrSafeFiles::removeTemporariesNow();
    TrCrashLog::removeNotedFolder();

    const char* line = signal == SIGINT ? "stopped by SIGINT\n" : "stopped by SIGTERM\n";
    [[maybe_unused]] const auto written = write (STDERR_FILENO, line, std::strlen (line));
    // _exit runs no destructors or atexit handlers; SIGINT (2) exits with 130, SIGTERM (15) with
    // 143.
    _exit (128 + signal);
}
}

void install()
{
    struct sigaction action {};
    action.sa_handler = handleStop;
    sigemptyset (&action.sa_mask);
    // Both signals stay blocked while the handler runs, so a second stop cannot interrupt the
    // cleanup.
    sigaddset (&action.sa_mask, SIGINT);
    sigaddset (&action.sa_mask, SIGTERM);
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);

    // A parent may have started the run with them blocked, which would make it unstoppable.
    sigset_t stops;
    sigemptyset (&stops);
    sigaddset (&stops, SIGINT);
    sigaddset (&stops, SIGTERM);
    pthread_sigmask (SIG_UNBLOCK, &stops, nullptr);
}
}
