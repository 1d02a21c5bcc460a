/*
 * Lets the user set a contract's storage terms either by typing a fee into one field or through a
 * property dialog. Both ways change the caller's terms in place and then go through showStorage,
 * which writes them into the contract and shows the fee that comes back. termsChanged follows only
 * after that, so a listener finds the contract already updated. The texts come from the form's
 * message table, so addStorageMessages has to run on a form before storageTexts reads it;
 * otherwise the defaults stay.
 */
#include "f_StorageTerms.h"

#include <QAbstractButton>
#include <utility>

#include "PenaltyDirectories.h"
#include "kvF_DynPropsEdit.h"
#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/Form.h"
#include "u_NumberColumns.h"

namespace TolvMain {

using TolvLogic::StorageTerms;
using TolvLogic::StorageTexts;
using namespace utl::DynProps;

bool scEditStorageTerms(QWidget* owner, StorageTerms& terms, const QString& typeNames,
                        const StorageTexts& texts) {
    TFKVDynPropsEdit dialog(owner, 6, texts.dialogCaption);
    DynPropsEdit& props = dialog.props();
    // The list counts from 0 and the types from 1, so type 1 preselects the first name and type 3
    // the third; the + 1 after OK turns the index back into a type.
    props.add<ControlPrmsComboBox>(QStringLiteral("cb_StorageParam"), texts.typesCaption, typeNames,
                                   terms.type - 1);
    const QString contract = QStringLiteral("PENALTY_DEPOSITS");
    // The rule for the number is looked up by table and column name, so the field follows the
    // column it is stored in; the value below does the same with its own column.
    props
        .add<ControlPrmsInt>(QStringLiteral("e_minStorageDays"), texts.minDaysCaption, terms.minDays,
                             texts.minDaysHint)
        .setRule(TolvLogic::NumberColumns::of(contract, QStringLiteral("STORAGE_MIN_DAYS")));
    props.add<ControlPrmsCheckBox>(QStringLiteral("cb_isStorageStartWPen"), texts.startCaption,
                                   terms.startWithPenalty);
    props
        .add<ControlPrmsFloat>(QStringLiteral("e_StorageVal"), texts.valueCaption, 2, terms.value,
                               texts.valueHint)
        .setRule(TolvLogic::NumberColumns::of(contract, QStringLiteral("STORAGE_VAL")));
    props.build();
    if (dialog.showModal() != ui::ModalResult::Ok) return false;
    // Collected apart and assigned in one go: if a read throws, the caller's terms are still
    // whole. A field of the struct that is not read here returns to its default, so a new term
    // needs its own line.
    StorageTerms chosen;
    chosen.type = props.getInt(QStringLiteral("cb_StorageParam")) + 1;
    chosen.value = props.getFloat(QStringLiteral("e_StorageVal"));
    chosen.minDays = props.getInt(QStringLiteral("e_minStorageDays"));
    chosen.startWithPenalty = props.getBool(QStringLiteral("cb_isStorageStartWPen"));
    terms = chosen;
    return true;
}

namespace {

// The editor's storage texts under the keys of its table of messages.
const kvtr::Text kStorageTexts[] = {
    {"IDS_5", u"Параметры хранения", u"Параметри зберігання"},
    {"IDS_10", u"Тип хранения: ", u"Тип зберігання: "},
    {"IDS_11", u"Типы расчета хранения", u"Типи розрахунку зберігання"},
    {"IDS_12", u"Ставка: ", u"Ставка: "},
    {"IDS_13", u"Мин. срок начисления", u"Мін. термін нарахування"},
    {"IDS_14", u"Мин. срок начисления оплаты хранения, сут.",
     u"Мін. термін нарахування оплати зберігання, діб"},
    {"IDS_15", u"Мин. срок начислений: ", u"Мін. термін нарахувань: "},
    {"IDS_16", u"Учитывать хранение при начислении пени", u"Враховувати зберігання при нарахуванні пені"},
    {"IDS_17", u"Начислять при старте пени: ", u"Нараховувати при старті пені: "},
    {"IDS_18", u"Значение", u"Значення"},
    {"IDS_19", u"Величина оплаты хранения (% или сумма)", u"Розмір оплати зберігання (% або сума)"},
    {"IDS_21", u"Да", u"Так"},
    {"IDS_22", u"Нет", u"Ні"},
};

}  // namespace

void addStorageMessages(ui::Form& form) {
    form.addMessages(kStorageTexts);
}

StorageTexts storageTexts(const ui::Form& form) {
    StorageTexts texts;
    // Each key is paired with the member it fills. The pointers lead into the local texts and are
    // good only inside this function. A new text needs a row here as well as in kStorageTexts.
    const std::pair<const char*, QString*> fields[] = {
        {"IDS_5", &texts.dialogCaption}, {"IDS_10", &texts.typeLine},       {"IDS_11", &texts.typesCaption},
        {"IDS_12", &texts.rateLine},     {"IDS_13", &texts.minDaysCaption}, {"IDS_14", &texts.minDaysHint},
        {"IDS_15", &texts.minDaysLine},  {"IDS_16", &texts.startCaption},   {"IDS_17", &texts.startLine},
        {"IDS_18", &texts.valueCaption}, {"IDS_19", &texts.valueHint},      {"IDS_21", &texts.yes},
        {"IDS_22", &texts.no},
    };
    // A key the form's table lacks keeps the default text.
    for (const auto& [key, field] : fields) {
        const QString text = form.message(QString::fromLatin1(key));
        if (!text.isEmpty()) *field = text;
    }
    return texts;
}

StorageFeeField::StorageFeeField(ui::CurrencyEdit* e_Storage, QAbstractButton* b_Storage,
                                 TolvLogic::TPenaltyContractInfo& contract,
                                 TolvLogic::StorageTypes& storageTypes, StorageTerms& terms, QObject* parent)
    : QObject(parent),
      e_Storage_(e_Storage),
      b_Storage_(b_Storage),
      contract_(contract),
      storageTypes_(storageTypes),
      terms_(terms) {
    connect(e_Storage, &ui::CurrencyEdit::valueChanged, this, [this] {
        // A value set by code must not count as typed: it would turn terms of any other type into
        // a fixed fee of type 1.
        if (!showing_) ui::runGuarded([this] { e_StorageChange(); });
    });
    connect(b_Storage, &QAbstractButton::clicked, this,
            [this] { ui::runGuarded([this] { ce_StorageButtonClick(); }); });
}

void StorageFeeField::showStorage() {
    // The contract is written even when the field no longer exists. The fee comes back in
    // hundredths, so 12.50 is 1250, and the comparison below is between whole numbers. If the
    // contract refuses the terms, the exception leaves here before the field is touched.
    const int fee = TolvLogic::writeStorageTerms(contract_, terms_);
    if (!e_Storage_) return;
    showing_ = true;
    // Left alone when it already shows the fee, so a sum being typed keeps its text and cursor.
    if (e_Storage_->hundredths() != fee) e_Storage_->setHundredths(fee);
    showing_ = false;
    e_Storage_->setToolTip(TolvLogic::storageHint(terms_, texts_));
}

void StorageFeeField::e_StorageChange() {
    // Typing changes only the type and the value; the minimum days and the penalty-start flag stay
    // as they were.
    terms_.type = 1;
    terms_.value = e_Storage_->value();
    try {
        showStorage();
    } catch (const core::Exception& e) {
        // The value and the field go to 0 first, then the contract is written again, so all three
        // agree before listeners hear of it. The message comes last because it holds up the code
        // until the user closes it.
        terms_.value = 0;
        showing_ = true;
        e_Storage_->setValue(0);
        showing_ = false;
        showStorage();
        emit termsChanged();
        ui::showError(e.message());
        return;
    }
    emit termsChanged();
}

bool StorageFeeField::ce_StorageButtonClick() {
    // The position of a name in this text decides the type the dialog returns, so the names must
    // stand in the order of the type numbers.
    const QString names = storageTypes_.getNamesText(QStringLiteral("|"));
    if (!scEditStorageTerms(e_Storage_ ? e_Storage_->window() : nullptr, terms_, names, texts_)) return false;
    showStorage();
    emit termsChanged();
    return true;
}

}  // namespace TolvMain
