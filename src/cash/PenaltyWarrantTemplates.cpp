/*
 * Keeps the order templates: DIR_WARRANTES holds what no language changes, DIR_WARRANTES_LANGS the
 * texts, one row per language. The interface language is read from the settings file and built
 * into an object's SQL at construction, so an object stays in it. A single template is loaded by
 * its code and finds its texts in a query opened beforehand. The editable list joins both tables,
 * but its update statements write only DIR_WARRANTES, so its dataset events store and delete the
 * texts; those of a new template wait until its row is posted.
 */
#include "PenaltyWarrantTemplates.h"

#include <mutex>
#include <optional>

#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/core/Exception.h"
#include "platform/fb/Query.h"
#include "platform/fb/Table.h"
#include "platform/os/FileStamp.h"

namespace TolvLogic {

using core::Variant;

namespace {

QString tr(const QString& key, const char16_t* defaultText) {
    return KVLibTranslator::instance().translate(key, QString::fromUtf16(defaultText));
}

QString latin(const char* text) {
    return QString::fromLatin1(text);
}

// Every regeneration asks the language its templates' texts are read in: the settings file is read
// again only when it changed since this process last read it.
int interfaceLanguage() {
    // What the last read found. The language counts only for this path and this stamp together.
    struct Known {
        QString path;
        std::optional<os::FileStamp> stamp;
        int language = 1;
    };
    static std::mutex guard;
    static std::optional<Known> known;
    // Held over the file read too, so that the path, stamp and language stored below come from one
    // and the same call.
    const std::lock_guard<std::mutex> hold(guard);
    const QString path = utl::SettingsFile::fileName();
    // Taken before the read: a write between the two leaves a stamp the next call no longer finds.
    const std::optional<os::FileStamp> stamp = os::fileStamp(path);
    // A missing stamp is never a match: while the file gives none, the setting is read on each
    // call. The path is compared as well, in case the settings file is now another one.
    if (known && stamp && known->path == path && known->stamp == stamp) return known->language;
    const int language =
        utl::SettingsFile::readInt(QStringLiteral("LANG_MASTER"), QStringLiteral("interfeyce_lang"), 1);
    known = Known{path, stamp, language};
    return language;
}

// A template's texts in the language, or, for a template without a row in it, in the other one.
QString languageCondition(int language) {
    // For language 2 a row passes if its ID_LANG is 2, or if its template has no row with ID_LANG
    // 2. A template with texts in 1 and 2 is thus shown once, by its row 2, and one with texts
    // only in 1 by that row. The result is an "or" without outer parentheses: a caller that adds a
    // condition must put them round it.
    const QString lang = QString::number(language);
    return QStringLiteral(" DWL.ID_LANG=") + lang +
           QStringLiteral(
               " or (DWL.ID_REC not in (select DWL_.ID_REC from DIR_WARRANTES_LANGS DWL_ "
               "where DWL_.ID_LANG=") +
           lang + QStringLiteral(")) ");
}

// The code of an automatic template and its default caption. The code also ends the caption's
// translation key, so changing it here changes the key that is looked up.
struct AutoCode {
    const char* code;
    const char16_t* caption;
};

const AutoCode kAutoCodes[] = {
    {"RECEIPT_DEPOSIT", u"Авт - возврат займов"},
    {"RECEIPT_PERCENT", u"Авт - оплата процентов"},
    {"RECEIPT_PENALTY", u"Авт - оплата пени"},
    {"RECEIPT_SALE", u"Авт - реализация залога"},
    {"RECEIPT_SERVICE", u"Авт - оплата доп. услуг"},
    {"EXPENSE_SERVICE", u"Авт - возврат по доп. услугам"},
    {"RECEIPT_STORAGE", u"Авт - оплата хранения предметов залога"},
    {"EXPENSE_DEPOSIT", u"Авт - выдача займов"},
};

// Returns the field it marks, so that the call can be wrapped round the one that adds the field.
data::Field* required(data::Field* field) {
    field->setRequired(true);
    return field;
}

}  // namespace

// ---- WarrantTypes ---------------------------------------------------------------------------------

WarrantTypes::WarrantTypes(fb::Database* database)
    : TableWrapper(QStringLiteral("WARRANT_TYPES"), QStringLiteral("ID"),
                   database ? database : TolvMain::getZarvelDb()),
      names_(udb::createQuery(getDatabase())) {
    // Types have no fallback: both rows exist in both languages.
    names_->setSql(QStringLiteral(" select WTL.ID_REC,WTL.W_TYPE from WARRANT_TYPES_LANGS WTL  left join "
                                  "WARRANT_TYPES WT on WT.ID=WTL.ID_REC  where WTL.ID_LANG=") +
                   QString::number(interfaceLanguage()));
    // Opened here, not together with the table: the templates' list binds its own type name field
    // to this query through names().
    names_->open();
    addIntegerField(QStringLiteral("ID"))->setVisible(false);
    data::Field* name =
        addField(std::make_unique<data::Field>(data::DataType::String, 80, data::FieldKind::Lookup),
                 QStringLiteral("W_TYPE"));
    // The query already holds one language only, so ID_REC alone is enough to find the name of
    // this row's ID.
    name->setLookup(names_.get(), QStringLiteral("ID"), QStringLiteral("ID_REC"), QStringLiteral("W_TYPE"));
    required(name);
    const QString caption = tr(QStringLiteral("field.W_TYPE"), u"Тип ордера");
    addColumn(QStringLiteral("W_TYPE"), 150, caption);
    addColumnEh(QStringLiteral("W_TYPE"), 150, caption);
}

WarrantTypes::~WarrantTypes() {
    // Closed first, so that nothing bound to the list asks the names for a value on the way out.
    if (data::Dataset* ds = getDataSet()) ds->close();
}

// The query stays owned by this object: a lookup field bound to it must not be read after the
// object is gone.
data::Dataset* WarrantTypes::names() const {
    return names_.get();
}

// ---- DirWarrantInfo -------------------------------------------------------------------------------

DirWarrantInfo::DirWarrantInfo() : DirWarrantInfo(nullptr) {}

// With a transaction the texts are read on it, otherwise on the program database.
DirWarrantInfo::DirWarrantInfo(fb::Transaction* transaction)
    : texts_(transaction ? udb::createQuery(transaction) : udb::createQuery(TolvMain::getZarvelDb())) {
    setTableName(QStringLiteral("DIR_WARRANTES"));
    Field(QStringLiteral("ID")) = 0;
    // No template is named in the condition: the texts of the whole directory are opened once, and
    // text() picks the row of the template loaded at that moment. One object can therefore load
    // several templates in turn without another query for texts.
    texts_->setSql(
        QStringLiteral(" select DWL.ID_REC, DWL.ID_LANG, DWL.FOUNDATION, DWL.OPERATION_SUBJECT from "
                       "DIR_WARRANTES_LANGS DWL left join DIR_WARRANTES DW on DW.ID=DWL.ID_REC where") +
        TolvLogic::languageCondition(scTextsLanguage()));
    texts_->open();
}

// Asks anew on each call, so after a change of the setting it can differ from the language an
// existing object read its texts in.
int DirWarrantInfo::scTextsLanguage() {
    return interfaceLanguage();
}

DirWarrantInfo::~DirWarrantInfo() = default;

// The index must be a position in dirWarrantesFields, which turns it into the column name.
Variant DirWarrantInfo::GetField(int index) const {
    return TDBRecord::GetField(latin(dirWarrantesFields[index]), true);
}

// Selects by CODE instead of by ID. A result of 0 means no template was found and raises an
// exception that ends with the code, so after a normal return the record is loaded and its texts
// can be asked for.
void DirWarrantInfo::loadAutoWarrant(const QString& code, fb::Transaction* transaction) {
    SetKey(QStringLiteral("CODE"), code);
    if (Select(transaction) == 0) {
        throw core::Exception(tr(QStringLiteral("PenaltyContracts.DirWarrantInfo.loadAutoWarrant.Exception"),
                                 u"Невозможно загрузить автоматический ордер ") +
                              code);
    }
}

// Finds the loaded template's row by its ID and reads the column there. Although the method is
// const, it moves the current row of texts_, so nothing should count on that position between
// calls.
QString DirWarrantInfo::text(const char* field) const {
    // A template without any text row has nothing to show: not the texts of whatever row is current.
    if (!texts_->locate(QStringLiteral("ID_REC"), TDBRecord::GetField(QStringLiteral("ID"), false)))
        return {};
    return texts_->fieldByName(latin(field)).asString();
}

QString DirWarrantInfo::getFoundation() const {
    return text("FOUNDATION");
}

QString DirWarrantInfo::getOperationSubject() const {
    return text("OPERATION_SUBJECT");
}

// RECEIPT_SALE, for example, is looked up under the key ending in OnCalcFields.RECEIPT_SALE, with
// the caption from the table as the default. An empty or unlisted code gives an empty caption,
// which is how a manual template appears in the list.
QString DirWarrantInfo::codeCaption(const QString& code) {
    for (const AutoCode& c : kAutoCodes) {
        if (code == latin(c.code)) {
            return tr(QStringLiteral("PenaltyContracts.DirWarrantes.OnCalcFields.") + code, c.caption);
        }
    }
    return {};
}

// ---- DirWarrantes ---------------------------------------------------------------------------------

DirWarrantes::DirWarrantes(fb::Transaction* transaction)
    : UpdQueryWrapper(transaction),
      types_(std::make_unique<WarrantTypes>(getDatabase())),
      statement_(createQuery()),
      language_(interfaceLanguage()) {
    // The join starts from the texts, so a template without a text row in any language does not
    // appear in the list.
    setSql(
        QStringLiteral(" select DWL.ID_LANG, DWL.ID_REC, DWL.FOUNDATION, DWL.OPERATION_SUBJECT, DW.* from "
                       "DIR_WARRANTES_LANGS DWL left join DIR_WARRANTES DW on DW.ID=DWL.ID_REC "));
    // Until setTypeFilter narrows it, the list shows both types, automatic and manual templates
    // alike.
    setWhere(languageCondition());
    // AfterPost counts on this order when it goes to the last row to show a new template.
    setOrderBy(QStringLiteral("DW.ID"));

    addIntegerField(QStringLiteral("ID"))->setVisible(false);
    // Hidden but needed: BeforePost tells by it whether the row shows a text of this language or
    // one borrowed from the other.
    addIntegerField(QStringLiteral("ID_LANG"))->setVisible(false);
    required(addStringField(QStringLiteral("FOUNDATION"), 255));
    required(addStringField(QStringLiteral("OPERATION_SUBJECT"), 255));
    required(addStringField(QStringLiteral("ACCOUNT_NUMBER"), 80));
    addStringField(QStringLiteral("CODE"), 80)->setVisible(false);
    // Not a column of the query: OnCalcFields fills it from the hidden CODE.
    required(addField(std::make_unique<data::Field>(data::DataType::String, 80, data::FieldKind::Calculated),
                      QStringLiteral("CODE_STR")));
    data::Field* type = required(addIntegerField(QStringLiteral("W_TYPE")));
    type->setVisible(false);
    data::Field* typeName =
        addField(std::make_unique<data::Field>(data::DataType::String, 80, data::FieldKind::Lookup),
                 QStringLiteral("W_TYPE_STR"));
    // W_TYPE remains the stored value; this field only shows its name, found by ID_REC among the
    // type names.
    typeName->setLookup(types_->names(), QStringLiteral("W_TYPE"), QStringLiteral("ID_REC"),
                        QStringLiteral("W_TYPE"));
    required(typeName);

    struct Column {
        const char* field;
        int width;
        const char* key;
        const char16_t* caption;
    };
    // The type's caption uses the same key as in WarrantTypes, so one translation serves both
    // lists.
    const Column columns[] = {
        {"FOUNDATION", 150, "PenaltyContracts.DirWarrantes.FOUNDATION", u"Підстава"},
        {"OPERATION_SUBJECT", 100, "PenaltyContracts.DirWarrantes.OPERATION_SUBJECT",
         u"Прийнято від (видано)"},
        {"ACCOUNT_NUMBER", 50, "PenaltyContracts.DirWarrantes.ACCOUNT_NUMBER",
         u"Кореспондуючий рахунок, субрахунок"},
        {"CODE_STR", 150, "PenaltyContracts.DirWarrantes.CODE_STR", u"Автоматичний ордер"},
        {"W_TYPE_STR", 100, "field.W_TYPE", u"Тип ордеру"},
    };
    for (const Column& c : columns) {
        const QString caption = tr(latin(c.key), c.caption);
        addColumn(latin(c.field), c.width, caption);
        addColumnEh(latin(c.field), c.width, caption);
    }

    // The insert sends the generator's key, so that the new template's texts go to its own row.
    setGenerator(QStringLiteral("GEN_DIR_WARRANTES_ID"), QStringLiteral("ID"));
    // CODE is in neither the insert nor the update: a template added here has none and is
    // therefore manual, and an edit cannot change an automatic one's code. The texts are left out
    // too, as the events below write them. OLD_ID finds the row by the key it had before the edit.
    setUpdateSql(
        QStringLiteral("delete from DIR_WARRANTES where ID=:OLD_ID"),
        QStringLiteral(
            "insert into DIR_WARRANTES(ID,ACCOUNT_NUMBER,W_TYPE) values (:ID,:ACCOUNT_NUMBER,:W_TYPE)"),
        QStringLiteral(
            "update DIR_WARRANTES set ACCOUNT_NUMBER=:ACCOUNT_NUMBER, W_TYPE=:W_TYPE where ID=:OLD_ID"),
        QString());

    data::Dataset* ds = getDataSet();
    ds->onCalcFields = [this](data::Dataset& d) { OnCalcFields(d); };
    ds->beforeDelete = [this](data::Dataset& d) { BeforeDelete(d); };
    ds->beforePost = [this](data::Dataset& d) { BeforePost(d); };
    ds->afterPost = [this](data::Dataset& d) { AfterPost(d); };
}

DirWarrantes::~DirWarrantes() {
    // The members go before the base class does, and the dataset's lookup field and handlers use
    // types_ and statement_, so it is closed while they still exist.
    if (data::Dataset* ds = getDataSet()) ds->close();
}

bool DirWarrantes::open() {
    // The types open before the list and, in close(), close after it. Only the list's own result
    // is returned.
    types_->open();
    return UpdQueryWrapper::open();
}

bool DirWarrantes::close() {
    const bool closed = UpdQueryWrapper::close();
    types_->close();
    return closed;
}

QString DirWarrantes::languageCondition() const {
    // Qualified to reach the free function: the bare name would find this member, which takes no
    // argument.
    return TolvLogic::languageCondition(language_);
}

// Sets the whole condition again, language included, so calls do not add up: (1, true) followed by
// (0, false) leaves the templates of type 0 without a code.
void DirWarrantes::setTypeFilter(int type, bool automatic) {
    // The language condition is an "or": unparenthesised, every template with a text in the
    // language would pass whatever its type.
    setWhere(QStringLiteral(" (") + languageCondition() + QStringLiteral(") and  W_TYPE = ") +
             QString::number(type) + QStringLiteral(" and ") +
             (automatic ? QStringLiteral(" CODE is not NULL") : QStringLiteral(" CODE is NULL")));
}

void DirWarrantes::OnCalcFields(data::Dataset& dataset) {
    dataset.fieldByName(QStringLiteral("CODE_STR"))
        .setValue(DirWarrantInfo::codeCaption(dataset.fieldByName(QStringLiteral("CODE")).asString()));
}

void DirWarrantes::BeforeDelete(data::Dataset& dataset) {
    // Checked before the statement below runs, so a refused automatic template keeps its texts.
    if (!dataset.fieldByName(QStringLiteral("CODE")).asString().isEmpty()) {
        throw core::Exception(tr(QStringLiteral("PenaltyContracts.DirWarrantes.BeforeDelete.Exception"),
                                 u"Невозможно удалить автоматический ордер"));
    }
    // No language is named, so the template's texts go in all of them. The list's delete statement
    // covers only DIR_WARRANTES.
    statement_->setSql(QStringLiteral(" delete from DIR_WARRANTES_LANGS DWL where DWL.ID_REC=:ID_REC"));
    statement_->setParam(QStringLiteral("ID_REC"), dataset.fieldByName(QStringLiteral("ID")).value());
    statement_->execSql();
}

// Runs before the row's own insert or update. An edited template already has its row, so its texts
// are written at once; those of a new one are set aside for AfterPost, since there is no row yet
// for them to belong to.
void DirWarrantes::BeforePost(data::Dataset& dataset) {
    // Texts wait only for the insert posted now: one refused before its row was stored (a field left
    // empty, then Esc) leaves none for the next post to give to another template.
    pendingTexts_ = false;
    const Variant id = dataset.fieldByName(QStringLiteral("ID")).value();
    data::Field& type = dataset.fieldByName(QStringLiteral("W_TYPE"));
    const bool inserting = dataset.state() == data::DatasetState::Insert;
    // A new row is passed over, having no stored type to return to.
    if (!inserting && !dataset.fieldByName(QStringLiteral("CODE")).asString().isEmpty()) {
        // The regeneration finds its orders by the template's type: an automatic template keeps it.
        statement_->setSql(QStringLiteral("select W_TYPE from DIR_WARRANTES where ID=:ID"));
        statement_->setParam(QStringLiteral("ID"), id);
        statement_->open();
        // Puts the stored type over whatever was entered, so the update writes it back unchanged
        // while the other edits are still saved, without an error. If the row is no longer found,
        // the entered type stays.
        if (!statement_->isEmpty()) type.setValue(statement_->fieldByName(QStringLiteral("W_TYPE")).value());
        // The same statement_ is given other SQL further down, so this result is closed first.
        statement_->close();
    }
    const QString foundation = dataset.fieldByName(QStringLiteral("FOUNDATION")).asString();
    const QString subject = dataset.fieldByName(QStringLiteral("OPERATION_SUBJECT")).asString();
    data::Field& lang = dataset.fieldByName(QStringLiteral("ID_LANG"));
    if (inserting) {
        pendingTexts_ = true;
        pendingFoundation_ = foundation;
        pendingSubject_ = subject;
        // Marks the new row as one of this language. The insert statement does not send this
        // field; AfterPost stores the language with the texts.
        lang.setValue(language_);
        return;
    }
    // A row shown from the other language becomes the template's text in this one; the other stays.
    const bool own = !lang.isNull() && lang.value().toInt() == language_;
    statement_->setSql(
        own ? QStringLiteral(
                  " update DIR_WARRANTES_LANGS DWL set FOUNDATION=:FOUNDATION, "
                  "OPERATION_SUBJECT=:OPERATION_SUBJECT where DWL.ID_LANG=:ID_LANG and DWL.ID_REC=:ID_REC")
            : QStringLiteral(" insert into DIR_WARRANTES_LANGS(ID_REC,ID_LANG,FOUNDATION,OPERATION_SUBJECT) "
                             "values(:ID_REC, :ID_LANG, :FOUNDATION, :OPERATION_SUBJECT)"));
    statement_->setParam(QStringLiteral("ID_REC"), id);
    statement_->setParam(QStringLiteral("ID_LANG"), language_);
    statement_->setParam(QStringLiteral("FOUNDATION"), foundation);
    statement_->setParam(QStringLiteral("OPERATION_SUBJECT"), subject);
    statement_->execSql();
    // The row now has a text in this language. Left as it was, a second edit before the list is
    // reopened would insert that text again instead of updating it.
    lang.setValue(language_);
}

void DirWarrantes::AfterPost(data::Dataset& dataset) {
    // Edits come through here too, but BeforePost has already written their texts.
    if (!pendingTexts_) return;
    // Cleared before the statement runs, so that an error in it does not leave the texts waiting.
    pendingTexts_ = false;
    statement_->setSql(
        QStringLiteral(" insert into DIR_WARRANTES_LANGS(ID_REC,ID_LANG,FOUNDATION,OPERATION_SUBJECT) "
                       "values(:ID_REC, :ID_LANG, :FOUNDATION, :OPERATION_SUBJECT)"));
    // Read now, after the post, so the texts carry the key under which the template was stored.
    statement_->setParam(QStringLiteral("ID_REC"), dataset.fieldByName(QStringLiteral("ID")).value());
    statement_->setParam(QStringLiteral("ID_LANG"), language_);
    statement_->setParam(QStringLiteral("FOUNDATION"), pendingFoundation_);
    statement_->setParam(QStringLiteral("OPERATION_SUBJECT"), pendingSubject_);
    statement_->execSql();
    // Shown again in the list's order, the newest template last.
    reopen();
    dataset.last();
}

}  // namespace TolvLogic
