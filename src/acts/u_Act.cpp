/*
 * Loads, saves and deletes an act together with its items and its commission, and answers small
 * questions about acts by id. load() reads the row, and createParts() then builds the items and
 * the commission from the row's type, date and branch. save() writes the row, the commission and
 * the items in that order, because the last two refer to the act's id. A record works in the
 * transaction it was given and commits only on request, while scDelete() runs and commits a unit
 * of work of its own. The text table serves these messages and the captions that other units read
 * through the translator.
 */
#include "u_Act.h"

#include <optional>
#include <set>

#include "PenaltyContracts.h"
#include "PenaltyDirectories.h"
#include "kv_FbDbIni.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "u_Commission.h"
#include "u_DbFields.h"
#include "u_SaveStep.h"
#include "u_filials.h"

namespace TolvLogic {

namespace {

// Captions and messages of the act units in both interface languages. The column keys that the parcel
// and debtor lists, the cash book and the inventory statement share with the acts are kept here only;
// those units read them through the translator.
const kvtr::Text kActTexts[] = {
    {"u_Act.ActSubjs.loadFromDB", u"Загрузка предметов залога", u"Завантаження предметів застави"},
    {"u_Act.ActSubjs.addSubjFromContrs.fProgress", u"Добавление предметов залога",
     u"Додавання предметів застави"},
    {"u_Act.ActSubjs.saveSubjs", u"Сохранение акта", u"Зберігання акту"},
    {"u_Act.ActSubjs.saveOneRecord", u"добавлен в акт", u"додано до акту"},
    {"u_Act.ActSubjsGold.negativeWeight",
     u"Вес камней больше общего веса изделия: лигатурный вес не может быть отрицательным.",
     u"Вага каменів більша за загальну вагу виробу: лігатурна вага не може бути від'ємною."},
    {"u_Act.ActSubjsGold.negativePrice", u"Цена за 1 г не может быть отрицательной.",
     u"Ціна за 1 г не може бути від'ємною."},
    {"u_Act.ActSubjsGold.valuationTooLarge",
     u"Оценка предмета (вес, умноженный на цену за 1 г) больше 21 474 836,47: проверьте вес и цену.",
     u"Оцінка предмета (вага, помножена на ціну за 1 г) більша за 21 474 836,47: перевірте вагу та ціну."},
    {"u_Act.ActSubjs.inOtherAct",
     u"Предмет залога договора № %1 уже включён в акт № %2 (на другом рабочем месте).\nАкт не сохранён: "
     u"удалите договор из акта.",
     u"Предмет застави договору № %1 вже включено до акту № %2 (на іншому робочому місці).\nАкт не "
     u"збережено: вилучіть договір з акту."},
    {"u_Act.ActSubjs.contractChanged",
     u"Договор № %1 изменён на другом рабочем месте после добавления в акт: он погашен, закрыт или его "
     u"задолженность изменилась.\nАкт не сохранён: удалите договор из акта и добавьте его снова.",
     u"Договір № %1 змінено на іншому робочому місці після додавання до акту: його погашено, закрито або "
     u"його заборгованість змінилася.\nАкт не збережено: вилучіть договір з акту і додайте його знову."},
    {"u_Act.Act.scDelete.locked",
     u"Акт включён в посылку или передан в центральный офис: удалить его нельзя.",
     u"Акт включено до посилки або передано до центрального офісу: вилучити його не можна."},
    {"u_Act.Act.busy", u"Акт сейчас изменяется на другом рабочем месте. Ничего не изменено: повторите позже.",
     u"Акт зараз змінюється на іншому робочому місці. Нічого не змінено: повторіть пізніше."},
    {"u_Act.ActSubjs.delCurSubjFromList.Message",
     u"Из акта будут удалены все предметы залога, входящие с удаляемым предметом в один договор.\n Удалить "
     u"предметы залога?",
     u"З акту будуть вилучені всі предмети застави, що входять з вилученим предметом в один договір.\n "
     u"Вилучити предмет застави?"},
    {"field.CONTRACT_NUM", u"№ дог", u"№ дог"},
    {"field.DATE", u"Дата", u"Дата"},
    {"field.CLIENT_NAME", u"ФИО клиента", u"ПІБ клієнту"},
    {"field.NAME", u"Предмет залога", u"Предмет застави"},
    {"u_Act.ActSubjs.initFields.PRICE", u"Оценка (по договору)", u"Оцінка (за договором)"},
    {"field.TO_SALE_DATE", u"на реализ.", u"на реаліз."},
    {"field.PRICE", u"Оценка", u"Оцінка"},
    {"u_Act.ActSubjs.initFields.DEB_SUM", u"Задолженность|Ссуда", u"Заборгованість|Позика"},
    {"u_Act.ActSubjs.initFields.PROC_PENALTY", u"Задолженность|Итого начисления",
     u"Заборгованість|Разом нарахування"},
    {"u_Act.ActSubjsGold.initFields.QUANTITY", u"Акт|Кол-во", u"Акт|Кіл-ть"},
    {"u_Act.ActSubjsGold.initFields.PROBE_NAME", u"Акт|Проба", u"Акт|Проба"},
    {"u_Act.ActSubjsGold.initFields.PRICE_PER_GRAM", u"Акт|Цена за 1 г", u"Акт|Ціна за 1г"},
    {"u_Act.ActSubjsGold.initFields.WEIGHT_ALL", u"Акт|Общий вес", u"Акт|Загальна вага"},
    {"u_Act.ActSubjsGold.initFields.WEIGHT_GEM", u"Акт|вес б/ц", u"Акт|вага б/ц"},
    {"u_Act.ActSubjsGold.initFields.WEIGHT", u"Акт|лигатурн. вес", u"Акт|лігатурн.вага"},
    {"u_Act.ActSubjsGold.initFields.TO_SALE_SUM", u"Акт|Оценка", u"Акт|Оцінка"},
    {"u_Act.ActSubjsGold.initFields.QUANTITY_CONTR", u"По договору|Кол-во", u"За договором|Кіл-ть"},
    {"u_Act.ActSubjsGold.initFields.PROB_NAME_CONTR", u"По договору|Проба", u"За договором|Проба"},
    {"u_Act.ActSubjsGold.initFields.PRICE_PER_GRAM_CONTR", u"По договору|Цена за 1 г",
     u"За договором|Ціна за 1г"},
    {"u_Act.ActSubjsGold.initFields.WEIGHT_ALL_CONTR", u"По договору|Общий вес",
     u"За договором|Загальна вага"},
    {"u_Act.ActSubjsGold.initFields.WEIGHT_GEM_CONTR", u"По договору|вес б/ц", u"За договором|вага б/ц"},
    {"u_Act.ActSubjsGold.initFields.WEIGHT_CONTR", u"По договору|лигатурн. вес",
     u"За договором|лігатурн.вага"},
    {"u_Act.ActSubjsGold.initFields.PRICE", u"По договору|Оценка", u"За договором|Оцінка"},
    {"u_Act.ActSubjsGold.initFields.DEB_SUM", u"Задолженность|Ссуда", u"Заборгованість|Позика"},
    {"u_Act.ActSubjsGold.initFields.PROC", u"Задолженность|%", u"Заборгованість|%"},
    {"u_Act.ActSubjsGold.initFields.STOR", u"Задолженность|Хранение", u"Заборгованість|Зберігання"},
    {"u_Act.ActSubjsGold.initFields.PENALTY", u"Задолженность|Пеня", u"Заборгованість|Пеня"},
    {"u_Act.ActSubjsGold.initFields.PROC_PENALTY", u"Задолженность|Итого начисления",
     u"Заборгованість|Разом нарахування"},
    {"field.DIR_PRICE_MET", u"Справочник цен на драг. металлы", u"Довідник цін на дорог.метали"},
    {"u_Act.ActSubjsGold.initFields.ehGridEditButtonClick.Exception",
     u"Невозможно загрузить данные по записи из справочника цен на драг.металлы id=",
     u"Неможливо завантажити дані за записом з довідника цін на дорог.метали id="},
    {"field.NUM", u"Номер", u"Номер"},
    {"u_Act.Acts.initFields.NUM_PARCEL", u"Посылка", u"Посилка"},
    {"field.SUBJTYPE", u"Тип залога", u"Тип застави"},
    {"field.cen_office", u"Центральный офис", u"Центральний офіс"},
    {"u_ExportImport.Exporter.exportToFile.fProgress", u"Экспорт", u"Експорт"},
    {"u_Act.Acts4export.checkGivenActs.str",
     u"После экспорта данных об актах, передаваемых в ЦО, редактирование этих актов будет запрещено.\nАкты, "
     u"передаваемые в ЦО:\n ",
     u"Після експорту даних про акти, що передаються в ЦО, редагування цих актів буде заборонено.\nАкти, що "
     u"передаються в ЦО:\n"},
    {"u_Act.Acts4export.checkGivenActs.str2", u"Подтвердите экспорт информации.",
     u"Підтвердіть експорт інформації."},
    {"u_Commission.Commission.initFields.NAME", u"Должность", u"Посада"},
    {"common.FSN", u"ФИО", u"ПІБ"},
    {"u_Commission.Commission.saveMinCommission.POST1", u"директор", u"директор"},
    {"u_Commission.Commission.saveMinCommission.POST2", u"гл.бухгалтер", u"гол.бухгалтер"},
};

}  // namespace

using core::DateTime;
using core::Variant;

namespace {

// The first row's value of a one-column select with one parameter :ID, on the transaction (one of
// its own when it is null); null when there is no row.
Variant selectValue(const QString& sql, const Variant& id, fb::Transaction* transaction) {
    ufb::AutoQuery q(sql, transaction);
    q->setParam(QStringLiteral("ID"), id);
    q->open();
    // Null can mean that there is no row or that the column itself is null; callers cannot tell
    // the two apart and treat both as no value.
    return q->eof() ? Variant::null() : q->field(0)->value();
}

// Parameters are set by name, so one that occurs twice in the statement, like :V in
// scSetContractsArchive(), is given once.
void exec(const QString& sql, const std::vector<std::pair<QString, Variant>>& params,
          fb::Transaction* transaction) {
    ufb::AutoQuery q(sql, transaction);
    for (const auto& [name, value] : params) q->setParam(name, value);
    q->execSql();
}

// Locks the act's row in the transaction and raises the list's message when the act is in a parcel or
// blocked; a row another transaction holds raises the busy message. An act gone passes: nothing is left
// to delete.
void lockActRow(int actId, fb::Transaction* transaction) {
    try {
        // "with lock" holds the row until the transaction ends, so what is checked here still
        // holds when the caller deletes the act.
        ufb::AutoQuery q(QStringLiteral("select IS_BLOCKED, ID_PARCEL from ACT where ID = :ID with lock"),
                         transaction);
        q->setParam(QStringLiteral("ID"), actId);
        q->open();
        // Either condition is enough: a blocked act outside any parcel is refused, and so is an
        // unblocked act inside one.
        if (!q->eof() && (q->field(0)->asInteger() == 1 || !q->field(1)->isNull()))
            throw core::Exception(actTable("u_Act.Act.scDelete.locked"));
    } catch (const fb::Error& e) {
        // Only a row held by another transaction gets the friendly message; every other database
        // error goes on unchanged.
        if (e.heldByAnother()) throw core::Exception(actTable("u_Act.Act.busy"));
        throw;
    }
}

}  // namespace

// ---- the record -----------------------------------------------------------------------------------

Act::Act(AccrualsCacher* cache, fb::Transaction* transaction)
    : DocRecord(actTableName, actFields, cache, transaction) {}

Act::~Act() = default;

bool Act::load(int actId) {
    // The id is the key Select() searches by, so it is set first. When no row is found the record
    // keeps this id, and its items and commission have not been rebuilt.
    setValue(aID, actId);
    if (Select(transaction_) == 0) return false;
    createParts();
    return true;
}

void Act::createParts() {
    const int id = getValue(aID).isEmpty() ? -1 : getValue(aID).toInt();
    const int type = getValue(aID_SUBJTYPE).isEmpty() ? 0 : getValue(aID_SUBJTYPE).toInt();
    // Both old parts are dropped before new ones are built, so an exception on the way cannot
    // leave the items or the commission of the act loaded before.
    subjs_.reset();
    commission_.reset();
    subjs_ = ActSubjs::scCreate(id, type, getValue(aACT_DATE).toDateTime(), cache_, transaction_);
    subjs_->loadFromDB();
    subjs_->open();
    const int branch = getValue(aID_FILIAL).isEmpty() ? -1 : getValue(aID_FILIAL).toInt();
    // The commission is tied to the table name and the act's id. For a new act that id is still
    // -1, which is why save() passes the real one on through setDocId().
    commission_ = std::make_unique<Commission>(branch, id, QString::fromLatin1(actTableName),
                                               TDepositTypes::scGetCode(type), transaction_);
}

// Returns false only when the commission was not accepted in a save that should commit; other
// failures come out as exceptions, after the writes and the record's state have been taken back.
// Without commit the writes stay in the open transaction for the caller to finish.
bool Act::save(bool commit) {
    // Every item's figures are judged as stored before anything is written: a count an earlier build left
    // below zero in a contract's item, copied into the act as it is, is refused here, not stored unseen.
    if (subjs_) subjs_->requireRules();
    // -1 is also what forget() puts back after a failure, so the next attempt is treated as new
    // again.
    const bool isNew = getValue(aID).isEmpty() || getValue(aID).toInt() == -1;
    // A savepoint exists only inside a running transaction, so the transaction is started first.
    if (transaction_ && !transaction_->inTransaction()) transaction_->start();
    // A save refused half way (an item another act holds, a contract changed at the desk) takes back
    // only its own writes: the dialog's earlier saves stay, and what this one inserted is new again.
    std::optional<Savepoint> point;
    if (transaction_) point.emplace(transaction_);
    bool commissionSaved = false;
    // Brings the record in memory back in line with the database after a rollback. If a new act
    // got id 57 and an item was then refused, row 57 is gone; with the id back at -1 the next save
    // inserts, where keeping 57 would make it update a row that does not exist.
    const auto forget = [&] {
        // The mark is set just before the commission is saved, so a save that broke off in the
        // middle is forgotten too, while one never started is left alone.
        if (commission_ && commissionSaved) commission_->forgetLastSave();
        if (isNew) setValue(aID, -1);
    };
    try {
        if (isNew) {
            // The id is taken before the insert, because the commission and the items below must
            // refer to it.
            setValue(aID, genId(transaction_));
            Insert(transaction_);
            if (commission_) commission_->setDocId(getValue(aID).toInt());
        } else {
            Update(transaction_, false);
        }
        // A member without name or post: the message is shown; a save that would commit stops here.
        commissionSaved = commission_ != nullptr;
        // The order of the conditions matters: the commission is saved in either case, and its
        // refusal counts only when a commit was asked for. On this return the act's row stays
        // written in the open transaction and the record keeps its id, so the next save updates
        // that row. Without commit the items are saved all the same.
        if (commission_ && !commission_->save() && commit) {
            if (point) point->keep();
            return false;
        }
        // By now the id is valid for a new act as well as for an existing one.
        if (subjs_) subjs_->saveSubjs(getValue(aID).toInt());
        // The commit is inside the try block, so a failed commit also passes through the handlers
        // that reset the record.
        if (commit && transaction_) transaction_->commit();
    } catch (const ActSubjs::RevertFailed&) {
        // The transaction went back whole with the items: a retry inserts everything again.
        if (point) point->keep();
        forget();
        throw;
    } catch (...) {
        // The database goes back first and the record after it; the exception is then passed on,
        // so the caller learns that nothing from this save was kept.
        if (point) point->rollback();
        forget();
        throw;
    }
    if (point) point->keep();
    return true;
}

// Builds the number from a template in the database settings. With the template
// "A-[POINT_NO]/[AUTOINC]", branch number 12 and counter 45 the result is "A-12/45". Each call
// takes a counter value, so call it only when a number is really wanted.
QString Act::makeNumber() {
    const int branch = getValue(aID_FILIAL).toInt();
    // The branch is read first: a branch without its row gives no number.
    const FilialInfo filial(branch, transaction_);
    // Receives the database, not the transaction; without a transaction a null pointer is passed.
    const int counter = FilialInfo::scTakeNumber(branch, FilialInfo::fACT_AUTOINC, false,
                                                 transaction_ ? transaction_->defaultDatabase() : nullptr);
    QString number = udb::dbIniReadString(QStringLiteral("DEFAULTS"), QStringLiteral("actNumTemplate"),
                                          QString(), transaction_);
    // Without a template the number is the bare counter, such as "45".
    if (number.isEmpty()) number = QStringLiteral("[AUTOINC]");
    number.replace(QStringLiteral("[POINT_NO]"), filial.getField(FilialInfo::fNUMBER).toText());
    number.replace(QStringLiteral("[AUTOINC]"), QString::number(counter));
    return number;
}

// The act's own row is no clash: act 57 may be saved again under the number it already has. No row
// at all means the number is free.
bool Act::isNumberUnique(const QString& number) {
    ufb::AutoQuery q(QStringLiteral(" select first 1 ID from ACT where NUM = :NUM"), transaction_);
    q->setParam(QStringLiteral("NUM"), number);
    q->open();
    return q->eof() || q->field(0)->asInteger() == getValue(aID).toInt();
}

bool Act::isImported() const {
    return getValue(aID_WARE_FROM).isEmpty();
}

Variant Act::getImportWareFrom() {
    // Null when the act has no row in ACT_IMPORT or the column there is empty.
    return selectValue(QStringLiteral(" select WARE_FROM from ACT_IMPORT where ID = :ID"), getValue(aID),
                       transaction_);
}

void Act::revertContracts(int actId, fb::Transaction* transaction) {
    // The ids are collected first and the query is closed with its block, so no cursor is open
    // over these tables while the loop below changes the contracts in the same transaction.
    std::vector<int> contracts;
    {
        // "distinct" gives a contract with several items in the act only once, and the join leaves
        // out items whose contract has no row in PENALTY_CONTRACTS, so the loop loads only
        // contracts that exist.
        ufb::AutoQuery q(
            QStringLiteral(" select distinct s.ID_CONTRACT from ACT_SUBJ s join PENALTY_CONTRACTS pc on "
                           "pc.CONTRACT_ID = s.ID_CONTRACT where s.ID_ACT = :ID"),
            transaction);
        q->setParam(QStringLiteral("ID"), actId);
        q->open();
        for (; !q->eof(); q->next()) contracts.push_back(q->field(0)->asInteger());
    }
    for (const int id : contracts) {
        TPenaltyContractInfo contract(id, transaction);
        // The contract's state is set to 0 and its to-sale record removed, both in the caller's
        // transaction: they become final only with the caller's commit.
        contract.setContractValue(TPenaltyContractInfo::cCONTRACT_STATE, 0);
        contract.save(transaction, false, nullptr);
        TToSaleInfo toSale(transaction);
        toSale.setValue(TToSaleInfo::tCONTRACT_ID, id);
        // A contract without a to-sale record is simply passed over.
        if (toSale.Select(transaction) > 0) toSale.Delete(transaction);
    }
}

void Act::scDelete(int actId) {
    // Every step below uses this one transaction, so contracts, act and commission change together
    // or not at all; an exception on the way leaves the function before the commit.
    ufb::UnitOfWork unit(TolvMain::getZarvelDb());
    fb::Transaction* transaction = unit.get();
    {
        // The act's row first, in this transaction: a parcel taking it, or an export blocking it, from
        // another workstation waits for this delete or makes it wait; a list row that still showed the
        // act free says nothing.
        lockActRow(actId, transaction);
        Act act(nullptr, transaction);
        act.setValue(aID, actId);
        // Stays -1 when the act's row is gone or names no branch; the commission is then deleted
        // under -1.
        int branch = -1;
        if (act.Select(transaction) > 0) {
            if (!act.getValue(aID_FILIAL).isEmpty()) branch = act.getValue(aID_FILIAL).toInt();
            // The contracts are found through the act's items, so they must be reverted before the
            // act is deleted.
            if (!act.isImported()) revertContracts(actId, transaction);
            act.Delete(transaction);
        }
        // Outside the condition on purpose of the key: the commission is found by act id and table
        // name, so it is removed even when the act's row no longer exists.
        Commission::scDelete(branch, actId, QString::fromLatin1(actTableName), transaction);
    }
    // The record's block has ended by now, so the act object is destroyed before the commit.
    unit.commit();
}

// "is distinct from" treats null as a value: a contract whose flag is null is updated too, and one
// that already has the wanted value is not written again. A contract belongs here if at least one
// of its items is in the act.
void Act::scSetContractsArchive(int actId, int archive, fb::Transaction* transaction) {
    exec(QStringLiteral(
             " update PENALTY_CONTRACTS set IS_ARCHIVE = :V where CONTRACT_ID in (select ID_CONTRACT "
             "from ACT_SUBJ where ID_ACT = :ID) and IS_ARCHIVE is distinct from :V"),
         {{QStringLiteral("V"), archive}, {QStringLiteral("ID"), actId}}, transaction);
}

void Act::scSetArchive(int actId, bool withContracts, bool archive, fb::Transaction* transaction) {
    // -1 is the id of an act not stored yet, for which there is no row to change.
    if (actId == -1) return;
    // The statements use work, the transaction handed to the lambda, and not the outer pointer, so
    // the act and its contracts change in the same one.
    ufb::inTransaction(transaction, TolvMain::getZarvelDb(), [&](fb::Transaction* work) {
        const int v = archive ? 1 : 0;
        exec(QStringLiteral(" update ACT set IS_ARHIVE = :V where ID = :ID and IS_ARHIVE <> :V"),
             {{QStringLiteral("V"), v}, {QStringLiteral("ID"), actId}}, work);
        if (withContracts) scSetContractsArchive(actId, v, work);
    });
}

QString Act::scGetNum(int actId, fb::Transaction* transaction) {
    return selectValue(QStringLiteral(" select NUM from ACT where ID = :ID"), actId, transaction).toText();
}

QString Act::scGetSubjTypeCode(int actId, fb::Transaction* transaction) {
    const Variant type =
        selectValue(QStringLiteral(" select ID_SUBJTYPE from ACT where ID = :ID"), actId, transaction);
    // A missing act and an act without a type both ask for the code of type 0, the same fallback
    // as in createParts().
    return TDepositTypes::scGetCode(type.isEmpty() ? 0 : type.toInt());
}

int Act::scGetContractToSaleSum(int contractId, fb::Transaction* transaction) {
    const Variant sum =
        selectValue(QStringLiteral(" select sum(TO_SALE_SUM) from ACT_SUBJ where ID_CONTRACT = :ID"),
                    contractId, transaction);
    // sum() over no rows still returns one row, with null in it, which becomes 0 here. Items are
    // added up whatever act they are in: 1500 and 2500 give 4000.
    return sum.isEmpty() ? 0 : sum.toInt();
}

// When a contract has several items, the one with the lowest id decides. A contract without items,
// or with an empty date there, gives a default DateTime.
DateTime Act::scGetContractToSaleDate(int contractId, fb::Transaction* transaction) {
    const Variant date = selectValue(
        QStringLiteral(" select first 1 TO_SALE_DATE from ACT_SUBJ where ID_CONTRACT = :ID order by ID"),
        contractId, transaction);
    return date.isEmpty() ? DateTime() : date.toDateTime();
}

void Act::calcRowNumber(data::Dataset& dataSet) {
    // The number is the row's place in the dataset, so it changes when rows before it come or go.
    dataSet.fieldByName(QStringLiteral("NUM")).setValue(dataSet.recNo());
}

bool Act::scGetWareFrom(int actId) {
    return udb::getField(QStringLiteral("ACT"), QStringLiteral("ID_WARE_FROM"), actId, QStringLiteral("ID"))
        .isNull();
}

bool Act::scGetWareTo(int actId) {
    return udb::getField(QStringLiteral("ACT"), QStringLiteral("ID_WARE_TO"), actId, QStringLiteral("ID"))
        .isNull();
}

// constinit makes the compiler insist on constant initialisation, so the table is ready before any
// start-up code in other units runs and no order among them matters.
constinit const kvtr::Texts actTable{kActTexts};

// Joins two tables into one list for the language asked for, the acts' own texts first.
std::vector<std::pair<QString, QString>> actsTexts(int language) {
    std::vector<std::pair<QString, QString>> texts = actTable.in(language);
    // The debtor list's texts.
    const std::vector<std::pair<QString, QString>> debtors = actContractsTexts(language);
    texts.insert(texts.end(), debtors.begin(), debtors.end());
    return texts;
}

}  // namespace TolvLogic
