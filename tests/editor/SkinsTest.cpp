// Skins in the editor: the starter skins and the saved skin at start, choosing a skin from the
// menu, and exporting a skin template with its layout picture.
#include "EditorFixture.h"

#include "ui/Skin.h"

namespace skinstest
{
using orvo::test::librarySetting;
using orvo::test::storeLibrarySetting;

// Compares red, green and blue one by one, each within the tolerance inclusive, and ignores alpha.
// With the default of 8, a red of 100 matches 108 but not 109.
bool near (juce::Colour a, juce::Colour b, int tolerance = 8)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

/** A library set up before the editor opens; the editor's alerts and folder reveals are recorded. */
class SkinsTest : public ::testing::Test
{
protected:
    // Members are built in this order, so the library must come before the Skins path made from
    // it. The editor comes last because it is handed the harness and the prompts, which have to
    // outlive it.
    orvo::test::TemporaryFolder library;
    juce::File skins = library.getChildFile ("Skins");
    orvo::test::ProcessorHarness harness { false };
    ScriptedPrompts prompts;
    std::unique_ptr<Editor> editor;

    // The settings are written before an editor exists because the editor reads them as it starts.
    // A test that needs other values overwrites them before it calls openEditor.
    SkinsTest()
    {
        storeLibrarySetting ("orvoLibraryRoot", library.getFolder().getFullPathName());
        storeLibrarySetting ("selectedSkin", {});
        storeLibrarySetting ("seededSkins", {});
    }

    // The editor goes first, so it is gone before the settings it ran on are emptied. Without the
    // clearing they would still name this test's temporary library.
    ~SkinsTest() override
    {
        editor.reset();
        for (const auto* key : { "orvoLibraryRoot", "selectedSkin", "seededSkins" })
            storeLibrarySetting (key, {});
    }

    // Setting whenEmpty answers every unscripted alert at once with 0, so none stays open. A test
    // that reopens the editor must reset it first: make_unique builds the new one before the
    // assignment deletes the old one.
    void openEditor()
    {
        prompts.alertAnswers.whenEmpty = 0; // the library question: "Not Now"
        editor = std::make_unique<Editor> (*harness, prompts);
    }

    // Counts from the start of the test, alerts raised while the editor opened included.
    int libraryPrompts() const { return prompts.alertsTitled ("Choose your ORVO Library"); }

    // Needs an open editor. The cast is to a reference, so a look and feel of another type throws
    // std::bad_cast instead of giving null.
    OrvoLookAndFeel& lookAndFeel() { return dynamic_cast<OrvoLookAndFeel&> (editor->getLookAndFeel()); }

    // Paints the whole editor into a new image on each call, so a colour kept from before a skin
    // change can be compared with one read after it. Coordinates are the editor's own.
    juce::Colour paintedAt (int x, int y) { return editor->createComponentSnapshot (editor->getLocalBounds()).getPixelAt (x, y); }

    /** A skin whose manifest lists the given number of missing pictures. */
    void writeSkinMissing (const juce::String& name, int missing)
    {
        juce::StringArray controls;
        for (int i = 0; i < missing; ++i)
            controls.add ("\"k" + juce::String (i) + "\": {\"body\": \"gone" + juce::String (i) + ".png\"}");
        // For 2 missing pictures this writes knobs k0 and k1 with the bodies gone0.png and
        // gone1.png. The pictures themselves are not created, so each knob gives one warning.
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
        // Read straight from disk, apart from the editor. The test wrote no skin itself, so these
        // folders exist only because opening the editor put them there.
        const auto skin = Skin::load (skins.getChildFile (name), error);
        ASSERT_NE (skin, nullptr) << name << ": " << error;
        EXPECT_TRUE (skin->warnings.isEmpty()) << name << ": " << skin->warnings.joinIntoString ("; ");
        EXPECT_TRUE (skin->background.isPresent()) << name;
        EXPECT_EQ (skin->knobs.size(), 2u) << name;
        EXPECT_EQ (skin->controls.size(), 4u) << name;
    }

    // The window's margin shows the background: the built-in dark grey, then the skin's picture.
    const auto builtIn = paintedAt (5, 5);
    editor->skins().selectSkinFromMenu ("Ember");
    EXPECT_TRUE (prompts.warnings().empty());
    EXPECT_TRUE (prompts.informations().empty());
    ASSERT_NE (lookAndFeel().getSkin(), nullptr);
    // Both must hold the same skin object, not two loads of the same folder.
    EXPECT_EQ (lookAndFeel().getSkin(), editor->getSkinManager().getCurrentSkin());
    EXPECT_EQ (librarySetting ("selectedSkin"), "Ember");

    const auto skinned = paintedAt (5, 5);
    // At least one channel must have moved by more than 8, so a tiny shift in the grey would not
    // pass as the skin's picture.
    EXPECT_FALSE (near (skinned, builtIn)) << skinned.toString() << " vs " << builtIn.toString();
    EXPECT_GT ((int) skinned.getRed(), (int) skinned.getBlue() + 20) << skinned.toString();

    // An empty name selects the built-in look. The margin must then return to the first colour
    // within 1 per channel.
    editor->skins().selectSkinFromMenu ({});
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
    // The copy is a complete skin that would load, so a null skin below comes from refusing the
    // name and not from a folder that isn't there.
    ASSERT_TRUE (skins.getChildFile ("Glacier").copyDirectoryTo (library.getChildFile ("Outside")));
    // From the Skins folder "../Outside" resolves to the copy beside it. On macOS and Linux JUCE
    // takes a path starting with "~" as absolute, so that one leaves the folder without any "..".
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

    editor->skins().selectSkinFromMenu ("a:b");
    ASSERT_EQ (prompts.warnings().size(), 1u);
    EXPECT_EQ (prompts.warnings()[0].title, "Couldn't load skin");
    EXPECT_EQ (prompts.warnings()[0].message, "That isn't a valid skin name");

    // Eight warnings are listed in full and leave an empty last line. Ten give eight lines and a
    // tail that counts the remaining 2.
    const std::pair<int, const char*> cases[] = { { 8, "" }, { 10, "...and 2 more." } };
    for (const auto& [count, tail] : cases)
    {
        const auto name = "Missing " + juce::String (count);
        writeSkinMissing (name, count);
        // Drops the messages of the round before, so the count of one below belongs to this
        // selection.
        prompts.messages.clear();
        editor->skins().selectSkinFromMenu (name);

        ASSERT_EQ (prompts.informations().size(), 1u) << count;
        EXPECT_EQ (prompts.informations()[0].title, "Skin loaded with warnings");
        const auto message = prompts.informations()[0].message;
        EXPECT_TRUE (message.startsWith ("Some of this skin couldn't be used:\n\n")) << message;
        // Eleven lines in both cases: the heading, a blank line, eight warnings and the tail. JUCE
        // keeps the empty token after a final line break, so the case of 8 counts the same as the
        // case of 10.
        EXPECT_EQ (juce::StringArray::fromTokens (message, "\n", "").size(), 8 + 3) << message;
        EXPECT_TRUE (message.contains (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa2 gone0.png was listed"))));
        EXPECT_TRUE (message.endsWith (juce::String ("\n") + tail)) << message;
    }
}

TEST_F (SkinsTest, TypedTemplateNamesAreCleaned)
{
    // Slashes, colons, dots and the like are dropped, while inner spaces, underscores and hyphens
    // stay. A name with nothing left becomes "My Skin", and 70 characters are cut to 60.
    const std::pair<juce::String, juce::String> cases[] = {
        { "   ", "My Skin" },
        { "?!#", "My Skin" },
        { "Drums/Kit: #1", "DrumsKit 1" },
        { "  ~../Dark_Wood-2  ", "Dark_Wood-2" },
        { juce::String::repeatedString ("abcdefghij", 7), juce::String::repeatedString ("abcdefghij", 6) },
    };

    for (const auto& [typed, expected] : cases)
        EXPECT_EQ (SkinsController::cleanSkinTemplateName (typed), expected) << typed;
}

TEST_F (SkinsTest, ExportWritesAFreeFolderWithALabelledLayoutPictureInTheBuiltInLook)
{
    openEditor();
    // With "My Skin" and "My Skin 2" taken, the export has to go on to "My Skin 3" and leave both
    // existing folders alone.
    skins.getChildFile ("My Skin").createDirectory();
    skins.getChildFile ("My Skin 2").createDirectory();
    const auto builtIn = paintedAt (5, 5);
    editor->skins().selectSkinFromMenu ("Ember");
    const auto skin = lookAndFeel().getSkin();

    editor->skins().exportSkinTemplateNamed ("My Skin");

    const auto target = skins.getChildFile ("My Skin 3");
    EXPECT_TRUE (prompts.warnings().empty());
    ASSERT_EQ (prompts.revealed, std::vector<juce::File> { target });
    ASSERT_EQ (prompts.informations().size(), 1u);
    EXPECT_EQ (prompts.informations()[0].title, "Skin template created");
    EXPECT_TRUE (prompts.informations()[0].message.startsWith ("\"My Skin 3\" is in your Skins folder. Open README.txt")) << prompts.informations()[0].message;
    // The manifest keeps the name that was asked for; only the folder carries the added number.
    EXPECT_TRUE (target.getChildFile ("skin.json").loadFileAsString().contains ("\"name\": \"My Skin\""));
    EXPECT_EQ (target.findChildFiles (juce::File::findFiles, false, "*").size(), 35);

    // The skin is back in place, untouched by the picture.
    EXPECT_EQ (lookAndFeel().getSkin(), skin);
    EXPECT_EQ (editor->getSkinManager().getCurrentSkin(), skin);

    const auto layout = juce::ImageFileFormat::loadFrom (target.getChildFile ("layout.png"));
    ASSERT_EQ (layout.getWidth(), 1240);
    ASSERT_EQ (layout.getHeight(), 1034);
    // Ember is selected during the export, yet the picture's margin must have the colour painted
    // before it was chosen.
    EXPECT_TRUE (near (layout.getPixelAt (5, 5), builtIn, 1)) << layout.getPixelAt (5, 5).toString();
    EXPECT_EQ (layout.getPixelAt (2, 1032).getARGB(), 0xFF1A1D24u);

    // The big gain knob is outlined and labelled in green; its label box stands on the outline.
    auto& gainKnob = EditorAccess::masterGainKnob (*editor).slider;
    // Converts the knob's bounds from its parent to the editor, whose coordinates the layout
    // picture shares without scaling.
    const auto gain = editor->getLocalArea (gainKnob.getParentComponent(), gainKnob.getBounds());
    EXPECT_EQ (layout.getPixelAt (gain.getX() + 1, gain.getY() - 10).getARGB(), 0xFF5EE08Au);
    EXPECT_TRUE (near (layout.getPixelAt (gain.getX(), gain.getCentreY()), juce::Colour (0xFF5EE08A), 40));

    // A knob of a page not showing is not outlined.
    auto& hidden = EditorAccess::restKnob (*editor).slider;
    // The check below would prove nothing if this knob's page happened to be showing.
    ASSERT_FALSE (hidden.isShowing());
    const auto hiddenBounds = editor->getLocalArea (hidden.getParentComponent(), hidden.getBounds());
    EXPECT_FALSE (near (layout.getPixelAt (hiddenBounds.getX(), hiddenBounds.getCentreY()), juce::Colour (0xFF5EE08A), 40));
}

TEST_F (SkinsTest, TheNameDialogExportsTheCleanedNameOnlyOnExport)
{
    openEditor();

    // The round without an answer must come first: the folder exported by the second would stay on
    // disk and make the first one's check fail. With no scripted name the dialog is left open and
    // nothing is exported.
    for (const bool accept : { false, true })
    {
        prompts.names.clear();
        prompts.messages.clear();
        if (accept)
            prompts.nameAnswers.answers = { "Drums/Kit: #1" };
        editor->skins().exportSkinTemplate();
        ASSERT_EQ (prompts.names.size(), 1u);
        const auto& question = prompts.names[0];
        EXPECT_EQ (question.title, "Export Skin Template");
        EXPECT_TRUE (question.message.startsWith ("Name your new skin. ORVO will create a folder of placeholder art")) << question.message;
        EXPECT_EQ (question.proposedName, "My Skin");
        EXPECT_EQ (skins.getChildFile ("DrumsKit 1").isDirectory(), accept);
        EXPECT_EQ (prompts.informations().size(), accept ? 1u : 0u);
    }
}

TEST_F (SkinsTest, ExportAsksForTheLibraryFirstWhenNoneIsSetUp)
{
    storeLibrarySetting ("orvoLibraryRoot", {});
    openEditor();

    editor->skins().exportSkinTemplate();
    editor->skins().exportSkinTemplateNamed ("Lost");
    EXPECT_EQ (libraryPrompts(), 2);
    // JUCE joins an empty path and "Skins" to "/Skins", so an export that went ahead without a
    // library would leave its folder there.
    EXPECT_FALSE (juce::File ("/Skins").exists());
    EXPECT_TRUE (prompts.informations().empty() && prompts.warnings().empty());
    EXPECT_TRUE (prompts.names.empty()) << "asked for a name";
}
