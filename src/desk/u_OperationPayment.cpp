#include "u_OperationPayment.h"

#include <QScopeGuard>

#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "PenaltyContracts.h"
#include "PenaltyDirectories.h"
#include "PenaltyOperations.h"
#include "PenaltyWarrants.h"
#include "TClients.h"
#include "U_LoggedUser.h"
#include "Warrantcalculation.h"
#include "kv_FbDbIni.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_Money100.h"
#include "kv_fiscalRegister.h"
#include "kv_settingsFile.h"
#include "platform/core/Formats.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Transaction.h"
#include "platform/os/FileStamp.h"
#include "platform/os/IniFile.h"
#include "u_ServiceReceipt.h"

namespace TolvLogic {

using core::DateTime;
using core::Variant;
using Op = TPenaltyOperationInfo;
using Contract = TPenaltyContractInfo;

namespace {

const kvtr::Text kTexts[] = {
    {"PenaltyOperationEdit.IDS_0", u"Новая операция", u"Нова операція"},
    {"PenaltyOperationEdit.IDS_1", u"доп.услуги", u"дод.послуги"},
    {"PenaltyOperationEdit.IDS_2", u"Не выбран договор", u"Не обрано договір"},
    {"PenaltyOperationEdit.IDS_3", u"Не указана дата операции", u"Не вказано дату операції"},
    {"PenaltyOperationEdit.IDS_4", u"Не выбран клиент", u"Не обрано клієнта"},
    {"PenaltyOperationEdit.IDS_5", u"Не указана сумма операции", u"Не вказано суму операції"},
    {"PenaltyOperationEdit.IDS_6", u"Неизвестный тип операции", u"Невідомий тип операції"},
    {"PenaltyOperationEdit.IDS_7", u"Сохранить", u"Зберегти"},
    {"PenaltyOperationEdit.IDS_8", u"Просмотр операции [Импортирована]", u"Перегляд операції [Імпортована]"},
    {"PenaltyOperationEdit.IDS_9", u"Закрыть", u"Закрити"},
    {"PenaltyOperationEdit.IDS_10", u"Закрыть договор?", u"Закрити договір?"},
    {"PenaltyOperationEdit.IDS_11", u"Ошибка печати:\n\n", u"Помилка друку:\n\n"},
    {"PenaltyOperationEdit.IDS_12", u"Редактирование операции", u"Редагування операції"},
    {"PenaltyOperationEdit.IDS_16", u"Итого к выдаче ", u"Разом до видачі "},
    {"PenaltyOperationEdit.IDS_17", u"Итого к оплате ", u"Разом до сплати "},
    {"PenaltyOperationEdit.IDS_18",
     u"Операцию можно сохранить только в том случае, если она \nбудет последней по дате (нельзя добавить "
     u"операцию \nв середину списка операций)",
     u"Операцію можна зберегти лише в тому разі, якщо вона \nбуде останньою за датою (не можна додати "
     u"операцію \nв середину списку операцій)"},
    {"PenaltyOperationEdit.IDS_26",
     u"Вы собираетесь изменить данные по операции, которая содержит после себя ещё операции.\nДанные по "
     u"следующим операциям будут пересчитаны.\n\nПродолжить?",
     u"Ви збираєтеся змінити дані операції, після якої є ще операції.\nДані наступних операцій буде "
     u"перераховано.\n\nПродовжити?"},
    {"PenaltyOperationEdit.beforeContract", u"Дата операции не может быть раньше даты договора",
     u"Дата операції не може бути раніше дати договору"},
    {"PenaltyOperationEdit.overpayment",
     u"Сумма больше всего долга по договору на дату операции: %1. Введите не больше долга.",
     u"Сума більша за весь борг за договором на дату операції: %1. Введіть не більше боргу."},
    {"PenaltyOperationEdit.increaseRange",
     u"Долг по договору после увеличения превысит допустимую сумму 21474836.47",
     u"Борг за договором після збільшення перевищить допустиму суму 21474836.47"},
    {"PenaltyOperationEdit.receiptWithoutPayment", u"Фискальный чек напечатан, но операция не сохранена:\n\n",
     u"Фіскальний чек надруковано, але операцію не збережено:\n\n"},
    {"PenaltyOperationEdit.contractChanged",
     u"Договор изменён на другом рабочем месте. Операция не сохранена: проверьте долг и повторите.",
     u"Договір змінено на іншому робочому місці. Операцію не збережено: перевірте борг і повторіть."},
    {"PenaltyOperationEdit.receiptContractChanged",
     u"Договор изменён на другом рабочем месте после печати фискального чека. Операцию по этому чеку "
     u"сохранить нельзя: суммы чека уже не соответствуют долгу.",
     u"Договір змінено на іншому робочому місці після друку фіскального чека. Операцію за цим чеком "
     u"зберегти не можна: суми чека вже не відповідають боргу."},
    {"PenaltyOperationEdit.receiptStands",
     u"Фискальный чек на сумму %1 по договору %2 напечатан, но операция не сохранена.",
     u"Фіскальний чек на суму %1 за договором %2 надруковано, але операцію не збережено."},
    // A save the connection's end left in doubt, as the words of the end and of the look after the
    // reconnect name it.
    {"PenaltyOperationEdit.inDoubt", u"операция «%1» на сумму %2 по договору № %3",
     u"операція «%1» на суму %2 за договором № %3"},
    {"PenaltyOperationEdit.inDoubtChange", u"изменение операции по договору № %1",
     u"зміна операції за договором № %1"},
    {"PenaltyOperationEdit.opVid0", u"Погашение кредита", u"Погашення кредиту"},
    {"PenaltyOperationEdit.opVid1", u"Перезалог", u"Перезастава"},
    {"PenaltyOperationEdit.opVid2", u"Закрытие договора", u"Закриття договору"},
    {"PenaltyOperationEdit.opVid3", u"Увеличение основной суммы", u"Збільшення основної суми"},
    // A charge paid ahead that the closing counts: "0 (зачтено 700)".
    {"PenaltyOperationEdit.credited", u"зачтено", u"зараховано"},
    // A charge paid ahead that stands after the operation: "переплата 700 (-0)".
    {"PenaltyOperationEdit.paidAhead", u"переплата", u"переплата"},
    {"PenaltyOperationEdit.creditForManager",
     u"Закрытие договора с зачётом переплаты %1 проводит менеджер: кассир его не сохраняет. Обратитесь к "
     u"менеджеру.",
     u"Закриття договору із зарахуванням переплати %1 проводить менеджер: касир його не зберігає. Зверніться "
     u"до менеджера."},
    {"PenaltyOperationEdit.creditCoversDebt",
     u"Переплата по договору покрывает весь долг на дату операции: закрыть договор платежом нельзя. "
     u"Обратитесь к менеджеру.",
     u"Переплата за договором покриває весь борг на дату операції: закрити договір платежем не можна. "
     u"Зверніться до менеджера."},
    // The manager's own words: his closing pays the excess back.
    {"PenaltyOperationEdit.creditCoversDebtManager",
     u"Переплата по договору (%1) покрывает весь долг на дату операции (%2): платежом договор не "
     u"погашается. Выберите «Закрытие договора».",
     u"Переплата за договором (%1) покриває весь борг на дату операції (%2): платежем договір не "
     u"погашається. Виберіть «Закриття договору»."},
    {"PenaltyOperationEdit.creditExcess", u"Излишек %1 выдаётся клиенту расходным кассовым ордером.",
     u"Надлишок %1 видається клієнту видатковим касовим ордером."},
    // A closing whose credit is more than the debt: "0 (к возврату 200)".
    {"PenaltyOperationEdit.moneyBack", u"к возврату", u"до повернення"},
    {"PenaltyOperationEdit.payMoneyBack",
     u"Договор закрыт. Клиенту нужно выплатить излишек переплаты: %1 %2.\n\nОформить расходный кассовый "
     u"ордер на эту сумму?",
     u"Договір закрито. Клієнту потрібно виплатити надлишок переплати: %1 %2.\n\nОформити видатковий "
     u"касовий ордер на цю суму?"},
    {"PenaltyOperationEdit.moneyBackFoundation", u"Возврат переплаты по договору № %1",
     u"Повернення переплати за договором № %1"},
};

const QString kUserSection = QStringLiteral("PenaltyOpEditForm");
const QString kUserKey = QStringLiteral("opVid");

// The remembered kind as this process last read or wrote it in the per-user file, with the file's
// stamp then: every payment asks it at its opening and stores it at its save, and the file is read
// again only when something else has written it since.
struct RememberedKind {
    QString path;
    std::optional<os::FileStamp> stamp;
    int kind = 0;
};

std::optional<RememberedKind>& knownKind() {
    static std::optional<RememberedKind> known;
    return known;
}

void rememberKind(int kind) {
    const QString path = utl::SettingsFile::userIniFileName();
    std::optional<RememberedKind>& known = knownKind();
    if (known && known->path == path && known->kind == kind && known->stamp &&
        known->stamp == os::fileStamp(path))
        return;
    os::IniFile(path).writeInt(kUserSection, kUserKey, kind);
    known = RememberedKind{path, os::fileStamp(path), kind};
}

double units(qint64 hundredths) {
    return Money100::fromHundredths(static_cast<double>(hundredths));
}

// A debt as owed, one paid ahead (below zero) named as such: "переплата 700".
QString owedText(qint64 debt) {
    return debt < 0 ? OperationPayment::texts("paidAhead") + u' ' + hundredthsText(-debt)
                    : hundredthsText(debt);
}

// "<debt left> (<sign><part>)"; a part below zero, a charge paid ahead that a closing counts, as
// "<debt left> (зачтено <credit>)"; a debt left below zero, a charge paid ahead that stands, as
// "переплата <credit>".
QString label(int debt, int part, QChar sign) {
    const QString left = owedText(qint64(debt) - part) + QStringLiteral(" (");
    if (part < 0 && sign == u'-')
        return left + OperationPayment::texts("credited") + u' ' + hundredthsText(-qint64(part)) + u')';
    return left + sign + hundredthsText(std::abs(part)) + u')';
}

// The charges a payment pays: a charge paid ahead (below zero) is owed nothing.
qint64 chargesOwed(const DebtSums& debt) {
    return qint64(std::max(debt.perc, 0)) + std::max(debt.penalty, 0) + std::max(debt.storage, 0);
}

// An increase of the principal by the hundredths would take the principal owed, or the debt as a whole,
// past the 32-bit hundredths every debt is kept in.
bool increasePastRange(const DebtSums& debt, qint64 increase) {
    constexpr qint64 kMax = std::numeric_limits<qint32>::max();
    const qint64 total = qint64(debt.base) + debt.perc + debt.penalty + debt.storage;
    return qint64(debt.base) + increase > kMax || total + increase > kMax;
}

}  // namespace

OperationKind operationKindAt(int index) {
    if (index < okREPAY || index > okINCREASE) throw core::Exception(OperationPayment::texts("IDS_6"));
    return static_cast<OperationKind>(index);
}

QString hundredthsText(qint64 hundredths) {
    // The currency text drops trailing zeros of its four decimals; the separator is always ".".
    core::ScopedDecimalSeparator point(u'.');
    return core::currToStr(hundredths * 100);
}

// ---- texts ----------------------------------------------------------------------------------------

constinit const kvtr::Texts OperationPayment::texts{kTexts, "PenaltyOperationEdit."};

int OperationPayment::scRememberedKind() {
    const QString path = utl::SettingsFile::userIniFileName();
    std::optional<RememberedKind>& known = knownKind();
    // Taken before the read: a write between the two leaves a stamp the next call no longer finds.
    const std::optional<os::FileStamp> stamp = os::fileStamp(path);
    if (known && known->path == path && known->stamp == stamp) return known->kind;
    const int kind = os::IniFile(path).readInt(kUserSection, kUserKey, 0);
    known = RememberedKind{path, stamp, kind};
    return kind;
}

// ---- life -----------------------------------------------------------------------------------------

OperationPayment::OperationPayment(fb::Database* database, TPenaltyOperations* operations,
                                   TPenaltyContracts* contracts)
    : database_(database), operations_(operations), contracts_(contracts) {
    trn_ = dialogTransaction(database);
}

OperationPayment::~OperationPayment() {
    // The services delete their rows under -1 in the transaction, before it rolls back.
    servicesCash_.reset();
    services_.reset();
    calc_.reset();
    rollbackUnsaved(trn_.get());
}

void OperationPayment::requireTransaction() {
    if (!trn_->inTransaction()) trn_->start();
}

void OperationPayment::open(int contractId, int opId, DateTime date,
                            KassRegister::FiscalRegister* fiscalRegister) {
    phase_ = EditorPhase::Loading;
    fiscalRegister_ = fiscalRegister;
    opDate_ = date.dayNumber() != 0 ? date.datePart() : DateTime::today();
    kind_ = okREPAY;
    if (opId == -1 && udb::dbIniReadBool(QStringLiteral("DEFAULTS"), QStringLiteral("OpStPrmOpVid"), true)) {
        // A remembered increase, or a kind the file should not hold, opens as a repayment.
        const int remembered = scRememberedKind();
        if (remembered >= okREPAY && remembered < okINCREASE) kind_ = static_cast<OperationKind>(remembered);
    }
    includeCurDay_ =
        udb::dbIniReadBool(QStringLiteral("DEFAULTS"), QStringLiteral("IncludeCurDayInPercCalc"), true);
    requireTransaction();
    loadContract(contractId);
    loadOperation(opId);
    phase_ = EditorPhase::Editing;
    dateChanged();
    setServiceEvent(documentKind());
}

void OperationPayment::loadContract(int contractId) {
    // Read in the dialog's transaction, which is open anyway (read committed).
    contract_ = std::make_unique<Contract>(contractId, trn_.get());
}

void OperationPayment::loadOperation(int opId) {
    opId_ = opId;
    mode_ = opId == -1 ? EditorMode::New : EditorMode::Edit;
    operation_ = std::make_unique<Op>(opId, false);
    if (opId == -1) {
        // The date first: the debt calculation reads it from the operation that bounds it.
        operation_->setValue(Op::oOP_DATE, opDate_);
        setServiceEvent(okREPAY);
        setKind(kind_);
        return;
    }
    operationFound_ = operation_->Select() > 0;
    if (!operationFound_) return;
    opSums_.base = operation_->getValue(Op::oOP_SUM).toInt();
    opSums_.perc = operation_->getValue(Op::oOP_PERC_SUM).toInt();
    opSums_.penalty = operation_->getValue(Op::oOP_PENALTY_SUM).toInt();
    opSums_.storage = operation_->getValue(Op::oOP_STORAGE_SUM).toInt();
    opDate_ = operation_->getValue(Op::oOP_DATE).toDateTime().datePart();
    if (opSums_.base < 0) {
        kind_ = okINCREASE;
        opSums_.base = -opSums_.base;
    } else {
        includeCurDay_ = operation_->getValue(Op::oNON_CALC_DAYS).toInt() == 0;
        recalcDebt();
        kind_ = isClosedOnOperationDate() ? okCLOSE : paysChargesOnly() ? okREPLEDGE : okREPAY;
    }
    setServiceEvent(kind_);
    note_ = operation_->getValue(Op::oOP_INFO).toText();
    skipOpSumParam_ = true;
    sum_ = opSums_.getTotal();
}

// ---- the debt and the split -----------------------------------------------------------------------

void OperationPayment::recalcDebt() {
    if (!contract_ || !operation_) return;
    operation_->setValue(Op::oNON_CALC_DAYS, nonCalcDays());
    // Nothing the debt depends on changes in the dialog but the day and the days left out: the same
    // pair gives the same debt.
    const std::pair<int, int> key{opDate_.dayNumber(), nonCalcDays()};
    if (debtKey_ && *debtKey_ == key) return;
    if (!calc_) {
        calc_ = std::make_unique<PercCalc>(contract_.get(), operation_.get());
        // Shown, not yet saved: the checkpoints this run finds missing are stored by the save's own
        // run under the contract's lock, in the save's commit, not by a commit of their own now.
        calc_->storeCheckpoints(PercCalc::Checkpoints::NotStored);
    }
    debt_ = calc_->getDebt(opDate_, false, false);
    debtKey_ = key;
}

bool OperationPayment::isPayment() const {
    return kind_ != okINCREASE;
}

bool OperationPayment::paysChargesOnly() const {
    const qint64 charges = chargesOwed(debt_);
    if (isNew()) return sum_ == charges && sum_ != 0;
    return opSums_.getTotal() == charges;
}

void OperationPayment::fillChargesSum() {
    if (kind_ == okREPLEDGE) sum_ = chargesOwed(debt_);
}

bool OperationPayment::isClosedOnOperationDate() const {
    const Variant closed = contract_->getContractValue(Contract::cCONTRACT_CLOSE);
    return !closed.isEmpty() && closed.toDateTime().datePart() == opDate_;
}

void OperationPayment::setKind(OperationKind kind) {
    if (moneyFixed()) return;
    kind_ = kind;
    recalcDebt();
    note_.clear();
    if (kind == okCLOSE) note_ = texts("opVid2");
    if (kind == okINCREASE) note_ = texts("opVid3");
    setServiceEvent(documentKind());
    if (kind == okREPLEDGE) {
        fillChargesSum();
    } else {
        sum_ = 0;
    }
    splitSum();
    afterSplit();
}

void OperationPayment::setSum(double value) {
    if (moneyFixed()) return;
    try {
        sum_ = std::llabs(Money100::toHundredths(std::fabs(value)));
    } catch (...) {
        sum_ = 0;
        splitSum();
        throw;
    }
    if (!isPayment() && increasePastRange(debt_, sum_)) {
        sum_ = 0;
        splitSum();
        throw OperationFieldError(OperationFieldError::fSum, texts("increaseRange"));
    }
    splitSum();
    afterSplit();
}

// The kind follows the sum: a sum of exactly the charges is a re-pledge, any other a repayment.
void OperationPayment::afterSplit() {
    if (phase_ == EditorPhase::Loading) return;
    if (kind_ == okREPLEDGE && !paysChargesOnly())
        kind_ = okREPAY;
    else if (kind_ == okREPAY && paysChargesOnly())
        kind_ = okREPLEDGE;
}

void OperationPayment::splitSum() {
    if (phase_ == EditorPhase::Loading || !contract_) return;
    if (kind_ == okCLOSE) sum_ = debt_.getTotal();
    qint64 rest = sum_;
    if (skipOpSumParam_) {
        skipOpSumParam_ = false;
    } else if (services_) {
        // Within a date change the rows are priced once, after the days of use are given too.
        // A closing that pays money back takes nothing in: the services price it as nought.
        services_->setOpSum(units(std::max<qint64>(sum_, 0)), !deferReprice_);
        repricePending_ = deferReprice_;
    }
    if (isPayment() && rest >= debt_.getTotal()) {
        // The whole debt closes the contract: each charge is taken as owed, and one paid ahead (below
        // zero) is counted against what the client pays; the rest repays the principal.
        opSums_.penalty = debt_.penalty;
        opSums_.perc = debt_.perc;
        opSums_.storage = debt_.storage;
        opSums_.base = static_cast<int>(rest - (qint64(debt_.penalty) + debt_.perc + debt_.storage));
    } else if (isPayment()) {
        // A charge paid ahead takes nothing: it stays for the later accruals to fill.
        const auto take = [&rest](int debt) {
            const qint64 part = std::min<qint64>(rest, std::max(debt, 0));
            rest -= part;
            return static_cast<int>(part);
        };
        opSums_.penalty = take(debt_.penalty);
        opSums_.perc = take(debt_.perc);
        opSums_.storage = take(debt_.storage);
        opSums_.base = static_cast<int>(rest);
    } else {
        opSums_ = DebtSums();
        opSums_.base = static_cast<int>(-sum_);
    }
    setServiceEvent(documentKind());
}

OperationKind OperationPayment::documentKind() const {
    return debt_.getTotal() == opSums_.getTotal() && kind_ != okINCREASE ? okCLOSE : kind_;
}

DebtLabels OperationPayment::labels() const {
    // A credit that covers the whole debt: the debts as owed, a charge paid ahead and the total named as
    // credits; the notice says who ends the contract and how.
    if (creditCoversDebt() && kind_ != okCLOSE)
        return DebtLabels{.base = owedText(debt_.base),
                          .storage = owedText(debt_.storage),
                          .perc = owedText(debt_.perc),
                          .penalty = owedText(debt_.penalty),
                          .total = owedText(debt_.getTotal()),
                          .creditNotice = creditRefusal()};
    // A sum past the whole debt splits into no debt left: the debts stand as owed, the total shows the sum
    // against the whole debt (below zero by the excess), and the words say why the sum will be refused.
    if (isPayment() && sum_ > debt_.getTotal())
        return DebtLabels{
            .base = owedText(debt_.base),
            .storage = owedText(debt_.storage),
            .perc = owedText(debt_.perc),
            .penalty = owedText(debt_.penalty),
            .total =
                hundredthsText(debt_.getTotal() - sum_) + QStringLiteral(" (-") + hundredthsText(sum_) + u')',
            .overpaid = true,
            .overpayment = texts("overpayment").arg(Money100::toStr(units(debt_.getTotal()), 2))};
    const QChar sign = kind_ == okINCREASE ? u'+' : u'-';
    DebtLabels labels{label(debt_.base, opSums_.base, sign), label(debt_.storage, opSums_.storage, sign),
                      label(debt_.perc, opSums_.perc, sign), label(debt_.penalty, opSums_.penalty, sign),
                      label(debt_.getTotal(), opSums_.getTotal(), sign)};
    if (const qint64 back = moneyBack(); back > 0)
        labels.total = QStringLiteral("0 (") + texts("moneyBack") + u' ' + hundredthsText(back) + u')';
    labels.creditNotice = creditRefusal();
    return labels;
}

QString OperationPayment::creditRefusal() const {
    const bool manager = TolvMain::VuxSecur::isMaster();
    // A stored operation is the manager's to change: the cashier only looks at it.
    if (creditCoversDebt() && (manager || isNew())) {
        if (!manager) return texts("creditCoversDebt");
        if (kind_ == okCLOSE && sum_ == debt_.getTotal()) return QString();
        const DebtSums owed{.base = debt_.base,
                            .perc = std::max(debt_.perc, 0),
                            .penalty = std::max(debt_.penalty, 0),
                            .storage = std::max(debt_.storage, 0)};
        const qint64 excess = -qint64(debt_.getTotal());
        QString words = texts("creditCoversDebtManager")
                            .arg(Money100::toStr(units(creditCounted(debt_)), 2),
                                 Money100::toStr(units(owed.getTotal()), 2));
        if (excess > 0) words += u' ' + texts("creditExcess").arg(Money100::toStr(units(excess), 2));
        return words;
    }
    // The server cannot tell a credit from one made up: the closing that counts one is the manager's.
    if (closingForManager())
        return texts("creditForManager").arg(Money100::toStr(units(creditCounted(opSums_)), 2));
    return QString();
}

bool OperationPayment::closingForManager() const {
    return isNew() && isPayment() && creditCounted(opSums_) > 0 && !TolvMain::VuxSecur::isMaster();
}

qint64 OperationPayment::moneyBack() const {
    return isPayment() ? moneyBackOf(opSums_) : 0;
}

bool OperationPayment::creditCoversDebt() const {
    return isPayment() && creditCounted(opSums_) > 0 && debt_.getTotal() <= 0;
}

TolvMain::ExpenseOrderDraft OperationPayment::moneyBackOrder() const {
    const int client = contract_->getContractValue(Contract::cCLIENT_ID).toInt();
    const Variant branch = contract_->getContractValue(Contract::cFILIAL_ID);
    return {.date = opDate_,
            .branchId = branch.isEmpty() ? 0 : branch.toInt(),
            .sum = moneyBack(),
            .recipient = clientName(),
            .identification = isImport() ? QString() : TClients::IdentityById(client),
            .foundation = texts("moneyBackFoundation").arg(contractNumber().trimmed())};
}

// The services' prices and the operation's parts; a list closed by the commit reads as no rows.
qint64 OperationPayment::operationTotal() const {
    const bool rows = services_ && services_->rows().active();
    return (rows ? services_->getTotal(true) : 0) + qint64(opSums_.getTotal());
}

QString OperationPayment::operationTotalCaption() const {
    return texts(operationTotal() >= 0 ? "IDS_17" : "IDS_16");
}

QString OperationPayment::operationTotalValue() const {
    return Money100::toStr(units(std::llabs(operationTotal())), 2);
}

// ---- date -----------------------------------------------------------------------------------------

void OperationPayment::setDate(DateTime date) {
    if (moneyFixed()) return;
    opDate_ = date.dayNumber() != 0 ? date.datePart() : DateTime();
    dateChanged();
}

void OperationPayment::setIncludeCurDay(bool on) {
    if (moneyFixed()) return;
    includeCurDay_ = on;
    dateChanged();
}

// Days of use the services price by: to the day the calculation counts to, that is the operation date
// less the day left out when the current day is not counted.
int OperationPayment::penaltyDaysCur() const {
    const DateTime counted = opDate_.addDays(-nonCalcDays());
    return counted.dayNumber() -
           contract_->getContractValue(Contract::cCONTRACT_DATE).toDateTime().dayNumber() + 1;
}

void OperationPayment::dateChanged() {
    if (phase_ == EditorPhase::Loading || !contract_) return;
    recalcDebt();
    fillChargesSum();
    repricePending_ = false;
    {
        const QScopedValueRollback defer(deferReprice_, true);
        splitSum();
    }
    afterSplit();
    const DateTime counted = opDate_.addDays(-nonCalcDays());
    if (services_) {
        const Variant stored = operation_->getValue(Op::oOP_DATE);
        const bool reprice = stored.isEmpty() || stored.toDateTime().datePart() != counted ||
                             operation_->getValue(Op::oOP_ID).isEmpty() ||
                             operation_->getValue(Op::oOP_ID).toInt() == -1;
        services_->setPenaltyDaysCur(penaltyDaysCur(), reprice || repricePending_);
    }
    repricePending_ = false;
    operation_->setValue(Op::oOP_DATE, counted);
}

// ---- services -------------------------------------------------------------------------------------

void OperationPayment::setServiceEvent(OperationKind kind, bool renew) {
    quint8 event = astOP_PAY;
    switch (kind) {
        case okREPAY:
        case okREPLEDGE:
            event = astOP_PAY;
            break;
        case okCLOSE:
            event = astCLOSE;
            break;
        case okINCREASE:
            event = astOP_INC;
            break;
    }
    if (!renew && services_ && services_->getEvent() == event) return;
    requireTransaction();
    // A new operation's rows wait in memory for the save, which writes each once, priced and owned.
    auto fresh = std::make_unique<NewOperationService>(event, opId_, opDate_, trn_.get(), NewRows::Kept);
    const bool reprice = phase_ != EditorPhase::Loading && isNew();
    fresh->setOpSum(units(std::max<qint64>(opSums_.getTotal(), 0)), reprice);
    fresh->setContrSum(units(contract_->getDepositInt(Contract::dDEPOSIT_SUM)), reprice);
    fresh->setContrPrice(units(contract_->getDepositInt(Contract::dSUBJECT_PRICE)), reprice);
    fresh->setPenaltyDays(contract_->getDepositInt(Contract::dPENALTY_DAYS), reprice);
    fresh->setPenaltyDaysCur(penaltyDaysCur(), reprice);
    replaceServices(std::move(fresh));
}

// The window lets go of the old list before it goes, which deletes its rows under -1.
void OperationPayment::replaceServices(std::unique_ptr<NewOperationService> fresh) {
    servicesCash_.reset();
    std::unique_ptr<NewOperationService> old = std::move(services_);
    services_ = std::move(fresh);
    servicesCash_ = std::make_unique<ServicesCashType>(services_.get(), false);
    services_->onChange = [this] { servicesChanged(); };
    onServicesReplaced();
    old.reset();
}

void OperationPayment::servicesChanged() {
    if (detailCashMethod() && servicesCash_) servicesCash_->split();
    onServicesChanged();
}

bool OperationPayment::detailCashMethod() const {
    // Asked at every change of the services rows; the method of a day is read once.
    if (!cashMethod_ || cashMethod_->first != opDate_.dayNumber()) {
        cashMethod_ = std::pair(opDate_.dayNumber(),
                                WarrantCalculationManager::calculationMethod(opDate_, -1, database_));
    }
    return cashMethod_->second == CalculationMethod::Detail;
}

namespace {
qint64 priceTotal(ufb::RxMemWrapper* list) {
    if (!list || !list->getDataSet()->active()) return 0;
    return static_cast<qint64>(udb::sumField(*list->getDataSet(), QStringLiteral("PRICE")));
}
}  // namespace

OperationPayment::DocumentEvents OperationPayment::documentEvents(OperationKind kind) const {
    DocumentEvents events;
    const bool detail = detailCashMethod();
    const auto cash = [&](const char* added, const char* removed) {
        if (!detail) return;
        events.added << QString::fromLatin1(added);
        events.removed << QString::fromLatin1(removed);
    };
    switch (kind) {
        case okREPAY:
        case okREPLEDGE:
            events.removed << QStringLiteral("OP_INC") << QStringLiteral("CNTR_CLOSE")
                           << QStringLiteral("CNTR_CLOSE_GOLD");
            events.added << QStringLiteral("OP_PAY");
            cash("CB_WRECEIPT", "CB_WEXPENSE");
            break;
        case okCLOSE:
            events.removed << QStringLiteral("OP_INC") << QStringLiteral("OP_PAY");
            events.added << (TDepositTypes::scIsGold(contract_->getIdDepositeType())
                                 ? QStringLiteral("CNTR_CLOSE_GOLD")
                                 : QStringLiteral("CNTR_CLOSE"));
            cash("CB_WRECEIPT", "CB_WEXPENSE");
            break;
        case okINCREASE:
            events.removed << QStringLiteral("OP_PAY") << QStringLiteral("CNTR_CLOSE")
                           << QStringLiteral("CNTR_CLOSE_GOLD");
            events.added << QStringLiteral("OP_INC");
            cash("CB_WEXPENSE", "CB_WRECEIPT");
            break;
    }
    return events;
}

int OperationPayment::automaticOrderId(int opId, const QString& code) {
    WarrantInfo order;
    if (!order.loadByOperation(opId, code, nullptr)) return -1;
    return order.GetField(WarrantInfo::wID).toInt();
}

bool OperationPayment::hasServiceReceipts() const {
    return servicesCash_ && priceTotal(servicesCash_->getReceipt()) > 0;
}

bool OperationPayment::hasServiceExpenses() const {
    return servicesCash_ && priceTotal(servicesCash_->getExpense()) < 0;
}

// ---- rights ---------------------------------------------------------------------------------------

bool OperationPayment::isImport() const {
    return contract_ && contract_->isImport();
}

bool OperationPayment::canIncrease() const {
    const bool allowed =
        TolvMain::VuxSecur::isMaster() ||
        udb::dbIniReadBool(QStringLiteral("PERMISSION"), QStringLiteral("CanAgentOpIncBaseSum"), true);
    return allowed && contract_->getDepositInt(Contract::dIS_USD_EXCHANGE) != 1;
}

namespace {
bool editAllowed(const Contract& contract, int opId, bool forced) {
    if (contract.getContractValue(Contract::cCONTRACT_STATE).toInt() != csOPENED) return false;
    if (!TolvMain::VuxSecur::isMaster()) return false;
    const int contractId = contract.getContractValue(Contract::cCONTRACT_ID).toInt();
    if (TPenaltyInActs::scIsContractInAct(contractId)) return false;
    if (!forced && PercCalcOperations(contractId, -1).getLastOpId() != opId) return false;
    return !contract.isImport();
}
}  // namespace

bool OperationPayment::canEdit() const {
    return editAllowed(*contract_, opId_, forcedEdit());
}

bool OperationPayment::offersForcedEdit() const {
    return !forcedEdit() && !isNew() && editAllowed(*contract_, opId_, true) &&
           !editAllowed(*contract_, opId_, false);
}

bool OperationPayment::confirmForcedEdit() {
    if (!ui::askYesNo(texts("IDS_26"), QString(), ui::MsgType::Warning)) return false;
    mode_ = EditorMode::ForcedEdit;
    return true;
}

// ---- texts of the contract ------------------------------------------------------------------------

QString OperationPayment::contractNumber() const {
    return contract_ ? contract_->getContractValue(Contract::cCONTRACT_NUM).toText() : QString();
}

QString OperationPayment::clientName() const {
    if (isImport()) return contract_->getImportValue(Contract::iCLIENT_NAME).toText();
    return TClients::NameById(contract_->getContractValue(Contract::cCLIENT_ID).toInt());
}

QString OperationPayment::agentName() const {
    if (isImport()) return contract_->getImportValue(Contract::iAGENT_NAME).toText();
    return TAgents::agentLoginById(contract_->getContractValue(Contract::cAGENT_ID).toInt());
}

// ---- validation -----------------------------------------------------------------------------------

void OperationPayment::validate() const {
    using F = OperationFieldError;
    if (contractNumber().trimmed().isEmpty()) throw F(F::fNumber, texts("IDS_2"));
    if (opDate_.dayNumber() == 0) throw F(F::fDate, texts("IDS_3"));
    const Variant client = contract_->getContractValue(Contract::cCLIENT_ID);
    if (client.isEmpty() || client.toInt() == -1) throw F(F::fClient, texts("IDS_4"));
    // A credit decides who saves the operation and how: a cashier's closing counting one is the manager's,
    // and where the credit leaves nothing owed only the manager's closing, which pays the excess back,
    // ends the contract.
    if (const QString why = creditRefusal(); !why.isEmpty()) throw F(F::fSum, why);
    const bool creditCloses = creditCoversDebt();
    if (sum_ == 0 && !creditCloses) throw F(F::fSum, texts("IDS_5"));
    if (!isPayment() && increasePastRange(debt_, sum_)) throw F(F::fSum, texts("increaseRange"));
    const DateTime contractDate = contract_->getContractValue(Contract::cCONTRACT_DATE).toDateTime();
    if (contractDate.dayNumber() != 0 && opDate_ < contractDate.datePart())
        throw F(F::fDate, texts("beforeContract"));
    const int contractId = contract_->getContractValue(Contract::cCONTRACT_ID).toInt();
    const DateTime last = PercCalcOperations::scLastOpDate(contractId, opId_);
    if (!forcedEdit() && last.dayNumber() != 0 && opDate_ < last.datePart()) {
        throw F(F::fDate, texts("IDS_18"));
    }
    // A payment past the whole debt would close the contract owing the client money no document shows.
    if (isPayment() && sum_ > debt_.getTotal())
        throw F(F::fSum, texts("overpayment").arg(Money100::toStr(units(debt_.getTotal()), 2)));
}

// ---- save -----------------------------------------------------------------------------------------

OperationPayment::SaveResult OperationPayment::save() {
    if (isSaved()) return SaveResult::Saved;
    validate();
    const bool close = isPayment() && opSums_.getTotal() >= debt_.getTotal();
    if (close && !ui::askYesNo(texts("IDS_10"))) return SaveResult::NotWritten;
    // A stored operation changes only by a manager's hand.
    if (!isNew() && !TolvMain::VuxSecur::isMaster()) return SaveResult::NotWritten;
    // The register's date may be asked about: before anything is written. A receipt already printed
    // is never printed again.
    const bool fiscal = !printed_ && receiptDue();

    requireTransaction();
    const bool servicesExisted = services_ != nullptr;
    const AddServices::Snapshot servicesBefore = services_ ? services_->snapshot() : AddServices::Snapshot{};
    const SaveResult result = writeAtSavepoint<SaveResult>(
        trn_.get(), phase_, [&] { return write(close, fiscal); },
        // The dialog's services rows stand unless the transaction went back whole.
        [&](Savepoint& point) {
            const bool ended = !trn_->inTransaction();
            const bool toThePoint = point.rollback();
            undo(servicesBefore, servicesExisted && (toThePoint || ended));
        },
        [&](std::exception_ptr error) -> SaveResult {
            try {
                std::rethrow_exception(error);
            } catch (const ContractChanged& e) {
                // A printed receipt fixed the split with its sums: the fresh debt would split them
                // otherwise, so the payment it names cannot be stored at all.
                if (printed_) {
                    ui::showWarning(texts("receiptContractChanged"));
                    return SaveResult::NotWritten;
                }
                reloadContract();
                ui::showWarning(e.message());
                return SaveResult::NotWritten;
            } catch (const ContractBusy& e) {
                // Nothing is known changed yet: the input stays for the next OK.
                ui::showWarning(e.message());
                return SaveResult::NotWritten;
            }
        });
    if (result == SaveResult::NotWritten) return result;
    savedOpId_ = operation_->getValue(Op::oOP_ID).toInt();
    rememberKind(kind_);
    return result;
}

bool OperationPayment::servicesCharged() const {
    if (!services_) return false;
    data::Dataset& rows = *services_->getDataSet();
    if (!rows.active()) return false;
    data::ControlsDisabled off(rows);
    const data::Bookmark mark = rows.bookmark();
    bool charged = false;
    for (rows.first(); !rows.eof() && !charged; rows.next())
        charged = rows.fieldByName(QStringLiteral("PRICE")).asInteger() != 0;
    if (rows.bookmarkValid(mark)) rows.gotoBookmark(mark);
    return charged;
}

bool OperationPayment::receiptDue() {
    // A closing whose credit covers the debt takes nothing in: without a service charged there is nothing
    // to print, and the register's date is not asked about. A charged service is money in under either
    // method, whether or not the day's orders split the services by sign.
    const bool somethingIn = !isPayment() || paidInParts(opSums_).getTotal() > 0 || servicesCharged();
    return isNew() && somethingIn && fiscalRegister_ &&
           utl::SettingsFile::readBool(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("FRisEnabled"),
                                       false) &&
           fiscalRegister_->examCheckDate(opDate_);
}

void OperationPayment::leave() {
    if (moneyFixed()) tellReceiptWithoutSave(*printed_, texts("receiptStands"));
}

std::unique_ptr<Contract> OperationPayment::checkContractUnchanged() {
    const int contractId = contract_->getContractValue(Contract::cCONTRACT_ID).toInt();
    // The rows the split was computed from serve as they are while they stand unchanged; only a contract
    // changed since the opening is loaded again.
    std::unique_ptr<Contract> stored;
    if (!lockContractRowAsHeld(*trn_, *contract_, texts("contractChanged")) ||
        !contract_->termsStoredAsHeld(trn_.get()))
        stored = std::make_unique<Contract>(contractId, trn_.get());
    const Contract& current = stored ? *stored : *contract_;
    PercCalc::scClearCache(contractId);
    // The operations read again: as the split's run read them, its debt stands and what it found
    // missing commits with the payment; otherwise the debt is computed again. The rows read stand still
    // under the lock.
    std::optional<DebtSums> confirmed;
    if (!stored && calc_) confirmed = calc_->confirmLastRun(opDate_, trn_.get());
    const DebtSums now = confirmed ? *confirmed : [&] {
        PercCalc calc(&current, operation_.get());
        calc.storeCheckpoints(PercCalc::Checkpoints::InTransaction, trn_.get());
        return calc.getDebt(opDate_, false, false);
    }();
    const auto same = [&](int column) {
        const Variant a = current.getContractValue(column);
        const Variant b = contract_->getContractValue(column);
        return a.isEmpty() == b.isEmpty() && (a.isEmpty() || a == b);
    };
    if (now.base != debt_.base || now.storage != debt_.storage || now.perc != debt_.perc ||
        now.penalty != debt_.penalty || !same(Contract::cCONTRACT_STATE) || !same(Contract::cCONTRACT_CLOSE))
        throw ContractChanged(texts("contractChanged"));
    return stored;
}

void OperationPayment::reloadContract() {
    const int contractId = contract_->getContractValue(Contract::cCONTRACT_ID).toInt();
    calc_.reset();
    loadContract(contractId);
    PercCalc::scClearCache(contractId);
    debtKey_.reset();
    dateChanged();
}

OperationPayment::SaveResult OperationPayment::write(bool close, bool receiptDue) {
    const int contractId = contract_->getContractValue(Contract::cCONTRACT_ID).toInt();
    const std::unique_ptr<Contract> reloaded = checkContractUnchanged();
    Contract* locked = reloaded ? reloaded.get() : contract_.get();
    operation_->setValue(Op::oDEPOSIT_ID, contractId);
    operation_->setValue(Op::oOP_SUM, opSums_.base);
    operation_->setValue(Op::oOP_STORAGE_SUM, opSums_.storage);
    operation_->setValue(Op::oOP_PERC_SUM, opSums_.perc);
    operation_->setValue(Op::oOP_PENALTY_SUM, opSums_.penalty);
    operation_->setValue(Op::oOP_INFO, note_);
    operation_->setValue(Op::oOP_DATE, opDate_);
    operation_->setValue(Op::oNON_CALC_DAYS, nonCalcDays());
    if (services_) services_->setDate(opDate_);
    operation_->setTransaction(trn_.get());

    if (isNew()) {
        operation_->setValue(Op::oOP_ID, Variant::null());
        operations_->insertOperation(*operation_, services_.get(), locked, close);
    } else {
        operation_->setValue(Op::oOP_ID, opId_);
        operations_->updateOperation(*operation_, services_.get());
    }
    if (close) contracts_->closeContract(contractId, opDate_, trn_.get(), services_.get());
    // The rests of the operations after a changed one are computed again: dropped in the same commit.
    if (forcedEdit()) PercCalcOperations::scClearOperationDebts(contractId, trn_.get());

    beforeReceipt();
    std::optional<OpenReceipt> receipt;
    KassRegister::FiscalRegister::ServiceLines lines;
    if (receiptDue) {
        // The rows as stored under the operation now, read afresh.
        services_->close();
        services_->open();
        lines = serviceReceiptLines(services_->rows());
    }
    // The receipt holds the money that came in: a charge paid ahead comes off the other lines. A closing
    // whose credit covers the debt takes nothing in: with no service either, there is nothing to print.
    const DebtSums paid = paidInParts(opSums_);
    if (receiptDue && (!isPayment() || paid.getTotal() > 0 || !lines.empty())) {
        const QString number = contractNumber().trimmed();
        receipt.emplace(*fiscalRegister_);
        // From the moment the receipt may be closed the dialog keeps it, whatever fails after.
        const auto keep = qScopeGuard([&] {
            if (receipt->printed())
                printed_ = PrintedReceipt{.sum = receiptSum(isPayment() ? paid.getTotal() : -sum_, lines),
                                          .number = number};
        });
        const bool printed =
            isPayment() ? fiscalRegister_->printPaymentCheck(number, paid.base, paid.storage, paid.perc,
                                                             paid.penalty, lines)
                        : fiscalRegister_->printCreditIncreaseCheck(number, static_cast<qint32>(sum_), lines);
        if (!printed) return SaveResult::NotWritten;
        receipt->close();
    }
    trn_->setCommitProbe(inDoubtProbe());
    commitAfterReceipt(*trn_, printed_.has_value(), texts("receiptWithoutPayment"));
    PercCalc::scClearCache(contractId);
    return SaveResult::Saved;
}

fb::CommitProbe OperationPayment::inDoubtProbe() const {
    const QString number = contractNumber().trimmed();
    // A stored operation changed: nothing the look could tell it by; the user looks at the contract.
    if (!isNew()) return {texts("inDoubtChange").arg(number), {}};
    static const char* const kinds[] = {"opVid0", "opVid1", "opVid2", "opVid3"};
    const qint64 money = kind_ == okINCREASE ? sum_ : opSums_.getTotal();
    return storedRowProbe(
        texts("inDoubt").arg(texts(kinds[kind_]), Money100::toStr(units(std::llabs(money)), 2), number),
        QStringLiteral("PENALTY_OPERATIONS"), QStringLiteral("OP_ID"),
        operation_->getValue(Op::oOP_ID).toInt());
}

// The records in memory put back as they were before the save. With the transaction back only to the
// point, the dialog's services rows stand and take their values back; otherwise a fresh list.
void OperationPayment::undo(const AddServices::Snapshot& services, bool servicesKept) {
    operation_->setTransaction(nullptr);
    operation_->setValue(Op::oOP_ID, opId_);
    operation_->setValue(Op::oOP_DATE, opDate_.addDays(-nonCalcDays()));
    PercCalc::scClearCache(contract_->getContractValue(Contract::cCONTRACT_ID).toInt());
    debtKey_.reset();
    requireTransaction();
    if (services_ && servicesKept) {
        services_->restore(services);
        if (servicesCash_) servicesCash_->split();
    } else {
        setServiceEvent(documentKind(), true);
    }
}

}  // namespace TolvLogic
