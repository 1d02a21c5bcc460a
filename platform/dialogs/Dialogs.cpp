/*
 * Keeps the installed dialogs, exception handler, busy cursor and progress factory in process-wide
 * slots, each a function-local static handed out by reference, so a slot exists at its first use
 * and one accessor serves both reading and replacing. The free box functions look the dialogs up
 * afresh at each call, so a replacement takes effect with the next box. A failing action travels
 * from runGuarded through handleException to the installed handler, or by default through
 * showException into an error box. ScriptedDialogs takes the place of real boxes by recording
 * requests and consuming queued answers. No slot is locked.
 */
#include "platform/dialogs/Dialogs.h"

#include "platform/core/Exception.h"

namespace ui {

namespace {

class NoDialogs : public Dialogs {
public:
    ModalResult message(const QString& text, MsgType, Buttons, const QString&) override {
        throw core::Exception(QStringLiteral("No dialogs installed to show: ") + text);
    }
    bool loginPrompt(const QString& caption, QString&, bool, QString&) override {
        throw core::Exception(QStringLiteral("No dialogs installed to show: ") + caption);
    }
    std::optional<QString> chooseOpenFile(const QString& caption, const QString&, bool) override {
        throw core::Exception(QStringLiteral("No dialogs installed to show: ") + caption);
    }
    std::optional<QString> chooseFolder(const QString& title, const QString&, bool) override {
        throw core::Exception(QStringLiteral("No dialogs installed to show: ") + title);
    }
};

// Returns the pointer itself by reference, so that setDialogs and ScopedDialogs can replace it. It
// starts at the raising NoDialogs, never at null.
Dialogs*& current() {
    static NoDialogs none;
    static Dialogs* installed = &none;
    return installed;
}

// The table's order decides, not the flags' values: No with Cancel gives No, although Cancel has
// the lower value. An empty set of buttons gives Ok.
ModalResult firstOffered(Buttons buttons) {
    static const std::pair<Button, ModalResult> order[] = {
        {Button::Ok, ModalResult::Ok},        {Button::Yes, ModalResult::Yes},
        {Button::No, ModalResult::No},        {Button::Cancel, ModalResult::Cancel},
        {Button::Abort, ModalResult::Abort},  {Button::Retry, ModalResult::Retry},
        {Button::Ignore, ModalResult::Ignore}};
    for (const auto& [b, r] : order) {
        if (buttons.testFlag(b)) return r;
    }
    return ModalResult::Ok;
}

}  // namespace

Dialogs& dialogs() {
    return *current();
}

// The pointer is borrowed and stored unchecked: it must not be null, and the object must outlive
// its time in force.
void setDialogs(Dialogs* dialogs) {
    current() = dialogs;
}

// The former pointer is saved before the body overwrites it. Nested scopes must end in reverse
// order, since each puts back what it found at its start.
ScopedDialogs::ScopedDialogs(Dialogs* dialogs) : saved_(current()) {
    current() = dialogs;
}

ScopedDialogs::~ScopedDialogs() {
    current() = saved_;
}

void showError(const QString& text, const QString& caption) {
    dialogs().message(text, MsgType::Error, Button::Ok, caption);
}

void showWarning(const QString& text, const QString& caption) {
    dialogs().message(text, MsgType::Warning, Button::Ok, caption);
}

void showInfo(const QString& text, const QString& caption) {
    dialogs().message(text, MsgType::Information, Button::Ok, caption);
}

namespace {
std::vector<unsigned long long>& actionStack() {
    static std::vector<unsigned long long> running;
    return running;
}
}  // namespace

// Numbers start at 1 and are not reused: an action started inside action 1 makes the stack 1, 2;
// when it ends the stack is 1 again, and the next action gets 3.
void runGuarded(const std::function<void()>& action) {
    static unsigned long long lastAction = 0;
    actionStack().push_back(++lastAction);
    // Off the stack however the action ends; its failure is handled while it still runs.
    struct Ended {
        ~Ended() { actionStack().pop_back(); }
    } ended;
    // Only exceptions derived from std::exception stop here; others pass to the caller, as does
    // anything the handler itself throws. A nested call absorbs its own failure, so the outer
    // action goes on.
    try {
        action();
    } catch (const std::exception& e) {
        handleException(e);
    }
}

// Returns a copy, which stays as it was when actions later start or end.
std::vector<unsigned long long> runningActions() {
    return actionStack();
}

namespace {
ExceptionHandler& exceptionHandler() {
    static ExceptionHandler handler;
    return handler;
}
WordedWhole& wordedWhole() {
    static WordedWhole worded;
    return worded;
}
// The program's own exceptions give their QString directly; what() of any other is decoded from
// the local 8-bit encoding.
QString textOf(const std::exception& e) {
    if (const auto* own = dynamic_cast<const core::Exception*>(&e)) return own->message();
    return QString::fromLocal8Bit(e.what());
}
}  // namespace

// After the swap the parameter holds the former function, which is what goes back to the caller;
// setExceptionHandler works the same way.
WordedWhole setWordedWhole(WordedWhole worded) {
    std::swap(wordedWhole(), worded);
    return worded;
}

bool tellWhole(const std::exception& e) {
    // The emptiness test must come first, because calling an empty std::function throws.
    if (!wordedWhole() || !wordedWhole()(e)) return false;
    handleException(e);
    return true;
}

void showFailure(const QString& beginning, const std::exception& e) {
    // When the failure is told whole, the beginning is dropped. Otherwise the error box opens
    // directly, without passing through the exception handler.
    if (!tellWhole(e)) showError(beginning + textOf(e));
}

ExceptionHandler setExceptionHandler(ExceptionHandler handler) {
    std::swap(exceptionHandler(), handler);
    return handler;
}

void handleException(const std::exception& e) {
    if (exceptionHandler())
        exceptionHandler()(e);
    else
        showException(e);
}

void showException(const std::exception& e) {
    showError(textOf(e));
}

bool askYesNo(const QString& text, const QString& caption, MsgType type) {
    // Any result but Yes counts as a refusal, including Cancel from a box closed without a button.
    return dialogs().message(text, type, Button::Yes | Button::No, caption) == ModalResult::Yes;
}

bool askOkCancel(const QString& text, const QString& caption, MsgType type) {
    return dialogs().message(text, type, Button::Ok | Button::Cancel, caption) == ModalResult::Ok;
}

std::optional<QString> chooseOpenFile(const QString& caption, const QString& filter, bool mustExist) {
    return dialogs().chooseOpenFile(caption, filter, mustExist);
}

std::optional<QString> chooseFolder(const QString& title, const QString& startFolder, bool allowNewFolders) {
    return dialogs().chooseFolder(title, startFolder, allowNewFolders);
}

// NoDialogs does not override this, so it raises here as it does for its other boxes.
std::optional<QString> Dialogs::chooseSaveFile(const SaveFile& request) {
    throw core::Exception(QStringLiteral("No dialogs installed to show: ") + request.caption);
}

std::optional<QString> chooseSaveFile(const Dialogs::SaveFile& request) {
    return dialogs().chooseSaveFile(request);
}

namespace {

// Each call uses up one entry: a queue of "a" and an empty optional gives "a", then a cancel, then
// cancels for good. An entry holding an empty string still counts as a choice.
std::optional<QString> nextAnswer(std::deque<std::optional<QString>>& answers) {
    if (answers.empty()) return std::nullopt;
    const bool chosen = answers.front().has_value();
    const QString path = chosen ? *answers.front() : QString();
    answers.pop_front();
    return chosen ? std::optional<QString>(path) : std::nullopt;
}

}  // namespace

std::optional<QString> ScriptedDialogs::chooseOpenFile(const QString& caption, const QString& filter,
                                                       bool mustExist) {
    choosers.push_back({Chooser::Kind::OpenFile, caption, filter, mustExist});
    return nextAnswer(chosenFiles);
}

std::optional<QString> ScriptedDialogs::chooseFolder(const QString& title, const QString& startFolder,
                                                     bool allowNewFolders) {
    choosers.push_back({Chooser::Kind::Folder, title, startFolder, allowNewFolders});
    return nextAnswer(chosenFolders);
}

std::optional<QString> ScriptedDialogs::chooseSaveFile(const SaveFile& request) {
    saveChoosers.push_back(request);
    return nextAnswer(chosenSaveFiles);
}

ModalResult ScriptedDialogs::message(const QString& text, MsgType type, Buttons buttons,
                                     const QString& caption) {
    shown.push_back({text, type, buttons, caption});
    // A scripted answer is returned unchecked, even if its button was not offered.
    if (answers.empty()) return firstOffered(buttons);
    const ModalResult r = answers.front();
    answers.pop_front();
    return r;
}

bool ScriptedDialogs::loginPrompt(const QString& caption, QString& user, bool userReadOnly,
                                  QString& password) {
    ++prompts;
    // The caption is recorded as the text too, so prompts appear in texts(), while choosers do
    // not.
    shown.push_back({caption, MsgType::Confirmation, Button::Ok | Button::Cancel, caption});
    // A scripted cancel is consumed, and the password stays untouched. The user name is never
    // changed.
    if (passwords.empty() || !passwords.front()) {
        if (!passwords.empty()) passwords.pop_front();
        return false;
    }
    password = *passwords.front();
    passwords.pop_front();
    return true;
}

namespace {

class NoCursor : public BusyCursor {
public:
    void push() override {}
    void pop() override {}
};

BusyCursor*& currentCursor() {
    static NoCursor none;
    static BusyCursor* installed = &none;
    return installed;
}

}  // namespace

BusyCursor& busyCursor() {
    return *currentCursor();
}

namespace {

ProgressFactory& progressFactory() {
    static ProgressFactory factory;
    return factory;
}

}  // namespace

// An installed factory's result is passed on as it is, even if null; setting an empty factory
// brings NoProgress back.
std::unique_ptr<ProgressWindow> createProgressWindow(QObject* owner) {
    if (progressFactory()) return progressFactory()(owner);
    return std::make_unique<NoProgress>();
}

void setProgressFactory(ProgressFactory factory) {
    progressFactory() = std::move(factory);
}

// Borrowed and unchecked like the dialogs' pointer: null is not allowed here.
void setBusyCursor(BusyCursor* cursor) {
    currentCursor() = cursor;
}

QStringList ScriptedDialogs::texts() const {
    QStringList out;
    for (const Shown& s : shown) out << s.text;
    return out;
}

}  // namespace ui
