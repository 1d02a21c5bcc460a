/*
 * Asks for a commissioner's name, contract and fee and returns them as one value. installPrompt()
 * hands scExecute() to the act code, and each call builds a new dialog, so nothing is carried over
 * in memory. Earlier entries live in the per-user settings file instead: formShow() reads them and
 * formClose() writes them back. Saving first puts typed texts into the combo lists, so that the
 * close which follows stores them. A property on each combo tells a typed text from a picked one.
 */
#include "f_commissioner.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "kv_ModalMinimize.h"
#include "kv_settingsFile.h"
#include "platform/os/IniFile.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/FormBuilder.h"
#include "u_Act.h"

namespace {

constexpr int kClientWidth = 256;
constexpr int kClientHeight = 173;
// The dynamic property that marks a combo's text as typed. wire() and restoreStorage() set it and
// rememberComboText() reads it, so all of them must use this one name.
const char* const kTyped = "typedText";

// The section holds the fee and also serves as the window's placement key. The combo lists have
// sections of their own, so erasing a list does not touch these values.
const QString kSection = QStringLiteral("TFCommissioner");

// For cb_name this gives "TFCommissioner.cb_name.Items". The object name is part of the key, so
// renaming a combo loses its stored list.
QString itemsSection(const QComboBox* combo) {
    return kSection + u'.' + combo->objectName() + QStringLiteral(".Items");
}

}  // namespace

TFCommissioner::TFCommissioner(QWidget* owner)
    : ui::Form(QStringLiteral("FCommissioner"), owner,
               Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    // wire() connects widgets that buildLayout() creates, so the layout comes first.
    buildLayout();
    wire();
    applyLanguage();
    setPlacementStorage(utl::SettingsFile::userIniFileName(), kSection);
    utl::hookModalFormMinimize(this);
}

TFCommissioner::~TFCommissioner() = default;

void TFCommissioner::buildLayout() {
    const ui::FormBuilder build(*this);
    build.caption(this, "windowTitle", QStringLiteral("Информация о комиссионере"),
                  QStringLiteral("Інформація про комісіонера"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    setFont(tahoma);

    GroupBox1 = build.make<QGroupBox>("GroupBox1");
    const ui::FormBuilder inGroup = build.in(GroupBox1);
    Label1 = inGroup.label(QStringLiteral("Название"), QStringLiteral("Назва"), "Label1");
    cb_name = inGroup.make<QComboBox>("cb_name");
    Label2 = inGroup.label(QStringLiteral("Номер и дата договора с комиссионером"),
                           QStringLiteral("Номер і дата договору з комісіонером"), "Label2");
    cb_contr = inGroup.make<QComboBox>("cb_contr");
    Label3 =
        inGroup.label(QStringLiteral("Оплата за услуги "), QStringLiteral("Оплата за послуги"), "Label3");
    ce_pay = new ui::CurrencyEdit(GroupBox1, 1);
    // The edit is created with new instead of make(), so its object name has to be set separately.
    ui::FormBuilder::named(ce_pay, "ce_pay");
    ce_pay->setDisplayFormat(QStringLiteral(",0.0%"));
    ce_pay->setFixedWidth(80);
    for (QComboBox* combo : {cb_name, cb_contr}) {
        combo->setEditable(true);
        // The list grows only through rememberComboText, never by Enter in the edit.
        combo->setInsertPolicy(QComboBox::NoInsert);
    }
    // The long caption takes two lines where the font is wider than the designed one.
    Label2->setWordWrap(true);
    Label1->setBuddy(cb_name);
    Label2->setBuddy(cb_contr);
    Label3->setBuddy(ce_pay);

    btn_save = build.button("btn_save", QStringLiteral("Печать"), QStringLiteral("Друк"));
    build.hint(btn_save, QStringLiteral("Печать документов"), QStringLiteral("Друк документів"));
    btn_cancel = build.button("btn_cancel", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));

    auto* fields = new QVBoxLayout(GroupBox1);
    fields->setContentsMargins(8, 4, 8, 6);
    fields->setSpacing(2);
    fields->addWidget(Label1);
    fields->addWidget(cb_name);
    fields->addWidget(Label2);
    fields->addWidget(cb_contr);
    // The fee stands beside its label.
    auto* fee = new QHBoxLayout;
    fee->addWidget(Label3);
    fee->addWidget(ce_pay);
    fee->addStretch(1);
    fields->addLayout(fee);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 6);
    layout->addWidget(GroupBox1, 1);
    layout->addLayout(ui::FormBuilder::buttonRow({btn_save, btn_cancel}));
    // A single border: the dialog keeps its designed size.
    setFixedSize(kClientWidth, kClientHeight);

    addMessage(QStringLiteral("IDS_0"), QStringLiteral("Определены не все данные для комиссионера."),
               QStringLiteral("Визначені не всі дані для комісіонера."));
}

void TFCommissioner::wire() {
    setCancelButton(btn_cancel);
    onSave(btn_save, [this] { btn_saveClick(); });
    connect(btn_cancel, &QPushButton::clicked, this, [this] { btn_cancelClick(); });
    // textEdited and activated come from the user's own typing and choosing, not from
    // setEditText() or setCurrentIndex(), so filling the combos in code leaves the mark alone.
    for (QComboBox* combo : {cb_name, cb_contr}) {
        // Typing makes the text the user's own; a pick from the list makes it the list's again.
        connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                [combo] { combo->setProperty(kTyped, true); });
        connect(combo, &QComboBox::activated, combo, [combo] { combo->setProperty(kTyped, false); });
    }
}

void TFCommissioner::formShow() {
    restoreStorage();
}

void TFCommissioner::formClose() {
    // A text the interface file cannot hold must not keep the dialog from closing: the user sees why
    // and the answer stands.
    try {
        // isAccepted is not checked, so a cancelled dialog is stored too. Its typed texts are then
        // missing from the lists, because only btn_saveClick() adds them, but the fee is kept as
        // it stands.
        saveStorage();
    } catch (const std::exception& e) {
        ui::showException(e);
    }
}

void TFCommissioner::restoreStorage() {
    const os::IniFile ini(utl::SettingsFile::userIniFileName());
    for (QComboBox* combo : {cb_name, cb_contr}) {
        // Emptied first, so that showing the same dialog again does not double the entries.
        combo->clear();
        const QString section = itemsSection(combo);
        // Without a stored list the count is 0 and the combo stays empty.
        const int count = ini.readInt(section, QStringLiteral("Count"), 0);
        for (int i = 0; i < count; ++i)
            combo->addItem(ini.readString(section, QStringLiteral("Item%1").arg(i), QString()));
        // The dialog opens with empty texts; the earlier entries wait in the lists.
        combo->setCurrentIndex(-1);
        // The first item added to an empty combo becomes current and shows its text, so the edit
        // is cleared along with the index.
        combo->setEditText(QString());
        combo->setProperty(kTyped, false);
    }
    // Unlike the two texts, the last fee is put back at once. A missing value, or one that is not
    // a number, gives 0.
    ce_pay->setValue(
        ini.readString(kSection, QStringLiteral("ce_pay.Value"), QStringLiteral("0")).toDouble());
}

void TFCommissioner::saveStorage() {
    const os::IniFile ini(utl::SettingsFile::userIniFileName());
    for (QComboBox* combo : {cb_name, cb_contr}) {
        const QString section = itemsSection(combo);
        // The section is rebuilt from nothing, so no entry beyond the new count stays behind: a
        // list of 3 leaves Count = 3 and Item0 to Item2.
        ini.eraseSection(section);
        ini.writeInt(section, QStringLiteral("Count"), combo->count());
        for (int i = 0; i < combo->count(); ++i)
            ini.writeString(section, QStringLiteral("Item%1").arg(i), combo->itemText(i));
    }
    ini.writeString(kSection, QStringLiteral("ce_pay.Value"), QString::number(ce_pay->value(), 'f', 1));
}

void TFCommissioner::rememberComboText(QComboBox* combo) {
    // A text counts as picked only if a row is current, nothing was typed since and the edit still
    // shows that row. Picking "A" therefore changes nothing, while typing "B" over it sets the
    // mark and the list becomes "B", "A". The mark is needed because the current row alone does
    // not show that the user has typed.
    const int index = combo->currentIndex();
    const bool picked =
        index >= 0 && !combo->property(kTyped).toBool() && combo->currentText() == combo->itemText(index);
    if (picked || combo->currentText().trimmed().isEmpty()) return;
    // Copied before the insertion, which may change what the edit shows; scExecute() later reads
    // the edit, not the list.
    const QString text = combo->currentText();
    combo->insertItem(0, text);
    // Inserting moves the current row; the text stays the one typed.
    combo->setEditText(text);
}

void TFCommissioner::btn_saveClick() {
    // The fee is not part of this check, so 0 is accepted. After the warning the dialog stays open
    // with its texts.
    if (cb_name->currentText().isEmpty() || cb_contr->currentText().isEmpty()) {
        ui::showWarning(message(QStringLiteral("IDS_0")));
        return;
    }
    // Both lists must be complete before the modal result is set, because closing the dialog
    // writes them to the file.
    rememberComboText(cb_name);
    rememberComboText(cb_contr);
    // Only this handler sets the flag; a dialog closed in another way keeps false and scExecute()
    // returns the empty answer.
    isAccepted = true;
    setModalResult(ui::ModalResult::Ok);
}

void TFCommissioner::btn_cancelClick() {
    isAccepted = false;
    setModalResult(ui::ModalResult::Cancel);
}

// The dialog is hidden, not destroyed, when showModal() returns, so its fields can still be read
// here. The fee is narrowed from double to float for the record.
TolvLogic::Commissioner TFCommissioner::scExecute() {
    TFCommissioner dialog;
    dialog.showModal();
    if (!dialog.isAccepted) return {};
    return {dialog.cb_name->currentText(), dialog.cb_contr->currentText(),
            static_cast<float>(dialog.ce_pay->value())};
}

// Registers the function, not a dialog: no window is built until an act asks.
void TFCommissioner::installPrompt() {
    TolvLogic::Act::setCommissionerPrompt(&TFCommissioner::scExecute);
}
