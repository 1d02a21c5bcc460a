/*
 * Keeps the state behind a contract's edit dialog and recomputes what depends on a changed field.
 * setNew() or loadContract() comes first: both work in the Loading phase, in which termChanged()
 * and fillTerms() return at once, and then switch to Editing. From then on the pledge items drive
 * the valuation and the loan sum; loan, term and client drive the tariff terms; and those drive
 * the rates and the storage. The loan and the valuation are whole hundredths, the rates are
 * doubles in percent. Input out of range throws ContractFieldError, and onChanged() reports a new
 * state to the dialog.
 */
#include "u_ContractEditor.h"

#include <QScopedValueRollback>
#include <cmath>
#include <limits>

#include "PenaltyContracts.h"
#include "PenaltyDirectories.h"
#include "TClients.h"
#include "U_LoggedUser.h"
#include "Warrantcalculation.h"
#include "kv_FbDbIni.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_Money100.h"
#include "kv_Translator.h"
#include "kv_Valuta.h"
#include "kv_fiscalRegister.h"
#include "kv_settingsFile.h"
#include "platform/core/Formats.h"
#include "platform/data/Dataset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/os/IniFile.h"
#include "u_AddServices.h"
#include "u_ContractTerms.h"
#include "u_Exchange.h"
#include "u_PercCalc.h"
#include "u_contractSubjects.h"
#include "u_filials.h"

namespace TolvLogic {

using core::DateTime;
using core::Variant;
using Contract = TPenaltyContractInfo;
using F = ContractFieldError;
using ContractTerms::fitsColumn;
using ContractTerms::round2;

namespace {

// The keys are written in full here, while the class's texts object is given the prefix
// "PenaltyOrderEdit.", so the code below asks for the short form, as in texts("IDS_4").
const kvtr::Text kTexts[] = {
    {"PenaltyOrderEdit.IDS_0", u"Нет ни одного филиала, для которого разрешен ручной ввод договоров.",
     u"Немає жодної філії, для якої дозволено ручне введення договорів."},
    {"PenaltyOrderEdit.IDS_1", u"Хранение", u"Зберігання"},
    {"PenaltyOrderEdit.IDS_3", u"выдача кредита", u"видача кредиту"},
    {"PenaltyOrderEdit.IDS_4", u"Новый договор", u"Новий договір"},
    {"PenaltyOrderEdit.IDS_5", u"Добавить", u"Додати"},
    {"PenaltyOrderEdit.IDS_6", u"Редактировать договор №", u"Редагувати договір №"},
    {"PenaltyOrderEdit.IDS_7", u"Сохранить", u"Зберегти"},
    {"PenaltyOrderEdit.IDS_8", u"Просмотр договора №", u"Перегляд договору №"},
    {"PenaltyOrderEdit.IDS_9", u" [Импортирован]", u" [Імпортовано]"},
    {"PenaltyOrderEdit.IDS_23",
     u"При выключенной опции хранения \"Учитывать хранение при начислении пени\"\n",
     u"При вимкненій опції зберігання \"Враховувати зберігання при нарахуванні пені\"\n"},
    {"PenaltyOrderEdit.IDS_24", u"доп.услуги", u"дод.послуги"},
    {"PenaltyOrderEdit.IDS_25", u"Курс $ (справочно)", u"Курс $ (довідково)"},
    {"PenaltyOrderEdit.IDS_26",
     u"Курс доллара США на момент заключения догвора (справочно, в расчетах не участвует)",
     u"Курс долара США на момент укладання договору (довідково, в розрахунках не бере участі)"},
    {"PenaltyOrderEdit.IDS_27", u"Курс $", u"Курс $"},
    {"PenaltyOrderEdit.IDS_28", u"Курс $ на дату договора", u"Курс $ на дату договору"},
    {"PenaltyOrderEdit.IDS_29", u"Не указаны параметры хранения.", u"Не вказано параметри зберігання."},
    {"PenaltyOrderEdit.IDS_32", u"Не указан номер договора", u"Не вказано номер договору"},
    {"PenaltyOrderEdit.IDS_33", u"Не указана дата договора", u"Не вказано дату договору"},
    {"PenaltyOrderEdit.IDS_34", u"Не выбран клиент", u"Не обрано клієнта"},
    {"PenaltyOrderEdit.IDS_35", u"Нельзя создавать договора для филиала, из которого разрешён импорт",
     u"Не можна створювати договори для філії, з якої дозволено імпорт"},
    {"PenaltyOrderEdit.IDS_36", u"Не указан ни один предмет залога", u"Не вказано жодного предмета застави"},
    {"PenaltyOrderEdit.IDS_37", u"Не указана оценочная стоимость", u"Не вказано оціночну вартість"},
    {"PenaltyOrderEdit.IDS_40", u"При выключенной опции \"Начислять проценты при начислении пени\"\n",
     u"При вимкненій опції \"Нараховувати відсотки при нарахуванні пені\"\n"},
    {"PenaltyOrderEdit.IDS_41", u"необходимо указать процентную ставку пени",
     u"необхідно вказати відсоткову ставку пені"},
    {"PenaltyOrderEdit.IDS_45", u"Не указан курс доллара", u"Не вказано курс долара"},
    {"PenaltyOrderEdit.IDS_46", u"Не указано место нахождения залога",
     u"Не вказано місце знаходження застави"},
    {"PenaltyOrderEdit.IDS_47", u"Не указан тип залога", u"Не вказано тип застави"},
    {"PenaltyOrderEdit.IDS_48", u"Не указана длительность договора", u"Не вказано тривалість договору"},
    {"PenaltyOrderEdit.IDS_49", u"Не указана процентная ставка.", u"Не вказано відсоткову ставку."},
    {"PenaltyOrderEdit.IDS_51",
     u"Заданный номер договора уже существует.\nСгенерировать новый номер договора?",
     u"Заданий номер договору вже існує.\nЗгенерувати новий номер договору?"},
    {"PenaltyOrderEdit.IDS_52",
     u"Вы собираетесь изменить данные по договору, у которого есть операции. \nВ случае сохранения "
     u"изменений данные по операциям будут пересчитаны.\n\nПродолжить?",
     u"Ви збираєтеся змінити дані договору, у якого є операції. \nУ разі збереження змін дані операцій "
     u"буде перераховано.\n\nПродовжити?"},
    {"PenaltyOrderEdit.IDS_56", u"Сумма финансового кредита", u"Сума фінансового кредиту"},
    {"PenaltyOrderEdit.IDS_57",
     u"Сумма финансового кредита (сумма кредита превышает cтоимость расчитанную по тарифной сетке)",
     u"Сума фінансового кредиту (сума кредиту перевищує вартість, розраховану за тарифною сіткою)"},
    {"PenaltyOrderEdit.IDS_58", u"Сумма финансового кредита (сумма кредита превышает оценочную стоимость)",
     u"Сума фінансового кредиту (сума кредиту перевищує оціночну вартість)"},
    {"PenaltyOrderEdit.hintDayPerc", u"Процентная ставка за сутки, %/сутки",
     u"Відсоткова ставка за добу, %/добу"},
    {"PenaltyOrderEdit.hintPerc", u"Процентная ставка за весь договор, %",
     u"Відсоткова ставка за весь договір, %"},
    {"PenaltyOrderEdit.hintPenalty", u"Процентная ставка пени в день, %/день",
     u"Відсоткова ставка пені на день, %/день"},
    {"PenaltyOrderEdit.userDefaults", u"Договор сохранён, но настройки по умолчанию не записаны:\n\n",
     u"Договір збережено, але налаштування за замовчуванням не записано:\n\n"},
    // A value a field cannot keep, told naming the field, the value, the largest it holds and what it kept.
    {"PenaltyOrderEdit.rangeRefused",
     u"Значение %1 в поле «%2» вне допустимого диапазона (не больше %3), в поле осталось %4",
     u"Значення %1 у полі «%2» поза допустимим діапазоном (не більше %3), у полі залишилось %4"},
    {"PenaltyOrderEdit.termRangeRefused",
     u"При длительности договора %1 дн. процент за весь срок (%2) вне допустимого диапазона (не больше "
     u"%3): в полях «Процент за сутки, %» и «Процент общий, %» осталось 0.00",
     u"При тривалості договору %1 дн. відсоток за весь строк (%2) поза допустимим діапазоном (не більше "
     u"%3): у полях «Відсоток за добу, %» і «Відсоток загальний, %» залишилось 0.00"},
    {"PenaltyOrderEdit.fieldDayPerc", u"Процент за сутки, %", u"Відсоток за добу, %"},
    {"PenaltyOrderEdit.fieldPerc", u"Процент общий, %", u"Відсоток загальний, %"},
    {"PenaltyOrderEdit.fieldPenalty", u"Пеня, %", u"Пеня, %"},
    {"PenaltyOrderEdit.fieldDepositSum", u"Сумма кредита", u"Сума кредиту"},
    {"PenaltyOrderEdit.fieldMinAccrualDays", u"Мин срок начислений", u"Мін строк нарахувань"},
    {"PenaltyOrderEdit.fieldExceedDays", u"Дней просрочки", u"Днів прострочення"},
    {"PenaltyOrderEdit.termNegative", u"Значение «%1» в поле «%2» не может быть отрицательным",
     u"Значення «%1» у полі «%2» не може бути від'ємним"},
    {"PenaltyOrderEdit.fieldDollar", u"Курс $", u"Курс $"},
    {"PenaltyOrderEdit.subjPriceRange", u"Оценочная стоимость залога превышает допустимую сумму 21474836.47",
     u"Оціночна вартість застави перевищує допустиму суму 21474836.47"},
    // A save the connection's end left in doubt, as the words of the end and of the look after the
    // reconnect name it.
    {"PenaltyOrderEdit.inDoubtNew", u"новый договор № %1", u"новий договір № %1"},
    {"PenaltyOrderEdit.inDoubtChange", u"изменение договора № %1", u"зміна договору № %1"},
    {"PenaltyOrderEdit.contractChanged",
     u"Договор изменён на другом рабочем месте после того, как был открыт. Изменения не сохранены: "
     u"закройте окно и откройте договор заново.",
     u"Договір змінено на іншому робочому місці після того, як його було відкрито. Зміни не збережено: "
     u"закрийте вікно і відкрийте договір знову."},
    {"PenaltyOrderEdit.receiptStands",
     u"Фискальный чек на сумму %1 по договору %2 напечатан, но договор не сохранён.",
     u"Фіскальний чек на суму %1 за договором %2 надруковано, але договір не збережено."},
    {"PenaltyOrderEdit.receiptWithoutSave", u"Фискальный чек напечатан, но договор не сохранён:\n\n",
     u"Фіскальний чек надруковано, але договір не збережено:\n\n"},
};

// The first section is read from the settings in the database, the second from the user's own ini
// file. In setNew() a switch from the first decides whether a remembered value from the second is
// used.
const QString kDefaults = QStringLiteral("DEFAULTS");
const QString kUserSection = QStringLiteral("PenaltyOrderEditForm");

os::IniFile userIni() {
    return os::IniFile(utl::SettingsFile::userIniFileName());
}

bool dbBool(const char* key, bool defaultValue) {
    return udb::dbIniReadBool(kDefaults, QString::fromLatin1(key), defaultValue);
}

}  // namespace

// ---- texts ----------------------------------------------------------------------------------------

constinit const kvtr::Texts ContractEditor::texts{kTexts, "PenaltyOrderEdit."};

// ---- life -----------------------------------------------------------------------------------------

ContractEditor::ContractEditor(fb::Database* database, TPenaltyContracts* contracts)
    : database_(database), contracts_(contracts) {
    // Started at once because initServices() hands this transaction to the services; the
    // destructor ends it.
    trn_ = dialogTransaction(database);
    trn_->start();
    // The branch list reads committed rows on a transaction of its own, never in the dialog's.
    filials_ = std::make_unique<FilialsDir>(database);
    // Set before open(), so the count below covers just the branches the filter lets through. With
    // none left, the editor cannot be built and IDS_0 is thrown.
    filials_->setImportFilter(1);
    filials_->open();
    data::Dataset* ds = filials_->getDataSet();
    if (ds->recordCount() == 0) throw core::Exception(texts("IDS_0"));
    // The first branch of the list is the starting one until setFilial() or loadContract() puts
    // another in its place.
    filialId_ = ds->fieldByName(QStringLiteral("ID")).asInteger();
    termsFiller_ = ContractPrmsFiller::scCreate();
    contract_ = std::make_unique<Contract>(nullptr);
    // The callback holds this, so the editor has to stay at one address for as long as term_ may
    // call it.
    term_.onChange = [this] { termChanged(); };
}

ContractEditor::~ContractEditor() {
    // The services delete their rows under -1 in the transaction, before it rolls back.
    servicesCash_.reset();
    // Goes after servicesCash_, which was built on a pointer to this object.
    services_.reset();
    termsFiller_.reset();
    rollbackUnsaved(trn_.get());
}

// Starts a transaction only when none is active, so it can be called before any work without
// checking first.
void ContractEditor::requireTransaction() {
    if (!trn_->inTransaction()) trn_->start();
}

// Fills the editor for a contract that is not stored yet. The defaults come from the database
// settings and from the user's ini file; the tariff terms are asked for once, at the end, when
// type, term and services are all in place.
void ContractEditor::setNew(DateTime workDate, KassRegister::FiscalRegister* fiscalRegister) {
    phase_ = EditorPhase::Loading;
    mode_ = EditorMode::New;
    fiscalRegister_ = fiscalRegister;
    // The id -1 stands for an unsaved contract; initServices() reads it back and passes it to the
    // services.
    contract_->setContractValue(Contract::cCONTRACT_ID, -1);
    contract_->setContractValue(Contract::cCLIENT_ID, -1);
    contract_->setStorage(1, 0);
    caption_ = texts("IDS_4");
    workDate_ = workDate.datePart();
    date_ = workDate_;
    // Needs the branch and workDate_, both set by now.
    genContractNum();
    const int agent = TAgents::agentIdByLogin(TolvMain::VuxSecur::getLogin());
    contract_->setContractValue(Contract::cAGENT_ID, agent);
    agentName_ = TAgents::agentNameById(agent);

    calcPercWithPenalty_ = dbBool("isCalcPercWithPenalty", true);
    privInExceed_ = dbBool("isPrivInExceed", false);
    calcExchange_ = dbBool("CalcExchange", false);
    calcExchangeIfIncrease_ = calcExchange_ && dbBool("CalcExchangeIfIncrease", false);
    exceedDays_ = udb::dbIniReadInt(kDefaults, QStringLiteral("repExceedDays"), 0);

    initServices(workDate_);

    const os::IniFile ini = userIni();
    // The type with the code TECH is the fallback: it is taken when the switch is off and also
    // when the ini file holds no remembered type.
    const int tech = TDepositTypes::scGetIdByCode(QStringLiteral("TECH"));
    applyDepositType(dbBool("StPrmDeposType", true) ? ini.readInt(kUserSection, "defaultIdDepositType", tech)
                                                    : tech);
    // With nothing remembered, setPlace() gets -1, which means no place and an empty name.
    if (dbBool("StPrmPlace", true)) setPlace(ini.readInt(kUserSection, "defaultIdStorePlace", -1));
    if (dbBool("StPrmPenaltyDays", true))
        term_.setText(QString::number(ini.readInt(kUserSection, "defaultPenaltyDays", 30)));
    // Has to follow the reading of calcExchange_, which decides between the day's rate and the
    // remembered one.
    initDollarPrice();

    bool ok = false;
    // The term is read back from the control's own text; a text that is not a whole number counts
    // as 0 here.
    const int typed = term_.text().toInt(&ok);
    termsFiller_->setupTermControl(term_, ok ? typed : 0);
    if (services_) services_->setPenaltyDays(penaltyDays(), true);
    // Has to come before fillTerms(), which does nothing in the Loading phase.
    phase_ = EditorPhase::Editing;
    fillTerms(FillReason::NewContract);
    // The documents of a new contract: the entries the pledge type brought, and the cash orders.
    dateOrFilialChanged();
    onChanged();
}

// Fills the editor from a stored contract. Rates, penalty and storage are taken as they were
// agreed: fillTerms() is not called here, so opening a contract does not replace its terms with
// those of the present tariff.
void ContractEditor::loadContract(int contractId, DateTime workDate) {
    phase_ = EditorPhase::Loading;
    workDate_ = workDate.datePart();
    mode_ = EditorMode::Edit;
    contract_->setContractValue(Contract::cCONTRACT_ID, contractId);
    contract_->load();
    // The type is already in the loaded contract, so this call does not set it again. It opens the
    // items and prepares the terms filler, which applyCreditLimits() needs further down.
    applyDepositType(contract_->getIdDepositeType());
    number_ = contract_->getContractValue(Contract::cCONTRACT_NUM).toText();
    caption_ = texts("IDS_6") + number_;
    date_ = contract_->getContractValue(Contract::cCONTRACT_DATE).toDateTime().datePart();
    const Contract& c = *contract_;
    storageType_ = c.getDepositInt(Contract::dSTORAGE_TYPE);
    // A stored type of 0 is read as 1, the same rule as in setStorage().
    if (storageType_ == 0) storageType_ = 1;
    storageValue_ = Money100::fromHundredths(c.getDepositInt(Contract::dSTORAGE_VAL));
    storageMinDays_ = c.getDepositInt(Contract::dSTORAGE_MIN_DAYS);
    storageStartWithPenalty_ = c.getDepositInt(Contract::dIS_STORAGE_START_W_PEN) != 0;
    // An imported contract carries its place, agent and client as text, so these names are not
    // looked up by id. canEdit() refuses such a contract, hence the caption for viewing.
    if (c.isImport()) {
        caption_ = texts("IDS_8") + number_ + texts("IDS_9");
        placeName_ = c.getImportValue(Contract::iDEPOSIT_PLACE).toText();
        agentName_ = c.getImportValue(Contract::iAGENT_NAME).toText();
        clientName_ = c.getImportValue(Contract::iCLIENT_NAME).toText();
        filials_->setImportFilter(2);
    } else {
        placeName_ = TPlaces(database_).placeNameById(c.getDepositInt(Contract::dDEPOSIT_PLACE));
        agentName_ = TAgents::agentNameById(c.getContractValue(Contract::cAGENT_ID).toInt());
        clientName_ = TClients::NameById(c.getContractValue(Contract::cCLIENT_ID).toInt());
    }
    // A contract of no branch reads as branch 0, which the branch list does not hold.
    noBranch_ = c.branch().none();
    filialId_ = noBranch_ ? 0 : c.branch().id();
    subjPrice_ = c.getDepositInt(Contract::dSUBJECT_PRICE);
    depositSum_ = c.getDepositInt(Contract::dDEPOSIT_SUM);
    // Compares the loan with the valuation and the items' tariff, so both sums have to be read
    // before it.
    applyCreditLimits();
    // Rates are stored as hundredths of a percent: 1250 is read as 12.5.
    perc_ = Money100::fromHundredths(c.getDepositInt(Contract::dDEPOSIT_PERC));
    offFlag_ = c.getDepositInt(Contract::dOFF_FLAG) != 0;
    note_ = c.getContractValue(Contract::cNOTE).toText();
    penaltyPerc_ = Money100::fromHundredths(c.getDepositInt(Contract::dPENALTY_PERC));
    calcPercWithPenalty_ = c.getDepositInt(Contract::dIS_CALC_PERC_WITH_PENALTY) != 0;
    penaltyFromRetSum_ = c.getDepositInt(Contract::dIS_PENAL_FROM_RET_SUM) != 0;
    privInExceed_ = c.getDepositInt(Contract::dIS_PRIV_IN_EXCEED) != 0;
    calcExchange_ = c.getDepositInt(Contract::dIS_USD_EXCHANGE) == 1;
    calcExchangeIfIncrease_ = c.getDepositInt(Contract::dIS_MAKE_EXCHANGE_BY_INCREASE) == 1;
    const int days = c.getDepositInt(Contract::dPENALTY_DAYS);
    termsFiller_->setupTermControl(term_, days);
    term_.setText(QString::number(days));
    // The per-day rate is derived from the whole-term one, so perc_ and the term text have to be
    // set first.
    perDayFromWhole();
    minAccrualDays_ = c.getDepositInt(Contract::dMIN_ACCRUAL_DAYS);
    exceedDays_ = c.getDepositInt(Contract::dEXCEED_DAYS);
    initDollarPrice();
    // Comes after the sums and the term because, for a stored contract, initServices() passes them
    // on.
    initServices(date_);
    phase_ = EditorPhase::Editing;
    // The cash orders are settled here because the setters that usually refresh them have not run
    // during loading.
    loanIssueOrderChanged();
    servicesChanged();
    onChanged();
}

// ---- numbering, branch and date -------------------------------------------------------------------

void ContractEditor::genContractNum() {
    // Built from the work date, not from date_, so dating a contract differently does not move it
    // to another day's numbering.
    number_ = contracts_->buildOrderNum(filialId_, workDate_);
    proposedNumber_ = number_;
}

// An empty key stands for a contract of no branch; filialId_ is 0 then and must not be used as a
// real branch id.
BranchKey ContractEditor::branch() const {
    return noBranch_ ? BranchKey() : BranchKey(filialId_);
}

// Only a new contract can change its branch. The number, the dollar rate and the cash method all
// depend on it, so dateOrFilialChanged() refreshes them together.
void ContractEditor::setFilial(int filialId) {
    if (receiptFixed()) return;
    if (editMode()) return;
    filialId_ = filialId;
    dateOrFilialChanged();
    onChanged();
}

// Unlike the branch, the date can also change on a stored contract, which keeps its number. The
// time of day is dropped.
void ContractEditor::setDate(DateTime date) {
    if (receiptFixed()) return;
    date_ = date.datePart();
    dateOrFilialChanged();
    onChanged();
}

void ContractEditor::dateOrFilialChanged() {
    // The number is always that of the work date, whatever day the contract is dated.
    if (!editMode()) genContractNum();
    // The services get the new date before servicesChanged() splits them into cash orders.
    if (services_) services_->setDate(date_);
    applyExchange();
    loanIssueOrderChanged();
    servicesChanged();
}

// Asked on each change of the loan, the services, the date or the branch, so the last answer is
// kept with its branch and day. setDate() and setFilial() need no reset: a different key makes the
// next call look the method up again.
bool ContractEditor::detailCashMethod() const {
    const std::pair<int, int> key{filialId_, date_.dayNumber()};
    if (!cashMethod_ || *cashMethod_ != key) {
        cashMethodValue_ = WarrantCalculationManager::calculationMethod(date_, branch(), database_);
        cashMethod_ = key;
    }
    return cashMethodValue_ == CalculationMethod::Detail;
}

// ---- pickers --------------------------------------------------------------------------------------

void ContractEditor::setClient(int clientId, const QString& name) {
    contract_->setContractValue(Contract::cCLIENT_ID, clientId);
    clientName_ = name;
    // The tariff may answer a change of client with other terms; when it gives none, the present
    // ones stay.
    fillTerms(FillReason::Client);
    onChanged();
}

void ContractEditor::setPlace(int placeId) {
    // The id -1 clears the place: it is stored in the contract as it is, and the name becomes
    // empty without a lookup.
    contract_->setDepositValue(Contract::dDEPOSIT_PLACE, placeId);
    placeName_ = placeId == -1 ? QString() : TPlaces(database_).placeNameById(placeId).trimmed();
    onChanged();
}

bool ContractEditor::setDepositType(int depositTypeId) {
    // When the contract refuses the type, nothing has been changed and the caller gets false.
    if (!contract_->setIdDepositeType(depositTypeId)) return false;
    applyDepositType(depositTypeId);
    // The items' callback is off while the type is applied, so the totals are brought up to date
    // here.
    subjectsChanged();
    return true;
}

// Serves both a type that is still to be set and one the contract already has. If the contract
// refuses the type, the method returns and leaves name, code and documents as they were.
void ContractEditor::applyDepositType(int depositTypeId) {
    if (depositTypeId != contract_->getIdDepositeType() && !contract_->setIdDepositeType(depositTypeId))
        return;
    ContractSubjects* items = contract_->getSubjects();
    // Opening the items could otherwise call subjectsChanged() while the type and the terms filler
    // are half changed. The callback returns once init() is done.
    items->onChanged = nullptr;
    depositTypeName_ = depositTypeId ? TDepositTypes::scGetName(depositTypeId) : QString();
    depositTypeCode_ = TDepositTypes::scGetCode(depositTypeId);
    if (!items->getDataSet()->active()) items->open();
    // The filler works on this contract from here on, which is why later steps write the sums and
    // the term into contract_ before they ask it for terms.
    termsFiller_->init(contract_.get(), nullptr);
    items->onChanged = [this] { subjectsChanged(); };
    documents_.setOpening(depositTypeCode_ == QStringLiteral("GOLD"));
}

// Gold pledges have a grid section of their own, and all other types share DEFAULT.
QString ContractEditor::subjGridSection() const {
    return QStringLiteral("PenaltyOrderEditForm_subjGrid_") +
           (depositTypeCode_ == QStringLiteral("GOLD") ? QStringLiteral("GOLD") : QStringLiteral("DEFAULT"));
}

// ---- rates and term -------------------------------------------------------------------------------

int ContractEditor::penaltyDays() const {
    // Worked out from the text on each call, so the number of days cannot fall out of step with
    // the term field.
    return ContractTerms::termDays(term_.text());
}

// Two decimals give the pattern ",0.00" and zero decimals give ",0".
QString ContractEditor::shownNumber(double value, int decimals) {
    // As the number fields show it: thousands grouped, the process's decimal point.
    return core::formatFloat(
        decimals > 0 ? QStringLiteral(",0.") + QString(decimals, u'0') : QStringLiteral(",0"), value);
}

// Does not return: it always throws. A caller therefore puts its field into the state named by
// kept, and reports that state if it needs to, before calling.
void ContractEditor::refuseRange(ContractFieldError::Field field, const char* caption, double typed,
                                 double most, double kept, int decimals) const {
    throw ContractFieldError(field, texts("rangeRefused")
                                        .arg(shownNumber(typed, decimals), texts(caption),
                                             shownNumber(most, decimals), shownNumber(kept, decimals)));
}

// Used when the per-day rate leads: after it is typed, after the tariff supplies it and after the
// term changes.
void ContractEditor::wholeFromPerDay() {
    const double whole = ContractTerms::wholePerc(dayPerc_, penaltyDays());
    // Refused before any sum is computed from it: the rates go back to 0, as the fields then show.
    if (!fitsColumn(whole)) {
        dayPerc_ = perc_ = 0;
        throw ContractFieldError(F::fPerc, texts("termRangeRefused")
                                               .arg(QString::number(penaltyDays()), shownNumber(whole, 2),
                                                    shownNumber(Money100::kMaxHundredths, 2)));
    }
    perc_ = whole;
}

// The opposite direction, for a whole-term rate that was typed or loaded.
void ContractEditor::perDayFromWhole() {
    dayPerc_ = ContractTerms::dayPerc(perc_, penaltyDays());
}

// A typed per-day rate leads and the whole-term rate follows. The sign is dropped, so -0.5 is
// taken as 0.5; a value too large for the column sets both rates to 0 before the error is thrown.
void ContractEditor::setDayPerc(double perc) {
    if (!fitsColumn(perc)) {
        dayPerc_ = perc_ = 0;
        refuseRange(F::fPerc, "fieldDayPerc", perc, Money100::kMaxHundredths, 0, 2);
    }
    dayPerc_ = std::fabs(perc);
    wholeFromPerDay();
    onChanged();
}

// Here the whole-term rate leads. It stays as typed and is not computed back from the per-day rate
// derived from it.
void ContractEditor::setPerc(double perc) {
    if (!fitsColumn(perc)) {
        dayPerc_ = perc_ = 0;
        refuseRange(F::fPerc, "fieldPerc", perc, Money100::kMaxHundredths, 0, 2);
    }
    perc_ = std::fabs(perc);
    perDayFromWhole();
    onChanged();
}

// The penalty rate stands by itself: neither of the two loan rates changes with it.
void ContractEditor::setPenaltyPerc(double perc) {
    if (!fitsColumn(perc)) {
        penaltyPerc_ = 0;
        refuseRange(F::fPenaltyPerc, "fieldPenalty", perc, Money100::kMaxHundredths, 0, 2);
    }
    penaltyPerc_ = std::fabs(perc);
    onChanged();
}

// The price is stored in ten-thousandths, 41.25 as 412500, so it is checked with a scale of 10000
// and has a lower limit than the sums kept in hundredths.
void ContractEditor::setDollarPrice(double price) {
    if (!fitsColumn(price, 10000.0)) {
        dollarPrice_ = 0;
        refuseRange(F::fDollarPrice, "fieldDollar", price, Money100::kMaxTenThousandths, 0, 4);
    }
    dollarPrice_ = price;
}

// A minus sign is dropped: -5 is kept as 5.
void ContractEditor::setExceedDays(int days) {
    exceedDays_ = std::abs(days);
    onChanged();
}

// Takes the same path as a change reported by the term control, whose onChange also ends in
// termChanged().
void ContractEditor::setTermText(const QString& text) {
    term_.setText(text);
    termChanged();
}

// Carries a new term through the contract, the tariff terms, the whole-term rate and the services,
// in that order, since each later step uses what the earlier ones left.
void ContractEditor::termChanged() {
    if (phase_ == EditorPhase::Loading) return;
    // An empty field, as while the user retypes the term, leaves the contract's last number of
    // days alone.
    if (!term_.text().isEmpty()) contract_->setDepositInt(Contract::dPENALTY_DAYS, penaltyDays());
    fillTerms(FillReason::Term);
    // fillTerms() does this only when the tariff gave terms. Without them the per-day rate stands,
    // and the whole-term rate still has to follow the new number of days.
    wholeFromPerDay();
    // For this kind of filler the loan is taken again from the items' totals; a total of 150.25
    // becomes 15025.
    if (ContractPrmsFiller::scGetKind() == 2) {
        const SubjectsTotals totals = ContractSubjects::calcTotals(*contract_->getSubjects(), nullptr);
        depositSum_ = std::llround(totals.depositSum * 100.0);
    }
    if (services_) services_->setPenaltyDays(penaltyDays(), true);
    onChanged();
}

// Asks the tariff for terms and takes them over as a whole; when fillOnEvent() returns false, the
// present terms stay. The reason tells the filler which change led to the request.
void ContractEditor::fillTerms(FillReason reason) {
    if (phase_ == EditorPhase::Loading) return;
    // Written first because the filler works on the contract, not on depositSum_.
    contract_->setDepositInt(Contract::dDEPOSIT_SUM, static_cast<int>(depositSum_));
    ContractPrms terms;
    if (termsFiller_->fillOnEvent(terms, static_cast<int>(reason))) {
        // The tariff gives the per-day rate, so the whole-term rate is derived from it straight
        // away.
        dayPerc_ = round2(terms.perc);
        wholeFromPerDay();
        penaltyPerc_ = round2(terms.penaltyPerc);
        setStorage(terms.storageType, terms.storageVal, terms.storageMinDays,
                   terms.isStorageStartWithPenalty);
        calcPercWithPenalty_ = terms.isPercWithPenaltyStart;
        penaltyFromRetSum_ = terms.isPenalFromRetSum;
        minAccrualDays_ = terms.minAccrualDays;
    }
}

// The decimal point is forced for the length of this call and the previous separator then returns,
// while shownNumber() keeps to the process's own.
QString ContractEditor::hintMoney(double units) const {
    core::ScopedDecimalSeparator point(u'.');
    return core::formatFloat(QStringLiteral(",0.00"), units) + u' ' + utl::Valuta::getValutaName();
}

QString ContractEditor::dayPercHint() const {
    // The amount is worked out from the present loan sum, so the hint has to be read again after
    // either the rate or the loan changes.
    return texts("hintDayPerc") + u'\n' + hintMoney(ContractTerms::rateMoney(dayPerc_, depositSum_));
}

QString ContractEditor::percHint() const {
    return texts("hintPerc") + u'\n' + hintMoney(ContractTerms::rateMoney(perc_, depositSum_));
}

// Unlike the two hints above, the amount also takes penaltyFromRetSum_ and perc_, so a change of
// the whole-term rate can alter it as well.
QString ContractEditor::penaltyPercHint() const {
    return texts("hintPenalty") + u'\n' +
           hintMoney(ContractTerms::penaltyMoney(penaltyPerc_, depositSum_, penaltyFromRetSum_, perc_));
}

// ---- loan sum, valuation and items ----------------------------------------------------------------

void ContractEditor::setDepositSum(qint64 hundredths) {
    // While receiptFixed() holds, the loan sum stays as it is, like the branch, the date and the
    // typed storage sum.
    if (receiptFixed()) return;
    // The sum has to fit a 32-bit integer of hundredths: 2147483647, that is 21474836.47, is the
    // largest one taken.
    if (std::llabs(hundredths) > std::numeric_limits<qint32>::max()) {
        depositSum_ = 0;
        // Reported before the refusal, which throws, so the dialog can show the 0.
        onChanged();
        refuseRange(F::fSubjects, "fieldDepositSum", Money100::fromHundredths(hundredths),
                    Money100::kMaxHundredths, 0, 2);
    }
    depositSum_ = hundredths;
    // A sum the user typed is spread over the items. When the sum came from the items themselves,
    // subjectsSync_ is set, and spreading it would write into the rows that are just being
    // counted.
    if (!subjectsSync_) contract_->getSubjects()->spreadDepositSum(Money100::fromHundredths(depositSum_));
    fillTerms(FillReason::DepositSum);
    applyCreditLimits();
    if (services_) services_->setContrSum(Money100::fromHundredths(depositSum_), true);
    loanIssueOrderChanged();
    // The contract works out the storage sum, so it is refreshed once the new loan and any new
    // terms are known.
    refreshStorageSum();
    onChanged();
}

// A sum in whole units returns at once and starts no recalculation. For example, 15000 leaves no
// remainder, while 15025 leaves 25 and goes through setDepositSum() with the rounded sum.
void ContractEditor::roundDepositSum() {
    if (depositSum_ % 100 == 0) return;
    setDepositSum(ContractTerms::roundToUnit(depositSum_));
}

// Here the items lead: their totals become the valuation and the loan. The scoped flag keeps
// setDepositSum() from spreading the loan back over the rows, and its former value returns on
// every exit, an exception included.
void ContractEditor::subjectsChanged() {
    // A row being typed counts as it stands: the sums follow each cell the user leaves.
    const QScopedValueRollback sync(subjectsSync_, true);
    const SubjectsTotals totals = ContractSubjects::calcTotals(*contract_->getSubjects(), nullptr);
    // Rounds instead of cutting off: 0.29 * 100.0 is slightly below 29 in a double, and a plain
    // cast would give 28.
    subjPrice_ = std::llround(totals.price * 100.0);
    // The contract needs the new valuation before setDepositSum(), which asks the tariff for
    // terms.
    contract_->setDepositInt(Contract::dSUBJECT_PRICE, static_cast<int>(subjPrice_));
    setDepositSum(std::llround(totals.depositSum * 100.0));
    // Writes the sum that is really in force: when receiptFixed() holds, setDepositSum() has
    // returned early and the former loan still stands.
    contract_->setDepositInt(Contract::dDEPOSIT_SUM, static_cast<int>(depositSum_));
    if (services_) {
        services_->setContrPrice(Money100::fromHundredths(subjPrice_), true);
        services_->setContrSum(Money100::fromHundredths(depositSum_), true);
    }
    applyCreditLimits();
    refreshStorageSum();
    onChanged();
}

// Marks the loan field without refusing anything. With a valuation of 1000.00 and a tariff credit
// of 800.00, a loan of 900.00 turns blue and one of 1100.00 turns red.
void ContractEditor::applyCreditLimits() {
    depositSumLook_ = FieldLook::Normal;
    depositSumHint_ = texts("IDS_56");
    // The terms filler is passed here, unlike in the other totals, because proposedCredit is
    // needed.
    const SubjectsTotals totals = ContractSubjects::calcTotals(*contract_->getSubjects(), termsFiller_.get());
    const double loan = Money100::fromHundredths(depositSum_);
    // A proposed credit of 0 means there is no tariff sum to compare with. The margin of 0.001 is
    // smaller than a hundredth, so it absorbs rounding noise in the doubles and hides no real
    // excess.
    if (totals.proposedCredit != 0 && loan - totals.proposedCredit > 0.001) {
        depositSumLook_ = FieldLook::Blue;
        depositSumHint_ = texts("IDS_57");
    }
    // Above the valuation weighs more than above the tariff: it is tested last.
    if (subjPrice_ < depositSum_) {
        depositSumLook_ = FieldLook::Red;
        depositSumHint_ = texts("IDS_58");
    }
}

// ---- storage --------------------------------------------------------------------------------------

void ContractEditor::setStorage(int type, double value, int minDays, bool startWithPenalty) {
    // Type 0 is taken as 1, so storageType_ is not left at 0 here.
    storageType_ = type == 0 ? 1 : type;
    storageValue_ = value;
    storageMinDays_ = minDays;
    storageStartWithPenalty_ = startWithPenalty;
    refreshStorageSum();
    onChanged();
}

// A typed sum switches the storage to type 1 with that value; the minimum days and the start with
// the penalty stay as they were.
void ContractEditor::setStorageSum(double units) {
    if (receiptFixed()) return;
    // Nothing has been changed at this point, so the message names the present storage sum as the
    // one kept.
    if (!fitsColumn(units))
        refuseRange(F::fStorage, "IDS_1", units, Money100::kMaxHundredths,
                    Money100::fromHundredths(storageSum()), 2);
    setStorage(1, std::fabs(units), storageMinDays_, storageStartWithPenalty_);
}

// Valuation and loan go into the contract first, so that setStorage() finds current sums there.
// The value is passed in hundredths, 12.5 as 1250, and storageSum() reads the result back.
void ContractEditor::refreshStorageSum() {
    contract_->setDepositInt(Contract::dSUBJECT_PRICE, static_cast<int>(subjPrice_));
    contract_->setDepositInt(Contract::dDEPOSIT_SUM, static_cast<int>(depositSum_));
    contract_->setStorage(storageType_, static_cast<int>(std::llround(storageValue_ * 100.0)));
}

qint64 ContractEditor::storageSum() const {
    // Kept in the contract alone, so it is current only after refreshStorageSum() has followed a
    // change.
    return contract_->getDepositInt(Contract::dSTORAGE_SUM);
}

// ---- dollar indexation ----------------------------------------------------------------------------

void ContractEditor::setCalcExchange(bool on) {
    calcExchange_ = on;
    // The second option cannot stay on without the first; setNew() keeps the same rule when it
    // reads the defaults.
    if (!on) calcExchangeIfIncrease_ = false;
    applyExchange();
    onChanged();
}

// Replaces the dollar price only while indexation is on; otherwise the price in the field stands
// and just its colour is reset.
void ContractEditor::applyExchange() {
    dollarLook_ = FieldLook::Normal;
    if (!calcExchange_) return;
    if (noBranch_) {
        // No branch keeps rates of its own: the contract's stored rate stands, and saving changes it not.
        dollarPrice_ = contract_->getDepositInt(Contract::dDOLLAR_PRICE) / 10000.0;
        return;
    }
    // This value stands if findRate() writes none.
    double rate = 1.0;
    const bool ofTheDay = TExchangeInfo(filialId_, date_).findRate(rate, date_);
    dollarPrice_ = rate;
    // Blue tells the user that no rate was found for the contract's own date.
    if (!ofTheDay) dollarLook_ = FieldLook::Blue;
}

// The starting price has three sources. A new indexed contract takes the rate for its date; a
// stored one takes its own price, which applyExchange() then renews if it is indexed; a new
// contract without indexation takes the user's remembered price, or 0 when the switch is off.
void ContractEditor::initDollarPrice() {
    if (!editMode() && calcExchange_) {
        applyExchange();
        return;
    }
    if (editMode()) {
        dollarPrice_ = contract_->getDepositInt(Contract::dDOLLAR_PRICE) / 10000.0;
        if (calcExchange_) applyExchange();
        return;
    }
    dollarPrice_ = dbBool("StPrmDollarPrice", true)
                       ? userIni().readInt(kUserSection, QStringLiteral("defaultDollarPrice"), 0) / 10000.0
                       : 0;
}

QString ContractEditor::exchangeLabel() const {
    // Without indexation the rate is there for reference and takes no part in the calculation, and
    // the label says so.
    return calcExchange_ ? texts("IDS_27") : texts("IDS_25");
}

QString ContractEditor::exchangeHint() const {
    return calcExchange_ ? texts("IDS_28") : texts("IDS_26");
}

// ---- services and documents -----------------------------------------------------------------------

void ContractEditor::initServices(DateTime date) {
    // The cash split holds a pointer to the services, so it is released before them and built
    // after them.
    servicesCash_.reset();
    services_.reset();
    const int id = contract_->getContractValue(Contract::cCONTRACT_ID).toInt();
    services_ = std::make_unique<NewContractService>(id, date, trn_.get());
    // A stored contract already has its sums and term, so they are handed over now. For a new one
    // they arrive later, through the setters. The flag is false only in these three calls.
    if (editMode()) {
        services_->setContrPrice(Money100::fromHundredths(subjPrice_), false);
        services_->setContrSum(Money100::fromHundredths(depositSum_), false);
        services_->setPenaltyDays(penaltyDays(), false);
    }
    servicesCash_ = std::make_unique<ServicesCashType>(services_.get(), false);
    // Connected last, so the set-up above does not call servicesChanged() on a half-built pair.
    services_->onChange = [this] {
        servicesChanged();
        onChanged();
    };
}

// Splits the services into cash receipts and expenses and lets the document list decide which
// orders are due. Under any other cash method both sums stay 0 and the two orders are removed.
void ContractEditor::servicesChanged() {
    if (!services_) return;
    const bool detail = detailCashMethod();
    qint64 receipts = 0;
    qint64 expenses = 0;
    if (detail) {
        // Has to run before the two lists are read, since it sorts the present services into them.
        servicesCash_->split();
        const auto total = [](ufb::RxMemWrapper* list) {
            qint64 sum = 0;
            data::Dataset& ds = *list->getDataSet();
            // A list that was not opened counts as 0.
            if (!ds.active()) return sum;
            for (ds.first(); !ds.eof(); ds.next()) sum += ds.fieldByName(QStringLiteral("PRICE")).asInteger();
            return sum;
        };
        receipts = total(servicesCash_->getReceipt());
        expenses = total(servicesCash_->getExpense());
    }
    // Receipts of 5000 and expenses of -2000, for instance, bring both orders; a sum of 0 brings
    // none.
    documents_.setServiceOrders(detail, receipts, expenses, texts("IDS_24"));
}

void ContractEditor::loanIssueOrderChanged() {
    // Run again after a change of loan, date or branch, because the order depends on both the sum
    // and the cash method.
    documents_.setLoanIssueOrder(detailCashMethod(), depositSum_, texts("IDS_3"));
}

qint64 ContractEditor::total() const {
    // The commit closes the list's rows: the total they had stays shown.
    if (services_ && services_->getDataSet()->active()) servicesTotal_ = services_->getTotal(true);
    // The services are taken off the loan: 100000 less 2500 gives 97500, that is 975.00.
    return depositSum_ - servicesTotal_;
}

// ---- rights ---------------------------------------------------------------------------------------

bool ContractEditor::isImport() const {
    return contract_->isImport();
}

// A new contract can be edited by any user, a stored one only by a master. The stored one must
// also be open and in no act; forced lifts just the test for operations, none of the others.
bool ContractEditor::canEdit(bool forced) const {
    const bool isNew = !editMode();
    if (!isNew && !TolvMain::VuxSecur::isMaster()) return false;
    if (isImport()) return false;
    if (isNew) return true;
    if (!forced && contract_->hasOperations()) return false;
    if (contract_->getContractValue(Contract::cCONTRACT_STATE).toInt() != csOPENED) return false;
    const int id = contract_->getContractValue(Contract::cCONTRACT_ID).toInt();
    return !TPenaltyInActs::scIsContractInAct(id);
}

ContractAccess ContractEditor::access() const {
    ContractAccess a;
    a.edit = canEdit();
    a.full = a.edit && TolvMain::VuxSecur::isMaster();
    // Stays locked on a stored contract with operations, even when its editing has been forced.
    a.calcExchange = a.full && (!editMode() || !contract_->hasOperations());
    a.calcExchangeIfIncrease = a.calcExchange && calcExchange_;
    // With indexation on, the price comes from applyExchange(), so it cannot be typed.
    a.dollarReadOnly = !a.edit || calcExchange_;
    // Offered when forcing is not on yet and would change the answer, as for a master looking at
    // an open contract that has operations.
    a.forceOffered = !forcedEdit() && canEdit(true) != a.edit;
    return a;
}

// Asks first, because saving such a contract recalculates its operations. A refusal changes
// nothing, and only the Edit mode turns into ForcedEdit, so a new contract stays new.
bool ContractEditor::confirmForcedEdit() {
    if (!ui::askYesNo(texts("IDS_52"), QString(), ui::MsgType::Warning)) return false;
    if (mode_ == EditorMode::Edit) mode_ = EditorMode::ForcedEdit;
    onChanged();
    return true;
}

QString ContractEditor::saveCaption() const {
    // A stored contract is saved, a new one is added; forcing the edit does not alter the
    // caption's choice between the two.
    return editMode() ? texts("IDS_7") : texts("IDS_5");
}

}  // namespace TolvLogic
