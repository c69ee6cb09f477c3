#pragma once

#include "base/MillisecondClock.h"
#include "ui/FramePacedTimer.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class LiveTemplateEdits;
class PartColours;
class PartParameterMirror;

/**
    The on-screen MIDI keyboard at the bottom of the editor.

    Besides the keys the user plays (the JUCE keyboard's own behaviour, on the processor's keyboard
    state) it shows what the music is doing: the keys inside the selected part's note range tinted
    in that part's colour, one horizontal band per part that sounds a key right now (stacked in part
    order, lowest part on top), short fading bands for the notes that were cut off when playback
    stopped, and one key marked in teal while the instrument import results audition a note.

    The processor records every composed note in its keyboard state on the MIDI channel of the part
    that plays it, so a part sounds a key when the state has that key on for the part's own channel.
    The state's note masks are atomics, so painting reads them without a lock. The few template
    settings the tint needs (the part list with channels and kinds, the key, the selected part's
    octave shift and the notes of its imported file) are read once per paint between two audio
    blocks, because the audio block writes the key and the selected part's settings into the live
    template.

    Nothing notifies the keyboard when the music moves on: a timer looks every 33 ms at what the
    keyboard shows and drops the fading bands whose time is up. It repaints only what changed: the
    keys whose sounding parts changed or that carry a fading band, and the whole keyboard when the
    parts, their colours or the tinted range changed. While the keyboard cannot be seen (its window
    minimised or hidden) it repaints nothing; the window's own repaint shows the keyboard as it is
    when it comes back.

    Threads: message thread only.
*/
class OrvoKeyboardComponent : public juce::MidiKeyboardComponent
{
public:
    /** A band that fades out on a key after playback stopped cutting the part's note off. */
    struct FadingPartNote
    {
        int note = 0;          // MIDI note 0..127
        int part = 0;          // 0-based part index
        double startMs = 0.0;  // start of the fade on the high-resolution millisecond counter
        double fadeMs = 0.0;   // length of the fade
    };

    /** The frame drawn around every black key. */
    static inline const juce::Colour outlineColour { 0xFF9B6BFF };

    /** A horizontal keyboard on the processor's keyboard state, in the editor's look, with the
        repaint timer running; it tints what the live template and the part mirror say. All three
        must outlive the keyboard. */
    OrvoKeyboardComponent (juce::MidiKeyboardState& keyboardState, LiveTemplateEdits& templateEdits, PartColours& partColours,
                           PartParameterMirror& parameterMirror);
    ~OrvoKeyboardComponent() override;

    //==============================================================================
    /** Marks one note in teal (-1 for none); repaints only when the mark moves. */
    void setAuditionNote (int note);
    int getAuditionNote() const noexcept { return auditionNote; }

    /** Starts a fading band for a part's note from now, replacing a band of the same note and part
        that is still fading, so stopping twice in a row does not stack bands. */
    void addFadingNote (int note, int part, double fadeMs);
    const std::vector<FadingPartNote>& getFadingNotes() const noexcept { return fadingNotes; }
    /** Forgets the bands whose fade has run out; the others keep their order. The repaint timer
        calls it at each tick. */
    void removeFinishedFades();

    /** Drops the fades that are over and repaints what changed since the last call: the keys whose
        sounding parts changed or that carry a fading band, or the whole keyboard when the parts,
        their colours or the tinted range changed; nothing while the keyboard cannot be seen. The
        repaint timer calls it every 33 ms. */
    void repaintWhatChanged();

    /** Replaces the millisecond clock the fades are measured on (the high-resolution counter by
        default), so that a fade can be looked at at a chosen moment. */
    void setClock (std::function<double()> newClock);

    /** Scrolls so that middle C sits in the middle of the current width. */
    void centreMiddleC();

    //==============================================================================
    /** The selected part's colour for a note inside that part's range, as of the last paint. */
    std::optional<juce::Colour> getHighlightColour (int note) const;

    /** Draws one band per part that sounds the key or fades on it, sharing the key's height. */
    void drawActivePartStack (int note, juce::Graphics& g, juce::Rectangle<float> area) const;

    void paint (juce::Graphics& g) override;

protected:
    void drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                        bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                        bool isDown, bool isOver, juce::Colour noteFillColour) override;

private:
    /** Repaints, every 33 ms, what changed on the keyboard since the last tick. */
    class RepaintTimer : public juce::Timer
    {
    public:
        explicit RepaintTimer (OrvoKeyboardComponent& owner) : keyboard (&owner) {}
        void timerCallback() override;

    private:
        OrvoKeyboardComponent* keyboard;
    };

    /** What one paint needs to know of a part. */
    struct PartView
    {
        int midiChannel = 1;
        juce::Colour colour;

        bool operator== (const PartView& other) const noexcept { return midiChannel == other.midiChannel && colour == other.colour; }
    };

    /** The selected part's note range, inclusive, with its colour. */
    struct Highlight
    {
        int low = 0;
        int high = -1;
        juce::Colour colour;

        bool operator== (const Highlight& other) const noexcept { return low == other.low && high == other.high && colour == other.colour; }
    };

    /** What the keyboard draws from the processor, besides the keys the JUCE keyboard draws. */
    struct View
    {
        std::vector<PartView> parts;
        std::optional<Highlight> highlight;
    };

    /** Reads the parts, the tint range and the part colours. */
    View readView() const;
    /** The parts that sound a note now, bit i for part i. */
    uint32_t soundingParts (const std::vector<PartView>& parts, int note) const;
    void repaintKey (int note);

    int auditionNote = -1;
    std::vector<FadingPartNote> fadingNotes;
    RepaintTimer repaintTimer { *this };
    juce::MidiKeyboardState& keyboardState;
    LiveTemplateEdits& templateEdits;
    PartColours& partColours;
    PartParameterMirror& parameterMirror;

    MillisecondClock clock;
    /** What the paint under way draws from. */
    View painted;
    /** What the repaint timer saw at its last tick, with the parts that sounded each note. */
    View seen;
    std::array<uint32_t, 128> seenSounding {};
    /** Last, so that no frame ticks once the rest of the keyboard begins to go. */
    FramePacedTimer framePacing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvoKeyboardComponent)
};
