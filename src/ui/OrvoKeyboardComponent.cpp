#include "ui/OrvoKeyboardComponent.h"

#include "processor/LiveTemplateEdits.h"
#include "processor/PartColours.h"
#include "processor/PartParameterMirror.h"
#include "processor/ParamIDs.h"
#include "ui/HiddenFromView.h"
#include "ui/OrvoLookAndFeel.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <tuple>

namespace
{
constexpr int repaintIntervalMs = 33;
constexpr float soundingAlpha = 0.92f;
constexpr juce::uint8 whiteTintAlpha = 0x4C;
constexpr juce::uint8 blackTintAlpha = 0x66;

const juce::Colour auditionOutline { 0xFF4FD3AC };
const juce::Colour auditionWhiteFill { 0xBF4FD3AC };
const juce::Colour auditionBlackFill { 0xD94FD3AC };

/** The shift that brings an import's detected key to the template's key by the shorter way:
    -5 to +6 semitones. */
int keyShift (int templateKey, int importKey)
{
    const int d = ((templateKey - importKey) % 12 + 12) % 12;
    return d < 7 ? d : d - 12;
}

void markAudition (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour fill)
{
    g.setColour (fill);
    g.fillRect (area);
    g.setColour (auditionOutline);
    g.drawRect (area, 2.0f);
}
} // namespace

//==============================================================================
OrvoKeyboardComponent::OrvoKeyboardComponent (juce::MidiKeyboardState& state, LiveTemplateEdits& edits, PartColours& colours,
                                              PartParameterMirror& mirror)
    : juce::MidiKeyboardComponent (state, juce::MidiKeyboardComponent::horizontalKeyboard),
      keyboardState (state),
      templateEdits (edits),
      partColours (colours),
      parameterMirror (mirror),
      framePacing (*this, repaintTimer, repaintIntervalMs)
{
    // The black keys are the light ones on this dark keyboard.
    setColour (whiteNoteColourId, juce::Colour (0xFF15161B));
    setColour (blackNoteColourId, OrvoLookAndFeel::textLight);
    setColour (keySeparatorLineColourId, OrvoLookAndFeel::trackColour);
    setColour (mouseOverKeyOverlayColourId, OrvoLookAndFeel::accentPurple.withAlpha ((juce::uint8) 0x59));
    setColour (keyDownOverlayColourId, OrvoLookAndFeel::accentPurple.withAlpha ((juce::uint8) 0xA6));
    setColour (textLabelColourId, OrvoLookAndFeel::accentPurple);
    setBlackNoteLengthProportion (0.6f);
    setOctaveForMiddleC (4);
    // The keys are drawn over a background fill of the white key colour, which covers the whole
    // keyboard: nothing behind it needs painting when a key changes.
    setOpaque (findColour (whiteNoteColourId).isOpaque());

    repaintTimer.startTimer (repaintIntervalMs);
}

OrvoKeyboardComponent::~OrvoKeyboardComponent()
{
    // The timer points at this keyboard: it must stop before anything of the keyboard goes.
    repaintTimer.stopTimer();
}

void OrvoKeyboardComponent::RepaintTimer::timerCallback()
{
    keyboard->repaintWhatChanged();
}

void OrvoKeyboardComponent::repaintWhatChanged()
{
    // A fading band changes its alpha at every tick, and the band that ends now must go.
    std::bitset<128> changed;
    for (const auto& f : fadingNotes)
        if (juce::isPositiveAndBelow (f.note, 128))
            changed.set ((size_t) f.note);

    removeFinishedFades();

    if (HiddenFromView::checkAndPace (*this, repaintTimer, repaintIntervalMs))
        return;

    auto view = readView();
    const bool wholeKeyboard = ! (view.parts == seen.parts && view.highlight == seen.highlight);

    for (int note = 0; note < 128; ++note)
    {
        const auto sounding = soundingParts (view.parts, note);
        if (sounding != seenSounding[(size_t) note])
            changed.set ((size_t) note);
        seenSounding[(size_t) note] = sounding;
    }

    seen = std::move (view);

    if (wholeKeyboard)
    {
        repaint();
        return;
    }

    for (int note = 0; note < 128; ++note)
        if (changed[(size_t) note])
            repaintKey (note);
}

void OrvoKeyboardComponent::repaintKey (int note)
{
    if (getRangeStart() <= note && note <= getRangeEnd())
        repaint (getRectangleForKey (note).getSmallestIntegerContainer());
}

//==============================================================================
void OrvoKeyboardComponent::setAuditionNote (int note)
{
    if (note == auditionNote)
        return;

    auditionNote = note;
    repaint();
}

void OrvoKeyboardComponent::addFadingNote (int note, int part, double fadeMs)
{
    fadingNotes.erase (std::remove_if (fadingNotes.begin(), fadingNotes.end(),
                                       [&] (const FadingPartNote& f) { return f.note == note && f.part == part; }),
                       fadingNotes.end());
    fadingNotes.push_back ({ note, part, clock.now(), fadeMs });
}

void OrvoKeyboardComponent::removeFinishedFades()
{
    const double t = clock.now();
    fadingNotes.erase (std::remove_if (fadingNotes.begin(), fadingNotes.end(),
                                       [t] (const FadingPartNote& f) { return t - f.startMs >= f.fadeMs; }),
                       fadingNotes.end());
}

void OrvoKeyboardComponent::setClock (std::function<double()> newClock)
{
    clock.replace (std::move (newClock));
}

void OrvoKeyboardComponent::centreMiddleC()
{
    const float keyWidth = getKeyWidth();

    if (keyWidth <= 0.0f)
        return;

    // The white keys visible, turned into semitones (seven white keys to twelve notes).
    const double visibleNotes = (double) getWidth() / keyWidth * 12.0 / 7.0;
    setLowestVisibleKey (juce::jlimit (getRangeStart(), getRangeEnd(), juce::roundToInt (60.0 - 0.5 * visibleNotes)));
}

//==============================================================================
OrvoKeyboardComponent::View OrvoKeyboardComponent::readView() const
{
    struct Selected
    {
        bool isMidiImport = false;
        int octaveShift = 0;
        // The imported file's key and its lowest and highest note, when it has notes.
        bool hasNotes = false;
        int importKey = 0, lowestNote = 127, highestNote = 0;
    };

    const int selected = parameterMirror.getSelectedPartIndex();
    Selected selectedPart;
    int templateKey = 0;
    std::vector<int> channels;
    channels.reserve ((size_t) GenerativeEngine::maxParts);

    // The audio block writes the key (while the key/scale plan plays) and the selected part's
    // settings into the live template, so they are read between two blocks.
    templateEdits.readLiveTemplate ([&] (const GenerativeTemplate& live)
    {
        for (const auto& part : live.parts)
            channels.push_back (part.midiChannel);

        templateKey = live.key;

        if (! juce::isPositiveAndBelow (selected, (int) live.parts.size()))
            return;

        const auto& part = live.parts[(size_t) selected];
        selectedPart.isMidiImport = part.kind == GenerativePart::MidiImport;
        selectedPart.octaveShift = part.midiOctaveShift;
    });

    // The imported notes are scanned after the block may go on: it never changes them.
    if (const auto& imports = templateEdits.getMidiImports(); selectedPart.isMidiImport && selected < (int) imports.size())
    {
        const auto& import = imports[(size_t) selected];
        selectedPart.importKey = import.keyRoot;
        selectedPart.hasNotes = ! import.notes.empty();
        std::tie (selectedPart.lowestNote, selectedPart.highestNote) = pitchSpanOf (import);
    }

    View view;

    for (size_t i = 0; i < channels.size(); ++i)
        view.parts.push_back ({ channels[i], partColours.colourForPart ((int) i) });

    if (view.parts.empty())
        return view;

    Highlight range;
    range.colour = view.parts[(size_t) juce::jlimit (0, (int) view.parts.size() - 1, selected)].colour;

    if (selectedPart.isMidiImport)
    {
        // Imported parts play the notes of their file, moved into the template's key and by whole
        // octaves, so their range is that of the moved notes.
        if (! selectedPart.hasNotes)
            return view;

        const int transpose = keyShift (templateKey, selectedPart.importKey) + 12 * selectedPart.octaveShift;
        range.low = juce::jlimit (0, 127, selectedPart.lowestNote + transpose);
        range.high = juce::jlimit (0, 127, selectedPart.highestNote + transpose);

        // A file moved entirely below the keyboard says nothing about a range worth showing.
        if (range.low == 0 && range.high == 0)
            return view;
    }
    else
    {
        range.low = (int) parameterMirror.parameterValue (ParamIDs::generativePitchRangeLow);
        range.high = (int) parameterMirror.parameterValue (ParamIDs::generativePitchRangeHigh);
    }

    view.highlight = range;
    return view;
}

uint32_t OrvoKeyboardComponent::soundingParts (const std::vector<PartView>& parts, int note) const
{
    // A part sounds a key when the key is on for the part's own channel: parts need not sit on
    // the channel numbered after their place in the list.
    uint32_t sounding = 0;

    if (note <= 127)
        for (size_t i = 0; i < parts.size() && i < 32; ++i)
            if (keyboardState.isNoteOn (parts[i].midiChannel, note))
                sounding |= 1u << i;

    return sounding;
}

std::optional<juce::Colour> OrvoKeyboardComponent::getHighlightColour (int note) const
{
    const auto& highlight = painted.highlight;
    if (highlight.has_value() && highlight->low <= note && note <= highlight->high)
        return highlight->colour;

    return std::nullopt;
}

void OrvoKeyboardComponent::drawActivePartStack (int note, juce::Graphics& g, juce::Rectangle<float> area) const
{
    struct Band
    {
        int part;
        float alpha;
    };

    std::vector<Band> bands;
    const auto& partViews = painted.parts;
    const auto sounding = soundingParts (partViews, note);

    for (size_t i = 0; i < partViews.size() && i < 32; ++i)
        if ((sounding & (1u << i)) != 0)
            bands.push_back ({ (int) i, soundingAlpha });

    if (! fadingNotes.empty())
    {
        const double t = clock.now();

        for (const auto& f : fadingNotes)
        {
            if (f.note != note)
                continue;

            // A part that sounds the key again needs no fading band on top of its live one.
            if (juce::isPositiveAndBelow (f.part, 32) && (sounding & (1u << f.part)) != 0)
                continue;

            float alpha = 0.0f;

            if (f.fadeMs > 0.0)
            {
                const double progress = (t - f.startMs) / f.fadeMs;
                alpha = progress < 0.0 ? soundingAlpha : soundingAlpha * (1.0f - (float) juce::jmin (1.0, progress));
            }

            bands.push_back ({ f.part, alpha });
        }
    }

    if (bands.empty())
        return;

    std::stable_sort (bands.begin(), bands.end(), [] (const Band& a, const Band& b) { return a.part < b.part; });

    const float height = area.getHeight() / (float) bands.size();

    for (size_t k = 0; k < bands.size(); ++k)
    {
        const auto colour = juce::isPositiveAndBelow (bands[k].part, (int) partViews.size())
                                ? partViews[(size_t) bands[k].part].colour
                                : partColours.colourForPart (bands[k].part);
        g.setColour (colour.withAlpha (bands[k].alpha));
        g.fillRect (juce::Rectangle<float> (area.getX(), area.getY() + (float) k * height,
                                            area.getWidth(), juce::jmax (0.0f, height)));
    }
}

//==============================================================================
void OrvoKeyboardComponent::paint (juce::Graphics& g)
{
    painted = readView();
    juce::MidiKeyboardComponent::paint (g);
}

void OrvoKeyboardComponent::drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                           bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    juce::MidiKeyboardComponent::drawWhiteNote (midiNoteNumber, g, area, isDown, isOver, lineColour, textColour);

    if (const auto tint = getHighlightColour (midiNoteNumber))
    {
        g.setColour (tint->withAlpha (whiteTintAlpha));
        g.fillRect (area);
    }

    drawActivePartStack (midiNoteNumber, g, area);

    if (midiNoteNumber == auditionNote)
        markAudition (g, area, auditionWhiteFill);
}

void OrvoKeyboardComponent::drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                           bool isDown, bool isOver, juce::Colour noteFillColour)
{
    juce::MidiKeyboardComponent::drawBlackNote (midiNoteNumber, g, area, isDown, isOver, noteFillColour);

    if (const auto tint = getHighlightColour (midiNoteNumber))
    {
        g.setColour (tint->withAlpha (blackTintAlpha));
        g.fillRect (area);
    }

    drawActivePartStack (midiNoteNumber, g, area);

    g.setColour (outlineColour);
    g.drawRect (area, 0.6f);

    if (midiNoteNumber == auditionNote)
        markAudition (g, area, auditionBlackFill);
}
