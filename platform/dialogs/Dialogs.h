#pragma once
// The one seam for modal messages and prompts: every box of the program goes through dialogs(). The
// program installs the Qt boxes at start (platform/ui); tests install ScriptedDialogs to read the
// texts and answer as a user would. Logic code depends on this seam only, never on widgets.

#include <QFlags>
#include <QString>
#include <QStringList>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace ui {

enum class MsgType { Error, Warning, Information, Confirmation };

enum class Button { Ok = 1, Cancel = 2, Yes = 4, No = 8, Abort = 16, Retry = 32, Ignore = 64 };
Q_DECLARE_FLAGS(Buttons, Button)
Q_DECLARE_OPERATORS_FOR_FLAGS(Buttons)

// How a modal box or form was closed.
enum class ModalResult { None, Ok, Cancel, Yes, No, Abort, Retry, Ignore };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A message box; the result names the button pressed (Cancel when closed otherwise).
    virtual ModalResult message(const QString& text, MsgType type, Buttons buttons,
                                const QString& caption) = 0;
    // A login-style prompt: the user name (editable or not) and a password. False when cancelled.
    virtual bool loginPrompt(const QString& caption, QString& user, bool userReadOnly, QString& password) = 0;
    // A file to open: the window's caption, the filter ("description (*.ext)", entries separated by
    // ";;") and whether only an existing file may be chosen. The chosen path; none when cancelled.
    virtual std::optional<QString> chooseOpenFile(const QString& caption, const QString& filter,
                                                  bool mustExist) = 0;
    // A folder: the window's title, the folder it starts in, and whether the user may make new folders
    // there. The chosen folder; none when cancelled.
    virtual std::optional<QString> chooseFolder(const QString& title, const QString& startFolder,
                                                bool allowNewFolders) = 0;
    // A file to save: the window's caption, the filter (as for opening), the proposed name (or the
    // folder to start in), the extension added to a name without one, and whether an existing file is asked
    // about before it is chosen. The chosen path; none when cancelled. Dialogs without one raise.
    struct SaveFile {
        QString caption;
        QString filter;
        QString proposedName;
        QString defaultExtension;
        bool askOverwrite = true;
    };
    virtual std::optional<QString> chooseSaveFile(const SaveFile& request);
};

// The dialogs in force. Until some are installed every box raises core::Exception with its text, so a
// forgotten installation never answers silently.
Dialogs& dialogs();
// Installs the dialogs for the rest of the process (the program's start-up does this).
void setDialogs(Dialogs* dialogs);
// Installs other dialogs for the life of the returned object.
class ScopedDialogs {
public:
    explicit ScopedDialogs(Dialogs* dialogs);
    ~ScopedDialogs();
    ScopedDialogs(const ScopedDialogs&) = delete;
    ScopedDialogs& operator=(const ScopedDialogs&) = delete;

private:
    Dialogs* saved_;
};

// The common boxes.
void showError(const QString& text, const QString& caption = {});
void showWarning(const QString& text, const QString& caption = {});
void showInfo(const QString& text, const QString& caption = {});
bool askYesNo(const QString& text, const QString& caption = {}, MsgType type = MsgType::Confirmation);
bool askOkCancel(const QString& text, const QString& caption = {}, MsgType type = MsgType::Confirmation);
// The choosers of the dialogs in force.
std::optional<QString> chooseOpenFile(const QString& caption, const QString& filter, bool mustExist = true);
std::optional<QString> chooseFolder(const QString& title, const QString& startFolder,
                                    bool allowNewFolders = true);
std::optional<QString> chooseSaveFile(const Dialogs::SaveFile& request);

// Runs the handler of a user action; what it raises goes to the application's exception handler, and
// the action ends there.
void runGuarded(const std::function<void()>& action);
// The guarded actions running now, outermost first, each by a number no other action had: an action whose
// window opens runs on under the window's own. Empty outside every one (a timer, the start).
std::vector<unsigned long long> runningActions();

// The application's exception handler: by default showException. The program installs its own, which
// knows failures of its devices; the handler installed before is returned.
using ExceptionHandler = std::function<void(const std::exception&)>;
ExceptionHandler setExceptionHandler(ExceptionHandler handler);
// Passes the exception to the installed handler.
void handleException(const std::exception& e);
// The standard display: the exception's text in an error box.
void showException(const std::exception& e);
// Whether the application's handler words a failure whole, in the program's own words (the program says
// so with its handler: a connection gone under it, a refusal of its server); by default none. The handler
// installed before is returned.
using WordedWhole = std::function<bool(const std::exception&)>;
WordedWhole setWordedWhole(WordedWhole worded);
// A failure the application's handler words whole is handed to it, and true comes back; false for any
// other, which the caller words itself. So a window that words its own failures leaves an ended connection
// to the one place that tells it.
bool tellWhole(const std::exception& e);
// A failure a window tells after a beginning of its own ("the documents were not printed: "): one the
// application's handler words whole goes there instead, so that the engine's words of an ended connection
// never reach the user; any other is shown, its text after the beginning, as an error.
void showFailure(const QString& beginning, const std::exception& e);

// Records every box and answers from a script; with the script used up it answers the first button
// offered (messages) or cancels (prompts and choosers).
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        QString text;
        MsgType type;
        Buttons buttons;
        QString caption;
    };
    std::vector<Shown> shown;
    std::deque<ModalResult> answers;
    // Password answers for prompts; an empty optional cancels.
    std::deque<std::optional<QString>> passwords;
    int prompts = 0;
    // Every chooser asked, in order: for a file chooser the filter and "must exist", for a folder
    // chooser the start folder and "new folders allowed".
    struct Chooser {
        enum class Kind { OpenFile, Folder } kind;
        QString caption;
        QString filterOrStart;
        bool flag;
    };
    std::vector<Chooser> choosers;
    // Answers of the file and folder choosers; an empty optional cancels.
    std::deque<std::optional<QString>> chosenFiles;
    std::deque<std::optional<QString>> chosenFolders;
    // Every save-file chooser asked, and their answers; an empty optional cancels.
    std::vector<SaveFile> saveChoosers;
    std::deque<std::optional<QString>> chosenSaveFiles;

    ModalResult message(const QString& text, MsgType type, Buttons buttons, const QString& caption) override;
    bool loginPrompt(const QString& caption, QString& user, bool userReadOnly, QString& password) override;
    std::optional<QString> chooseOpenFile(const QString& caption, const QString& filter,
                                          bool mustExist) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& startFolder,
                                        bool allowNewFolders) override;
    std::optional<QString> chooseSaveFile(const SaveFile& request) override;
    QStringList texts() const;
};

// The hourglass: shown while work runs on the user-interface thread. Pushes nest; each pop puts back
// the cursor of before its push. Without widgets installed it does nothing.
class BusyCursor {
public:
    virtual ~BusyCursor() = default;
    virtual void push() = 0;
    virtual void pop() = 0;
};
BusyCursor& busyCursor();
void setBusyCursor(BusyCursor* cursor);

// The progress window of long work on the user-interface thread: one bar, or two where an outer loop
// holds an inner one. Without widgets installed it shows nothing and only counts.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    virtual void init(const QString& caption, int maximum, bool show) = 0;
    virtual void refresh() = 0;
    virtual void step(const QString& text = QString()) = 0;
    virtual void stepBy(int count) = 0;
    virtual void complete() = 0;
    virtual void initPercent(const QString& caption, int total, bool show, int percentStep) = 0;
    virtual void showSecondBar(bool on) = 0;
    virtual void init2(const QString& label, int maximum) = 0;
    virtual void initPercent2(const QString& label, int total, int percentStep) = 0;
    virtual void step2() = 0;
    virtual void setPosition2(int position) = 0;
    virtual void complete2() = 0;
};
// The window of work that shows nothing: what runs without widgets, and the base of a window that records
// only some of the calls.
class NoProgress : public ProgressWindow {
public:
    void init(const QString&, int, bool) override {}
    void refresh() override {}
    void step(const QString&) override {}
    void stepBy(int) override {}
    void complete() override {}
    void initPercent(const QString&, int, bool, int) override {}
    void showSecondBar(bool) override {}
    void init2(const QString&, int) override {}
    void initPercent2(const QString&, int, int) override {}
    void step2() override {}
    void setPosition2(int) override {}
    void complete2() override {}
};
using ProgressFactory = std::function<std::unique_ptr<ProgressWindow>(QObject* owner)>;
// A new progress window owned by the caller, for the owner form (may be null).
std::unique_ptr<ProgressWindow> createProgressWindow(QObject* owner = nullptr);
void setProgressFactory(ProgressFactory factory);

}  // namespace ui
