/*
 * Loads the skin the user picks through the skin manager, and builds new skin templates in two
 * stages. The first stage only opens a name prompt; the prompt's answer starts the second, which
 * cleans the name, finds an unused folder, writes the template and adds layout.png. Because the
 * answer comes later, the library is checked in both stages. The picture is made by taking the
 * skin off the shared look, drawing the window into an image, putting the skin back and then
 * walking the component tree to outline each control that has a skin kind.
 */
#include "editor/skins/SkinsController.h"

#include "base/OrvoLibrary.h"
#include "editor/library/LibrarySetup.h"
#include "ui/ArcSlider.h"
#include "ui/AutomationChanceRingSlider.h"
#include "ui/CircularHitTestSlider.h"
#include "ui/FolderTabButton.h"
#include "ui/OrvoLookAndFeel.h"
#include "ui/SkinManager.h"
#include "ui/SkinTemplateExporter.h"
#include "ui/SquareCheckboxButton.h"
#include "ui/VelocityRingSlider.h"

#include <algorithm>
#include <cwctype>

namespace
{
// The caption text takes 30 of these pixels, starting 2 below the top of the strip, which leaves 2
// free at the bottom.
constexpr int layoutCaptionHeight = 34;
constexpr int maxSkinNameLength = 60;
constexpr int maxListedWarnings = 8;

const char* const layoutCaption =
    "Outlined = can be skinned (button, tab, dropdown, checkbox, knob, gain knob). Value rings, the keyboard, the header "
    "menu buttons, the ORVO button and the metronome/record buttons are not skinnable. Only controls on the tabs showing "
    "here are outlined; every tab uses the same art.";

/** The kind a skin can give the component, or empty for one a skin never draws. */
juce::String skinKindOf (juce::Component& component)
{
    // The specific classes are tested before the general juce::Button, so a control of one of them
    // gets its fixed kind without its properties being read.
    if (dynamic_cast<juce::ComboBox*> (&component) != nullptr)
        return "dropdown";
    if (dynamic_cast<FolderTabButton*> (&component) != nullptr)
        return "tab";
    if (dynamic_cast<SquareCheckboxButton*> (&component) != nullptr)
        return "checkbox";

    if (auto* button = dynamic_cast<juce::Button*> (&component))
    {
        // Other buttons state their kind in the "skinStyle" property; a button without that
        // property yields an empty string here.
        auto style = button->getProperties()["skinStyle"].toString();
        // isColourSpecified looks only at colours set on the button itself, so an outline colour
        // that comes from the look and feel does not turn a button into a checkbox.
        if (style.isEmpty() && button->isColourSpecified (OrvoLookAndFeel::toggleOutlineColourId))
            style = "checkbox";
        // Any other text in the property counts as not skinnable, so a misspelt style leaves the
        // button without an outline.
        return style == "tab" || style == "checkbox" || style == "button" ? style : juce::String();
    }

    if (auto* slider = dynamic_cast<juce::Slider*> (&component))
    {
        // The value rings around knobs are always painted.
        if (dynamic_cast<ArcSlider*> (slider) != nullptr || dynamic_cast<VelocityRingSlider*> (slider) != nullptr
            || dynamic_cast<AutomationChanceRingSlider*> (slider) != nullptr)
            return {};
        // Tested before the slider style, so that this class keeps its own kind even when its
        // style is one of the rotary ones below.
        if (dynamic_cast<CircularHitTestSlider*> (slider) != nullptr)
            return "gain knob";

        switch (slider->getSliderStyle())
        {
            case juce::Slider::Rotary:
            case juce::Slider::RotaryHorizontalDrag:
            case juce::Slider::RotaryVerticalDrag:
            case juce::Slider::RotaryHorizontalVerticalDrag:
                return "knob";
            // Linear sliders, bars and increment buttons have no kind.
            default:
                return {};
        }
    }

    return {};
}

juce::Colour colourOfKind (const juce::String& kind)
{
    if (kind == "dropdown") return juce::Colour (0xFF35C9E8);
    if (kind == "tab")      return juce::Colour (0xFF9A8CFF);
    if (kind == "checkbox") return juce::Colour (0xFFFF7AB8);
    if (kind == "button")   return juce::Colour (0xFFFFB54A);
    // Both "knob" and "gain knob" end here and share one colour; only their labels tell them
    // apart.
    return juce::Colour (0xFF5EE08A);
}

/** Outlines and names every visible skinnable control below the component, back to front, in
    the coordinates of the root. */
void markSkinnableControls (juce::Graphics& g, juce::Component& root, juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        // Skips the whole subtree, since the recursion is not reached. That matters because
        // isVisible reports a component's own flag only: a control on a hidden page may still call
        // itself visible.
        if (! child->isVisible())
            continue;

        if (const auto kind = skinKindOf (*child); kind.isNotEmpty())
        {
            const auto colour = colourOfKind (kind);
            const auto r = root.getLocalArea (child, child->getLocalBounds()).toFloat();
            g.setColour (colour);
            g.drawRect (r, 1.5f);

            // The label sits on top of the outline's upper edge and is as wide as the text in the
            // caller's current font plus 6 pixels, so the font must be set before the walk. For a
            // control at y = 5 it starts at -6 and loses its top to the image's edge.
            const juce::Rectangle<float> labelBox (r.getX(), r.getY() - 11.0f, g.getCurrentFont().getStringWidthFloat (kind) + 6.0f, 11.0f);
            g.fillRect (labelBox);
            g.setColour (juce::Colours::black);
            g.drawText (kind, labelBox, juce::Justification::centred, true);
        }

        // Going down after drawing puts the outlines of nested controls over those of their
        // parents.
        markSkinnableControls (g, root, *child);
    }
}
} // namespace

//==============================================================================
SkinsController::SkinsController (SkinManager& manager, OrvoLookAndFeel& look, EditorPrompts& p, juce::Component& w, LibrarySetup& l)
    : skinManager (manager), lookAndFeel (look), prompts (p), window (w), library (l)
{
}

const juce::String& SkinsController::selectedSkinName() const noexcept
{
    return skinManager.getSelectedName();
}

void SkinsController::selectSkinFromMenu (const juce::String& skinName)
{
    juce::String error;
    juce::StringArray warnings;

    // A failed load reports only the error; any warnings gathered up to then are dropped.
    if (! skinManager.selectSkin (skinName, error, &warnings))
    {
        showMessage (juce::MessageBoxIconType::WarningIcon, "Couldn't load skin", error);
        return;
    }

    if (warnings.isEmpty())
        return;

    auto message = juce::String ("Some of this skin couldn't be used:\n\n");
    // With 11 warnings the first 8 are listed and the message ends with "...and 3 more."; with
    // exactly 8 there is no such ending.
    for (int i = 0; i < juce::jmin (maxListedWarnings, warnings.size()); ++i)
        message << juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa2 ")) << warnings[i] << "\n";
    if (warnings.size() > maxListedWarnings)
        message << "...and " << (warnings.size() - maxListedWarnings) << " more.";

    showMessage (juce::MessageBoxIconType::InfoIcon, "Skin loaded with warnings", message);
}

void SkinsController::exportSkinTemplate()
{
    // Without a library the template would land in "/Skins": ask for the library first, as the
    // other library commands do.
    if (! library.requireLibrary())
        return;

    // The prompt answers after this method has returned, when the controller may already be gone
    // with its window. The weak reference is then null and the answer is ignored.
    const auto onExport = [weakThis = juce::WeakReference<SkinsController> (this)] (const juce::String& typedName)
    {
        if (weakThis != nullptr)
            weakThis->exportSkinTemplateNamed (typedName);
    };
    NameQuestion question;
    question.title = "Export Skin Template";
    question.message = "Name your new skin. ORVO will create a folder of placeholder art you can replace, a skin.json, "
                       "a README and a labelled picture of the layout in your Skins folder.";
    question.proposedName = "My Skin";
    question.confirmText = "Export";
    question.fieldLabel = "Skin name";
    question.parent = &window;
    prompts.askForName (question, onExport);
}

juce::String SkinsController::cleanSkinTemplateName (const juce::String& typedName)
{
    juce::String kept;
    const auto trimmed = typedName.trim();

    // Steps through whole characters, not bytes. Slashes, colons and dots are dropped, so the
    // result names one folder directly below the Skins folder: " My: Skin/2 " becomes "My Skin2".
    for (auto p = trimmed.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (std::iswalnum ((wint_t) c) || c == ' ' || c == '-' || c == '_')
            kept += juce::String::charToString (c);
    }

    // The second trim is needed because dropping characters can expose spaces: "!! Neon" leaves "
    // Neon" after the loop.
    kept = kept.trim().substring (0, maxSkinNameLength);
    return kept.isEmpty() ? juce::String ("My Skin") : kept;
}

void SkinsController::exportSkinTemplateNamed (const juce::String& typedName)
{
    // The library may have gone while the dialog was open; "/Skins" is no place for a template.
    if (! library.requireLibrary())
        return;

    const auto name = cleanSkinTemplateName (typedName);
    const auto skins = OrvoLibrary::getSkinsFolder();
    skins.createDirectory();

    auto target = skins.getChildFile (name);
    // An existing folder is not written into: with "Neon" and "Neon 2" present the template goes
    // to "Neon 3". A plain file of that name also counts as taken.
    for (int counter = 2; target.exists(); ++counter)
        target = skins.getChildFile (name + " " + juce::String (counter));

    juce::String error;

    // The exporter gets the name without the number, so the folder "Neon 3" is exported under the
    // name "Neon".
    if (! SkinTemplateExporter::exportTemplate (target, name, error))
    {
        showMessage (juce::MessageBoxIconType::WarningIcon, "Couldn't export the skin template", error);
        return;
    }

    const auto layout = target.getChildFile ("layout.png");
    // FileOutputStream appends to a file that exists, so a layout.png already in the folder must
    // go first or the new picture would land behind the old data.
    layout.deleteFile();
    {
        // A layout picture that cannot be written is not worth a second alert: the template is there.
        juce::FileOutputStream out (layout, 16384);
        // The stream is closed, and its buffer written out, at the end of this block, before the
        // folder is shown.
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (createSkinLayoutImage(), out);
    }

    prompts.revealFolder (target);

    showMessage (juce::MessageBoxIconType::InfoIcon, "Skin template created",
                 "\"" + target.getFileName() + "\" is in your Skins folder. Open README.txt and layout.png to get started, then "
                 "replace the placeholder PNGs with your art and pick the skin from Settings > Skin.");
}

juce::Image SkinsController::createSkinLayoutImage()
{
    // The picture shows the built-in look whatever skin is in use. Both repaints only schedule
    // drawing, which happens after this returns with the skin back in place, so the window never
    // shows the built-in look.
    const auto kept = lookAndFeel.getSkin();
    lookAndFeel.setSkin (nullptr);
    window.repaint();
    // The snapshot is painted during this call, so the skin must be off before it and may return
    // right after. Scale 1 makes one image pixel one window unit, which lets the outlines use
    // window coordinates unchanged.
    const auto snapshot = window.createComponentSnapshot (window.getLocalBounds(), false, 1.0f);
    lookAndFeel.setSkin (kept);
    window.repaint();

    const int width = snapshot.getWidth();
    const int height = snapshot.getHeight();
    juce::Image image (juce::Image::ARGB, width, height + layoutCaptionHeight, true);
    juce::Graphics g (image);
    g.drawImageAt (snapshot, 0, 0);

    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 10.0f, juce::Font::bold));
    // Runs with the skin already back, which is harmless as it reads only classes, properties and
    // bounds. The window itself is not examined, only what lies below it.
    markSkinnableControls (g, window, window);

    g.setColour (juce::Colour (0xFF1A1D24));
    // Filled after the outlines, so one that reaches past the window's bottom edge does not show
    // through the caption.
    g.fillRect (0, height, width, layoutCaptionHeight);
    g.setColour (juce::Colour (0xD9FFFFFF));
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain));
    g.drawFittedText (layoutCaption, { 8, height + 2, width - 16, 30 }, juce::Justification::centredLeft, 2);
    return image;
}

void SkinsController::showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    prompts.showMessage ({ icon, title, message, &window });
}
