/*
 * Sets up the lists behind a contract's small reference tables and answers single questions about
 * them through static methods, which use the small-table cache or a short query and need no open
 * list. A constructor gives the table or statement and declares fields, lookups and grid columns;
 * open() then brings the rows. A list that shows names from another dataset owns that dataset,
 * opens it first and closes it last, and closes itself in its destructor while that dataset still
 * exists. The last part maps column numbers to fields of one gold tariff row and holds a pointer
 * to a shared gold tariff list.
 */
#include "PenaltyDirectories.h"

#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "kv_Valuta.h"
#include "kv_settingsFile.h"
#include "platform/core/Exception.h"
#include "platform/fb/Query.h"
#include "platform/fb/Table.h"
#include "u_NumberColumns.h"

namespace TolvLogic {

using core::Variant;

namespace {

using kvtr::tr;

QString latin(const char* text) {
    return QString::fromLatin1(text);
}

// The interface language number of the settings file; lists read it when they are made.
QString interfaceLanguage() {
    // The setting is read as an integer and only then turned into text, so nothing but a number
    // can reach the statements this is appended to.
    return QString::number(
        utl::SettingsFile::readInt(QStringLiteral("LANG_MASTER"), QStringLiteral("interfeyce_lang"), 1));
}

// Called in the constructors' base initialisers, so the wrapper has its database before any member
// is built; members then take getDatabase() and share the same one.
fb::Database* orMainDb(fb::Database* database) {
    return database ? database : TolvMain::getZarvelDb();
}

// The key stays a field of the list though no one sees it, because lookups in other lists match on
// it and a post relocates its row by it.
void addHiddenId(ufb::DataSetWrapper& list) {
    list.addIntegerField(QStringLiteral("ID"))->setVisible(false);
}

// Hands back the same field, so a call can wrap an add call and still be chained, as in
// required(...)->setVisible(false).
data::Field* required(data::Field* field) {
    field->setRequired(true);
    return field;
}

// A required text field showing resultField of the lookup dataset's row whose lookupKey equals keyField.
data::Field* addLookupField(ufb::DataSetWrapper& list, const char* name, int size,
                            data::Dataset* lookupDataset, const char* keyField, const char* lookupKey,
                            const char* resultField) {
    // A lookup field has no column in the table: its text is found through keyField. The lookup
    // dataset is passed as a plain pointer, so the list must not use it after its owner has freed
    // it.
    data::Field* field = list.addField(
        std::make_unique<data::Field>(data::DataType::String, size, data::FieldKind::Lookup), latin(name));
    field->setLookup(lookupDataset, latin(keyField), latin(lookupKey), latin(resultField));
    return required(field);
}

// Closes the list before the datasets its lookups read are freed, so that no view bound to it asks
// them for a value on the way out.
void closeFirst(ufb::DataSetWrapper& list) {
    if (data::Dataset* ds = list.getDataSet()) ds->close();
}

}  // namespace

// ---- TDepositTypes --------------------------------------------------------------------------------

TDepositTypes::TDepositTypes(fb::Database* database)
    : TableWrapper(QStringLiteral("DEPOSIT_TYPES"), QStringLiteral("ID"), orMainDb(database)),
      names_(createQuery()) {
    // The language condition picks the names of one language; without it a type could match a name
    // row for each language it is translated into.
    names_->setSql(QStringLiteral(" select DTL.ID_REC, DTL.NAME from DEPOSIT_TYPES_LANGS DTL    left join "
                                  "DEPOSIT_TYPES DT on DT.ID=DTL.ID_REC  where DTL.ID_LANG=") +
                   interfaceLanguage());
    addHiddenId(*this);
    // The list's ID is matched with ID_REC of the names: the row with ID 3 shows the NAME of the
    // names row whose ID_REC is 3.
    addLookupField(*this, "NAME", 80, names_.get(), "ID", "ID_REC", "NAME");
    addColumnEh(QStringLiteral("NAME"), 150, tr("field.SUBJTYPE", u"Тип залога"));
}

// The body runs before names_ is destroyed, and names_ is destroyed before the base class part.
// Left to the base, the closing would come when the names are already gone.
TDepositTypes::~TDepositTypes() {
    closeFirst(*this);
}

// The names must be readable when the table's first row is shown. The result tells of the table
// only; that of the names query is not looked at.
bool TDepositTypes::open() {
    names_->open();
    return TableWrapper::open();
}

// Reverse of open(): the table goes first, while its lookup can still read the names. Its result
// is kept aside so the names are closed whatever it was.
bool TDepositTypes::close() {
    const bool closed = TableWrapper::close();
    names_->close();
    return closed;
}

// The rows are matched by ID_REC, the type's id, and the extra condition narrows them to one
// language, as the names query of the list does.
QString TDepositTypes::scGetName(int typeId) {
    return udb::getFieldCache(QStringLiteral("DEPOSIT_TYPES_LANGS"), QStringLiteral("NAME"),
                              QString::number(typeId), QStringLiteral("ID_REC"),
                              QStringLiteral(" ID_LANG=") + interfaceLanguage())
        .toText();
}

QString TDepositTypes::scGetCode(int typeId) {
    // Contracts without a pledge type carry 0, which has no row.
    if (typeId == 0) return QStringLiteral("NONE");
    // The code is the same in all languages, so it is read from the main table by ID, with no
    // language condition.
    return udb::getFieldCache(QStringLiteral("DEPOSIT_TYPES"), QStringLiteral("CODE"),
                              QString::number(typeId), QStringLiteral("ID"))
        .toText();
}

// The reverse of scGetCode for stored codes. "NONE" is made up there for id 0, so it is looked up
// here like any other text.
int TDepositTypes::scGetIdByCode(const QString& code) {
    // The code is only a key of the cached rows; it never enters the statement.
    return udb::getFieldCache(QStringLiteral("DEPOSIT_TYPES"), QStringLiteral("ID"), code,
                              QStringLiteral("CODE"))
        .toInt();
}

// Id 0 gives "NONE" and so false, with no read at all.
bool TDepositTypes::scIsGold(int typeId) {
    return scGetCode(typeId) == QStringLiteral("GOLD");
}

// ---- DepositSubjsDir ------------------------------------------------------------------------------

DepositSubjsDir::DepositSubjsDir(fb::Database* database)
    : UpdQueryWrapper(orMainDb(database)), types_(std::make_unique<TDepositTypes>(getDatabase())) {
    // Both tables have a NAME column, so the aliases keep them apart; the item's name is S_NAME
    // from here on, in the field, the grid column and the update statements.
    setSql(QStringLiteral(
               " select DS.ID, DS.NAME as S_NAME, DS.DEPOSIT_TYPE_ID, DS.ITEMS_COUNT, DTL.NAME as T_NAME "
               "from DEPOSIT_SUBJECTS DS  left join DEPOSIT_TYPES DT on DT.ID = DS.DEPOSIT_TYPE_ID  "
               "left join DEPOSIT_TYPES_LANGS DTL on DTL.ID_REC = DS.DEPOSIT_TYPE_ID  where DTL.ID_LANG = ") +
           interfaceLanguage());
    // Changes stay in the list until they are applied, which is done with the three statements
    // given to setUpdateSql below.
    getQuery()->setCachedUpdates(true);

    addHiddenId(*this);
    required(addStringField(QStringLiteral("S_NAME"), 255));
    // Hidden but required: this is the value the statements store, while the user sees the type's
    // name from the lookup below.
    required(addIntegerField(QStringLiteral("DEPOSIT_TYPE_ID")))->setVisible(false);
    // The name is found in two steps: DEPOSIT_TYPE_ID finds the row of types_ by ID, and that
    // row's NAME is itself a lookup into its names query. Both must be open for the text to
    // appear.
    addLookupField(*this, "DEPOSIT_TYPE_NAME", 80, types_->getDataSet(), "DEPOSIT_TYPE_ID", "ID", "NAME");
    required(addIntegerField(QStringLiteral("ITEMS_COUNT")));
    NumberColumns::sayFor(*getDataSet(), QStringLiteral("DEPOSIT_SUBJECTS"));

    // The field names here are an alias and a lookup, neither of them a column of a table, so the
    // real SQL column is given beside them.
    addColumnEh(QStringLiteral("S_NAME"), 130, tr("field.NAME", u"Предмет залога"),
                QStringLiteral("DS.NAME"));
    addColumnEh(QStringLiteral("ITEMS_COUNT"), 60,
                tr("u_contractSubjects.ContractSubjects.initFields.ITEMS_COUNT", u"Предметов"));
    addColumnEh(QStringLiteral("DEPOSIT_TYPE_NAME"), 80, tr("field.SUBJTYPE", u"Тип залога"),
                QStringLiteral("DTL.NAME"));

    setGenerator(QStringLiteral("GEN_DEPOSIT_SUBJECTS_ID"), QStringLiteral("ID"));
    // The insert writes the key the new row took from the generator: without it the database would
    // give the row another key, and a later change or delete of the row in the same list (by :OLD_ID)
    // would touch nothing.
    setUpdateSql(
        QStringLiteral(" delete from DEPOSIT_SUBJECTS where ID = :OLD_ID"),
        QStringLiteral(" insert into DEPOSIT_SUBJECTS (ID, NAME, DEPOSIT_TYPE_ID, ITEMS_COUNT) "
                       "values (:ID, :S_NAME, :DEPOSIT_TYPE_ID, :ITEMS_COUNT)"),
        QStringLiteral(" update DEPOSIT_SUBJECTS set NAME = :S_NAME, DEPOSIT_TYPE_ID = :DEPOSIT_TYPE_ID, "
                       "ITEMS_COUNT = :ITEMS_COUNT where ID = :OLD_ID"),
        QString());
}

// types_ is freed right after this body, before the base class part, so the list that looks into
// it has to be closed here.
DepositSubjsDir::~DepositSubjsDir() {
    closeFirst(*this);
}

// types_->open() opens the types' own names as well, so the whole lookup chain stands before the
// first item is read.
bool DepositSubjsDir::open() {
    types_->open();
    return UpdQueryWrapper::open();
}

// The items close before the types they look into; the result is that of the items alone.
bool DepositSubjsDir::close() {
    const bool closed = UpdQueryWrapper::close();
    types_->close();
    return closed;
}

// A name counts as taken only within its pledge type: the same name under type 1 does not stop it
// from being added under type 2. An empty name or a count of 0 returns before the database is
// touched.
bool DepositSubjsDir::scAddSubject(int depositTypeId, const QString& name, int count) {
    if (name.isEmpty() || count < 1) return false;
    // Item names come from the user: "комп'ютер" must be found and stored, not break the statement.
    const QString nameLiteral = udb::var2DbVar(name);
    const QString type = QString::number(depositTypeId);
    {
        // The inner block ends the query's life before the insert begins. The count yields one row
        // even when nothing matches, so CNT can be read without testing for an empty result.
        ufb::AutoQuery q(QStringLiteral(" select count(*) as CNT from DEPOSIT_SUBJECTS where NAME=") +
                             nameLiteral + QStringLiteral(" and DEPOSIT_TYPE_ID=") + type,
                         nullptr);
        q->open();
        if (q->fieldByName(QStringLiteral("CNT")).asInteger() > 0) return false;
    }
    // Through the record: a name longer than the directory's column is refused naming the column, as
    // the item's own save refuses it, instead of with the server's words.
    ufb::TDBRecord subject(QStringLiteral("DEPOSIT_SUBJECTS"), nullptr);
    // The record takes the name as it was given; the quoted literal above serves the statement
    // text only, and storing it would put the quotes into the directory.
    subject.SetField(QStringLiteral("NAME"), name);
    subject.SetField(QStringLiteral("DEPOSIT_TYPE_ID"), depositTypeId);
    subject.SetField(QStringLiteral("ITEMS_COUNT"), count);
    subject.Insert();
    return true;
}

// ---- TPasportData ---------------------------------------------------------------------------------

TPasportData::TPasportData(fb::Database* database)
    : TableWrapper(QStringLiteral("PASPORT_DATA"), QStringLiteral("ID"), orMainDb(database)) {
    // The text is the list's own column, not a lookup, so there is no second dataset and no need
    // for its own open, close or destructor.
    addHiddenId(*this);
    required(addStringField(QStringLiteral("DATA"), 255));
    addColumnEh(QStringLiteral("DATA"), 200, tr("PenaltyContracts.TPasportData.DATA", u"Кем выдан паспорт"));
}

// ---- StorageTypes ---------------------------------------------------------------------------------

StorageTypes::StorageTypes(fb::Database* database)
    : TableWrapper(QStringLiteral("STORAGE_TYPES"), QStringLiteral("ID"), orMainDb(database)),
      names_(createQuery()) {
    // Names of one language, as for the pledge types: without the condition a kind could match
    // several name rows.
    names_->setSql(QStringLiteral(" select STL.ID_REC, STL.NAME from STORAGE_TYPES_LANGS STL    left join "
                                  "STORAGE_TYPES ST on ST.ID=STL.ID_REC  where STL.ID_LANG=") +
                   interfaceLanguage());
    addHiddenId(*this);
    // NAME gets no grid column here. It serves getNamesText and the STORAGE_NAME lookup of the
    // tariff scales.
    addLookupField(*this, "NAME", 80, names_.get(), "ID", "ID_REC", "NAME");
}

// Same order as for the pledge types: the table must be closed before names_ is freed, which
// happens ahead of the base class part.
StorageTypes::~StorageTypes() {
    closeFirst(*this);
}

bool StorageTypes::open() {
    names_->open();
    return TableWrapper::open();
}

bool StorageTypes::close() {
    const bool closed = TableWrapper::close();
    names_->close();
    return closed;
}

// Walks the list itself instead of running a query, so the names come in the list's order. With
// "|" the rows A and B give "A|B|"; an empty list gives an empty text.
QString StorageTypes::getNamesText(const QString& separator) {
    data::Dataset* ds = getDataSet();
    // Opened through the wrapper, not the dataset, so that the names query opens too; otherwise
    // the NAME lookup would have nothing to read.
    if (!ds->active()) open();
    // Lives until the return, so it covers the walk and the step back: bound views do not follow
    // the cursor through the rows.
    const data::ControlsDisabled quiet(*ds);
    const int recNo = ds->recNo();
    // The field is found once and follows the cursor, so asString() in the loop gives the name of
    // the row just reached.
    data::Field& name = ds->fieldByName(QStringLiteral("NAME"));
    QString text;
    for (ds->first(); !ds->eof(); ds->next()) text += name.asString() + separator;
    // Puts the cursor back on the row where the caller left it; without a current row there is
    // nowhere to return to.
    if (recNo > 0) ds->setRecNo(recNo);
    return text;
}

QString StorageTypes::scGetName(int kind) {
    return udb::getFieldCache(QStringLiteral("STORAGE_TYPES_LANGS"), QStringLiteral("NAME"),
                              QString::number(kind), QStringLiteral("ID_REC"),
                              QStringLiteral(" ID_LANG=") + interfaceLanguage())
        .toText();
}

QString StorageTypes::scGetUnitText(int kind) {
    switch (kind) {
        case 1:
            return utl::Valuta::getValutaName();
        // Kinds 2 and 3 share the unit because both are percentages; they differ in name only,
        // which scGetCaption adds.
        case 2:
        case 3:
            return QStringLiteral("%");
        default:
            return QStringLiteral(" ");
    }
}

// The kind is taken from the first row found. The 0 for a contract without terms matches no case
// of the switches here, so it leads to an empty caption.
int StorageTypes::scGetContractStorageType(int contractId) {
    ufb::AutoQuery q(QStringLiteral(" select STORAGE_TYPE from PENALTY_DEPOSITS where CONTRACT_ID=") +
                         QString::number(contractId),
                     nullptr);
    q->open();
    if (q->isEmpty()) return 0;
    return q->fieldByName(QStringLiteral("STORAGE_TYPE")).asInteger();
}

QString StorageTypes::scGetCaption(int kind, int contractId) {
    // A contract's own kind replaces the argument entirely. With kind 1 and a contract whose
    // STORAGE_TYPE is 3 the caption is that of kind 3; if that contract has no terms, the kind
    // becomes 0 and the caption is empty.
    if (contractId > 0) kind = scGetContractStorageType(contractId);
    switch (kind) {
        case 1:
            return tr("PenaltyContracts.StorageTypes.PAY_DAY", u"Сут. плата") + QStringLiteral(", ") +
                   utl::Valuta::getValutaName();
        case 2:
        case 3:
            // Kinds 2 and 3 begin with the same words, so the kind's name is put in to tell them
            // apart.
            return tr("PenaltyContracts.StorageTypes.DAYS_PERC", u"Сут. ставка") + QStringLiteral(", ") +
                   scGetName(kind) + QStringLiteral(", %");
        default:
            return QString();
    }
}

// ---- AutoPercDir ----------------------------------------------------------------------------------

namespace {

// The two permitted tables. The comparison with them is exact, so a name in lower case is refused.
const QString kSumScale = QStringLiteral("AUTO_PERC_SUM");
const QString kDaysScale = QStringLiteral("AUTO_PERC_DAYS");

// Used in the base initialiser, so a wrong name throws before the table wrapper is built. It
// returns the very reference it was given, which is why the constructor can pass it straight on.
const QString& scaleTable(const QString& tableName) {
    if (tableName != kSumScale && tableName != kDaysScale) {
        throw core::Exception(QStringLiteral("AutoPercDir: unknown tariff scale table ") + tableName);
    }
    return tableName;
}

}  // namespace

// The base comes first, then the members, so getDatabase() already gives the database chosen by
// orMainDb and the storage kinds are read from the same one as the scale.
AutoPercDir::AutoPercDir(const QString& tableName, fb::Database* database)
    : TableWrapper(scaleTable(tableName), QStringLiteral("ID"), orMainDb(database)),
      sumScale_(tableName == kSumScale),
      storageTypes_(std::make_unique<StorageTypes>(getDatabase())) {
    // The rows follow the scale's index: AUTO_PERC_SUM_SUMFROM or AUTO_PERC_DAYS_DAYS.
    getTable()->setIndexFieldNames(sumScale_ ? QStringLiteral("SUM_FROM") : QStringLiteral("DAYS"));

    const QString decimalFormat = QStringLiteral("0.00");
    // These two helpers make each field they add required, so a row of the scale cannot be posted
    // with one of them empty.
    auto decimal = [&](const char* name) {
        required(addFloatField(latin(name), decimalFormat, decimalFormat));
    };
    auto integer = [&](const char* name) { required(addIntegerField(latin(name))); };
    addHiddenId(*this);
    // The scales differ only in their leading fields: the sum scale starts from SUM_FROM, the term
    // scale from DAYS with its loan percentage. The fields after this block are common to both,
    // and the column block further down has to make the same choice.
    if (sumScale_) {
        decimal("SUM_FROM");
    } else {
        integer("DAYS");
        decimal("CREDIT_PERC");
    }
    decimal("PERC");
    integer("MIN_ACCRUAL_DAYS");
    integer("IS_PERC_W_PEN_START");
    decimal("PENALTY_PERC");
    integer("IS_PENAL_FROM_RET_SUM");
    integer("STORAGE_TYPE");
    // The user sees STORAGE_NAME while the row stores STORAGE_TYPE, which has no grid column. The
    // name comes in two steps, through the storage kinds list and its own names query.
    addLookupField(*this, "STORAGE_NAME", 80, storageTypes_->getDataSet(), "STORAGE_TYPE", "ID", "NAME");
    decimal("STORAGE_VAL");
    integer("IS_STORAGE_START_W_PEN");
    integer("MIN_STORAGE_DAYS");
    NumberColumns::sayFor(*getDataSet(), tableName);

    // Returns the column by reference so that a hint or a check box can be set on it in the same
    // statement.
    auto column = [this](const char* field, int width, const QString& title) -> grid::Column& {
        return addColumnEh(latin(field), width, title);
    };
    // The group texts end with a bar and the column's own text follows it, as in "Проценты|Ставка,
    // %/сутки". The code adds no bar itself, so a translation has to carry it too.
    const QString percGroup = tr("PenaltyContracts.AutoPercDir.PERC_GROUP", u"Проценты|");
    const QString penaltyGroup = tr("PenaltyContracts.AutoPercDir.PENALTY_GROUP", u"Пеня|");
    const QString storageGroup = tr("PenaltyContracts.AutoPercDir.STORAGE_GROUP", u"Хранение|");
    const QString rate = tr("PenaltyContracts.AutoPercDir.PERC", u"Ставка, %/сутки");
    const QString minDays =
        tr("PenaltyContracts.AutoPercDir.MIN_ACCRUAL_DAYS", u"Мин. срок начислений, сут.");
    const QString fromPenaltyStart =
        tr("PenaltyContracts.AutoPercDir.IS_PERC_W_PEN_START", u"Начислять при старте пени");
    if (sumScale_) {
        column("SUM_FROM", 70,
               tr("PenaltyContracts.AutoPercDir.SUM_FROM", u"Сумма договора от") + QStringLiteral(", ") +
                   utl::Valuta::getValutaName());
    } else {
        column("DAYS", 70, tr("PenaltyContracts.AutoPercDir.DAYS", u"Количество дней"));
        column("CREDIT_PERC", 70,
               tr("PenaltyContracts.AutoPercDir.CREDIT_PERC", u"% суммы ссуды от оценки, %"));
    }
    column("PERC", 70, percGroup + rate);
    column("MIN_ACCRUAL_DAYS", 70, percGroup + minDays).titleHint =
        tr("PenaltyContracts.AutoPercDir.MIN_ACCRUAL_DAYS.Hint",
           u"Мин. срок начисления процентов про кредиту, сут.");
    column("IS_PERC_W_PEN_START", 70, percGroup + fromPenaltyStart).checkBox = true;
    column("PENALTY_PERC", 70, penaltyGroup + rate);
    // Kept in a reference because both the hint and the check box are set on it.
    grid::Column& fromReturnSum = column(
        "IS_PENAL_FROM_RET_SUM", 70,
        penaltyGroup + tr("PenaltyContracts.AutoPercDir.IS_PENAL_FROM_RET_SUM", u"Расч. от суммы возврата"));
    fromReturnSum.titleHint =
        tr("u_ContractPrmsFiller.ContractPrmsFiller.scShowDefaultPrmsEditor.isPenaltyCalcFromRetSum2",
           u"Расчет пени производить от суммы возврата (а не от суммы кредита)\n"
           u"Сумма возврата = сумма кредита + проценты за срок договора");
    fromReturnSum.checkBox = true;
    column("STORAGE_NAME", 100,
           storageGroup + tr("PenaltyContracts.AutoPercDir.STORAGE_NAME", u"Тип расчета"));
    column("STORAGE_VAL", 100,
           storageGroup + tr("PenaltyContracts.AutoPercDir.STORAGE_VAL", u"Значение хранения"));
    column("MIN_STORAGE_DAYS", 70, storageGroup + minDays);
    column("IS_STORAGE_START_W_PEN", 70, storageGroup + fromPenaltyStart).checkBox = true;

    // A new row's boxes show what it will be stored with: cleared, not an empty value its post refuses.
    getTable()->onNewRecord = [](data::Dataset& ds) {
        // These are the three columns shown as check boxes. Their fields are required, so a
        // further check box column needs its name in this list as well.
        for (const char* box : {"IS_PERC_W_PEN_START", "IS_PENAL_FROM_RET_SUM", "IS_STORAGE_START_W_PEN"})
            ds.fieldByName(latin(box)).setValue(0);
    };
    // A saved row may move in the scale's order: read the scale again and stay on that row.
    getTable()->afterPost = [](data::Dataset& ds) { udb::refreshLocate(ds, QStringLiteral("ID")); };
}

// storageTypes_ is freed before the base class part, so the scale has to be closed here, while its
// STORAGE_NAME lookup can still be read.
AutoPercDir::~AutoPercDir() {
    closeFirst(*this);
}

// Only the scale's result is returned; that of the storage kinds is dropped.
bool AutoPercDir::open() {
    storageTypes_->open();
    return TableWrapper::open();
}

// The scale closes first, since its rows look into the storage kinds.
bool AutoPercDir::close() {
    const bool closed = TableWrapper::close();
    storageTypes_->close();
    return closed;
}

// ---- DirDragMeTypes -------------------------------------------------------------------------------

DirDragMeTypes::DirDragMeTypes(fb::Database* database)
    : TableWrapper(QStringLiteral("DIR_DRAGME_TYPE"), QStringLiteral("ID"), orMainDb(database)) {
    // A plain list with no lookup. GoldTarifs owns one of these and finds the metal's name in it
    // by this hidden ID.
    addHiddenId(*this);
    required(addStringField(QStringLiteral("NAME"), 80));
    addColumnEh(QStringLiteral("NAME"), 100, tr("PenaltyContracts.DirDragMeTypes.NAME", u"Наименование"));
}

// ---- GoldTarifs -----------------------------------------------------------------------------------

GoldTarifs::GoldTarifs(fb::Database* database)
    : TableWrapper(QStringLiteral("GOLD_TARIF"), QStringLiteral("ID"), orMainDb(database)),
      meTypes_(std::make_unique<DirDragMeTypes>(getDatabase())) {
    // In assay-name order, as the index GOLD_TARIF_IDX_PROB_NAME keeps them.
    getTable()->setIndexFieldNames(QStringLiteral("PROB_NAME"));
    addHiddenId(*this);
    // The stored key of the metal kind, with no column of its own; the grid shows ME_TYPE, found
    // through it.
    required(addIntegerField(QStringLiteral("ID_ME_TYPE")));
    required(addStringField(QStringLiteral("PROB_NAME"), 80));
    // Prices are whole hundredths: a stored 125050 stands for 1250.50 per gram.
    required(addMoney100Field(QStringLiteral("PRICE_PER_GRAM")));
    required(addMoney100Field(QStringLiteral("DEPOSIT_PER_GRAM")));
    addLookupField(*this, "ME_TYPE", 80, meTypes_->getDataSet(), "ID_ME_TYPE", "ID", "NAME");
    NumberColumns::sayFor(*getDataSet(), tableName());

    addColumnEh(QStringLiteral("ME_TYPE"), 55, QStringLiteral("Вид"));
    addColumnEh(QStringLiteral("PROB_NAME"), 55, QStringLiteral("Проба"));
    addColumnEh(QStringLiteral("PRICE_PER_GRAM"), 55,
                tr("PenaltyContracts.GoldTarifs.PRICE_PER_GRAM", u"Оцен.стоим за 1г"));
    addColumnEh(QStringLiteral("DEPOSIT_PER_GRAM"), 55,
                tr("PenaltyContracts.GoldTarifs.DEPOSIT_PER_GRAM", u"Кредит за 1г"));
}

// Closes the tariffs while meTypes_ still exists, as their ME_TYPE lookup reads it.
GoldTarifs::~GoldTarifs() {
    closeFirst(*this);
}

// Both results are taken before they are combined. Written as one && expression, a failure of the
// kinds would skip opening the tariffs.
bool GoldTarifs::open() {
    const bool kinds = meTypes_->open();
    const bool tariffs = TableWrapper::open();
    return kinds && tariffs;
}

// Unlike open(), this reports on the tariffs alone.
bool GoldTarifs::close() {
    const bool closed = TableWrapper::close();
    meTypes_->close();
    return closed;
}

// ---- GoldTarifInfo --------------------------------------------------------------------------------

namespace {

// The index is a place in goldTarifFields, so the Column enum and that array must keep the same
// order. An index of -1, or one equal to the array's size, throws before the array is read.
QString goldTarifColumn(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(goldTarifFields))) {
        throw core::Exception(QStringLiteral("GoldTarifInfo: no column with index %1").arg(index));
    }
    return latin(goldTarifFields[index]);
}

}  // namespace

GoldTarifInfo::GoldTarifInfo(fb::Transaction* transaction)
    : TDBRecord(QStringLiteral("GOLD_TARIF"), QStringLiteral("ID"), 0, transaction) {}

Variant GoldTarifInfo::getValue(int index) const {
    return GetField(goldTarifColumn(index), true);
}

void GoldTarifInfo::setValue(int index, const Variant& value) {
    // The last argument is true for gID alone; setting a price or the assay name leaves the
    // record's key as it was.
    SetField(goldTarifColumn(index), value, index == gID);
}

}  // namespace TolvLogic

// ---- The program-wide gold tariff list ------------------------------------------------------------

namespace {
// A plain pointer with no ownership: whoever installs a list also frees it.
TolvLogic::GoldTarifs* globalGoldTarifs = nullptr;
}  // namespace

TolvLogic::GoldTarifs* getGlobalGoldTarifs() {
    return globalGoldTarifs;
}

// Replaces the pointer without freeing the list installed before. The owner must set null here
// before destroying its list, or getGlobalGoldTarifs would go on returning a pointer to freed
// memory.
void setGlobalGoldTarifs(TolvLogic::GoldTarifs* goldTarifs) {
    globalGoldTarifs = goldTarifs;
}
