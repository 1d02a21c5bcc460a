/*
 * Drives the report engine from template to finished PDF and judges it by the text that poppler's
 * tools read back, or by the message of the error it raises. The BookReport fixture builds a
 * database, two in-memory tables and a query, wires them to one report and records what its
 * handlers answered, so its tests can recompute the expected rows and totals themselves. The other
 * tests do without a database: they write small templates into a temporary folder or answer a
 * dataset through events. The usual order is to load a template, set variables and bind data,
 * prepare, and then count pages or save, because variables exist only once a template has declared
 * them and saving needs prepared pages.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "platform/data/MemTable.h"
#include "platform/fb/Database.h"
#include "platform/fb/Query.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/preport/Report.h"
#include "tests/platform/preport/PdfText.h"

namespace {

using namespace preporttest;
using core::Variant;

// The macro has to expand to a string literal, since it is joined to the slash at compile time.
// The name is read as Latin-1, which is enough for the plain names used here.
QString fixture(const char* name) {
    return QStringLiteral(TOLV_PREPORT_FIXTURES "/") + QLatin1String(name);
}

// Formats the absolute value first and puts the minus in front at the end, so the sign is never
// counted as a digit when the thousands are grouped.
QString money(double v) {
    // The expected text, built apart from the engine's own routine.
    QString s = QString::number(std::abs(v), 'f', 2);
    // Walks left from the decimal point in steps of three. For "1234567.89" the point is at 7, so
    // spaces go in at 4 and then 1, giving "1 234 567.89". The test is i > 0, not i >= 0, so
    // "123.45" gets no leading space.
    for (qsizetype i = s.indexOf(u'.') - 3; i > 0; i -= 3) s.insert(i, u' ');
    return (v < 0 ? QStringLiteral("-") : QString()) + s;
}

// What a contract is expected to print. The same values fill the in-memory table, but the tests
// read them from here, so a value the engine or the table changed would show up as a difference.
struct Contract {
    int filial;
    QString kind;
    QString num;
    QString client;
    double amount;
};

// The book of contracts: an in-memory master whose after-scroll refills the operations, a query of
// payments reopened for each master row, and a handler that gives each row a new bonus.
class BookReport : public ::testing::Test {
protected:
    // Builds the data in the order it depends on: the database and its payments, the contracts,
    // the operations that follow them, then the query and the report that uses them all. The tests
    // recompute payments and operations from the contract's number, so a formula changed here has
    // to change there too.
    void SetUp() override {
        db_ = std::make_unique<fb::Database>(dir_.filePath(QStringLiteral("book.fdb")));
        db_->setForcedWrites(false);  // thrown away after the test
        db_->create();
        exec(QStringLiteral("create table PAYS (NUM varchar(20), PAY_DATE date, PAY_SUM numeric(15,2))"));
        for (int i = 1; i <= kContracts; ++i) {
            const QString num = QStringLiteral("N-%1").arg(i, 3, 10, QLatin1Char('0'));
            // The rows come out already ordered by branch and, within it, by kind, which keeps
            // each group in one run. Contract 17 is in branch 1 + 16 / 10 = 2, has kind B because
            // 16 % 10 = 6, and its amount is 1000 + 17 * 123.45 = 3098.65.
            contracts_.push_back({1 + (i - 1) / 10,
                                  (i - 1) % 10 < 6 ? QStringLiteral("A") : QStringLiteral("B"), num,
                                  QStringLiteral("Клиент Ёжиков %1").arg(i), 1000 + i * 123.45});
            // Each fourth contract gets one payment, the others none, so both a filled and an
            // empty detail are printed. Contract 4 is paid 42 on 5 May; contract 28 wraps round to
            // 1 May.
            if (i % 4 == 0)
                exec(QStringLiteral("insert into PAYS values ('%1', '2009-05-%2', %3)")
                         .arg(num)
                         .arg(i % 28 + 1)
                         .arg(i * 10.5));
        }
        // The fields are declared before the table is opened and rows are appended.
        contracts.addField(QStringLiteral("FILIAL_NUMBER"), data::DataType::Integer);
        contracts.addField(QStringLiteral("FILIAL_NAME"), data::DataType::String, 40);
        contracts.addField(QStringLiteral("KIND"), data::DataType::String, 4);
        contracts.addField(QStringLiteral("NUM"), data::DataType::String, 20);
        contracts.addField(QStringLiteral("CLIENT"), data::DataType::String, 80);
        contracts.addField(QStringLiteral("AMOUNT"), data::DataType::Float);
        contracts.addField(QStringLiteral("NOTE"), data::DataType::Memo);
        contracts.open();
        // The empty entry at index 0 lets the branch number, which starts at 1, serve as the
        // index.
        const QString names[] = {QString(), QStringLiteral("Центральный"), QStringLiteral("Північний"),
                                 QStringLiteral("Южный")};
        for (const Contract& c : contracts_) {
            contracts.append();
            contracts[QStringLiteral("FILIAL_NUMBER")].setValue(c.filial);
            contracts[QStringLiteral("FILIAL_NAME")].setValue(names[c.filial]);
            contracts[QStringLiteral("KIND")].setValue(c.kind);
            contracts[QStringLiteral("NUM")].setValue(c.num);
            contracts[QStringLiteral("CLIENT")].setValue(c.client);
            contracts[QStringLiteral("AMOUNT")].setValue(c.amount);
            contracts[QStringLiteral("NOTE")].setValue(QStringLiteral("примечание ") + c.num);
            contracts.post();
        }
        ops.addField(QStringLiteral("OP_NAME"), data::DataType::String, 40);
        ops.addField(QStringLiteral("OP_SUM"), data::DataType::Float);
        ops.open();
        // Set only after the contracts have been filled, so the loop above runs without it. From
        // here on, moving to a contract rebuilds ops, and emptying the table first keeps the
        // previous contract's operations from printing under this one.
        contracts.afterScroll = [this](data::Dataset& d) {
            ops.emptyTable();
            const QString num = d[QStringLiteral("NUM")].asString();
            // The last three digits of the number modulo 3 give the count of operations: N-004 has
            // one, N-005 has two (100 and 200), and N-006 has none.
            for (int k = 1; k <= num.right(3).toInt() % 3; ++k) {
                ops.append();
                ops[QStringLiteral("OP_NAME")].setValue(QStringLiteral("Выдача %1/%2").arg(num).arg(k));
                ops[QStringLiteral("OP_SUM")].setValue(k * 100.0);
                ops.post();
            }
        };
        // Created after the payments were inserted and committed by exec, each in a transaction of
        // its own. The query reads through this one for the rest of the test.
        transaction_ = std::make_unique<fb::Transaction>(db_.get());
        pays = std::make_unique<fb::Query>(transaction_.get());
        pays->setSql(QStringLiteral("select NUM, PAY_DATE, PAY_SUM from PAYS where NUM = :NUM"));

        report.setName(QStringLiteral("book"));
        // Loading comes before setVariable, which raises an error for a name that no loaded
        // template declares.
        report.loadTemplate(fixture("book.prt"));
        report.setVariable(QStringLiteral("StartDate"), core::DateTime::encode(2009, 5, 1));
        report.bindDataset(QStringLiteral("contracts"), contracts);
        report.bindDataset(QStringLiteral("ops"), ops);
        report.bindDataset(QStringLiteral("pays"), *pays);
        // Called with the name of a detail whenever the master row changes. Only the query needs
        // work here, because ops has been refilled by the after-scroll handler. The old result is
        // closed before the parameter changes; the handler itself does not open the query again.
        report.onMasterRowChanged = [this](const QString& detail) {
            if (detail != u"pays") return;
            pays->close();
            pays->setParam(QStringLiteral("NUM"), contracts[QStringLiteral("NUM")].asString());
        };
        // Answers Bonus and returns false for other names, which tells the engine that the name
        // stays unresolved. The value grows with each call, so an extra evaluation, or a total
        // added up from another pass than the printed one, gives a different number.
        report.onUnknownVariable = [this](const QString& name, Variant& value) {
            if (name != u"Bonus") return false;
            ++bonusCalls;
            value = 0.37 * bonusCalls;
            // Keyed by the master's current row and overwritten on the next pass. With 30
            // contracts the first one gets 0.37 in pass one and 31 * 0.37 = 11.47 in pass two, and
            // the latter is what the PDF must show.
            bonus[contracts[QStringLiteral("NUM")].asString()] = 0.37 * bonusCalls;
            return true;
        };
    }

    // Runs one statement in its own transaction and commits it, so the result is there for the
    // transaction the query uses later. If the statement raises, the commit is not reached.
    void exec(const QString& sql) {
        fb::Transaction t(db_.get());
        fb::Statement s(&t);
        s.setSql(sql);
        s.execute();
        t.commit();
    }

    // Prepares the report and writes it to the same book.pdf each time. A test that calls this
    // twice has to read the first PDF before the second call replaces it.
    QString prepareAndSave() {
        EXPECT_TRUE(report.prepare());
        const QString path = dir_.filePath(QStringLiteral("book.pdf"));
        report.savePdf(path);
        // Set PREPORT_KEEP to a file path to look at the result after the temporary folder is
        // gone. QFile::copy does not overwrite, so an existing file at that path stays as it is.
        if (qEnvironmentVariableIsSet("PREPORT_KEEP"))
            QFile::copy(path, qEnvironmentVariable("PREPORT_KEEP"));
        return path;
    }

    // Three branches of ten. Going above 30 would give a branch 4, which lies past the end of the
    // names array in SetUp, and the tests' page count and branch loops expect these three branches
    // as well.
    static constexpr int kContracts = 30;
    // The order of these members matters because they are destroyed from the last to the first:
    // the report goes before the datasets bound to it, the query before its transaction, the
    // transaction before the database, and the folder with the database file goes last.
    QTemporaryDir dir_;
    std::unique_ptr<fb::Database> db_;
    std::unique_ptr<fb::Transaction> transaction_;
    // The expected values, not to be confused with contracts below, which is the dataset the
    // report reads.
    std::vector<Contract> contracts_;
    data::MemTable contracts;
    data::MemTable ops;
    std::unique_ptr<fb::Query> pays;
    preport::Report report;
    // Counts over both passes and is not reset between preparations, so a test that prepares again
    // continues from the earlier count.
    int bonusCalls = 0;
    std::map<QString, double> bonus;  // the value the last pass printed for each contract
};

// Recomputes the rows, group sums and details from contracts_ and bonus, then finds each in the
// text of the PDF and checks its value as well as its place.
TEST_F(BookReport, PrintsEveryPartOnThreeLandscapePages) {
    const QString pdf = prepareAndSave();
    // Asserted rather than expected, since the page loop below relies on there being three pages.
    ASSERT_EQ(report.pageCount(), 3);
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("3"));
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Title")), QStringLiteral("Книга договоров"));
    const QSizeF size = pdfPageSize(pdf);
    // 297 mm * 72 / 25.4 = 841.89 points, with the long side as the width.
    EXPECT_NEAR(size.width(), 841.89, 0.5);  // A4 turned
    EXPECT_NEAR(size.height(), 595.28, 0.5);

    const QString text = pdfText(pdf);
    EXPECT_EQ(occurrences(text, QStringLiteral("Книга договоров с 01.05.2009")), 1) << qPrintable(text);
    // The mode variable is not touched in this test, so the title must be the plain one without
    // any setting.
    EXPECT_EQ(occurrences(text, QStringLiteral("особый вид")), 0);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const QString pageText = pdfText(pdf, page);
        EXPECT_EQ(occurrences(pageText, QStringLiteral("Примечание")), 1);  // the heads on every page
        // Even page 1 has to name the total of 3, a number that is settled only when the last page
        // has been laid out.
        EXPECT_EQ(occurrences(pageText, QStringLiteral("Стр.%1 из 3").arg(page)), 1);
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Филиал № 1 - Центральный")));
    EXPECT_TRUE(text.contains(QStringLiteral("Филиал № 2 - Північний")));

    // Every row, with its bonus as the handler gave it in the last pass.
    EXPECT_EQ(bonusCalls, 2 * kContracts);  // once per row in each of the two passes
    for (const Contract& c : contracts_) {
        SCOPED_TRACE(c.num.toStdString());
        // The number followed by two spaces marks the contract's own table row; in the text of an
        // operation a slash follows it instead. The group inside kMoney does not capture, so
        // captures 1 and 2 are the amount and the bonus.
        const auto m =
            QRegularExpression(QRegularExpression::escape(c.num + QStringLiteral("  ")) +
                               QStringLiteral("\\s*") + QRegularExpression::escape(c.client) +
                               QStringLiteral("\\s+(") + kMoney + QStringLiteral(")\\s+(") + kMoney + u')')
                .match(text);
        ASSERT_TRUE(m.hasMatch());
        EXPECT_EQ(m.captured(1), money(c.amount));
        EXPECT_EQ(m.captured(2), money(bonus[c.num]));
    }

    // Group sums per branch and per kind within it, the branch footer after the branch's last row.
    double all = 0, allBonus = 0;
    // Adds up the unrounded values and rounds only when they are turned into text. For branch 1
    // the amounts come to 10 * 1000 + 55 * 123.45 = 16789.75, made up of 8592.45 for kind A and
    // 8197.30 for kind B.
    for (int f = 1; f <= 3; ++f) {
        SCOPED_TRACE(f);
        double sum = 0, sumBonus = 0;
        std::map<QString, double> kinds;
        QString last;
        for (const Contract& c : contracts_) {
            if (c.filial != f) continue;
            sum += c.amount;
            sumBonus += bonus[c.num];
            kinds[c.kind] += c.amount;
            last = c.num;
        }
        all += sum;
        allBonus += sumBonus;
        // The marker %2 stands twice in the pattern and both are replaced by the money pattern,
        // giving one capture for the amount and one for the bonus.
        const auto m =
            QRegularExpression(QStringLiteral("Итого по филиалу %1:\\s+(%2)\\s+(%2)").arg(f).arg(kMoney))
                .match(text);
        ASSERT_TRUE(m.hasMatch());
        EXPECT_EQ(m.captured(1), money(sum));
        EXPECT_EQ(m.captured(2), money(sumBonus));
        EXPECT_GT(m.capturedStart(), text.indexOf(last));
        // The third branch has no heading after it to compare with.
        if (f < 3) {
            EXPECT_LT(m.capturedStart(), text.indexOf(QStringLiteral("Филиал № %1").arg(f + 1)));
        }
        // The label of a kind's total is the same in each branch, so the search starts at this
        // branch's heading. Searching from the top would find branch 1's totals again for branches
        // 2 and 3.
        const qsizetype from = text.indexOf(QStringLiteral("Филиал № %1").arg(f));
        for (const auto& [kind, kindSum] : kinds) {
            const auto k = QRegularExpression(QStringLiteral("Итого вид %1:\\s+(%2)").arg(kind, kMoney))
                               .match(text, from);
            ASSERT_TRUE(k.hasMatch()) << kind.toStdString();
            EXPECT_EQ(k.captured(1), money(kindSum));
        }
    }
    // The colon directly after the word keeps the branch and kind totals from matching, as they
    // have more words before theirs. The amounts add up to 30 * 1000 + 465 * 123.45 = 87404.25.
    const auto total = QRegularExpression(QStringLiteral("Итого:\\s+(%1)\\s+(%1)").arg(kMoney)).match(text);
    ASSERT_TRUE(total.hasMatch());
    EXPECT_EQ(total.captured(1), money(all));
    EXPECT_EQ(total.captured(2), money(allBonus));
    EXPECT_TRUE(text.contains(QStringLiteral("Бухгалтер ________________")));

    // Operations under their own contract (refilled by the master's after-scroll), payments from the
    // query reopened for each row.
    for (size_t i = 0; i < contracts_.size(); ++i) {
        const Contract& c = contracts_[i];
        SCOPED_TRACE(c.num.toStdString());
        // The stretch of text from this row to the next is where the contract's details must
        // stand. The last contract has no next row, so its stretch runs to the end of the text.
        const qsizetype row = text.indexOf(c.num + QStringLiteral("  "));
        const qsizetype nextRow = i + 1 < contracts_.size()
                                      ? text.indexOf(contracts_[i + 1].num + QStringLiteral("  "))
                                      : text.size();
        // The index counts from 0, while the formulas in SetUp count from 1.
        const int i1 = static_cast<int>(i + 1);
        for (int k = 1; k <= 2; ++k) {
            const QString op = QStringLiteral("Выдача %1/%2").arg(c.num).arg(k);
            // Tries both possible operations for each contract, so one that should be missing is
            // checked too. Contract 4 must show only the first, contract 5 both and contract 6
            // neither; leftovers from the row before would be caught here.
            EXPECT_EQ(occurrences(text, op), k <= i1 % 3 ? 1 : 0);
            if (k <= i1 % 3) {
                EXPECT_GT(text.indexOf(op), row);
                EXPECT_LT(text.indexOf(op), nextRow);
            }
        }
        const auto pay =
            QRegularExpression(
                QStringLiteral("опл\\.\\s+(\\S+) %1\\s+(%2)").arg(QRegularExpression::escape(c.num), kMoney))
                .match(text);
        // A match is required for each fourth contract and forbidden for the others, which would
        // fail if the query kept an earlier contract's result.
        EXPECT_EQ(pay.hasMatch(), i1 % 4 == 0);
        if (pay.hasMatch()) {
            // Contract 28 gives 28 % 28 + 1 = 1, padded to "01.05.2009", and its sum is 28 * 10.5
            // = 294.00.
            EXPECT_EQ(pay.captured(1),
                      QStringLiteral("%1.05.2009").arg(i1 % 28 + 1, 2, 10, QLatin1Char('0')));
            EXPECT_EQ(pay.captured(2), money(i1 * 10.5));
            EXPECT_GT(pay.capturedStart(), row);
            EXPECT_LT(pay.capturedStart(), nextRow);
        }
    }
}

// Changes only the variable between preparations and does not load the template again, so the
// condition has to be worked out anew each time. The negative mode shows that the other title
// belongs to values that differ from zero, not just to positive ones.
TEST_F(BookReport, TitleFollowsItsCondition) {
    struct Case {
        const char* name;
        int mode;
        bool plain;
    };
    const Case cases[] = {{.name = "mode 0: the plain title", .mode = 0, .plain = true},
                          {.name = "mode 1: the other title", .mode = 1, .plain = false},
                          {.name = "mode -2: the other title", .mode = -2, .plain = false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report.setVariable(QStringLiteral("mode"), c.mode);  // any case
        EXPECT_EQ(report.variable(QStringLiteral("MODE")).toInt(), c.mode);
        const QString text = pdfText(prepareAndSave());
        EXPECT_EQ(occurrences(text, QStringLiteral("Книга договоров с 01.05.2009")), c.plain ? 1 : 0);
        EXPECT_EQ(occurrences(text, QStringLiteral("Книга договоров, особый вид")), c.plain ? 0 : 1);
    }
}

// Finds out where page 1 ends with short notes, lengthens the note two rows above that place, and
// expects the row that was last on the page to move to page 2. Measuring first keeps the test from
// depending on a fixed number of rows per page.
TEST_F(BookReport, LongWrappedNotePushesLaterRowsToTheNextPage) {
    // The text is taken out at once because the second preparation writes over the same file.
    const QString shortPdf = prepareAndSave();
    const QString first = pdfText(shortPdf, 1);
    // The last contract that fits on the first page, and one two rows above it.
    int lastOnFirst = -1;
    // Goes through all contracts and keeps the highest index whose row is on the page; -1 would
    // mean none was found.
    for (int i = 0; i < kContracts; ++i)
        if (first.contains(contracts_[static_cast<size_t>(i)].num + QStringLiteral("  "))) lastOnFirst = i;
    // The index is lowered by 2 further down, so a smaller value would fall before the start of
    // the list.
    ASSERT_GE(lastOnFirst, 2);
    const QString pushed = contracts_[static_cast<size_t>(lastOnFirst)].num;

    QStringList words;
    // Each word has seven letters and a space between, so n words take 8n - 1 characters: 37 words
    // make 295 and the 38th brings it to 303. The padded numbers keep one word from being found
    // inside another.
    for (int w = 1; words.join(u' ').size() < 300; ++w)
        words << QStringLiteral("слово%1").arg(w, 2, 10, QLatin1Char('0'));
    const QString note = words.join(u' ');
    ASSERT_GE(note.size(), 300);
    // locate makes the contract the current row, and the edit that follows changes whichever row
    // is current. A failed search must therefore stop the test.
    ASSERT_TRUE(
        contracts.locate(QStringLiteral("NUM"), contracts_[static_cast<size_t>(lastOnFirst - 2)].num));
    contracts.edit();
    contracts[QStringLiteral("NOTE")].setValue(note);
    contracts.post();

    const QString longPdf = prepareAndSave();
    EXPECT_FALSE(pdfText(longPdf, 1).contains(pushed + QStringLiteral("  ")));
    EXPECT_TRUE(pdfText(longPdf, 2).contains(pushed + QStringLiteral("  ")));
    // Every word of the note is printed, in order, over several lines.
    const QString all = pdfText(longPdf);
    // Each search starts at the place of the word before, so a word printed out of order is not
    // found.
    qsizetype at = 0;
    for (const QString& w : words) {
        const qsizetype found = all.indexOf(w, at);
        ASSERT_GE(found, 0) << w.toStdString();
        at = found;
    }
    // The first line break after the first word comes before the last word, so the note was
    // wrapped.
    EXPECT_GT(all.indexOf(words.last()), all.indexOf(QStringLiteral("\n"), all.indexOf(words.first())));
}

// Loading a template leaves the prepared pages alone, but starting a new preparation gives them
// up, even when it fails. After that there is nothing to save, and savePdf raises an error.
TEST_F(BookReport, ShowsTheLastPreparationUntilTheNext) {
    ASSERT_TRUE(report.prepare());
    const int pages = report.pageCount();
    report.loadTemplate(fixture("columns.prt"));  // new bands; the pages stay
    EXPECT_TRUE(report.isPrepared());
    EXPECT_EQ(report.pageCount(), pages);
    EXPECT_THROW(report.prepare(), preport::ReportError);  // "ev" is not bound
    EXPECT_FALSE(report.isPrepared());
    EXPECT_THROW(report.savePdf(dir_.filePath(QStringLiteral("x.pdf"))), preport::ReportError);
}

// A list answered by events, in two columns, down then across.
TEST(ColumnsReport, TwoColumnsDownThenAcross) {
    constexpr int kRows = 140;
    // The dataset has no rows of its own: the handlers below share the counter at, which is the
    // current row's number. UNUSED gets no value from them.
    preport::EventDataset ev({QStringLiteral("N"), QStringLiteral("NAME"), QStringLiteral("UNUSED")});
    int at = 0;
    // Goes back to row 1 each time, so the list can be read more than once. The end is reached at
    // 141, after row 140 has been delivered.
    ev.onFirst = [&] { at = 1; };
    ev.onNext = [&] { ++at; };
    ev.onEof = [&] { return at > kRows; };
    ev.onFieldValue = [&](const QString& field, Variant& value) {
        if (field == u"N")
            value = at;
        else if (field == u"NAME")
            value = QStringLiteral("Имя%1").arg(at, 3, 10, QLatin1Char('0'));
    };
    preport::Report report;
    report.setName(QStringLiteral("columns"));
    report.loadTemplate(fixture("columns.prt"));
    report.bindDataset(QStringLiteral("ev"), ev);
    ASSERT_TRUE(report.prepare());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("columns.pdf"));
    report.savePdf(pdf);
    ASSERT_EQ(report.pageCount(), 2);
    const QSizeF size = pdfPageSize(pdf);
    EXPECT_LT(size.width(), size.height());  // portrait

    const QString page1 = pdfText(pdf, 1), page2 = pdfText(pdf, 2);
    // Each of the two columns on page 1 has a head of its own; unlike the book's heads, these do
    // not come back on page 2.
    EXPECT_EQ(occurrences(page1, QStringLiteral("№")), 2);  // the heads over each column, once
    EXPECT_EQ(occurrences(page2, QStringLiteral("№")), 0);
    EXPECT_FALSE((page1 + page2).contains(QStringLiteral("Имя013")));  // the row's condition
    EXPECT_TRUE(page1.contains(QStringLiteral("Список на ") +
                               QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
    EXPECT_TRUE(page2.contains(QStringLiteral("Конец списка")));

    // Each text line holds a row of the left column and the row one column further on.
    const QRegularExpression name(QStringLiteral("Имя(\\d{3})"));
    // The distance between the two row numbers on a line shows how the columns were filled. It is
    // taken from the first line with names and the later lines are held against it, so the test
    // needs no fixed column height.
    int perColumn = -1, lines = 0, lastLeft = 0;
    for (const QString& line : page1.split(u'\n')) {
        QList<int> found;
        for (auto it = name.globalMatch(line); it.hasNext();) found << it.next().captured(1).toInt();
        if (found.isEmpty()) continue;
        // Lines without names, such as headings, were skipped above. The rest must hold two, since
        // page 1 is full in both columns.
        ASSERT_EQ(found.size(), 2) << line.toStdString();
        EXPECT_GT(found[0], lastLeft);
        lastLeft = found[0];
        const int distance = found[1] - found[0];
        if (perColumn < 0) perColumn = distance;
        EXPECT_TRUE(distance == perColumn || distance == perColumn - 1) << line.toStdString();  // past row 13
        ++lines;
    }
    // Keeps the loop from passing on a page where hardly any lines were recognised.
    EXPECT_GT(lines, 30);
    EXPECT_TRUE(page2.contains(QStringLiteral("Имя%1").arg(kRows)));
}

// Texts of money and dates, and the value resolution order.
TEST(ReportValues, FormatsAndResolution) {
    QTemporaryDir dir;
    // The braces around each reference make an empty result visible as {}. V appears both
    // formatted and plain, and the doubled bracket at the end must print as a single one.
    const QString path = writeFile(dir, QStringLiteral("values.prt"), QStringLiteral(R"(<report>
  <variable name="V"/><variable name="D"/>
  <title><line><cell x="0" width="180">{[:<r>V]}{[:<d>D]}{[V]}{[Asked]}{[Other]}{[[x]}</cell></line></title>
</report>)"));
    preport::Report report;
    report.setName(QStringLiteral("values"));
    report.loadTemplate(path);
    int asked = 0;
    // Asked gets its value from here with a growing count. Other is refused, neither declared nor
    // answered, and prints as nothing.
    report.onUnknownVariable = [&](const QString& name, Variant& value) {
        if (name != u"Asked") return false;
        value = ++asked;
        return true;
    };
    // expected covers the first three pairs of braces; the rest of the line is the same for each
    // case and is added when comparing.
    struct Case {
        const char* name;
        Variant v, d;
        QString expected;
    };
    // Zero prints as 0.00, while an empty or null value prints nothing. A time of day is dropped
    // from the date, and texts holding a number or a date are formatted like the real types. The
    // currency of 123456 units is 12.3456, since it carries four decimals, and rounds to 12.35.
    const Case cases[] = {
        {.name = "grouped thousands",
         .v = 1234567.891,
         .d = core::DateTime::encode(2009, 5, 25),
         .expected = QStringLiteral("{1 234 567.89}{25.05.2009}{1234567.891}")},
        {.name = "negative below one",
         .v = -0.5,
         .d = core::DateTime::encode(2012, 2, 29, 13, 5),
         .expected = QStringLiteral("{-0.50}{29.02.2012}{-0.5}")},
        {.name = "zero prints",
         .v = 0,
         .d = Variant(QStringLiteral("01.03.2011")),
         .expected = QStringLiteral("{0.00}{01.03.2011}{0}")},
        {.name = "empty prints nothing",
         .v = Variant(),
         .d = Variant::null(),
         .expected = QStringLiteral("{}{}{}")},
        {.name = "currency",
         .v = core::Currency{123456},
         .d = Variant(),
         .expected = QStringLiteral("{12.35}{}{12.3456}")},
        {.name = "integer", .v = 1000, .d = Variant(), .expected = QStringLiteral("{1 000.00}{}{1000}")},
        {.name = "text number",
         .v = QStringLiteral("2500.5"),
         .d = Variant(),
         .expected = QStringLiteral("{2 500.50}{}{2500.5}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report.setVariable(QStringLiteral("V"), c.v);
        report.setVariable(QStringLiteral("D"), c.d);
        ASSERT_TRUE(report.prepare());
        const QString pdf = dir.filePath(QStringLiteral("values.pdf"));
        report.savePdf(pdf);
        // Reads asked after the preparation, so the printed number must be that of the latest
        // call, however many calls the preparation made.
        EXPECT_TRUE(pdfText(pdf).contains(c.expected + QStringLiteral("{%1}{}{[x]}").arg(asked)))
            << qPrintable(pdfText(pdf));
    }
}

// A template with texts in a second language prints them when the report asks for it, and its plain
// texts for any other language; a template without them prints its plain texts whatever is asked.
TEST(ReportLanguages, TextsOfTheAskedLanguage) {
    QTemporaryDir dir;
    // The first line has a plain text and one in ua, the second has only texts with a language,
    // and the third only a plain one. Together they cover a replaced text, a cell that stays empty
    // when its languages are not asked for, and the fallback to the plain text.
    const QString both = writeFile(dir, QStringLiteral("both.prt"),
                                   QStringLiteral(R"(<report title="Книга" title-ua="Книга укр">
  <variable name="V" value="7"/>
  <title>
    <line><cell x="0" width="180">{Итого [V]}<text lang="ua">{Разом [V]}</text></cell></line>
    <line><cell x="0" width="180">
      <text lang="ua">{перший<br/>рядок}</text>
      <text lang="xx">{other}</text>
    </cell></line>
    <line><cell x="0" width="180">{только так}</cell></line>
  </title>
</report>)"));
    const QString plain = writeFile(dir, QStringLiteral("plain.prt"), QStringLiteral(R"(<report title="Книга">
  <title><line><cell x="0" width="180">{Итого}</cell></line></title>
</report>)"));
    struct Case {
        const char* name;
        QString file;
        QString language;
        QStringList shown;
        QStringList hidden;
        QString title;
    };
    // The text with <br/> is printed on two lines, so its halves are looked for separately. The
    // hidden texts matter as much as the shown ones: a cell that printed both languages would pass
    // on the shown texts alone.
    const Case cases[] = {
        {.name = "plain texts when no language is asked",
         .file = both,
         .language = QString(),
         .shown = {QStringLiteral("{Итого 7}"), QStringLiteral("{только так}")},
         .hidden = {QStringLiteral("Разом"), QStringLiteral("перший"), QStringLiteral("other")},
         .title = QStringLiteral("Книга")},
        {.name = "the language's texts, plain ones where it has none",
         .file = both,
         .language = QStringLiteral("ua"),
         .shown = {QStringLiteral("{Разом 7}"), QStringLiteral("{перший"), QStringLiteral("рядок}"),
                   QStringLiteral("{только так}")},
         .hidden = {QStringLiteral("Итого"), QStringLiteral("other")},
         .title = QStringLiteral("Книга укр")},
        {.name = "a language the template lacks takes the plain texts",
         .file = both,
         .language = QStringLiteral("ru"),
         .shown = {QStringLiteral("{Итого 7}")},
         .hidden = {QStringLiteral("Разом"), QStringLiteral("перший")},
         .title = QStringLiteral("Книга")},
        {.name = "a template in one language only",
         .file = plain,
         .language = QStringLiteral("ua"),
         .shown = {QStringLiteral("{Итого}")},
         .hidden = {},
         .title = QStringLiteral("Книга")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new report for each case keeps the language and title of one from reaching the next.
        // The language is set before the template is loaded.
        preport::Report report;
        report.setName(QStringLiteral("languages"));
        report.setLanguage(c.language);
        report.loadTemplate(c.file);
        ASSERT_TRUE(report.prepare());
        const QString pdf = dir.filePath(QStringLiteral("languages.pdf"));
        report.savePdf(pdf);
        const QString text = pdfText(pdf);
        for (const QString& s : c.shown) EXPECT_TRUE(text.contains(s)) << qPrintable(s + u'\n' + text);
        for (const QString& s : c.hidden) EXPECT_FALSE(text.contains(s)) << qPrintable(s + u'\n' + text);
        EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Title")), c.title);
    }
}

TEST(ReportErrors, TemplateAndDataErrorsRaise) {
    QTemporaryDir dir;
    preport::Report report;
    report.setName(QStringLiteral("errors"));
    // Without a template prepare answers false and does not raise, whereas setVariable raises
    // because no variable is declared yet.
    EXPECT_FALSE(report.prepare());  // no template yet
    EXPECT_THROW(report.setVariable(QStringLiteral("X"), 1), preport::ReportError);
    // Caught by hand because the message is checked too; the failure line is reached only if
    // nothing was raised.
    try {
        report.loadTemplate(dir.filePath(QStringLiteral("missing.prt")));
        ADD_FAILURE() << "a missing template loaded";
    } catch (const preport::ReportError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("missing.prt"))) << qPrintable(e.message());
    }

    // body is placed inside the <report> element, and error is a part of the message that must
    // come back.
    struct Case {
        const char* name;
        QString body;
        QString error;
    };
    const QString cell = QStringLiteral("<line><cell x=\"0\" width=\"50\">%1</cell></line>");
    const Case cases[] = {
        {.name = "not XML", .body = QStringLiteral("<title>"), .error = QStringLiteral("not readable XML")},
        {.name = "unknown element",
         .body = QStringLiteral("<header/>"),
         .error = QStringLiteral("unknown element <header>")},
        {.name = "unclosed reference",
         .body = QStringLiteral("<title>%1</title>").arg(cell.arg(QStringLiteral("[V"))),
         .error = QStringLiteral("without \"]\"")},
        {.name = "unknown format",
         .body = QStringLiteral("<title>%1</title>").arg(cell.arg(QStringLiteral("[:&lt;x>V]"))),
         .error = QStringLiteral("unknown format")},
        {.name = "bad condition",
         .body = QStringLiteral("<title if=\"V ! 2\">%1</title>").arg(cell.arg(u'x')),
         .error = QStringLiteral("a condition is")},
        {.name = "sum reset by a missing group",
         .body =
             QStringLiteral("<sum name=\"S\" of=\"d.X\" reset=\"G\"/><detail dataset=\"d\"><row/></detail>"),
         .error = QStringLiteral("which the detail does not have")},
        {.name = "cell outside the grid",
         .body = QStringLiteral(
             "<grid>10 10</grid><title><line><cell col=\"2\" span=\"2\">x</cell></line></title>"),
         .error = QStringLiteral("outside the grid")},
        {.name = "span past int's range",
         .body = QStringLiteral("<grid>10 10</grid><title><line><cell col=\"2\" span=\"2147483647\">x</cell>"
                                "</line></title>"),
         .error = QStringLiteral("whole number from 1 to 3")},
        {.name = "column far past the grid",
         .body = QStringLiteral("<grid>10 10</grid><title><line><cell col=\"1e10\">x</cell></line></title>"),
         .error = QStringLiteral("whole number from 1 to 3")},
        {.name = "a width that is no number",
         .body = QStringLiteral("<title><line><cell x=\"0\" width=\"nan\">x</cell></line></title>"),
         .error = QStringLiteral("is not a number")},
        {.name = "an endless grid column",
         .body = QStringLiteral("<grid>10 inf</grid>"),
         .error = QStringLiteral("not a size in mm")},
        {.name = "a text without its language",
         .body = QStringLiteral("<title>%1</title>").arg(cell.arg(QStringLiteral("a<text>b</text>"))),
         .error = QStringLiteral("a <text> names its language")},
        {.name = "two texts in one language",
         .body = QStringLiteral("<title>%1</title>")
                     .arg(cell.arg(QStringLiteral("<text lang=\"ua\">b</text><text lang=\"UA\">c</text>"))),
         .error = QStringLiteral("two texts in language UA")},
        {.name = "an element inside a text",
         .body = QStringLiteral("<title>%1</title>")
                     .arg(cell.arg(QStringLiteral("<text lang=\"ua\"><text lang=\"ru\"/></text>"))),
         .error = QStringLiteral("a <text> holds text and <br/> only")},
        {.name = "an unknown element in a cell",
         .body = QStringLiteral("<title>%1</title>").arg(cell.arg(QStringLiteral("<b>x</b>"))),
         .error = QStringLiteral("a cell holds text, <br/> and <text lang> only")},
        {.name = "engine's own name",
         .body = QStringLiteral("<variable name=\"Page\"/>"),
         .error = QStringLiteral("engine's own variable")},
        // Refused before the document is parsed, whose time grows with the square of the depth.
        {.name = "nested 100,000 levels",
         .body = QStringLiteral("<title>") + QStringLiteral("<line>").repeated(100000) +
                 QStringLiteral("</line>").repeated(100000) + QStringLiteral("</title>"),
         .error = QStringLiteral("line 1: elements nested deeper than 64")},
        {.name = "nested just past the bound",
         .body = QStringLiteral("<title>\n") + QStringLiteral("<line>").repeated(63) +
                 QStringLiteral("</line>").repeated(63) + QStringLiteral("</title>"),
         .error = QStringLiteral("line 2: elements nested deeper than 64")},
        {.name = "larger than any template",
         .body = QStringLiteral("<!--%1-->").arg(QString(5 * 1024 * 1024, u'x')),
         .error = QStringLiteral("larger than 4194304 characters")},
    };
    // One report takes all the bad templates in turn, so a failed load must not keep the next from
    // giving its own error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes over the same file. writeFile closes it on return, so the whole text is
        // on disk before it is loaded.
        const QString path =
            writeFile(dir, QStringLiteral("bad.prt"), QStringLiteral("<report>%1</report>").arg(c.body));
        try {
            report.loadTemplate(path);
            ADD_FAILURE() << "loaded";
        } catch (const preport::ReportError& e) {
            EXPECT_TRUE(e.message().contains(c.error)) << qPrintable(e.message());
            // The message has to name the file as well as the reason.
            EXPECT_TRUE(e.message().contains(path)) << qPrintable(e.message());
        }
    }

    // Data errors come when the report is prepared.
    data::MemTable rows;
    // One row is enough for the detail bands to have something to print and so to reach the faulty
    // reference or sum.
    rows.addField(QStringLiteral("ID"), data::DataType::Integer);
    rows.open();
    rows.append();
    rows[QStringLiteral("ID")].setValue(1);
    rows.post();
    const Case dataCases[] = {
        {.name = "unbound dataset",
         .body = QStringLiteral("<detail dataset=\"other\"><row/></detail>"),
         .error = QStringLiteral("Dataset other is not bound")},
        {.name = "missing field",
         .body = QStringLiteral("<detail dataset=\"rows\"><row>%1</row></detail>")
                     .arg(cell.arg(QStringLiteral("[rows.NAME]"))),
         .error = QStringLiteral("Field NAME not found in dataset rows")},
        {.name = "sum of a text",
         .body = QStringLiteral("<variable name=\"T\" value=\"abc\"/><sum name=\"S\" of=\"T\"/><detail "
                                "dataset=\"rows\"><row/></detail>"),
         .error = QStringLiteral("The value of sum S is not a number")},
    };
    for (const Case& c : dataCases) {
        SCOPED_TRACE(c.name);
        // Loading stands outside the try block: these templates are well formed, and an error
        // raised this early would fail the test.
        report.loadTemplate(
            writeFile(dir, QStringLiteral("data.prt"), QStringLiteral("<report>%1</report>").arg(c.body)));
        report.bindDataset(QStringLiteral("rows"), rows);
        try {
            report.prepare();
            ADD_FAILURE() << "prepared";
        } catch (const preport::ReportError& e) {
            EXPECT_TRUE(e.message().contains(c.error)) << qPrintable(e.message());
        }
        // A preparation that raised must not leave the report looking ready to save.
        EXPECT_FALSE(report.isPrepared());
    }
    // A declared variable exists after loading; an undeclared one raises both ways.
    report.loadTemplate(writeFile(dir, QStringLiteral("v.prt"),
                                  QStringLiteral("<report><variable name=\"Known\" value=\"5\"/></report>")));
    // The lookup ignores case, but the list of names keeps the spelling of the template.
    EXPECT_EQ(report.variable(QStringLiteral("known")).toText(), QStringLiteral("5"));
    EXPECT_EQ(report.variableNames(), QStringList{QStringLiteral("Known")});
    EXPECT_THROW(report.setVariable(QStringLiteral("Unknown"), 1), preport::ReportError);
    EXPECT_THROW(report.variable(QStringLiteral("Unknown")), preport::ReportError);
}

}  // namespace
