// The lists of acts: the act windows' list with its colours, archive switch and parcel filter, and the
// export lists of the branch exchange with their period and choice.

#include <gtest/gtest.h>

#include <algorithm>

#include "ActRows.h"
#include "u_Act.h"

using namespace acttest;
using namespace TolvLogic;

namespace {

// The export window's grid as the list sees it.
struct ExportGrid : grid::GridView {
    // A view with no widget behind it. The source is attached in the constructor's body, when the
    // member already exists.
    ExportGrid() : GridView(grid::GridKind::Eh) { setDataSource(&source); }
    QString gridName() const override { return QStringLiteral("DBGridEh1"); }
    QString formName() const override { return QStringLiteral("TFExport"); }
    grid::DataSource source;
};

// The helpers take the list by reference and move its cursor, so the order of calls matters
// wherever a test works on the current row.
class ActListsTest : public ActSuite {
protected:
    // The interface language the lists name the pledge types in.
    tolvtest::OwnSettingsFile settings{"[LANG_MASTER]\r\ninterfeyce_lang=1\r\n"};

    // Besides telling whether the act is listed, locate() makes it the current row. Tests lean on
    // this to put the cursor on an act before unblocking or double-clicking it.
    static bool listed(Acts& list, int id) { return list.getDataSet()->locate(QStringLiteral("ID"), id); }
    // A missing act is reported as a failure here, but the test runs on, and the value returned is
    // then not that act's.
    static QString field(Acts& list, int id, const char* name) {
        EXPECT_TRUE(listed(list, id));
        return list.getDataSet()->fieldByName(QString::fromLatin1(name)).asString();
    }
    static grid::CellStyle style(Acts& list, int id, const char* fieldName) {
        grid::CellStyle s;
        EXPECT_TRUE(listed(list, id));
        grid::Column column;
        column.fieldName = QString::fromLatin1(fieldName);
        // recNo() counts rows from 1 and getCellParams() from 0. The style starts out empty, so a
        // colour the list does not set stays without a value.
        list.getCellParams(list.getDataSet()->recNo() - 1, column, s);
        return s;
    }
    static std::vector<int> ids(Acts& list) {
        return udb::columnToVector(*list.getDataSet(), QStringLiteral("ID"));
    }
    // For checks where the order of the list does not matter; ids() keeps that order.
    static std::set<int> idSet(Acts& list) {
        const std::vector<int> v = ids(list);
        return {v.begin(), v.end()};
    }
    // Reads the tick shown in the row; chosenIds() is the list's own account of the choice, and
    // tests check the two against each other.
    static bool chosen(Acts& list, int id) {
        EXPECT_TRUE(listed(list, id));
        return list.getDataSet()->fieldByName(QStringLiteral("IS_EXPORT")).asBoolean();
    }
    static int newBranchNumbered(int number) {
        return contracttest::newBranch(number, QStringLiteral("Філія %1").arg(number), false);
    }
};

// The acts cover local and imported ones, each to a warehouse and to the central office, and a
// blocked one. An act without wareTo is one to the central office.
TEST_F(ActListsTest, EachActShowsItsWarehousesAndColours) {
    const World& w = world();
    const int local =
        newAct({.type = w.gold, .wareFrom = w.wareMain, .wareTo = w.wareOther, .branch = w.branch});
    const int localToOffice = newAct({.type = w.gold, .wareFrom = w.wareMain, .branch = w.branch});
    // An imported act carries its warehouses as names, the pair of source and destination, in
    // place of a source warehouse of this database.
    const int importedToOffice =
        newAct({.type = w.gold,
                .branch = w.otherBranch,
                .imported = std::pair{QStringLiteral("Склад А"), QStringLiteral("ЦО")}});
    const int importedToWarehouse =
        newAct({.type = w.gold,
                .wareTo = w.wareOther,
                .branch = w.otherBranch,
                .imported = std::pair{QStringLiteral("Склад А"), QStringLiteral("Склад Б")}});
    const int blocked = newAct({.type = w.tech, .wareFrom = w.wareMain, .branch = w.branch, .blocked = true});
    // Created after the acts so that they are in what it reads. With true it can be read at once,
    // without a separate call to open.
    Acts list(transaction.get(), true);

    // The colours are optional: an empty one means that the list must leave the cell's colour
    // alone, not that it may be anything.
    struct Case {
        const char* name;
        int id;
        QString wareFrom;
        QString wareTo;
        std::optional<quint32> filial;
        std::optional<quint32> num;
        std::optional<quint32> text;
    };
    const quint32 blue = 0xA6CAF0;
    // Names that came with an imported act are shown with 3. in front, but a destination known as
    // a warehouse here keeps its own name. Both imported acts have a blue branch cell, and only
    // the one to the central office a blue number as well. Blocking greys the text and leaves the
    // background alone.
    const Case cases[] = {
        {"local, to a warehouse",
         local,
         QStringLiteral("Склад головний"),
         QStringLiteral("Склад №2"),
         {},
         {},
         {}},
        {"local, to the central office",
         localToOffice,
         QStringLiteral("Склад головний"),
         QStringLiteral("Центральный офис"),
         {},
         {},
         {}},
        {"imported, to the central office",
         importedToOffice,
         QStringLiteral("3.Склад А"),
         QStringLiteral("3.ЦО"),
         blue,
         blue,
         {}},
        {"imported, to a warehouse",
         importedToWarehouse,
         QStringLiteral("3.Склад А"),
         QStringLiteral("Склад №2"),
         blue,
         {},
         {}},
        {"blocked",
         blocked,
         QStringLiteral("Склад головний"),
         QStringLiteral("Центральный офис"),
         {},
         {},
         0x808080u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(field(list, c.id, "WARE_FROM"), c.wareFrom);
        EXPECT_EQ(field(list, c.id, "WARE_TO"), c.wareTo);
        EXPECT_EQ(style(list, c.id, "FILIAL").background, c.filial);
        EXPECT_EQ(style(list, c.id, "NUM").background, c.num);
        EXPECT_EQ(style(list, c.id, "NUM").text, c.text);
    }
    // Field, width and title go into one string, so a single comparison covers the columns' order,
    // widths and titles.
    QStringList columns;
    for (const grid::Column& c : list.columnsEh())
        columns << c.fieldName + u':' + QString::number(c.width) + u':' + c.title;
    EXPECT_EQ(columns.join(u' '),
              QStringLiteral("FILIAL:40:Филиал NUM:40:Номер NUM_PARCEL:40:Посылка ACT_DATE:100:Дата "
                             "SUBJTYPE:100:Тип залога WARE_FROM:100:Склад хранения "
                             "WARE_TO:110:Склад назначения"));
}

TEST_F(ActListsTest, UnderTheUkrainianInterfaceTheListsSpeakUkrainian) {
    const World& w = world();
    const int toOffice = newAct({.type = w.gold, .wareFrom = w.wareMain, .branch = w.branch});
    // The texts and the language setting are two separate things, and both are in place before the
    // list is built. The fixture's own file asks for language 1.
    const UkrainianActTexts texts;
    const tolvtest::OwnSettingsFile ukrainian{"[LANG_MASTER]\r\ninterfeyce_lang=2\r\n"};
    Acts list(transaction.get(), true);
    EXPECT_EQ(field(list, toOffice, "WARE_TO"), QStringLiteral("Центральний офіс"));
    // The expected name is read from the table of translated names, so the test does not depend on
    // how the pledge type is called there.
    EXPECT_EQ(
        field(list, toOffice, "SUBJTYPE"),
        scalar(QStringLiteral("select NAME as V from DEPOSIT_TYPES_LANGS where ID_REC = %1 and ID_LANG = 2")
                   .arg(w.gold))
            .toText());
    QStringList titles;
    for (const grid::Column& c : list.columnsEh()) titles << c.title;
    EXPECT_EQ(titles.join(u'/'), QStringLiteral("Філія/Номер/Посилка/Дата/Тип застави/Склад зберігання/"
                                                "Склад призначення"));
    auto office = Acts4export::scCreateCentralOfficeActs(transaction.get());
    EXPECT_EQ(office->columnsEh().back().title, QStringLiteral("Експорт"));
}

// An act of a type with no name in the interface language is left out of the list, and showing the
// archive does not bring it back.
TEST_F(ActListsTest, ArchivedActsAndTypesWithoutANameStayHidden) {
    const World& w = world();
    // One above the highest id in use, so the new type cannot clash with an existing one.
    const int type = scalar(QStringLiteral("select max(ID) + 1 as V from DEPOSIT_TYPES")).toInt();
    udb::execSql(QStringLiteral("insert into DEPOSIT_TYPES (ID, CODE) values (%1, 'UKONLY')").arg(type));
    // Named in language 2 alone, while the fixture's settings ask for language 1.
    udb::execSql(
        QStringLiteral("insert into DEPOSIT_TYPES_LANGS (ID_REC, ID_LANG, NAME) values (%1, 2, 'Інше')")
            .arg(type));
    const int unnamed = newAct({.type = type, .wareFrom = w.wareMain, .branch = w.branch});
    const int archived =
        newAct({.type = w.tech, .wareFrom = w.wareMain, .branch = w.branch, .archived = true});
    const int current = newAct({.type = w.tech, .wareFrom = w.wareMain, .branch = w.branch});
    Acts list(transaction.get(), true);
    EXPECT_FALSE(listed(list, unnamed));
    EXPECT_FALSE(listed(list, archived));
    EXPECT_TRUE(listed(list, current));
    EXPECT_FALSE(style(list, current, "NUM").background.has_value());
    // The switch is followed by reopen(), so the archived act is looked for in rows read under the
    // new setting.
    list.setShowArchive(true);
    list.reopen();
    EXPECT_TRUE(listed(list, archived));
    // Archived acts get a grey background; the current one above has none.
    EXPECT_EQ(style(list, archived, "NUM").background, 0xE3E3E3u);
    EXPECT_FALSE(listed(list, unnamed));
}

TEST_F(ActListsTest, UnblockingKeepsTheRowAndWaitsForItsOwnersCommit) {
    const World& w = world();
    const int blocked = newAct({.type = w.tech, .wareFrom = w.wareMain, .branch = w.branch, .blocked = true});
    // A second row gives the cursor somewhere else to go, so the check that it stays on the
    // unblocked act means something.
    newAct({.type = w.tech, .wareFrom = w.wareMain, .branch = w.branch});
    Acts list(transaction.get(), true);
    ASSERT_TRUE(listed(list, blocked));
    // The change shows in the list at once but is written under the transaction the list was
    // given, which the caller commits.
    list.unblockCurrent();
    EXPECT_EQ(list.getCurrentId(), blocked);
    EXPECT_EQ(list.getDataSet()->fieldByName(QStringLiteral("IS_BLOCKED")).asInteger(), 0);
    // Reads the stored value apart from the list, so it still finds 1 until commit() and 0
    // afterwards.
    const auto stored = [&] {
        return scalar(QStringLiteral("select IS_BLOCKED as V from ACT where ID = %1").arg(blocked)).toInt();
    };
    // With nothing marked, the selection is the current act alone.
    EXPECT_EQ(list.getSelectedIds(), std::set<int>{blocked});
    EXPECT_EQ(stored(), 1);
    commit();
    EXPECT_EQ(stored(), 0);
}

TEST_F(ActListsTest, TheParcelPickerListsFreePreciousMetalActsToAWarehouse) {
    const World& w = world();
    const int parcel = udb::genId(QStringLiteral("GEN_PARCEL_ID"));
    udb::execSql(QStringLiteral("insert into PARCEL (ID, NUM_PARCEL) values (%1, 'П-1')").arg(parcel));
    // The act that fits: precious metal, to a warehouse and in no parcel. Of the four below, the
    // archived one fits as well, and the others each miss one of these conditions.
    const int free =
        newAct({.type = w.gold, .wareFrom = w.wareMain, .wareTo = w.wareOther, .branch = w.branch});
    const int freeArchived = newAct({.type = w.gold,
                                     .wareFrom = w.wareMain,
                                     .wareTo = w.wareOther,
                                     .branch = w.branch,
                                     .archived = true});
    const int inParcel = newAct({.type = w.gold,
                                 .wareFrom = w.wareMain,
                                 .wareTo = w.wareOther,
                                 .branch = w.branch,
                                 .parcel = parcel});
    const int toOffice = newAct({.type = w.gold, .wareFrom = w.wareMain, .branch = w.branch});
    const int tech =
        newAct({.type = w.tech, .wareFrom = w.wareMain, .wareTo = w.wareOther, .branch = w.branch});

    // The flag goes to setParcelFilter(): true lists the acts that are in no parcel, false those
    // of the given parcel.
    struct Case {
        const char* name;
        bool free;
        std::set<int> in;
        std::set<int> out;
    };
    const Case cases[] = {
        {"free", true, {free, freeArchived}, {inParcel, toOffice, tech}},
        {"in the parcel", false, {inParcel}, {free, freeArchived, toOffice, tech}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With false the list is not opened yet, so the archive switch and the parcel filter can
        // be set first.
        Acts list(transaction.get(), false);
        // The archive is shown because the picker must offer the archived free act too.
        list.setShowArchive(true);
        list.reload();
        list.setParcelFilter(parcel, c.free);
        // The qualified name calls QueryWrapper's own open(), whatever Acts itself may define
        // under that name.
        list.QueryWrapper::open();
        for (int id : c.in) EXPECT_TRUE(listed(list, id)) << id;
        for (int id : c.out) EXPECT_FALSE(listed(list, id)) << id;
        // The parcel's act is only in the second list, and field() would report a failure in the
        // first.
        if (!c.free) {
            EXPECT_EQ(field(list, inParcel, "NUM_PARCEL"), QStringLiteral("П-1"));
        }
    }
    // newAct() was given no items for this act, so it has no contents to find.
    EXPECT_FALSE(Acts::scHasSubjs(free));

    Acts empty(transaction.get(), true);
    // A condition that is never true gives an empty list, for which the current id is 0.
    empty.addFilter(QStringLiteral("1=0"));
    empty.QueryWrapper::open();
    EXPECT_EQ(empty.getCurrentId(), 0);
}

TEST_F(ActListsTest, TheExportListsTakeTheBranchsActsOfThePeriod) {
    const World& w = world();
    // A branch of the test's own, so the exact sets of ids below hold whatever other acts the
    // database has.
    const int branch = newBranchNumbered(31);
    // An empty wareTo makes an act to the central office; the modification time is what the period
    // is compared with.
    const auto act = [&](std::optional<int> wareTo, const char* modified, bool archived = false,
                         bool blocked = false, bool imported = false) {
        ActRow r{.type = w.gold,
                 .wareFrom = w.wareMain,
                 .wareTo = wareTo,
                 .branch = branch,
                 .archived = archived,
                 .blocked = blocked,
                 .modified = QString::fromLatin1(modified)};
        if (imported) r.imported = std::pair{QStringLiteral("Склад А"), QStringLiteral("ЦО")};
        return newAct(r);
    };
    // The period's end, 10 April, is taken as its midnight: a change at 00:00:00 that day still
    // falls inside, the one at 10:00:00 below does not.
    const int midnight = act({}, "2009-04-10 00:00:00");
    const int lateOnTheLastDay = act({}, "2009-04-10 10:00:00");
    // Archived acts are exported like others; the blocked and imported ones below have the same
    // date and are left out.
    const int archived = act({}, "2009-04-03 12:00:00", true);
    const int blocked = act({}, "2009-04-03 12:00:00", false, true);
    const int imported = act({}, "2009-04-03 12:00:00", false, false, true);
    // One second before the period that starts on 1 April.
    const int before = act({}, "2009-03-31 23:59:59");
    const int ware = act(w.wareOther, "2009-04-05 09:00:00");
    const int otherBranch = newAct({.type = w.gold,
                                    .wareFrom = w.wareMain,
                                    .branch = w.branch,
                                    .modified = QStringLiteral("2009-04-05 09:00:00")});

    // The two lists divide the acts by destination: those without a warehouse go to the first, the
    // others to the second. This holds before a period is set, as the next checks show.
    auto office = Acts4export::scCreateCentralOfficeActs(transaction.get());
    auto wares = Acts4export::scCreateWareActs(transaction.get());
    EXPECT_TRUE(listed(*office, archived));
    EXPECT_FALSE(listed(*office, ware));
    EXPECT_TRUE(listed(*wares, ware));
    // Everything is chosen before the period is narrowed. Afterwards the choice holds just the
    // acts still listed, so none outside the period remains chosen.
    office->chooseAll();
    wares->chooseAll();
    office->setPeriodFilter(branch, day(1, 4), day(10, 4));
    wares->setPeriodFilter(branch, day(1, 4), day(10, 4));

    EXPECT_EQ(idSet(*office), (std::set<int>{archived, midnight}));
    EXPECT_EQ(office->chosenIds(), ids(*office));  // in the order they were listed
    EXPECT_EQ(ids(*wares), std::vector<int>{ware});
    EXPECT_EQ(wares->chosenIds(), std::vector<int>{ware});
    for (int id : {lateOnTheLastDay, blocked, imported, before, otherBranch})
        EXPECT_FALSE(listed(*office, id)) << id;
    EXPECT_TRUE(chosen(*office, midnight));

    // A period starting on the last day: the late change is listed, and unchosen.
    office->clearFilter();
    office->filterCentralOffice();
    // Only the act changed at midnight on 10 April lies in both periods, and it keeps its choice.
    // The later change of that day comes into view unchosen, and the archived act of 3 April drops
    // out.
    office->setPeriodFilter(branch, day(10, 4), day(12, 4));
    EXPECT_EQ(idSet(*office), (std::set<int>{midnight, lateOnTheLastDay}));
    EXPECT_EQ(office->chosenIds(), std::vector<int>{midnight});
    EXPECT_FALSE(chosen(*office, lateOnTheLastDay));
    EXPECT_TRUE(chosen(*office, midnight));

    // A double click chooses a central-office act (at the end) or takes it out; a warehouse act ignores it.
    ExportGrid grid;
    office->bindGridEh(&grid);
    ASSERT_TRUE(listed(*office, lateOnTheLastDay));
    // Goes through the bound grid to the list's handler, which acts on the row that listed() made
    // current just before.
    grid.rowDoubleClicked();
    EXPECT_EQ(office->chosenIds(), (std::vector<int>{midnight, lateOnTheLastDay}));
    ASSERT_TRUE(listed(*office, midnight));
    office->gridDblClick();
    // The handler called directly: a second choice of the same act takes it out, while the cursor
    // stays on its row.
    EXPECT_EQ(office->chosenIds(), std::vector<int>{lateOnTheLastDay});
    EXPECT_EQ(office->getCurrentId(), midnight);
    EXPECT_FALSE(chosen(*office, midnight));
    // Chosen again, the act goes to the end and not back to its former place: the order is now the
    // reverse of the one after the first double click.
    office->gridDblClick();
    EXPECT_EQ(office->chosenIds(), (std::vector<int>{lateOnTheLastDay, midnight}));
    ASSERT_TRUE(listed(*wares, ware));
    // The choice of a warehouse act cannot be changed by double click: it was chosen with the rest
    // and stays so.
    wares->gridDblClick();
    EXPECT_EQ(wares->chosenIds(), std::vector<int>{ware});

    QStringList editable;
    // In the central-office list only the number and the export mark may be edited.
    for (const grid::Column& c : office->columnsEh())
        if (!c.readOnly) editable << c.fieldName;
    EXPECT_EQ(editable.join(u' '), QStringLiteral("NUM IS_EXPORT"));
    EXPECT_EQ(office->columnsEh().back().title, QStringLiteral("Экспорт"));
    // The warehouse list does not end with the export mark, in line with its ignoring the double
    // click.
    EXPECT_NE(wares->columnsEh().back().fieldName, QStringLiteral("IS_EXPORT"));
}

}  // namespace
