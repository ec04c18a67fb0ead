// Writes the 480 frames of a plugin's reveal video as raw 1920 x 1080 BGRA, so that the ffmpeg
// command line can encode exactly what TESTRIG encodes and the two can be timed side by side.
#include "analyzers/TrHarmonicsAnalyzer.h"
#include "app/TrCardBench.h"
#include "view/TrReadoutRows.h"
#include "export/TrVideoExporter.h"
#include "hosting/TrSlotManager.h"
#include "look/UxFonts.h"
#include "verdicts/TrVerdict.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: testrig_reveal_frames <plugin> <out.raw>\n";
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // Fonts are set up before any card is drawn and released at the end, after the inner scope has
    // torn the slots and the file down.
    UxFonts::initialize();
    auto status = 0;
    {
        TrSlotManager manager;
        auto& slot = manager.slot (0);
        juce::String error;
        if (! slot.loadFromArgument (argv[1], error))
        {
            std::cerr << error << "\n";
            return 1;
        }
        slot.prepare (48000.0, 512);
        // One harmonics run with default parameters; every frame draws this same result.
        const auto r = TrHarmonicsAnalyzer::run (slot, {}, nullptr, {});

        auto model = singleCardModel (r);
        const std::vector<ReadoutRow> rows { { 0, {}, toneChips (r) } };
        const std::vector<TrVerdict::SlotVerdict> verdicts { { 0, TrVerdict::forHarmonics (r) } };
        const auto meta = cardMeta (r, r.pluginName);

        const TrVideoExporter::Settings settings;
        const auto frames = TrVideoExporter::frameCount (settings);
        // The reveal spans the first 60 % of the frames: of 480, 0.6 × 480 = 288.
        const auto revealFrames = static_cast<int> (0.6 * frames);
        juce::FileOutputStream out { juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]) };
        // JUCE's FileOutputStream opens an existing file at its end, so it is truncated to start
        // empty.
        out.truncate();
        for (int i = 0; i < frames; ++i)
        {
            model.reveal = TrVideoExporter::revealAt (i, revealFrames);
            // The scale is the frame width over 960: 1920 / 960 = 2.
            const auto image = TrReportCard::render (model, rows, verdicts, meta, static_cast<float> (settings.width) / 960.0f);
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
            // Row by row, 1920 × 4 = 7680 bytes each, so any padding in the bitmap's line stride
            // stays out of the file; 1080 rows make 8294400 bytes a frame.
            for (int y = 0; y < settings.height; ++y)
                out.write (pixels.getLinePointer (y), static_cast<size_t> (settings.width) * 4);
        }
        out.flush();
        status = out.getStatus().wasOk() ? 0 : 1;
    }
    UxFonts::release();
    return status;
}
