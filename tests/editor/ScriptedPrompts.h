// The editor's prompts answered by a test: every prompt is kept with what answers it, and answered
// at once from a script where the test wrote one.
#pragma once

#include "editor/EditorPrompts.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

/** Answers of one kind of prompt: the next scripted answer, else whenEmpty when set, else none, and
    the prompt stays open until the test answers it through what the prompts kept. While holding,
    every prompt stays open. */
template <typename Answer>
struct AnswerScript
{
    std::deque<Answer> answers;
    std::optional<Answer> whenEmpty;
    bool holding = false;

    std::optional<Answer> next()
    {
        if (holding)
            return std::nullopt;
        if (answers.empty())
            return whenEmpty;
        auto answer = std::move (answers.front());
        answers.pop_front();
        return answer;
    }
};

/** A tool window that never reaches the screen; closing it deletes it a moment later, with its
    content, as the application's tool windows do. */
struct OffscreenToolWindow : juce::DialogWindow
{
    explicit OffscreenToolWindow (juce::DialogWindow::LaunchOptions& options)
        : juce::DialogWindow (options.dialogTitle, options.dialogBackgroundColour, options.escapeKeyTriggersCloseButton, false)
    {
        setContentOwned (options.content.release(), true);
    }

    void closeButtonPressed() override
    {
        setVisible (false);
        juce::MessageManager::callAsync ([self = juce::Component::SafePointer<juce::Component> (this)] { delete self.getComponent(); });
    }
};

/** The one test double of the editor's prompts. Kinds named in `real` show the real windows. */
class ScriptedPrompts : public DefaultEditorPrompts
{
public:
    enum class Kind { name, instrumentName, saveOptions, partDialog, file };
    std::set<Kind> real;

    struct Alert
    {
        juce::String title, message;
        juce::StringArray buttons;
        std::function<void (int)> answer;
    };
    struct Question : TemplateAlert
    {
        std::function<void (int)> answer;
    };
    struct AskedPartDialog
    {
        PartDialog dialog;
        std::function<void (int, const juce::String&)> answer;
    };
    struct AskedConfirmation : Confirmation
    {
        std::function<void()> onConfirm;
    };
    struct AskedName : NameQuestion
    {
        std::function<void (const juce::String&)> onNamed;
    };
    struct AskedInstrumentName : InstrumentNameQuestion
    {
        InstrumentNameAnswer save;
    };
    struct SaveOptionsReply
    {
        int result = 0;
        std::vector<juce::String> moods;
        StateSaveChoice choice;
    };
    struct AskedSaveOptions : SaveOptionsRequest
    {
        SaveOptionsAnswer completion;
    };
    struct AskedFile : FileRequest
    {
        std::function<void (const juce::File&)> chosen;
    };
    struct ShownMenu
    {
        juce::PopupMenu menu;
        juce::Component* target = nullptr;
        std::function<void (int)> chosen;
        juce::PopupMenu::Options options;
    };

    std::vector<PromptMessage> messages;
    std::vector<Alert> alerts;
    AnswerScript<int> alertAnswers;
    std::vector<Question> questions;
    AnswerScript<int> questionAnswers;
    std::vector<AskedPartDialog> partDialogs;
    std::vector<AskedConfirmation> confirmations;
    std::vector<AskedName> names;
    AnswerScript<juce::String> nameAnswers;
    std::vector<AskedInstrumentName> instrumentNames;
    std::vector<AskedSaveOptions> saveOptions;
    AnswerScript<SaveOptionsReply> saveOptionsAnswers;
    std::vector<AskedFile> files;
    AnswerScript<juce::File> fileAnswers;
    /** Runs on each file request before it is answered, as a user would set the options first. */
    std::function<void (const FileRequest&)> beforeFileAnswer;
    std::vector<juce::File> revealed;
    std::vector<ShownMenu> menus;
    std::vector<juce::Component::SafePointer<juce::DialogWindow>> toolWindows;
    /** A call-out kept instead of shown: its content stays here until the test lets it go. */
    struct ShownCallOut
    {
        std::unique_ptr<juce::Component> content;
        juce::Rectangle<int> screenArea;
    };
    std::vector<ShownCallOut> callOuts;
    /** "shown: <message>" and "closed", in order. */
    juce::StringArray savingNotices;
    /** What isWaitingForAnAnswer says: whether the test holds a window open on the screen. */
    bool windowOnScreen = false;

    ~ScriptedPrompts() override { deleteToolWindows(); }

    void deleteToolWindows()
    {
        for (auto& window : toolWindows)
            if (window != nullptr)
                delete window.getComponent();
        toolWindows.clear();
    }

    /** The messages with the icon, in order. */
    std::vector<PromptMessage> messagesWith (juce::MessageBoxIconType icon) const
    {
        std::vector<PromptMessage> found;
        std::copy_if (messages.begin(), messages.end(), std::back_inserter (found), [icon] (const auto& m) { return m.icon == icon; });
        return found;
    }
    std::vector<PromptMessage> warnings() const { return messagesWith (juce::MessageBoxIconType::WarningIcon); }
    std::vector<PromptMessage> informations() const { return messagesWith (juce::MessageBoxIconType::InfoIcon); }

    /** How many alerts had the title. */
    int alertsTitled (const juce::String& title) const
    {
        return (int) std::count_if (alerts.begin(), alerts.end(), [&] (const Alert& a) { return a.title == title; });
    }

    /** Answers the newest menu with the item ID (0: dismissed). */
    void choose (int itemId)
    {
        auto chosen = menus.back().chosen;
        chosen (itemId);
    }

    //==============================================================================
    bool isWaitingForAnAnswer() const override { return windowOnScreen; }

    void showMessage (const PromptMessage& message) override { messages.push_back (message); }

    void showAlert (const juce::MessageBoxOptions& options, std::function<void (int)> answer) override
    {
        juce::StringArray buttons;
        for (int i = 0; i < options.getNumButtons(); ++i)
            buttons.add (options.getButtonText (i));
        alerts.push_back ({ options.getTitle(), options.getMessage(), buttons, answer });
        if (const auto result = alertAnswers.next(); result.has_value() && answer != nullptr)
            answer (*result);
    }

    void askQuestion (const TemplateAlert& alert, std::function<void (int)> answer) override
    {
        questions.push_back ({ alert, answer });
        if (const auto result = questionAnswers.next(); result.has_value() && answer != nullptr)
            answer (*result);
    }

    void askPartDialog (const PartDialog& dialog, std::function<void (int, const juce::String&)> answer) override
    {
        if (real.count (Kind::partDialog) != 0)
            return DefaultEditorPrompts::askPartDialog (dialog, std::move (answer));
        partDialogs.push_back ({ dialog, std::move (answer) });
    }

    void askToConfirm (const Confirmation& question, std::function<void()> onConfirm) override
    {
        confirmations.push_back ({ question, std::move (onConfirm) });
    }

    void askForName (const NameQuestion& question, std::function<void (const juce::String&)> onNamed) override
    {
        if (real.count (Kind::name) != 0)
            return DefaultEditorPrompts::askForName (question, std::move (onNamed));
        names.push_back ({ question, onNamed });
        if (const auto typed = nameAnswers.next(); typed.has_value() && onNamed != nullptr)
            onNamed (*typed);
    }

    void askInstrumentName (const InstrumentNameQuestion& question, InstrumentNameAnswer save) override
    {
        if (real.count (Kind::instrumentName) != 0)
            return DefaultEditorPrompts::askInstrumentName (question, std::move (save));
        instrumentNames.push_back ({ question, std::move (save) });
    }

    void askSaveOptions (const SaveOptionsRequest& request, SaveOptionsAnswer completion) override
    {
        if (real.count (Kind::saveOptions) != 0)
            return DefaultEditorPrompts::askSaveOptions (request, std::move (completion));
        saveOptions.push_back ({ request, completion });
        if (const auto reply = saveOptionsAnswers.next(); reply.has_value() && completion != nullptr)
            completion (reply->result, reply->moods, reply->choice);
    }

    void chooseFile (const FileRequest& request, std::function<void (const juce::File&)> chosen) override
    {
        if (real.count (Kind::file) != 0)
            return DefaultEditorPrompts::chooseFile (request, std::move (chosen));
        files.push_back ({ request, chosen });
        if (const auto file = fileAnswers.next(); file.has_value() && chosen != nullptr)
        {
            if (beforeFileAnswer != nullptr)
                beforeFileAnswer (request);
            chosen (*file);
        }
    }

    void revealFolder (const juce::File& folder) override { revealed.push_back (folder); }

    void showMenu (MenuRequest request, std::function<void (int)> chosen) override
    {
        menus.push_back ({ std::move (request.menu), request.target, std::move (chosen), std::move (request.options) });
    }

    juce::DialogWindow* openToolWindow (juce::DialogWindow::LaunchOptions& options) override
    {
        auto* window = new OffscreenToolWindow (options);
        toolWindows.push_back (window);
        return window;
    }

    void showCallOut (std::unique_ptr<juce::Component> content, juce::Rectangle<int> screenArea) override
    {
        callOuts.push_back ({ std::move (content), screenArea });
    }

    juce::AlertWindow* showSavingNotice (const juce::String& message) override
    {
        savingNotices.add ("shown: " + message);
        return nullptr;
    }

    void closeSavingNotice (juce::AlertWindow*) override { savingNotices.add ("closed"); }
};
