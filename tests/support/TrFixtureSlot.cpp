/*
 * Sets plugin parameters by name from "Name=value" text, then processes silent blocks so the
 * plugin takes them in, for a bare plugin, a slot under its lock, or a freshly loaded fixture.
 */
#include "TrFixtureSlot.h"

namespace TrTest
{
juce::String setParameters (juce::AudioPluginInstance& plugin, const juce::StringArray& assignments)
{
    juce::String unknown;
    for (const auto& assignment : assignments)
    {
        const auto name = assignment.upToFirstOccurrenceOf ("=", false, false);
        const auto text = assignment.fromFirstOccurrenceOf ("=", false, false);
        bool found = false;

        for (auto* p : plugin.getParameters())
        {
            // Every parameter whose name (up to 128 characters) matches is set through the
            // plugin's own getValueForText; only the last unknown name is returned.
            if (p->getName (128) == name)
            {
                p->setValueNotifyingHost (p->getValueForText (text));
                found = true;
            }
        }

        if (! found)
            unknown = "no parameter named " + name;
    }

    juce::AudioBuffer<float> silence (2, 512);
    juce::MidiBuffer midi;
    // Four stereo blocks of 512 samples, cleared before each because processBlock writes into the
    // same buffer.
    for (int i = 0; i < 4; ++i)
    {
        silence.clear();
        plugin.processBlock (silence, midi);
    }

    return unknown;
}

juce::String setParameters (TrPluginSlot& slot, const juce::StringArray& assignments)
{
    const juce::ScopedLock hold (slot.lock);
    return setParameters (*slot.instance, assignments);
}

juce::String loadFixture (TrPluginSlot& slot, const juce::StringArray& assignments, const juce::String& bundle)
{
    juce::String error;
    if (! slot.loadFromFile (fixture (bundle), error))
        return error;

    return setParameters (*slot.instance, assignments);
}
}
