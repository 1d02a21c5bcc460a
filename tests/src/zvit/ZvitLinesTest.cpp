// The catalogue of the report's lines against what stands apart from it: the stored tables' columns,
// the calculator's keys, the subtotals and units of the form, the record order.

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <set>

#include "Resultscalculatorunit.h"
#include "ZvitRows.h"
#include "tests/support/TestDatabase.h"
#include "u_ZvitLines.h"
#include "u_zvit.h"

using namespace TolvZvit;
using namespace zvittest;

namespace {

// The line columns ("BP...") of a table as the schema declares them.
QSet<QString> lineColumns(const QString& table) {
    ufb::AutoQuery q(QStringLiteral("select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS "
                                    "where RDB$RELATION_NAME = '%1' and RDB$FIELD_NAME starting with 'BP'")
                         .arg(table),
                     nullptr);
    QSet<QString> columns;
    for (q->open(); !q->eof(); q->next()) columns.insert(q->field(0)->value().toText());
    return columns;
}

QStringList codes(std::span<const ZvitLine> lines) {
    QStringList list;
    for (const ZvitLine& line : lines) list << QLatin1String(line.code);
    return list;
}

}  // namespace

class ZvitLinesDb : public tolvtest::DbSuite {};

// Every line has its columns in the stored table and every line column of the table has its line: a
// line added to the schema or the catalogue alone fails here.
TEST_F(ZvitLinesDb, EachLineHasItsStoredColumnsAndNoColumnIsWithoutALine) {
    QSet<QString> balance;
    for (const ZvitLine& line : zvitBalanceLines()) balance << line.column("_03") << line.column("_04");
    EXPECT_EQ(balance, lineColumns(QStringLiteral("ZVIT_BALANCE")));
    EXPECT_EQ(balance.size(), 70) << "no code twice";

    // The results store the period's value of each line; only the rate keeps its value since 1 January.
    QSet<QString> results;
    for (const ZvitLine& line : zvitResultsLines()) results << line.column("_03");
    results << zvitRateLine().column("_04");
    EXPECT_EQ(results, lineColumns(QStringLiteral("ZVIT_RESULTS")));
    EXPECT_EQ(results.size(), 47);
}

TEST(ZvitLines, TheResultsStandInRecordOrderMoneyThenCountsThenTheRate) {
    const std::span<const ZvitLine> lines = zvitResultsLines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(ZvitResultsValues::kLineCount + 1));
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].code);
        const ZvitUnit expected =
            i < static_cast<size_t>(ZvitResultsValues::kMoneyLineCount) ? ZvitUnit::Money
            : i < static_cast<size_t>(ZvitResultsValues::kLineCount)    ? ZvitUnit::Count
                                                                        : ZvitUnit::Percent;
        EXPECT_EQ(lines[i].unit, expected);
        if (expected != ZvitUnit::Percent) {
            EXPECT_EQ(ZvitResultsValues::indexOf(lines[i].name()), static_cast<int>(i));
        }
    }
    EXPECT_EQ(&zvitRateLine(), &lines.back());
    EXPECT_EQ(ZvitResultsValues::indexOf(zvitRateLine().name()), -1) << "the rate is no integer line";
    EXPECT_EQ(ZvitResultsValues::indexOf(QStringLiteral("BP999")), -1);
    // The codes rise through each table, so a line's place follows from its code.
    for (const QStringList& list : {codes(zvitBalanceLines()), codes(lines)}) {
        QStringList sorted = list;
        sorted.sort();
        EXPECT_EQ(list, sorted);
    }
}

// The subtotals the windows add up, each over lines of its own section, one level deeper, none a
// subtotal itself.
TEST(ZvitLines, SubtotalsAddUpTheLinesUnderThem) {
    const struct {
        const char* name;
        std::span<const ZvitLine> table;
        QStringList subtotals;
    } tables[] = {
        {"balance", zvitBalanceLines(), {"060:061-065", "090:091-097", "120:121-123", "130:131-134"}},
        {"results", zvitResultsLines(), {"010:011-017", "080:081-088", "090:091-099", "100:101-107"}},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        QStringList found;
        for (const ZvitLine& line : t.table) {
            const std::span<const ZvitLine> terms = zvitTerms(t.table, line);
            EXPECT_EQ(line.isSubtotal(), !terms.empty()) << line.code;
            if (terms.empty()) continue;
            found << QStringLiteral("%1:%2-%3")
                         .arg(QLatin1String(line.code), QLatin1String(terms.front().code),
                              QLatin1String(terms.back().code));
            for (const ZvitLine& term : terms) {
                SCOPED_TRACE(term.code);
                EXPECT_EQ(term.section, line.section);
                EXPECT_GT(term.level, line.level);
                EXPECT_FALSE(term.isSubtotal());
                EXPECT_EQ(term.unit, line.unit);
            }
        }
        EXPECT_EQ(found, t.subtotals);
    }
}

// The calculator fills lines by its keys: every key it sets reaches a line, and a line names no key it
// does not set.
TEST(ZvitLines, TheCalculatorsKeysAreTheLinesKeys) {
    std::set<std::string> calculated(std::begin(ResultsCalulator::kKeys), std::end(ResultsCalulator::kKeys));
    std::set<std::string> named;
    for (const ZvitLine& line : zvitResultsLines())
        if (line.calcKey) named.insert(line.calcKey);
    EXPECT_EQ(named, calculated);
    for (const ZvitLine& line : zvitBalanceLines()) EXPECT_EQ(line.calcKey, nullptr) << line.code;
}

TEST(ZvitLines, CaptionsAreIndentedByLevelAndThePrintedOnesSectioned) {
    for (const std::span<const ZvitLine> table : {zvitBalanceLines(), zvitResultsLines()})
        for (const ZvitLine& line : table) {
            SCOPED_TRACE(line.code);
            const int blanks = line.level == 0 ? 0 : line.level == 1 ? 5 : 8;
            for (int language : {1, 2}) {
                const QString caption = line.caption(language);
                EXPECT_EQ(caption.size() - caption.trimmed().size(), blanks);
                EXPECT_FALSE(caption.trimmed().isEmpty());
            }
            EXPECT_NE(line.caption(1), line.caption(2));
            EXPECT_FALSE(QString::fromUtf16(line.printed).trimmed().isEmpty());
        }
    EXPECT_EQ(zvitSectionPrinted(ZvitSection::Assets), QStringLiteral("Активи"));
    EXPECT_EQ(zvitSectionPrinted(ZvitSection::Statistics), QStringLiteral(" 3. Статистична інформація"));
}
