/*
 * Runs the modal dialog in which a pledge loan contract is created or edited. The contract itself
 * lives in a ContractEditor: a control's signal goes through handle() to one of the editor's
 * setters, and showState() then writes the editor's whole state back into the controls. The flag
 * updating_ breaks that circle, since filling a control raises the same signals as a user does.
 * Callers set the shared configuration first, then use scNewContract() or scEditContract(), which
 * load the editor before the dialog is shown. Saving commits through the editor, and the chosen
 * documents are filled and printed afterwards.
 */
#include "f_PenaltyOrderEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "Book.h"
#include "PenaltyContracts.h"
#include "PenaltyDirectories.h"
#include "TClients.h"
#include "f_ClientInfo.h"
#include "f_StorageTerms.h"
#include "fr_AddServices.h"
#include "kv_DbGridUtl.h"
#include "kv_FrReportList.h"
#include "kv_Money100.h"
#include "kv_ReportSystem.h"
#include "kv_Valuta.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/ButtonEdit.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/DigitsCombo.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/Looks.h"
#include "platform/ui/LookupCombo.h"
#include "platform/ui/Words.h"
#include "u_AddServices.h"
#include "u_ContractTerms.h"
#include "u_NumberColumns.h"
#include "u_TolvReportSystem.h"
#include "u_VersionConfig.h"
#include "u_contractSubjects.h"
#include "u_filials.h"

namespace TolvMain {

using TolvLogic::ContractEditor;
using TolvLogic::ContractFieldError;
using TolvLogic::FieldLook;
using Contract = TolvLogic::TPenaltyContractInfo;

namespace {

// Set through setVersionConfig() and not owned here. The two opening functions throw while it is
// null, so a dialog is never built without its database and contracts.
TolvLogic::TVersionConfig* versionConfig = nullptr;

// Gives the event registered under the code in the shared report system, so parameters put into it
// are seen by whoever else asks for that code. The services' orders use events of the dialog's own
// for that reason, see eventOf().
ReportSys::ReportEvnt* systemEvent(const QString& code) {
    return ReportSys::ReportSystem::instance().getEventByCode(code);
}

// Read-only fields on the inactive background; a look colours the text.
void setLook(QWidget* w, bool readOnly, FieldLook look = FieldLook::Normal) {
    // A call without a look also resets the text colour to normal, so a field that was red or blue
    // loses its colour when it is passed here with two arguments.
    ui::setReadOnlyLook(w, readOnly);
    ui::setTextLook(w, look == FieldLook::Red    ? ui::TextLook::Red
                       : look == FieldLook::Blue ? ui::TextLook::Blue
                                                 : ui::TextLook::Normal);
}

// Left alone when equal, so a number being typed keeps its text and cursor ("41." on its way to 41.5).
void showNumber(ui::NumberEdit* e, double value) {
    if (e->value() != value) e->setValue(value);
}
// Compares whole hundredths, so the equality is exact: 12.3 and 12.30 are both 1230 and the text
// being typed stays as it is.
void showMoney(ui::CurrencyEdit* e, qint64 hundredths) {
    if (e->hundredths() != hundredths) e->setHundredths(hundredths);
}

}  // namespace

// Has to be called before either opening function. The pointer is kept as it is, so the
// configuration must stay alive for as long as a dialog may be opened or is open.
void TPenaltyOrderEditForm::setVersionConfig(TolvLogic::TVersionConfig* config) {
    versionConfig = config;
}

// Returns the id of the stored contract, or -1 when the dialog ends with anything but OK. The id
// is read while the form still exists, because the logic that knows it is destroyed with the form.
int TPenaltyOrderEditForm::scNewContract(core::DateTime workDate,
                                         KassRegister::FiscalRegister* fiscalRegister) {
    if (!versionConfig)
        throw core::Exception(QStringLiteral("TPenaltyOrderEditForm: the shared lists are not set"));
    TPenaltyOrderEditForm form(QApplication::activeWindow(), *versionConfig);
    // Comes before the layouts are restored: the showState() at its end binds the items grid to
    // the contract's items when there are any, and the restore then works on the grid as it will
    // be shown.
    form.setNew(workDate, fiscalRegister);
    utl::DbGridUtl::restoreFormGridsLayout(&form, QString(), utl::SettingsFile::userIniFileName());
    if (form.showModal() != ui::ModalResult::Ok) return -1;
    return form.logic().savedContractId();
}

// Opens a stored contract. Any result other than OK is returned as Cancel, so the caller has two
// outcomes to tell apart.
ui::ModalResult TPenaltyOrderEditForm::scEditContract(int contractId, core::DateTime workDate) {
    if (!versionConfig)
        throw core::Exception(QStringLiteral("TPenaltyOrderEditForm: the shared lists are not set"));
    TPenaltyOrderEditForm form(QApplication::activeWindow(), *versionConfig);
    form.loadContract(contractId, workDate);
    utl::DbGridUtl::restoreFormGridsLayout(&form, QString(), utl::SettingsFile::userIniFileName());
    return form.showModal() == ui::ModalResult::Ok ? ui::ModalResult::Ok : ui::ModalResult::Cancel;
}

// The order matters: wire() connects controls that buildLayout() has made, and the change callback
// is set last, so that nothing calls showState() while the dialog is half built.
TPenaltyOrderEditForm::TPenaltyOrderEditForm(QWidget* owner, TolvLogic::TVersionConfig& config)
    : ui::Form(QStringLiteral("PenaltyOrderEditForm"), owner,
               Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      config_(config) {
    logic_ = std::make_unique<ContractEditor>(config.getDatabase(), config.getContracts());
    servicesReceipt_ = std::make_unique<ReportEvntCbWReceipt>();
    servicesExpense_ = std::make_unique<ReportEvntCbWExpense>();
    buildLayout();
    applyTexts();
    wire();
    // Loading is setNew or loadContract; from then on the controls follow the logic.
    logic_->onChanged = [this] {
        // A change reported while the controls are being filled is dropped here. Whoever set
        // updating_ shows the full state itself, and without the test showState() would be entered
        // from its own writes.
        if (!updating_) showState();
    };
}

// Takes the parts down by hand, because the default order would not suit them: the members go
// before the base class deletes the child widgets, so the logic would be gone while widgets still
// pointed into it.
TPenaltyOrderEditForm::~TPenaltyOrderEditForm() {
    // The frame lets go of the list before the logic destroys it; the choice forgets the dialog's own
    // events before they go.
    delete servicesFrame;
    servicesFrame = nullptr;
    // The items grid goes before the items list it shows.
    delete rg_Subjs;
    // The grid is a child of its group box. Deleting a QObject removes it from its parent, so Qt
    // does not delete it a second time with the box.
    rg_Subjs = nullptr;
    reportList->clear();
    // The items' change callback is dropped before the logic goes, so nothing that happens to the
    // items during the teardown can call through it.
    if (auto* items = logic_->contract()->getSubjects()) items->onChanged = nullptr;
    logic_.reset();
}

// ---- layout ---------------------------------------------------------------------------------------
// The controls are made in their tab order; labels take no focus and may come anywhere.

void TPenaltyOrderEditForm::buildLayout() {
    const ui::FormBuilder build(*this);
    // This title and the caption of btn_Save below are starting texts. showState() replaces both
    // with what the logic gives for the contract at hand.
    build.caption(this, "windowTitle", QStringLiteral("Редактировать договор"),
                  QStringLiteral("Редагувати договір"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buildHeader(build));
    // The terms and the sums share the width 2 to 3. The row they form is the one part of the
    // dialog with a stretch, so added height goes to it, and within it to the items grid.
    auto* middle = new QHBoxLayout;
    middle->addLayout(buildTerms(build), 2);
    middle->addLayout(buildSums(build), 3);
    layout->addLayout(middle, 1);
    layout->addLayout(buildFlags(build));
    layout->addLayout(buildServicesAndPrint(build));
    btn_Save = build.button("btn_Save", QStringLiteral("Добавить"), QStringLiteral("Додати"));
    bt_Cancel = build.button("bt_Cancel", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    layout->addLayout(ui::FormBuilder::buttonRow({btn_Save, bt_Cancel}));
    setDefaultButton(btn_Save);
    setCancelButton(bt_Cancel);
    setMinimumSize(870, 540);
    resize(922, 540);
}

ui::CurrencyEdit* TPenaltyOrderEditForm::moneyEdit(const ui::FormBuilder& build, const char* name,
                                                   MoneyInput input) {
    auto* e = build.make<ui::CurrencyEdit>(name);
    // A typed sum is stored in 32-bit hundredths: a larger one is refused at the field. Shown sums
    // keep a wide range so that a total past it is shown as it is and refused by the save.
    const double limit = input == MoneyInput::Typed ? ui::CurrencyEdit::kMaxMoney : 1e10;
    // The range is the same on both sides of zero. As an example of the wide one, a total of 30
    // 000 000.00 is 3 000 000 000 hundredths, more than the 2 147 483 647 a signed 32-bit number
    // holds, yet it lies inside 1e10 and is displayed in full.
    e->setRange(-limit, limit);
    utl::Valuta::applyMoneyFormat(e, QString());
    return e;
}

ui::NumberEdit* TPenaltyOrderEditForm::numberEdit(const ui::FormBuilder& build, const char* name,
                                                  int decimals, double most) {
    auto* e = build.make<ui::NumberEdit>(name, decimals);
    // No more than the field's column keeps: digits past it are refused as they are typed, in words
    // naming the field and what it kept.
    e->setRange(-most, most);
    return e;
}

void TPenaltyOrderEditForm::sayColumn(ui::NumberEdit* e, const char* column) {
    // The table is fixed here, so the name passed in must be a column of PENALTY_DEPOSITS. The
    // rule found for it becomes the field's own rule.
    e->setRule(TolvLogic::NumberColumns::of(QStringLiteral("PENALTY_DEPOSITS"), QString::fromLatin1(column)));
}

// Branch, number, date, client, agent.
QGridLayout* TPenaltyOrderEditForm::buildHeader(const ui::FormBuilder& build) {
    // Made without a list: the branches belong to the logic, so setNew() and loadContract() attach
    // them together with the key and display columns.
    combo_Filial = build.make<ui::LookupCombo>("combo_Filial");
    build.hint(combo_Filial, QStringLiteral("Филиал, в котором создан договор"),
               QStringLiteral("Філія, в якій створено договір"));
    NumEdit = build.make<QLineEdit>("NumEdit");
    build.hint(NumEdit, QStringLiteral("Номер договора"), QStringLiteral("Номер договору"));
    DateEdit = build.make<ui::DateEdit>("DateEdit");
    build.hint(DateEdit, QStringLiteral("Дата заключения договора"),
               QStringLiteral("Дата укладання договору"));
    ClientEdit = build.make<ui::ButtonEdit>("ClientEdit");
    // The name cannot be typed; a client is chosen through the field's button, so the contract
    // gets an id from the directory together with the name.
    ClientEdit->setReadOnly(true);
    build.hint(ClientEdit, QStringLiteral("Клиент, с которым заключен договор"),
               QStringLiteral("Клієнт, з яким укладено договір"));
    // Shares its place with ClientEdit. showState() makes one of the two visible, by whether the
    // contract is an imported one, and the two buttons open different windows.
    ClientEdit_Imported = build.make<ui::ButtonEdit>("ClientEdit_Imported");
    ClientEdit_Imported->setReadOnly(true);
    build.hint(ClientEdit_Imported, QStringLiteral("Информация о клиенте по договору"),
               QStringLiteral("Інформація про клієнта за договором"));
    ClientEdit_Imported->hide();
    ed_Agent = build.make<QLineEdit>("ed_Agent");
    ed_Agent->setReadOnly(true);
    build.hint(ed_Agent, QStringLiteral("Агент, заключивший договор"),
               QStringLiteral("Агент, що уклав договір"));
    bt_EditForce = build.make<QPushButton>("bt_EditForce", QStringLiteral("*"));
    bt_EditForce->setFixedWidth(24);
    build.hint(bt_EditForce, QStringLiteral("Изменить данные по договору"),
               QStringLiteral("Змінити дані договору"));
    // Stays out of sight until applyAccess() finds that the logic offers the forced edit.
    bt_EditForce->hide();

    auto* top = new QGridLayout;
    top->addWidget(build.label(QStringLiteral("Филиал"), QStringLiteral("Філія")), 0, 0);
    top->addWidget(combo_Filial, 0, 1);
    top->addWidget(build.label(QStringLiteral("Договор №"), QStringLiteral("Договір №")), 0, 2);
    top->addWidget(NumEdit, 0, 3);
    top->addWidget(build.label(QStringLiteral("Дата"), QStringLiteral("Дата")), 0, 4);
    top->addWidget(DateEdit, 0, 5);
    top->addWidget(build.label(QStringLiteral("Клиент"), QStringLiteral("Клієнт")), 1, 0);
    top->addLayout(ui::FormBuilder::row({ClientEdit, ClientEdit_Imported}), 1, 1, 1, 3);
    top->addWidget(build.label(QStringLiteral("Агент"), QStringLiteral("Агент")), 1, 4);
    top->addLayout(ui::FormBuilder::row({ed_Agent, bt_EditForce}), 1, 5);
    return top;
}

// The terms, one labelled field a row, the dollar rate last under its own label.
QGridLayout* TPenaltyOrderEditForm::buildTerms(const ui::FormBuilder& build) {
    ed_deposType = build.make<ui::ButtonEdit>("ed_deposType");
    ed_deposType->setReadOnly(true);
    PlaceEdit = build.make<ui::ButtonEdit>("PlaceEdit");
    PlaceEdit->setReadOnly(true);
    build.hint(PlaceEdit, QStringLiteral("Место нахождения (хранения) залога"),
               QStringLiteral("Місце знаходження (зберігання) застави"));
    combo_penaltyDays = build.make<ui::DigitsCombo>("combo_penaltyDays");
    // Digits only, refused in words past them.
    combo_penaltyDays->setMaximum(99999);
    // The rates are kept in 32-bit hundredths of a percent, the days in 32-bit whole days, the dollar rate
    // in 32-bit ten-thousandths.
    const double days = std::numeric_limits<qint32>::max();
    // This bound is the widest one. showState() narrows it by the length of the term, so that the
    // rate for the whole term still fits.
    DayPercEdit = numberEdit(build, "DayPercEdit", 2, Money100::kMaxHundredths);
    PercEdit = numberEdit(build, "PercEdit", 2, Money100::kMaxHundredths);
    PenaltyPercEdit = numberEdit(build, "PenaltyPercEdit", 2, Money100::kMaxHundredths);
    // The two day fields have no decimals and end at the largest 32-bit number, so the casts to
    // int in wire() neither cut off a fraction nor overflow.
    ce_minAccrualDays = numberEdit(build, "ce_minAccrualDays", 0, days);
    build.hint(ce_minAccrualDays, QStringLiteral("Минимальный срок начисления процентов по кредиту, сут."),
               QStringLiteral("Мінімальний строк нарахування відсотків за кредитом, діб"));
    ce_ExceedDays = numberEdit(build, "ce_ExceedDays", 0, days);
    build.hint(ce_ExceedDays, QStringLiteral("Количество дней просрочки"),
               QStringLiteral("Кількість днів прострочення"));
    // Four decimals match the way the rate is kept: 41.5 becomes 415000 ten-thousandths.
    DollarPriceEdit = numberEdit(build, "DollarPriceEdit", 4, Money100::kMaxTenThousandths);
    // Each field asks what its column may hold. The rates, the penalty, the exceed days and the storage fee
    // keep a typed number's absolute value; the minimum accrual days and the dollar rate have no sign to
    // drop, and refuse a typed minus in words.
    for (ui::NumberEdit* e : {DayPercEdit, PercEdit, PenaltyPercEdit, ce_ExceedDays})
        e->setTypedMinusDropped(true);
    // DayPercEdit gets no column rule here; its limit is worked out in showState() from the bound
    // of the whole term's rate.
    sayColumn(PercEdit, "DEPOSIT_PERC");
    sayColumn(PenaltyPercEdit, "PENALTY_PERC");
    sayColumn(ce_minAccrualDays, "MIN_ACCRUAL_DAYS");
    sayColumn(ce_ExceedDays, "EXCEED_DAYS");
    sayColumn(DollarPriceEdit, "DOLLAR_PRICE");
    rxl_Exchange = build.make<QLabel>("rxl_Exchange");
    // The rate's words name it by its label, which follows the indexation.
    rxl_Exchange->setBuddy(DollarPriceEdit);

    auto* terms = new QGridLayout;
    int r = build.rows(
        terms,
        {
            {ed_deposType, QStringLiteral("Тип залога"), QStringLiteral("Тип застави")},
            {PlaceEdit, QStringLiteral("Место нахождения"), QStringLiteral("Місце знаходження")},
            {combo_penaltyDays, QStringLiteral("Длит. договора, дни"), QStringLiteral("Трив. договору, дні")},
            {DayPercEdit, QStringLiteral("Процент за сутки, %"), QStringLiteral("Відсоток за добу, %")},
            {PercEdit, QStringLiteral("Процент общий, %"), QStringLiteral("Відсоток загальний, %")},
            {PenaltyPercEdit, QStringLiteral("Пеня, %"), QStringLiteral("Пеня, %")},
            {ce_minAccrualDays, QStringLiteral("Мин срок начислений"),
             QStringLiteral("Мін строк нарахувань")},
            {ce_ExceedDays, QStringLiteral("Дней просрочки"), QStringLiteral("Днів прострочення")},
        });
    // The rate stands apart from the table above because its label is a named control whose text
    // changes with the indexation, while the labels made by rows() are fixed.
    terms->addWidget(rxl_Exchange, r, 0);
    terms->addWidget(DollarPriceEdit, r++, 1);
    // r now points at the empty row under the rate. Giving the stretch to it keeps the fields
    // together at the top when the dialog grows.
    terms->setRowStretch(r, 1);
    return terms;
}

// The storage fee, the valuation, the loan and the total; the items; the note.
QVBoxLayout* TPenaltyOrderEditForm::buildSums(const ui::FormBuilder& build) {
    // Made without a text; applyTexts() gives it one once the language has been applied.
    l_Storage = build.make<QLabel>("l_Storage");
    e_Storage = moneyEdit(build, "e_Storage", MoneyInput::Typed);
    e_Storage->setTypedMinusDropped(true);
    // A fee typed is the value of a fixed fee a day.
    sayColumn(e_Storage, "STORAGE_VAL");
    // Opens the full storage terms. The field beside it takes just the sum, while the type, the
    // minimum days and the start with the penalty are set through this button.
    b_Storage = build.make<QToolButton>("b_Storage");
    b_Storage->setText(QStringLiteral("..."));
    SubjPriceEdit = moneyEdit(build, "SubjPriceEdit");
    SubjPriceEdit->setReadOnly(true);
    build.hint(SubjPriceEdit, QStringLiteral("Оценочная стоимость залога"),
               QStringLiteral("Оціночна вартість застави"));
    DepositSumEdit = moneyEdit(build, "DepositSumEdit", MoneyInput::Typed);
    sayColumn(DepositSumEdit, "DEPOSIT_SUM");
    // A copy of the field's font, so making it bold changes no other control. The same copy is
    // used for the total, which makes the two sums stand out alike.
    QFont bold = DepositSumEdit->font();
    bold.setBold(true);
    DepositSumEdit->setFont(bold);
    bt_Round = build.make<QToolButton>("bt_Round");
    bt_Round->setText(QStringLiteral(".00"));
    build.hint(bt_Round, QStringLiteral("Округлить сумму кредита"), QStringLiteral("Округлити суму кредиту"));
    l_Total = build.label(QStringLiteral("Итого к выдаче"), QStringLiteral("Разом до видачі"), "l_Total");
    ce_Total = moneyEdit(build, "ce_Total");
    ce_Total->setReadOnly(true);
    ce_Total->setFont(bold);

    auto* sums = new QGridLayout;
    // The fields' words name them as their labels read, not by their hints, which show figures.
    l_Storage->setBuddy(e_Storage);
    sums->addWidget(l_Storage, 0, 0);
    sums->addLayout(ui::FormBuilder::row({e_Storage, b_Storage}), 0, 1);
    sums->addWidget(build.label(QStringLiteral("Оценочная стоимость"), QStringLiteral("Оціночна вартість")),
                    0, 2);
    sums->addWidget(SubjPriceEdit, 0, 3);
    QLabel* depositSum = build.label(QStringLiteral("Сумма кредита"), QStringLiteral("Сума кредиту"));
    depositSum->setBuddy(DepositSumEdit);
    sums->addWidget(depositSum, 1, 0);
    sums->addLayout(ui::FormBuilder::row({DepositSumEdit, bt_Round}), 1, 1);
    sums->addWidget(l_Total, 1, 2);
    sums->addWidget(ce_Total, 1, 3);

    auto* right = new QVBoxLayout;
    right->addLayout(sums);
    gb_Subjs = build.groupBox("gb_Subjs", QStringLiteral("Залоги"), QStringLiteral("Застави"));
    rg_Subjs = build.in(gb_Subjs).make<ui::DbGrid>("rg_Subjs", grid::GridKind::Eh);
    // The source is attached now, but the contract's items come later: showState() binds them to
    // this grid when the logic has a list.
    rg_Subjs->setDataSource(&subjSource_);
    (new QVBoxLayout(gb_Subjs))->addWidget(rg_Subjs);
    right->addWidget(gb_Subjs, 1);
    NoteMemo = build.make<QPlainTextEdit>("NoteMemo");
    NoteMemo->setMaximumHeight(44);
    build.hint(NoteMemo, QStringLiteral("Примечание к договору"), QStringLiteral("Примітка до договору"));
    right->addLayout(ui::FormBuilder::row(
        {build.label(QStringLiteral("Примечание"), QStringLiteral("Примітка")), NoteMemo}));
    return right;
}

// The calculation flags in two rows.
QGridLayout* TPenaltyOrderEditForm::buildFlags(const ui::FormBuilder& build) {
    chBx_isCalcPercWithPenalty =
        build.checkBox("chBx_isCalcPercWithPenalty", QStringLiteral("Начислять проценты при начислении пени"),
                       QStringLiteral("Нараховувати відсотки при нарахуванні пені"));
    chBx_isPenaltyCalcFromRetSum =
        build.checkBox("chBx_isPenaltyCalcFromRetSum", QStringLiteral("Расч. пени от суммы возврата"),
                       QStringLiteral("Розр. пені від суми повернення"));
    build.hint(chBx_isPenaltyCalcFromRetSum,
               QStringLiteral(
                   "Расчет пени производить от суммы возврата (а не от суммы кредита)\r\nСумма возврата = "
                   "сумма кредита + проценты за срок договора"),
               QStringLiteral("Розрахунок пені робити від суми повернення (а не від суми кредиту)\r\nСума "
                              "повернення = сума кредиту + відсотки за строк договору"));
    chBx_IsPrivInExceed = build.checkBox("chBx_IsPrivInExceed", QStringLiteral("Льготные дни просрочки"),
                                         QStringLiteral("Пільгові дні прострочення"));
    build.hint(chBx_IsPrivInExceed,
               QStringLiteral("В течении дней просрочки начисления не будут выполняться"),
               QStringLiteral("Протягом днів прострочення нарахування не виконуватимуться"));
    chbox_CalcExchange = build.checkBox("chbox_CalcExchange", QStringLiteral("Учет курса доллара США"),
                                        QStringLiteral("Облік курсу долара США"));
    build.hint(chbox_CalcExchange, QStringLiteral("Расчет процентов с привязкой к курсу"),
               QStringLiteral("Розрахунок відсотків з прив'язкою до курсу"));
    chbox_CalcExchangeIfIncrease =
        build.checkBox("chbox_CalcExchangeIfIncrease", QStringLiteral("Учет курса только при его росте"),
                       QStringLiteral("Облік курсу лише при його зростанні"));
    build.hint(
        chbox_CalcExchangeIfIncrease,
        QStringLiteral("Расчет процентов с привязкой к курсу производить только при росте курса доллара"),
        QStringLiteral("Розрахунок відсотків з прив'язкою до курсу робити лише при зростанні курсу долара"));
    // Hidden and left out of the grid below, and not wired to a setter. showState() still sets it
    // from the logic's offFlag().
    OffCheck = build.checkBox("OffCheck", QStringLiteral("(Н)"), QStringLiteral("(Н)"));
    OffCheck->hide();

    auto* flags = new QGridLayout;
    flags->addWidget(chBx_isCalcPercWithPenalty, 0, 0);
    flags->addWidget(chBx_isPenaltyCalcFromRetSum, 0, 1);
    flags->addWidget(chBx_IsPrivInExceed, 0, 2);
    flags->addWidget(chbox_CalcExchange, 1, 0);
    flags->addWidget(chbox_CalcExchangeIfIncrease, 1, 1);
    return flags;
}

// The services frame's box (the frame comes with the logic's services) and the documents to print.
QHBoxLayout* TPenaltyOrderEditForm::buildServicesAndPrint(const ui::FormBuilder& build) {
    grbox_AddServices = build.groupBox("grbox_AddServices", QStringLiteral("Дополнительные услуги"),
                                       QStringLiteral("Додаткові послуги"));
    // The layout installs itself on the box, so its pointer need not be kept. It is there before
    // placeServices() puts the services frame into the box.
    new QVBoxLayout(grbox_AddServices);
    grbox_AddServices->setMinimumHeight(110);
    grBx_PrintReports = build.groupBox("grBx_PrintReports", QStringLiteral("Печать"), QStringLiteral("Друк"));
    reportList = new ReportSys::TFrKVReportList(grBx_PrintReports, false);
    (new QVBoxLayout(grBx_PrintReports))->addWidget(reportList);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(grbox_AddServices, 3);
    bottom->addWidget(grBx_PrintReports, 2);
    return bottom;
}

// ---- texts ----------------------------------------------------------------------------------------

void TPenaltyOrderEditForm::applyTexts() {
    // The order counts for the last line: l_Storage takes its text from the editor's own table, so
    // it is set after applyLanguage(), which then cannot write over it.
    addStorageMessages(*this);
    applyLanguage();
    l_Storage->setText(ContractEditor::texts("IDS_1"));
}

// ---- wiring: every user action goes through handle() ------------------------------------------------

void TPenaltyOrderEditForm::wire() {
    // Save and Cancel do not pass through handle(). They end the dialog, guard their own calls,
    // and the save calls showState() itself at the points where the controls have to follow.
    onSave(btn_Save, [this] { btn_SaveClick(); });
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { bt_CancelClick(); });
    // Connects a control's signal to a method without arguments and runs it inside handle(), so a
    // picker that throws is reported and the controls are refreshed afterwards like after any
    // typed change.
    const auto click = [this](auto* control, auto signal, void (TPenaltyOrderEditForm::*action)()) {
        connect(control, signal, this, [this, action] { handle([this, action] { (this->*action)(); }); });
    };
    click(bt_EditForce, &QPushButton::clicked, &TPenaltyOrderEditForm::bt_ForceEditClick);
    click(ClientEdit, &ui::ButtonEdit::buttonClicked, &TPenaltyOrderEditForm::ClientEditButtonClick);
    click(ClientEdit_Imported, &ui::ButtonEdit::buttonClicked,
          &TPenaltyOrderEditForm::ClientEdit_ImportedButtonClick);
    click(PlaceEdit, &ui::ButtonEdit::buttonClicked, &TPenaltyOrderEditForm::PlaceEditButtonClick);
    click(ed_deposType, &ui::ButtonEdit::buttonClicked, &TPenaltyOrderEditForm::ed_deposTypeButtonClick);
    click(bt_Round, &QToolButton::clicked, &TPenaltyOrderEditForm::bt_RoundClick);
    click(b_Storage, &QToolButton::clicked, &TPenaltyOrderEditForm::ce_StorageButtonClick);
    // An empty key means that no branch is picked. It is not passed on, so the logic keeps the
    // branch it has.
    connect(combo_Filial, &ui::LookupCombo::keyValueChanged, this, [this] {
        if (!combo_Filial->keyValue().isEmpty())
            handle([this] { logic_->setFilial(combo_Filial->keyValue().toInt()); });
    });
    connect(DateEdit, &ui::DateEdit::changed, this,
            [this] { handle([this] { logic_->setDate(DateEdit->date()); }); });
    // textEdited is sent for typing alone, not for setText(). Others, such as currentTextChanged
    // below, are also sent when showState() fills the control, and handle() drops those by
    // updating_.
    connect(NumEdit, &QLineEdit::textEdited, this,
            [this](const QString& t) { handle([this, t] { logic_->setNumber(t); }); });
    connect(combo_penaltyDays, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { handle([this, t] { logic_->setTermText(t); }); });
    // Ties a numeric field to one setter of the logic. The logic is looked up when the signal
    // arrives, not captured here.
    const auto number = [this](ui::NumberEdit* e, auto set) {
        connect(e, &ui::NumberEdit::valueChanged, this,
                [this, set](double v) { handle([this, set, v] { set(*logic_, v); }); });
    };
    number(DayPercEdit, [](ContractEditor& l, double v) { l.setDayPerc(v); });
    number(PercEdit, [](ContractEditor& l, double v) { l.setPerc(v); });
    number(PenaltyPercEdit, [](ContractEditor& l, double v) { l.setPenaltyPerc(v); });
    number(ce_minAccrualDays, [](ContractEditor& l, double v) { l.setMinAccrualDays(static_cast<int>(v)); });
    number(ce_ExceedDays, [](ContractEditor& l, double v) { l.setExceedDays(static_cast<int>(v)); });
    number(DollarPriceEdit, [](ContractEditor& l, double v) { l.setDollarPrice(v); });
    // The fee is handed over as a number in whole units, unlike the loan just below, which goes as
    // hundredths: a loan typed as 1250.50 reaches the logic as 125050.
    number(e_Storage, [](ContractEditor& l, double v) { l.setStorageSum(v); });
    connect(DepositSumEdit, &ui::CurrencyEdit::valueChanged, this,
            [this] { handle([this] { logic_->setDepositSum(DepositSumEdit->hundredths()); }); });
    connect(NoteMemo, &QPlainTextEdit::textChanged, this,
            [this] { handle([this] { logic_->setNote(NoteMemo->toPlainText()); }); });
    // Uses clicked, which a check box sends for the user and not for setChecked(), so showState()
    // can set the flags without calling the setters.
    const auto flag = [this](QCheckBox* c, void (ContractEditor::*set)(bool)) {
        connect(c, &QCheckBox::clicked, this,
                [this, set](bool on) { handle([this, set, on] { (logic_.get()->*set)(on); }); });
    };
    flag(chBx_isCalcPercWithPenalty, &ContractEditor::setCalcPercWithPenalty);
    flag(chBx_isPenaltyCalcFromRetSum, &ContractEditor::setPenaltyFromRetSum);
    flag(chBx_IsPrivInExceed, &ContractEditor::setPrivInExceed);
    flag(chbox_CalcExchange, &ContractEditor::setCalcExchange);
    flag(chbox_CalcExchangeIfIncrease, &ContractEditor::setCalcExchangeIfIncrease);
}

// One user action: ignored while the controls are being filled, its refusal shown in the error box, the
// controls shown as the logic then stands.
void TPenaltyOrderEditForm::handle(const std::function<void()>& handler) {
    // Without this test each value written by showState() would come back as if the user had typed
    // it, and a rounded or half-filled state could overwrite the contract.
    if (updating_) return;
    // runGuarded() deals with an exception from the handler, so the refresh below runs after a
    // refusal too and puts the logic's value back in place of the refused one.
    ui::runGuarded(handler);
    showState();
}

// ---- opening --------------------------------------------------------------------------------------

void TPenaltyOrderEditForm::setNew(core::DateTime workDate, KassRegister::FiscalRegister* fiscalRegister) {
    // Held during the whole opening: attaching the branch list and setting up the contract may
    // raise signals, and these must not reach the logic as user input. The state is then shown
    // once, at the end.
    updating_ = true;
    combo_Filial->setListSource(logic_->filials()->getDataSet());
    combo_Filial->setKeyField(QStringLiteral("ID"));
    combo_Filial->setListField(QStringLiteral("FILIAL"));
    logic_->setNew(workDate, fiscalRegister);
    // Asked for new contracts; loadContract() leaves the remembering of check marks off.
    reportList->enableRememberChecks();
    updating_ = false;
    showState();
}

void TPenaltyOrderEditForm::loadContract(int contractId, core::DateTime workDate) {
    updating_ = true;
    // The contract is loaded before the branch list is attached and before the final showState(),
    // which picks the contract's branch in that list by its key.
    logic_->loadContract(contractId, workDate);
    combo_Filial->setListSource(logic_->filials()->getDataSet());
    combo_Filial->setKeyField(QStringLiteral("ID"));
    combo_Filial->setListField(QStringLiteral("FILIAL"));
    // The branch of a stored contract is not changed here. The lock lasts, because applyAccess()
    // can disable this combo but has no step that enables it.
    combo_Filial->setEnabled(false);
    updating_ = false;
    showState();
}

// ---- the controls as the logic stands --------------------------------------------------------------

void TPenaltyOrderEditForm::showState() {
    // Writes the whole state rather than the part that changed, since one setter may move several
    // values in the logic. A nested call returns at once, because the outer one is already showing
    // the current state.
    if (updating_) return;
    updating_ = true;
    ContractEditor& l = *logic_;
    setWindowTitle(l.caption());
    btn_Save->setText(l.saveCaption());
    combo_Filial->setKeyValue(l.filialId());
    // Left alone when equal, so a number being typed keeps its cursor.
    if (NumEdit->text() != l.number()) NumEdit->setText(l.number());
    DateEdit->setDate(l.date());
    ClientEdit->setText(l.clientName());
    ClientEdit_Imported->setText(l.clientName());
    ClientEdit->setVisible(!l.isImport());
    ClientEdit_Imported->setVisible(l.isImport());
    ed_Agent->setText(l.agentName());
    ed_deposType->setText(l.depositTypeName());
    PlaceEdit->setText(l.placeName());
    const TolvLogic::TermModel& term = l.term();
    if (combo_penaltyDays->count() != term.items().size()) {
        combo_penaltyDays->clear();
        combo_penaltyDays->addItems(term.items());
    }
    combo_penaltyDays->setPickOnly(term.pickOnly());
    // Has to follow the filling of the list: clear() and addItems() change the current text, and a
    // combo that is not editable can take over only a text found among its items.
    if (combo_penaltyDays->currentText() != term.text()) combo_penaltyDays->setCurrentText(term.text());
    // A rate a day is typed no higher than the term's days let the whole term's rate be kept.
    const int termDays = l.penaltyDays();
    // Rounded down to whole hundredths so that rate times days never passes the bound. Were the
    // bound 1000.00 and the term 30 days, 100000 / 30 is 3333.33, floored to 3333, which gives
    // 33.33 a day and 999.90 in all, while 33.34 would give 1000.20. A term of zero days keeps the
    // full bound and avoids the division by zero.
    const double dayMost = termDays > 0 ? std::floor(Money100::kMaxHundredths * 100.0 / termDays) / 100.0
                                        : Money100::kMaxHundredths;
    if (DayPercEdit->maximum() != dayMost) DayPercEdit->setRange(-dayMost, dayMost);
    // Shown after the range is set, so a rate that fits the new term is not measured against the
    // limit of the old one.
    showNumber(DayPercEdit, l.dayPerc());
    showNumber(PercEdit, l.perc());
    showNumber(PenaltyPercEdit, l.penaltyPerc());
    DayPercEdit->setToolTip(l.dayPercHint());
    PercEdit->setToolTip(l.percHint());
    PenaltyPercEdit->setToolTip(l.penaltyPercHint());
    showNumber(ce_minAccrualDays, l.minAccrualDays());
    showNumber(ce_ExceedDays, l.exceedDays());
    showNumber(DollarPriceEdit, l.dollarPrice());
    rxl_Exchange->setText(l.exchangeLabel());
    DollarPriceEdit->setToolTip(l.exchangeHint());
    showMoney(e_Storage, l.storageSum());
    // Built anew from the current terms on each refresh, so the hint matches the fee after a
    // change made either in the field or in the terms window.
    e_Storage->setToolTip(storageHint(storageTerms(), storageTexts(*this)));
    SubjPriceEdit->setHundredths(l.subjPrice());
    showMoney(DepositSumEdit, l.depositSum());
    DepositSumEdit->setToolTip(l.depositSumHint());
    ce_Total->setHundredths(l.total());
    // Writing the text only when it differs matters here: setPlainText() sends the cursor to the
    // start and clears the undo history, which would disturb typing at every key.
    if (NoteMemo->toPlainText() != l.note()) NoteMemo->setPlainText(l.note());
    chBx_isCalcPercWithPenalty->setChecked(l.calcPercWithPenalty());
    chBx_isPenaltyCalcFromRetSum->setChecked(l.penaltyFromRetSum());
    chBx_IsPrivInExceed->setChecked(l.privInExceed());
    chbox_CalcExchange->setChecked(l.calcExchange());
    chbox_CalcExchangeIfIncrease->setChecked(l.calcExchangeIfIncrease());
    OffCheck->setChecked(l.offFlag());
    // Entered when the items are not yet bound to this grid or their section has changed. On the
    // other refreshes it is skipped, so widths the user has just dragged are not replaced by the
    // stored ones. With no items list nothing is bound.
    if (auto* items = l.contract()->getSubjects();
        items && (items->getGridEh() != rg_Subjs || l.subjGridSection() != subjSection_)) {
        // The items' column widths are kept per pledge kind (gold or other).
        if (items->getGridEh() != rg_Subjs) items->bindGridEh(rg_Subjs);
        // Remembered for two uses: the test above compares against it, and formClose() stores the
        // column widths under this name.
        subjSection_ = l.subjGridSection();
        items->loadColumnWidths(utl::SettingsFile::userIniFileName(), subjSection_);
    }
    placeServices();
    syncDocuments();
    // Applied last, when the services and the documents are in place. A disabled group box
    // disables what is inside it, so the services frame follows grbox_AddServices without being
    // named.
    applyAccess(l.access());
    updating_ = false;
}

// Turns the logic's decision on access into the state of the controls. It sets the general rules
// first and then narrows them, so a control may be handled twice and the later step wins.
void TPenaltyOrderEditForm::applyAccess(const TolvLogic::ContractAccess& a) {
    // What any change needs.
    for (QWidget* w : std::initializer_list<QWidget*>{NumEdit, DepositSumEdit, DayPercEdit, PercEdit,
                                                      PenaltyPercEdit, e_Storage, NoteMemo})
        setLook(w, !a.edit, w == DepositSumEdit ? logic_->depositSumLook() : FieldLook::Normal);
    for (QWidget* w :
         std::initializer_list<QWidget*>{ClientEdit, ed_deposType, PlaceEdit, rg_Subjs, combo_penaltyDays,
                                         b_Storage, grbox_AddServices, bt_Round, btn_Save})
        w->setEnabled(a.edit);
    // Stays usable in a contract that cannot be edited, because its button opens the client's card
    // and not the directory from which another client is picked.
    ClientEdit_Imported->setEnabled(true);
    // What only a manager changes.
    DateEdit->setEnabled(a.full);
    // These two follow the full right, not the plain right to edit, so a user may be able to
    // change the rates of a contract while the days stay locked.
    setLook(ce_minAccrualDays, !a.full);
    setLook(ce_ExceedDays, !a.full);
    for (QCheckBox* c : {chBx_isCalcPercWithPenalty, chBx_isPenaltyCalcFromRetSum, chBx_IsPrivInExceed})
        c->setEnabled(a.full);
    // The dollar indexation.
    chbox_CalcExchange->setEnabled(a.calcExchange);
    chbox_CalcExchangeIfIncrease->setEnabled(a.calcExchangeIfIncrease);
    // The dollar rate has its own permission and its own colour, both decided by the logic apart
    // from the general right to edit.
    setLook(DollarPriceEdit, a.dollarReadOnly, logic_->dollarLook());
    // Never typed into.
    setLook(ce_Total, true);
    setLook(SubjPriceEdit, true);
    bt_EditForce->setVisible(a.forceOffered);
    // Must stay after the rules above, since it takes back what they allowed. btn_Save is not in
    // the lists and keeps its state, so the contract can still be stored. The fields named first
    // also lose their colour, the loan's look included.
    if (logic_->receiptFixed()) {
        // The loan receipt is printed: OK only stores what it printed, under its number.
        for (QWidget* w : std::initializer_list<QWidget*>{NumEdit, DepositSumEdit, DayPercEdit, PercEdit,
                                                          PenaltyPercEdit, e_Storage})
            setLook(w, true);
        for (QWidget* w :
             std::initializer_list<QWidget*>{DateEdit, combo_Filial, ed_deposType, rg_Subjs,
                                             combo_penaltyDays, b_Storage, grbox_AddServices, bt_Round})
            w->setEnabled(false);
    }
}

void TPenaltyOrderEditForm::placeServices() {
    TolvLogic::NewContractService* services = logic_->services();
    // The comparison is by address. Most refreshes bring the same services object and leave the
    // frame, with whatever the user is doing in it, untouched.
    if (services == framedServices_) return;
    if (!servicesFrame) {
        // The frame is made once, when there are services to show, and works in the logic's
        // transaction. Later objects are handed to the same frame, which keeps the layout of the
        // box stable.
        servicesFrame = new TFr_AddServicesList(this, logic_->transaction(), grbox_AddServices, services);
    } else {
        servicesFrame->setServices(services);
    }
    framedServices_ = services;
}

// The loan and the services print orders under the same codes, told apart by the suffix. Without
// one the shared event is used; with one, CB_WRECEIPT gives the dialog's receipt event and any
// other code its expense event. Separate objects are needed because the parameters are stored in
// the event, and the second order would otherwise overwrite those of the first.
ReportSys::ReportEvnt* TPenaltyOrderEditForm::eventOf(const TolvLogic::ContractDocument& d) const {
    if (d.suffix.isEmpty()) return systemEvent(d.code);
    return d.code == QStringLiteral("CB_WRECEIPT") ? servicesReceipt_.get() : servicesExpense_.get();
}

// Brings the list of printable documents in line by its differences instead of refilling it. With
// A and B shown and B and C wanted, A is removed, C is added and B is not touched, so its row and
// check mark stay as the user left them.
void TPenaltyOrderEditForm::syncDocuments() {
    const std::vector<TolvLogic::ContractDocument>& wanted = logic_->documents();
    for (const auto& d : shownDocuments_) {
        if (std::find(wanted.begin(), wanted.end(), d) == wanted.end())
            reportList->removeEvent(d.code, d.suffix);
    }
    for (const auto& d : wanted) {
        if (std::find(shownDocuments_.begin(), shownDocuments_.end(), d) == shownDocuments_.end())
            reportList->addEvent(eventOf(d), d.caption, d.suffix);
    }
    // A copy, not a reference, so that the previous set is still there to compare with after the
    // logic has changed its own list.
    shownDocuments_ = wanted;
}

// ---- pickers --------------------------------------------------------------------------------------

void TPenaltyOrderEditForm::ClientEditButtonClick() {
    // The directory reads and writes in a transaction of its own, never in the dialog's.
    TolvLogic::TClients clients(config_.getDatabase());
    // The book form is shown over the dialog and works on the directory opened just above, which
    // is declared first and therefore outlives the form.
    ufb::TBookForm form(this, QStringLiteral("TPenaltyOrderEditForm::ClientEditButtonClick"));
    if (!form.showBook(1, &clients, QString(), true,
                       logic_->contract()->getContractValue(Contract::cCLIENT_ID),
                       QStringLiteral("CLIENT_ID")))
        return;
    // Read only after the book has reported a choice. The name is taken together with the id, so
    // the client shown in the dialog is the row that was picked.
    logic_->setClient(form.pickedValues[QStringLiteral("CLIENT_ID")].toInt(),
                      form.pickedValues[QStringLiteral("CLIENT_NAME")].toText());
}

// Opens the client's card for the contract being edited, instead of the directory. The result of
// the window is not looked at; handle() refreshes the controls once it closes.
void TPenaltyOrderEditForm::ClientEdit_ImportedButtonClick() {
    TFClientInfo card(this, *logic_->contract());
    card.showModal();
}

void TPenaltyOrderEditForm::PlaceEditButtonClick() {
    TolvLogic::TPlaces places(config_.getDatabase());
    ufb::TBookForm form(this, QStringLiteral("TPenaltyOrderEditForm::PlaceEditButtonClick"));
    // The contract's present place is passed along with the key column. When the book ends without
    // a choice the method returns and the contract keeps its place.
    if (!form.showBook(1, &places, QString(), true,
                       logic_->contract()->getDepositValue(Contract::dDEPOSIT_PLACE),
                       QStringLiteral("PLACE_ID")))
        return;
    // Only the id is handed on. The name in the field comes from the logic's placeName() at the
    // refresh that follows.
    logic_->setPlace(form.pickedValues[QStringLiteral("PLACE_ID")].toInt());
}

void TPenaltyOrderEditForm::ed_deposTypeButtonClick() {
    TolvLogic::TDepositTypes types(config_.getDatabase());
    ufb::TBookForm form(this, QStringLiteral("TPenaltyOrderEditForm::ed_deposTypeButtonClick"));
    if (!form.showBook(1, &types, QStringLiteral("Тип залога"), false,
                       logic_->contract()->getIdDepositeType(), QStringLiteral("ID")))
        return;
    // A new type may alter more than this field. Nothing else is updated here, because the refresh
    // after the handler reads the items section, services, documents and access again from the
    // logic.
    logic_->setDepositType(form.pickedValues[QStringLiteral("ID")].toInt());
}

void TPenaltyOrderEditForm::bt_RoundClick() {
    logic_->roundDepositSum();
}

// The decision is the logic's. If it opens the contract for editing, the refresh in handle() asks
// for the access again and unlocks the controls.
void TPenaltyOrderEditForm::bt_ForceEditClick() {
    logic_->confirmForcedEdit();
}

void TPenaltyOrderEditForm::ce_StorageButtonClick() {
    // The types in a read of their own, never in the editor's transaction.
    TolvLogic::StorageTypes types(config_.getDatabase());
    // A copy of the terms for the window to edit. Until the window is accepted the logic knows
    // nothing of the changes, so cancelling needs no undoing.
    TolvLogic::StorageTerms terms = storageTerms();
    if (!scEditStorageTerms(this, terms, types.getNamesText(QStringLiteral("|")), storageTexts(*this)))
        return;
    // The four values go over in one call, so the logic never works with a new type beside an old
    // value.
    logic_->setStorage(terms.type, terms.value, terms.minDays, terms.startWithPenalty);
}

TolvLogic::StorageTerms TPenaltyOrderEditForm::storageTerms() const {
    // The values are matched by position with the fields of StorageTerms: type, value, minimum
    // days, start with the penalty. Reordering either side without the other would mix them up.
    return {logic_->storageType(), logic_->storageValue(), logic_->storageMinDays(),
            logic_->storageStartWithPenalty()};
}

// ---- save -----------------------------------------------------------------------------------------

void TPenaltyOrderEditForm::btn_SaveClick() {
    // Saves, offers another number when the first is taken, then prints and closes with OK. An
    // exception that leaves this block is reported by runGuarded() and the dialog stays open.
    ui::runGuarded([this] {
        // One attempt to save. On success and on failure alike the controls are refreshed, because
        // a failed save can also leave the logic in a changed state.
        const auto trySave = [this] {
            try {
                const ContractEditor::SaveResult result = logic_->save();
                showState();
                return result;
            } catch (const ContractFieldError& e) {
                // Indexed by the number of the field named in the exception, so field 0 is the
                // contract number and field 4 the items grid. The order here must follow the
                // numbering in ContractFieldError, and a field added there needs its control at
                // the same position.
                QWidget* fields[] = {NumEdit,           DateEdit,          ClientEdit,   combo_Filial,
                                     rg_Subjs,          SubjPriceEdit,     e_Storage,    PercEdit,
                                     PenaltyPercEdit,   DollarPriceEdit,   PlaceEdit,    ed_deposType,
                                     combo_penaltyDays, ce_minAccrualDays, ce_ExceedDays};
                fields[e.field()]->setFocus();
                showState();
                // Passed on so that runGuarded() shows the message. By then the focus is already
                // on the field at fault, and the user returns to it after closing the message.
                throw;
            } catch (const data::ConversionError& e) {
                // An item's number its column cannot mean: its row stands current in the items' grid.
                rg_Subjs->setFocus();
                showState();
                ui::showError(ui::conversionMessage(e));
                // The message has been shown here, so the error ends as an ordinary result. It is
                // neither NumberTaken nor Saved, which skips the renumbering and leaves the dialog
                // open.
                return ContractEditor::SaveResult::NotWritten;
            } catch (...) {
                // A receipt that stands without the contract fixes the fields at once.
                showState();
                throw;
            }
        };
        // Checked before the logic is asked to save; an exception from here goes straight to
        // runGuarded() and nothing is written.
        DateEdit->requireValid();
        ContractEditor::SaveResult result = trySave();
        // Asked once the save has ended, so nothing is held open while the user answers; on yes the
        // contract is saved again under the new number.
        while (result == ContractEditor::SaveResult::NumberTaken && logic_->askRenumber()) result = trySave();
        // Reached without success when the user declines another number or an item could not be
        // converted. The dialog then stays open with everything that was entered.
        if (result != ContractEditor::SaveResult::Saved) return;
        // The contract is committed: a failing document neither undoes nor hides it.
        try {
            // The documents need the id of the stored contract, so their parameters can be filled
            // only now, and they must be filled before printChecked() runs.
            printDocuments(logic_->savedContractId());
            reportList->printChecked();
            reportList->clear();
        } catch (const std::exception& e) {
            ui::showFailure(QString(), e);
        }
        // Outside the inner try, so the dialog closes with OK even when printing failed, and the
        // caller learns of the stored contract.
        setModalResult(ui::ModalResult::Ok);
    });
}

// Prints nothing itself: it puts the parameters into the events of the documents on offer, and the
// caller then prints the checked ones.
void TPenaltyOrderEditForm::printDocuments(int contractId) {
    using TolvReports::DocumentIds;
    // Has to be the same suffix under which the logic lists the services' documents, since the
    // lookup below goes by code and suffix together.
    const QString suffix = ContractEditor::texts("IDS_24");
    // One row for each cash order. The code and suffix find the document in the list, and the
    // order code tells the report which order of the contract is meant: CB_WEXPENSE stands for
    // EXPENSE_DEPOSIT without the suffix and for EXPENSE_SERVICE with it. The events are the ones
    // eventOf() gave to the list.
    const struct {
        const char* code;
        QString suffix;
        const char* orderCode;
        ReportSys::ReportEvnt* event;
    } orders[] = {
        {"CB_WEXPENSE", QString(), "EXPENSE_DEPOSIT", systemEvent(QStringLiteral("CB_WEXPENSE"))},
        {"CB_WRECEIPT", suffix, "RECEIPT_SERVICE", servicesReceipt_.get()},
        {"CB_WEXPENSE", suffix, "EXPENSE_SERVICE", servicesExpense_.get()},
    };
    for (const auto& o : orders) {
        // Documents that were not offered for this contract are skipped, so their events keep
        // whatever parameters they had.
        if (!reportList->containsEvent(QString::fromLatin1(o.code), o.suffix)) continue;
        TolvReports::fillEventParams(o.event, DocumentIds{.contractId = contractId,
                                                          .operationId = -1,
                                                          .warrantId = 0,
                                                          .warrantCode = QString::fromLatin1(o.orderCode)});
    }
    // The printed contract forms need no order data, just the contract id. Each of the two codes
    // is tested on its own, so one, both or neither may be on offer.
    for (const char* code : {"CNTR_OPEN", "CNTR_OPEN_GOLD"}) {
        if (reportList->containsEvent(QString::fromLatin1(code)))
            TolvReports::fillEventParams(reportList->getEvent(QString::fromLatin1(code)),
                                         DocumentIds{.contractId = contractId});
    }
}

// Runs when the dialog closes, after a save as well as after a cancel. The logic's part is guarded
// by itself, so an error in it does not keep the grid layouts from being stored.
void TPenaltyOrderEditForm::formClose() {
    // A loan receipt printed for a contract that was never stored must not pass unnoticed.
    ui::runGuarded([this] { logic_->leave(); });
    const QString ini = utl::SettingsFile::userIniFileName();
    utl::DbGridUtl::saveFormGridsLayout(this, QString(), ini);
    // The widths go under the section showState() loaded them for. While no section has been set
    // there is nothing to file them under, and they are not saved.
    if (auto* items = logic_->contract()->getSubjects(); items && !subjSection_.isEmpty())
        items->saveColumnWidths(ini, subjSection_);
}

void TPenaltyOrderEditForm::bt_CancelClick() {
    // Undoes what is still open in the logic's transaction. The test covers a logic without a
    // transaction and one that has already ended it. The rollback is guarded, so the dialog closes
    // with Cancel even if it fails.
    if (logic_->transaction() && logic_->transaction()->inTransaction()) {
        ui::runGuarded([this] { logic_->transaction()->rollback(); });
    }
    setModalResult(ui::ModalResult::Cancel);
}

}  // namespace TolvMain
