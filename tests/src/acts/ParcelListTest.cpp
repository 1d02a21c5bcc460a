// The list of parcels: the numbers of their acts, the archive hidden or shown tinted, and the titles
// of its grid, on a real database.

#include <gtest/gtest.h>

#include "ActRows.h"
#include "kv_Translator.h"
#include "u_Parcel.h"

using namespace acttest;
using namespace TolvLogic;

namespace {

// The parcel list window's grid as the list sees it.
struct ListGrid : grid::GridView {
    // The source member is already built when the constructor body runs, so the address handed to
    // the base is valid from the start.
    ListGrid() : GridView(grid::GridKind::Eh) { setDataSource(&source); }
    QString gridName() const override { return QStringLiteral("DBGridEh1"); }
    QString formName() const override { return QStringLiteral("TFParcelList"); }
    grid::DataSource source;
};

// The tests find their own parcels by id, so other rows in the list do not matter to them.
class ParcelListTest : public ActSuite {
protected:
    // A committed parcel with acts of the numbers given.
    static int newParcel(bool archived, std::initializer_list<const char*> actNums) {
        // The id is drawn before the insert because both the parcel's number and its acts use it:
        // id 15 gives the number П-15.
        const int parcel = udb::genId(QStringLiteral("GEN_PARCEL_ID"));
        udb::execSql(QStringLiteral("insert into PARCEL (ID, NUM_PARCEL, DATE_PARCEL, IS_ARHIVE) values "
                                    "(%1, 'П-%1', '2024-03-15', %2)")
                         .arg(parcel)
                         .arg(archived ? 1 : 0));
        // The acts go in after the parcel they refer to; an empty list leaves a parcel without
        // acts.
        for (const char* num : actNums)
            udb::execSql(QStringLiteral("insert into ACT (ID, NUM, ID_PARCEL) values (%1, %2, %3)")
                             .arg(udb::genId(QStringLiteral("GEN_ACT_ID")))
                             .arg(lit(QString::fromUtf8(num)))
                             .arg(parcel));
        return parcel;
    }
    // A successful locate also makes the found row current, which background() and the field
    // checks in the tests rely on.
    static bool listed(Parcels& list, int id) { return list.getDataSet()->locate(QStringLiteral("ID"), id); }
    // The background of the parcel's row; "-" for the grid's own.
    static QString background(Parcels& list, int id) {
        EXPECT_TRUE(listed(list, id));
        grid::CellStyle s;
        grid::Column column;
        column.fieldName = QStringLiteral("NUM_PARCEL");
        // recNo() less one gives the row index that getCellParams works with, so the style is the
        // one of the row just located.
        list.getCellParams(list.getDataSet()->recNo() - 1, column, s);
        return s.background ? QString::number(*s.background, 16) : QStringLiteral("-");
    }
};

TEST_F(ParcelListTest, ActsColumnJoinsTheActNumbers) {
    const int two = newParcel(false, {"12/1", "Б-7"});
    const int none = newParcel(false, {});
    Parcels list(transaction.get());
    ASSERT_TRUE(list.open());
    // The parcel without acts must give an empty text; a null QString equals an empty one in Qt,
    // so either passes.
    for (const auto& [id, acts] : {std::pair{two, QStringLiteral("12/1, Б-7")}, std::pair{none, QString()}}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(listed(list, id));
        EXPECT_EQ(list.getDataSet()->fieldByName(QStringLiteral("ACTS")).asString(), acts);
        EXPECT_EQ(list.getCurrentId(), id);
    }
}

TEST_F(ParcelListTest, TheArchiveIsHiddenThenShownTintedWithoutOtherFilters) {
    const int open = newParcel(false, {});
    const int archived = newParcel(true, {});
    Parcels list(transaction.get());
    // The filter hides the open parcel and the archive rule hides the other one, so at first
    // neither is listed, for different reasons.
    list.addFilter(QStringLiteral("ID <> %1").arg(open));
    ASSERT_TRUE(list.open());
    EXPECT_FALSE(listed(list, archived));
    EXPECT_FALSE(listed(list, open));

    list.showArchive(true);
    EXPECT_FALSE(listed(list, archived)) << "takes effect at the next open only";
    list.reopen();
    // Showing the archive drops the added filter, so the open parcel it hid is listed again and
    // background() can find it.
    EXPECT_EQ(list.extraFilter(), QString());
    EXPECT_EQ(background(list, archived), QStringLiteral("e3e3e3"));
    EXPECT_EQ(background(list, open), QStringLiteral("-"));

    list.showArchive(false);
    list.reopen();
    // Hiding the archive again does not bring the old filter back: the open parcel stays listed.
    EXPECT_TRUE(listed(list, open));
    EXPECT_FALSE(listed(list, archived));
}

TEST_F(ParcelListTest, TheActsTitleDoesNothingWhileTheOthersSort) {
    newParcel(false, {"1"});
    Parcels list(transaction.get());
    ListGrid grid;
    list.bindGridEh(&grid);
    ASSERT_TRUE(list.open());
    const auto at = [&grid](const char* field) {
        for (size_t i = 0; i < grid.columns().size(); ++i)
            if (grid.columns()[i].fieldName == QString::fromLatin1(field)) return static_cast<int>(i);
        return -1;
    };
    const QString before = list.getQuery()->sql();
    grid.titleClicked(at("ACTS"), false);
    EXPECT_EQ(list.getQuery()->sql(), before);
    EXPECT_TRUE(grid.sortMarkedColumns().empty());
    EXPECT_TRUE(list.getDataSet()->active());

    // This click shows that the grid is wired to the list's sorting, so the unchanged statement
    // above does not come from a missing binding.
    grid.titleClicked(at("DATE_PARCEL"), false);
    EXPECT_TRUE(list.getQuery()->sql().endsWith(QStringLiteral("order by DATE_PARCEL")))
        << list.getQuery()->sql().toStdString();
    // With a marker on another column, the acts title still stays out of the order.
    grid.titleClicked(at("ACTS"), true);
    // The check covers the whole statement text and minds the case, so ACTS in capitals may not
    // stand in the select list either.
    EXPECT_FALSE(list.getQuery()->sql().contains(QStringLiteral("ACTS")));
}

TEST_F(ParcelListTest, TheColumnsAreTitledInTheInterfaceLanguage) {
    struct Case {
        const char* name;
        int language;
        QStringList titles;
    };
    const Case cases[] = {
        {.name = "Russian",
         .language = 1,
         .titles = {QStringLiteral("Номер"), QStringLiteral("Дата"),
                    QStringLiteral("Номера актов, добавленных в посылку")}},
        {.name = "Ukrainian",
         .language = 2,
         .titles = {QStringLiteral("Номер"), QStringLiteral("Дата"),
                    QStringLiteral("Номера актів, доданих до посилки")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The translator is one shared instance, so the texts are set before the list is built and
        // its columns are read.
        for (const auto& [key, text] : parcelTexts(c.language)) KVLibTranslator::instance().set(key, text);
        Parcels list(transaction.get());
        QStringList titles;
        QStringList fields;
        QList<int> widths;
        for (const grid::Column& column : list.columnsEh()) {
            titles << column.title;
            fields << column.fieldName;
            widths << column.width;
        }
        EXPECT_EQ(fields, (QStringList{"NUM_PARCEL", "DATE_PARCEL", "ACTS"}));
        EXPECT_EQ(widths, (QList<int>{60, 100, 255}));
        EXPECT_EQ(titles, c.titles);
    }
    // The Russian texts go back because later tests use the same translator. The checks above are
    // EXPECT, which do not leave the test, so a failed check does not skip this line.
    for (const auto& [key, text] : parcelTexts(1)) KVLibTranslator::instance().set(key, text);
}

}  // namespace
