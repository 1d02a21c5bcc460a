#include "platform/ui/QtDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>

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

void QtDialogs::notice(const QString& text, MsgType type) {
    // Owned by the main window, not by the window active now: a dialog that closes meanwhile would take
    // the notice away with it. A tool window of the main window stays above it until closed.
    QWidget* owner = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (!owner && top->isVisible() && top->inherits("QMainWindow")) owner = top;
    auto* box =
        new QMessageBox(iconOf(type), QApplication::applicationDisplayName(), text, QMessageBox::Ok, owner);
    box->setObjectName(QStringLiteral("Notice"));
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::NonModal);
    // After the modality, which makes the box a dialog again.
    box->setWindowFlag(Qt::Tool);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // It comes whenever a program started earlier fails, over whatever the user is typing: the keys stay
    // with the window the user works in, and the notice takes them only when the user goes to it.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    const QPointer<QWidget> working = QApplication::activeWindow();
    box->show();
    // A platform that activates every window it shows is asked to give the activation back.
    if (working && working != box) working->activateWindow();
}

bool QtDialogs::loginPrompt(const QString& caption, QString& user, bool userReadOnly, QString& password) {
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    auto* layout = new QFormLayout(&dialog);
    auto* userEdit = new QLineEdit(user, &dialog);
    userEdit->setReadOnly(userReadOnly);
    auto* passwordEdit = new QLineEdit(&dialog);
    passwordEdit->setEchoMode(QLineEdit::Password);
    layout->addRow(QObject::tr("User"), userEdit);
    layout->addRow(QObject::tr("Password"), passwordEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    (userReadOnly ? passwordEdit : userEdit)->setFocus();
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

}  // namespace

void installQtDialogs() {
    static QtDialogs qt;
    static QtBusyCursor cursor;
    setDialogs(&qt);
    setBusyCursor(&cursor);
}

}  // namespace ui
