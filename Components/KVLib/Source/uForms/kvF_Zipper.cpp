/*
 * Runs a ZipTask behind a modal progress window and reports how it ended. showZipProgress blocks
 * in showModal and then reads the results from the window. The work runs inside the click on Start
 * and calls progress back, which pumps events so that a click on Cancel can set the flag that
 * progress returns. An exception from the work is stored and raised again only after the modal
 * loop has ended.
 */
#include "kvF_Zipper.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>

#include "kv_Exception.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/IniFile.h"
#include "platform/os/Program.h"

namespace {

const QString kTurnCompKey = QStringLiteral("TurnComp");

// The constructor repeats these keys and Russian texts in its kvtr::tr calls, so a change has to
// be made in both places.
const kvtr::Text kTexts[] = {
    {"kvF_Zipper.TFZipper.chbx_TurnComp.Caption", u"Выключить компьютер по завершении",
     u"Виключити комп'ютер після завершення"},
    {"kvF_Zipper.TFZipper.bt_Start.Caption", u"Начать", u"Почати"},
    {"kvF_Zipper.TFZipper.bt_Cancel.Caption", u"Отмена", u"Скасувати"},
};

}  // namespace

TFZipper::TFZipper(ZipTask& task, QWidget* owner)
    : ui::Form(QStringLiteral("FZipper"), owner,
               Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      task_(task) {
    setFixedSize(354, 112);
    setCursor(Qt::BusyCursor);
    pg_Bar = new QProgressBar(this);
    pg_Bar->setObjectName(QStringLiteral("pg_Bar"));
    pg_Bar->setRange(0, 100);
    pg_Bar->setValue(0);
    pg_Bar->setGeometry(8, 8, 338, 20);
    chbx_TurnComp = new QCheckBox(this);
    chbx_TurnComp->setObjectName(QStringLiteral("chbx_TurnComp"));
    chbx_TurnComp->setGeometry(8, 40, 338, 17);
    chbx_TurnComp->setText(
        kvtr::tr("kvF_Zipper.TFZipper.chbx_TurnComp.Caption", u"Выключить компьютер по завершении"));
    bt_Start = new QPushButton(this);
    bt_Start->setObjectName(QStringLiteral("bt_Start"));
    bt_Start->setGeometry(104, 76, 75, 25);
    bt_Start->setText(kvtr::tr("kvF_Zipper.TFZipper.bt_Start.Caption", u"Начать"));
    bt_Cancel = new QPushButton(this);
    bt_Cancel->setObjectName(QStringLiteral("bt_Cancel"));
    bt_Cancel->setGeometry(188, 76, 75, 25);
    bt_Cancel->setText(kvtr::tr("kvF_Zipper.TFZipper.bt_Cancel.Caption", u"Отмена"));
    setDefaultButton(bt_Start);
    setCancelButton(bt_Cancel);
    connect(bt_Start, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { bt_StartClick(); }); });
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { bt_CancelClick(); }); });
}

TFZipper::~TFZipper() = default;

QString TFZipper::settingsSection() const {
    // For a program Shop.exe and the caption "Backup" this gives "Shop_TFZipperBackup". The box is
    // thus remembered separately for each caption.
    return QFileInfo(os::programFile()).completeBaseName() + QStringLiteral("_TFZipper") + windowTitle();
}

void TFZipper::formShow() {
    chbx_TurnComp->setChecked(
        os::IniFile(utl::SettingsFile::userIniFileName()).readBool(settingsSection(), kTurnCompKey, false));
}

void TFZipper::formClose() {
    os::IniFile(utl::SettingsFile::userIniFileName())
        .writeBool(settingsSection(), kTurnCompKey, chbx_TurnComp->isChecked());
}

bool TFZipper::progress(int percent) {
    // The bar never moves back: after 40, a report of 30 leaves it at 40.
    if (percent > pg_Bar->value()) pg_Bar->setValue(percent);
    // Runs a waiting click on Cancel within this call, so the return value below already reflects
    // it. The answer false is how the work learns of the cancel.
    QCoreApplication::processEvents();
    return !cancelled_;
}

void TFZipper::bt_StartClick() {
    // Must precede the run: progress lets events through, and a second click on Start would
    // otherwise begin the work again inside the first.
    bt_Start->setEnabled(false);
    busy_ = true;
    try {
        zipOk = task_.run([this](int percent) { return progress(percent); });
    } catch (...) {
        zipOk = false;
        // Held back instead of thrown on, so that the message is shown and the window closes
        // first.
        failure_ = std::current_exception();
    }
    busy_ = false;
    // Ticked, a written archive closes the window without a word: the computer goes off next. Anything
    // else is told, and nothing goes off: the user's own cancel as a cancel, anything else as a failure.
    if (!zipOk) {
        // An exception after Cancel was pressed still counts as a failure, because failure_ is
        // then set.
        const bool cancelled = cancelled_ && !failure_;
        ui::dialogs().message(
            utl::KVException(QStringLiteral("Zipper"), cancelled ? 4 : 3).message() + task_.subject(false),
            cancelled ? ui::MsgType::Information : ui::MsgType::Warning, ui::Button::Ok, QString());
    } else if (!chbx_TurnComp->isChecked()) {
        ui::dialogs().message(utl::KVException(QStringLiteral("Zipper"), 2).message() + task_.subject(true),
                              ui::MsgType::Information, ui::Button::Ok, QString());
    }
    setModalResult(zipOk ? ui::ModalResult::Ok : ui::ModalResult::Cancel);
}

void TFZipper::bt_CancelClick() {
    if (busy_) {
        // The run is still on the stack beneath this click, so only the flag is set; bt_StartClick
        // closes the window once the work has returned.
        cancelled_ = true;
        return;
    }
    setModalResult(ui::ModalResult::Cancel);
}

bool showZipProgress(ZipTask& task, const QString& caption, bool& turnComp) {
    TFZipper window(task);
    // The caption is part of settingsSection, so it has to be set before showModal, where formShow
    // reads the box.
    window.setWindowTitle(caption);
    // Centred on the main window, also when no window is active (a desktop without a window manager).
    QWidget* main = QApplication::activeWindow();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (main) break;
        if (top->isVisible() && top->inherits("QMainWindow")) main = top;
    }
    if (main) window.move(main->geometry().center() - window.rect().center());
    window.showModal();
    // Set before the rethrow, so the caller receives it in every case. It tells only whether the
    // box is ticked, even after a cancel or a failure, so it has to be read together with the
    // result.
    turnComp = window.chbx_TurnComp->isChecked();
    if (window.failure()) std::rethrow_exception(window.failure());
    return window.zipOk;
}

void installZipProgressWindow() {
    setZipProgressHook(&showZipProgress);
}

std::vector<std::pair<QString, QString>> zipperTexts(int language) {
    return kvtr::textsIn(kTexts, language);
}
