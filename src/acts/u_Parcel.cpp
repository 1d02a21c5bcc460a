/*
 * Keeps a treasury parcel's row, number, item list and commission in step inside one database
 * transaction. Loading builds the item list and the commission around the row. Acts are put in or
 * taken out by moving their link in ACT first and changing the item list second, after which the
 * items are saved. A full save checks the items, then writes the row, items, commission and sale
 * texts in that order. The static methods work from a parcel id alone to print labels, archive,
 * delete or list acts, and the two dialogs above this unit are reached through installable
 * callbacks.
 */
#include "u_Parcel.h"

#include <QScopeGuard>

#include "dm_Reps.h"
#include "kv_DbGridUtl.h"
#include "kv_FbDbIni.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "platform/core/Formats.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "u_Commission.h"
#include "u_DbFields.h"

namespace TolvLogic {

using core::DateTime;
using core::Variant;

namespace {

// The columns the parcel shares with the acts take their texts from the acts' table; the register's
// name ("field.REGISTER") is kept here for the cash book and the exchange histories too.
const kvtr::Text kParcelTexts[] = {
    {"u_Parcel.Parcel.addActs.fProgress", u"Добавление актов в посылку", u"Додавання актів до посилки"},
    {"u_Parcel.Parcel.updateSaleDescr4Contracts", u"Реализован в Гос.Сокровищницу НБУ, посылка № ",
     u"Реалізовано до ДержСкарбниці НБУ, посилка №"},
    {"common.fromLetter2", u" от ", u" від "},
    {"u_Parcel.Parcel.scSetUnsetArchiv1", u"Отправить в архив акты и договоры, добавленные в посылку?",
     u"Відправити в архів акти та договори, додані до посилки?"},
    {"u_Parcel.Parcel.scSetUnsetArchiv2", u"Вернуть из архива акты и договоры, добавленные в посылку?",
     u"Повернути з архіву акти та договори, додані до посилки?"},
    {"u_Parcel.Parcel.scDelete.Exception",
     u"Посылка содержит акты. Удалите акты из посылки перед её удалением.",
     u"Посилка містить акти. Вилучіть акти з посилки перед її вилученням."},
    {"u_Parcel.Parcel.actChanged",
     u"Акт № %1 изменён на другом рабочем месте: он удалён, включён в другую посылку или исключён из "
     u"этой.\nНичего не сохранено: закройте окно посылки и откройте его снова.",
     u"Акт № %1 змінено на іншому робочому місці: його вилучено, включено до іншої посилки або виключено "
     u"з цієї.\nНічого не збережено: закрийте вікно посилки і відкрийте його знову."},
    {"u_Parcel.Parcel.busy",
     u"Посылка сейчас изменяется на другом рабочем месте. Ничего не изменено: повторите позже.",
     u"Посилка зараз змінюється на іншому робочому місці. Нічого не змінено: повторіть пізніше."},
    {"u_Parcel.ParcelSubjGold.initFields.FIL_NUM", u"№ филиала", u"№ філії"},
    {"field.ACT_NUM", u"№ акта", u"№ акту"},
    {"u_Parcel.ParcelSubjGold.initFields.WARE_FROM", u"Склад хранения", u"Склад зберігання"},
    {"u_Parcel.ParcelSubjGold.initFields.WARE_TO", u"Склад назначения", u"Склад призначення"},
    {"u_Parcel.ParcelSubjGold.initFields.QUANTITY", u"Посылка|Кол-во", u"Посилка|Кіл-ть"},
    {"u_Parcel.ParcelSubjGold.initFields.PROBE_NAME", u"Посылка|Проба", u"Посилка|Проба"},
    {"u_Parcel.ParcelSubjGold.initFields.PRICE_PER_GRAM", u"Посылка|Цена за 1 г", u"Посилка|Ціна за 1г"},
    {"u_Parcel.ParcelSubjGold.initFields.WEIGHT_ALL", u"Посылка|Общий вес", u"Посилка|Загальна вага"},
    {"u_Parcel.ParcelSubjGold.initFields.WEIGHT_GEM", u"Посылка|Вес б/ц", u"Посилка|Вага б/ц"},
    {"u_Parcel.ParcelSubjGold.initFields.WEIGHT", u"Посылка|Лигатурн. вес", u"Посилка|Лігатурн.вага"},
    {"u_Parcel.ParcelSubjGold.initFields.TO_SALE_SUM", u"Посылка|Оценка", u"Посилка|Оцінка"},
    {"u_Parcel.ParcelSubjGold.initFields.QUANTITY_CONTR", u"По договору|Кол-во", u"За договором|Кіл-ть"},
    {"u_Parcel.ParcelSubjGold.initFields.PROB_NAME_CONTR", u"По договору|Проба", u"За договором|Проба"},
    {"u_Parcel.ParcelSubjGold.initFields.PRICE_PER_GRAM_CONTR", u"По договору|Цена за 1 г",
     u"За договором|Ціна за 1г"},
    {"u_Parcel.ParcelSubjGold.initFields.WEIGHT_ALL_CONTR", u"По договору|Общий вес",
     u"За договором|Загальна вага"},
    {"u_Parcel.ParcelSubjGold.initFields.WEIGHT_GEM_CONTR", u"По договору|Вес б/ц", u"За договором|Вага б/ц"},
    {"u_Parcel.ParcelSubjGold.initFields.WEIGHT_CONTR", u"По договору|Лигатурн. вес",
     u"За договором|Лігатурн. вага"},
    {"u_Parcel.ParcelSubjGold.initFields.PRICE", u"По договору|Оценка", u"За договором|Оцінка"},
    {"u_Parcel.ParcelSubjGold.initFields.DEB_SUM", u"Задолженность|Ссуда", u"Заборгованість|Позика"},
    {"u_Parcel.ParcelSubjGold.initFields.PROC", u"Задолженность|%", u"Заборгованість|%"},
    {"u_Parcel.ParcelSubjGold.initFields.PENALTY", u"Задолженность|Пеня", u"Заборгованість|Пеня"},
    {"u_Parcel.ParcelSubjGold.initFields.PROC_PENALTY", u"Задолженность|Итого начисления",
     u"Заборгованість|Разом нарахування"},
    {"u_Parcel.ParcelSubjGold.addOneActToParcel", u"Предметы залога", u"Предмети застави"},
    {"u_Parcel.ParcelSubjGold.checkProbeIdNotNull",
     u"Проба для всех предметов залога посылки должна быть выбрана \nиз справочника, а не введена вручную.",
     u"Проба для всіх предметів застави посилки повинна бути вибрана \nз довідника, а не введена вручну."},
    {"u_Parcel.ParcelSubjGold.checkProbePrices",
     u"Сохранение посылки невозможно.\nДля одной и той же пробы введена разная цена за 1 г.\n\nПересчитать "
     u"оценку для всех предметов залога посылки \nв соответсвии с текущими данными справочника "
     u"драг.металлов?",
     u"Зберігання посилки неможливе.\nДля тої самої проби зазначена різна ціна за 1г.\n\nПерерахувати оцінку "
     u"для всіх предметів застави посилки \nу відповідності з поточними даними довідника цін дорог.металів?"},
    {"u_Parcel.ParcelSubjGold.setNewTarifs.fProgress", u"Пересчет оценочных стоимостей",
     u"Перерахування оцінних вартостей"},
    {"u_Parcel.ParcelSubjGold.setNewTarifs.Message", u"Пересчет оценочных стоимостей произведен",
     u"Перерахування оцінних вартостей проведено"},
    {"u_Parcel.ParcelSubjGold.saveSubjs", u"Сохранение посылки", u"Зберігання посилки"},
    {"u_Parcel.ParcelSubjGold.saveContractPrms", u"Реализован в Гос.Сокровищницу НБУ, посылка № ",
     u"Реалізовано до Держ.Скарбниці НБУ, посилка №"},
    {"u_Parcel.ParcelSubjGold.getSubjsContracts", u"Не найден предмет залога",
     u"Не знайдено предмету застави"},
    // The parcel list.
    {"u_Parcel.Parcels.initFields.ACTS", u"Номера актов, добавленных в посылку",
     u"Номера актів, доданих до посилки"},
    // The document package.
    {"u_Parcel.Parcel.scPrintDocs.ACTS", u"Акты", u"Акти"},
    {"field.REGISTER", u"Ведомость", u"Відомість"},
    {"u_Parcel.Parcel.scPrintDocs.DESCR_DRAFT", u"Описание (черн)", u"Опис (черн)"},
    {"u_Parcel.Parcel.scPrintDocs.DESCR_OFFICIAL", u"Описание", u"Опис"},
    {"u_Parcel.Parcel.scPrintDocs.STICKERS", u"Ярлыки", u"Ярлики"},
    {"u_Parcel.Parcel.scPrintDocs.REESTR_VLOGENIYA", u"Реестр вложения", u"Реєстр вкладення"},
    {"u_Parcel.Parcel.scPrintDocs.REESTR_SEND", u"Реестр отправки", u"Реєстр відправлення"},
    {"u_Parcel.Parcel.scPrintDocs.TAX_BILL", u"Налоговая накладная", u"Подактова накладна"},
    {"u_Parcel.Parcel.scPrintDocs.BILL", u"Товарная накладная", u"Товарна накладна"},
    {"u_Parcel.Parcel.scPrintDocs.INVOICE", u"Счет", u"Рахунок"},
    {"u_Parcel.Parcels.scPrintDocs.fProgress", u"Разбивка на пакеты", u"Розбивка на пакети"},
    {"u_Parcel.Parcels.scPrintDocs.Message", u"Посылка пуста", u"Посилка порожня"},
};

// This section and the counter's name locate one settings row that makeNumber locks, reads and
// writes and whose cached value cancel drops, so these places must keep using the same pair.
const QString kDefaults = QStringLiteral("DEFAULTS");
const QString kCounter = QStringLiteral("autoincParcel");

// Holds the one picker shared by the whole program. It is built on first use, so installing it
// does not depend on the order in which units initialise, and it stays empty until someone
// installs one.
Parcel::ActPicker& actPicker() {
    static Parcel::ActPicker picker;
    return picker;
}

// Kept the same way as the picker, but an empty printer is a normal state here: scPrintLabels then
// turns to the reports.
Parcel::LabelPrinter& labelPrinter() {
    static Parcel::LabelPrinter printer;
    return printer;
}

// Runs one statement with its named parameters, given without the colon, in the caller's
// transaction. It reports no row count, which is why takeActRow runs its own query.
void exec(const QString& sql, const std::vector<std::pair<QString, Variant>>& params,
          fb::Transaction* transaction) {
    ufb::AutoQuery q(sql, transaction);
    for (const auto& [name, value] : params) q->setParam(name, value);
    q->execSql();
}

}  // namespace

// Returns the old picker so that a caller can install one for a while and put the former back
// afterwards.
Parcel::ActPicker Parcel::setActPicker(ActPicker picker) {
    ActPicker before = std::move(actPicker());
    actPicker() = std::move(picker);
    return before;
}

Parcel::LabelPrinter Parcel::setLabelPrinter(LabelPrinter printer) {
    LabelPrinter before = std::move(labelPrinter());
    labelPrinter() = std::move(printer);
    return before;
}

// Only the record is set up here. The item list and the commission stay null until load, and
// methods that reach for the items rely on a load that asked for them.
Parcel::Parcel(AccrualsCacher* cache, fb::Transaction* transaction)
    : DocRecord(parcelTableName, parcelFields, cache, transaction) {}

// Defined here because the header only forward-declares Commission, and destroying its unique_ptr
// needs the complete type.
Parcel::~Parcel() = default;

// An unassigned ID reads as -1, so such a record is treated as new and saveRecord inserts it.
int Parcel::id() const {
    const Variant v = getValue(pID);
    return v.isEmpty() ? -1 : v.toInt();
}

// Drops the old items and commission before anything else, so a failed load never leaves them
// beside another parcel's row. The ID is set before Select because it is also the key by which the
// row is looked up. A new parcel returns false too, so the caller tells it from a missing one by
// the id it passed or by getCommission, which is null only for the missing one.
bool Parcel::load(int parcelId, bool withItems) {
    subjs_.reset();
    commission_.reset();
    setValue(pID, parcelId);
    bool found = false;
    if (parcelId == -1) {
        // Only a new parcel takes a number: a stored id that is gone must not advance the counter.
        setValue(pNUM_PARCEL, makeNumber());
        setValue(pDATE_PARCEL, DateTime::today().datePart());
    } else if (Select(transaction_) > 0) {
        found = true;
    } else {
        return false;
    }
    // Comes after the row is read or filled in, because the list is built with the parcel's date.
    if (withItems)
        subjs_ = ParcelSubjGold::scCreate(parcelId, getValue(pDATE_PARCEL).toDateTime(), cache_, false,
                                          transaction_);
    // For a new parcel the commission starts with document id -1; saveRecord hands it the real id
    // after the insert.
    commission_ = std::make_unique<Commission>(parcelId, QString::fromLatin1(parcelTableName), transaction_);
    return found;
}

// Substitutes the counter for the [AUTOINC] mark in the template and stores the counter plus one.
// With the template "P-[AUTOINC]" and a stored 41, the result is "P-41" and 42 is written. A
// template without the mark gives its text unchanged, yet the counter still advances.
QString Parcel::makeNumber() {
    QString number = udb::dbIniReadString(kDefaults, QStringLiteral("parcelNumTemplate"), QString());
    if (number.isEmpty()) number = QStringLiteral("[AUTOINC]");
    // The counter's row is locked first, so that a second workstation asking now fails at once instead
    // of giving the same number, and read past the cache, which may hold a value another workstation
    // has since moved on.
    exec(QStringLiteral("update INI set VAL = VAL where SECTION = :SECTION and NAME = :NAME"),
         {{QStringLiteral("SECTION"), kDefaults}, {QStringLiteral("NAME"), kCounter}}, transaction_);
    // Stays 0 when the setting is absent or its text is not a whole number, so numbering then
    // starts with 0 and 1 is stored.
    int counter = 0;
    {
        // The query lives in its own block so that it is closed before the counter's row is
        // written below.
        ufb::AutoQuery q(transaction_);
        udb::dbIniOpen(*q.get(), kDefaults, kCounter);
        qint64 stored = 0;
        if (!q->isEmpty() &&
            core::tryStrToInt64(q->fieldByName(udb::INI_VAL).value().toText().trimmed(), stored))
            counter = static_cast<int>(stored);
    }
    number.replace(QStringLiteral("[AUTOINC]"), QString::number(counter));
    // Written in the parcel's transaction, so a rollback gives the number back and the row lock
    // lasts until that transaction ends.
    udb::dbIniWrite(kDefaults, kCounter, counter + 1, transaction_);
    return number;
}

// The parcel's own stored row does not count against it, so saving it again under an unchanged
// number passes. While the id is still -1, a found row is taken as another parcel's.
bool Parcel::isNumberUnique(const QString& number) {
    ufb::AutoQuery q(QStringLiteral(" select first 1 ID from PARCEL where NUM_PARCEL = :NUM"), transaction_);
    q->setParam(QStringLiteral("NUM"), number);
    q->open();
    return q->eof() || q->field(0)->asInteger() == id();
}

// The first call draws an id and inserts; later calls in the same session see that id and update.
// This lets addActsDlg, addActs and save each call it without caring which comes first.
void Parcel::saveRecord() {
    if (id() == -1) {
        setValue(pID, genId(transaction_));
        Insert(transaction_);
        // The commission was created with -1 and must learn the new id before it is saved, or its
        // members would not belong to this parcel.
        if (commission_) commission_->setDocId(id());
    } else {
        Update(transaction_, false);
    }
}

// Order matters here. Both item checks run before the first write, so a refusal by them leaves the
// database untouched. The row goes before the items because a new parcel has no id until then, and
// the sale texts go last because they update sale records that saving the items creates. A refusal
// by the commission comes after writes, which stay uncommitted in the transaction.
bool Parcel::save(bool commit) {
    if (!subjs_)
        throw core::Exception(QStringLiteral("Parcel::save() - the parcel was loaded without items"));
    if (!subjs_->checkProbeIdNotNull()) return false;
    if (!subjs_->checkProbePrices()) return false;
    saveRecord();
    subjs_->saveSubjs(*this);
    // A member without name or post: the message is shown; a save that would commit stops here.
    if (commission_ && !commission_->save() && commit) return false;
    updateSaleDescr4Contracts();
    // With commit false the transaction stays open, and the caller can still undo the whole save
    // through cancel.
    if (commit && transaction_) transaction_->commit();
    return true;
}

void Parcel::cancel() {
    if (transaction_ && transaction_->inTransaction()) transaction_->rollback();
    // The rollback restores only the stored counter. If makeNumber had moved it from 41 to 42, the
    // settings cache could go on answering 42 while the row says 41, so the cached value is
    // dropped even when no transaction was running.
    udb::dbIniDropCache(kDefaults, kCounter);
}

// Saves the row before asking, so that the picker receives a real id and never -1. When the user
// chooses nothing, the row remains written but uncommitted.
bool Parcel::addActsDlg() {
    if (!actPicker()) throw core::Exception(QStringLiteral("Parcel::addActsDlg() - no act picker installed"));
    saveRecord();
    const std::set<int> chosen = actPicker()(id(), true, transaction_);
    if (chosen.empty()) return false;
    addActs(chosen);
    return true;
}

// No save is needed before asking, since acts can be linked only to a parcel that already has its
// id.
bool Parcel::delActsDlg() {
    if (!actPicker()) throw core::Exception(QStringLiteral("Parcel::delActsDlg() - no act picker installed"));
    const std::set<int> chosen = actPicker()(id(), false, transaction_);
    if (chosen.empty()) return false;
    delActs(chosen);
    return true;
}

// Saves the row again because it can be called without the dialog, and the acts need an id to link
// to. Needs the item list to be loaded. If one act is refused, the exception ends the loop and the
// acts linked before it remain in the open transaction until its owner rolls back.
void Parcel::addActs(const std::set<int>& actIds) {
    saveRecord();
    subjs_->clearAddedContracts();
    data::Dataset* ds = subjs_->getDataSet();
    {
        // Bound controls are switched off only while rows are appended; the block ends before
        // saveSubjs, so they are live again by then.
        data::ControlsDisabled off(*ds);
        std::unique_ptr<ui::ProgressWindow> progress = ui::createProgressWindow();
        progress->initPercent(parcelTable("u_Parcel.Parcel.addActs.fProgress"),
                              static_cast<int>(actIds.size()), true, 2);
        for (const int actId : actIds) {
            addOneAct(actId, progress.get());
            progress->step();
        }
        progress->complete();
    }
    subjs_->saveSubjs(*this);
}

// The statement's where clause states what the act must still look like, and the number of changed
// rows tells whether it did. For example, an act already put into parcel 3 no longer matches
// "ID_PARCEL is null", so 0 rows change and the message is raised.
void Parcel::takeActRow(const QString& sql, int actId, fb::Transaction* transaction) {
    qint64 rows = 0;
    try {
        ufb::AutoQuery q(sql, transaction);
        q->setParam(QStringLiteral("ID"), actId);
        if (q->paramNames().contains(QStringLiteral("PARCEL"))) q->setParam(QStringLiteral("PARCEL"), id());
        q->execSql();
        rows = q->rowsAffected();
    } catch (const fb::Error& e) {
        // A row held by another transaction leaves the count at 0 and so ends in the same message
        // as a changed act. Other database errors pass through unchanged.
        if (!e.heldByAnother()) throw;
    }
    // ID picks a single act, so 1 is the only count that means the link was moved.
    if (rows != 1)
        throw core::Exception(
            parcelTable("u_Parcel.Parcel.actChanged").arg(Act::scGetNum(actId, transaction).trimmed()));
}

// Claims the act first and copies its items second, so an act that cannot be claimed adds no rows
// to the list.
void Parcel::addOneAct(int actId, ui::ProgressWindow* progress) {
    // Only an act still free: the picker's row may be stale (the act deleted, or taken by another
    // parcel, at another workstation).
    takeActRow(QStringLiteral(" update ACT set ID_PARCEL = :PARCEL where ID = :ID and ID_PARCEL is null"),
               actId, transaction_);
    subjs_->addOneActToParcel(actId, progress);
}

// The items are saved once, after the last act is out: that save is what puts the contracts of the
// removed rows back on sale. An act that raises stops the loop before it.
void Parcel::delActs(const std::set<int>& actIds) {
    for (const int actId : actIds) delOneAct(actId);
    subjs_->saveSubjs(*this);
}

// Mirrors addOneAct: the link is released first, and only then do the act's rows leave the list,
// still unsaved until delActs saves them.
void Parcel::delOneAct(int actId) {
    // Only an act this parcel still holds.
    takeActRow(QStringLiteral(" update ACT set ID_PARCEL = NULL where ID = :ID and ID_PARCEL = :PARCEL"),
               actId, transaction_);
    subjs_->delActFromParcel(actId);
}

// Finds the contracts through the acts' links as they stand in this transaction, so acts just
// added are covered and acts just taken out are not. It rewrites existing sale records and creates
// none. It also runs on each save that gets this far, so a changed number or date reaches texts
// written earlier.
void Parcel::updateSaleDescr4Contracts() {
    const QString text = parcelTable("u_Parcel.Parcel.updateSaleDescr4Contracts") +
                         getValue(pNUM_PARCEL).toText() + parcelTable("common.fromLetter2") +
                         getValue(pDATE_PARCEL).toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
    // The parcel number is typed freely: the text travels as a parameter, apostrophes and all.
    exec(QStringLiteral(
             " update SALES set SALE_INFO = :INFO where CONTRACT_ID in (select distinct "
             "s.ID_CONTRACT from ACT_SUBJ s join ACT a on a.ID = s.ID_ACT where a.ID_PARCEL = :ID)"),
         {{QStringLiteral("INFO"), text}, {QStringLiteral("ID"), id()}}, transaction_);
}

// Remembers the position, saves, restores the position, then collects the item ids to print.
void Parcel::printLabels() {
    // The labels read the items as written: the parcel is saved first, uncommitted, whatever the
    // save's checks said.
    data::Dataset* ds = subjs_->getDataSet();
    // Saving walks the items: the user's current item is found again afterwards.
    const int current = ds && ds->active() ? ds->recNo() : 0;
    // False keeps the transaction open, and the labels are read in that same transaction, so they
    // see rows not yet committed.
    save(false);
    if (!ds || !ds->active() || ds->recordCount() == 0) return;
    // The saved position is capped at the row count: with position 5 and 3 rows left, row 3
    // becomes current.
    if (current > 0) ds->setRecNo(std::min(current, ds->recordCount()));
    // A current row without an id has no stored item to print a label for.
    if (ds->fieldByName(QStringLiteral("ID")).isNull()) return;
    std::vector<int> ids;
    if (grid::GridView* grid = subjs_->getGridEh()) {
        // The set drops duplicates and puts the ids in ascending order, so labels do not follow
        // the order of selection.
        const std::set<int> chosen = utl::DbGridUtl::getSelectedIds(*grid, QStringLiteral("ID"));
        ids.assign(chosen.begin(), chosen.end());
    } else {
        ids.push_back(ds->fieldByName(QStringLiteral("ID")).asInteger());
    }
    scPrintLabels(id(), transaction_, ids);
}

// An installed printer replaces the reports completely; both receive the same parcel, transaction
// and item list.
void Parcel::scPrintLabels(int parcelId, fb::Transaction* transaction, const std::vector<int>& itemIds) {
    if (labelPrinter()) {
        labelPrinter()(parcelId, transaction, itemIds);
        return;
    }
    TolvReports::TDMReps::instance().printParcelLabels(parcelId, transaction, itemIds);
}

// Reads the flag first and turns it over: a stored 0 means archive, any other result means
// restore. The answer to the question decides only about the acts; the parcel's own flag changes
// even when the user says no.
void Parcel::scSetUnsetArchiv(int parcelId) {
    // The question comes before the transaction, so that nothing is held while the user reads it.
    bool archive = false;
    {
        ufb::AutoQuery q(QStringLiteral(" select IS_ARHIVE from PARCEL where ID = :ID"), nullptr);
        q->setParam(QStringLiteral("ID"), parcelId);
        q->open();
        archive = !q->eof() && !q->field(0)->isNull() && q->field(0)->asInteger() == 0;
    }
    const bool withActs = archive ? ui::askYesNo(parcelTable("u_Parcel.Parcel.scSetUnsetArchiv1"))
                                  : ui::askYesNo(parcelTable("u_Parcel.Parcel.scSetUnsetArchiv2"));
    // With no transaction passed in, one is opened for this work, so the parcel's flag and those
    // of its acts are committed together.
    ufb::inTransaction(nullptr, TolvMain::getZarvelDb(), [&](fb::Transaction* t) {
        Parcel parcel(nullptr, t);
        // The row is read in before the flag is changed, so that the update works on the stored
        // values. The items are not needed and are left out.
        parcel.load(parcelId, false);
        parcel.setValue(pIS_ARHIVE, archive ? 1 : 0);
        if (withActs) {
            for (const int actId : scGetActIds(parcelId, t)) Act::scSetArchive(actId, true, archive, t);
        }
        parcel.Update(t, false);
    });
}

// Locks the row, looks for acts, then deletes, all in one transaction. Looking before locking
// would leave a gap in which another workstation could still link an act.
void Parcel::scDelete(int parcelId, fb::Transaction* transaction) {
    ufb::inTransaction(transaction, TolvMain::getZarvelDb(), [parcelId](fb::Transaction* t) {
        // The parcel's row first: a parcel dialog that put an act in and has not committed holds it,
        // and the check below then fails instead of deleting under that act.
        try {
            // The value read is not used; the select runs for its "with lock", which holds the row
            // until the transaction ends.
            udb::getField(t,
                          QStringLiteral("select ID as V from PARCEL where ID = %1 with lock").arg(parcelId),
                          QStringLiteral("V"), Variant(), QString());
        } catch (const fb::Error& e) {
            // Only a lock held elsewhere becomes the "busy" message; other errors reach the caller
            // as they are.
            if (e.heldByAnother()) throw core::Exception(parcelTable("u_Parcel.Parcel.busy"));
            throw;
        }
        // Taking the acts out is the parcel dialog's: it puts their contracts back on sale, which a
        // bare unlink would leave sold by a parcel that no longer exists.
        ufb::AutoQuery q(QStringLiteral(" select first 1 ID from ACT where ID_PARCEL = :ID"), t);
        q->setParam(QStringLiteral("ID"), parcelId);
        q->open();
        // Raised before the first delete, so a parcel with acts keeps its row and its items.
        if (!q->eof()) throw core::Exception(parcelTable("u_Parcel.Parcel.scDelete.Exception"));
        const std::vector<std::pair<QString, Variant>> id{{QStringLiteral("ID"), parcelId}};
        exec(QStringLiteral(" update ACT set ID_PARCEL=NULL where ID_PARCEL = :ID"), id, t);
        exec(QStringLiteral("delete from PARCEL where ID = :ID"), id, t);
        // The items go in the same transaction as the parcel's row, so neither is deleted without
        // the other.
        exec(QStringLiteral("delete from PARSEL_SUBJ_GOLD where ID_PARCEL = :ID"), id, t);
    });
}

// Gives an empty string for a parcel without acts. The statement has no "order by", so the order
// of the numbers is left to the database.
QString Parcel::scGetActNums(int parcelId, fb::Transaction* transaction) {
    ufb::AutoQuery q(QStringLiteral(" select act.num as num from act where id_Parcel = :ID"), transaction);
    q->setParam(QStringLiteral("ID"), parcelId);
    q->open();
    QStringList nums;
    for (; !q->eof(); q->next()) nums << q->field(0)->value().toText();
    return nums.join(QStringLiteral(", "));
}

// Reads through the given transaction, so it includes links changed there but not yet committed.
// An empty set means that the parcel holds no acts.
std::set<int> Parcel::scGetActIds(int parcelId, fb::Transaction* transaction) {
    ufb::AutoQuery q(QStringLiteral(" select act.id as id_act from act where id_Parcel = :ID"), transaction);
    q->setParam(QStringLiteral("ID"), parcelId);
    q->open();
    std::set<int> ids;
    for (; !q->eof(); q->next()) ids.insert(q->field(0)->asInteger());
    return ids;
}

// constinit makes the table ready before any dynamic initialisation, so other units may use it
// even from their own static objects.
constinit const kvtr::Texts parcelTable{kParcelTexts};

std::vector<std::pair<QString, QString>> parcelTexts(int language) {
    return parcelTable.in(language);
}

}  // namespace TolvLogic
