#include "WarrantSave.h"

#include "u_NumberColumns.h"

#include "PenaltyWarrants.h"
#include "WarrantShares.h"
#include "kv_FbQueryGod.h"
#include "kv_Money100.h"
#include "kv_Translator.h"
#include "kv_UnitOfWork.h"
#include "platform/core/Formats.h"
#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"
#include "u_SaveStep.h"
#include "u_filials.h"

namespace TolvLogic {

using core::Variant;

namespace {

const kvtr::Text kWarrantSaveTexts[] = {
    {"WarrantSave.changedElsewhere",
     u"Ордер изменён или удалён на другом рабочем месте после открытия. Ничего не записано: закройте окно и "
     u"откройте ордер снова.",
     u"Ордер змінено або вилучено на іншому робочому місці після відкриття. Нічого не записано: закрийте "
     u"вікно та відкрийте ордер знову."},
    {"WarrantSave.numberTaken",
     u"Номер %1 выдан другому ордеру на другом рабочем месте. Ничего не записано: предложен номер %2.",
     u"Номер %1 видано іншому ордеру на іншому робочому місці. Нічого не записано: запропоновано номер %2."},
    // An order's save the connection's end left in doubt, as the words of the end and of the look after the
    // reconnect name it: number, sum, day.
    {"WarrantSave.inDoubtReceipt", u"приходный кассовый ордер № %1 на сумму %2 за %3",
     u"прибутковий касовий ордер № %1 на суму %2 за %3"},
    {"WarrantSave.inDoubtExpense", u"расходный кассовый ордер № %1 на сумму %2 за %3",
     u"видатковий касовий ордер № %1 на суму %2 за %3"},
    {"WarrantSave.inDoubtChange", u"изменение кассового ордера № %1 за %2",
     u"зміна касового ордера № %1 за %2"},
    {"WarrantSave.busy",
     u"Ордер или счётчик номеров сейчас сохраняется на другом рабочем месте. Ничего не записано: повторите "
     u"через несколько секунд.",
     u"Ордер або лічильник номерів зараз зберігається на іншому робочому місці. Нічого не записано: "
     u"повторіть за кілька секунд."},
};

QString warrantSaveText(const char* id) {
    return kvtr::textOf(kWarrantSaveTexts, "WarrantSave.", id);
}

// The columns a correction may not find changed by another workstation: all but the key.
constexpr WarrantInfo::Column kWarrantComparedColumns[] = {WarrantInfo::wID_DIR_WARRANTES,
                                                           WarrantInfo::wID_FILIAL,
                                                           WarrantInfo::wNUMBER,
                                                           WarrantInfo::wW_DATE,
                                                           WarrantInfo::wW_TYPE,
                                                           WarrantInfo::wACCOUNT_NUMBER,
                                                           WarrantInfo::wW_SUM,
                                                           WarrantInfo::wOPERATION_SUBJECT,
                                                           WarrantInfo::wFOUNDATION,
                                                           WarrantInfo::wADDITION,
                                                           WarrantInfo::wIDENTIFICATION_DATA,
                                                           WarrantInfo::wMODIFY_DATE,
                                                           WarrantInfo::wID_OPERATION,
                                                           WarrantInfo::wID_CONTRACT,
                                                           WarrantInfo::wCREDIT_SUM,
                                                           WarrantInfo::wPERC_SUM,
                                                           WarrantInfo::wPENALTY,
                                                           WarrantInfo::wID_REGISTER,
                                                           WarrantInfo::wREAL_SUM,
                                                           WarrantInfo::wSTORAGE_SUM,
                                                           WarrantInfo::wID_SERVICE_EVENT};

std::vector<Variant> warrantColumns(const WarrantInfo& order) {
    std::vector<Variant> values;
    for (const WarrantInfo::Column c : kWarrantComparedColumns) values.push_back(order.GetField(c));
    return values;
}

bool sameWarrantValue(const Variant& a, const Variant& b) {
    return a.isEmpty() == b.isEmpty() && (a.isEmpty() || a == b);
}

int warrantCounter(CashOrderKind kind) {
    return kind == CashOrderKind::Receipt ? FilialInfo::fWNT_RECEIPT_NUM_AUTOINC
                                          : FilialInfo::fWNT_EXPENSE_NUM_AUTOINC;
}

QString warrantCounterColumn(CashOrderKind kind) {
    return kind == CashOrderKind::Receipt ? QStringLiteral("WNT_RECEIPT_NUM_AUTOINC")
                                          : QStringLiteral("WNT_EXPENSE_NUM_AUTOINC");
}

}  // namespace

WarrantSave::WarrantSave(const BranchKey& branch) : order_(std::make_unique<WarrantInfo>()), branch_(branch) {
    order_->SetField(WarrantInfo::wID, -1);
}

WarrantSave::~WarrantSave() = default;

bool WarrantSave::load(int id) {
    if (!order_->loadById(id, nullptr)) return false;
    editing_ = true;
    branch_ = BranchKey::of(order_->GetField(WarrantInfo::wID_FILIAL));
    read_ = warrantColumns(*order_);
    return true;
}

int WarrantSave::proposedNumber(CashOrderKind kind) {
    const int number =
        FilialInfo(FilialsDir::scNumberingFilialId(branch_)).getField(warrantCounter(kind)).toInt();
    proposed_[static_cast<int>(kind)] = number;
    return number;
}

void WarrantSave::fill(const WarrantInput& input) {
    WarrantInfo& w = *order_;
    w.SetField(WarrantInfo::wW_DATE, input.date);
    w.SetField(WarrantInfo::wNUMBER, input.number);
    w.SetField(WarrantInfo::wW_TYPE, static_cast<int>(input.kind));
    w.SetField(WarrantInfo::wW_SUM, input.sum);
    w.SetField(WarrantInfo::wACCOUNT_NUMBER, input.account);
    w.SetField(WarrantInfo::wOPERATION_SUBJECT, input.subject);
    w.SetField(WarrantInfo::wFOUNDATION, input.foundation);
    w.SetField(WarrantInfo::wADDITION, input.addition);
    w.SetField(WarrantInfo::wID_FILIAL, branch_.param());
    w.SetField(WarrantInfo::wIDENTIFICATION_DATA,
               input.kind == CashOrderKind::Expense ? input.identification : QString());
    // A stored order keeps the shares and register it has; a new one is a manual order's, of no register.
    if (!editing_) {
        setShares(w, orderShares(OrderKind::Manual));
        // The order window names no register (orderRegister).
        w.SetField(WarrantInfo::wID_REGISTER, Variant::null());
    }
}

void WarrantSave::checkUnchanged(fb::Transaction* transaction) {
    const Variant id = order_->GetField(WarrantInfo::wID);
    // The row first: a second correction or a regeneration of the day waits for this save or makes it
    // wait, and what is compared below cannot change before the commit.
    ufb::AutoQuery lock(QStringLiteral("select ID from WARRANTES where ID = :ID with lock"), transaction);
    lock->setParam(QStringLiteral("ID"), id);
    lock->open();
    if (lock->eof()) throw WarrantChanged(warrantSaveText("changedElsewhere"));
    WarrantInfo stored;
    if (!stored.loadById(id.toInt(), transaction)) throw WarrantChanged(warrantSaveText("changedElsewhere"));
    const std::vector<Variant> now = warrantColumns(stored);
    for (size_t i = 0; i < now.size(); ++i)
        if (!sameWarrantValue(now[i], read_[i])) throw WarrantChanged(warrantSaveText("changedElsewhere"));
}

void WarrantSave::takeNumber(const WarrantInput& input, fb::Transaction* transaction) {
    bool whole = false;
    const int number = input.number.toInt(&whole);
    // Only the counter's own number moves it: a number typed otherwise is the cashier's own.
    if (!whole || QString::number(number) != input.number) return;
    // The counter moves on only from the number typed, under the row's lock: two workstations never
    // both store the number as the counter's, and a counter another one moved on is left alone.
    const int numbering = FilialsDir::scNumberingFilialId(branch_);
    // A counter at its top is left there: it has no next number to move on to.
    const QString column = warrantCounterColumn(input.kind);
    ufb::AutoQuery q(
        QStringLiteral("update DIR_FILIAL set %1 = %1 + 1 where ID = :ID and %1 = :NUMBER and %1 < :TOP")
            .arg(column),
        transaction);
    q->setParam(QStringLiteral("ID"), numbering);
    q->setParam(QStringLiteral("NUMBER"), number);
    q->setParam(QStringLiteral("TOP"),
                static_cast<int>(NumberColumns::of(QStringLiteral("DIR_FILIAL"), column).highest()));
    q->execSql();
    if (q->rowsAffected() > 0) return;
    const FilialInfo filial(numbering, transaction);
    // The counter's own number at its top stands still: saved, the order would leave the counter to give
    // its number again. Who mends the counter is told, not another workstation blamed.
    if (const auto atTop = filial.counterAtTop(warrantCounter(input.kind));
        atTop && filial.getField(warrantCounter(input.kind)).toInt() == number)
        throw core::Exception(*atTop);
    if (number != proposed_[static_cast<int>(input.kind)]) return;
    // The dialog proposed this number and the counter has gone past it: another order has it.
    const int next = filial.getField(warrantCounter(input.kind)).toInt();
    proposed_[static_cast<int>(input.kind)] = next;
    throw WarrantNumberTaken(warrantSaveText("numberTaken").arg(number).arg(next));
}

void WarrantSave::save(const WarrantInput& input) {
    WarrantInfo& w = *order_;
    // The insert clears the key for the database to give; a save that fails after it must leave the
    // order new, or the next attempt would update a row that was never stored.
    const Variant keyBefore = w.GetField(WarrantInfo::wID);
    try {
        ufb::UnitOfWork unit(nullptr);
        if (editing_) checkUnchanged(unit.get());
        // The order's day, and the one it leaves, before anything of them is written.
        std::vector<core::DateTime> days{input.date};
        if (editing_) days.push_back(w.GetField(WarrantInfo::wW_DATE).toDateTime());
        takeCashDays(*unit.get(), branch_, days);
        fill(input);
        if (!editing_) takeNumber(input, unit.get());
        w.save(unit.get());
        unit->setCommitProbe(inDoubtProbe(input));
        unit.commit();
    } catch (const fb::Error& e) {
        w.SetField(WarrantInfo::wID, keyBefore);
        if (e.heldByAnother()) throw core::Exception(warrantSaveText("busy"));
        throw;
    } catch (...) {
        w.SetField(WarrantInfo::wID, keyBefore);
        throw;
    }
    if (editing_) read_ = warrantColumns(w);
}

fb::CommitProbe WarrantSave::inDoubtProbe(const WarrantInput& input) const {
    const QString day = core::dateToStr(input.date);
    // A stored order corrected: nothing a look could tell the correction by; the user looks at the cash book.
    if (editing_) return {warrantSaveText("inDoubtChange").arg(input.number.trimmed(), day), {}};
    const QString what =
        warrantSaveText(input.kind == CashOrderKind::Expense ? "inDoubtExpense" : "inDoubtReceipt")
            .arg(input.number.trimmed(), Money100::toStr(input.sum / 100.0, 2), day);
    return storedRowProbe(what, QStringLiteral("WARRANTES"), QStringLiteral("ID"),
                          order_->GetField(WarrantInfo::wID).toInt());
}

std::vector<std::pair<QString, QString>> warrantSaveTexts(int language) {
    return kvtr::textsIn(kWarrantSaveTexts, language);
}

}  // namespace TolvLogic
