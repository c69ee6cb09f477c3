// Skins in the editor: the starter skins and the saved skin at start, choosing a skin from the
// menu, and exporting a skin template with its layout picture.
#include "EditorFixture.h"

#include "ui/Skin.h"

namespace skinstest
{
using orvo::test::librarySetting;
using orvo::test::storeLibrarySetting;

bool near (juce::Colour a, juce::Colour b, int tolerance = 8)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

/** A library set up before the editor opens; the editor's alerts and folder reveals are recorded. */
class SkinsTest : public ::testing::Test
{
protected:
    orvo::test::TemporaryFolder library;
    juce::File skins = library.getChildFile ("Skins");
    orvo::test::ProcessorHarness harness { false };
    std::unique_ptr<Editor> editor;
    std::vector<std::pair<juce::String, juce::String>> warnings, notes;
    std::vector<juce::File> revealed;
    int libraryPrompts = 0;

    SkinsTest()
    {
        storeLibrarySetting ("orvoLibraryRoot", library.getFolder().getFullPathName());
        storeLibrarySetting ("selectedSkin", {});
        storeLibrarySetting ("seededSkins", {});
    }

    ~SkinsTest() override
    {
        editor.reset();
        for (const auto* key : { "orvoLibraryRoot", "selectedSkin", "seededSkins" })
            storeLibrarySetting (key, {});
    }

    void openEditor()
    {
        editor = std::make_unique<Editor> (*harness);
        editor->showWarning = [this] (const juce::String& t, const juce::String& m) { warnings.emplace_back (t, m); };
        editor->showInformation = [this] (const juce::String& t, const juce::String& m) { notes.emplace_back (t, m); };
        editor->revealFolder = [this] (const juce::File& folder) { revealed.push_back (folder); };
        editor->showLibraryPrompt = [this]
        {
            ++libraryPrompts;
            editor->libraryPromptClosed (false);
        };
    }

    OrvoLookAndFeel& lookAndFeel() { return dynamic_cast<OrvoLookAndFeel&> (editor->getLookAndFeel()); }

    juce::Colour paintedAt (int x, int y) { return editor->createComponentSnapshot (editor->getLocalBounds()).getPixelAt (x, y); }

    /** A skin whose manifest lists the given number of missing pictures. */
    void writeSkinMissing (const juce::String& name, int missing)
    {
        juce::StringArray controls;
        for (int i = 0; i < missing; ++i)
            controls.add ("\"k" + juce::String (i) + "\": {\"body\": \"gone" + juce::String (i) + ".png\"}");
        orvo::test::writeText (skins.getChildFile (name).getChildFile ("skin.json"), "{\"knobs\": {" + controls.joinIntoString (",") + "}}");
    }
};
} // namespace skinstest

using namespace skinstest;

TEST_F (SkinsTest, AStarterSkinIsSeededLoadsCleanlyAndRepaintsTheWindow)
{
    openEditor();

    for (const auto* name : { "Ember", "Glacier" })
    {
        juce::String error;
        const auto skin = Skin::load (skins.getChildFile (name), error);
        ASSERT_NE (skin, nullptr) << name << ": " << error;
        EXPECT_TRUE (skin->warnings.isEmpty()) << name << ": " << skin->warnings.joinIntoString ("; ");
        EXPECT_TRUE (skin->background.isPresent()) << name;
        EXPECT_EQ (skin->knobs.size(), 2u) << name;
        EXPECT_EQ (skin->controls.size(), 4u) << name;
    }

    // The window's margin shows the background: the built-in dark grey, then the skin's picture.
    const auto builtIn = paintedAt (5, 5);
    editor->selectSkinFromMenu ("Ember");
    EXPECT_TRUE (warnings.empty());
    EXPECT_TRUE (notes.empty());
    ASSERT_NE (lookAndFeel().getSkin(), nullptr);
    EXPECT_EQ (lookAndFeel().getSkin(), editor->getSkinManager().getCurrentSkin());
    EXPECT_EQ (librarySetting ("selectedSkin"), "Ember");

    const auto skinned = paintedAt (5, 5);
    EXPECT_FALSE (near (skinned, builtIn)) << skinned.toString() << " vs " << builtIn.toString();
    EXPECT_GT ((int) skinned.getRed(), (int) skinned.getBlue() + 20) << skinned.toString();

    editor->selectSkinFromMenu ({});
    EXPECT_EQ (lookAndFeel().getSkin(), nullptr);
    EXPECT_TRUE (near (paintedAt (5, 5), builtIn, 1));
}

TEST_F (SkinsTest, TheSavedSkinIsRestoredAtStartOrClearedWhenUnsafe)
{
    storeLibrarySetting ("selectedSkin", "Glacier"); // seeded by the same start, before the restore
    openEditor();
    ASSERT_NE (lookAndFeel().getSkin(), nullptr);
    EXPECT_EQ (lookAndFeel().getSkin()->name, "Glacier");
    editor.reset();

    // A saved name that leads out of the Skins folder is forgotten, even where a skin lies there.
    juce::String error;
    ASSERT_TRUE (skins.getChildFile ("Glacier").copyDirectoryTo (library.getChildFile ("Outside")));
    for (const auto* saved : { "../Outside", "~/Outside" })
    {
        storeLibrarySetting ("selectedSkin", saved);
        openEditor();
        EXPECT_EQ (lookAndFeel().getSkin(), nullptr) << saved;
        EXPECT_EQ (librarySetting ("selectedSkin"), "") << saved;
        editor.reset();
    }
}

TEST_F (SkinsTest, MenuSelectionReportsFailuresAndListsAtMostEightWarnings)
{
    openEditor();

    editor->selectSkinFromMenu ("a:b");
    ASSERT_EQ (warnings.size(), 1u);
    EXPECT_EQ (warnings[0], std::make_pair (juce::String ("Couldn't load skin"), juce::String ("That isn't a valid skin name")));

    const std::pair<int, const char*> cases[] = { { 8, "" }, { 10, "...and 2 more." } };
    for (const auto& [count, tail] : cases)
    {
        const auto name = "Missing " + juce::String (count);
        writeSkinMissing (name, count);
        notes.clear();
        editor->selectSkinFromMenu (name);

        ASSERT_EQ (notes.size(), 1u) << count;
        EXPECT_EQ (notes[0].first, "Skin loaded with warnings");
        const auto& message = notes[0].second;
        EXPECT_TRUE (message.startsWith ("Some of this skin couldn't be used:\n\n")) << message;
        EXPECT_EQ (juce::StringArray::fromTokens (message, "\n", "").size(), 8 + 3) << message;
        EXPECT_TRUE (message.contains (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa2 gone0.png was listed"))));
        EXPECT_TRUE (message.endsWith (juce::String ("\n") + tail)) << message;
    }
}

TEST_F (SkinsTest, TypedTemplateNamesAreCleaned)
{
    const std::pair<juce::String, juce::String> cases[] = {
        { "   ", "My Skin" },
        { "?!#", "My Skin" },
        { "Drums/Kit: #1", "DrumsKit 1" },
        { "  ~../Dark_Wood-2  ", "Dark_Wood-2" },
        { juce::String::repeatedString ("abcdefghij", 7), juce::String::repeatedString ("abcdefghij", 6) },
    };

    for (const auto& [typed, expected] : cases)
        EXPECT_EQ (Editor::cleanSkinTemplateName (typed), expected) << typed;
}

TEST_F (SkinsTest, ExportWritesAFreeFolderWithALabelledLayoutPictureInTheBuiltInLook)
{
    openEditor();
    skins.getChildFile ("My Skin").createDirectory();
    skins.getChildFile ("My Skin 2").createDirectory();
    const auto builtIn = paintedAt (5, 5);
    editor->selectSkinFromMenu ("Ember");
    const auto skin = lookAndFeel().getSkin();

    editor->exportSkinTemplateNamed ("My Skin");

    const auto target = skins.getChildFile ("My Skin 3");
    EXPECT_TRUE (warnings.empty());
    ASSERT_EQ (revealed, std::vector<juce::File> { target });
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].first, "Skin template created");
    EXPECT_TRUE (notes[0].second.startsWith ("\"My Skin 3\" is in your Skins folder. Open README.txt")) << notes[0].second;
    EXPECT_TRUE (target.getChildFile ("skin.json").loadFileAsString().contains ("\"name\": \"My Skin\""));
    EXPECT_EQ (target.findChildFiles (juce::File::findFiles, false, "*").size(), 35);

    // The skin is back in place, untouched by the picture.
    EXPECT_EQ (lookAndFeel().getSkin(), skin);
    EXPECT_EQ (editor->getSkinManager().getCurrentSkin(), skin);

    const auto layout = juce::ImageFileFormat::loadFrom (target.getChildFile ("layout.png"));
    ASSERT_EQ (layout.getWidth(), 1240);
    ASSERT_EQ (layout.getHeight(), 1034);
    EXPECT_TRUE (near (layout.getPixelAt (5, 5), builtIn, 1)) << layout.getPixelAt (5, 5).toString();
    EXPECT_EQ (layout.getPixelAt (2, 1032).getARGB(), 0xFF1A1D24u);

    // The big gain knob is outlined and labelled in green; its label box stands on the outline.
    const auto gain = EditorAccess::masterGainKnob (*editor).slider.getBounds();
    EXPECT_EQ (layout.getPixelAt (gain.getX() + 1, gain.getY() - 10).getARGB(), 0xFF5EE08Au);
    EXPECT_TRUE (near (layout.getPixelAt (gain.getX(), gain.getCentreY()), juce::Colour (0xFF5EE08A), 40));

    // A knob of a page not showing is not outlined.
    auto& hidden = EditorAccess::restKnob (*editor).slider;
    ASSERT_FALSE (hidden.isShowing());
    const auto hiddenBounds = editor->getLocalArea (hidden.getParentComponent(), hidden.getBounds());
    EXPECT_FALSE (near (layout.getPixelAt (hiddenBounds.getX(), hiddenBounds.getCentreY()), juce::Colour (0xFF5EE08A), 40));
}

TEST_F (SkinsTest, TheNameDialogExportsTheCleanedNameOnlyOnExport)
{
    openEditor();

    for (const bool accept : { false, true })
    {
        int asked = 0;
        editor->askForName = [&] (const juce::String& title, const juce::String& message, const juce::String& initialName,
                                  std::function<void (const juce::String&)> onAccept)
        {
            ++asked;
            EXPECT_EQ (title, "Export Skin Template");
            EXPECT_TRUE (message.startsWith ("Name your new skin. ORVO will create a folder of placeholder art")) << message;
            EXPECT_EQ (initialName, "My Skin");
            if (accept)
                onAccept ("Drums/Kit: #1");
        };
        editor->exportSkinTemplate();
        EXPECT_EQ (asked, 1);
        EXPECT_EQ (skins.getChildFile ("DrumsKit 1").isDirectory(), accept);
        EXPECT_EQ (notes.size(), accept ? 1u : 0u);
    }
}

TEST_F (SkinsTest, ExportAsksForTheLibraryFirstWhenNoneIsSetUp)
{
    storeLibrarySetting ("orvoLibraryRoot", {});
    openEditor();

    editor->askForName = [] (auto&&...) { ADD_FAILURE() << "asked for a name"; };
    editor->exportSkinTemplate();
    editor->exportSkinTemplateNamed ("Lost");
    EXPECT_EQ (libraryPrompts, 2);
    EXPECT_FALSE (juce::File ("/Skins").exists());
    EXPECT_TRUE (notes.empty() && warnings.empty());
}
