/*
 * Lets the user pick a folder and writes a report's dBase tables into it. The constructor builds
 * the widgets, gives them their two-language captions, connects the buttons and fills the fields
 * from the user's INI file, in that order, because each later step uses the widgets made by the
 * first. Export hands the trimmed folder to Zvit2dBase, and the destructor writes the fields back
 * to the INI file.
 */
#include "f_Zvit2dBase.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "kv_ModalMinimize.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/IniFile.h"
#include "platform/os/Shell.h"
#include "platform/ui/ButtonEdit.h"
#include "platform/ui/FormBuilder.h"
#include "u_zvit2dBase.h"

namespace TolvZvit {

namespace {

const QString kSection = QStringLiteral("TFZvit2dBase");
const QString kDirKey = QStringLiteral("drEd_ExportDir.Text");
// Kept apart from the folder text, so the folder dialog still has a starting place after the user
// empties the field.
const QString kInitialDirKey = QStringLiteral("drEd_ExportDir.InitialDir");
const QString kOpenKey = QStringLiteral("chBx_OpenFolder.Checked");

}  // namespace

void TFZvit2dBase::scExportReport(ZvitReportBase& report) {
    TFZvit2dBase dialog(report);
    dialog.showModal();
}

TFZvit2dBase::TFZvit2dBase(const ZvitReportBase& report, QWidget* owner)
    : ui::Form(QStringLiteral("FZvit2dBase"), owner,
               Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      report_(report) {
    buildLayout();
    addTexts();
    wire();
    restoreSettings();
}

// Runs after Export, Cancel and the close button alike, so the fields are kept even when nothing
// was exported. The child widgets can still be read here, since Qt deletes them later, in the base
// class destructor.
TFZvit2dBase::~TFZvit2dBase() {
    saveSettings();
}

void TFZvit2dBase::buildLayout() {
    const ui::FormBuilder build(*this);
    Label1 = build.make<QLabel>("Label1");
    drEd_ExportDir = build.make<ui::ButtonEdit>("drEd_ExportDir");
    chBx_OpenFolder = build.make<QCheckBox>("chBx_OpenFolder");
    btn_Export = build.make<QPushButton>("btn_Export");
    btn_Export->setDefault(true);
    btn_Cancel = build.make<QPushButton>("btn_Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_Export);
    buttons->addWidget(btn_Cancel);
    auto* all = new QGridLayout(this);
    all->addWidget(Label1, 0, 0);
    all->addWidget(drEd_ExportDir, 1, 0);
    all->addWidget(chBx_OpenFolder, 2, 0);
    all->addLayout(buttons, 3, 0);
    setMinimumSize(267, 104);
    resize(267, 104);
}

void TFZvit2dBase::addTexts() {
    addCaption(this, "windowTitle", QStringLiteral("Экспорт файлов отчетности"),
               QStringLiteral("Експорт файлів звітності"));
    addCaption(Label1, "text", QStringLiteral("Папка экспорта"), QStringLiteral("Папка експорту"));
    addCaption(chBx_OpenFolder, "text", QStringLiteral("Открыть папку экспорта"),
               QStringLiteral("Відкрити папку експорту"));
    addCaption(btn_Export, "text", QStringLiteral("Экспорт"), QStringLiteral("Експорт"));
    addCaption(btn_Cancel, "text", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    applyLanguage();
}

void TFZvit2dBase::wire() {
    setCancelButton(btn_Cancel);
    connect(btn_Cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    connect(btn_Export, &QPushButton::clicked, this,
            [this] { ui::runGuarded([this] { btn_ExportClick(); }); });
    connect(drEd_ExportDir, &ui::ButtonEdit::buttonClicked, this, [this] { browseFolder(); });
}

void TFZvit2dBase::formShow() {
    utl::hookModalFormMinimize(this);
}

// A key not yet in the file gives an empty folder and a cleared check box.
void TFZvit2dBase::restoreSettings() {
    const os::IniFile ini(utl::SettingsFile::userIniFileName());
    drEd_ExportDir->setText(ini.readString(kSection, kDirKey, QString()));
    initialDir_ = ini.readString(kSection, kInitialDirKey, QString());
    chBx_OpenFolder->setChecked(ini.readBool(kSection, kOpenKey, false));
}

void TFZvit2dBase::saveSettings() const {
    const os::IniFile ini(utl::SettingsFile::userIniFileName());
    ini.writeString(kSection, kDirKey, drEd_ExportDir->text());
    ini.writeString(kSection, kInitialDirKey, initialDir_);
    ini.writeBool(kSection, kOpenKey, chBx_OpenFolder->isChecked());
}

void TFZvit2dBase::browseFolder() {
    // Text of blanks alone counts as empty and the search starts from the last chosen folder;
    // other text is passed on as typed.
    const QString start = drEd_ExportDir->text().trimmed().isEmpty() ? initialDir_ : drEd_ExportDir->text();
    const std::optional<QString> folder = ui::chooseFolder(Label1->text(), start, true);
    // Cancelling the folder dialog leaves both the field and initialDir_ as they were.
    if (!folder) return;
    drEd_ExportDir->setText(QDir::toNativeSeparators(*folder));
    initialDir_ = drEd_ExportDir->text();
}

void TFZvit2dBase::btn_ExportClick() {
    const QString folder = drEd_ExportDir->text().trimmed();
    Zvit2dBase exporter(report_, folder);
    // A false result keeps the dialog open with its folder, so the user can change it and try
    // again; the folder is opened and the dialog closed only after a true one.
    if (!exporter.exportFiles()) return;
    if (chBx_OpenFolder->isChecked()) os::openDocument(folder);
    setModalResult(ui::ModalResult::Ok);
}

}  // namespace TolvZvit
