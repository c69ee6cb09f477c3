// The texts of the song and template windows read whole at the sizes the editor opens them with:
// each window is opened as a user opens it, painted, and its text found among the glyphs drawn.
#include "editor/EditorFixture.h"
#include "ui/TextProbe.h"

#include "editor/OscMappingDialog.h"
#include "editor/structure/KeyScaleArrangementEditor.h"
#include "editor/templates/StatesDialogContent.h"

namespace tool_window_texts_test
{
using Kind = ToolWindowTracker::Kind;

/** Five parts, a chord progression of four changes and a state whose details are long, as in the
    starter templates a new user opens. */
class ToolWindowTextsTest : public EditorTest
{
protected:
    ToolWindowTextsTest()
    {
        openWithParts ({ GenerativePart::Generative, GenerativePart::Generative, GenerativePart::Generative,
                         GenerativePart::Drum, GenerativePart::Generative });

        GenerativeTemplate::KeyScalePlan plan;
        for (int measure : { 1, 9, 17, 25 })
        {
            GenerativeTemplate::KeyScaleChange change;
            change.measure = measure;
            plan.keyScaleChanges.push_back (change);
        }
        processor().templateEdits.setKeyScaleChanges (plan);

        battle.name = "Battle";
        battle.key = 2;
        battle.mode = GenerativeTemplate::HarmonicMinor;
        battle.tempoBpm = 132.0f;
        battle.parts.resize (5);
        battle.parts[3].muted = true;
        battle.restartAtMeasure = 1;
        processor().templateEdits.editLiveTemplate ([this] (GenerativeTemplate& t) { t.states = { battle }; });
    }

    juce::Component& toolWindowContent (Kind kind)
    {
        auto* window = editor->toolWindows().window (kind).getComponent();
        EXPECT_NE (window, nullptr);
        return *window->getContentComponent();
    }

    /** The panel of the call-out the button opens, once the call-out is up. */
    juce::Component& keyScalePanel()
    {
        editor->partPages().showKeyScaleArrangementEditor();
        KeyScaleArrangementEditor* panel = nullptr;
        orvo::test::runMessageLoopUntil ([&]
        {
            for (auto* child : editor->getChildren())
                if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
                    for (auto* content : box->getChildren())
                        if ((panel = dynamic_cast<KeyScaleArrangementEditor*> (content)) != nullptr)
                            return true;
            return false;
        }, 2000);
        EXPECT_NE (panel, nullptr);
        return *panel;
    }

    GenerativeTemplate::TemplateState battle;
};

TEST_F (ToolWindowTextsTest, EachWindowShowsItsTextsWholeAtItsDefaultSize)
{
    constexpr int oscMappingItem = 11; // the settings menu's "OSC Mapping..."
    struct Case
    {
        const char* window;
        std::function<juce::Component&()> open;
        int width, height;
        juce::String text;
    };
    const Case cases[] {
        { "Arrangement Grid's help",
          [&]() -> juce::Component& { editor->partPages().showArrangementGrid(); return toolWindowContent (Kind::arrangementGrid); },
          980, 322,
          "Drag a bar's left edge to set when the part comes in, its right edge for how long it plays, the second bar's "
          "left edge for how long it rests, the middle to slide it. Right-click for more. Click anywhere to move the "
          "cursor (while playing it jumps). Play or Space starts from the cursor; Enter returns to the start. Shaded = a "
          "repeat of the Key/Scale Arrangement. Ctrl+Z undoes." },
        { "Key/Scale Arrangement's note",
          [&]() -> juce::Component& { return keyScalePanel(); },
          600, 640,
          "Template-wide: every part follows the same chord progression. \"Schedule\" above turns the whole progression "
          "on or off - while OFF, the header's own Key/Scale combo controls the song live and nothing below is applied, "
          "even though it's kept. Each change takes effect the instant playback reaches its Measure and Beat, and can be "
          "tagged with a Section just for your own reference. The Beat choices follow the template's current meter. "
          "\"Repeat a section\" and \"At the end\" are independent: Repeat limits how many times the inner section "
          "repeats before moving on; Loop ends at/1st ending ends at let a Chorus play once after the first pass and get "
          "skipped on the repeat; \"At the end\" decides what happens once the WHOLE progression, repeat included, is "
          "done. \"for (measures)\" sets exactly how long the last change plays first - leave it Auto to mirror the "
          "spacing before it instead." },
        { "OSC Mapping's table",
          [&]() -> juce::Component& { EditorAccess::chooseSetting (*editor, oscMappingItem, {}); return toolWindowContent (Kind::oscMapping); },
          900, 664,
          "string, then optionally float (seconds)" },
        { "States list",
          [&]() -> juce::Component& { editor->headerMenus().showStatesWindow(); return toolWindowContent (Kind::states); },
          560, 470,
          StatesDialogContent::detailsText (battle) },
    };

    for (const auto& c : cases)
    {
        auto& content = c.open();
        EXPECT_EQ (content.getWidth(), c.width) << c.window;
        EXPECT_EQ (content.getHeight(), c.height) << c.window;
        EXPECT_EQ (textprobe::faultOf (textprobe::glyphsOf (content), c.text), juce::String()) << c.window;
    }
}
} // namespace tool_window_texts_test
