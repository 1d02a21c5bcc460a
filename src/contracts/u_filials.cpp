#include "u_filials.h"

#include <QThread>
#include <functional>
#include <optional>

#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "platform/data/Field.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "u_NumberColumns.h"
#include "u_PercCalc.h"

namespace TolvLogic {

using core::Variant;

const char* const dirFilialFields[12] = {"ID",
                                         "NUMBER",
                                         "NAME",
                                         "IS_IMPORT",
                                         "IS_CURENT",
                                         "ORDER_NUM_AUTOINC",
                                         "WNT_RECEIPT_NUM_AUTOINC",
                                         "WNT_EXPENSE_NUM_AUTOINC",
                                         "REG_RECEIPT_NUM_AUTOINC",
                                         "REG_EXPENSE_NUM_AUTOINC",
                                         "GUID",
                                         "ACT_AUTOINC"};

namespace {

const kvtr::Text kTexts[] = {
    // The branch column's title, wherever a list or a progress names a branch.
    {"field.FILIAL", u"Филиал", u"Філія"},
    {"u_filials.FilialInfo.FilialInfo.Exception", u"информация о филиале не считана",
     u"інформацію про філію не зчитано"},
    {"u_filials.FilialInfo.IS_IMPORT_ENABLED_SetText.Exception",
     u"Нелья именить признак \"импорт разрешён\"\nтак как уже существуют договора этого филиала",
     u"Неможна змінити ознаку \"імпорт дозволено\",\n тому що вже існують договори цієї філії"},
    {"u_filials.FilialsDir.scGetCurentFilialId.Exception", u"Текущий филиал не задан",
     u"Поточної філії не зазначено"},
    {"u_filials.FilialsDir.BeforeDelete.Message", u"Удалить выбранный филиал?", u"Вилучити вибрану філію?"},
    {"u_filials.FilialsDir.BeforeDelete.Exception", u"Филиал не удален.", u"Філію не вилучено."},
    {"u_filials.FilialsDir.BeforeDelete.Exception2", u"Невозможно удалить филиал, у него есть договоры.",
     u"Неможливо вилучити філію, вона має договори"},
    {"u_filials.FilialsDir.scRateFilialId.Exception",
     u"Курс доллара для договора без филиала берётся по текущему филиалу, а он не задан. Укажите его в "
     u"меню \"Справочники\"->\"Текущий филиал\".",
     u"Курс долара для договору без філії береться за поточною філією, а її не зазначено. Вкажіть її в "
     u"меню \"Довідники\"->\"Поточна філія\"."},
    {"u_filials.FilialsDir.BeforeDelete.msg",
     u"В случае удаления филиала будет удалена \nвся история экспорта/импорта по этому филиалу. \n\nУдалить "
     u"филиал?",
     u"У випадку видалення філії буде вилучена \nвся історія експорту/імпорту за цією філією. \n\nВилучити "
     u"філію?"},
    // %1 the number of cash orders, %2 of registers.
    {"u_filials.FilialsDir.BeforeDelete.msg2",
     u"Вместе с филиалом будут удалены его кассовые ордера (%1) и ведомости (%2).",
     u"Разом із філією будуть вилучені її касові ордери (%1) та відомості (%2)."},
    {"u_filials.FilialsDir.BeforeDelete.Exception3", u"Филиал не удален.", u"Філію не вилучено."},
    // %1 the counter, %2 the branch ("3 - Центр"), %3 the number it holds.
    {"u_filials.FilialInfo.counterAtTop",
     u"Счётчик «%1» филиала «%2» содержит %3, наибольшее значение: следующего номера нет. Исправить "
     u"счётчик может менеджер в справочнике филиалов.",
     u"Лічильник «%1» філії «%2» містить %3, найбільше значення: наступного номера немає. Виправити "
     u"лічильник може менеджер у довіднику філій."},
    {"u_filials.FilialInfo.counterBelowZero",
     u"Счётчик «%1» филиала «%2» содержит %3: номер меньше нуля не выдаётся. Исправить счётчик может "
     u"менеджер в справочнике филиалов.",
     u"Лічильник «%1» філії «%2» містить %3: номер менший за нуль не видається. Виправити лічильник може "
     u"менеджер у довіднику філій."},
    // The counters as the branch directory names them.
    {"u_filials.counter.ORDER_NUM_AUTOINC", u"номер договора", u"номер договору"},
    {"u_filials.counter.WNT_RECEIPT_NUM_AUTOINC", u"номер пр. ордера", u"номер пр. ордеру"},
    {"u_filials.counter.WNT_EXPENSE_NUM_AUTOINC", u"номер расх. ордера", u"номер вид. ордеру"},
    {"u_filials.counter.REG_RECEIPT_NUM_AUTOINC", u"номер пр. ведомости", u"номер пр. відомості"},
    {"u_filials.counter.REG_EXPENSE_NUM_AUTOINC", u"номер расх. ведомости", u"номер вид. відомості"},
    {"u_filials.counter.ACT_AUTOINC", u"номер акта", u"номер акту"},
};

constexpr kvtr::Texts filialTexts{kTexts, "u_filials."};

QString missingBranch(int id) {
    return QStringLiteral("FilialInfo::FilialInfo() - ") + filialTexts("FilialInfo.FilialInfo.Exception") +
           QStringLiteral(" id = ") + QString::number(id);
}

QString column(int index) {
    return QString::fromLatin1(dirFilialFields[index]);
}

// The first row's value of a one-column lookup; nothing when there is no row.
std::optional<Variant> lookUp(const QString& sql, fb::Transaction* transaction) {
    ufb::AutoQuery q(sql, transaction);
    q->open();
    if (q->isEmpty()) return std::nullopt;
    return q->field(0)->value();
}

}  // namespace

FilialInfo::FilialInfo(int id, fb::Transaction* transaction)
    : TDBRecord(QStringLiteral("DIR_FILIAL"), QStringLiteral("ID"), id, transaction) {
    if (Select() == 0) throw core::Exception(missingBranch(id));
}

Variant FilialInfo::getField(int index) const {
    return GetField(column(index), true);
}

void FilialInfo::setField(int index, const Variant& value) {
    const QString name = column(index);
    SetField(name, value, name.toUpper() == QStringLiteral("ID"));
}

namespace {

// A counter as the branch directory names it: its text is keyed by its column.
QString counterName(int counterIndex) {
    return filialTexts((QByteArrayLiteral("counter.") + dirFilialFields[counterIndex]).constData());
}

// The largest value a counter's column holds, leaving room for the next number.
int counterTop(int counterIndex) {
    return static_cast<int>(
        NumberColumns::of(QStringLiteral("DIR_FILIAL"), QLatin1String(dirFilialFields[counterIndex]))
            .highest());
}

// The words for a counter that holds the value at its top, of the branch ("3 - Центр").
QString counterAtTopText(int counterIndex, const QString& branch, int value) {
    return filialTexts("FilialInfo.counterAtTop")
        .arg(counterName(counterIndex), branch, QString::number(value));
}

}  // namespace

QString FilialInfo::getNumberName() const {
    return getField(fNUMBER).toText() + QStringLiteral(" - ") + getField(fNAME).toText();
}

std::optional<QString> FilialInfo::counterAtTop(int counterIndex) const {
    const Variant value = getField(counterIndex);
    if (value.isEmpty() || value.toInt() < counterTop(counterIndex)) return std::nullopt;
    return counterAtTopText(counterIndex, getNumberName(), value.toInt());
}

namespace {

// Runs a statement that advances one counter of the branch's row and returns the number it gives (and
// the branch's number and name after it), in a short transaction of its own that commits at once. The row
// lock of the update orders the workstations: one that meets another's uncommitted advance waits a moment
// and tries again, on the counter as it is then. A counter holding less than zero (an earlier build's
// branch list took any number) gives no number, since no document may carry one such: the advance goes
// back and the refusal names the counter and the branch, whose directory mends it; so does a counter at
// its top, which stands still rather than pass the column's range.
int advanceCounter(fb::Database* db, int filialId, int counterIndex, const QString& sql,
                   const std::function<void(fb::Statement&)>& bind) {
    constexpr int kAttempts = 400;
    for (int attempt = 1;; ++attempt) {
        std::optional<Variant> taken;
        try {
            taken = ufb::inOwnTransaction(
                db, udb::TransactionKind::ReadCommittedNowait,
                [&](fb::Transaction* transaction) -> std::optional<Variant> {
                    fb::Statement st(transaction);
                    st.setSql(sql + QStringLiteral(", NUMBER, NAME, old.%1").arg(column(counterIndex)));
                    bind(st);
                    st.setParam(QStringLiteral("ID"), filialId);
                    st.setParam(QStringLiteral("TOP"), counterTop(counterIndex));
                    st.execute();
                    if (st.rowsAffected() == 0 || !st.fetch()) return std::nullopt;
                    const Variant number = st.value(0);
                    const QString branch =
                        st.value(1).toText() + QStringLiteral(" - ") + st.value(2).toText();
                    if (!number.isEmpty() && number.toInt() < 0) {
                        throw core::Exception(filialTexts("FilialInfo.counterBelowZero")
                                                  .arg(counterName(counterIndex), branch, number.toText()));
                    }
                    // At its top the counter stood still: the number it holds has no next one to leave.
                    const Variant before = st.value(3);
                    if (!before.isEmpty() && before.toInt() >= counterTop(counterIndex) &&
                        number.toInt() == before.toInt() - 1) {
                        throw core::Exception(counterAtTopText(counterIndex, branch, before.toInt()));
                    }
                    return number;
                });
        } catch (const fb::Error& e) {
            // The attempt's transaction is rolled back by now: the wait holds no lock.
            if (!e.heldByAnother() || attempt == kAttempts) throw;
            QThread::msleep(5);
            continue;
        }
        if (!taken) throw core::Exception(missingBranch(filialId));
        return taken->toInt();
    }
}

// The period of a date under a restart rule, as an SQL expression over the date given.
QString periodOf(int restartRule, const QString& date) {
    switch (restartRule) {
        case 1:
            return QStringLiteral("extract(year from %1)").arg(date);
        case 2:
            return QStringLiteral("extract(year from %1) * 12 + extract(month from %1)").arg(date);
        case 3:
            return date;
        default:
            throw core::Exception(
                QStringLiteral("FilialInfo::scTakeContractNumber() - unknown restart rule: ") +
                QString::number(restartRule));
    }
}

// The date of the branch's last contract, as a subquery of a statement on the branch's row.
const QString kLastContractDate = QStringLiteral(
    "(select CONTRACT_DATE from PENALTY_CONTRACTS where CONTRACT_ID = (select max(CONTRACT_ID) from "
    "PENALTY_CONTRACTS where FILIAL_ID = DIR_FILIAL.ID))");

}  // namespace

int FilialInfo::scTakeNumber(int filialId, int counterIndex, bool restart, fb::Database* database) {
    if ((counterIndex <= fIS_CURENT || counterIndex > fREG_EXPENSE_NUM_AUTOINC) &&
        counterIndex != fACT_AUTOINC) {
        throw core::Exception(QStringLiteral("FilialInfo::scTakeNumber() - not a counter: ") +
                              QString::number(counterIndex));
    }
    const QString counter = column(counterIndex);
    // The counter afterwards less one is the number given, 1 after a restart.
    return advanceCounter(
        database ? database : TolvMain::getZarvelDb(), filialId, counterIndex,
        QStringLiteral("update DIR_FILIAL set %1 = iif(:RESTART = 1, 2, iif(%1 < :TOP, %1 + 1, %1)) "
                       "where ID = :ID returning new.%1 - 1")
            .arg(counter),
        [restart](fb::Statement& st) { st.setParam(QStringLiteral("RESTART"), restart ? 1 : 0); });
}

int FilialInfo::scTakeContractNumber(int filialId, int restartRule, core::DateTime date,
                                     fb::Database* database) {
    // The period is compared with that of the number taken last, as the row holds it under the lock of
    // this very update: a number taken meanwhile by another workstation counts, committed contract or
    // not.
    const QString restart =
        restartRule == 0
            ? QStringLiteral("1 = 0")
            : periodOf(restartRule, QStringLiteral("coalesce(ORDER_NUM_DATE, %1)").arg(kLastContractDate)) +
                  QStringLiteral(" is distinct from ") +
                  periodOf(restartRule, QStringLiteral("cast(:DAY as date)"));
    return advanceCounter(
        database ? database : TolvMain::getZarvelDb(), filialId, fORDER_NUM_AUTOINC,
        QStringLiteral(
            "update DIR_FILIAL set ORDER_NUM_AUTOINC = iif(%1, 2, iif(ORDER_NUM_AUTOINC < :TOP, "
            "ORDER_NUM_AUTOINC + 1, ORDER_NUM_AUTOINC)), ORDER_NUM_DATE = cast(:DAY as date) where "
            "ID = :ID returning new.ORDER_NUM_AUTOINC - 1")
            .arg(restart),
        [&date](fb::Statement& st) { st.setParam(QStringLiteral("DAY"), date.datePart()); });
}

core::DateTime FilialInfo::scGetLastNumberDate(const FilialInfo& filial) {
    const Variant taken = filial.GetField(QStringLiteral("ORDER_NUM_DATE"), false);
    if (!taken.isEmpty()) return taken.toDateTime();
    return scGetLastContractDate(filial);
}

core::DateTime FilialInfo::scGetLastContractDate(const FilialInfo& filial) {
    const std::optional<Variant> date =
        lookUp(QStringLiteral("select CONTRACT_DATE from PENALTY_CONTRACTS where CONTRACT_ID = "
                              "(select max(CONTRACT_ID) from PENALTY_CONTRACTS where FILIAL_ID = ") +
                   udb::var2DbVar(filial.getField(fID)) + u')',
               filial.getTransaction());
    return !date || date->isEmpty() ? core::DateTime() : date->toDateTime();
}

namespace {

const char* const kCounters[] = {"ORDER_NUM_AUTOINC",       "WNT_RECEIPT_NUM_AUTOINC",
                                 "WNT_EXPENSE_NUM_AUTOINC", "REG_RECEIPT_NUM_AUTOINC",
                                 "REG_EXPENSE_NUM_AUTOINC", "ACT_AUTOINC"};

// A flag typed or ticked in the list: empty is 0; any other text must be a whole number.
int flagOf(const data::Field& field, const QString& text) {
    if (text.isEmpty()) return 0;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) throw data::ConversionError(field, text, data::ConversionError::Refusal::NotANumber);
    return value;
}

int countOf(const QString& sql, fb::Transaction* transaction) {
    ufb::AutoQuery q(sql, transaction);
    q->open();
    return q->isEmpty() ? 0 : q->field(0)->value().toInt();
}

int currentId(data::Dataset* ds) {
    if (!ds || !ds->active() || ds->isEmpty()) return 0;
    return ds->fieldByName(QStringLiteral("ID")).asInteger();
}

}  // namespace

FilialsDir::FilialsDir(fb::Database* database)
    : UpdQueryWrapper(database ? database : TolvMain::getZarvelDb()) {
    build();
}

FilialsDir::FilialsDir(fb::Transaction* transaction) : UpdQueryWrapper(transaction) {
    build();
}

void FilialsDir::build() {
    fb::Query* q = getQuery();
    q->setCachedUpdates(true);
    setSql(QStringLiteral("select f.*, number||' - '||name as filial from DIR_FILIAL f "));
    setOrderBy(QStringLiteral("number"));
    addIntegerField(QStringLiteral("ID"))->setVisible(false);
    addIntegerField(QStringLiteral("NUMBER"));
    addStringField(QStringLiteral("NAME"), 80);
    addStringField(QStringLiteral("FILIAL"), 255);
    addIntegerField(QStringLiteral("IS_IMPORT"))->setOnSetText([this](data::Field& f, const QString& t) {
        setImportText(f, t);
    });
    addIntegerField(QStringLiteral("IS_CURENT"))->setOnSetText([this](data::Field& f, const QString& t) {
        setCurrentText(f, t);
    });
    for (const char* name : kCounters) addIntegerField(QString::fromLatin1(name));
    addStringField(QStringLiteral("GUID"), 38);
    NumberColumns::sayFor(*getDataSet(), QStringLiteral("DIR_FILIAL"));

    setGenerator(QStringLiteral("GEN_DIR_FILIAL_ID"), QStringLiteral("ID"), 1);
    // GUID and FILIAL are never written: the one is not the list's to set, the other is computed.
    setUpdateSql(
        QStringLiteral("delete from DIR_FILIAL where ID = :OLD_ID"),
        QStringLiteral("insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT, IS_CURENT, ORDER_NUM_AUTOINC, "
                       "WNT_RECEIPT_NUM_AUTOINC, WNT_EXPENSE_NUM_AUTOINC, REG_RECEIPT_NUM_AUTOINC, "
                       "REG_EXPENSE_NUM_AUTOINC, ACT_AUTOINC) values (:ID, :NUMBER, :NAME, :IS_IMPORT, "
                       ":IS_CURENT, :ORDER_NUM_AUTOINC, :WNT_RECEIPT_NUM_AUTOINC, :WNT_EXPENSE_NUM_AUTOINC, "
                       ":REG_RECEIPT_NUM_AUTOINC, :REG_EXPENSE_NUM_AUTOINC, :ACT_AUTOINC)"),
        QStringLiteral(
            "update DIR_FILIAL set ID = :ID, NUMBER = :NUMBER, NAME = :NAME, IS_IMPORT = :IS_IMPORT, "
            "IS_CURENT = :IS_CURENT, ORDER_NUM_AUTOINC = :ORDER_NUM_AUTOINC, "
            "WNT_RECEIPT_NUM_AUTOINC = :WNT_RECEIPT_NUM_AUTOINC, WNT_EXPENSE_NUM_AUTOINC = "
            ":WNT_EXPENSE_NUM_AUTOINC, REG_RECEIPT_NUM_AUTOINC = :REG_RECEIPT_NUM_AUTOINC, "
            "REG_EXPENSE_NUM_AUTOINC = :REG_EXPENSE_NUM_AUTOINC, ACT_AUTOINC = :ACT_AUTOINC "
            "where ID = :OLD_ID"),
        QString());

    q->onNewRecord = [this](data::Dataset&) { setDefaults(); };
    q->afterScroll = [this](data::Dataset& ds) {
        importFlag_ = ds.fieldByName(QStringLiteral("IS_IMPORT")).asInteger() != 0;
    };
    q->beforeDelete = [this](data::Dataset&) { beforeDelete(); };
}

void FilialsDir::setDefaults() {
    data::Dataset* ds = getDataSet();
    ds->fieldByName(QStringLiteral("NUMBER")).setValue(1);
    ds->fieldByName(QStringLiteral("IS_IMPORT")).setValue(0);
    ds->fieldByName(QStringLiteral("IS_CURENT")).setValue(0);
    for (const char* name : kCounters) ds->fieldByName(QString::fromLatin1(name)).setValue(1);
}

void FilialsDir::assignGridEvents() {
    UpdQueryWrapper::assignGridEvents();
    if (grid_) grid_->setConfirmDelete(false);
}

void FilialsDir::setImportText(data::Field& field, const QString& typed) {
    const int value = flagOf(field, typed);
    data::Dataset* ds = getDataSet();
    if (value == (importFlag_ ? 1 : 0) || ds->state() == data::DatasetState::Insert) {
        field.setValue(value);
        return;
    }
    // Read committed, apart from the list's own work: contracts are never made in the list.
    const int contracts = countOf(QStringLiteral("select count(*) from penalty_contracts where filial_id=") +
                                      ds->fieldByName(QStringLiteral("id")).asString(),
                                  nullptr);
    if (contracts > 0) {
        field.setValue(importFlag_ ? 1 : 0);
        throw core::Exception(filialTexts("FilialInfo.IS_IMPORT_ENABLED_SetText.Exception"));
    }
    field.setValue(value);
}

void FilialsDir::setCurrentText(data::Field& field, const QString& typed) {
    if (field.fieldName().toUpper() != QStringLiteral("IS_CURENT")) return;
    // Unticking is ignored: a branch stops being current only when another one becomes current.
    if (flagOf(field, typed) == 0) return;
    data::Dataset* ds = getDataSet();
    const int id = ds->fieldByName(QStringLiteral("id")).asInteger();
    if (ds->state() == data::DatasetState::Edit || ds->state() == data::DatasetState::Insert) ds->post();
    // A new row must exist in the database before it can be marked.
    if (getQuery()->cachedUpdates()) getQuery()->applyUpdates();
    const QString key = QString::number(id);
    udb::execSql(QStringLiteral("update dir_filial set IS_CURENT=0 where id<>") + key, getTransaction());
    udb::execSql(QStringLiteral("update dir_filial set IS_CURENT=1 where id=") + key, getTransaction());
    PercCalc::scClearCache(-1);
    udb::refreshLocateId(*ds, id);
}

void FilialsDir::beforeDelete() {
    data::Dataset* ds = getDataSet();
    const QString id = ds->fieldByName(QStringLiteral("ID")).asString();
    if (!ui::askYesNo(filialTexts("FilialsDir.BeforeDelete.Message"), QString(), ui::MsgType::Warning))
        throw core::Exception(filialTexts("FilialsDir.BeforeDelete.Exception"));
    fb::Transaction* t = getTransaction();
    if (countOf(
            QStringLiteral("select count(CONTRACT_ID) as cnt from PENALTY_CONTRACTS where FILIAL_ID = ") + id,
            t) != 0)
        throw core::Exception(filialTexts("FilialsDir.BeforeDelete.Exception2"));
    // The cash orders and registers go with the branch, and with them the cash book's balances: the
    // question names them. Day markers of the summary method (R_TYPE 0) are not registers to the user.
    const int orders = countOf(QStringLiteral("select count(*) from WARRANTES where ID_FILIAL = ") + id, t);
    const int registers = countOf(
        QStringLiteral("select count(*) from REGISTERS where R_TYPE is distinct from 0 and ID_FILIAL = ") +
            id,
        t);
    QString question = filialTexts("FilialsDir.BeforeDelete.msg");
    if (orders > 0 || registers > 0) {
        question = filialTexts("FilialsDir.BeforeDelete.msg2").arg(orders).arg(registers) +
                   QStringLiteral("\n\n") + question;
    }
    if (!ui::askYesNo(question, QString(), ui::MsgType::Warning))
        throw core::Exception(filialTexts("FilialsDir.BeforeDelete.Exception3"));
    for (const char* table : {"WARRANTES", "REGISTERS", "EXPORT_HISTORY", "IMPORT_HISTORY"}) {
        udb::execSql(
            QStringLiteral(" delete from %1     where ID_FILIAL = ").arg(QString::fromLatin1(table)) + id, t);
    }
}

void FilialsDir::setImportFilter(int filter) {
    importFilter_ = filter;
    data::Dataset* ds = getDataSet();
    if (ds && ds->active()) {
        close();
        open();
    }
}

bool FilialsDir::open() {
    clearFilter();
    if (importFilter_ == 1) addFilter(QStringLiteral(" IS_IMPORT = 0 "));
    if (importFilter_ == 2) addFilter(QStringLiteral(" IS_IMPORT = 1 "));
    UpdQueryWrapper::open();
    data::Dataset* ds = getDataSet();
    ds->fetchAll();
    if (importFilter_ == 1) ds->locate(QStringLiteral("ID"), scGetCurentFilialId(false));
    return ds->active();
}

std::vector<FilialsDir::MenuEntry> FilialsDir::fillMenu() {
    data::Dataset* ds = getDataSet();
    if (!ds->active()) open();
    const int id = currentId(ds);
    std::vector<MenuEntry> entries;
    const int filial = ds->fieldByName(QStringLiteral("FILIAL")).index();
    const int key = ds->fieldByName(QStringLiteral("ID")).index();
    const int current = ds->fieldByName(QStringLiteral("IS_CURENT")).index();
    // Read through the row buffer, so the list's current row stays.
    for (int row = 0; row < ds->recordCount(); ++row) {
        entries.push_back({ds->valueAt(row, filial).toText(), ds->valueAt(row, key).toInt(),
                           ds->valueAt(row, current).toInt() == 1});
    }
    if (id) ds->locate(QStringLiteral("ID"), id);
    return entries;
}

std::vector<FilialsDir::MenuEntry> FilialsDir::menuItemClick(int filialId) {
    const int id = currentId(getDataSet());
    {
        ufb::AutoQuery q(QStringLiteral(" Update DIR_FILIAL set IS_CURENT = 0 "), nullptr);
        q->execSql();
        q->setSql(QStringLiteral(" Update DIR_FILIAL set IS_CURENT = 1  where ID = ") +
                  QString::number(filialId));
        q->execSql();
    }  // commits
    // The debts of indexed contracts of no branch follow the current branch's dollar rates.
    PercCalc::scClearCache(-1);
    close();
    open();
    if (id) getDataSet()->locate(QStringLiteral("ID"), id);
    return fillMenu();
}

int FilialsDir::scGetCurentFilialId(bool mustExist) {
    ufb::AutoQuery q(QStringLiteral("select id from DIR_FILIAL where is_curent=1"), nullptr);
    q->open();
    q->fetchAll();
    if (q->recordCount() == 1) return q->fieldByName(QStringLiteral("id")).asInteger();
    if (mustExist) {
        throw core::Exception(filialTexts("FilialsDir.scGetCurentFilialId.Exception"));
    }
    return 0;
}

QString FilialsDir::scGetFilialName(int filialId, fb::Transaction* transaction) {
    const std::optional<Variant> name = lookUp(
        QStringLiteral(" select NAME from DIR_FILIAL where ID=") + QString::number(filialId), transaction);
    return name ? name->toText() : QStringLiteral(" ");
}

int FilialsDir::scGetFilialNumber(int filialId, fb::Transaction* transaction) {
    const std::optional<Variant> number = lookUp(
        QStringLiteral(" select NUMBER from DIR_FILIAL where ID=") + QString::number(filialId), transaction);
    return number ? number->toInt() : -1;
}

int BranchKey::id() const {
    if (!id_) throw core::Exception(QStringLiteral("BranchKey::id() - no branch"));
    return *id_;
}

QString BranchKey::condition(const QString& column, const QString& parameter) const {
    if (!parameter.isEmpty()) {
        return column + (id_ ? QStringLiteral(" = :") : QStringLiteral(" is not distinct from :")) +
               parameter;
    }
    return id_ ? column + QStringLiteral(" = ") + udb::var2DbVar(Variant(*id_))
               : column + QStringLiteral(" is null");
}

void BranchKey::keyIn(ufb::TDBRecord& record, const QString& column) const {
    if (id_) {
        record.SetKey(column, *id_);
    } else {
        record.SetKey(column, ufb::nullMarker);
    }
}

bool FilialsDir::scIsFilialImported(const BranchKey& branch, fb::Transaction* transaction) {
    return !branch.none() && scIsFilialImported(branch.id(), transaction);
}

int FilialsDir::scNumberingFilialId(const BranchKey& branch) {
    return branch.none() ? scGetCurentFilialId(false) : branch.id();
}

int FilialsDir::scRateFilialId(int contractFilialId) {
    if (contractFilialId > 0) return contractFilialId;
    const int current = scGetCurentFilialId(false);
    if (current == 0) throw core::Exception(filialTexts("FilialsDir.scRateFilialId.Exception"));
    return current;
}

bool FilialsDir::scIsFilialImported(int filialId, fb::Transaction* transaction) {
    const std::optional<Variant> flag =
        lookUp(QStringLiteral("select is_import from DIR_FILIAL where id=") + QString::number(filialId),
               transaction);
    return !flag || flag->toInt() != 0;
}

constinit const kvtr::Texts filialTable{kTexts};

std::vector<std::pair<QString, QString>> filialsTexts(int language) {
    return filialTable.in(language);
}

}  // namespace TolvLogic
