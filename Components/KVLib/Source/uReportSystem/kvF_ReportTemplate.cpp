/*
 * Shows one template's settings in a modal form and, on OK, writes them back into the template
 * object. The constructor builds the widgets, sets their texts and fills them from the template,
 * and showTemplateDialog wraps the whole life of the form in one call. While the form is open,
 * edits live in the widgets alone. bt_SaveClick is the one place that changes the template, and it
 * sets the flag by which the caller learns of success. The list of language codes runs parallel to
 * the country entries, so an entry's index is also the index of its code.
 */
#include "kvF_ReportTemplate.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "kv_ReportSystem.h"
#include "kv_Translator.h"
#include "platform/dialogs/Dialogs.h"

namespace ReportSys {

// The order matters: buildLayout creates the widgets that setTexts and fill write to, and the
// connections need the buttons to exist. The template pointer is kept without ownership and must
// stay valid as long as the form.
TFKVReportTemplate::TFKVReportTemplate(ReportTemplate* tmpl, bool isNew, QWidget* owner)
    : ui::Form(QStringLiteral("FKVReportTemplate"), owner,
               Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      tmpl_(tmpl) {
    buildLayout();
    setTexts();
    fill(isNew);
    connect(bt_OpenTemplate, &QToolButton::clicked, this,
            [this] { ui::runGuarded([this] { bt_OpenTemplateClick(); }); });
    connect(bt_Save, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { bt_SaveClick(); }); });
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    setCancelButton(bt_Cancel);
    setDefaultButton(bt_Save);
}

// The form lives on the stack, so it is gone on return and only the changes in the template
// remain. The result is the flag set by a successful save, so closing by Cancel or by the window
// button gives false.
bool TFKVReportTemplate::showTemplateDialog(ReportTemplate* tmpl, bool isNew) {
    TFKVReportTemplate dialog(tmpl, isNew, QApplication::activeWindow());
    dialog.showModal();
    return dialog.isOk();
}

void TFKVReportTemplate::buildLayout() {
    resize(507, 192);
    auto* grid = new QGridLayout(this);
    l_EventName = new QLabel(this);
    l_EventName->setObjectName(QStringLiteral("l_EventName"));
    cbox_Events = new QComboBox(this);
    cbox_Events->setObjectName(QStringLiteral("cbox_Events"));
    // Disabled because the event is only shown here; a template can't be moved to another event by
    // this form.
    cbox_Events->setEnabled(false);
    l_Lang = new QLabel(this);
    l_Lang->setObjectName(QStringLiteral("l_Lang"));
    cb_Langs = new QComboBox(this);
    cb_Langs->setObjectName(QStringLiteral("cb_Langs"));
    l_TemplateName = new QLabel(this);
    l_TemplateName->setObjectName(QStringLiteral("l_TemplateName"));
    le_TemplateName = new QLineEdit(this);
    le_TemplateName->setObjectName(QStringLiteral("le_TemplateName"));
    l_TemplateFileName = new QLabel(this);
    l_TemplateFileName->setObjectName(QStringLiteral("l_TemplateFileName"));
    le_TemplateFileName = new QLineEdit(this);
    le_TemplateFileName->setObjectName(QStringLiteral("le_TemplateFileName"));
    // Read-only, so a path gets in only from the template itself or through the file chooser.
    le_TemplateFileName->setReadOnly(true);
    bt_OpenTemplate = new QToolButton(this);
    bt_OpenTemplate->setObjectName(QStringLiteral("bt_OpenTemplate"));
    bt_OpenTemplate->setText(QStringLiteral("..."));
    bt_Save = new QPushButton(QStringLiteral("OK"), this);
    bt_Save->setObjectName(QStringLiteral("bt_Save"));
    bt_Cancel = new QPushButton(this);
    bt_Cancel->setObjectName(QStringLiteral("bt_Cancel"));

    l_EventName->setBuddy(cbox_Events);
    l_Lang->setBuddy(cb_Langs);
    l_TemplateName->setBuddy(le_TemplateName);
    l_TemplateFileName->setBuddy(le_TemplateFileName);

    grid->addWidget(l_EventName, 0, 0);
    grid->addWidget(l_Lang, 0, 1);
    grid->addWidget(cbox_Events, 1, 0);
    grid->addWidget(cb_Langs, 1, 1);
    grid->addWidget(l_TemplateName, 2, 0, 1, 2);
    grid->addWidget(le_TemplateName, 3, 0, 1, 2);
    grid->addWidget(l_TemplateFileName, 4, 0, 1, 2);
    auto* file = new QHBoxLayout;
    file->setSpacing(0);
    file->addWidget(le_TemplateFileName);
    file->addWidget(bt_OpenTemplate);
    grid->addLayout(file, 5, 0, 1, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bt_Save);
    buttons->addWidget(bt_Cancel);
    // The empty row 6 takes the spare height and keeps the buttons in row 7 at the bottom edge.
    grid->setRowStretch(6, 1);
    grid->addLayout(buttons, 7, 0, 1, 2);
}

void TFKVReportTemplate::setTexts() {
    setWindowTitle(kvtr::tr("TFKVReportTemplate.Caption", u"Параметры документа"));
    l_EventName->setText(kvtr::tr("TFKVReportTemplate.l_EventName", u"Событие"));
    l_Lang->setText(kvtr::tr("TFKVReportTemplate.l_Lang", u"Страна"));
    l_TemplateName->setText(kvtr::tr("TFKVReportTemplate.le_TemplateName.EditCaption", u"Название"));
    l_TemplateFileName->setText(
        kvtr::tr("TFKVReportTemplate.le_TemplateFileName.EditCaption", u"Файл шаблона"));
    bt_Cancel->setText(kvtr::tr("TFKVReportTemplate.bt_Cancel", u"Отмена"));
}

// Copies the template's values into the widgets. It runs once, from the constructor; a second call
// would add the event and the country entries again.
void TFKVReportTemplate::fill(bool isNew) {
    ReportEvnt* event = tmpl_->getEvent();
    cbox_Events->addItem(event->getName());
    cbox_Events->setCurrentIndex(0);
    le_TemplateName->setText(tmpl_->getName());
    le_TemplateFileName->setText(tmpl_->getFileName());
    // State 0 is an added template whose source file has not yet been copied into the event's
    // folder, so another file may still be picked. In other states the name belongs to a file
    // already in the folder, and the button stays off unless isNew is set.
    bt_OpenTemplate->setEnabled(isNew || tmpl_->getEditState() == 0);

    const ReportSystem* system = event->getSystem();
    // The entries are added in the order of the codes, which bt_SaveClick relies on to turn the
    // index back into a code.
    codes_ = system->getLanguageCodes();
    for (const QString& code : codes_)
        cb_Langs->addItem(KVLibTranslator::instance().translate(
            QStringLiteral("TFKVReportTemplate.cb_Langs.") + code, system->getLanguageName(code)));
    // With three codes and the template's language second among them, indexOf gives 1 and the
    // second entry is selected. A language that is not among the codes gives -1, which leaves the
    // box without a choice.
    cb_Langs->setCurrentIndex(static_cast<int>(codes_.indexOf(tmpl_->getLanguage())));

    if (isNew) {
        // The file is the user's to choose: the edit looks like one, not like a read-only caption.
        QPalette palette = le_TemplateFileName->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Active, QPalette::Base));
        le_TemplateFileName->setPalette(palette);
        // A new template starts with the first country instead of the language selected above, or
        // with no choice when the system offers none.
        cb_Langs->setCurrentIndex(codes_.isEmpty() ? -1 : 0);
    } else {
        // For an existing template the edit takes the window's background, so it reads as a
        // caption.
        QPalette palette = le_TemplateFileName->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        le_TemplateFileName->setPalette(palette);
    }
}

void TFKVReportTemplate::bt_OpenTemplateClick() {
    const std::optional<QString> chosen = ui::chooseOpenFile(
        kvtr::tr("TFKVReportTemplate.od_TemplateFile.Title", u"Выбрать шаблон"),
        kvtr::tr("TFKVReportTemplate.od_TemplateFile.Filter", u"Файл формата *.rtf (*.rtf)"), true);
    // An empty result means the chooser was cancelled, and the earlier path stays. A chosen path
    // goes into the edit only; the template gets it on OK.
    if (chosen) le_TemplateFileName->setText(*chosen);
}

// Writes the entries into the template if both the name and the file are filled in, then closes
// the form either way. Nothing reaches the disk here.
void TFKVReportTemplate::bt_SaveClick() {
    const QString name = le_TemplateName->text();
    const QString file = le_TemplateFileName->text();
    if (!name.isEmpty() && !file.isEmpty()) {
        tmpl_->setName(name);
        // No entry chosen (a language the system does not offer): the template keeps its own.
        const int entry = cb_Langs->currentIndex();
        if (entry >= 0 && entry < codes_.size()) tmpl_->setLanguage(codes_.at(entry));
        // Must follow setLanguage, since it compares the language just stored. A template in the
        // system's current language becomes active, one in another language inactive, and this
        // replaces whatever flag the template had before.
        tmpl_->setActive(tmpl_->getLanguage() == tmpl_->getEvent()->getSystem()->getCurrentLanguage());
        tmpl_->setFileName(file);
        ok_ = true;
    }
    // Without a name or a file OK is a Cancel, as the user left nothing to keep.
    setModalResult(ok_ ? ui::ModalResult::Ok : ui::ModalResult::Cancel);
}

}  // namespace ReportSys
