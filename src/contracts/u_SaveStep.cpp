#include "u_SaveStep.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtGlobal>
#include <algorithm>
#include <optional>

#include "PenaltyContracts.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "kv_fiscalRegister.h"
#include "platform/core/Formats.h"
#include "platform/core/Variant.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Wait.h"
#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "u_PreparedReads.h"

namespace TolvLogic {

namespace {
// One dialog saves at a time in its transaction: one name serves every save.
const QString kName = QStringLiteral("DIALOG_SAVE");

const kvtr::Text kTexts[] = {
    {"SaveStep.contractBusy",
     u"Договор сейчас сохраняется на другом рабочем месте. Ничего не записано: повторите через несколько "
     u"секунд.",
     u"Договір зараз зберігається на іншому робочому місці. Нічого не записано: повторіть за кілька "
     u"секунд."},
    {"SaveStep.dayBusy",
     u"Кассу за %1 сейчас записывает другое рабочее место или программа, не завершившая запись. Ничего не "
     u"записано: повторите позже.",
     u"Касу за %1 зараз записує інше робоче місце або програма, що не завершила запис. Нічого не записано: "
     u"повторіть пізніше."},
    // The prepared transaction by the number gfix -list shows, which its owner ends (the README says how).
    {"SaveStep.dayInLimbo",
     u"Кассу за %1 держит незавершённая транзакция %2 прежнего подключения: её подготовили к записи, но не "
     u"записали и не отменили. Ничего не записано. Освободить кассу может владелец базы данных, завершив "
     u"транзакцию %2 (gfix -list); до тех пор в неё не пишет никто.",
     u"Касу за %1 тримає незавершена транзакція %2 попереднього підключення: її підготували до запису, але "
     u"не "
     u"записали й не скасували. Нічого не записано. Звільнити касу може власник бази даних, завершивши "
     u"транзакцію %2 (gfix -list); доти до неї не пише ніхто."},
    {"SaveStep.rowInLimbo",
     u"Запись держит незавершённая транзакция %1 прежнего подключения: её подготовили к записи, но не "
     u"записали и не отменили. Ничего не записано. Освободить запись может владелец базы данных, завершив "
     u"транзакцию %1 (gfix -list).",
     u"Запис тримає незавершена транзакція %1 попереднього підключення: її підготували до запису, але не "
     u"записали й не скасували. Нічого не записано. Звільнити запис може власник бази даних, завершивши "
     u"транзакцію %1 (gfix -list)."},
    // A receipt printed for a save whose commit the connection's end met: the save may be stored.
    {"SaveStep.receiptInDoubt",
     u"Фискальный чек на сумму %1 по договору %2 напечатан. Записано ли то, что он оплачивает, программа "
     u"скажет после обновления данных (F5).",
     u"Фіскальний чек на суму %1 за договором %2 надруковано. Чи записано те, що він оплачує, програма "
     u"скаже після оновлення даних (F5)."},
    {"SaveStep.dayWait",
     u"Кассу за %1 сейчас записывает другое рабочее место: ожидание его записи (не дольше %2 с)…",
     u"Касу за %1 зараз записує інше робоче місце: очікування його запису (не довше %2 с)…"},
};

int dayLockWaitMs = 10000;

// Hundredths with two decimals and a point, as a receipt prints them.
QString moneyText(qint64 hundredths) {
    const qint64 whole = hundredths / 100;
    const qint64 cents = hundredths % 100;
    return QStringLiteral("%1%2.%3")
        .arg(hundredths < 0 ? QStringLiteral("-") : QString())
        .arg(whole < 0 ? -whole : whole)
        .arg(cents < 0 ? -cents : cents, 2, 10, QLatin1Char('0'));
}
}  // namespace

Savepoint::Savepoint(fb::Transaction* transaction) : transaction_(transaction) {
    udb::execSql(QStringLiteral("savepoint ") + kName, transaction_);
}

Savepoint::~Savepoint() {
    if (done_) return;
    try {
        rollback();
    } catch (const std::exception& e) {
        qWarning("The save could not be undone: %s", e.what());
    }
}

std::unique_ptr<fb::Transaction> dialogTransaction(fb::Database* database) {
    auto transaction = udb::createTransaction(database);
    transaction->setDefaultAction(fb::TransactionAction::Rollback);
    return transaction;
}

void rollbackUnsaved(fb::Transaction* transaction) noexcept {
    try {
        if (transaction && transaction->inTransaction()) transaction->rollback();
    } catch (const core::Exception&) {
        // Nothing to report: see the declaration.
    }
}

bool Savepoint::rollback() {
    done_ = true;
    if (!transaction_->inTransaction()) return false;
    try {
        udb::execSql(QStringLiteral("rollback to savepoint ") + kName, transaction_);
        return true;
    } catch (const core::Exception&) {
        // A transaction that cannot go back to its point goes back whole.
        if (transaction_->inTransaction()) transaction_->rollback();
        return false;
    }
}

OpenReceipt::OpenReceipt(KassRegister::FiscalRegister& fiscalRegister) : register_(fiscalRegister) {
    register_.forgetReceiptStage();
}

bool OpenReceipt::printed() const {
    return closed_ || register_.receiptMayBeClosed();
}

OpenReceipt::~OpenReceipt() {
    // A receipt that may have closed is never cancelled: the cancel could hit the next one or fail.
    if (printed()) return;
    try {
        register_.cancelCheck();
    } catch (const std::exception& e) {
        qWarning("The open receipt could not be cancelled: %s", e.what());
    }
}

std::vector<std::pair<QString, QString>> saveStepTexts(int language) {
    return kvtr::textsIn(kTexts, language);
}

qint64 receiptSum(qint64 goods, const KassRegister::FiscalRegister::ServiceLines& services) {
    qint64 total = goods;
    for (const auto& [key, line] : services) total += line.sum;
    return total < 0 ? -total : total;
}

void commitAfterReceipt(fb::Transaction& transaction, bool receiptClosed, const QString& receiptWithoutSave) {
    try {
        transaction.commit();
    } catch (const core::Exception& e) {
        // A commit the connection's end met may have stored the save: it passes on as such, never told
        // as a save not stored.
        const auto* engine = dynamic_cast<const fb::Error*>(&e);
        if (!receiptClosed || (engine && engine->commitInDoubt())) throw;
        throw ReceiptWithoutSave(receiptWithoutSave + e.message());
    }
}

fb::CommitProbe storedRowProbe(const QString& what, const QString& table, const QString& keyColumn, int key) {
    const QString sql = QStringLiteral("select count(*) from %1 where %2 = :KEY").arg(table, keyColumn);
    return {what, [sql, key](fb::Transaction& look) {
                fb::Statement st(&look);
                st.setSql(sql);
                st.setParam(QStringLiteral("KEY"), key);
                st.execute();
                const bool stored = st.fetch() && st.value(0).toInt() > 0;
                st.close();
                return stored;
            }};
}

void tellReceiptWithoutSave(const PrintedReceipt& receipt, const QString& text) {
    // After a commit the connection's end met the save may be stored: the program finds out after the
    // reconnect, and the receipt is told without a word that nothing was saved.
    const fb::Database* db = TolvMain::getZarvelDb();
    const bool inDoubt = db && !db->commitsInDoubt().empty();
    const QString told = (inDoubt ? kvtr::textOf(kTexts, "SaveStep.", "receiptInDoubt") : text)
                             .arg(moneyText(receipt.sum), receipt.number);
    qWarning("%s", qUtf8Printable(told));
    ui::showWarning(told);
}

namespace {

// Runs a lock of the contract's row: a row another workstation's open save holds raises ContractBusy.
template <class Lock>
auto lockUnlessBusy(Lock&& lock) {
    try {
        return lock();
    } catch (const fb::Error& e) {
        // Read committed, the lock meets only a save still open elsewhere: what it will store is not
        // known yet.
        if (e.heldByAnother()) throw ContractBusy(kvtr::textOf(kTexts, "SaveStep.", "contractBusy"));
        if (e.heldInLimbo())
            throw ContractBusy(kvtr::textOf(kTexts, "SaveStep.", "rowInLimbo").arg(e.limboTransaction()));
        throw;
    }
}

}  // namespace

bool isBusy(const fb::Error& e) {
    // A duplicate value "visible to active transactions": a key of a row another transaction has not
    // committed yet.
    return e.heldByAnother() || e.hasGdsCode(fb::gds::UniqueKey) || e.hasGdsCode(fb::gds::DuplicateValue);
}

void setDayLockWait(int milliseconds) {
    dayLockWaitMs = milliseconds;
}

int dayLockWait() {
    return dayLockWaitMs;
}

void retryWhileBusy(const std::function<bool()>& attempt, const QString& busyText, const QString& waitText,
                    const QString& limboText) {
    // The deadline counts the attempts' own time: through a server each takes a round trip or more.
    QElapsedTimer clock;
    clock.start();
    std::optional<ui::ShownWait> shown;
    // The pauses grow a little, so that a long wait does not keep the server busy with attempts, but stay
    // short: a day's saves follow one another within moments, and each pause past the other's end is lost.
    for (int pause = 5;; pause = std::min(pause * 2, 20)) {
        try {
            if (attempt()) return;
        } catch (const fb::Error& e) {
            // A transaction in limbo ends only by its owner's hand: no wait frees what it holds.
            if (e.heldInLimbo())
                throw ContractBusy(
                    (limboText.isEmpty() ? kvtr::textOf(kTexts, "SaveStep.", "rowInLimbo") : limboText)
                        .arg(e.limboTransaction()));
            if (!isBusy(e)) throw;
        }
        const qint64 left = dayLockWaitMs - clock.elapsed();
        if (left <= 0) throw ContractBusy(busyText);
        if (!shown) shown.emplace(waitText);
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(pause, left)));
    }
}

void retryWhileDayBusy(const std::function<bool()>& attempt, core::DateTime date) {
    const QString day = core::dateToStr(date);
    retryWhileBusy(attempt, kvtr::textOf(kTexts, "SaveStep.", "dayBusy").arg(day),
                   kvtr::textOf(kTexts, "SaveStep.", "dayWait").arg(day).arg((dayLockWaitMs + 999) / 1000),
                   kvtr::textOf(kTexts, "SaveStep.", "dayInLimbo").arg(day));
}

void takeCashDays(fb::Transaction& transaction, const BranchKey& branch, std::vector<core::DateTime> dates) {
    for (core::DateTime& date : dates) date = date.datePart();
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    for (const core::DateTime date : dates) {
        if (date.dayNumber() == 0) continue;
        retryWhileDayBusy(
            [&] {
                // The values as parameters: one prepared statement serves every save of the connection.
                fb::Statement take(&transaction);
                take.setSql(QStringLiteral("execute procedure AGENT_TAKE_CASH_DAY(:BRANCH, :DAY)"));
                take.setParam(QStringLiteral("BRANCH"), branch.param());
                take.setParam(QStringLiteral("DAY"), date);
                take.execute();
                return true;
            },
            date);
    }
}

void lockContractRow(fb::Transaction& transaction, int contractId, const QString& changedText) {
    lockUnlessBusy([&] {
        // The id as a parameter: one prepared statement serves every save of the connection.
        fb::Statement lock(&transaction);
        lock.setSql(
            QStringLiteral("select CONTRACT_ID from PENALTY_CONTRACTS where CONTRACT_ID = :ID with lock"));
        lock.setParam(QStringLiteral("ID"), contractId);
        lock.execute();
        if (!lock.fetch()) throw ContractChanged(changedText);
    });
}

bool lockContractRowAsHeld(fb::Transaction& transaction, const TPenaltyContractInfo& contract,
                           const QString& changedText) {
    return lockUnlessBusy([&] {
        PreparedReads::Use lock(
            QStringLiteral("select * from PENALTY_CONTRACTS where CONTRACT_ID = :CONTRACT_ID with lock"),
            &transaction);
        lock->setParam(QStringLiteral("CONTRACT_ID"),
                       contract.getContractValue(TPenaltyContractInfo::cCONTRACT_ID));
        lock->open();
        if (lock->eof()) throw ContractChanged(changedText);
        return contract.holdsHead(*lock);
    });
}

}  // namespace TolvLogic
