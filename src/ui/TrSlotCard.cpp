/*
 * Card for one plugin slot. It draws either an empty drop target or the loaded plugin's name, a
 * status line and its buttons, and it turns clicks, file drops and menu choices into slot
 * operations. Files go through loadPlugin and menu entries through loadPluginFromDescription; both
 * store the path in settings on success, show a TrMessage on failure, and then report any unload
 * problem the slot has recorded. buttonArea is the single source of button geometry for hit
 * testing, painting and hover help. hoverTarget, which mouseMove updates, drives button
 * highlighting, the status line and the onHover help callback. While busy() is true, changes to
 * the plugin are refused with a message.
 */
#include "TrSlotCard.h"

#include "TrMessage.h"
#include "TrSlotMenu.h"
#include "hosting/TrPluginFiles.h"
#include "look/TrSlotStyle.h"
#include "look/UxFonts.h"
#include "look/UxPanelTheme.h"

namespace
{
namespace C = UxPanelTheme::Colours;

// Hover help for a button; reportHover appends the slot letter to id, so each slot's help has its
// own key.
struct Help
{
    const char* id;
    const char* title;
    const char* body;
};

const Help eyeHelp { "slot-vis", "Show / hide its traces",
                     "Temporarily hides this plugin's curves and readouts on every tab without unloading it - useful when charts get crowded. Click again to bring them back." };
const Help removeHelp { "slot-remove", "Unload this plugin",
                        "Empties the slot. Its traces and readouts disappear with it - press HOLD first if you want to keep a reference curve to compare against." };
const Help reloadHelp { "slot-reload", "Load the plugin again",
                        "Brings the plugin back with the state it had before - after a crash, or to pick up a new build of it. Before a new build is loaded, the current results stay on the chart as its previous build." };
const Help editorHelp { "slot-editor", "Open the plugin's own window",
                        "Shows the plugin's interface. Turn its knobs while the LIVE preview runs and watch the chart follow in realtime." };

// Returns the first path that bundleFor resolves to a plugin bundle, or an empty string if none
// does. This decides whether a drag is accepted and which file a drop loads.
juce::String firstBundleOf (const juce::StringArray& files)
{
    for (const auto& f : files)
        if (TrPluginFiles::bundleFor (juce::File (f)) != juce::File())
            return f;
    return {};
}
}

TrSlotCard::TrSlotCard (TrPluginSlot& s, TrSettings& st, TrPluginScanner& sc)
    : slot (s), settings (st), scanner (sc)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void TrSlotCard::loadPlugin (const juce::File& file)
{
    // An empty File from bundleFor means the path is not a plugin, so the message is shown and the
    // slot is left untouched.
    const auto bundle = TrPluginFiles::bundleFor (file);
    if (bundle == juce::File())
    {
        TrMessage::show (this, "Could not load plugin", TrPluginFiles::notAPluginText (file), true);
        return;
    }

    juce::String error;
    // The bundle's path is persisted only when loading succeeds.
    if (slot.loadFromFile (bundle, error))
        settings.setSlotPluginPath (slot.index, bundle.getFullPathName());
    else
        TrMessage::show (this, "Could not load plugin", error, true);
    // Runs on success and on failure, so a problem the slot recorded during this load is shown
    // either way.
    reportUnloadProblem();
}

void TrSlotCard::reportUnloadProblem()
{
    if (slot.unloadProblem.isEmpty())
        return;
    // Cleared after it is shown, so each problem is reported once.
    TrMessage::show (this, "Plugin crashed", slot.unloadProblem + ". Only its own process ended.", true);
    slot.unloadProblem.clear();
}

void TrSlotCard::loadPluginFromDescription (const juce::PluginDescription& d)
{
    juce::String error;
    if (slot.loadFromDescription (d, error))
        settings.setSlotPluginPath (slot.index, d.fileOrIdentifier);
    else
        TrMessage::show (this, "Could not load plugin", error, true);
    reportUnloadProblem();
}

void TrSlotCard::browseForPlugin()
{
    // Built once: the result is looked up in the list this menu shows, whatever a scan does meanwhile.
    auto menu = std::make_shared<TrSlotMenu> (scanner.getSnapshot(), scanner.getBlacklist(), scanner.isThreadRunning(),
                                              scanner.progress.load());
    // The follow-rebuilds option appears only for a loaded slot, ticked according to that slot's
    // stored setting.
    if (slot.isLoaded())
        menu->offerFollowRebuilds (settings.props->getBoolValue (TrSettings::followKey (slot.index)));
    menu->build (TrSlotStyle::slotLetter (slot.index), &menuLook)
        .showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [weak = juce::Component::SafePointer<TrSlotCard> (this), menu] (int result) {
                            if (weak != nullptr)
                                weak->menuChosen (result, *menu);
                        });
}

void TrSlotCard::menuChosen (int result, const TrSlotMenu& menu)
{
    if (result == TrSlotMenu::scanId)
    {
        // A scan already in progress is left running rather than restarted.
        if (! scanner.isThreadRunning())
            scanner.startThread();
    }
    else if (result == TrSlotMenu::browseId)
    {
        openFileDialog();
    }
    else if (result == TrSlotMenu::followId)
    {
        const auto key = TrSettings::followKey (slot.index);
        // Flips the stored follow flag for this slot and saves it at once.
        settings.props->setValue (key, ! settings.props->getBoolValue (key));
        settings.save();
    }
    else if (const auto d = menu.pluginFor (result))
    {
        // busy is checked when the choice arrives, because a measurement may have started while
        // the menu was open.
        if (busy())
            refuseWhileBusy();
        else
            loadPluginFromDescription (*d);
    }
    repaint();
}

void TrSlotCard::openFileDialog()
{
    // Keeping the chooser as a member keeps it alive while the async dialog is open.
    chooser = std::make_unique<juce::FileChooser> ("Load a plugin into slot " + TrSlotStyle::slotLetter (slot.index),
                                                   settings.getLastBrowseDir(), "*.vst3;*.lv2", false);
    // Directories can be chosen as well as files; bundleFor decides whether the choice is a
    // plugin.
    const auto modes = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::canSelectDirectories;
    chooser->launchAsync (modes, [weak = juce::Component::SafePointer<TrSlotCard> (this)] (const juce::FileChooser& fc) {
        const auto chosen = fc.getResult();
        // A cancelled dialog gives an empty File; a card deleted meanwhile gives a null
        // SafePointer. Either case stops here.
        if (weak == nullptr || chosen == juce::File())
            return;

        const auto bundle = TrPluginFiles::bundleFor (chosen);
        if (bundle != juce::File())
        {
            // The last folder is remembered only when the choice resolves to a bundle, and the
            // folder stored is the bundle's parent.
            weak->settings.props->setValue ("browse.lastDir", bundle.getParentDirectory().getFullPathName());
            weak->settings.save();
        }
        // Checked again after the dialog, because a measurement may have started while it was
        // open.
        if (weak->busy())
            weak->refuseWhileBusy();
        else
            weak->loadPlugin (chosen);
    });
}

juce::Rectangle<float> TrSlotCard::buttonArea (int button) const
{
    // r is the right edge inset by 8 and c is the top of a 24 px button centred vertically. On a
    // 300x56 card, r = 292 and c = 40/2 + 8 - 12 = 16, so the buttons span 16..40. From the right:
    // remove at 264..288, editor 226..260, eye 190..222, reload 120..182.
    const auto r = static_cast<float> (juce::jmax (getWidth() - 16, 0) + 8);
    const auto c = static_cast<float> (juce::jmax (getHeight() - 16, 0) / 2 + 8 - 12);
    switch (button)
    {
        case eyeButton:    return { r - 102.0f, c, 32.0f, 24.0f };
        case editorButton: return { r - 66.0f, c, 34.0f, 24.0f };
        case removeButton: return { r - 28.0f, c, 24.0f, 24.0f };
        case reloadButton: return { r - 172.0f, c, 62.0f, 24.0f };
        default:           return {};
    }
}

int TrSlotCard::buttonAt (juce::Point<float> p) const
{
    // An empty slot has no buttons, so a click anywhere on it opens the browse menu.
    if (! slot.isLoaded())
        return none;
    for (auto b : { editorButton, removeButton, eyeButton })
        if (buttonArea (b).contains (p))
            return b;
    // The reload area is hit-tested only while reload is offered; otherwise it counts as card
    // body.
    return offersReload() && buttonArea (reloadButton).contains (p) ? reloadButton : none;
}

juce::String TrSlotCard::secondaryLine() const
{
    // While the pointer is on a button, a hint for that button replaces the status line.
    switch (hoverTarget)
    {
        case eyeButton:    return "show / hide its traces";
        case removeButton: return "remove this plugin";
        case editorButton: return "open the plugin's own window";
        case reloadButton: return "load it again, as it was";
        default:           break;
    }

    if (slot.instance == nullptr)
        return {};
    // A crash reason takes priority over the rebuilt notice, and both take priority over the
    // normal format and latency line.
    if (slot.hasCrashed())
        return slot.crashReason();
    if (slot.isRebuilt())
        return "rebuilt - RELOAD";

    // Format and latency always appear; the channel layout is added only when it is not "stereo",
    // and "hidden" is added when the traces are hidden.
    auto line = slot.description.pluginFormatName + "  -  " + juce::String (slot.instance->getLatencySamples()) + " smp latency";
    if (const auto layout = slotLayoutName (slot); layout != "stereo")
        line << "  -  " << layout;
    if (! slot.visible)
        line << "  -  hidden";
    return line;
}

void TrSlotCard::refuseWhileBusy()
{
    TrMessage::show (this, "Measurement running", "Wait for the measurement to finish before changing plugins.", false);
}

void TrSlotCard::reportHover()
{
    if (onHover == nullptr)
        return;

    const auto letter = TrSlotStyle::slotLetter (slot.index);
    // Sends a button's help with an id made of its prefix plus the slot letter, anchored to that
    // button's area.
    const auto report = [this, &letter] (const Help& h, juce::Rectangle<float> area) { onHover (*this, h.id + letter, h.title, h.body, area); };

    // An empty slot always gets the whole-card help, because buttonAt returns none for an empty
    // slot.
    if (! slot.isLoaded())
        onHover (*this, "slot-empty" + letter, "Load a plugin into slot " + letter,
                 "Click to pick a plugin - from the scanned list or by browsing for a file - or simply drag a .vst3 or .lv2 bundle straight onto this card. Load a second plugin in the other slot to compare the two.",
                 getLocalBounds().toFloat());
    else if (hoverTarget == eyeButton)
        report (eyeHelp, buttonArea (eyeButton));
    else if (hoverTarget == removeButton)
        report (removeHelp, buttonArea (removeButton));
    else if (hoverTarget == editorButton)
        report (editorHelp, buttonArea (editorButton));
    else if (hoverTarget == reloadButton)
        report (reloadHelp, buttonArea (reloadButton));
    else
        onHover (*this, "slot-card" + letter, "Plugin slot " + letter,
                 "Everything measured below runs through this plugin. Drop a different plugin file here to swap it - the color matches its traces in the chart.",
                 getLocalBounds().toFloat());
}

void TrSlotCard::mouseMove (const juce::MouseEvent& e)
{
    hovered = true;
    const auto target = buttonAt (e.position);
    if (target != hoverTarget)
    {
        hoverTarget = target;
        repaint();
    }
    // Reported on every move, even when the target has not changed.
    reportHover();
}

void TrSlotCard::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    hoverTarget = none;
    if (onHover != nullptr)
        onHover (*this, {}, {}, {}, {});
    repaint();
}

void TrSlotCard::mouseUp (const juce::MouseEvent& e)
{
    // A release outside the card, such as the end of a drag that left it, is ignored.
    if (! getLocalBounds().toFloat().contains (e.position))
        return;

    const auto button = buttonAt (e.position);
    // While busy, only the editor button of a loaded slot goes on. Remove, eye, reload and any
    // click on an empty slot are refused with a message. A click on the body of a loaded slot
    // returns silently instead of opening the menu.
    if (busy())
    {
        const auto editorMayChange = slot.isLoaded() && button == editorButton;
        const auto nothingToChange = slot.isLoaded() && button != removeButton && button != eyeButton && button != reloadButton;
        if (! editorMayChange)
        {
            if (! nothingToChange)
                refuseWhileBusy();
            return;
        }
    }

    // A click on the body of a loaded slot, or anywhere on an empty slot, opens the plugin menu.
    if (! slot.isLoaded() || button == none)
    {
        browseForPlugin();
        return;
    }

    if (button == reloadButton)
    {
        if (onReload != nullptr)
            onReload();
    }
    else if (button == editorButton)
    {
        if (slot.isEditorOpen())
            slot.closeEditor();
        // A plugin that crashed opening it says so on the card.
        else if (! slot.showEditor() && ! slot.hasCrashed())
            TrMessage::show (this, "No plugin window", slot.description.name + " has no window of its own.", false);
    }
    else if (button == removeButton)
    {
        // The stored path is cleared so the slot stays empty, hoverTarget is reset because the
        // buttons disappear, and any problem recorded during the unload is then reported.
        slot.unload();
        settings.clearSlotPluginPath (slot.index);
        hoverTarget = none;
        reportUnloadProblem();
    }
    else if (button == eyeButton)
    {
        slot.visible = ! slot.visible;
        // Visibility lives on the slot, so its listeners are told that traces must be shown or
        // hidden.
        if (slot.onChange != nullptr)
            slot.onChange();
    }
    repaint();
}

bool TrSlotCard::isInterestedInFileDrag (const juce::StringArray& files)
{
    return firstBundleOf (files).isNotEmpty();
}

void TrSlotCard::fileDragEnter (const juce::StringArray&, int, int)
{
    dragOver = true;
    repaint();
}

void TrSlotCard::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    repaint();
}

void TrSlotCard::filesDropped (const juce::StringArray& files, int, int)
{
    dragOver = false;
    // A drop during a measurement is refused, and only the first bundle among the dropped files is
    // loaded.
    if (busy())
        refuseWhileBusy();
    else if (const auto first = firstBundleOf (files); first.isNotEmpty())
        loadPlugin (juce::File (first));
    repaint();
}

void TrSlotCard::paint (juce::Graphics& g)
{
    if (slot.isLoaded())
        paintLoaded (g);
    else
        paintEmpty (g);
}

void TrSlotCard::paintEmpty (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    UxPanelTheme::recessedWell (g, area, 8.0f);

    // The dashed outline lights in the slot colour on hover (alpha 0.7) and more strongly while a
    // file is dragged over it (0.95).
    const auto lit = dragOver || hovered;
    const auto accent = TrSlotStyle::slotColour (slot.index);
    juce::Path outline;
    outline.addRoundedRectangle (area.reduced (3.0f), 6.0f);
    juce::Path dashed;
    const float dashes[] { 5.0f, 4.0f };
    // Dash pattern: 5 px drawn, 4 px gap.
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (lit ? accent.withAlpha (dragOver ? 0.95f : 0.7f) : C::borderHi);
    g.fillPath (dashed);

    g.setFont (UxFonts::getGoogleSansFlexFont (11.0f, 700));
    g.setColour (lit ? accent : C::textDim);
    UxPanelTheme::drawTracked (g, "DROP A PLUGIN  " + TrSlotStyle::slotLetter (slot.index), area, juce::Justification::centred, 2.0f);
}

void TrSlotCard::paintLoaded (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    const auto accent = TrSlotStyle::slotColour (slot.index);
    // The card body is highlighted only when the pointer is over the card but not over a button.
    UxPanelTheme::materialButton (g, area, 8.0f, false, accent, hovered && hoverTarget == none);

    const auto badge = juce::Rectangle<float> (area.getX() + 10.0f, area.getCentreY() - 12.0f, 24.0f, 24.0f);
    g.setColour (slot.visible ? accent : C::textDim);
    g.fillRoundedRectangle (badge, 5.0f);
    g.setColour (C::bgDeep);
    g.setFont (UxFonts::getGoogleSansFlexFont (13.0f, 800));
    g.drawText (TrSlotStyle::slotLetter (slot.index), badge, juce::Justification::centred);

    const auto textLeft = badge.getRight() + 10.0f;
    // The text stops 8 px before the leftmost button shown, reload when it is offered and eye
    // otherwise; jmax keeps the width from going negative on narrow cards.
    const auto textRight = buttonArea (offersReload() ? reloadButton : eyeButton).getX() - 8.0f;
    const juce::Rectangle<float> text { textLeft, area.getY() + 4.0f, juce::jmax (0.0f, textRight - textLeft), area.getHeight() - 8.0f };
    g.setColour (slot.visible && ! slot.hasCrashed() ? C::textPrimary : C::textDim);
    g.setFont (UxFonts::getGoogleSansFlexFont (14.0f, 700));
    // The name fills the top half and the status line the bottom half, each on one line and
    // squeezed to no less than 85% width.
    g.drawFittedText (slot.description.name, text.withTrimmedBottom (text.getHeight() * 0.5f).toNearestInt(),
                      juce::Justification::bottomLeft, 1, 0.85f);
    // Colour priority: accent while a button is hovered, then mute for a crash, gold for a rebuilt
    // plugin, otherwise secondary.
    g.setColour (hoverTarget != none ? accent : slot.hasCrashed() ? C::mute : slot.isRebuilt() ? C::gold : C::textSecondary);
    g.setFont (UxFonts::getGoogleSansFlexFont (11.0f, 500));
    g.drawFittedText (secondaryLine(), text.withTrimmedTop (text.getHeight() * 0.5f + 2.0f).toNearestInt(),
                      juce::Justification::topLeft, 1, 0.85f);

    // Draws a button's background and leaves the colour set for the icon or label drawn after it.
    const auto drawButton = [&] (int button, bool lit) {
        UxPanelTheme::materialButton (g, buttonArea (button), 5.0f, lit, accent, hoverTarget == button);
        g.setColour (lit ? accent : (hoverTarget == button ? C::textPrimary : C::textSecondary));
    };

    // The eye button is lit while the traces are hidden, and a slash is then drawn across the eye.
    drawButton (eyeButton, ! slot.visible);
    const auto eye = buttonArea (eyeButton).withSizeKeepingCentre (16.0f, 9.0f);
    juce::Path lid;
    lid.startNewSubPath (eye.getX(), eye.getCentreY());
    // Two quadratic curves with control points 4 px outside the box form the almond outline of the
    // eye.
    lid.quadraticTo (eye.getCentreX(), eye.getY() - 4.0f, eye.getRight(), eye.getCentreY());
    lid.quadraticTo (eye.getCentreX(), eye.getBottom() + 4.0f, eye.getX(), eye.getCentreY());
    g.strokePath (lid, juce::PathStrokeType (1.4f));
    g.fillEllipse (eye.withSizeKeepingCentre (5.0f, 5.0f));
    if (! slot.visible)
        g.drawLine ({ eye.getBottomLeft(), eye.getTopRight() }, 1.4f);

    // The UI button is lit while the plugin's editor window is open.
    drawButton (editorButton, slot.isEditorOpen());
    g.setFont (UxFonts::getGoogleSansFlexFont (11.0f, 800));
    g.drawText ("UI", buttonArea (editorButton), juce::Justification::centred);

    if (offersReload())
    {
        // RELOAD is always drawn lit whenever it is offered.
        drawButton (reloadButton, true);
        g.setFont (UxFonts::getGoogleSansFlexFont (11.0f, 800));
        g.drawText ("RELOAD", buttonArea (reloadButton), juce::Justification::centred);
    }

    drawButton (removeButton, false);
    const auto cross = buttonArea (removeButton).withSizeKeepingCentre (8.0f, 8.0f);
    g.drawLine ({ cross.getTopLeft(), cross.getBottomRight() }, 1.5f);
    g.drawLine ({ cross.getBottomLeft(), cross.getTopRight() }, 1.5f);
}
