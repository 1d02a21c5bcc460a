// The pledged-items workbook read back with openpyxl, under every filter and sort of the main list, and
// the parcel labels read back with poppler.

#include <QJsonArray>
#include <QJsonObject>
#include <map>

#include "PenaltyContracts.h"
#include "Repmgr.h"
#include "dm_Reps.h"
#include "tests/src/reports/ReportRows.h"
#include "tests/support/SpreadsheetCheck.h"

namespace {

using namespace reporttest;

// Every data row (from row 3) of the first sheet of each file: the cells A..R as texts, numbers by repr.
QJsonObject workbookRows(const QStringList& files) {
    // Normalises every cell to text so that rows compare as string lists: an empty cell becomes
    // "", a date its ISO form and a number its repr, as in "5.25". max_col=18 pads each row to
    // column R, so the tests may index any of the 18 cells. The result is keyed by file name,
    // which lets one Python run read many workbooks.
    static const char* script = R"(
import json, sys, datetime, openpyxl
out = {}
for name in sys.argv[1:]:
    ws = openpyxl.load_workbook(name).worksheets[0]
    rows = []
    for row in ws.iter_rows(min_row=3, max_col=18):
        cells = []
        for c in row:
            v = c.value
            if v is None:
                v = ""
            elif isinstance(v, datetime.datetime):
                v = v.strftime("%Y-%m-%d")
            elif isinstance(v, (int, float)):
                v = repr(v)
            cells.append(v)
        rows.append(cells)
    out[name] = rows
print(json.dumps(out))
)";
    QString error;
    const QJsonValue v = tolvtest::openpyxl(QString::fromUtf8(script), files, &error);
    // Does not stop the test; the returned object is then empty, and the callers' checks on the
    // rows fail in turn.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return v.toObject();
}

// The column counts from 0, so 1 is column B, the contract's number.
QString cell(const QJsonValue& row, int column) {
    return row.toArray().at(column).toString();
}

// The contracts are made once and shared by the tests, each of which exercises a different case:
// increases, no increase, no items and no valuation.
class DepositList : public ReportSuite {
protected:
    void SetUp() override {
        ReportSuite::SetUp();
        // The suite's tests share the rows.
        static bool made = false;
        // The base's set-up runs for each test, the inserts below for the first one alone. The ids
        // outlive it because they are static members.
        if (made) return;
        made = true;
        b1 = contracttest::newBranch(81, QStringLiteral("Северный"), false);
        b2 = contracttest::newBranch(82, QStringLiteral("Южный"), false);
        b3 = contracttest::newBranch(83, QStringLiteral("Западный"), false);
        // Amounts are in hundredths and percents likewise: loan 200000 is 2000.00 and perc 1200 is
        // 12.
        k1 = deal({.branch = b1,
                   .date = day(10, 1, 2030),
                   .number = QStringLiteral("DL-1"),
                   .client = QStringLiteral("Залоговый Андрей"),
                   .loan = 200000,
                   .price = 400000,
                   .perc = 1200});
        // The two items are valued at 1000 and 3000, a quarter and three quarters of the
        // contract's 4000, which sets how an increase is split between them.
        item(k1, QStringLiteral("Кольцо"), 100000, 50000, true);
        item(k1, QStringLiteral("Цепь"), 300000, 150000, false);
        // A negative amount raises the loan, here by 400.00.
        pay(k1, day(15, 1, 2030), -40000);
        sql(QStringLiteral("update PENALTY_CONTRACTS set NOTE = 'примечание', CONTRACT_CLOSE = '2030-02-01', "
                           "CONTRACT_STATE = 1 where CONTRACT_ID = %1")
                .arg(k1));
        // Has no operation on the loan, so its item is exported with its own 300.00.
        k2 = deal({.branch = b2,
                   .date = day(11, 1, 2030),
                   .number = QStringLiteral("DL-2"),
                   .client = QStringLiteral("Борисов Залоговый"),
                   .loan = 30000,
                   .price = 50000,
                   .perc = 1300});
        item(k2, QStringLiteral("Телефон"), 50000, 30000, false);
        // Gives the filter by application a contract to find.
        sql(QStringLiteral(
                "insert into ZAYAVLENIYA (CONTRACT_ID, DATE_CUR, DATE_TO) values (%1, '2030-01-12', "
                "'2030-03-01')")
                .arg(k2));
        // A state named in Ukrainian only.
        sql(QStringLiteral("insert into CONTRACT_STATES (STATE_ID) values (7)"));
        sql(
            QStringLiteral("insert into CONTRACT_STATES_LANGS (ID_REC, ID_LANG, STATE_NAME) values (7, 2, "
                           "'Особливий')"));
        // A contract without items must still take one row, with the item's cells left blank.
        k3 = deal({.branch = b3,
                   .date = day(12, 1, 2030),
                   .number = QStringLiteral("DL-3"),
                   .client = QStringLiteral("Вадим"),
                   .loan = 70000,
                   .price = 90000,
                   .perc = 1400,
                   .state = 7});
        // The exported row shows this imported name in place of the local client 'Вадим'.
        imported(k3, QStringLiteral("Імпортований Клієнт"));
        // No valuation: the item's share of the increase is undefined and the item keeps its own loan.
        k4 = deal({.branch = b3,
                   .date = day(13, 1, 2030),
                   .number = QStringLiteral("DL-4"),
                   .client = QStringLiteral("Глеб"),
                   .loan = 10000,
                   .price = 0,
                   .perc = 1000});
        item(k4, QStringLiteral("Часы"), 20000, 10000, false);
        // The 50.00 increase must not reach the item: the workbook shows 100 for it and not 150.
        pay(k4, day(14, 1, 2030), -5000);
    }
    void TearDown() override {
        // The rows are the suite's: a test that gives one a type or a place of storage takes it back.
        sql(QStringLiteral("update PENALTY_DEPOSITS set DEPOSIT_TYPE = null, DEPOSIT_PLACE = 0 "
                           "where CONTRACT_ID in (%1, %2, %3, %4)")
                .arg(k1)
                .arg(k2)
                .arg(k3)
                .arg(k4));
        // The base is torn down last, in the reverse of SetUp, so the update above still runs with
        // the suite in place.
        ReportSuite::TearDown();
    }

    // Price and credit are in hundredths. A gold item gets a second row under the same id, whose
    // gem weight 0.5, weight 5.25 and hallmark 585 are expected in columns J, K and L.
    void item(int contract, const QString& name, int price, int credit, bool gold) {
        const int id = udb::genId(QStringLiteral("GEN_SUBJECTS_ID"));
        sql(QStringLiteral(
                "insert into SUBJECTS (ID, ID_CONTRACT, NAME, ITEMS_COUNT, PRICE, DEPOSIT_SUM) values "
                "(%1, %2, %3, 1, %4, %5)")
                .arg(id)
                .arg(contract)
                .arg(lit(name))
                .arg(price)
                .arg(credit));
        if (gold)
            sql(QStringLiteral(
                    "insert into SUBJECTS_GOLD (ID, PROB_NAME, WEIGHT, WEIGHT_GEM) values (%1, '585', "
                    "5.25, 0.5)")
                    .arg(id));
    }

    // Exports with the list's condition and order and keeps the file under a name of its own.
    QString exportAs(const QString& condition, int n) {
        TolvReports::TDMReps module;
        const QString made = module.exportDepositList(condition);
        // The export must also have been opened for the user, as the latest launch. With no
        // launch, value(-1) gives an empty string and the check fails without an invalid access.
        EXPECT_EQ(launches.opened.value(launches.opened.size() - 1), made);
        const QString kept = QFileInfo(made).dir().filePath(QStringLiteral("export_%1.xlsx").arg(n));
        // QFile::rename does not overwrite, so a file left under this name by an earlier export
        // has to go first.
        QFile::remove(kept);
        EXPECT_TRUE(QFile::rename(made, kept)) << made.toStdString();
        return kept;
    }

    // Static because GoogleTest creates a new fixture object per test, while SetUp fills these
    // just once.
    static inline int b1 = 0, b2 = 0, b3 = 0, k1 = 0, k2 = 0, k3 = 0, k4 = 0;
};

TEST_F(DepositList, WritesTheItemsWithTheirSharesOfTheIncreases) {
    TolvLogic::TPenaltyContracts list(nullptr, true);
    list.addFilter(QStringLiteral("C.FILIAL_ID in (%1, %2, %3)").arg(b1).arg(b2).arg(b3));
    // Sorting by number fixes the order DL-1 to DL-4, on which the expected table relies.
    list.sortBy(QStringLiteral("CONTRACT_NUM"), QString());
    // The text carries both the condition and the order, so the list itself need not be opened.
    const QString file = exportAs(list.getFilterText(), 0);
    const QJsonArray rows = workbookRows({file}).value(file).toArray();
    // Two items of DL-1 and one row for each of the other three contracts. Fatal, because the loop
    // below indexes five rows.
    ASSERT_EQ(rows.size(), 5);
    struct Expected {
        const char* name;
        QStringList cells;  // A..R
    };
    // Column G is the item's own loan plus its share of the increases by valuation. The ring has
    // 500 + 400 * 1000 / 4000 = 600 and the chain 1500 + 400 * 3000 / 4000 = 1800. Columns F and G
    // are in currency units, H in percent.
    const Expected expected[] = {
        {"first item",
         {"81", "DL-1", "2030-01-10", "", "Кольцо", "1000", "600", "12", "30", "0.5", "5.25", "585",
          "Залоговый Андрей", "", "Закрыт", "примечание", "2030-02-01", ""}},
        {"second item",
         {"81", "DL-1", "2030-01-10", "", "Цепь", "3000", "1800", "12", "30", "", "", "", "Залоговый Андрей",
          "", "Закрыт", "примечание", "2030-02-01", ""}},
        {"no increase",
         {"82", "DL-2", "2030-01-11", "", "Телефон", "500", "300", "13", "30", "", "", "",
          "Борисов Залоговый", "", "Открыт", "", "", ""}},
        {"no items, state named in the other language",
         {"83", "DL-3", "2030-01-12", "", "", "", "", "14", "30", "", "", "", "Імпортований Клієнт",
          "Імпортований агент", "", "", "", ""}},
        {"no valuation",
         {"83", "DL-4", "2030-01-13", "", "Часы", "200", "100", "10", "30", "", "", "", "Глеб", "", "Открыт",
          "", "", ""}},
    };
    // The agent's name comes from the database, so it is read from there and put into column N of
    // the expected rows.
    const QString agent =
        udb::getField(nullptr, QStringLiteral("select AGENT_NAME as V from AGENTS where AGENT_ID = 1"),
                      QStringLiteral("V"), core::Variant(), QString())
            .toText();
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(expected[r].name);
        QStringList want = expected[r].cells;
        // Row 3 is the imported contract, which keeps the imported agent of the table.
        if (r != 3) want[13] = agent;
        QStringList got;
        for (const QJsonValue& v : rows.at(r).toArray()) got << v.toString();
        // The state names are the directory's own.
        if (r != 3) {
            EXPECT_FALSE(got[14].isEmpty());
            // Copies the actual state into the expected row, so that for these rows the state is
            // checked for presence alone. Row 3 keeps its empty state, as state 7 has no name in
            // the report's language.
            want[14] = got[14];
        }
        EXPECT_EQ(got, want);
    }
}

// Compares the workbook with what the main list itself shows. Each filter and each sortable column
// gives one run: the list is opened and its contracts are noted, then the same condition text is
// exported, and all the workbooks are read back together at the end.
TEST_F(DepositList, FollowsEveryFilterAndSortOfTheMainList) {
    const int type = udb::getField(nullptr, QStringLiteral("select min(ID) as V from DEPOSIT_TYPES"),
                                   QStringLiteral("V"), core::Variant(0), QString())
                         .toInt();
    // The shared contracts have neither a type nor a place of storage, so both are set here to
    // give those filters something to find; TearDown takes them back.
    sql(QStringLiteral("update PENALTY_DEPOSITS set DEPOSIT_TYPE = %1 where CONTRACT_ID = %2")
            .arg(type)
            .arg(k2));
    sql(QStringLiteral("insert into PLACES (PLACE_NAME) values ('Сейф')"));
    // The highest id is that of the place just inserted.
    const int place = udb::getField(nullptr, QStringLiteral("select max(PLACE_ID) as V from PLACES"),
                                    QStringLiteral("V"), core::Variant(0), QString())
                          .toInt();
    sql(QStringLiteral("update PENALTY_DEPOSITS set DEPOSIT_PLACE = %1 where CONTRACT_ID = %2")
            .arg(place)
            .arg(k1));
    const QString agent =
        udb::getField(nullptr, QStringLiteral("select AGENT_NAME as V from AGENTS where AGENT_ID = 1"),
                      QStringLiteral("V"), core::Variant(), QString())
            .toText();
    using List = TolvLogic::TPenaltyContracts;
    // Each function narrows a list already limited to the test's branches. Every entry must leave
    // at least one contract, which is checked further down.
    const std::vector<std::pair<const char*, std::function<void(List&)>>> filters = {
        {"none", [](List&) {}},
        {"by id", [this](List& l) { l.filterById(k1); }},
        {"by number", [](List& l) { l.filterByNumber(QStringLiteral("DL-")); }},
        {"by client", [](List& l) { l.filterByClientName(QStringLiteral("залогов")); }},
        {"by agent", [agent](List& l) { l.filterByAgentName(agent.left(3)); }},
        {"by date", [](List& l) { l.filterByDate(day(11, 1, 2030)); }},
        {"by state", [](List& l) { l.filterByState(0); }},
        {"by branch", [this](List& l) { l.filterByFilial(b2); }},
        {"by type", [type](List& l) { l.filterByDepositType(type); }},
        {"by place", [place](List& l) { l.filterByPlace(place); }},
        {"not archived", [](List& l) { l.filterNotArchived(); }},
        {"with application", [](List& l) { l.filterWithApplication(); }},
        {"for export", [this](List& l) { l.filterForExport(b1, day(1, 1, 2000), day(1, 1, 2100)); }},
    };
    struct Run {
        std::string name;
        QString file;
        std::vector<int> ids;          // the main list's contracts in its order
        std::vector<QString> keys;     // their sort values, in that order
        std::map<QString, int> byNum;  // contract number to id
        std::map<int, QString> keyOf;
        QString sortField;
    };
    std::vector<Run> runs;
    // Notes what the open list holds before exporting, so that the list's own order becomes the
    // expectation for the workbook.
    auto record = [&](const std::string& name, List& list, const QString& sortField) {
        Run run{name, {}, {}, {}, {}, {}, sortField};
        list.open();
        data::Dataset& ds = *list.getDataSet();
        for (ds.first(); !ds.eof(); ds.next()) {
            const int id = ds.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger();
            // Without a sort field the key is made of the run's number and the contract's id; such
            // runs are compared by id, not by key.
            const QString key = sortField.isEmpty()
                                    ? QString::number(runs.size()) + u'#' + QString::number(id)
                                    : ds.fieldByName(sortField).asString();
            run.ids.push_back(id);
            run.keys.push_back(key);
            // The workbook has no contract id, so its rows are led back to one by number. This
            // needs the numbers to be unique among the test's contracts, as DL-1 to DL-4 are.
            run.byNum[ds.fieldByName(QStringLiteral("CONTRACT_NUM")).asString()] = id;
            run.keyOf[id] = key;
        }
        list.close();
        // Numbers the files from 1 by the count of runs so far, so no export replaces the file of
        // an earlier run.
        run.file = exportAs(list.getFilterText(), static_cast<int>(runs.size()) + 1);
        runs.push_back(std::move(run));
    };
    // Other tests leave contracts in the same database; this condition keeps them out of each run.
    const QString mine = QStringLiteral("C.FILIAL_ID in (%1, %2, %3)").arg(b1).arg(b2).arg(b3);
    for (const auto& [name, apply] : filters) {
        List list(nullptr, true);
        list.addFilter(mine);
        apply(list);
        record(name, list, QString());
    }
    // Serves just to read the columns and the marker of those that cannot be sorted; it is not
    // opened.
    List probe(nullptr, true);
    for (const grid::Column& column : probe.columns()) {
        if (column.sortExpression == probe.noSortMarker) continue;
        List list(nullptr, true);
        list.addFilter(mine);
        list.sortBy(column.fieldName, column.sortExpression);
        // The value the statement sorts on: the local names, not the imported ones the list shows.
        const QString key =
            column.sortExpression == QStringLiteral("CL.CLIENT_NAME") ? QStringLiteral("CLIENT_NAME1")
            : column.sortExpression == QStringLiteral("A.AGENT_NAME") ? QStringLiteral("AGENT_NAME1")
                                                                      : column.fieldName;
        record("sorted by " + column.fieldName.toStdString(), list, key);
    }
    QStringList files;
    for (const Run& run : runs) files << run.file;
    // One call for all the files, so Python is started once and not once per run.
    const QJsonObject books = workbookRows(files);
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        // Two empty results would agree without proving anything.
        ASSERT_FALSE(run.ids.empty());
        std::vector<int> exported;
        for (const QJsonValue& row : books.value(run.file).toArray()) {
            const auto found = run.byNum.find(cell(row, 1));
            ASSERT_NE(found, run.byNum.end()) << cell(row, 1).toStdString();
            // Several rows of one contract in succession count once, so the two items of DL-1 give
            // one entry. If they were separated, the contract would appear twice and the
            // comparison would fail.
            if (exported.empty() || exported.back() != found->second) exported.push_back(found->second);
        }
        if (run.sortField.isEmpty()) {
            // Without a chosen sort the contracts must come in exactly the list's order.
            EXPECT_EQ(exported, run.ids);
        } else {
            // Ties may come in either order: the sort values must follow the list's.
            std::vector<QString> keys;
            for (int id : exported) keys.push_back(run.keyOf.at(id));
            // DL-3 and DL-4 share branch 83, so sorted by branch either may come first while the
            // sequence of keys stays the same.
            EXPECT_EQ(keys, run.keys);
            // Equal keys alone would not tell one contract of a tie from another, so the sets of
            // ids are compared as well.
            EXPECT_EQ(std::set<int>(exported.begin(), exported.end()),
                      std::set<int>(run.ids.begin(), run.ids.end()));
        }
    }
}

TEST_F(DepositList, RefusesATemplateWithoutItsDataLabel) {
    const QString path = TolvReports::reportTemplatePath(QStringLiteral("depositList.xlsx"));
    // QFile::copy does not overwrite an existing file, so the template is removed before another
    // workbook takes its name.
    QFile::remove(path);
    // A workbook of the program's own without the label.
    QFile::copy(QStringLiteral(TOLV_REPORT_TEMPLATES "/contractList.xlsx"), path);
    TolvReports::TDMReps module;
    try {
        module.exportDepositList(QString());
        // FAIL returns from the test and throws nothing, so the catch below sees exceptions of the
        // export alone.
        FAIL() << "no refusal";
    } catch (const core::Exception& e) {
        // The message has to name the missing label, which tells the user what to add to the
        // template.
        EXPECT_TRUE(e.message().contains(QStringLiteral("'DATA'"))) << e.message().toStdString();
    }
    // The refusal comes before any file is opened for the user.
    EXPECT_TRUE(launches.opened.isEmpty());
}

// ---- parcel labels ----------------------------------------------------------------------------------

class ParcelLabels : public ReportSuite {
protected:
    // Runs in the caller's transaction, so the same helper makes both saved and pending parcels.
    // The date is expected on the labels as 03.04.2031.
    int parcel(fb::Transaction* t, const QString& number) {
        const int id = udb::genId(QStringLiteral("GEN_PARCEL_ID"));
        udb::execSql(
            QStringLiteral("insert into PARCEL (ID, NUM_PARCEL, DATE_PARCEL) values (%1, %2, '2031-04-03')")
                .arg(id)
                .arg(lit(number)),
            t);
        return id;
    }
    // The gem weight is fixed at 0.25 and is added to the item's weight on the label, so a weight
    // of 10.5 is looked for as 10.75.
    int label(fb::Transaction* t, int parcelId, int contract, int quantity, double weight) {
        const int id = udb::genId(QStringLiteral("GEN_ACT_SUBJ_ID"));
        udb::execSql(
            QStringLiteral("insert into PARSEL_SUBJ_GOLD (ID, ID_PARCEL, ID_CONTRACT, QUANTITY, WEIGHT, "
                           "WEIGHT_GEM) values (%1, %2, %3, %4, %5, 0.25)")
                .arg(id)
                .arg(parcelId)
                .arg(contract)
                .arg(quantity)
                .arg(weight),
            t);
        return id;
    }
};

TEST_F(ParcelLabels, PrintsTheChosenItemsAsTheCallerSeesThem) {
    sql(QStringLiteral("insert into ZVIT_COMPANY (ID, FULL_NM) values (1, 'ООО Надёжный ломбард')"));
    const int branch = contracttest::newBranch(91, QStringLiteral("Посылочный"), false);
    const int c1 = deal({.branch = branch, .date = day(1, 3, 2031), .number = QStringLiteral("ЯР-1")});
    const int c2 = deal({.branch = branch, .date = day(2, 3, 2031), .number = QStringLiteral("ЯР-2")});
    const int c3 = deal({.branch = branch, .date = day(3, 3, 2031), .number = QStringLiteral("ЯР-3")});
    const int p = parcel(nullptr, QStringLiteral("П-1"));
    const int i1 = label(nullptr, p, c1, 2, 10.5);
    // The id is not kept: this is the item that the run with chosen items must leave out.
    label(nullptr, p, c2, 1, 3.0);
    const int i3 = label(nullptr, p, c3, 4, 7.75);

    // A parcel made in this transaction stays invisible to others until a commit, so its labels
    // can be printed only if the module reads through the transaction it is handed.
    fb::Transaction pending(&testDb().db());
    pending.start();
    const int unsaved = parcel(&pending, QStringLiteral("П-2"));
    label(&pending, unsaved, c2, 5, 1.0);

    // An empty list of ids stands for every item of the parcel. The weights shown are sums: 3.0 +
    // 0.25 gives 3.25 and 7.75 + 0.25 gives 8.00, with two decimals.
    const struct {
        const char* name;
        int parcel;
        fb::Transaction* transaction;
        std::vector<int> ids;
        QStringList shown;
        QStringList absent;
    } cases[] = {
        {"every item", p, select().get(), {}, {"ЯР-1", "ЯР-2", "ЯР-3", "10.75", "3.25", "8.00"}, {}},
        {"chosen items", p, select().get(), {i1, i3}, {"ЯР-1", "ЯР-3", "10.75"}, {"ЯР-2"}},
        {"uncommitted parcel", unsaved, &pending, {}, {"ЯР-2", "1.25"}, {"ЯР-1", "ЯР-3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TolvReports::TDMReps module;
        ASSERT_TRUE(module.printParcelLabels(c.parcel, c.transaction, c.ids));
        // Reads the text of the PDF launched last, the one this case has just made.
        const QString text = preporttest::pdfText(launches.lastPdf());
        EXPECT_TRUE(text.contains(QStringLiteral("ООО Надёжный ломбард"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("03.04.2031")));
        for (const QString& s : c.shown) EXPECT_TRUE(text.contains(s)) << s.toStdString();
        // The absent numbers show that the choice of ids and of the parcel really limits the
        // labels.
        for (const QString& s : c.absent) EXPECT_FALSE(text.contains(s)) << s.toStdString();
    }
    // Discards the parcel 'П-2' and its item, so nothing of them reaches other tests.
    pending.rollback();
}

}  // namespace
