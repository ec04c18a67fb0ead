/*
 * Turns the active tab into files and a clipboard image. The EXPORT popup lists what TrExportMenu
 * offers for the current view, and exportChosen checks the choice again before handing it to one
 * writer per kind. Each writer takes its target from TrExportFiles, built from exportBaseName and
 * an ending that sets the kinds apart, and builds its content from the chart's model and the
 * read-out and verdict rows. Each writer ends in either revealExport or exportFailed. The video
 * alone runs on the measurement engine's thread, so it is refused while a job runs and reports
 * back through a completion callback.
 */
#include "TrMainComponent.h"

#include "TrMessage.h"
#include "export/TrCheckupRows.h"
#include "export/TrDataExport.h"
#include "export/TrDesktopTools.h"
#include "export/TrExportFiles.h"
#include "export/TrExportMenu.h"
#include "export/TrFileWrite.h"
#include "export/TrResidualWav.h"
#include "view/TrReadoutRows.h"
#include "view/TrSettingsSummary.h"

// The main component's exports: the EXPORT menu, its files and the clipboard image.

void TrMainComponent::showExportMenu()
{
    // The items, and whether each one is enabled, come from TrExportMenu for the view as it is
    // now.
    const auto menu = TrExportMenu::menuFor (view);
    juce::PopupMenu popup;
    popup.setLookAndFeel (&menuLook);
    popup.addSectionHeader (menu.title);
    for (const auto& item : menu.items)
    {
        if (item.separatorAbove)
            popup.addSeparator();
        popup.addItem (item.id, item.text, item.enabled);
    }
    // The menu answers after this call has returned, so the callback holds a SafePointer and does
    // nothing if the component has gone in the meantime.
    popup.showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [weak = juce::Component::SafePointer<TrMainComponent> (this)] (int id) {
        if (weak != nullptr)
            weak->exportChosen (id);
    });
}

void TrMainComponent::exportChosen (int id)
{
    // Ids outside the range from card1080 to checkupCard return without any message.
    if (id < TrExportMenu::card1080 || id > TrExportMenu::checkupCard)
        return;
    // The menu answers later, so the choice is checked again against the current view. A non-empty
    // refusal text stops the export and is shown as information, not as an error.
    if (const auto refusal = TrExportMenu::refusalFor (id, view); refusal.isNotEmpty())
    {
        TrMessage::show (this, "Nothing to export", refusal, false);
        return;
    }

    switch (id)
    {
        // The scale multiplies the card's drawing size: 2 for card1080 and 4 for card4k. The "_4k"
        // ending keeps the two file names apart.
        case TrExportMenu::card1080:    exportCard (2.0f, ".png"); break;
        case TrExportMenu::card4k:      exportCard (4.0f, "_4k.png"); break;
        case TrExportMenu::scoreboard:  exportScoreboard(); break;
        case TrExportMenu::video:       exportVideo(); break;
        case TrExportMenu::csv:         exportData (false); break;
        case TrExportMenu::json:        exportData (true); break;
        case TrExportMenu::residual:    exportDiffWav(); break;
        case TrExportMenu::checkupCard: exportCheckup(); break;
        default: break;
    }
}

juce::String TrMainComponent::exportBaseName() const
{
    return TrExportFiles::baseName (loadedNames(), tabName (view.tab), juce::Time::getCurrentTime());
}

TrReportCard::Meta TrMainComponent::exportMeta() const
{
    // Only the names of loaded slots are joined, so with a single plugin the title has no versus
    // separator in it.
    juce::StringArray names;
    for (const auto& name : loadedNames())
        if (name.isNotEmpty())
            names.add (name);
    return { tabName (view.tab), names.joinIntoString (TrReportCard::windowVersus), settingsSummary (view),
             juce::Time::getCurrentTime().formatted ("%Y-%m-%d") };
}

void TrMainComponent::revealExport (const juce::File& file)
{
    // An empty text means the file browser opened. Otherwise the text is shown as information,
    // because the file itself was written.
    if (const auto problem = TrDesktopTools::revealInFileBrowser (file); problem.isNotEmpty())
        TrMessage::show (this, "Exported", problem, false);
}

void TrMainComponent::exportFailed (const juce::String& text)
{
    TrMessage::show (this, "Export failed", text, true);
}

void TrMainComponent::exportCard (float scale, const juce::String& ending)
{
    const auto target = TrExportFiles::freshFile (TrExportFiles::folder(), exportBaseName(), ending);
    // The card is drawn from the chart's shownModel, together with the same read-out and verdict
    // rows the panel paints.
    const auto written = TrReportCard::exportPng (chartView.shownModel(), buildReadoutRows (view), buildVerdictRows (view), exportMeta(), scale, target);
    if (written.failed())
        exportFailed (written.getErrorMessage());
    else
        revealExport (target);
}

void TrMainComponent::exportScoreboard()
{
    const auto target = TrExportFiles::freshFile (TrExportFiles::folder(), exportBaseName(), "_scoreboard.png");
    const auto rows = TrExportMenu::scoreRows (buildReadoutRows (view), buildVerdictRows (view), loadedNames());
    const auto written = TrReportCard::exportScoreboardPng (rows, exportMeta(), 2.0f, target);
    if (written.failed())
        exportFailed (written.getErrorMessage());
    else
        revealExport (target);
}

void TrMainComponent::exportData (bool json)
{
    const auto target = TrExportFiles::freshFile (TrExportFiles::folder(), exportBaseName(), json ? ".json" : ".csv");
    const auto& model = chartView.getModel();
    const auto written = json ? TrDataExport::exportJson (model, buildReadoutRows (view), buildVerdictRows (view), tabName (view.tab), settingsSummary (view), target)
                              : TrDataExport::exportCsv (model, target);
    // The data writers report failure by returning a default File rather than a Result, so the
    // error text is built here from the target. On success the returned file is revealed.
    if (written == juce::File())
        exportFailed (TrFileWrite::couldNotWrite (target));
    else
        revealExport (written);
}

void TrMainComponent::exportCheckup()
{
    const auto target = TrExportFiles::freshFile (TrExportFiles::folder(), exportBaseName(), "_checkup.png");
    // The checkup card is built from the stored checkup results of the loaded slots, not from the
    // chart.
    const auto card = TrReportCard::renderCheckup (checkupRowsFor (view.stores, loadedNames()), exportMeta());
    const auto written = TrReportCard::writePng (card, target);
    if (written.failed())
        exportFailed (written.getErrorMessage());
    else
        revealExport (target);
}

void TrMainComponent::exportDiffWav()
{
    // Reads the first stored null result. This method is reached only after refusalFor returned an
    // empty text for the residual entry. Only the first written file is revealed.
    const auto written = TrResidualWav::exportResidual (view.stores.nulls.front(), TrExportFiles::folder(), exportBaseName());
    if (written.error.isNotEmpty())
        exportFailed (written.error);
    else
        revealExport (written.files.getFirst());
}

void TrMainComponent::exportVideo()
{
    // The video uses the measurement engine's thread and its progress value, so while a job runs
    // the video is refused with a message.
    if (engine.isBusy())
    {
        TrMessage::show (this, "MP4 reveal video", "A measurement is running. Export the video once it has finished.", false);
        return;
    }

    const auto target = TrExportFiles::freshFile (TrExportFiles::folder(), exportBaseName(), ".mp4");
    // The job writes its error text into this shared string, and done reads it. Shared ownership
    // keeps the string alive for both lambdas. Empty means success.
    auto outcome = std::make_shared<juce::String>();
    // The model, rows, verdicts, meta and frame settings are copied into the lambda when it is
    // made, so the thread works on that copy. The progress value feeds the MEASURE button's bar,
    // and threadShouldExit lets CANCEL stop the render.
    auto job = [this, outcome, target, model = chartView.shownModel(), rows = buildReadoutRows (view), verdicts = buildVerdictRows (view),
                meta = exportMeta(), frames = videoSettings] {
        *outcome = TrVideoExporter::exportReveal (model, rows, verdicts, meta, frames, target, &engine.progress,
                                                  [this] { return engine.threadShouldExit(); });
    };
    const auto done = [weak = juce::Component::SafePointer<TrMainComponent> (this), outcome, target] {
        if (weak == nullptr)
            return;
        weak->stopTimer();
        weak->repaint();
        if (outcome->isEmpty())
            weak->revealExport (target);
        else
            TrMessage::show (weak, "Video export failed", *outcome, true);
    };
    // 33 ms gives roughly 30 redraws a second of the progress bar through timerCallback. If start
    // returns false, no timer is started.
    if (engine.start (std::move (job), done))
        startTimer (33);
    repaint();
}

void TrMainComponent::copyReportCard()
{
    // The same card as the 1080 export, at scale 2, rendered in memory instead of being written to
    // a file.
    const auto card = TrReportCard::render (chartView.shownModel(), buildReadoutRows (view), buildVerdictRows (view), exportMeta(), 2.0f);
    if (const auto problem = TrDesktopTools::copyImageToClipboard (card); problem.isNotEmpty())
    {
        TrMessage::show (this, "Copy failed", problem, true);
        return;
    }
    // The toast lasts 1400 ms. The repaint 1500 ms later falls after copiedUntil, so
    // paintOverChildren then draws without the toast, and no timer of its own is needed.
    copiedUntil = juce::Time::getMillisecondCounter() + 1400;
    repaint();
    juce::Timer::callAfterDelay (1500, [weak = juce::Component::SafePointer<TrMainComponent> (this)] {
        if (weak != nullptr)
            weak->repaint();
    });
}

bool TrMainComponent::isCopiedShown() const
{
    return juce::Time::getMillisecondCounter() < copiedUntil;
}
