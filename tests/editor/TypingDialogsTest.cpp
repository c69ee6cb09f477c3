// The editor's dialogs that take typing, as the user meets them: keys reach the window as the
// display delivers them, to whatever the window holds the focus on.
#include "EditorFixture.h"

#include "processor/PartTestFixtures.h"

using namespace orvo::test;

namespace typing_dialogs_test
{
/** The alert window on top of the modal stack, or nullptr. */
juce::AlertWindow* topAlert()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

/** Each key as one key press of the window, given to it as its peer gets it from the display. */
void typeInto (juce::AlertWindow& window, const juce::String& text)
{
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    for (auto c : text)
        peer->handleKeyPress (juce::KeyPress ((int) c, {}, c));
}

void pressReturn (juce::AlertWindow& window)
{
    window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
}

/** The text of the window's button that carries the default mark, or an empty text. */
juce::String markedButton (juce::AlertWindow& window)
{
    juce::String marked;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->isColourSpecified (juce::TextButton::buttonColourId))
            marked = button->getButtonText();
    return marked;
}
} // namespace typing_dialogs_test

using namespace typing_dialogs_test;

class TypingDialogsTest : public EditorTest
{
protected:
    TemporaryFolder library;

    TypingDialogsTest()
    {
        storeLibraryRootSetting (library.getFolder());
        using Kind = ScriptedPrompts::Kind;
        prompts.real = { Kind::partDialog, Kind::name, Kind::instrumentName, Kind::saveOptions };
    }

    ~TypingDialogsTest() override
    {
        while (auto* window = topAlert())
            window->exitModalState (0);
        runMessageLoopFor (50);
        editor.reset();
        storeLibraryRootSetting ({});
    }

    /** The dialog the action opened: its field holds the focus with its text selected, and its
        Return button carries the mark. */
    juce::AlertWindow* expectTypingDialog (const std::function<void()>& open, const juce::String& returnButton)
    {
        open();
        auto* window = topAlert();
        if (window == nullptr)
            return nullptr;

        // A proposed text reaches the field through an asynchronous value message.
        runMessageLoopFor (50);
        auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
        EXPECT_NE (field, nullptr) << "the keyboard focus is on no text field";
        if (field != nullptr)
        {
            EXPECT_TRUE (window->isParentOf (field));
            EXPECT_EQ (field->getHighlightedText(), field->getText()) << "the proposal is selected, so typing replaces it";
        }
        EXPECT_EQ (markedButton (*window), returnButton);
        return window;
    }
};

TEST_F (TypingDialogsTest, TheRemoveDialogTakesTheTypedNumberAndReturnRemovesThatPart)
{
    openWithParts ({ GenerativePart::Generative, GenerativePart::Generative, GenerativePart::Generative });
    processor().templateEdits.setPartName (2, "Third");

    auto* opened = expectTypingDialog ([this] { editor->parts().chooseRemoveGenerativePart(); }, "Remove");
    ASSERT_NE (opened, nullptr);
    auto& window = *opened;
    ASSERT_EQ (window.getTextEditorContents ("partNumber"), "1") << "the selected part is proposed";

    // The question icon stays clear of the field: with the field drawn fully transparent, its
    // place shows nothing but the window's background.
    auto* field = window.getTextEditor ("partNumber");
    field->setAlpha (0.0f);
    const auto picture = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    field->setAlpha (1.0f);
    const auto background = window.findColour (juce::AlertWindow::backgroundColourId);
    int iconPixels = 0;
    for (int y = field->getY(); y < field->getBottom(); ++y)
        for (int x = field->getX(); x < field->getRight(); ++x)
            iconPixels += picture.getPixelAt (x, y) != background ? 1 : 0;
    EXPECT_EQ (iconPixels, 0) << "the icon overlaps the field";

    typeInto (window, "3");
    pressReturn (window);
    ASSERT_TRUE (runMessageLoopUntil ([] { return topAlert() == nullptr; }, 2000));

    const auto& parts = processor().generativeEngine.getLiveTemplate().parts;
    ASSERT_EQ (parts.size(), 2u);
    EXPECT_EQ (parts[0].name, "Part 1");
    EXPECT_EQ (parts[1].name, "Part 2") << "the typed part went, not the proposed one";
}

TEST_F (TypingDialogsTest, NameDialogsFocusTheirFieldAndReturnAcceptsTheTypedName)
{
    juce::String instrumentName;

    struct Case
    {
        const char* dialog;
        std::function<void()> open;
        const char* returnButton;
        std::function<bool()> accepted;
    };
    const Case cases[] {
        { "skin template name", [this] { editor->skins().exportSkinTemplate(); }, "Export",
          [this] { return library.getChildFile ("Skins/Fresh").isDirectory(); } },
        { "instrument name", [&] { editor->instruments().showNameInstrumentDialog ("Save as New Instrument", "Mapped",
                                                                                  [&] (const juce::String& name, const juce::String&, bool)
                                                                                  { instrumentName = name; }); },
          "Save", [&] { return instrumentName == "Fresh"; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dialog);
        auto* window = expectTypingDialog (c.open, c.returnButton);
        ASSERT_NE (window, nullptr);
        typeInto (*window, "Fresh");
        pressReturn (*window);
        ASSERT_TRUE (runMessageLoopUntil ([] { return topAlert() == nullptr; }, 2000));
        EXPECT_TRUE (c.accepted());
    }
}

TEST_F (TypingDialogsTest, TheSaveOptionsTakeATypedStateNameAndReturnSaves)
{
    processor().templateEdits.editLiveTemplate ([] (GenerativeTemplate& t)
    {
        t.states.push_back ({});
        t.states.back().name = "Calm";
    });

    int answer = -1;
    juce::String newState;
    auto* window = expectTypingDialog ([&]
    {
        editor->templates().showMoodsDialog ("Save Template", "Save?", { { "Save", 1 }, { "Cancel", 0 } },
                                             [&] (int result, const std::vector<juce::String>&, const StateSaveChoice& choice)
                                             {
                                                 answer = result;
                                                 newState = choice.newStateName;
                                             },
                                             false);
    }, "Save");
    ASSERT_NE (window, nullptr);

    typeInto (*window, "Boss");
    pressReturn (*window);
    ASSERT_TRUE (runMessageLoopUntil ([] { return topAlert() == nullptr; }, 2000));
    EXPECT_EQ (answer, 1);
    EXPECT_EQ (newState, "Boss");
}
