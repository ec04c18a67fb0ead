#pragma once

/** Ctrl+C (SIGINT) and SIGTERM end a headless run at once, whatever the plugin is doing: the
    temporary files being written and the private folder are removed, one line goes to standard
    error, and the status is 130 or 143. */
namespace TrStopSignals
{
    /** Installs the handler; call once a headless run starts. */
    void install();
}
