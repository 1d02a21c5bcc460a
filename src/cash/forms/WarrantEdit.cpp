/*
 * Runs a modal dialog over one cash order, either new or loaded from the database. The static
 * entry points build a form, fill it through setNew, setNewExpense or setEdit, show it, and return
 * the result that the buttons leave behind. The order object behind the form is replaced at each
 * filling; it proposes numbers when the type changes and receives all the fields on saving. A new
 * order is built from the form's branch, so the branch has to be set first, whereas an edited
 * order brings its own.
 */
#include "WarrantEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <iterator>

#include "PenaltyWarrantTemplates.h"
#include "PenaltyWarrants.h"
#include "U_LoggedUser.h"
#include "WarrantSave.h"
#include "Warrantcalculation.h"
#include "kv_BookPick.h"
#include "kv_FbQueryGod.h"
#include "kv_MainDb.h"
#include "kv_ModalMinimize.h"
#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/ButtonEdit.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormBuilder.h"
#include "u_ContractDialogs.h"
#include "u_filials.h"

using core::Variant;
using TolvLogic::CashOrderKind;
using TolvLogic::WarrantInfo;
using TolvLogic::WarrantSave;

// The order starts with an empty branch key so that order() has something to refer to before a
// filling replaces it. The steps run in this order because applyTexts fills the type box, which
// changes its index; with wire already done, that would call cb_TypeChange and ask for a number
// too early.
TFWarrantEdit::TFWarrantEdit(QWidget* owner)
    : ui::Form(QStringLiteral("FWarrantEdit"), owner,
               Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint),
      order_(std::make_unique<WarrantSave>(TolvLogic::BranchKey())) {
    buildLayout();
    applyTexts();
    wire();
    utl::hookModalFormMinimize(this);
}

// ---- layout ---------------------------------------------------------------------------------------

void TFWarrantEdit::buildLayout() {
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(font().pointSize());
    setFont(tahoma);
    const ui::FormBuilder build(*this);
    build.caption(this, "windowTitle", QStringLiteral("Добавить ордер"), QStringLiteral("Додати ордер"));

    // Top: number and date side by side, then type and sum, each under its label.
    ed_Number = build.make<QLineEdit>("ed_Number");
    de_Date = build.make<ui::DateEdit>("de_Date");
    cb_Type = build.make<QComboBox>("cb_Type");
    ce_Sum = build.make<ui::CurrencyEdit>("ce_Sum");
    auto* top = new QGridLayout;
    // W_SUM holds 32-bit hundredths: a larger sum is refused at the field, not by the database. A typed
    // order's sum is above zero (its type gives the way), so the minus is refused as it is typed.
    ce_Sum->setRange(-ui::CurrencyEdit::kMaxMoney, ui::CurrencyEdit::kMaxMoney);
    // Only typing is restricted. The range keeps its negative half, so setEdit can still show an
    // automatic order with a sum below zero, which validate also lets through.
    ce_Sum->setTypedMinusRefused(true);
    top->addWidget(build.label(QStringLiteral("Номер документа"), QStringLiteral("Номер документу")), 0, 0);
    QLabel* dateLabel = build.label(QStringLiteral("Дата составления"), QStringLiteral("Дата складання"));
    dateLabel->setBuddy(de_Date);  // names the field in its messages
    top->addWidget(dateLabel, 0, 1);
    top->addWidget(ed_Number, 1, 0);
    top->addWidget(de_Date, 1, 1);
    top->addWidget(build.label(QStringLiteral("Тип ордера"), QStringLiteral("Тип ордеру")), 2, 0);
    QLabel* sumLabel = build.label(QStringLiteral("Сумма"), QStringLiteral("Сума"));
    sumLabel->setBuddy(ce_Sum);  // names the field in its refusals
    top->addWidget(sumLabel, 2, 1);
    top->addWidget(cb_Type, 3, 0);
    top->addWidget(ce_Sum, 3, 1);

    // Middle: ground, account, party, attachment, identity data, each under its label.
    ed_Foundation = build.make<ui::ButtonEdit>("ed_Foundation");
    ed_AccountNumber = build.make<QLineEdit>("ed_AccountNumber");
    ed_OperationSubject = build.make<QLineEdit>("ed_OperationSubject");
    ed_Addition = build.make<QLineEdit>("ed_Addition");
    ed_IdentificationData = build.make<QLineEdit>("ed_IdentificationData");
    // Kept as a member, unlike most labels here, because cb_TypeChange rewords it for a receipt or
    // an expense.
    lab_OperationSubject = build.label(QStringLiteral("Выдать / принять от"),
                                       QStringLiteral("Видати / прийнято від"), "lab_OperationSubject");
    // Kept as a member so that cb_TypeChange can hide it together with its field when the order is
    // a receipt.
    lab_IdentificationData =
        build.label(QStringLiteral("Наименование, номер, дата и место выдачи документа,\n"
                                   "который удостоверяет личность получателя"),
                    QStringLiteral("Найменування, номер, дата та місце видачі\n"
                                   "документу, який засвідчує особу одержувача"));
    auto* middle = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{
             build.label(QStringLiteral("Основание"), QStringLiteral("Підстава")), ed_Foundation,
             build.label(QStringLiteral("Корреспондирующий счет, субсчет"),
                         QStringLiteral("Кореспондуючий рахунок, субрахунок")),
             ed_AccountNumber, lab_OperationSubject, ed_OperationSubject,
             build.label(QStringLiteral("Приложение"), QStringLiteral("Додаток")), ed_Addition,
             lab_IdentificationData, ed_IdentificationData})
        middle->addWidget(w);

    // Bottom: the buttons on the form's colour.
    pnl_algn_1 = build.make<QWidget>("pnl_algn_1");
    pnl_algn_1->setAutoFillBackground(true);
    pnl_algn_1->setPalette(palette());
    const ui::FormBuilder inPanel = build.in(pnl_algn_1);
    bt_AddChange = inPanel.button("bt_AddChange", QStringLiteral("Добавить"), QStringLiteral("Додати"));
    bt_Cancel = inPanel.button("bt_Cancel", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    pnl_algn_1->setLayout(ui::FormBuilder::buttonRow({bt_AddChange, bt_Cancel}));
    setDefaultButton(bt_AddChange);
    setCancelButton(bt_Cancel);

    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(middle);
    all->addWidget(pnl_algn_1);

    // Follows the places on the window from top to bottom. A new control has to be entered here
    // too, or it falls outside this chain.
    QWidget* tabOrder[] = {ed_Number,
                           de_Date,
                           cb_Type,
                           ce_Sum,
                           ed_Foundation,
                           ed_AccountNumber,
                           ed_OperationSubject,
                           ed_Addition,
                           ed_IdentificationData,
                           bt_AddChange,
                           bt_Cancel};
    // Qt links the controls in pairs, so the loop starts at 1 and ties each one to its
    // predecessor: ed_Number to de_Date, then de_Date to cb_Type, and so on to bt_Cancel.
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

// ---- texts ----------------------------------------------------------------------------------------

namespace {

// Each row holds a key, the Russian text and the Ukrainian text. The code looks texts up by key,
// and fail takes the key as a plain string, so a renamed key is not caught at compile time.
const kvtr::Text kTexts[] = {
    {"IDS_0", u"Принято от", u"Прийнято від"},
    {"IDS_1", u"Выдать", u"Видати"},
    {"IDS_2", u"Редактировать ордер", u"Редагувати ордер"},
    {"IDS_3", u"Сохранить", u"Зберігти"},
    {"IDS_4", u"Ошибка открытия ордера!", u"Помилка відкриття ордеру!"},
    {"IDS_5", u"Не указан номер ордера", u"Не вказано номеру ордеру"},
    {"IDS_6", u"Не указана дата ордера", u"Не вказано дати ордеру"},
    {"IDS_7", u"Не указана сумма ордера", u"Не вказано суми ордеру"},
    {"sumNotPositive", u"Сумма ордера должна быть больше нуля", u"Сума ордеру має бути більшою за нуль"},
    {"IDS_9", u"Не указано от кого принято или кому выдано", u"Не вказано від кого прийнято чи кому видано"},
    {"IDS_10", u"Не указано основание", u"Не зазначена підстава"},
    {"IDS_11", u"Не указана информация, которая удостоверяет личность получателя",
     u"Не зазначена інформація, яка засвідчує особу одержувача"},
    {"IDS_12", u"Шаблоны ордеров", u"Шаблони ордерів"},
    {"cb_Type.0", u"Приходный", u"Прибутковий"},
    {"cb_Type.1", u"Расходный", u"Видатковий"},
};

}  // namespace

void TFWarrantEdit::applyTexts() {
    // The texts are registered first, since the message calls below and in the later steps look
    // them up by key.
    addMessages(kTexts);
    applyLanguage();
    // The items must stand in the order of CashOrderKind, because kind() casts the index straight
    // to it and setEdit puts the stored type in as an index.
    cb_Type->addItems({message(QStringLiteral("cb_Type.0")), message(QStringLiteral("cb_Type.1"))});
    cb_Type->setCurrentIndex(0);
}

// ---- wiring ---------------------------------------------------------------------------------------

void TFWarrantEdit::wire() {
    // Others see the date but cannot change it. Setting it from code still works, so setNew and
    // the entry points can fill a disabled field.
    de_Date->setEnabled(TolvMain::VuxSecur::isMaster() || TolvLogic::CashSettings::canAgentSeeCashDate());
    // The index in the signal is dropped: cb_TypeChange reads the box itself, which lets setNew
    // and setEdit call it directly as well.
    connect(cb_Type, &QComboBox::currentIndexChanged, this, [this] { cb_TypeChange(); });
    // The handler opens a book and may raise; runGuarded stands between it and Qt, which does not
    // support exceptions leaving a slot.
    connect(ed_Foundation, &ui::ButtonEdit::buttonClicked, this,
            [this] { ui::runGuarded([this] { ed_FoundationButtonClick(); }); });
    onSave(bt_AddChange, [this] { bt_AddChangeClick(); });
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { bt_CancelClick(); });
}

// Defined here and not in the header, where WarrantSave is only declared: unique_ptr needs the
// complete type to delete it.
TFWarrantEdit::~TFWarrantEdit() = default;

const WarrantInfo& TFWarrantEdit::order() const {
    return order_->order();
}

// The order of calls matters: setNew builds the order from the branch set before it, and puts in
// today's date, which the caller's date then replaces. The result stays 0 unless a save went
// through.
int TFWarrantEdit::scNewWarrant(core::DateTime date, int branchId) {
    TFWarrantEdit form;
    form.setBranch(branchId);
    form.setNew();
    form.de_Date->setDate(date);
    form.showModal();
    return form.result();
}

int TFWarrantEdit::scNewExpenseWarrant(const TolvMain::ExpenseOrderDraft& draft) {
    TFWarrantEdit form;
    form.setBranch(draft.branchId);
    form.setNewExpense(draft);
    form.showModal();
    return form.result();
}

// No branch is set here, as setEdit takes it from the stored order. If the order cannot be loaded,
// setEdit raises and the window is never shown.
int TFWarrantEdit::scEditWarrant(int id) {
    TFWarrantEdit form;
    form.setEdit(id);
    form.showModal();
    return form.result();
}

// Setting index 0 on a box already at 0 sends no signal, while going back from 1 would send one.
// Blocking the signal and calling cb_TypeChange by hand runs it exactly once either way, after the
// order it asks for a number has been replaced.
void TFWarrantEdit::setNew() {
    editMode_ = false;
    order_ = std::make_unique<WarrantSave>(branch_);
    de_Date->setDate(core::DateTime::today());
    const QSignalBlocker quiet(cb_Type);
    cb_Type->setCurrentIndex(0);
    cb_TypeChange();
}

// Starts as a plain new order, so a receipt number is proposed first; the move from index 0 to 1
// then fires cb_TypeChange, which replaces it and shows the identity field. Account and attachment
// are not part of the draft and are left for the user.
void TFWarrantEdit::setNewExpense(const TolvMain::ExpenseOrderDraft& draft) {
    setNew();
    de_Date->setDate(draft.date);
    // The type's change proposes the expense counter's number.
    cb_Type->setCurrentIndex(static_cast<int>(CashOrderKind::Expense));
    ce_Sum->setHundredths(draft.sum);
    ed_OperationSubject->setText(draft.recipient);
    ed_Foundation->setText(draft.foundation);
    ed_IdentificationData->setText(draft.identification);
}

CashOrderKind TFWarrantEdit::kind() const {
    // Relies on an item being selected: an empty box has index -1, which is no kind. applyTexts
    // selects item 0 before anything asks.
    return static_cast<CashOrderKind>(cb_Type->currentIndex());
}

void TFWarrantEdit::cb_TypeChange() {
    const bool receipt = kind() == CashOrderKind::Receipt;
    lab_OperationSubject->setText(message(receipt ? QStringLiteral("IDS_0") : QStringLiteral("IDS_1")));
    lab_IdentificationData->setVisible(!receipt);
    ed_IdentificationData->setVisible(!receipt);
    // A stored order keeps its own number; only the labels and the identity field follow the type.
    if (editMode_) return;
    ed_Number->setText(QString::number(order_->proposedNumber(kind())));
}

// Edit mode is switched on before anything else, because the cb_TypeChange call further down would
// otherwise overwrite the loaded number with a proposed one.
void TFWarrantEdit::setEdit(int id) {
    editMode_ = true;
    setWindowTitle(message(QStringLiteral("IDS_2")));
    bt_AddChange->setText(message(QStringLiteral("IDS_3")));
    // An empty key is enough here: load finds the order by its id, and the branch is read back
    // from it below.
    order_ = std::make_unique<WarrantSave>(TolvLogic::BranchKey());
    if (!order_->load(id)) throw core::Exception(message(QStringLiteral("IDS_4")));
    const WarrantInfo& w = order();
    ed_Number->setText(w.GetField(WarrantInfo::wNUMBER).toText());
    de_Date->setDate(w.GetField(WarrantInfo::wW_DATE).toDateTime());
    {
        // The signal is held back while the fields are half filled. A receipt would send none
        // anyway, the box being at 0 already, so cb_TypeChange is called directly once the rest is
        // in place.
        const QSignalBlocker quiet(cb_Type);
        cb_Type->setCurrentIndex(w.GetField(WarrantInfo::wW_TYPE).toInt());
    }
    // The sum travels in hundredths both ways, here and in save: 12550 stands for 125.50, with no
    // floating point in between.
    ce_Sum->setHundredths(w.GetField(WarrantInfo::wW_SUM).toInt64());
    ed_AccountNumber->setText(w.GetField(WarrantInfo::wACCOUNT_NUMBER).toText());
    ed_OperationSubject->setText(w.GetField(WarrantInfo::wOPERATION_SUBJECT).toText());
    ed_Foundation->setText(w.GetField(WarrantInfo::wFOUNDATION).toText());
    ed_Addition->setText(w.GetField(WarrantInfo::wADDITION).toText());
    ed_IdentificationData->setText(w.GetField(WarrantInfo::wIDENTIFICATION_DATA).toText());
    branch_ = order_->branch();
    cb_TypeChange();
    // The type is fixed once an order is stored. In edit mode cb_TypeChange proposes no number, so
    // a changed type would go on with the old one.
    cb_Type->setEnabled(false);
    const bool imported = TolvLogic::FilialsDir::scIsFilialImported(branch_);
    // An automatic order leaves only its number and account open to correction. For an imported
    // branch the next block closes these two as well, so no field can be changed.
    if (w.isAutomatic() || imported) {
        for (QWidget* c : std::initializer_list<QWidget*>{de_Date, cb_Type, ce_Sum, ed_OperationSubject,
                                                          ed_Foundation, ed_Addition, ed_IdentificationData})
            c->setEnabled(false);
    }
    if (imported) {
        ed_Number->setEnabled(false);
        ed_AccountNumber->setEnabled(false);
    }
}

void TFWarrantEdit::ed_FoundationButtonClick() {
    TolvLogic::DirWarrantes templates(nullptr);
    // Only templates of the chosen type are offered, so a receipt cannot be filled from an expense
    // template.
    templates.setTypeFilter(static_cast<int>(kind()), false);
    const ufb::PickedRow row =
        ufb::pickFromBook(ufb::BookPick{QStringLiteral("TFWarrantEdit::ed_FoundationButtonClick"), &templates,
                                        message(QStringLiteral("IDS_12")), QString(), Variant()});
    // Nothing was picked, so the fields keep what the user has typed.
    if (!row) return;
    // A column absent from the picked row gives an empty text instead of an error, and the field
    // it feeds is then cleared.
    auto text = [&row](const char* name) {
        const auto it = row->find(QString::fromLatin1(name));
        return it == row->end() ? QString() : it->second.toText();
    };
    // The template replaces these three texts even where its own are empty; sum, attachment and
    // identity data stay as typed.
    ed_AccountNumber->setText(text("ACCOUNT_NUMBER"));
    ed_OperationSubject->setText(text("OPERATION_SUBJECT"));
    ed_Foundation->setText(text("FOUNDATION"));
}

// Never returns: it always throws, so the checks in validate need no else, and the first failure
// ends them. The focus moves first, leaving the cursor in the field to correct.
void TFWarrantEdit::fail(QWidget* control, const char* ids) {
    control->setFocus();
    throw core::Exception(message(QString::fromLatin1(ids)));
}

void TFWarrantEdit::validate() {
    if (ed_Number->text().trimmed().isEmpty()) fail(ed_Number, "IDS_5");
    de_Date->requireValid();
    if (de_Date->isEmpty() || de_Date->date().isZero()) fail(de_Date, "IDS_6");
    // Zero is refused for every order, a negative sum only for a typed one: 0 gives IDS_7, -500
    // typed gives sumNotPositive, and -500 in an automatic order passes.
    if (ce_Sum->hundredths() == 0) fail(ce_Sum, "IDS_7");
    // A cash document moves money one way: a typed order's sum is above zero, its type gives the way.
    if (ce_Sum->hundredths() < 0 && !order().isAutomatic()) fail(ce_Sum, "sumNotPositive");
    if (ed_OperationSubject->text().trimmed().isEmpty()) fail(ed_OperationSubject, "IDS_9");
    if (ed_Foundation->text().trimmed().isEmpty()) fail(ed_Foundation, "IDS_10");
    // Receipts are left out because their identity field is hidden, and automatic orders because
    // setEdit disables it, so the user could not fill it in.
    if (kind() == CashOrderKind::Expense && !order().isAutomatic() &&
        ed_IdentificationData->text().trimmed().isEmpty())
        fail(ed_IdentificationData, "IDS_11");
}

// Any failure leaves by exception, from the checks or from the order's save, so a normal return
// means the order was saved.
void TFWarrantEdit::save() {
    validate();
    try {
        order_->save({.date = de_Date->date(),
                      .number = ed_Number->text(),
                      .kind = kind(),
                      .sum = ce_Sum->hundredths(),
                      .account = ed_AccountNumber->text(),
                      .subject = ed_OperationSubject->text(),
                      .foundation = ed_Foundation->text(),
                      .addition = ed_Addition->text(),
                      .identification = ed_IdentificationData->text()});
    } catch (const TolvLogic::WarrantNumberTaken&) {
        // The counter's number now stands in the field; the message names both.
        cb_TypeChange();
        // Passed on so that bt_AddChangeClick stops before closing, and the user can save again
        // with the new number. In edit mode cb_TypeChange leaves the number field alone, so the
        // typed number stays.
        throw;
    }
}

// The result and the closing come after save: when it raises, neither line runs and the dialog
// stays open with everything typed.
void TFWarrantEdit::bt_AddChangeClick() {
    save();
    result_ = 1;
    setModalResult(ui::ModalResult::Ok);
}

void TFWarrantEdit::bt_CancelClick() {
    result_ = 0;
    setModalResult(ui::ModalResult::Cancel);
}
