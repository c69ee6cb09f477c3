#pragma once

#include "ui/Skin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The one look and feel of the editor: the palette every custom component paints with, the
    button and combo box faces, and the drawing of skin pictures in place of painted shapes.

    The editor owns it, installs it on itself and hands it the current skin whenever the skin
    manager changes skins; everything of the editor inherits it. While no skin is set, or when the
    skin has no picture for what is drawn, the built-in look is painted. Whatever is not overridden
    here (labels, menus, alerts, scroll bars, text editors) is LookAndFeel_V4's drawing in the
    colours set up by the constructor.

    The skin helpers are static: they need nothing of the look and feel but the picture, and the
    painted widgets call them as well. They take the physical pixel scale of the graphics context
    to choose between a picture's 1x and 2x images.

    Message thread only. The skin is shared with the skin manager, so a skin replaced during a
    repaint stays alive until both have let go of it.
*/
class OrvoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    enum ColourIds
    {
        /** On a toggle text button: the outline colour while the button is off; it also makes the
            button take the skin's "checkbox" pictures when it names no "skinStyle" of its own. */
        toggleOutlineColourId = 0x2F4A0001
    };

    static inline const juce::Colour panelBg { 0xFF1C1E24 };
    static inline const juce::Colour panelRaised { 0xFF23262E };
    static inline const juce::Colour panelShadow { 0xFF121317 };
    static inline const juce::Colour knobBodyLight { 0xFF2C2F38 };
    static inline const juce::Colour knobBodyDark { 0xFF121317 };
    static inline const juce::Colour trackColour { 0xFF3A3D47 };
    static inline const juce::Colour trackColourFaint { 0xFF1C1E23 };
    static inline const juce::Colour textLight { 0xFFE7E9EE };
    static inline const juce::Colour textDim { 0xFF9A9DAB };
    static inline const juce::Colour accentBlue { 0xFF4C8DFF };
    static inline const juce::Colour accentAmber { 0xFFFFB454 };
    static inline const juce::Colour accentPink { 0xFFFF6B9D };
    static inline const juce::Colour accentPurple { 0xFF9B6BFF };
    static inline const juce::Colour accentCyan { 0xFF43D9D9 };
    static inline const juce::Colour accentYellow { 0xFFFFDC3A };
    static inline const juce::Colour accentDarkOrange { 0xFFCD6B1E };
    static inline const juce::Colour accentDarkYellow { 0xFFD4A017 };
    static inline const juce::Colour accentDarkGreen { 0xFF3C8C40 };
    // Kept for parity with the part colours of the processor, which are what identifies parts on
    // screen; no drawing reads these four.
    static inline const juce::Colour partColourOne { 0xFF5CB85C };
    static inline const juce::Colour partColourTwo { 0xFFB0336B };
    static inline const juce::Colour partColourThree { 0xFFB8860B };
    static inline const juce::Colour partColourFour { 0xFF3F6FAE };

    /** Starts with the built-in look (no skin) and the slider, label, button and window colours of
        the palette; every other colour stays LookAndFeel_V4's. */
    OrvoLookAndFeel();
    ~OrvoLookAndFeel() override;

    /** Replaces the skin drawn from; null returns to the built-in look. The caller repaints. */
    void setSkin (std::shared_ptr<Skin> newSkin) { skin = std::move (newSkin); }
    const std::shared_ptr<Skin>& getSkin() const noexcept { return skin; }

    /** The face of every text button: the skin's pictures for the button's "skinStyle" (or
        "checkbox" for an outlined toggle) when there are any, else a rounded face in palette
        colours, tinted and outlined in the button's on colour while it is on. The colour passed in
        is not used. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The body of every combo box: the skin's "dropdown" pictures with a painted arrow, else
        LookAndFeel_V4's box. A compact box draws its arrow in its narrow strip. */
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    //==============================================================================
    // Compact controls, for a row that must show every text of its controls in little room: a
    // combo box, bar slider or text button marked with makeCompact before it is laid out takes
    // the small compactFont, and a compact combo box keeps only compactArrowWidth pixels at its
    // right end for the arrow, where an ordinary box keeps 30 and indents its text 5 more.

    static constexpr float compactFontHeight = 12.0f;
    static constexpr int compactArrowWidth = 16;

    static void makeCompact (juce::Component&);
    static bool isCompact (const juce::Component&);

    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    /** Every rotary knob of the editor, told apart by the slider's class: the envelope arc knobs,
        the automation chance rings with their lane-state dot, the velocity ring, the inner discs,
        the big gain knob and, for any other slider, the ordinary knob. Value arcs glow in the
        slider's rotarySliderFillColourId colour. The last three kinds take the skin's knob
        pictures (the entry named like the slider, else "default", or "gain" for the gain knob);
        the first three are always painted. Nothing depends on hover or drag state. */
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    /** Draws the current skin's picture for the control kind in the given state over the area.
        Returns false, having drawn nothing, when there is no skin, no entry for the kind or no
        picture that serves the state; the caller then paints its own look. */
    bool drawSkinnedControl (juce::Graphics&, const juce::String& style, juce::Rectangle<float> area,
                             bool over, bool down, bool on) const;

    /** The art that serves a control in a state: on, down, over, normal in that order of
        preference (each only while the control is in that state), and the over picture for a
        pressed control that has neither down nor normal art. Null when none is present. */
    static const Skin::Art* pickControlArt (const Skin::ControlLayers&, bool over, bool down, bool on);

    /** The image of the art drawn at the pixel scale: 2x from a scale of 1.5 when it exists, else
        1x, else 2x; null when the art has neither. */
    static const juce::Image* pickImage (const Skin::Art&, float scale);

    /** The border widths of nine-slice drawing: in pixels of the chosen picture (source) and of
        the destination. Both are 0 when the picture is to be stretched whole. */
    struct NineSlice
    {
        int source = 0;
        int destination = 0;
    };

    /** The border widths for a slice given in 1x pixels, drawn from a picture of the given size
        (a 2x picture when twoX) into a destination of the given whole-pixel size. Borders are
        limited so that no piece reads outside the picture or overlaps its opposite piece. */
    static NineSlice computeNineSlice (int slice, bool twoX, int pictureWidth, int pictureHeight,
                                       int destinationWidth, int destinationHeight);

    /** Draws control art stretched over the area, keeping a border of the slice's width unscaled
        (nine pieces); nothing for an empty area or art without an image. */
    static void drawSkinPanel (juce::Graphics&, const Skin::Art&, int slice, juce::Rectangle<float> area, float scale);

    /** Draws a knob body picture fitted, with its proportions, into the square of side twice the
        radius around the centre. */
    static void drawSkinBody (juce::Graphics&, const Skin::Art&, juce::Point<float> centre, float radius, float scale);

    /** Draws a knob pointer picture fitted like a body and turned clockwise by the angle (radians)
        about the centre; at 0 it appears as stored. */
    static void drawSkinPointer (juce::Graphics&, const Skin::Art&, juce::Point<float> centre, float radius,
                                 float angle, float scale);

    /** The physical pixel scale of the context, which chooses between 1x and 2x pictures. */
    static float pixelScaleOf (juce::Graphics&);

private:
    std::shared_ptr<Skin> skin;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvoLookAndFeel)
};
