#pragma once

#include <juce_core/juce_core.h>

/** What is checked of a plugin's shared object before it is loaded into the process: loading a
    FIFO blocks, and mapping a file cut short faults (SIGBUS) inside the loader, out of reach of
    any refusal. */
namespace TrBinaryCheck
{
/** Empty when binary is a regular ELF file as long as its headers say; otherwise why not, in
    words that follow "the plugin's binary ": "is damaged (... is cut short: ...)",
    "<path> is a FIFO, not a file". */
juce::String whyNotLoadable (const juce::File& binary);

/** Where the VST3 bundle layout puts the binary for this machine:
    Contents/<machine>-linux/<bundle name>.so. */
juce::File vst3Binary (const juce::File& bundle);

/** "no binary for x86_64-linux in <bundle>" when the bundle holds none for this machine, else
    the refusal of whyNotLoadable, or empty. */
juce::String whyNotLoadableVst3 (const juce::File& bundle);
}
