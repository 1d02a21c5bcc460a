#include "platform/ui/QtDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "platform/dialogs/Wait.h"
#include "platform/ui/Words.h"

namespace ui {

namespace {

QMessageBox::Icon iconOf(MsgType type) {
    switch (type) {
        case MsgType::Error:
            return QMessageBox::Critical;
        case MsgType::Warning:
            return QMessageBox::Warning;
        case MsgType::Confirmation:
            return QMessageBox::Question;
        case MsgType::Information:
            break;
    }
    return QMessageBox::Information;
}

}  // namespace

ModalResult QtDialogs::message(const QString& text, MsgType type, Buttons buttons, const QString& caption) {
    const QMessageBox::Icon icon = iconOf(type);
    static const std::pair<Button, QMessageBox::StandardButton> map[] = {
        {Button::Ok, QMessageBox::Ok},        {Button::Cancel, QMessageBox::Cancel},
        {Button::Yes, QMessageBox::Yes},      {Button::No, QMessageBox::No},
        {Button::Abort, QMessageBox::Abort},  {Button::Retry, QMessageBox::Retry},
        {Button::Ignore, QMessageBox::Ignore}};
    QMessageBox::StandardButtons qtButtons;
    for (const auto& [b, q] : map) {
        if (buttons.testFlag(b)) qtButtons |= q;
    }
    QMessageBox box(icon, caption.isEmpty() ? QApplication::applicationDisplayName() : caption, text,
                    qtButtons, QApplication::activeWindow());
    // Messages carry names, paths and server texts; a "<" in them is text, never markup.
    box.setTextFormat(Qt::PlainText);
    switch (box.exec()) {
        case QMessageBox::Ok:
            return ModalResult::Ok;
        case QMessageBox::Yes:
            return ModalResult::Yes;
        case QMessageBox::No:
            return ModalResult::No;
        case QMessageBox::Abort:
            return ModalResult::Abort;
        case QMessageBox::Retry:
            return ModalResult::Retry;
        case QMessageBox::Ignore:
            return ModalResult::Ignore;
        default:
            return ModalResult::Cancel;
    }
}

namespace {

bool isNotice(const QWidget* w) {
    return w && qobject_cast<const QMessageBox*>(w) && w->objectName() == QLatin1String("Notice");
}

// Shown, and not shut out by a modal dialog open over it: a window the keys can reach.
bool reachable(const QWidget* window) {
    if (!window || !window->isVisible()) return false;
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return true;
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == modal) return true;
    return false;
}

// The top-level widget of a window handle, or the window of a widget.
QWidget* windowOf(QObject* raisedBy) {
    if (auto* widget = qobject_cast<QWidget*>(raisedBy)) return widget->window();
    if (auto* handle = qobject_cast<QWindow*>(raisedBy))
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == handle) return top;
    return nullptr;
}

// A notice raises nothing of its own: what comes from it belongs to the window under it.
QWidget* beneathNotices(QWidget* window) {
    while (isNotice(window)) window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    return window;
}

QWidget* mainWindow() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->inherits("QMainWindow")) return top;
    return nullptr;
}

// The window a notice belongs to: the one that raised it while the user can reach it; else the one the
// user works in now: a modal dialog (it shuts every other window out, a notice of theirs too), the active
// window, the main window, any window or dialog shown; none when no window is shown. The window leaving
// is none of them.
QWidget* ownerFor(QObject* raisedBy, const QWidget* leaving = nullptr) {
    const auto usable = [leaving](QWidget* w) { return w && w != leaving && reachable(w) ? w : nullptr; };
    if (QWidget* w = usable(beneathNotices(windowOf(raisedBy)))) return w;
    if (QWidget* w = usable(QApplication::activeModalWidget())) return w;
    if (QWidget* w = usable(beneathNotices(QApplication::activeWindow()))) return w;
    if (QWidget* w = usable(mainWindow())) return w;
    for (QWidget* top : QApplication::topLevelWidgets())
        if ((top->windowType() == Qt::Window || top->windowType() == Qt::Dialog) && !isNotice(top))
            if (QWidget* w = usable(top)) return w;
    return nullptr;
}

// Each notice a number of its own, the newest the highest: the keys go to the newest one left.
const char kShownOrder[] = "noticeOrder";

QWidget* newestNoticeBut(const QWidget* closing) {
    QWidget* newest = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != closing && isNotice(top) && reachable(top) &&
            (!newest || top->property(kShownOrder).toLongLong() > newest->property(kShownOrder).toLongLong()))
            newest = top;
    return newest;
}

// Two notices at one place would show as one: a notice that comes where another stands goes down and to the
// right of it by about a title bar, within the screen.
void placeClearOfOthers(QMessageBox* box) {
    const int step = 2 * box->fontMetrics().height();
    const QRect screen = box->screen() ? box->screen()->availableGeometry() : QRect();
    QPoint at = box->pos();
    const auto taken = [box, step](QPoint p) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != box && isNotice(top) && top->isVisible() && qAbs(top->x() - p.x()) < step &&
                qAbs(top->y() - p.y()) < step)
                return true;
        return false;
    };
    // Past the screen's edge the cascade starts again at its top, a little further right each time;
    // bounded: with the screen full of notices the last place tried is taken.
    int restarts = 0;
    for (int tries = 0; tries < 100 && taken(at); ++tries) {
        at += QPoint(step, step);
        if (screen.isValid() && !screen.contains(QRect(at, box->frameGeometry().size())))
            at = screen.topLeft() + QPoint(++restarts * step / 2 % qMax(1, screen.width() / 2), 0);
    }
    box->move(at);
}

// A notice that comes while a message box waits for its answer stands beside it, below where the screen
// has room, else above: centred on the same window it would cover the question exactly, and the Enter
// meant for the question would close the notice unseen.
void placeClearOfQuestions(QMessageBox* box) {
    const QRect screen = box->screen() ? box->screen()->availableGeometry() : QRect();
    const int gap = box->fontMetrics().height();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == box || isNotice(top) || !qobject_cast<QMessageBox*>(top) || !top->isVisible()) continue;
        const QRect question = top->frameGeometry();
        const QRect mine = box->frameGeometry();
        if (!question.intersects(mine)) continue;
        QRect below = mine;
        below.moveTop(question.bottom() + gap);
        QRect above = mine;
        above.moveBottom(question.top() - gap);
        if (!screen.isValid() || screen.contains(below))
            box->move(below.topLeft());
        else if (screen.contains(above))
            box->move(above.topLeft());
        else
            box->move(mine.topLeft() + QPoint(question.width() / 2, question.height() / 2));
        return;
    }
}

void bringForward(QWidget* window) {
    window->raise();
    window->activateWindow();
}

// Keeps a notice with a window the user can reach while it shows, and gives the keys back when it closes.
class NoticeKeeper : public QObject {
public:
    explicit NoticeKeeper(QMessageBox* notice) : QObject(notice), notice_(notice) {
        follow(notice->parentWidget());
        connect(notice, &QDialog::finished, this, [this] { giveKeysBack(); });
    }

protected:
    // A window hides as it closes, on the way to its destruction too, before its children go with it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == owner_ && event->type() == QEvent::Hide && !owner_->isVisible() &&
            notice_->isVisible())
            handOver();
        return false;
    }

private:
    void follow(QWidget* owner) {
        if (owner_) owner_->removeEventFilter(this);
        owner_ = owner;
        if (owner_) owner_->installEventFilter(this);
    }

    // To the window the user works in next, where the notice stays as it stood, with the keys. With no
    // window left the program is ending: the notice goes with its window.
    void handOver() {
        QWidget* next = ownerFor(owner_->parentWidget(), owner_);
        if (!next) return;
        const QPoint at = notice_->pos();
        // The move hides the notice for a moment, and the application forgets that it had the keys while
        // the window system does not: they go to the next window first, and from there to the notice
        // once the window leaving has gone.
        bringForward(next);
        follow(next);
        notice_->setParent(next, notice_->windowFlags());
        notice_->move(at);
        notice_->show();
        QMetaObject::invokeMethod(
            this, [this] { bringForward(notice_); }, Qt::QueuedConnection);
    }

    // To another notice still waiting for its OK, else to the notice's window, else to the window the
    // user can reach now.
    void giveKeysBack() {
        QWidget* next = newestNoticeBut(notice_);
        if (!next) next = ownerFor(owner_.data(), notice_);
        if (next) bringForward(next);
    }

    QMessageBox* notice_;
    QPointer<QWidget> owner_;
};

}  // namespace

void QtDialogs::notice(const QString& text, MsgType type, QObject* raisedBy) {
    static qint64 shown = 0;
    auto* box = new QMessageBox(iconOf(type), QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                                ownerFor(raisedBy));
    box->setObjectName(QStringLiteral("Notice"));
    box->setProperty(kShownOrder, ++shown);
    box->setTextFormat(Qt::PlainText);
    // A message box is modal of itself; the code that raises a notice goes on, and so may the user.
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    new NoticeKeeper(box);
    box->show();
    placeClearOfOthers(box);
    placeClearOfQuestions(box);
    // Above its window with the keys, so that the Enter or Escape meant for it reaches no other window.
    bringForward(box);
}

bool QtDialogs::loginPrompt(const QString& caption, QString& user, bool userReadOnly, QString& password) {
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    auto* layout = new QFormLayout(&dialog);
    auto* userEdit = new QLineEdit(user, &dialog);
    userEdit->setReadOnly(userReadOnly);
    auto* passwordEdit = new QLineEdit(&dialog);
    passwordEdit->setEchoMode(QLineEdit::Password);
    layout->addRow(platformText("loginUser"), userEdit);
    layout->addRow(platformText("loginPassword"), passwordEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    (userReadOnly ? passwordEdit : userEdit)->setFocus();
    // The caption whole in the title bar: the window as wide as its text in the bar's bold font, beside the
    // room the bar's icon and buttons take.
    QFont bold = dialog.font();
    bold.setBold(true);
    constexpr int kTitleBarRoom = 160;
    dialog.setMinimumWidth(std::max(dialog.minimumSizeHint().width(),
                                    QFontMetrics(bold).horizontalAdvance(caption) + kTitleBarRoom));
    if (dialog.exec() != QDialog::Accepted) return false;
    user = userEdit->text();
    password = passwordEdit->text();
    return true;
}

namespace {

// The extension of the filter's first pattern ("rtf" of "Файл формата *.rtf (*.rtf)"), so that a name
// typed without one finds the file; empty for "*" or no pattern.
QString firstSuffix(const QString& filter) {
    static const QRegularExpression pattern(QStringLiteral(R"(\(\*\.([^ ;)*?]+))"));
    const QRegularExpressionMatch m = pattern.match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}

std::optional<QString> firstChosen(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
    return chosen.first();
}

}  // namespace

std::optional<QString> QtDialogs::chooseOpenFile(const QString& caption, const QString& filter,
                                                 bool mustExist) {
    QFileDialog dialog(QApplication::activeWindow(), caption, QString(), filter);
    dialog.setObjectName(QStringLiteral("OpenFileChooser"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(firstSuffix(filter));
    dialog.setSizeGripEnabled(true);
    return firstChosen(dialog);
}

std::optional<QString> QtDialogs::chooseSaveFile(const SaveFile& request) {
    QFileDialog dialog(QApplication::activeWindow(), request.caption, request.proposedName, request.filter);
    dialog.setObjectName(QStringLiteral("SaveFileChooser"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QString suffix = request.defaultExtension;
    suffix.remove(QStringLiteral("*")).remove(QStringLiteral("."));
    dialog.setDefaultSuffix(suffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.askOverwrite);
    // A folder proposed is where the chooser starts, with no name typed in yet.
    if (!request.proposedName.isEmpty() && !QFileInfo(request.proposedName).isDir())
        dialog.selectFile(request.proposedName);
    dialog.setSizeGripEnabled(true);
    return firstChosen(dialog);
}

std::optional<QString> QtDialogs::chooseFolder(const QString& title, const QString& startFolder,
                                               bool allowNewFolders) {
    QFileDialog dialog(QApplication::activeWindow(), title, startFolder);
    dialog.setObjectName(QStringLiteral("FolderChooser"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Qt's read-only mode is the one that takes away the "new folder" button.
    dialog.setOption(QFileDialog::ReadOnly, !allowNewFolders);
    return firstChosen(dialog);
}

namespace {

// The application's override cursor stack does the nesting.
class QtBusyCursor : public BusyCursor {
public:
    void push() override { QApplication::setOverrideCursor(Qt::WaitCursor); }
    void pop() override { QApplication::restoreOverrideCursor(); }
};

// Where a wait's line ends at the foot of the window: above the row of buttons there, so that the
// buttons stay in sight; the window's foot when none stands in its lower half.
int waitLineBottom(const QWidget& window) {
    int bottom = window.height() - 4;
    for (const QPushButton* b : window.findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(&window)) continue;
        const int top = b->mapTo(&window, QPoint(0, 0)).y();
        if (top > window.height() / 2) bottom = std::min(bottom, top - 4);
    }
    return bottom;
}

// A wait's line: a band across the foot of the window in use, over its controls but above its buttons,
// with the busy cursor. The wait runs on the user-interface thread without letting events through (a
// timer's work must not run inside a save), so the line is painted at once rather than on the next pass
// of the event loop.
class QtWaitDisplay : public WaitDisplay {
public:
    void show(const QString& text) override {
        if (!cursor_) QApplication::setOverrideCursor(Qt::WaitCursor);
        cursor_ = true;
        QWidget* window = QApplication::activeModalWidget();
        if (!window) window = QApplication::activeWindow();
        if (line_ && line_->window() != window) delete line_;
        if (!window) return;
        if (!line_) {
            line_ = new QLabel(window);
            line_->setObjectName(QStringLiteral("WaitLine"));
            line_->setWordWrap(true);
            line_->setMargin(6);
            line_->setFrameShape(QFrame::Box);
            line_->setAutoFillBackground(true);
            QPalette palette = line_->palette();
            palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
            palette.setColor(QPalette::WindowText, palette.color(QPalette::ToolTipText));
            line_->setPalette(palette);
        }
        line_->setText(text);
        const int width = qMax(window->width() - 8, 1);
        const int bottom = waitLineBottom(*window);
        const int height = qMin(line_->heightForWidth(width), bottom);
        line_->setGeometry(4, bottom - height, width, height);
        line_->raise();
        line_->show();
        line_->repaint();
    }
    void hide() override {
        delete line_;
        if (cursor_) QApplication::restoreOverrideCursor();
        cursor_ = false;
    }

private:
    QPointer<QLabel> line_;
    bool cursor_ = false;
};

}  // namespace

void installQtDialogs() {
    static QtDialogs qt;
    static QtBusyCursor cursor;
    static QtWaitDisplay wait;
    setDialogs(&qt);
    setBusyCursor(&cursor);
    setWaitDisplay(&wait);
}

}  // namespace ui
