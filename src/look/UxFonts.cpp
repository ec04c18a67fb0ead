/*
 * Holds the embedded typefaces in a table guarded by a mutex: one slot for each Flex weight, in
 * the order of UxFonts::Face, plus one slot for the code face. Every getter goes through face().
 * On the first request for a slot, face() builds that slot's typeface from its embedded bytes. The
 * slot then keeps the typeface until release() empties the table. initialize() walks every slot
 * and pushes a fixed character set through it, so glyph data is built before any drawing starts.
 * The font getters fall back to the framework's default font when a face cannot be made.
 */
#include "UxFonts.h"

#include "TrFontData.h"

#include <array>
#include <mutex>

namespace
{
struct EmbeddedFace
{
    const char* data;
    int size;
};

// Six Flex weights; the table holds one more slot for the code face.
constexpr int flexFaceCount = 6;

// In the order of UxFonts::Face, then the code face.
const std::array<EmbeddedFace, flexFaceCount + 1> embedded {
    { { BinaryData::GoogleSansFlexLight_ttf, BinaryData::GoogleSansFlexLight_ttfSize },
      { BinaryData::GoogleSansFlexRegular_ttf, BinaryData::GoogleSansFlexRegular_ttfSize },
      { BinaryData::GoogleSansFlexMedium_ttf, BinaryData::GoogleSansFlexMedium_ttfSize },
      { BinaryData::GoogleSansFlexSemiBold_ttf, BinaryData::GoogleSansFlexSemiBold_ttfSize },
      { BinaryData::GoogleSansFlexBold_ttf, BinaryData::GoogleSansFlexBold_ttfSize },
      { BinaryData::GoogleSansFlexExtraBold_ttf, BinaryData::GoogleSansFlexExtraBold_ttfSize },
      { BinaryData::GoogleSansCodewght_ttf, BinaryData::GoogleSansCodewght_ttfSize } }
};

// The code face sits in the slot just past the Flex faces, index 6.
constexpr int codeIndex = flexFaceCount;

std::mutex facesLock;
std::array<juce::Typeface::Ptr, flexFaceCount + 1> faces;

// Creates the typeface at most once per slot until release(), holding the lock so two threads
// cannot build the same slot. The index must lie in 0..6. A failed creation leaves the slot null,
// and a later call tries again.
juce::Typeface::Ptr face (int index)
{
    const std::lock_guard<std::mutex> lock (facesLock);
    auto& slot = faces[static_cast<size_t> (index)];
    if (slot == nullptr)
        slot = juce::Typeface::createSystemTypefaceFor (embedded[static_cast<size_t> (index)].data,
                                                        static_cast<size_t> (embedded[static_cast<size_t> (index)].size));
    return slot;
}

// Every character the window and the exports draw: printable ASCII and Latin-1.
juce::String charactersDrawn()
{
    juce::String text;
    // Characters 32..126, then 0xa0..0xff, then a few further characters given as UTF-8 bytes.
    for (juce::juce_wchar c = 32; c < 127; ++c)
        text += juce::String::charToString (c);
    for (juce::juce_wchar c = 0xa0; c <= 0xff; ++c)
        text += juce::String::charToString (c);
    return text + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93\xe2\x80\x94\xe2\x80\xa6\xe2\x88\x92\xe2\x80\xa2"));
}

void loadGlyphs (const juce::Typeface::Ptr& typeface)
{
    // The embedded faces number their glyphs by character.
    const auto text = charactersDrawn();
    juce::Path outline;
    for (auto c : text)
        typeface->getOutlineForGlyph (static_cast<int> (c), outline);
    // Also measures the whole string through a Font, so the width path has run once on this thread
    // as well as the outline path.
    juce::Font (typeface).getStringWidthFloat (text);
}
}

UxFonts::Face UxFonts::faceForWeight (int weight)
{
    // Each band's upper bound is inclusive. For example, 450 gives regular, 451 gives medium, and
    // 500 also gives medium.
    if (weight <= 350) return Face::light;
    if (weight <= 450) return Face::regular;
    if (weight <= 550) return Face::medium;
    if (weight <= 650) return Face::semiBold;
    if (weight <= 750) return Face::bold;
    return Face::extraBold;
}

juce::String UxFonts::initialize()
{
    try
    {
        // Visits all seven slots, code face included. A slot that cannot be made is skipped rather
        // than stopping the loop.
        for (int i = 0; i < static_cast<int> (faces.size()); ++i)
            if (const auto typeface = face (i))
                loadGlyphs (typeface);

        // Only the regular Flex face decides the reported outcome; a missing bold or code face
        // still reports success.
        return getGoogleSansFlexTypeface() != nullptr ? "UxFonts: Google Sans Flex fonts loaded successfully"
                                                      : "UxFonts: Failed to load Google Sans Flex font";
    }
    catch (const std::exception& e)
    {
        // The catch turns any standard exception from creation or glyph loading into the returned
        // status line, so it never escapes to the caller.
        return juce::String ("UxFonts: Exception while loading fonts: ") + e.what();
    }
}

// After this, the next getter call rebuilds the slot it asks for.
void UxFonts::release()
{
    const std::lock_guard<std::mutex> lock (facesLock);
    for (auto& f : faces)
        f = nullptr;
}

juce::Typeface::Ptr UxFonts::getGoogleSansFlexTypeface()
{
    return getGoogleSansFlexTypeface (Face::regular);
}

juce::Typeface::Ptr UxFonts::getGoogleSansFlexTypeface (Face which)
{
    return face (static_cast<int> (which));
}

juce::Typeface::Ptr UxFonts::getGoogleSansCodeTypeface()
{
    return face (codeIndex);
}

juce::Font UxFonts::getGoogleSansFlexFont (float height, int weight)
{
    if (const auto typeface = getGoogleSansFlexTypeface (faceForWeight (weight)))
        return juce::Font (typeface).withHeight (height);
    // No embedded face: the framework's default font at the same height, so callers always get a
    // usable font.
    return juce::Font (height);
}

juce::Font UxFonts::monoFont (float height)
{
    if (const auto typeface = getGoogleSansCodeTypeface())
        return juce::Font (typeface).withHeight (height);
    // Weight 500 maps to the medium Flex face, which may itself fall back to the default font.
    return getGoogleSansFlexFont (height, 500);
}
