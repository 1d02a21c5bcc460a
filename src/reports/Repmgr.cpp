/*
 * Turns pawn-style loan contracts, their operations and their sales into the rows and variables
 * that printed reports show. The book of operations and the accruals fill memory tables up front
 * from queries bounded by the period and branch, while the general report answers the template's
 * variables one at a time for whichever row its dataset stands on, and the daily detail returns
 * plain rows. Operation amounts pass through OperationMoney, which separates what came in from
 * credits and money paid back, and the sums stay in whole hundredths until they are written out.
 * Branch 0 stands for every branch. The general report object has to outlive the printing, since
 * the report calls back into it.
 */
#include "Repmgr.h"

#include <QDir>
#include <QStringList>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "PenaltyDirectories.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_UnitOfWork.h"
#include "kv_settingsFile.h"
#include "platform/data/MemTable.h"
#include "platform/fb/Query.h"
#include "platform/os/Program.h"
#include "platform/preport/Report.h"
#include "u_PercCalc.h"
#include "u_PercCalcBatch.h"
#include "u_accruals.h"

namespace TolvReports {

using core::DateTime;
using core::Variant;
using TolvLogic::TPenaltyContractInfo;

namespace {

// A query with a transaction of its own on the program database; it commits when released.
std::unique_ptr<fb::Query> ownQuery(const QString& sql) {
    std::unique_ptr<fb::Query> q = udb::createQuery(TolvMain::getZarvelDb());
    q->setSql(sql);
    return q;
}

// Turns a stored amount in hundredths into the printed unit, so 12345 becomes 123.45; an empty
// value, such as one a left join leaves, counts as 0.
double units(const Variant& hundredths) {
    return hundredths.isEmpty() ? 0.0 : static_cast<double>(hundredths.toInt64()) / 100.0;
}

// Reads an empty value as 0 before any conversion is tried, so sums over nullable columns need no
// test of their own.
int intOf(const Variant& value) {
    return value.isEmpty() ? 0 : value.toInt();
}

double floatOf(const data::Field& field) {
    return field.isNull() ? 0.0 : field.asFloat();
}

QString dayText(DateTime date) {
    return date.date().toString(QStringLiteral("dd.MM.yyyy"));
}

// The two dates go in as finished text, 7 March 2024 as 07.03.2024, so the template has no date
// format to apply to them.
void loadWithPeriod(preport::Report& report, const QString& file, DateTime begin, DateTime end) {
    loadReportTemplate(report, reportTemplatePath(file), interfaceLanguage());
    report.setVariable(QStringLiteral("startDate"), dayText(begin));
    report.setVariable(QStringLiteral("endDate"), dayText(end));
}

// The kinds of the book's lines, printed in the interface language of the report's making.
enum class BookLine { Penalty, Interest, Increase, Repayment, Redemption, Sale, SaleMoneyBack };

// Looks the kind up in a small table: language 2 takes the second text, any other number the
// first. A kind added to the enum needs a row here too, or its lines in the book carry no name.
QString bookLineName(BookLine kind, int language) {
    struct Name {
        BookLine kind;
        const char16_t* ru;
        const char16_t* uk;
    };
    static const Name names[] = {
        {BookLine::Penalty, u"Оплата пени", u"Сплата пені"},
        {BookLine::Interest, u"Оплата процентов", u"Сплата відсотків"},
        {BookLine::Increase, u"Увеличение основной суммы", u"Збільшення основної суми"},
        {BookLine::Repayment, u"Погашение основной суммы", u"Погашення основної суми"},
        {BookLine::Redemption, u"Выкуп", u"Викуп"},
        {BookLine::Sale, u"Реализация", u"Реалізація"},
        // What a sale above the debt paid back to the client, as a closing's money back is told.
        {BookLine::SaleMoneyBack, u"Излишек от реализации возвращён клиенту",
         u"Надлишок від реалізації повернуто клієнту"},
    };
    for (const Name& n : names)
        if (n.kind == kind) return QString::fromUtf16(language == 2 ? n.uk : n.ru);
    return QString();
}

QString capitalized(QString text) {
    // The emptiness test comes first because text[0] must not be touched on an empty string. Only
    // the first letter changes, which lets phrases written for the middle of a sentence open a
    // line of the book.
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

// The table must already have a field of this name; the names used here therefore have to match
// those given in defineFields and initFields.
void setField(data::Dataset& table, const char* name, const Variant& value) {
    table.fieldByName(QString::fromLatin1(name)).setValue(value);
}

// The hook sits in a function-local static, so there is one for the whole process and it exists
// from the first use on. It is handed out by reference, which lets setStatementHook swap it in
// place.
RepBookOps::StatementHook& bookStatementHook() {
    static RepBookOps::StatementHook hook;
    return hook;
}

// Closes a statement of the book and lets the hook in before the next.
void endBookStatement(fb::Query& q) {
    q.close();
    // An unset hook is skipped. One call of RepBookOps::prepare comes through here five times:
    // after the contract list, the heads, the items, the operations and the sales.
    if (bookStatementHook()) bookStatementHook()();
}

}  // namespace

// Reads the four money columns of the current row, whose names the caller supplies, and gives them
// to OperationMoney in hundredths. Columns that are null count as 0.
TolvLogic::OperationMoney rowMoney(const data::Dataset& row, const PartColumns& columns) {
    const auto hundredths = [&row](const char* column) {
        const data::Field& f = row.fieldByName(QLatin1String(column));
        // Rounding matters because the columns are read as floating point: 19.99 * 100 comes out
        // slightly under 1999, and a plain cast would cut it to 1998.
        return f.isNull() ? 0 : static_cast<int>(std::llround(f.asFloat() * 100.0));
    };
    return TolvLogic::OperationMoney({.base = hundredths(columns.base),
                                      .perc = hundredths(columns.perc),
                                      .penalty = hundredths(columns.penalty),
                                      .storage = hundredths(columns.storage)});
}

// Sums the money of each contract over the period in two reads, operations first and then sales. A
// caller that passes its own transaction gets figures consistent with its other reads; without one
// a read-only snapshot is opened here, so both statements still see the same state.
PeriodMoney::PeriodMoney(DateTime begin, DateTime end, int filialId, int language, fb::Transaction* reads) {
    // Declared before the query so that it is destroyed after it: the query works on this
    // transaction and must not outlive it.
    std::unique_ptr<ufb::UnitOfWork> own;
    if (!reads) {
        own = std::make_unique<ufb::UnitOfWork>(TolvMain::getZarvelDb(),
                                                udb::TransactionKind::ReadOnlySnapshot);
        reads = own->get();
    }
    fb::Query q(reads);
    // Shared by both statements, which use the same three parameter names. Cutting the time of day
    // off makes both ends of the period whole days.
    const auto setPeriod = [&] {
        q.setParam(QStringLiteral("B"), begin.datePart());
        q.setParam(QStringLiteral("E"), end.datePart());
        q.setParam(QStringLiteral("F"), filialId);
    };
    // In date order, so that a contract's words follow its operations.
    q.setSql(QStringLiteral(
        "select PO.DEPOSIT_ID, PO.OP_SUM, PO.OP_PERC_SUM, PO.OP_STORAGE_SUM, PO.OP_PENALTY_SUM "
        "from PENALTY_OPERATIONS PO join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = PO.DEPOSIT_ID "
        "where PO.OP_DATE between :B and :E and (PC.FILIAL_ID = :F or 0 = :F) "
        "order by PO.DEPOSIT_ID, PO.OP_DATE, PO.OP_ID"));
    setPeriod();
    q.open();
    {
        // The field references are looked up once, ahead of the loop, and live in a block of their
        // own that ends before the query is closed and given another statement.
        const data::Field& contract = q.fieldByName(QStringLiteral("DEPOSIT_ID"));
        const data::Field* parts[] = {&q.fieldByName(QStringLiteral("OP_SUM")),
                                      &q.fieldByName(QStringLiteral("OP_PERC_SUM")),
                                      &q.fieldByName(QStringLiteral("OP_PENALTY_SUM")),
                                      &q.fieldByName(QStringLiteral("OP_STORAGE_SUM"))};
        // The index follows the parts array, which is base, interest, penalty, storage, and not
        // the column order of the select. Reordering the array means changing the initializer of
        // money below.
        const auto part = [&parts](int i) { return parts[i]->isNull() ? 0 : parts[i]->asInteger(); };
        Contract* c = nullptr;
        int current = 0;
        for (; !q.eof(); q.next()) {
            const int id = contract.asInteger();
            // The rows come sorted by contract, so the map is searched once per contract and not
            // once per operation. The pointer is taken anew at each change of id, before it is
            // used again. Testing it for null first makes the opening row work whatever its id is.
            if (!c || id != current) {
                c = &contracts_[id];
                current = id;
            }
            const TolvLogic::OperationMoney money(
                {.base = part(0), .perc = part(1), .penalty = part(2), .storage = part(3)});
            // A loan increase's principal is money paid out, counted with the credit given.
            c->base += std::max(money.paidIn.base, 0);
            c->perc += money.paidIn.perc;
            c->storage += money.paidIn.storage;
            c->penalty += money.paidIn.penalty;
            c->credit += money.credit;
            c->moneyBack += money.moneyBack;
            const QString note = money.note(TolvLogic::OperationMoney::BackWords::PaidBack, language);
            // Several notes of one contract are joined with "; " and no separator leads the first,
            // so two notes A and B become "A; B".
            if (!note.isEmpty()) c->note += (c->note.isEmpty() ? QString() : QStringLiteral("; ")) + note;
        }
    }
    q.close();
    // A sale pays back what its sum brought in above the debt, on the day it is sold.
    q.setSql(
        QStringLiteral("select S.CONTRACT_ID, S.MONEY_BACK_SUM from SALES S "
                       "join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = S.CONTRACT_ID "
                       "where PC.CONTRACT_CLOSE between :B and :E and PC.CONTRACT_STATE = 2 "
                       "and (PC.FILIAL_ID = :F or 0 = :F) and S.MONEY_BACK_SUM > 0"));
    setPeriod();
    q.open();
    // Indexing creates an entry for a contract that was sold in the period but had no operation in
    // it; its other sums stay as the entry starts. Sale money is kept apart from the operations'
    // money back and is added to it only when the report asks.
    for (; !q.eof(); q.next())
        contracts_[q.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger()].saleMoneyBack +=
            q.fieldByName(QStringLiteral("MONEY_BACK_SUM")).asInteger();
    q.close();
}

// A contract with no money in the period gets one shared blank entry, so callers can read the sums
// without testing for absence. The lookup adds nothing to the map, which keeps the method const.
const PeriodMoney::Contract& PeriodMoney::of(int contractId) const {
    static const Contract none;
    const auto found = contracts_.find(contractId);
    return found == contracts_.end() ? none : found->second;
}

QString reportTemplatePath(const QString& fileName) {
    // The path starts from the program's directory and not the current one, so reports are found
    // however the program was started.
    return QDir(os::programDir()).filePath(QStringLiteral("reports/") + fileName);
}

int interfaceLanguage() {
    // Read from the settings at each call, with 1 as the default. Code that needs one language
    // throughout a run should call it once and pass the number on, as prepare does for the lines
    // of the book.
    return utl::SettingsFile::readInt(QStringLiteral("LANG_MASTER"), QStringLiteral("interfeyce_lang"), 1);
}

// Only language 2 has a template code of its own; every other number falls back to the template's
// default text.
QString templateLanguage(int language) {
    return language == 2 ? QStringLiteral("ua") : QString();
}

void loadReportTemplate(preport::Report& report, const QString& path, int language) {
    report.setLanguage(templateLanguage(language));
    report.loadTemplate(path);
}

// ---- book of operations ---------------------------------------------------------------------------

void RepBookOps::defineFields(data::MemTable& contracts, data::MemTable& lines) {
    using data::DataType;
    // prepare and fillLines open these tables but never define their fields, so this has to run on
    // both tables beforehand. Amounts are floats in whole currency units, already divided by 100
    // when they are stored.
    contracts.addField(QStringLiteral("id"), DataType::Integer);
    contracts.addField(QStringLiteral("c_date"), DataType::DateTime);
    contracts.addField(QStringLiteral("c_num"), DataType::String, 80);
    contracts.addField(QStringLiteral("fio"), DataType::String, 80);
    contracts.addField(QStringLiteral("subjs"), DataType::String, 1000);
    contracts.addField(QStringLiteral("items_count"), DataType::Integer);
    contracts.addField(QStringLiteral("price"), DataType::Float);
    contracts.addField(QStringLiteral("deposit"), DataType::Float);
    contracts.addField(QStringLiteral("filial_number"), DataType::Integer);
    contracts.addField(QStringLiteral("filial_name"), DataType::String, 255);
    lines.addField(QStringLiteral("opDate"), DataType::DateTime);
    lines.addField(QStringLiteral("opName"), DataType::String, 100);
    lines.addField(QStringLiteral("opSum"), DataType::Float);
}

namespace {

// What the book shows of a contract beside its lines.
struct BookHead {
    Variant date;
    Variant number;
    QString client;
    // Price and deposit are held in printed units, not in the hundredths the database stores.
    double price = 0;
    double deposit = 0;
    QStringList items;
    int itemsCount = 0;
};

// The contracts of the period, the condition every statement of the book reads them by.
const char kBookPeriod[] =
    " where PC.CONTRACT_DATE between :dBeg and :dEnd and (PC.FILIAL_ID = :f or 0 = :f)";

// Binds the three parameters kBookPeriod names. The contract list in prepare spells the same
// condition out itself with the same names, so a change to the period rule has to be made in both
// places.
void setBookPeriod(fb::Query& q, DateTime begin, DateTime end, int filialId) {
    q.setParam(QStringLiteral("dBeg"), begin.datePart());
    q.setParam(QStringLiteral("dEnd"), end.datePart());
    q.setParam(QStringLiteral("f"), filialId);
}

// The heads and items of the period's contracts, each table read once for the whole period. A contract
// without its terms is loaded alone, which names it in the error it raises.
std::unordered_map<int, BookHead> readBookHeads(fb::Query& q, DateTime begin, DateTime end, int filialId) {
    std::unordered_map<int, BookHead> heads;
    // An imported contract names its client itself, as the contract record reads it.
    q.setSql(
        QStringLiteral("select PC.CONTRACT_ID, PC.CONTRACT_DATE, PC.CONTRACT_NUM, CL.CLIENT_NAME, "
                       "I.CONTRACT_ID as IMPORT_ID, I.CLIENT_NAME as IMPORT_NAME, D.CONTRACT_ID as TERMS_ID, "
                       "D.SUBJECT_PRICE, D.DEPOSIT_SUM from PENALTY_CONTRACTS PC "
                       "left join PENALTY_DEPOSITS D on D.CONTRACT_ID = PC.CONTRACT_ID "
                       "left join CLIENTS CL on CL.CLIENT_ID = PC.CLIENT_ID "
                       "left join CONTRACT_IMPORT I on I.CONTRACT_ID = PC.CONTRACT_ID") +
        QLatin1String(kBookPeriod));
    setBookPeriod(q, begin, end, filialId);
    q.open();
    for (; !q.eof(); q.next()) {
        const int id = q.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger();
        // The left join is what keeps a contract without terms in the result; an inner join would
        // drop it from the book silently. The object built here is thrown away at once, as it is
        // wanted only for the error its loading raises.
        if (q.fieldByName(QStringLiteral("TERMS_ID")).isNull()) TPenaltyContractInfo(id, q.transaction());
        BookHead& h = heads[id];
        h.date = q.fieldByName(QStringLiteral("CONTRACT_DATE")).value();
        h.number = q.fieldByName(QStringLiteral("CONTRACT_NUM")).value();
        // The presence of the import row decides, not whether its name is filled in: an imported
        // contract never falls back to the name from CLIENTS.
        const bool imported = !q.fieldByName(QStringLiteral("IMPORT_ID")).isNull();
        h.client = q.fieldByName(imported ? QStringLiteral("IMPORT_NAME") : QStringLiteral("CLIENT_NAME"))
                       .asString();
        h.price = units(q.fieldByName(QStringLiteral("SUBJECT_PRICE")).value());
        h.deposit = units(q.fieldByName(QStringLiteral("DEPOSIT_SUM")).value());
    }
    endBookStatement(q);
    q.setSql(QStringLiteral("select S.ID_CONTRACT, S.NAME, S.ITEMS_COUNT from PENALTY_CONTRACTS PC "
                            "join SUBJECTS S on S.ID_CONTRACT = PC.CONTRACT_ID") +
             QLatin1String(kBookPeriod) + QStringLiteral(" order by S.ID_CONTRACT, S.ID"));
    setBookPeriod(q, begin, end, filialId);
    q.open();
    for (; !q.eof(); q.next()) {
        // Uses find and not indexing, so an item row cannot create a head that has no date, number
        // or client.
        const auto head = heads.find(q.fieldByName(QStringLiteral("ID_CONTRACT")).asInteger());
        if (head == heads.end()) continue;
        head->second.items << q.fieldByName(QStringLiteral("NAME")).asString();
        // Counts of the item rows are added up, with a null count as 0: rows of 2, null and 3 give
        // 5 for the contract, while all three names are listed.
        head->second.itemsCount += intOf(q.fieldByName(QStringLiteral("ITEMS_COUNT")).value());
    }
    endBookStatement(q);
    return heads;
}

// The lines of every contract of the period: penalty, interest and principal parts of each operation
// in date order, then the sale and what it paid back to the client.
RepBookOps::Lines readBookLines(fb::Query& q, DateTime begin, DateTime end, int filialId, int language) {
    RepBookOps::Lines book;
    q.setSql(QStringLiteral("select PO.DEPOSIT_ID, PO.OP_DATE, PO.OP_SUM, PO.OP_PERC_SUM, PO.OP_PENALTY_SUM, "
                            "PO.OP_STORAGE_SUM, PC.CONTRACT_CLOSE as C_CLOSE from PENALTY_CONTRACTS PC "
                            "join PENALTY_OPERATIONS PO on PO.DEPOSIT_ID = PC.CONTRACT_ID") +
             QLatin1String(kBookPeriod) + QStringLiteral(" order by PO.DEPOSIT_ID, PO.OP_DATE, PO.OP_ID"));
    setBookPeriod(q, begin, end, filialId);
    q.open();
    // The names are fetched once before the loop, since they depend only on the language and the
    // loop runs once per operation of the whole period.
    const QString penaltyName = bookLineName(BookLine::Penalty, language);
    const QString interestName = bookLineName(BookLine::Interest, language);
    const QString increaseName = bookLineName(BookLine::Increase, language);
    const QString repaymentName = bookLineName(BookLine::Repayment, language);
    const QString redemptionName = bookLineName(BookLine::Redemption, language);
    std::vector<RepBookOps::Line>* lines = nullptr;
    int current = 0;
    for (; !q.eof(); q.next()) {
        const int id = q.fieldByName(QStringLiteral("DEPOSIT_ID")).asInteger();
        // Works because the statement sorts by contract first: all operations of a contract arrive
        // together, and the list is looked up again only when the id changes. The order by date
        // and operation id inside it is the order the lines print in.
        if (!lines || id != current) {
            lines = &book[id];
            current = id;
        }
        const Variant date = q.fieldByName(QStringLiteral("OP_DATE")).value();
        const auto part = [&q](const char* column) {
            return intOf(q.fieldByName(QLatin1String(column)).value());
        };
        // What came in, never a part below zero: a credit a closing counted is named in the orders' words
        // (an amount that came in nowhere, so the line has none), and what of it went back is paid out.
        const TolvLogic::OperationMoney money({.base = part("OP_SUM"),
                                               .perc = part("OP_PERC_SUM"),
                                               .penalty = part("OP_PENALTY_SUM"),
                                               .storage = part("OP_STORAGE_SUM")});
        const TolvLogic::DebtSums& paid = money.paidIn;
        const data::Field& close = q.fieldByName(QStringLiteral("C_CLOSE"));
        // Parts that are zero give no line, so one operation makes from none to several lines. A
        // payment of 1500 interest and 50000 principal in hundredths makes two: 15.00 and 500.00.
        // Storage takes part in the split of the money but has no line of its own here.
        if (paid.penalty != 0) lines->push_back({date, penaltyName, paid.penalty / 100.0});
        if (paid.perc != 0) lines->push_back({date, interestName, paid.perc / 100.0});
        // A principal below zero is money lent on top of the loan, so the sign is turned for
        // printing: -50000 becomes an increase of 500.00.
        if (paid.base < 0) {
            lines->push_back({date, increaseName, -paid.base / 100.0});
        } else if (paid.base > 0) {
            // Principal paid on the day the contract closed is called a redemption, on any other
            // day a repayment. Both sides are cut to the date, since a differing time of day would
            // otherwise make them unequal; an open contract has no closing date and can only have
            // repayments.
            const bool redeemed =
                !close.isNull() && close.asDateTime().datePart() == date.toDateTime().datePart();
            lines->push_back({date, redeemed ? redemptionName : repaymentName, paid.base / 100.0});
        }
        // The last member marks a line without a sum. The 0 beside it is only a filler, which
        // fillLines leaves out of the table.
        if (money.credit > 0)
            lines->push_back(
                {date, capitalized(TolvLogic::creditCountedWords(money.parts, language)), 0, false});
        if (money.moneyBack > 0)
            lines->push_back(
                {date, capitalized(TolvLogic::creditText("paidBack", language)), money.moneyBack / 100.0});
    }
    endBookStatement(q);
    // Read after the operations so that the sale lines land behind them in each contract's list,
    // without any sorting afterwards.
    q.setSql(QStringLiteral("select S.CONTRACT_ID, S.SALE_SUM, S.MONEY_BACK_SUM, PC.CONTRACT_CLOSE from "
                            "PENALTY_CONTRACTS PC join SALES S on S.CONTRACT_ID = PC.CONTRACT_ID") +
             QLatin1String(kBookPeriod));
    setBookPeriod(q, begin, end, filialId);
    q.open();
    const QString saleName = bookLineName(BookLine::Sale, language);
    const QString saleBackName = bookLineName(BookLine::SaleMoneyBack, language);
    for (; !q.eof(); q.next()) {
        // Indexing on purpose: a contract sold without a single operation gets its list here.
        std::vector<RepBookOps::Line>& lines = book[q.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger()];
        const Variant date = q.fieldByName(QStringLiteral("CONTRACT_CLOSE")).value();
        lines.push_back({date, saleName, units(q.fieldByName(QStringLiteral("SALE_SUM")).value())});
        // The sum came in whole; what of it went back to the client is paid out.
        const Variant back = q.fieldByName(QStringLiteral("MONEY_BACK_SUM")).value();
        // The emptiness test has to come before the conversion. A sale that returned nothing to
        // the client gets the sale line alone.
        if (!back.isEmpty() && back.toInt64() > 0) lines.push_back({date, saleBackName, units(back)});
    }
    endBookStatement(q);
    return book;
}

}  // namespace

void RepBookOps::prepare(preport::Report* report, data::MemTable& contracts, data::MemTable& lines,
                         DateTime begin, DateTime end, int filialId) {
    // Without a report only the tables are filled, so the same figures can be had without loading
    // a template.
    if (report) loadWithPeriod(*report, QStringLiteral("bookOps.prt"), begin, end);
    // A handler left by an earlier call would run while the table is being filled and would show
    // that call's lines. It is removed before the table is touched and a new one is set only after
    // the last row is in.
    contracts.afterScroll = nullptr;
    contracts.close();
    contracts.open();
    // The whole book is read in one read-only snapshot, a statement per table for the period, so that a
    // payment committed meanwhile is in both tables or in neither; the transaction ends without a
    // commit: a report writes nothing.
    ufb::UnitOfWork reading(TolvMain::getZarvelDb(), udb::TransactionKind::ReadOnlySnapshot);
    fb::Query q(reading.get());
    // This list fixes the printing order, by branch number and then by contract date. It is copied
    // to a vector because the heads are kept in an unordered map, and because the one query object
    // is needed for the next statements.
    q.setSql(QStringLiteral(
        "select pc.CONTRACT_ID,f.name,f.number from PENALTY_CONTRACTS pc left join dir_filial f on "
        "pc.filial_id=f.id where (pc.CONTRACT_DATE between :dBeg and :dEnd)  and   (pc.filial_id=:f or "
        "0=:f) order by f.number,CONTRACT_DATE"));
    setBookPeriod(q, begin, end, filialId);
    q.open();
    struct Row {
        int id;
        Variant filialNumber;
        Variant filialName;
    };
    std::vector<Row> rows;
    for (; !q.eof(); q.next()) {
        rows.push_back({q.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger(),
                        q.fieldByName(QStringLiteral("number")).value(),
                        q.fieldByName(QStringLiteral("name")).value()});
    }
    endBookStatement(q);
    std::unordered_map<int, BookHead> heads = readBookHeads(q, begin, end, filialId);
    // Shared ownership, because the scroll handler set below keeps using the lines after this
    // method has returned; const, because every scroll reads the same book.
    auto book = std::make_shared<const Lines>(readBookLines(q, begin, end, filialId, interfaceLanguage()));
    for (const Row& row : rows) {
        auto head = heads.find(row.id);
        if (head == heads.end()) {
            // Gone since the list was read: its own load says so.
            TPenaltyContractInfo(row.id, reading.get());
            continue;
        }
        const BookHead& h = head->second;
        contracts.append();
        setField(contracts, "id", row.id);
        setField(contracts, "c_date", h.date);
        setField(contracts, "c_num", h.number);
        setField(contracts, "fio", h.client);
        // All item names share one field, in the order of their ids, separated by "; ".
        setField(contracts, "subjs", h.items.join(QStringLiteral("; ")));
        setField(contracts, "items_count", h.itemsCount);
        setField(contracts, "price", h.price);
        setField(contracts, "deposit", h.deposit);
        setField(contracts, "filial_number", row.filialNumber);
        setField(contracts, "filial_name", row.filialName);
        contracts.post();
    }
    // The lines follow the current contract, shown from the lines read above on every pass of the layout;
    // a move to the row already current (first() on a table of one) fires nothing, so the current row's
    // lines are filled here and never left from an earlier report.
    contracts.first();
    // The handler holds the book by value of its shared pointer but the lines table by reference,
    // so that table must live as long as the handler is set. It is installed after first(), and
    // the direct call that follows covers the row reached by that move.
    contracts.afterScroll = [&lines, book](data::Dataset& table) { fillLines(table, lines, *book); };
    fillLines(contracts, lines, *book);
}

RepBookOps::StatementHook RepBookOps::setStatementHook(StatementHook hook) {
    // After the swap the parameter holds the former hook, which is returned so that a caller can
    // put it back when done. There is no lock, so a hook should not be changed while a book is
    // being read on another thread.
    std::swap(bookStatementHook(), hook);
    return hook;
}

// Replaces the content of the lines table with the lines of the contract the other table stands
// on. It runs from the scroll handler at each move, so it works only from the book in memory and
// sends no query.
void RepBookOps::fillLines(data::Dataset& contracts, data::MemTable& lines, const Lines& book) {
    // Reopening comes before the early returns, so a contract with no lines, or an empty contract
    // table, shows an empty list and not the lines of the contract before it.
    lines.close();
    lines.open();
    if (contracts.eof() && contracts.bof()) return;  // an empty table has no current contract
    const data::Field& idField = contracts.fieldByName(QStringLiteral("ID"));
    if (idField.isNull()) return;
    const auto found = book.find(idField.asInteger());
    if (found == book.end()) return;
    for (const Line& line : found->second) {
        lines.append();
        setField(lines, "opDate", line.date);
        setField(lines, "opName", line.name);
        // A line without a sum is stored as an empty value, so it can be told from one whose sum
        // is 0.
        setField(lines, "opSum", line.hasSum ? Variant(line.sum) : Variant());
        lines.post();
    }
    lines.first();
}

// ---- accruals ---------------------------------------------------------------------------------------

double RepAccruals::percRate(int depositPerc, int penaltyDays) {
    // Zero days would mean an integer division by zero, so such terms get a rate of 0.
    return penaltyDays == 0 ? 0.0 : (depositPerc / penaltyDays) / 100.0;
}

void RepAccruals::initFields(data::MemTable& table) {
    using data::DataType;
    // Fields are dropped and defined again, so a table used for an earlier report can be passed
    // in. It stays closed at the end: the caller opens it once the fields stand.
    table.close();
    table.removeFields();
    // The size has a meaning for the strings only and is 0 for the rest. payDate and accrualDate
    // are strings, not dates, so that a missing date can be stored as blank text.
    const struct {
        const char* name;
        DataType type;
        int size;
    } fields[] = {
        {"idContract", DataType::Integer, 0},
        {"indx", DataType::Integer, 0},
        {"number", DataType::String, 80},
        {"contractDate", DataType::Date, 0},
        {"fio", DataType::String, 80},
        {"depositSum", DataType::Float, 0},
        {"storType", DataType::Integer, 0},
        {"storDes", DataType::String, 150},
        {"storRate", DataType::Float, 0},
        {"percRate", DataType::Float, 0},
        {"penaltyRate", DataType::Float, 0},
        {"accrualDaysStor", DataType::Integer, 0},
        {"accrualDaysPerc", DataType::Integer, 0},
        {"accrualDaysPenalty", DataType::Integer, 0},
        {"accrualStorSum", DataType::Float, 0},
        {"accrualPercSum", DataType::Float, 0},
        {"accrualPenaltySum", DataType::Float, 0},
        {"accrualStorSumNoSaled", DataType::Float, 0},
        {"accrualPercSumNoSaled", DataType::Float, 0},
        {"accrualPenaltySumNoSaled", DataType::Float, 0},
        {"accrualSum", DataType::Float, 0},
        {"payDate", DataType::String, 20},
        {"accrualDate", DataType::String, 20},
        {"isSaled", DataType::Boolean, 0},
        {"filial_name", DataType::String, 80},
        {"filial_number", DataType::Integer, 0},
    };
    for (const auto& f : fields) table.addField(QString::fromLatin1(f.name), f.type, f.size);
}

namespace {

// The six ways a contract may have accrued something in the period, with :d1, :d2 and :f. A term with
// its grace days reaches the period only from a day at most the longest of them before it: that bound,
// implied by the conditions, lets the dates' indexes find the rows instead of a read of all history.
std::vector<QString> accrualSetStatements() {
    // The %1 is where each statement names its contract id. The three columns must keep the same
    // order and meaning in all of them, since contractsSelect joins them with union; the one built
    // on DEPOSIT_ID renames it to CONTRACT_ID for getContracts, which reads by name.
    const QString head =
        QStringLiteral("select distinct f.number as filial_number, %1, PC.CONTRACT_DATE from ");
    // The left join keeps contracts whose branch has no directory entry; their branch number is
    // then null, which getContracts reads as 0.
    const QString branch =
        QStringLiteral(" left join dir_filial F on pc.filial_id=f.id where (pc.filial_id=:f or 0=:f) and ");
    // With a longest term of 30 days and 10 grace days and a period from 1 March 2024, the bound
    // is 21 January: a contract of 20 January runs out on 29 February at the latest. The cast
    // makes :d1 a date whether it is bound as a parameter or written in as text, so the
    // subtraction counts days.
    const QString reach = QStringLiteral(
        "(cast(:d1 as date) - (select max(X.PENALTY_DAYS + X.EXCEED_DAYS) from PENALTY_DEPOSITS X))");
    return {
        head.arg(QStringLiteral("PC.CONTRACT_ID")) + QStringLiteral("PENALTY_CONTRACTS PC") + branch +
            QStringLiteral("(PC.CONTRACT_DATE between :d1 and :d2)"),
        head.arg(QStringLiteral("PC.CONTRACT_ID")) +
            QStringLiteral(
                "PENALTY_CONTRACTS PC join PENALTY_DEPOSITS PD on PD.CONTRACT_ID = PC.CONTRACT_ID") +
            branch +
            QStringLiteral("((PC.CONTRACT_DATE + PD.PENALTY_DAYS + PD.EXCEED_DAYS) >= :d1)    and "
                           "(PC.CONTRACT_DATE <= :d2) and PC.CONTRACT_DATE >= ") +
            reach,
        head.arg(QStringLiteral("PC.CONTRACT_ID")) + QStringLiteral("PENALTY_CONTRACTS PC") + branch +
            QStringLiteral("(PC.CONTRACT_CLOSE >= :d1) and (PC.CONTRACT_CLOSE  <= :d2)"),
        // A contract's latest operation within reach stands for all of them; the rows within reach are
        // sorted by contract (the key as an expression), not walked along the key's index over all history.
        head.arg(QStringLiteral("PC.CONTRACT_ID")) +
            QStringLiteral("(select PO.DEPOSIT_ID + 0 as DEPOSIT_ID, max(PO.OP_DATE) as OP_DATE from "
                           "PENALTY_OPERATIONS PO where PO.OP_DATE >= ") +
            reach +
            QStringLiteral(" group by 1) PO join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = PO.DEPOSIT_ID "
                           "join PENALTY_DEPOSITS PD on PD.CONTRACT_ID = PO.DEPOSIT_ID") +
            branch +
            QStringLiteral("((PO.OP_DATE + PD.PENALTY_DAYS + PD.EXCEED_DAYS) >= :d1)            and "
                           "(PC.CONTRACT_DATE <= :d2)"),
        // Each contract once, not once per operation of the period.
        head.arg(QStringLiteral("PO.DEPOSIT_ID as CONTRACT_ID")) +
            QStringLiteral(
                "(select PO.DEPOSIT_ID + 0 as DEPOSIT_ID, max(PO.OP_DATE) as OP_DATE from "
                "PENALTY_OPERATIONS PO where (PO.OP_DATE >= :d1) and (PO.OP_DATE <= :d2) group by 1) "
                "PO join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = PO.DEPOSIT_ID") +
            branch + QStringLiteral("(PO.OP_DATE >= :d1) and (PO.OP_DATE <= :d2)"),
        head.arg(QStringLiteral("PC.CONTRACT_ID")) +
            QStringLiteral("SALES SL join PENALTY_CONTRACTS PC on PC.CONTRACT_ID = SL.CONTRACT_ID") + branch +
            QStringLiteral("(PC.CONTRACT_CLOSE between :d1 and :d2)"),
    };
}

}  // namespace

// Runs the statements one after another and gathers their rows in a set, so a contract that, say,
// was concluded and also paid in the period is held once. Each query has a transaction of its own;
// contractsSelect is the way to get the same selection within a single statement.
RepAccruals::ContractSet RepAccruals::getContracts(DateTime begin, DateTime end, int filialId) {
    ContractSet set;
    for (const QString& sql : accrualSetStatements()) {
        std::unique_ptr<fb::Query> q = ownQuery(sql);
        q->setParam(QStringLiteral("d1"), begin.datePart());
        q->setParam(QStringLiteral("d2"), end.datePart());
        q->setParam(QStringLiteral("f"), filialId);
        q->open();
        for (; !q->eof(); q->next())
            set.insert({intOf(q->fieldByName(QStringLiteral("filial_number")).value()),
                        q->fieldByName(QStringLiteral("CONTRACT_ID")).asInteger(),
                        q->fieldByName(QStringLiteral("CONTRACT_DATE")).asDateTime().dayNumber()});
    }
    return set;
}

// Gives the same selection as one piece of SQL with the values written in, because the batch
// calculation takes a query text and no parameters. The union drops repeated rows, so a contract
// that meets several conditions comes out once.
QString RepAccruals::contractsSelect(DateTime begin, DateTime end, int filialId) {
    QStringList parts;
    // Taken by value, since the replacements below change the text. The replacing is purely
    // textual: no other name in the statements may begin with :d1, :d2 or :f.
    for (QString sql : accrualSetStatements()) {
        sql.replace(QStringLiteral(":d1"), udb::var2DbVar(Variant(begin.datePart())));
        sql.replace(QStringLiteral(":d2"), udb::var2DbVar(Variant(end.datePart())));
        sql.replace(QStringLiteral(":f"), udb::var2DbVar(Variant(filialId)));
        parts << sql;
    }
    return QStringLiteral("select U.CONTRACT_ID from (") + parts.join(QStringLiteral(" union ")) +
           QStringLiteral(") U");
}

// Fills one row per contract that accrued something or was sold in the period. interestOnly
// chooses the template and nothing else; the table gets the same columns and rows either way, and
// a null report fills the table alone.
void RepAccruals::build(preport::Report* report, data::MemTable& table, DateTime begin, DateTime end,
                        int filialId, bool interestOnly) {
    if (report)
        loadWithPeriod(*report,
                       interestOnly ? QStringLiteral("accrualsPerc.prt") : QStringLiteral("accruals.prt"),
                       begin, end);
    initFields(table);
    table.open();
    const utl::DateUtl::DateInterval period(begin, end);
    // Every figure from one read of the whole set, in the order the contract set sorts.
    const TolvLogic::PercCalcBatch batch(contractsSelect(begin, end, filialId));
    // The batch knows the contracts but not the printing order, so they are put in the sorted set
    // first and the rows are appended from it.
    ContractSet set;
    for (const int id : batch.contractIds())
        set.insert({batch.head(id).filialNumber, id, batch.terms(id).contractDate});
    int n = 1;
    for (const ContractIdDate& entry : set) appendContractRow(table, entry, n++, period, batch);
    // Puts the table back on its first row, since appending leaves it at the end.
    table.first();
}

void RepAccruals::appendContractRow(data::MemTable& table, const ContractIdDate& entry, int indx,
                                    const utl::DateUtl::DateInterval& period,
                                    const TolvLogic::PercCalcBatch& batch) {
    const TolvLogic::AccrualsCalcer::Accruals a = batch.accruals(entry.contractId, period, false);
    // A contract with nothing accrued is left out unless it was sold: a sale is shown even when
    // its accruals are 0.
    if (a.accrualSum == 0 && !a.isSaled) return;
    const TolvLogic::DebtTerms& terms = batch.terms(entry.contractId);
    const TolvLogic::PercCalcBatch::ContractHead& head = batch.head(entry.contractId);
    // Day number 0 is taken as "no date" and becomes blank text, which is why the columns it fills
    // are strings.
    auto dateText = [](DateTime date) { return date.dayNumber() == 0 ? QString() : dayText(date); };
    // A sold contract is shown with storage type 0 and therefore without a caption for the rate,
    // whatever its terms say.
    const int storType = a.isSaled ? 0 : terms.storageType;
    table.append();
    setField(table, "idContract", entry.contractId);
    setField(table, "indx", indx);
    setField(table, "number", head.number);
    setField(table, "contractDate", DateTime(terms.contractDate));
    setField(table, "fio", head.clientName);
    setField(table, "depositSum", a.depositSum / 100.0);
    setField(table, "storType", storType);
    // The caption names the unit of the rate beside it: the currency, or a percent of its base.
    setField(table, "storDes",
             storType == 0 ? QString() : TolvLogic::StorageTypes::scGetCaption(storType, 0));
    setField(table, "storRate", terms.storageVal / 100.0);
    setField(table, "percRate", percRate(terms.depositPerc, terms.penaltyDays));
    setField(table, "penaltyRate", terms.penaltyPerc / 100.0);
    setField(table, "accrualDaysStor", a.accrualDaysStor);
    setField(table, "accrualDaysPerc", a.accrualDaysPerc);
    setField(table, "accrualDaysPenalty", a.accrualDaysPenalty);
    setField(table, "accrualStorSum", a.accrualStorSum / 100.0);
    setField(table, "accrualPercSum", a.accrualPercSum / 100.0);
    setField(table, "accrualPenaltySum", a.accrualPenaltySum / 100.0);
    const double kept = a.isSaled ? 0.0 : 1.0;  // a sold contract's accruals went into its sale
    // The three columns below repeat the accruals with sold contracts zeroed, so the layout can
    // total them either way. Interest of 1500 hundredths on a sold contract gives accrualPercSum
    // 15.00 and accrualPercSumNoSaled 0.00; on one not sold both are 15.00.
    setField(table, "accrualStorSumNoSaled", kept * a.accrualStorSum / 100.0);
    setField(table, "accrualPercSumNoSaled", kept * a.accrualPercSum / 100.0);
    setField(table, "accrualPenaltySumNoSaled", kept * a.accrualPenaltySum / 100.0);
    setField(table, "accrualSum", a.accrualSum / 100.0);
    setField(table, "payDate", dateText(a.payDate));
    setField(table, "accrualDate", dateText(a.accrualDate));
    setField(table, "isSaled", a.isSaled);
    setField(table, "filial_name", head.filialName);
    setField(table, "filial_number", entry.filialNumber);
    table.post();
}

// Gives the interest and the penalty accrued in the period, in that order and in hundredths. It
// uses the same selection and the same calculation as build, so the totals agree with that table's
// accrualPercSum and accrualPenaltySum, sold contracts included. The caller's transaction is
// handed to the batch.
std::pair<qint64, qint64> RepAccruals::calcTotals(utl::DateUtl::DateInterval period, int filialId,
                                                  fb::Transaction* reads) {
    qint64 perc = 0;
    qint64 penalty = 0;
    const TolvLogic::PercCalcBatch batch(contractsSelect(period.begin, period.end, filialId), reads);
    for (const int id : batch.contractIds()) {
        const TolvLogic::AccrualsCalcer::Accruals a = batch.accruals(id, period, false);
        perc += a.accrualPercSum;
        penalty += a.accrualPenaltySum;
    }
    return {perc, penalty};
}

// ---- general report ---------------------------------------------------------------------------------

RepGeneral::RepGeneral(DateTime begin, DateTime end, int filialId, data::Dataset& rows,
                       preport::Report& report)
    : begin_(begin.datePart()),
      end_(end.datePart()),
      filialId_(filialId),
      rows_(rows),
      report_(report),
      money_(begin_, end_, filialId, interfaceLanguage()) {
    // The handler captures this, so the object must neither move nor die while it is set. The
    // initializer list above builds money_ from begin_ and end_, which therefore have to be
    // declared before it in the class.
    report_.onUnknownVariable = [this](const QString& name, Variant& value) {
        return reportUnknownVariable(name, value);
    };
    // The principal before and at the end of the period of every row from one read: the rows ask the
    // cache.
    const TolvLogic::PercCalcBatch batch(
        QStringLiteral("select CONTRACT_ID from R_GENERAL_REPORT(%1, %2, %3)")
            .arg(udb::var2DbVar(Variant(begin_)), udb::var2DbVar(Variant(end_)),
                 udb::var2DbVar(Variant(filialId))));
    // These are exactly the two days the rows ask about: startPeriodSum wants the principal at the
    // end of the day before the period, endPeriodSum that of its last day. Another date used there
    // would need priming here as well.
    batch.primePrincipals(begin_.addDays(-1), false);
    batch.primePrincipals(end_, false);
}

RepGeneral::~RepGeneral() {
    // The report may outlive this object, and its handler would then call through a dangling
    // pointer.
    report_.onUnknownVariable = nullptr;
}

// Goes by the row the dataset stands on at this moment, so every figure below depends on the
// report moving through rows_ as it prints.
int RepGeneral::contractId() const {
    return rows_.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger();
}

// Resolves a variable by name for the current row. A name it does not know leaves value untouched
// and returns false, which tells the report that it was not answered here.
bool RepGeneral::reportUnknownVariable(const QString& name, Variant& value) {
    auto column = [this](const char* field) {
        return floatOf(rows_.fieldByName(QString::fromLatin1(field)));
    };
    // A function and not a value, so the contract is looked up only when one of the money names is
    // asked for and not for every variable.
    const auto money = [this]() -> const PeriodMoney::Contract& { return money_.of(contractId()); };
    // The sums of the period are kept in hundredths and divided here. MONEY_BACK joins two
    // sources: 1500 returned by operations and 2500 from the sale print as 40.00.
    if (name == QStringLiteral("StartDate"))
        value = begin_;
    else if (name == QStringLiteral("EndDate"))
        value = end_;
    else if (name == QStringLiteral("START_PERIOD_SUM"))
        value = startPeriodSum();
    else if (name == QStringLiteral("END_PERIOD_SUM"))
        value = endPeriodSum();
    else if (name == QStringLiteral("CREDIT_EXP"))
        value = creditExp();
    else if (name == QStringLiteral("BASE_SUM_RETURN"))
        value = money().base / 100.0;
    else if (name == QStringLiteral("STOR_SUM_RETURN"))
        value = money().storage / 100.0;
    else if (name == QStringLiteral("PERC_SUM_RETURN"))
        value = money().perc / 100.0;
    else if (name == QStringLiteral("PENALTY_SUM_RETURN"))
        value = money().penalty / 100.0;
    else if (name == QStringLiteral("MONEY_BACK"))
        value = (money().moneyBack + money().saleMoneyBack) / 100.0;
    else if (name == QStringLiteral("CREDIT_SUM"))
        value = money().credit / 100.0;
    else if (name == QStringLiteral("CREDIT_NOTE"))
        value = money().note;
    else if (name == QStringLiteral("ADDSERVICE_SUM_RETURN"))
        value = column("TOTAL_ADDSERVICE_SUM");
    else if (name == QStringLiteral("SALE_SUM"))
        value = saleSum();
    else
        return false;
    return true;
}

// Principal of a contract on a given day, in printed units; the calculator returns hundredths. The
// contract comes from the object's own cache, so a row that asks for several figures reuses it.
double RepGeneral::principalAt(int contractId, DateTime date) {
    TPenaltyContractInfo& contract = contracts_.getContract(contractId);
    const DateTime concluded =
        contract.getContractValue(TPenaltyContractInfo::cCONTRACT_DATE).toDateTime().datePart();
    // Before its conclusion a contract owes nothing, so the calculator is not asked about such a
    // day.
    if (date.datePart() < concluded) return 0.0;
    TolvLogic::PercCalc calc(&contract, nullptr);
    return calc.getPrincipal(date, false, true) * 0.01;
}

// A contract concluded on the first day has no principal the day before, so its deposit stands in:
// 1000.00 minus 0 gives 1000.00. For an older contract the first term is 0 and the difference is
// the principal taken with a minus, which is why the absolute value is returned.
double RepGeneral::startPeriodSum() {
    const data::Field& date = rows_.fieldByName(QStringLiteral("CONTRACT_DATE"));
    const double s = !date.isNull() && date.asDateTime().datePart() == begin_
                         ? floatOf(rows_.fieldByName(QStringLiteral("DEPOSIT_SUM")))
                         : 0.0;
    return std::fabs(s - principalAt(contractId(), begin_.addDays(-1)));
}

// A contract sold in the period or put on sale in it shows no principal at the end, whatever the
// calculator would still find; the state is checked first so that the calculation is skipped.
double RepGeneral::endPeriodSum() {
    const int id = contractId();
    const TolvLogic::ContractState state = periodEndState(id);
    return state == TolvLogic::csSALED || state == TolvLogic::csONSALE ? 0.0 : principalAt(id, end_);
}

// Money lent in the period: the deposit, if the contract was concluded within it, plus the
// increases of the loan.
double RepGeneral::creditExp() {
    const data::Field& date = rows_.fieldByName(QStringLiteral("CONTRACT_DATE"));
    const DateTime day = date.isNull() ? DateTime() : date.asDateTime().datePart();
    double s = begin_ <= day && day <= end_ ? floatOf(rows_.fieldByName(QStringLiteral("DEPOSIT_SUM"))) : 0.0;
    // Only negative principal sums are picked, as those are the increases. Dividing by 100.00 and
    // not by 100 keeps the fraction, which an integer division in the database would cut off.
    ufb::AutoQuery q(
        QStringLiteral(
            " select sum(po.op_sum)/100.00 as exp_sum from penalty_operations po     left join "
            "penalty_contracts pc on pc.contract_id = po.deposit_id   where      (po.OP_DATE between "
            ":START_DATE and :END_DATE)      and po.op_sum < 0     and pc.contract_id = :ID"),
        nullptr);
    q->setParam(QStringLiteral("START_DATE"), begin_);
    q->setParam(QStringLiteral("END_DATE"), end_);
    q->setParam(QStringLiteral("ID"), contractId());
    q->open();
    const Variant increases = q.getFields(QStringLiteral("exp_sum"));
    // The increases come as a negative total, so subtracting adds them: a deposit of 1000.00 and a
    // sum of -200.00 give 1200.00. With no increases the sum is null, read as an empty value and
    // counted as 0.
    return s - (increases.isEmpty() ? 0.0 : increases.toDouble());
}

// The state comes from the report's row and the closing day from the contract record. A sale after
// the end of the period is not counted yet and gives 0, as does a contract in any other state.
double RepGeneral::saleSum() {
    const int id = contractId();
    if (intOf(rows_.fieldByName(QStringLiteral("CONTRACT_STATE")).value()) != TolvLogic::csSALED) return 0.0;
    const Variant close = contracts_.getContract(id).getContractValue(TPenaltyContractInfo::cCONTRACT_CLOSE);
    if (close.isEmpty() || close.toDateTime().datePart() > end_) return 0.0;
    return TolvLogic::TSales::getSaleSumById(id) * 0.01;
}

// State of the contract as the period sees it, not as it is today. Being put on sale within the
// period is tested first and wins over a sale in the same period; for endPeriodSum the two lead to
// the same 0.
TolvLogic::ContractState RepGeneral::periodEndState(int contractId) {
    ufb::AutoQuery q(
        QStringLiteral("select * from TOSALE where (TOSALE_DATE between :START_DATE and :END_DATE) "
                       "and CONTRACT_ID = :ID"),
        nullptr);
    q->setParam(QStringLiteral("START_DATE"), begin_);
    q->setParam(QStringLiteral("END_DATE"), end_);
    q->setParam(QStringLiteral("ID"), contractId);
    q->open();
    if (!q->eof()) return TolvLogic::csONSALE;
    const TPenaltyContractInfo& contract = contracts_.getContract(contractId);
    const Variant close = contract.getContractValue(TPenaltyContractInfo::cCONTRACT_CLOSE);
    if (close.isEmpty()) return TolvLogic::csOPENED;
    const DateTime day = close.toDateTime().datePart();
    const bool sold =
        intOf(contract.getContractValue(TPenaltyContractInfo::cCONTRACT_STATE)) == TolvLogic::csSALED;
    // Sold counts only when the closing day lies in the period. A contract sold in April is still
    // csOPENED in a report for March, so its principal remains in the end sum.
    return begin_ <= day && day <= end_ && sold ? TolvLogic::csSALED : TolvLogic::csOPENED;
}

// ---- period interest detail ---------------------------------------------------------------------------

void RepPeriodPercDet::build(std::vector<Row>& rows, int depositTypeId, DateTime begin, DateTime end,
                             int filialId) {
    // The caller's vector is emptied first, so rows of an earlier build never mix with these.
    rows.clear();
    // The directory entry with id 0 is left out, because 0 as a parameter already means all
    // branches.
    std::unique_ptr<fb::Query> branches =
        ownQuery(QStringLiteral("select * from dir_filial where id<>0  and (id=:f or 0=:f)"));
    branches->setParam(QStringLiteral("f"), filialId);
    branches->open();
    std::unique_ptr<fb::Query> q = ownQuery(
        QStringLiteral(" select * from  R_PERIOD_PERC_DET(:startDate, :endDate, :idFilial, :ID_LANG) where "
                       "DEPOSIT_TYPE_ID = :idDepositType or 0=:idDepositType order by OP_DATE"));
    const DateTime first = begin.datePart();
    const DateTime last = end.datePart();
    // The day's money: the parts paid in (a credit a closing counted comes off them), the services, and
    // apart the money closings paid back.
    const char* const keys[] = {"O_BASE_SUM",    "O_SUM",      "O_PENALTY_SUM",
                                "O_STORAGE_SUM", "A_SERV_SUM", "O_MONEY_BACK"};
    // The names differ from those in PENALTY_OPERATIONS: here OP_SUM is the interest and BASE_SUM
    // the principal, while in that table OP_SUM is the principal. Mixing them up would still run
    // and only swap the figures.
    constexpr PartColumns parts{
        .base = "BASE_SUM", .perc = "OP_SUM", .storage = "OP_STORAGE_SUM", .penalty = "OP_PENALTY_SUM"};
    for (; !branches->eof(); branches->next()) {
        // One query serves all branches, so the result of the branch before is closed before new
        // parameters are set.
        q->close();
        q->setParam(QStringLiteral("startDate"), first);
        q->setParam(QStringLiteral("endDate"), last);
        q->setParam(QStringLiteral("idFilial"), branches->fieldByName(QStringLiteral("ID")).asInteger());
        q->setParam(QStringLiteral("ID_LANG"), interfaceLanguage());
        q->setParam(QStringLiteral("idDepositType"), depositTypeId);
        q->open();
        // Walks the calendar and not the result, so each branch gets a row for each day, even one
        // without operations: 3 branches over 31 days make 93 rows.
        for (DateTime d = first; d <= last; d = d.addDays(1)) {
            Row row;
            row[QStringLiteral("OP_DATE")] = d;
            row[QStringLiteral("FILIAL_NAME")] = branches->fieldByName(QStringLiteral("NAME")).value();
            row[QStringLiteral("FILIAL_NUMBER")] = branches->fieldByName(QStringLiteral("NUMBER")).value();
            // The zeros stay on days without operations, so every row has the full set of keys.
            for (const char* key : keys) row[QString::fromLatin1(key)] = 0;
            bool any = false;
            // Summed as whole hundredths and divided once at the end, so many small amounts in a
            // day add up without rounding drift.
            qint64 totals[std::size(keys)] = {};
            // Takes the rows of day d off the cursor and leaves the next day's first row waiting.
            // It relies on the order by OP_DATE and on dates within the period: a row dated before
            // d would never match, and the cursor would stay on it for the rest of the branch.
            while (!q->eof() && q->fieldByName(QStringLiteral("OP_DATE")).asDateTime().datePart() == d) {
                any = true;
                const TolvLogic::OperationMoney money = rowMoney(*q, parts);
                const qint64 services =
                    std::llround(floatOf(q->fieldByName(QStringLiteral("SERVICE_SUM"))) * 100);
                // The order here must be that of keys, since the two are matched by index:
                // principal, interest, penalty, storage, services, money back.
                const qint64 sums[] = {money.paidIn.base,    money.paidIn.perc, money.paidIn.penalty,
                                       money.paidIn.storage, services,          money.moneyBack};
                for (std::size_t i = 0; i < std::size(keys); ++i) totals[i] += sums[i];
                q->next();
            }
            if (any)
                for (std::size_t i = 0; i < std::size(keys); ++i)
                    row[QString::fromLatin1(keys[i])] = totals[i] / 100.0;
            rows.push_back(std::move(row));
        }
    }
}

}  // namespace TolvReports
