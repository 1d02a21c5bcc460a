#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/core/Formats.h"
#include "platform/data/MemTable.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TypedNumber.h"

using core::Variant;
using data::DataType;
using data::FieldKind;
using data::MemTable;
using tolvtest::errorText;

namespace {

// A table of contracts with a client id, a sum and a calculated doubled sum.
struct Contracts {
    MemTable table;
    MemTable clients;
    int calcRuns = 0;

    Contracts() {
        clients.addField(QStringLiteral("ID"), DataType::Integer);
        clients.addField(QStringLiteral("NAME"), DataType::String, 80);
        clients.open();
        for (auto [id, name] : {std::pair{1, u"Літвін"}, std::pair{2, u"Дем'яненко"}}) {
            clients.append();
            clients[QStringLiteral("ID")].setValue(id);
            clients[QStringLiteral("NAME")].setValue(QString::fromUtf16(name));
            clients.post();
        }
        table.addField(QStringLiteral("ID"), DataType::Integer)->setRequired(true);
        table.addField(QStringLiteral("CLIENT_ID"), DataType::Integer);
        table.addField(QStringLiteral("SUMMA"), DataType::Float);
        table.addField(QStringLiteral("NUM"), DataType::String, 10);
        table.addField(QStringLiteral("DOUBLED"), DataType::Float, 0, FieldKind::Calculated);
        table.addField(QStringLiteral("CLIENT"), DataType::String, 80, FieldKind::Lookup)
            ->setLookup(&clients, QStringLiteral("CLIENT_ID"), QStringLiteral("ID"), QStringLiteral("NAME"));
        table.onCalcFields = [this](data::Dataset& ds) {
            ++calcRuns;
            ds[QStringLiteral("DOUBLED")].setValue(ds[QStringLiteral("SUMMA")].asFloat() * 2);
        };
        table.open();
    }
    void add(int id, int client, double summa, const Variant& num) {
        table.append();
        table[QStringLiteral("ID")].setValue(id);
        table[QStringLiteral("CLIENT_ID")].setValue(client);
        table[QStringLiteral("SUMMA")].setValue(summa);
        table[QStringLiteral("NUM")].setValue(num);
        table.post();
    }
};

TEST(DatasetEditTest, EditPostCancelAndRequiredFields) {
    Contracts c;
    c.add(1, 1, 100.5, QStringLiteral("А-1"));
    c.add(2, 2, 200, QStringLiteral("Б-2"));
    EXPECT_EQ(c.table.recordCount(), 2);
    c.table.first();
    c.table.edit();
    c.table[QStringLiteral("SUMMA")].setValue(QStringLiteral("150.25"));
    EXPECT_EQ(c.table.state(), data::DatasetState::Edit);
    c.table.cancel();
    EXPECT_DOUBLE_EQ(c.table[QStringLiteral("SUMMA")].asFloat(), 100.5);

    c.table.edit();
    c.table[QStringLiteral("SUMMA")].setValue(150.25);
    c.table.next();  // leaving an edited row posts it
    c.table.first();
    EXPECT_DOUBLE_EQ(c.table[QStringLiteral("SUMMA")].asFloat(), 150.25);

    c.table.insert();
    EXPECT_EQ(c.table.recNo(), 1);
    try {
        c.table.post();
        FAIL();
    } catch (const core::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Field 'ID' must have a value"));
    }
    c.table.cancel();
    EXPECT_EQ(c.table.recordCount(), 2);
    EXPECT_THROW(c.table[QStringLiteral("SUMMA")].setValue(1), core::Exception);  // not editing
    c.table.edit();
    EXPECT_THROW(c.table[QStringLiteral("SUMMA")].setValue(QStringLiteral("abc")), core::Exception);
    // Never cut to the field size: the longer text is refused by the field's name, the value stays.
    c.table[QStringLiteral("NUM")].setValue(QStringLiteral("ґ123456789"));
    EXPECT_THROW(c.table[QStringLiteral("NUM")].setValue(QStringLiteral("0123456789ABC")), core::Exception);
    EXPECT_EQ(c.table[QStringLiteral("NUM")].asString(), QStringLiteral("ґ123456789"));
    c.table.cancel();
}

TEST(DatasetEditTest, ChangeHandlerFiresUnlessTakenOff) {
    Contracts c;
    c.add(1, 1, 10, QStringLiteral("1"));
    int changes = 0;
    data::Field& summa = c.table[QStringLiteral("SUMMA")];
    summa.setOnChange([&](data::Field&) { ++changes; });
    c.table.edit();
    summa.setValue(11);
    EXPECT_EQ(changes, 1);
    const data::Field::ChangeHandler saved = summa.onChange();
    summa.setOnChange({});
    summa.setValue(12);
    summa.setOnChange(saved);
    EXPECT_EQ(changes, 1);
    summa.setValue(13);
    EXPECT_EQ(changes, 2);
    c.table.post();
}

TEST(DatasetEditTest, EventsSeeTheirRows) {
    Contracts c;
    std::vector<QString> log;
    c.table.onNewRecord = [&](data::Dataset& ds) {
        log.push_back(QStringLiteral("new"));
        ds[QStringLiteral("SUMMA")].setValue(0);
    };
    c.table.beforePost = [&](data::Dataset& ds) {
        log.push_back(QStringLiteral("before post %1").arg(ds[QStringLiteral("ID")].asInteger()));
    };
    c.table.afterPost = [&](data::Dataset&) { log.push_back(QStringLiteral("after post")); };
    c.table.beforeDelete = [&](data::Dataset& ds) {
        log.push_back(QStringLiteral("before delete %1").arg(ds[QStringLiteral("ID")].asInteger()));
    };
    c.table.afterDelete = [&](data::Dataset& ds) {
        log.push_back(QStringLiteral("after delete %1").arg(ds.recordCount()));
    };
    c.add(7, 1, 5, QStringLiteral("7"));
    c.add(8, 1, 5, QStringLiteral("8"));
    c.table.first();
    c.table.remove();
    EXPECT_EQ(c.table[QStringLiteral("ID")].asInteger(), 8);
    const std::vector<QString> expected = {QStringLiteral("new"),
                                           QStringLiteral("before post 7"),
                                           QStringLiteral("after post"),
                                           QStringLiteral("new"),
                                           QStringLiteral("before post 8"),
                                           QStringLiteral("after post"),
                                           QStringLiteral("before delete 7"),
                                           QStringLiteral("after delete 1")};
    EXPECT_EQ(log, expected);
}

TEST(DatasetEditTest, CalculatedOncePerRowUntilPostAndLookupShowsTheName) {
    Contracts c;
    c.add(1, 2, 10, QStringLiteral("1"));
    c.calcRuns = 0;
    c.table.first();
    EXPECT_DOUBLE_EQ(c.table[QStringLiteral("DOUBLED")].asFloat(), 20);
    EXPECT_DOUBLE_EQ(c.table[QStringLiteral("DOUBLED")].asFloat(), 20);
    EXPECT_EQ(c.table[QStringLiteral("CLIENT")].asString(), QStringLiteral("Дем'яненко"));
    EXPECT_EQ(c.calcRuns, 1);
    c.table.edit();
    c.table[QStringLiteral("SUMMA")].setValue(15);
    c.table[QStringLiteral("CLIENT_ID")].setValue(1);
    c.table.post();
    EXPECT_DOUBLE_EQ(c.table[QStringLiteral("DOUBLED")].asFloat(), 30);
    EXPECT_EQ(c.table[QStringLiteral("CLIENT")].asString(), QStringLiteral("Літвін"));
    EXPECT_EQ(c.calcRuns, 2);
    EXPECT_EQ(c.clients.recNo(), 2);  // lookups do not move the looked-up table
}

// A reader walking every row by position finds each view row's values as the fields give them: the
// filter's rows only, calculated and lookup values computed, the edited row's buffer, and nothing past
// the rows; the current row stays where it was.
TEST(DatasetEditTest, RowValuesInPlaceAreTheFieldsValues) {
    Contracts c;
    c.add(1, 1, 100, QStringLiteral("ів-1"));
    c.add(2, 2, 200, Variant::null());
    c.add(3, 1, 300, QStringLiteral("Дем'ян"));
    c.table.setFilter(QStringLiteral("ID <> 2"));
    c.table.setFiltered(true);
    c.table.first();
    c.table.edit();
    c.table[QStringLiteral("SUMMA")].setValue(150);
    const int columns = c.table.fieldCount();
    for (int row = 0; row < c.table.recordCount(); ++row) {
        SCOPED_TRACE(row);
        const Variant* values = c.table.rowValuesAt(row);
        for (int f = 0; f < columns; ++f) EXPECT_EQ(values[f], c.table.valueAt(row, f)) << f;
    }
    ASSERT_EQ(c.table.recordCount(), 2);
    const Variant* edited = c.table.rowValuesAt(0);
    EXPECT_EQ(edited[2], Variant(150.0));
    EXPECT_EQ(edited[4], Variant(300.0));
    EXPECT_EQ(edited[5], Variant(QStringLiteral("Літвін")));
    const Variant* last = c.table.rowValuesAt(1);
    EXPECT_EQ(last[0], Variant(3));
    EXPECT_EQ(last[4], Variant(600.0));
    EXPECT_EQ(c.table.recNo(), 1);
    EXPECT_EQ(c.table.state(), data::DatasetState::Edit);
    EXPECT_THROW(c.table.rowValuesAt(2), core::Exception);
    EXPECT_THROW(c.table.rowValuesAt(-1), core::Exception);
}

TEST(DatasetEditTest, FilterFormsSelectTheRightRows) {
    Contracts c;
    c.add(1, 1, 100, QStringLiteral("ів-1"));
    c.add(2, 2, 200, QStringLiteral("ІВ-2"));
    c.add(3, 1, 300, QStringLiteral("Дем'ян"));
    c.add(4, 2, 400, Variant::null());
    struct Case {
        const char16_t* filter;
        bool caseInsensitive;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {u"UPCASE(NUM) like '%ІВ%'", false, {1, 2}},
        {u"NUM like 'ів%'", false, {1}},
        {u"NUM like 'ів%'", true, {1, 2}},
        {u"NUM = 'Дем''ян'", false, {3}},
        {u"SUMMA > 150 and not (ID = 3)", false, {2, 4}},
        {u"ID < 2 or ID >= 4", false, {1, 4}},
        {u"ID <> 2 and CLIENT_ID = 1", false, {1, 3}},
        {u"NUM = 'ів*'", true, {1, 2}},
        {u"NUM is null", false, {4}},
        {u"UPCASE(CLIENT) like '%ДЕМ%'", false, {2, 4}},
        {u"(UPCASE(NUM) like '%ДЕМ%' or UPCASE(NUM) like '%2%')", false, {2, 3}},
    };
    for (const Case& fc : cases) {
        c.table.setFilter(QString::fromUtf16(fc.filter), {.caseInsensitive = fc.caseInsensitive});
        c.table.setFiltered(true);
        std::vector<int> ids;
        for (c.table.first(); !c.table.eof(); c.table.next())
            ids.push_back(c.table[QStringLiteral("ID")].asInteger());
        EXPECT_EQ(ids, fc.ids) << QString::fromUtf16(fc.filter).toStdString();
    }
    c.table.setFilterPredicate([](data::Dataset& ds) { return ds[QStringLiteral("SUMMA")].asFloat() > 250; });
    c.table.setFilter(QString());
    EXPECT_EQ(c.table.recordCount(), 2);
    c.table.setFiltered(false);
    EXPECT_EQ(c.table.recordCount(), 4);
    EXPECT_THROW(c.table.setFilter(QStringLiteral("ID = ")), core::Exception);
}

TEST(DatasetEditTest, MemTableSortsStablyBothWays) {
    Contracts c;
    c.add(1, 2, 300, QStringLiteral("в"));
    c.add(2, 1, 100, QStringLiteral("б"));
    c.add(3, 2, 200, QStringLiteral("а"));
    c.add(4, 1, 100, QStringLiteral("г"));
    auto ids = [&] {
        std::vector<int> out;
        for (c.table.first(); !c.table.eof(); c.table.next())
            out.push_back(c.table[QStringLiteral("ID")].asInteger());
        return out;
    };
    c.table.setRecNo(3);
    const data::Bookmark mark = c.table.bookmark();
    c.table.sortOnFields(QStringLiteral("SUMMA"));
    EXPECT_EQ(c.table[QStringLiteral("ID")].asInteger(), 3);  // the current row stays current
    EXPECT_EQ(ids(), (std::vector<int>{2, 4, 3, 1}));
    c.table.sortOnFields(QStringLiteral("SUMMA"), false, true);
    EXPECT_EQ(ids(), (std::vector<int>{1, 3, 2, 4}));
    c.table.sortOnFields(QStringLiteral("CLIENT_ID;NUM"));
    EXPECT_EQ(ids(), (std::vector<int>{2, 4, 3, 1}));
    c.table.gotoBookmark(mark);
    EXPECT_EQ(c.table[QStringLiteral("ID")].asInteger(), 3);
    c.table.close();
    c.table.open();
    EXPECT_TRUE(c.table.isEmpty());
    EXPECT_EQ(c.table.fieldCount(), 6);
}

}  // namespace

namespace {

// A value a field cannot take is refused with what was given, the field and the reason, so that the
// layer showing it can word it; the row keeps its value.
// A list whose after-post handler opens the row again to give it what the post decided, as a directory
// numbers its new rows: rows A, B and C, each with its number.
struct Numbered {
    MemTable table;
    int posts = 0;

    Numbered() {
        table.addField(QStringLiteral("NAME"), DataType::String, 20)->setRequired(true);
        table.addField(QStringLiteral("NUM"), DataType::Integer);
        table.open();
        for (const char* name : {"A", "B", "C"}) {
            table.append();
            table[QStringLiteral("NAME")].setValue(QString::fromLatin1(name));
            table.post();
        }
        table.first();
    }
    // Given after the first post that finds the row without its number.
    void numberAfterPost() {
        table.afterPost = [this](data::Dataset& ds) {
            ++posts;
            if (!ds[QStringLiteral("NUM")].isNull()) return;
            ds.edit();
            ds[QStringLiteral("NUM")].setValue(90 + ds.recordCount());
        };
    }
    QString rows() {
        QStringList out;
        const data::Bookmark mark = table.bookmark();
        for (table.first(); !table.eof(); table.next())
            out << table[QStringLiteral("NAME")].asString() + u':' + table[QStringLiteral("NUM")].asString();
        table.gotoBookmark(mark);
        return out.join(u' ');
    }
};

// A move from a row being typed posts it, and its after-post handler's change goes with it: the row is
// stored whole, every other row stays as it was, and the move arrives at the row it was asked for, in
// browse. A new row left empty is dropped, and the move still arrives at the row asked for.
TEST(DatasetEditTest, AMoveStoresTheRowItLeavesWholeAndArrivesAtItsRowInBrowse) {
    const struct {
        const char* name;
        std::function<void(data::Dataset&, data::Bookmark c)> move;
        const char* arrives;           // the new row "N" stands between A and B
        const char* arrivesFromEmpty;  // the new row left empty
    } moves[] = {
        {"setRecNo", [](data::Dataset& ds, data::Bookmark) { ds.setRecNo(3); }, "B", "B"},
        {"next", [](data::Dataset& ds, data::Bookmark) { ds.next(); }, "B", "B"},
        {"prior", [](data::Dataset& ds, data::Bookmark) { ds.prior(); }, "A", "A"},
        {"first", [](data::Dataset& ds, data::Bookmark) { ds.first(); }, "A", "A"},
        {"last", [](data::Dataset& ds, data::Bookmark) { ds.last(); }, "C", "C"},
        {"locate",
         [](data::Dataset& ds, data::Bookmark) {
             ASSERT_TRUE(ds.locate(QStringLiteral("NAME"), QStringLiteral("C")));
         },
         "C", "C"},
        {"gotoBookmark", [](data::Dataset& ds, data::Bookmark c) { ds.gotoBookmark(c); }, "C", "C"},
        {"moveBy", [](data::Dataset& ds, data::Bookmark) { ds.moveBy(2); }, "C", "C"},
        {"insert", [](data::Dataset& ds, data::Bookmark) { ds.insert(); }, "N", "B"},
    };
    for (const auto& m : moves) {
        for (const bool typed : {true, false}) {
            SCOPED_TRACE(std::string(m.name) + (typed ? ", typed" : ", left empty"));
            Numbered n;
            n.numberAfterPost();
            n.table.setRecNo(2);
            const data::Bookmark c = n.table.bookmarkAt(2);
            n.table.insert();
            if (typed) n.table[QStringLiteral("NAME")].setValue(QStringLiteral("N"));
            m.move(n.table, c);
            if (QLatin1String(m.name) == QLatin1String("insert")) {
                EXPECT_EQ(n.table.state(), data::DatasetState::Insert);
                n.table.cancel();
            }
            EXPECT_EQ(n.table.state(), data::DatasetState::Browse);
            EXPECT_EQ(n.table[QStringLiteral("NAME")].asString(),
                      QString::fromLatin1(typed ? m.arrives : m.arrivesFromEmpty));
            EXPECT_EQ(n.rows(), typed ? QStringLiteral("A: N:94 B: C:") : QStringLiteral("A: B: C:"));
            EXPECT_EQ(n.posts, typed ? 2 : 0) << "the row and its number, in one post each";
        }
    }
    // A row typed at the end and a stored row edited are stored whole by the post itself.
    Numbered n;
    n.numberAfterPost();
    n.table.append();
    n.table[QStringLiteral("NAME")].setValue(QStringLiteral("D"));
    n.table.post();
    EXPECT_EQ(n.table.state(), data::DatasetState::Browse);
    n.table.first();
    n.table.edit();
    n.table[QStringLiteral("NAME")].setValue(QStringLiteral("A2"));
    n.table.setRecNo(2);
    EXPECT_EQ(n.rows(), QStringLiteral("A2:94 B: C: D:94"));
}

// A list that keeps its rows in a store of its own and reads them in the order of their names on open, as
// a directory's statement does; with a calculated field beside the stored ones.
class SortedStore : public data::Dataset {
public:
    std::vector<QString> names{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")};

    SortedStore() {
        addField(QStringLiteral("NAME"), DataType::String, 20);
        addField(QStringLiteral("SHOWN"), DataType::String, 20, FieldKind::Calculated);
        onCalcFields = [](data::Dataset& ds) {
            ds[QStringLiteral("SHOWN")].setValue(u'«' + ds[QStringLiteral("NAME")].asString() + u'»');
        };
        keepFieldsOnOpen(true);
        // A stored row may move in the order: the list is read again, every row under a new identity.
        afterPost = [](data::Dataset& ds) {
            const QString name = ds[QStringLiteral("NAME")].asString();
            ds.close();
            ds.open();
            ds.locate(QStringLiteral("NAME"), name);
        };
    }

protected:
    void doOpen() override {
        std::sort(names.begin(), names.end());
        for (const QString& name : names) appendRow({Variant(name), Variant()});
    }
    void doPost(const std::vector<Variant>& oldValues, std::vector<Variant>& newValues) override {
        if (oldValues.empty()) names.push_back(newValues[0].toText());
    }
};

// A move from a new row whose post reads the list again, in an order that puts the new row before the row
// asked for, arrives at that row, not at the one then standing where it stood.
TEST(DatasetEditTest, AMoveArrivesAtItsRowWhenThePostReadsTheListAnew) {
    const struct {
        const char* name;
        std::function<void(data::Dataset&)> move;
    } moves[] = {
        {"setRecNo to the row clicked", [](data::Dataset& ds) { ds.setRecNo(3); }},
        {"prior", [](data::Dataset& ds) { ds.prior(); }},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        SortedStore list;
        list.open();
        list.append();
        list[QStringLiteral("NAME")].setValue(QStringLiteral("B"));
        m.move(list);
        EXPECT_EQ(list.state(), data::DatasetState::Browse);
        EXPECT_EQ(list[QStringLiteral("NAME")].asString(), QStringLiteral("D"));
        EXPECT_EQ(list.recNo(), 4);
        EXPECT_EQ(list.recordCount(), 4);
    }
}

// A handler that opens its row again after every post is refused in words once the row was stored a few
// times over; the move does not happen and the row is left as last stored.
TEST(DatasetEditTest, AHandlerThatNeverLetsTheRowGoIsRefused) {
    Numbered n;
    n.table.afterPost = [](data::Dataset& ds) {
        ds.edit();
        ds[QStringLiteral("NUM")].setValue(ds[QStringLiteral("NUM")].asInteger() + 1);
    };
    n.table.edit();
    n.table[QStringLiteral("NAME")].setValue(QStringLiteral("A2"));
    EXPECT_EQ(errorText([&] { n.table.next(); }),
              QStringLiteral("The row is opened for editing again after every post"));
    EXPECT_EQ(n.table.state(), data::DatasetState::Browse);
    EXPECT_EQ(n.table.recNo(), 1);
    n.table.afterPost = nullptr;
    EXPECT_EQ(n.rows(), QStringLiteral("A2:7 B: C:"));
}

// A number typed into a field is read through what its column may hold: the rule said for it, else its
// storage's range and the decimals it shows. A sign, decimals, a range or letters it cannot hold are refused
// naming the text as typed, and nothing is stored; a number it holds is stored as read, blanks between its
// thousands and either decimal mark.
TEST(FieldTextTest, ATypedNumberIsReadThroughWhatItsColumnMayHold) {
    using Refusal = data::ConversionError::Refusal;
    MemTable t;
    t.addField(QStringLiteral("PRICE"), DataType::Float)
        ->setNumberRule(data::NumberRule::notNegative(2, 21474836.47));
    t.addField(QStringLiteral("PAID"), DataType::Float)
        ->setNumberRule(data::NumberRule::signedValue(2, 1000));
    t.addField(QStringLiteral("DAYS"), DataType::Integer)
        ->setNumberRule(data::NumberRule::notNegative(0, std::numeric_limits<qint32>::max()));
    data::Field* shown = t.addField(QStringLiteral("SHOWN"), DataType::Float);
    shown->setDisplayFormat(QStringLiteral("0.000"));
    t.addField(QStringLiteral("N"), DataType::Integer);
    t.open();
    t.append();
    tolvtest::expectTypedNumbers(
        t, {
               {"PRICE", "-5", Refusal::Negative, QStringLiteral("0.00 .. 21474836.47")},
               {"PRICE", "12.345", Refusal::Decimals, QStringLiteral("2")},
               {"PRICE", "1e999", Refusal::NotANumber, {}},
               {"PRICE", "abc", Refusal::NotANumber, {}},
               {"PRICE", "21474836.48", Refusal::OutOfRange, QStringLiteral("0.00 .. 21474836.47")},
               {"PRICE", "1 234,5", std::nullopt, {}, 1234.5},
               {"PAID", "-5", std::nullopt, {}, -5},
               {"PAID", "-1000.01", Refusal::OutOfRange, QStringLiteral("-1000.00 .. 1000.00")},
               {"DAYS", "1.5", Refusal::Decimals, QStringLiteral("0")},
               {"DAYS", "-1", Refusal::Negative, QStringLiteral("0 .. 2147483647")},
               {"DAYS", "30", std::nullopt, {}, 30},
               // Unsaid: the decimals the field shows, the sign and range of its storage.
               {"SHOWN", "0.1234", Refusal::Decimals, QStringLiteral("3")},
               {"SHOWN", "-0.125", std::nullopt, {}, -0.125},
               {"N", "7.0", Refusal::Decimals, QStringLiteral("0")},
               {"N", "-7", std::nullopt, {}, -7},
           });
    t.cancel();
}

TEST(FieldTextTest, ARefusedValueNamesItsTextItsFieldAndTheReason) {
    using Refusal = data::ConversionError::Refusal;
    MemTable t;
    t.addField(QStringLiteral("N"), DataType::Integer)->setDisplayLabel(QStringLiteral("Кількість"));
    t.addField(QStringLiteral("BIG"), DataType::LargeInt);
    t.addField(QStringLiteral("COUNT"), DataType::Integer)
        ->setNumberRule(data::NumberRule::notNegative(0, std::numeric_limits<qint32>::max()));
    t.addField(QStringLiteral("F"), DataType::Float);
    t.addField(QStringLiteral("C"), DataType::Currency);
    t.addField(QStringLiteral("D"), DataType::Date);
    t.addField(QStringLiteral("T"), DataType::Time);
    t.open();
    t.append();
    struct Case {
        const char* field;
        Variant given;
        Refusal refusal;
        QString limits;
    };
    const Case cases[] = {
        {"N", QStringLiteral("-5abc"), Refusal::NotANumber, {}},
        {"N", QStringLiteral("99999999999"), Refusal::OutOfRange,
         QStringLiteral("-2147483648 .. 2147483647")},
        {"N", 1e20, Refusal::OutOfRange, QStringLiteral("-2147483648 .. 2147483647")},
        // A number the type cannot hold at all; a count's range words start at its least value.
        {"COUNT", QStringLiteral("99999999999"), Refusal::OutOfRange, QStringLiteral("0 .. 2147483647")},
        {"BIG", QStringLiteral("99999999999999999999"), Refusal::OutOfRange,
         QStringLiteral("-9223372036854775808 .. 9223372036854775807")},
        {"F", QStringLiteral("1.2.3"), Refusal::NotANumber, {}},
        {"C", QStringLiteral("abc"), Refusal::NotANumber, {}},
        {"D", QStringLiteral("31.02.2024"), Refusal::NotADate, {}},
        {"T", QStringLiteral("полдень"), Refusal::NotATime, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field + (" " + c.given.toText().toStdString()));
        data::Field& field = t[QString::fromLatin1(c.field)];
        try {
            field.setValue(c.given);
            ADD_FAILURE() << "taken";
        } catch (const data::ConversionError& e) {
            EXPECT_EQ(e.text(), c.given.toText());
            EXPECT_EQ(e.fieldName(), field.fieldName());
            EXPECT_EQ(e.label(), field.displayLabel());
            EXPECT_EQ(e.refusal(), c.refusal);
            EXPECT_EQ(e.limits(), c.limits);
        }
        EXPECT_TRUE(field.isNull());
    }
    EXPECT_EQ(errorText([&] { t[QStringLiteral("N")].setText(QStringLiteral("x")); }),
              QStringLiteral("'x' is not a valid value for field 'Кількість'"));
    t[QStringLiteral("COUNT")].setValue(0);
    EXPECT_EQ(t[QStringLiteral("COUNT")].asInteger(), 0) << "the least value itself is taken";
    t.cancel();
}

namespace {

// An in-memory table whose post stands for the row's save, as a list of the database's does.
class StoringTable : public MemTable {
protected:
    bool storesPostedRows() const override { return true; }
};

template <class Table>
void defineRuled(Table& t) {
    t.addField(QStringLiteral("NAME"), DataType::String, 5);
    t.addField(QStringLiteral("COUNT"), DataType::Integer)
        ->setNumberRule(data::NumberRule::notNegative(0, std::numeric_limits<qint32>::max()));
    t.addField(QStringLiteral("WEIGHT"), DataType::Float)
        ->setNumberRule(data::NumberRule::notNegative(2, 1e7));
    t.addField(QStringLiteral("PAID"), DataType::Float)
        ->setNumberRule(data::NumberRule::signedValue(2, 1000));
    t.addField(QStringLiteral("N"), DataType::Integer);
    t.open();
}

}  // namespace

// A number its column cannot mean (a count below zero an earlier build stored) is taken as it is put into
// a row or read back, and judged only where the row is saved: requireRule names the value as the field
// shows it, the reason and the caption given; a value within the rule, none, or a field without a rule
// passes.
TEST(FieldRuleTest, AStoredNumberIsJudgedOnlyAsItsRowIsSaved) {
    using Refusal = data::ConversionError::Refusal;
    MemTable t;
    defineRuled(t);
    struct Case {
        const char* field;
        Variant value;
        std::optional<Refusal> refusal;  // none: passes
        QString shown;
        QString limits;
    };
    const Case cases[] = {
        {"COUNT", -1, Refusal::Negative, QStringLiteral("-1"), QStringLiteral("0 .. 2147483647")},
        {"COUNT", 0, std::nullopt},
        {"COUNT", Variant::null(), std::nullopt},
        {"WEIGHT", -0.5, Refusal::Negative, QStringLiteral("-0.5"), QStringLiteral("0.00 .. 10000000.00")},
        {"WEIGHT", 1e7 + 1, Refusal::OutOfRange, QStringLiteral("10000001"),
         QStringLiteral("0.00 .. 10000000.00")},
        {"PAID", -1000, std::nullopt},
        {"PAID", -1000.5, Refusal::OutOfRange, QStringLiteral("-1000.5"),
         QStringLiteral("-1000.00 .. 1000.00")},
        {"N", -7, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field + (" " + c.value.toText().toStdString()));
        data::Field& field = t[QString::fromLatin1(c.field)];
        t.append();
        field.setValue(c.value);
        t.post();
        EXPECT_EQ(field.isNull(), c.value.isEmpty()) << "taken and kept as put";
        if (!c.value.isEmpty()) {
            EXPECT_DOUBLE_EQ(field.asFloat(), c.value.toDouble()) << "taken and kept as put";
        }
        try {
            field.requireRule(QStringLiteral("Предметов"));
            EXPECT_FALSE(c.refusal) << "passed";
        } catch (const data::ConversionError& e) {
            ASSERT_TRUE(c.refusal) << e.message().toStdString();
            EXPECT_EQ(e.refusal(), *c.refusal);
            EXPECT_EQ(e.text(), c.shown);
            EXPECT_EQ(e.limits(), c.limits);
            EXPECT_EQ(e.label(), QStringLiteral("Предметов"));
            EXPECT_EQ(e.fieldName(), field.fieldName());
        }
    }
    // A value put as stored keeps a text longer than the field, which a value given is refused.
    t.append();
    t[QStringLiteral("NAME")].setStoredValue(QStringLiteral("довша назва"));
    EXPECT_EQ(t[QStringLiteral("NAME")].asString(), QStringLiteral("довша назва"));
    EXPECT_THROW(t[QStringLiteral("NAME")].setValue(QStringLiteral("довша назва")), data::ConversionError);
    t.cancel();
}

// Where a post is the row's save, it holds every field of the row to its rule, the fields the edit left as
// they were too: the row stays as edited, for the user to mend, and is stored once mended.
TEST(FieldRuleTest, APostThatSavesTheRowRefusesItsNumbersUntilMended) {
    using Refusal = data::ConversionError::Refusal;
    StoringTable t;
    defineRuled(t);
    t.append();
    t[QStringLiteral("COUNT")].setStoredValue(-1);
    t[QStringLiteral("WEIGHT")].setStoredValue(2.5);
    EXPECT_EQ(t[QStringLiteral("COUNT")].asInteger(), -1) << "put as stored";
    try {
        t.post();
        ADD_FAILURE() << "stored";
    } catch (const data::ConversionError& e) {
        EXPECT_EQ(e.fieldName(), QStringLiteral("COUNT"));
        EXPECT_EQ(e.refusal(), Refusal::Negative);
        EXPECT_EQ(e.text(), QStringLiteral("-1"));
    }
    EXPECT_EQ(t.state(), data::DatasetState::Insert);
    t[QStringLiteral("NAME")].setValue(QStringLiteral("інше"));
    EXPECT_THROW(t.post(), data::ConversionError) << "another field's change leaves the count to mend";
    t[QStringLiteral("COUNT")].setValue(2);
    t.post();
    EXPECT_EQ(t.state(), data::DatasetState::Browse);
    EXPECT_EQ(t[QStringLiteral("COUNT")].asInteger(), 2);
    EXPECT_EQ(t[QStringLiteral("NAME")].asString(), QStringLiteral("інше"));
}

// A lookup field's value is picked from its list: the text picks the first entry reading so (in any
// letter case) and its key fields take that entry's keys; a text no entry reads is refused, an empty one
// clears the keys. Its entries are the lookup's rows that show a text, with their keys, and picking by
// entry tells apart two that read alike.
TEST(DatasetEditTest, ALookupsTextPicksTheKeysBehindIt) {
    Contracts c;
    for (auto [id, name] : {std::pair{3, u""}, std::pair{4, u"Літвін"}}) {
        c.clients.append();
        c.clients[QStringLiteral("ID")].setValue(id);
        c.clients[QStringLiteral("NAME")].setValue(QString::fromUtf16(name));
        c.clients.post();
    }
    c.clients.setRecNo(2);
    data::Field& client = c.table[QStringLiteral("CLIENT")];
    std::vector<QString> texts;
    std::vector<int> keys;
    for (const data::Field::LookupEntry& e : client.lookupEntries()) {
        texts.push_back(e.text);
        ASSERT_EQ(e.keys.size(), 1u);
        keys.push_back(e.keys[0].toInt());
    }
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("Літвін"), QStringLiteral("Дем'яненко"),
                                           QStringLiteral("Літвін")}));
    EXPECT_EQ(keys, (std::vector<int>{1, 2, 4}));
    EXPECT_TRUE(client.isPickedLookup());
    EXPECT_FALSE(c.table[QStringLiteral("NUM")].isPickedLookup());

    int changes = 0;
    client.setOnChange([&changes](data::Field&) { ++changes; });
    c.table.append();
    c.table[QStringLiteral("ID")].setValue(5);
    client.setText(QStringLiteral("дем'яненко"));
    EXPECT_EQ(c.table[QStringLiteral("CLIENT_ID")].asInteger(), 2);
    EXPECT_EQ(client.asString(), QStringLiteral("Дем'яненко"));
    client.setLookupKeys({Variant(4)});
    EXPECT_EQ(c.table[QStringLiteral("CLIENT_ID")].asInteger(), 4);
    try {
        client.setValue(QStringLiteral("Коваль"));
        ADD_FAILURE() << "taken";
    } catch (const data::ConversionError& e) {
        EXPECT_EQ(e.refusal(), data::ConversionError::Refusal::NotAValue);
        EXPECT_EQ(e.fieldName(), QStringLiteral("CLIENT"));
        EXPECT_EQ(e.text(), QStringLiteral("Коваль"));
    }
    EXPECT_EQ(c.table[QStringLiteral("CLIENT_ID")].asInteger(), 4) << "a refused text changes nothing";
    client.setText(QString());
    EXPECT_TRUE(c.table[QStringLiteral("CLIENT_ID")].isNull());
    client.setText(QStringLiteral("Літвін"));
    c.table.post();
    EXPECT_EQ(changes, 4) << "a text, an entry, the keys cleared and a text again";
    EXPECT_EQ(c.table[QStringLiteral("CLIENT_ID")].asInteger(), 1);
    EXPECT_EQ(c.clients.recNo(), 2) << "the list is read without a move";

    // A key another field cannot take makes the lookup no pick.
    c.table[QStringLiteral("CLIENT_ID")].setReadOnly(true);
    EXPECT_FALSE(client.isPickedLookup());
}

TEST(FieldTextTest, FormatsHandlersAndValidCharacters) {
    setProcessFormats();
    MemTable t;
    data::Field* sum = t.addField(QStringLiteral("SUMMA"), DataType::Float);
    sum->setDisplayFormat(QStringLiteral(",0.00;-,0.00"));
    sum->setEditFormat(QStringLiteral("0.00"));
    data::Field* day = t.addField(QStringLiteral("D"), DataType::Date);
    data::Field* code = t.addField(QStringLiteral("CODE"), DataType::Integer);
    code->setOnGetText([](data::Field& f, QString& text, bool display) {
        text = f.isNull() ? QString() : (display ? QStringLiteral("№ ") : QString()) + f.asString();
    });
    code->setOnSetText(
        [](data::Field& f, const QString& text) { f.setValue(text.trimmed().remove(u'№').toInt()); });
    t.open();
    t.append();
    sum->setText(QStringLiteral("-1234567.891"));
    day->setText(QStringLiteral("25.05.2009"));
    code->setText(QStringLiteral("№ 12"));
    EXPECT_EQ(sum->displayText(), QStringLiteral("-1 234 567.89"));
    EXPECT_EQ(sum->text(), QStringLiteral("-1234567.89"));
    EXPECT_EQ(day->displayText(), QStringLiteral("25.05.2009"));
    EXPECT_EQ(code->displayText(), QStringLiteral("№ 12"));
    EXPECT_EQ(code->text(), QStringLiteral("12"));
    sum->setText(QString());
    EXPECT_TRUE(sum->isNull());
    EXPECT_EQ(sum->displayText(), QString());
    EXPECT_TRUE(sum->isValidChar(u'5') && sum->isValidChar(u'.') && !sum->isValidChar(u'x'));
    EXPECT_FALSE(code->isValidChar(u'.'));
    code->setValidChars([](QChar c) { return c.isDigit(); });
    EXPECT_FALSE(code->isValidChar(u'-'));
    t.post();
}

}  // namespace

TEST(FieldTextTest, AFieldWhoseColumnHoldsNoEmptyValueRefusesOneTypedOrPosted) {
    Contracts c;
    c.add(1, 1, 100.5, QStringLiteral("А-1"));
    // The list checks its required fields itself; the column's rule holds whoever checks.
    c.table.setRequiredCheckedOnPost(false);
    for (const char* name : {"CLIENT_ID", "SUMMA", "NUM"})
        c.table[QString::fromLatin1(name)].setRefusesEmpty(true);
    const auto missing = [](const std::function<void()>& act, const char* field) {
        try {
            act();
            ADD_FAILURE() << field << ": taken";
        } catch (const data::ConversionError& e) {
            EXPECT_EQ(e.refusal(), data::ConversionError::Refusal::Missing) << field;
            EXPECT_EQ(e.fieldName(), QString::fromLatin1(field));
        }
    };
    c.table.first();
    c.table.edit();
    // Nothing, or blanks, typed into a number, a text or a lookup whose key holds no empty value: the
    // value stays as it was.
    for (const QString& typed : {QString(), QStringLiteral("   ")}) {
        missing([&] { c.table[QStringLiteral("SUMMA")].setTypedText(typed); }, "SUMMA");
        missing([&] { c.table[QStringLiteral("NUM")].setTypedText(typed); }, "NUM");
        missing([&] { c.table[QStringLiteral("CLIENT")].setTypedText(typed); }, "CLIENT");
    }
    EXPECT_DOUBLE_EQ(c.table[QStringLiteral("SUMMA")].asFloat(), 100.5);
    EXPECT_EQ(c.table[QStringLiteral("NUM")].asString(), QStringLiteral("А-1"));
    EXPECT_EQ(c.table[QStringLiteral("CLIENT_ID")].asInteger(), 1);
    // A value typed over it is taken; a field without the rule takes nothing typed.
    c.table[QStringLiteral("SUMMA")].setTypedText(QStringLiteral("7"));
    c.table[QStringLiteral("ID")].setTypedText(QString());
    EXPECT_TRUE(c.table[QStringLiteral("ID")].isNull());
    c.table.cancel();

    // A row posted without the value, as a new row left so: refused naming the field, nothing stored.
    c.table.append();
    c.table[QStringLiteral("ID")].setValue(2);
    c.table[QStringLiteral("CLIENT_ID")].setValue(2);
    c.table[QStringLiteral("SUMMA")].setValue(5);
    missing([&] { c.table.post(); }, "NUM");
    EXPECT_EQ(c.table.state(), data::DatasetState::Insert) << "the row stays for the user to mend";
    c.table[QStringLiteral("NUM")].setValue(QStringLiteral("Б-2"));
    c.table.post();
    EXPECT_EQ(c.table.recordCount(), 2);
}
