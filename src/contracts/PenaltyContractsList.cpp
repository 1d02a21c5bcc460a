// The contract list: its statement, fields, columns, filters and debt lookups.
#include <QStringList>

#include "PenaltyContracts.h"
#include "PenaltySales.h"
#include "U_LoggedUser.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_Money100Field.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/core/Exception.h"
#include "platform/fb/Query.h"
#include "u_ContractHooks.h"

namespace TolvLogic {

using core::DateTime;
using core::Variant;

namespace {

using kvtr::tr;

QString latin(const char* text) {
    return QString::fromLatin1(text);
}

// The file name is fixed here and the caller passes __LINE__, so an error text shows where in this
// file it was raised.
QString place(int line) {
    return QStringLiteral("src/contracts/PenaltyContractsList.cpp:") + QString::number(line);
}

// The keys of the rows a select gives, at most limit + 1 of them (the caller tells "too many" by it).
QStringList keysOf(fb::Database* database, fb::Transaction* transaction, const QString& sql) {
    // With a transaction the keys are read inside it, so rows it has written but not yet committed
    // are found too; without one the query is made on the database.
    std::unique_ptr<fb::Query> q = transaction ? udb::createQuery(transaction) : udb::createQuery(database);
    q->setSql(sql);
    q->open();
    QStringList keys;
    // Keys are read as integers and written back as digits, so the caller can paste them into an
    // "in (...)" list without quoting.
    for (; !q->eof(); q->next()) keys << QString::number(q->field(0)->asInteger());
    q->close();
    return keys;
}

// " CONTRACT_ID" becomes " C.CONTRACT_ID" in the condition's own words only: a search text quoted in it
// that names the column stays as the user typed it.
QString qualifyKey(const QString& condition) {
    // The leading space is part of the match. It keeps an already qualified "C.CONTRACT_ID" from
    // being qualified twice, and it also means that a name at the very start of the condition or
    // right after a bracket is left as written. The comparison is case-sensitive.
    static const QString name = QStringLiteral(" CONTRACT_ID");
    QString out;
    // Each replacement adds two characters, so the spare eight cover four of them; with more the
    // string only grows again.
    out.reserve(condition.size() + 8);
    QChar quote;  // the quote the current literal opened with; null outside literals
    for (qsizetype i = 0; i < condition.size(); ++i) {
        const QChar c = condition[i];
        if (quote.isNull() && QStringView(condition).sliced(i).startsWith(name)) {
            out += QStringLiteral(" C.CONTRACT_ID");
            // The name is 12 characters long with its space: i moves on by 11 here and the loop's
            // own step adds the last one, so for " CONTRACT_ID = 5" the scan resumes at the space
            // before the equals sign.
            i += name.size() - 1;
            continue;
        }
        // A doubled quote inside a literal closes it and opens it again.
        if (quote.isNull() && (c == u'\'' || c == u'"'))
            quote = c;
        else if (c == quote)
            quote = QChar();
        out += c;
    }
    return out;
}

// A search text with letters the database's code page cannot hold matches no stored text; sent to the
// server it would only fail there with the engine's transliteration error.
bool searchable(const QString& text) {
    return udb::encodesInWin1251(text);
}

// A condition that holds for no row. A name or number filter that can match nothing adds it
// instead of returning without a filter, which would show the list as if nothing had been searched
// for.
const QString kNothing = QStringLiteral("1 = 0");

}  // namespace

// The time of day is dropped and the quotes are included, so the result goes straight into a
// condition: 5 March 2009 gives '2009-03-05'.
QString sqlDate(DateTime date) {
    return u'\'' + date.date().toString(QStringLiteral("yyyy-MM-dd")) + u'\'';
}

TPenaltyContracts::TPenaltyContracts(fb::Transaction* transaction, bool withDebt)
    : TPenaltyContracts(true, withDebt, transaction, TolvMain::VuxSecur::isMaster()) {}

// The date and the interface language (1 when the setting is absent) are taken here, at
// construction. The joins, the where clause and the debt column all work from these stored values,
// not from the moment the list is opened.
TPenaltyContracts::TPenaltyContracts(bool buildNow, bool withDebt, fb::Transaction* transaction,
                                     bool isManager)
    : QueryWrapper(transaction),
      listDate_(DateTime::today()),
      withDebt_(withDebt),
      isManager_(isManager),
      language_(
          utl::SettingsFile::readInt(QStringLiteral("LANG_MASTER"), QStringLiteral("interfeyce_lang"), 1)) {
    // A virtual call in a constructor runs this class's own initFields, never an override, and the
    // same holds for getExtraSelectFields inside it. A subclass therefore passes false for
    // buildNow and calls initFields from its own constructor.
    if (buildNow) initFields();
}

TPenaltyContracts::~TPenaltyContracts() = default;

bool TPenaltyContracts::open() {
    return QueryWrapper::open();
}

bool TPenaltyContracts::selectRecord(const Variant&, ufb::TDBRecord&) {
    throw core::Exception(
        QStringLiteral("Функцию нужно переделать, т.к. TPenaltyContractInfo уже не наследник TDBRecord "));
}

// The base class only sees the qualified text, so callers may write a condition with the bare key
// as if for a single table.
void TPenaltyContracts::addFilter(const QString& condition) {
    QueryWrapper::addFilter(qualifyKey(condition));
}

// The text of getExtraSelectFields lands directly after the last selected column, so a non-empty
// one must begin with a comma. The language number is put into the from part alone; a %1 in the
// extra text would not be replaced. Client and agent names come twice, suffix 1 from the
// directories and suffix 2 from the import row, and OnCalcFields picks the pair to show.
QString TPenaltyContracts::baseSelect() const {
    const QString lang = QString::number(language_);
    // The language conditions sit in the joins: in the where clause they would drop every contract
    // without a pledge type or without a name in the interface language. The acts are not joined here:
    // a contract in two acts would show twice.
    return QStringLiteral(
               "select C.CONTRACT_ID, C.CONTRACT_ID as ID, C.CONTRACT_NUM, CL.CLIENT_NAME as client_name1, "
               "A.AGENT_NAME as agent_name1, C.CONTRACT_DATE, C.IS_ARCHIVE, C.CONTRACT_CLOSE, "
               "C.CONTRACT_STATE, CSL.STATE_NAME, C.NOTE as NOTE, D.SUBJECT_PRICE as PRICE, D.DEPOSIT_SUM, "
               "D.DEPOSIT_PERC, D.PENALTY_PERC as PENALTY_PERC, D.OFF_FLAG, P.PLACE_NAME, D.DEPOSIT_TYPE, "
               "DTL.NAME as DEPOSIT_TYPE_NAME, D.PENALTY_DAYS, D.EXCEED_DAYS, D.IS_USD_EXCHANGE, "
               "D.IS_MAKE_EXCHANGE_BY_INCREASE, I.client_name as client_name2, I.agent_name as agent_name2, "
               "c.filial_id, f.number as FILIAL_NUMBER, z.date_to as ZAYAVL_DATE") +
           getExtraSelectFields() +
           QStringLiteral(
               " from PENALTY_CONTRACTS C"
               " left join PENALTY_DEPOSITS PD on C.CONTRACT_ID = PD.CONTRACT_ID"
               " left join CLIENTS CL on C.CLIENT_ID = CL.CLIENT_ID"
               " left join AGENTS A on C.AGENT_ID = A.AGENT_ID"
               " left join PENALTY_DEPOSITS D on C.CONTRACT_ID = D.CONTRACT_ID"
               " left join DEPOSIT_TYPES DT on DT.ID = D.DEPOSIT_TYPE"
               " left join DEPOSIT_TYPES_LANGS DTL on DTL.ID_REC = DT.ID and DTL.ID_LANG = %1"
               " left join CONTRACT_STATES CS on C.CONTRACT_STATE = CS.STATE_ID"
               " left join CONTRACT_STATES_LANGS CSL on CSL.ID_REC = CS.STATE_ID and CSL.ID_LANG = %1"
               " left join PLACES P on P.PLACE_ID = D.DEPOSIT_PLACE"
               " left join ZAYAVLENIYA Z on Z.CONTRACT_ID = C.CONTRACT_ID"
               " left join TOSALE on TOSALE.CONTRACT_ID = C.CONTRACT_ID"
               " left join CONTRACT_IMPORT I on C.contract_id = I.contract_id"
               " left join dir_filial F on C.filial_id = F.id")
               .arg(lang);
}

void TPenaltyContracts::initFields() {
    const QString lang = QString::number(language_);
    setSql(baseSelect());
    // Always true here; it keeps the right rows where the text is appended to language-free joins.
    setWhere(QStringLiteral(" C.CONTRACT_ID is not NULL and (CSL.ID_LANG = %1 or CSL.ID_LANG is null) and "
                            "(DTL.ID_LANG = %1 or DTL.ID_LANG is null)")
                 .arg(lang));
    // The id settles the order of contracts with the same date, the highest first, so rows of one
    // day do not change places between openings.
    setOrderBy(QStringLiteral("C.CONTRACT_DATE desc, C.CONTRACT_ID desc"));

    // A hidden field still holds its value for code that reads the current row, such as
    // OnCalcFields, which needs CONTRACT_ID.
    auto hidden = [](data::Field* f) { f->setVisible(false); };
    // The select does not supply these fields; OnCalcFields has to fill them for the row.
    auto calculated = [this](data::DataType type, int size, const char* name) {
        return addField(std::make_unique<data::Field>(type, size, data::FieldKind::Calculated), latin(name));
    };
    hidden(addIntegerField(QStringLiteral("CONTRACT_ID")));
    hidden(addIntegerField(QStringLiteral("ID")));
    hidden(addIntegerField(QStringLiteral("FILIAL_ID")));
    addIntegerField(QStringLiteral("FILIAL_NUMBER"));
    hidden(addIntegerField(QStringLiteral("CONTRACT_STATE")));
    addStringField(QStringLiteral("CONTRACT_NUM"), 80);
    addDateField(QStringLiteral("CONTRACT_DATE"));
    addMoney100Field(QStringLiteral("DEPOSIT_SUM"));
    // This field, its column further down and its calculation in OnCalcFields all depend on
    // withDebt_. The three tests must stay in step, or a column or a calculation would refer to a
    // field that was not added.
    if (withDebt_) {
        // A money field, so that exports write it in units as they do the loan sum.
        addField(std::make_unique<ufb::TMoney100Field>(data::FieldKind::Calculated),
                 QStringLiteral("DEPOSIT_SUM_DEBT"));
    }
    addMoney100Field(QStringLiteral("PRICE"));
    addMoney100Field(QStringLiteral("DEPOSIT_PERC"));
    addStringField(QStringLiteral("STATE_NAME"), 80);
    addStringField(QStringLiteral("DEPOSIT_TYPE_NAME"), 80);
    addIntegerField(QStringLiteral("DEPOSIT_TYPE"));
    addStringField(QStringLiteral("NOTE"), 255);
    addDateField(QStringLiteral("CONTRACT_CLOSE"));
    for (const char* name : {"EXCEED_DAYS", "IS_USD_EXCHANGE", "IS_MAKE_EXCHANGE_BY_INCREASE"}) {
        addIntegerField(latin(name));
    }
    addStringField(QStringLiteral("CLIENT_NAME1"), 80);
    addStringField(QStringLiteral("CLIENT_NAME2"), 80);
    calculated(data::DataType::String, 80, "CLIENT_NAME");
    addStringField(QStringLiteral("AGENT_NAME1"), 80);
    addStringField(QStringLiteral("AGENT_NAME2"), 80);
    calculated(data::DataType::String, 80, "AGENT_NAME");
    calculated(data::DataType::Integer, 0, "IS_IMPORT");
    addIntegerField(QStringLiteral("IS_ARCHIVE"));
    addDateField(QStringLiteral("ZAYAVL_DATE"));

    // This call is made after construction and goes through the virtual method, so a subclass's
    // OnCalcFields runs here even though the handler is set in the base class. The handler holds a
    // bare pointer to this list and must not be called after the list is gone.
    getDataSet()->onCalcFields = [this](data::Dataset& ds) { OnCalcFields(ds); };

    struct Column {
        const char* field;
        int width;
        const char* key;  // null: a fixed title
        const char16_t* title;
        const char* sort;  // null: the field; "" : no sort
    };
    const QString none = noSortMarker;
    auto add = [this, &none](const Column& c) {
        // A null key bypasses the translation, so "%" and the agent's title read the same in every
        // interface language.
        const QString title = c.key ? tr(c.key, c.title) : QString::fromUtf16(c.title);
        // Three cases: a null sort passes an empty text, an empty one passes the no-sort marker,
        // and anything else is passed as the sort expression. CONTRACT_DATE with null sorts by its
        // own field, while CLIENT_NAME sorts by CL.CLIENT_NAME.
        const QString sort = !c.sort ? QString() : (*c.sort ? latin(c.sort) : none);
        // Both column sets get the same width, title and sort; an entry added to one alone would
        // make them differ.
        addColumn(latin(c.field), c.width, title, sort);
        addColumnEh(latin(c.field), c.width, title, sort);
    };
    if (withDebt_) {
        // Calculated columns are unknown to the server, so CLIENT_NAME and AGENT_NAME sort by a
        // column of a joined table. The current principal exists only after OnCalcFields has run
        // and has nothing there to sort by, hence its empty sort.
        const Column columns[] = {
            {"FILIAL_NUMBER", 28, "PenaltyContracts.FILIAL_NUMBER", u"Договор|Филиал", "f.number"},
            {"CONTRACT_NUM", 40, "PenaltyContracts.CONTRACT_NUM", u"Договор|№", nullptr},
            {"CONTRACT_DATE", 60, "PenaltyContracts.CONTRACT_DATE", u"Договор|Дата", nullptr},
            {"DEPOSIT_SUM", 80, "PenaltyContracts.DEPOSIT_SUM", u"Кредит|Сумма нач.", nullptr},
            {"DEPOSIT_SUM_DEBT", 80, "PenaltyContracts.DEPOSIT_SUM_DEBT", u"Кредит|Сумма тек.", ""},
            // Qualified: the terms are joined twice, so the bare name is ambiguous to the server.
            {"PRICE", 80, "PenaltyContracts.PRICE", u"Кредит|Оценка", "D.SUBJECT_PRICE"},
            {"DEPOSIT_PERC", 40, nullptr, u"Кредит|%", nullptr},
            {"CLIENT_NAME", 80, "field.CLIENT_NAME", u"ФИО клиента", "CL.CLIENT_NAME"},
            {"AGENT_NAME", 80, nullptr, u"Агент", "A.AGENT_NAME"},
            {"STATE_NAME", 80, "field.STATE_NAME", u"Состояние", nullptr},
            {"DEPOSIT_TYPE_NAME", 90, "field.SUBJTYPE", u"Тип залога", "DTL.NAME"},
            {"NOTE", 100, "field.INFO", u"Примечание", "C.NOTE"},
            {"CONTRACT_CLOSE", 60, "field.CONTRACT_CLOSE", u"Дата закрытия", nullptr},
        };
        for (const Column& c : columns) add(c);
    } else {
        // Without debts the current principal has no field and so no column. Sorting is offered
        // here only for the branch, the valuation, the pledge type and the note; the other columns
        // carry the empty sort.
        const Column columns[] = {
            {"FILIAL_NUMBER", 28, "u_Parcel.ParcelSubjGold.initFields.FIL_NUM", u"Филиал №", "f.number"},
            {"CONTRACT_NUM", 40, "field.NUM", u"Номер", ""},
            {"CONTRACT_DATE", 60, "field.DATE", u"Дата", ""},
            {"DEPOSIT_SUM", 80, "field.DEPOSIT_SUM", u"Сумма кредита", ""},
            {"PRICE", 80, "field.PRICE", u"Оценка", "D.SUBJECT_PRICE"},
            {"DEPOSIT_PERC", 40, nullptr, u"%", ""},
            {"CLIENT_NAME", 80, "field.CLIENT_NAME", u"ФИО клиента", ""},
            {"AGENT_NAME", 80, nullptr, u"Агент", ""},
            {"STATE_NAME", 80, "field.STATE_NAME", u"Состояние", ""},
            {"DEPOSIT_TYPE_NAME", 90, "field.SUBJTYPE", u"Тип залога", "DTL.NAME"},
            {"NOTE", 100, "field.INFO", u"Примечание", "C.NOTE"},
            {"CONTRACT_CLOSE", 60, "field.CONTRACT_CLOSE", u"Дата закрытия", ""},
        };
        for (const Column& c : columns) add(c);
    }
}

void TPenaltyContracts::OnCalcFields(data::Dataset& dataset) {
    // CLIENT_NAME2 comes from the left-joined import row and is null when there is none. An import
    // row without a client name therefore counts as not imported, and the directory names are
    // shown.
    const bool imported = !dataset.fieldByName(QStringLiteral("CLIENT_NAME2")).isNull();
    dataset.fieldByName(QStringLiteral("IS_IMPORT")).setValue(imported ? 1 : 0);
    if (withDebt_) {
        const data::Field& id = dataset.fieldByName(QStringLiteral("CONTRACT_ID"));
        // A row without a key has no contract to calculate, so its current principal is left
        // unset.
        if (!id.isNull()) {
            // A calculator is made for each row calculated, which is the cost of a list opened
            // with debts. The debt is taken at listDate_ with the cache allowed, and only its
            // principal part is shown.
            PercCalc calc(id.asInteger(), nullptr);
            dataset.fieldByName(QStringLiteral("DEPOSIT_SUM_DEBT"))
                .setValue(calc.getDebt(listDate_, false, true).base);
        }
    }
    // The one suffix serves both names, so they come from the same source: an imported contract
    // shows CLIENT_NAME2 and AGENT_NAME2, and its agent stays empty when the import row names
    // none, even if AGENT_NAME1 is filled.
    const char* suffix = imported ? "2" : "1";
    for (const char* name : {"CLIENT_NAME", "AGENT_NAME"}) {
        dataset.fieldByName(latin(name)).setValue(dataset.fieldByName(latin(name) + latin(suffix)).value());
    }
}

// ---- debt lookups -----------------------------------------------------------------------------------

DebtSums TPenaltyContracts::getDebt(const TPenaltyContractInfo& contract, DateTime date, bool useCache) {
    PercCalc calc(&contract, nullptr);
    return calc.getDebt(date, false, useCache);
}

// The contract is loaded anew on each call, and a missing one raises. A caller that already holds
// the contract saves that work with the other overload, to which this one hands over; as that is
// virtual, an override of it takes effect here too.
DebtSums TPenaltyContracts::getDebt(int contractId, DateTime date, bool useCache) {
    const TPenaltyContractInfo contract(contractId, nullptr);
    return getDebt(contract, date, useCache);
}

DebtSums TPenaltyContracts::getSaleDebt(int contractId, bool useCache) {
    // The namespace must be written out: the bare name would find this method first, and it would
    // call itself without end.
    return TolvLogic::getSaleDebt(contractId, useCache);
}

QString TPenaltyContracts::NumberById(int id) {
    ufb::TDBRecord record(QStringLiteral("PENALTY_CONTRACTS"), QStringLiteral("CONTRACT_ID"), id, nullptr);
    // Select gives the number of rows read, so zero means there is no such contract; it is
    // reported as an error rather than as an empty number.
    if (record.Select() == 0) {
        throw core::Exception(
            KVLibTranslator::instance().translate(QStringLiteral("exception.DB"), QString()) +
            QStringLiteral(" \n\nInfo: fn: Contracts::NumberById(const int id), ") + place(__LINE__));
    }
    return record.Field(QStringLiteral("CONTRACT_NUM")).toText();
}

Variant TPenaltyContracts::getLastPayDate(int contractId) const {
    const QString id = QString::number(contractId);
    std::unique_ptr<fb::Query> q = createQuery();
    // Loan increases are stored with a negative OP_SUM. With a repayment of 500 on 10 March and an
    // increase of -1000 on 20 March the result is 10 March. An operation with a zero sum counts as
    // well.
    q->setSql(QStringLiteral(" select max(OP_DATE) AS MAX_DATE from PENALTY_OPERATIONS             where "
                             "DEPOSIT_ID = '") +
              id + QStringLiteral("' and OP_SUM >= 0"));
    q->open();
    // An aggregate without grouping gives one row even when nothing matches, so the value can be
    // read without testing for the end; "no repayments" shows up as an empty value below.
    Variant result = q->fieldByName(QStringLiteral("MAX_DATE")).value();
    q->close();
    if (result.isEmpty()) {
        q->setSql(QStringLiteral(" select CONTRACT_DATE AS MAX_DATE from PENALTY_CONTRACTS                 "
                                 "where CONTRACT_ID = '") +
                  id + u'\'');
        q->open();
        // Unlike the aggregate, this select can come back without rows; a contract that does not
        // exist then gives null, not an error.
        result = q->eof() ? Variant::null() : q->fieldByName(QStringLiteral("MAX_DATE")).value();
        q->close();
    }
    return result;
}

// ---- filters ----------------------------------------------------------------------------------------

void TPenaltyContracts::filterById(int contractId) {
    // There is no space before the name, and it is qualified already, so addFilter passes the
    // condition on unchanged.
    addFilter(QStringLiteral("C.CONTRACT_ID = ") + QString::number(contractId));
}

// A prefix search that ignores case: "12" finds 12 and 123 but not 312.
void TPenaltyContracts::filterByNumber(const QString& text) {
    if (!searchable(text)) {
        addFilter(kNothing);
        return;
    }
    // The engine's upper(): the same letters as UPCASE, and an index on it serves the prefix.
    addFilter(QStringLiteral("upper(C.CONTRACT_NUM) like '") + udb::quoteSql(text.toUpper()) +
              QStringLiteral("%'"));
}

void TPenaltyContracts::filterByClientName(const QString& text) {
    if (!searchable(text)) {
        addFilter(kNothing);
        return;
    }
    // The pattern carries its own quotes and wildcards, and the same text serves both key selects
    // and the plain condition, so all of them match the same names.
    const QString pattern = QStringLiteral("'%") + udb::quoteSql(text.toUpper()) + QStringLiteral("%'");
    // No index serves a contains search over the join: the few matching clients and imports are found
    // first and their contracts taken by key. Many matches fill a screen at once under the plain
    // condition, which gives the same rows.
    const QString first = QStringLiteral("select first %1 ").arg(kMaxKeyList + 1);
    // These keys are read now, when the filter is set. A client who gets a matching name later is
    // not in the list until the filter is set again.
    const QStringList clients =
        keysOf(getDatabase(), getTransaction(),
               first + QStringLiteral("CLIENT_ID from CLIENTS where upper(CLIENT_NAME) like ") + pattern);
    // This select does not pass through addFilter, so its bare CONTRACT_ID stays bare, as it must:
    // the alias C does not exist in it.
    const QStringList imports = keysOf(
        getDatabase(), getTransaction(),
        first + QStringLiteral("CONTRACT_ID from CONTRACT_IMPORT where upper(CLIENT_NAME) like ") + pattern);
    // One key list over the limit is enough to switch, since a list cut off there would silently
    // lose contracts. 1500 clients are still taken by key, while 1501 mean there may be more.
    // Older Firebird servers refuse over 1500 values in one "in" list, which matters to anyone
    // raising the limit.
    if (clients.size() > kMaxKeyList || imports.size() > kMaxKeyList) {
        addFilter(QStringLiteral("(upper(I.CLIENT_NAME) like ") + pattern +
                  QStringLiteral(" or upper(CL.CLIENT_NAME) like ") + pattern + u')');
        return;
    }
    QStringList parts;
    // An empty list is left out because "in ()" is not valid SQL. Clients 7 and 9 with imported
    // contract 15 give "C.CLIENT_ID in (7,9) or C.CONTRACT_ID in (15)".
    if (!clients.isEmpty()) parts << QStringLiteral("C.CLIENT_ID in (") + clients.join(u',') + u')';
    if (!imports.isEmpty()) parts << QStringLiteral("C.CONTRACT_ID in (") + imports.join(u',') + u')';
    addFilter(parts.isEmpty() ? kNothing : parts.join(QStringLiteral(" or ")));
}

void TPenaltyContracts::filterByClientId(int clientId) {
    addFilter(QStringLiteral("C.CLIENT_ID = ") + QString::number(clientId));
}

// The import row is searched beside the agents' directory, because an imported contract may carry
// its agent only as text there.
void TPenaltyContracts::filterByAgentName(const QString& text) {
    if (!searchable(text)) {
        addFilter(kNothing);
        return;
    }
    const QString quoted = udb::quoteSql(text);
    addFilter(QStringLiteral("(A.AGENT_NAME like '%") + quoted +
              QStringLiteral("%' or I.agent_name like '%") + quoted + QStringLiteral("%')"));
}

void TPenaltyContracts::filterByAgentId(int agentId) {
    addFilter(QStringLiteral("C.AGENT_ID = ") + QString::number(agentId));
}

void TPenaltyContracts::filterByDate(DateTime date) {
    addFilter(QStringLiteral("C.CONTRACT_DATE = ") + sqlDate(date));
}

void TPenaltyContracts::filterByState(int state) {
    addFieldFilter(QStringLiteral("C.CONTRACT_STATE"), QString::number(state), false, false);
}

void TPenaltyContracts::filterByFilial(int filialId) {
    addFieldFilter(QStringLiteral("C.FILIAL_ID"), QString::number(filialId), false, false);
}

void TPenaltyContracts::filterByDepositType(int depositType) {
    addFieldFilter(QStringLiteral("D.DEPOSIT_TYPE"), QString::number(depositType), false, false);
}

void TPenaltyContracts::filterByPlace(int placeId) {
    addFieldFilter(QStringLiteral("P.PLACE_ID"), QString::number(placeId), false, false);
}

void TPenaltyContracts::filterNotArchived() {
    addFieldFilter(QStringLiteral("C.IS_ARCHIVE"), QStringLiteral("0"), false, false);
}

void TPenaltyContracts::filterWithApplication() {
    // The date comes from a left join, so it is null for a contract without an application; the
    // test drops those as well as applications without a date.
    addFilter(QStringLiteral("z.date_to IS NOT NULL"));
}

// Both dates are given as plain days and between includes its two ends. Imported contracts are
// left out by the absence of an import row, a stricter test than the one in OnCalcFields, which
// looks at the client name in it.
void TPenaltyContracts::filterForExport(int filialId, DateTime first, DateTime last) {
    addFilter(QStringLiteral(" c.filial_id = ") + QString::number(filialId) +
              QStringLiteral(" and (c.MODIFY_DATE between ") + sqlDate(first) + QStringLiteral(" and ") +
              sqlDate(last) + QStringLiteral(") and(I.contract_id is null)"));
}

}  // namespace TolvLogic
