// The warehouse statement over open, closed, sold and imported contracts in two branches: its list, the
// window's branch filter and column layout, and its printout read back with pdftotext.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "kv_DbGridUtl.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/preport/Report.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/LookupCombo.h"
#include "r_WareList.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/platform/preport/PdfText.h"
#include "tests/src/contracts/ContractRows.h"

namespace {

using contracttest::day;
using contracttest::lit;
using TolvReports::TRWare;

// What SetUpTestSuite writes for one contract. The defaults let a row leave out the note and the
// import mark.
struct Pledge {
    const char* number;
    int branch;  // 2 or 3
    // Only contracts with state 0 are expected in the statement; 1, 2 and 3 must stay out of it.
    int state;
    QStringList items;
    const char* note = "";
    bool imported = false;
};

// The contracts of state 0 give four lines: two for 2-01, one for 2-02 though it has no items, and
// one for 3-01. The items of the other three are named after their state, so a stray one is easy
// to spot in the printout.
const std::vector<Pledge>& fixture() {
    static const std::vector<Pledge> rows = {
        {"2-01", 2, 0, {"Кольцо", "Цепь"}, "на витрине"},
        {"2-02", 2, 0, {}},
        {"3-01", 3, 0, {"Часы"}, "", true},
        {"3-02", 3, 1, {"Закрытый"}},
        {"3-03", 3, 2, {"Проданный"}},
        {"3-04", 3, 3, {"На продаже"}},
    };
    return rows;
}

class WareReport : public tolvtest::DbSuite {
protected:
    // Written once for the suite. The tests only read these rows, so their counts hold in whatever
    // order the tests run.
    static void SetUpTestSuite() {
        tolvtest::DbSuite::SetUpTestSuite();
        // The two leading zeros are padding that lets a branch number serve as the index:
        // branches[2] and branches[3] hold the new IDs. A pledge with another number would get 0
        // or read past the end.
        const int branches[] = {0, 0, contracttest::newBranch(2, QStringLiteral("Второй"), false),
                                contracttest::newBranch(3, QStringLiteral("Третий"), true)};
        const int client = contracttest::newClient(QStringLiteral("Иванов Иван"));
        const int type =
            contracttest::scalar(QStringLiteral("select ID as V from DEPOSIT_TYPES where CODE = 'GOLD'"))
                .toInt();
        const int place = udb::genId(QStringLiteral("GEN_PLACES_ID"));
        udb::execSql(
            QStringLiteral("insert into PLACES (PLACE_ID, PLACE_NAME) values (%1, 'Сейф')").arg(place));
        // Contracts get consecutive days from 1 February 2024, so the first, 2-01, has the
        // 01.02.2024 looked for in the printout. The underscore keeps the counter from hiding the
        // function day called in the loop.
        int day_ = 1;
        for (const Pledge& p : fixture()) {
            const int id = contracttest::newContract({.clientId = client,
                                                      .date = day(day_++, 2, 2024),
                                                      .state = p.state,
                                                      .number = QString::fromUtf8(p.number),
                                                      .filialId = branches[p.branch],
                                                      .depositType = type});
            // An update, not an insert: it relies on newContract having made the deposit row, and
            // would change nothing without one.
            udb::execSql(
                QStringLiteral("update PENALTY_DEPOSITS set DEPOSIT_PLACE = %1 where CONTRACT_ID = %2")
                    .arg(place)
                    .arg(id));
            udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set NOTE = %1 where CONTRACT_ID = %2")
                             .arg(lit(QString::fromUtf8(p.note)))
                             .arg(id));
            // The contract keeps its own client and place, Иванов Иван and Сейф, and the import
            // row names others. The expected line for 3-01 shows that the import's names win.
            if (p.imported)
                udb::execSql(
                    QStringLiteral("insert into CONTRACT_IMPORT (CONTRACT_ID, CLIENT_NAME, DEPOSIT_PLACE) "
                                   "values (%1, 'Петров из филиала', 'Чужой склад')")
                        .arg(id));
            for (const QString& item : p.items)
                udb::execSql(
                    QStringLiteral("insert into SUBJECTS (ID, ID_CONTRACT, NAME) values (%1, %2, %3)")
                        .arg(udb::genId(QStringLiteral("GEN_SUBJECTS_ID")))
                        .arg(id)
                        .arg(lit(item)));
        }
    }

    // Joins four fields of each row into one text, keeping the row order. An item that is missing
    // leaves an empty place, as in "2-02||Иванов Иван|Сейф".
    static QStringList lines(data::Dataset& list) {
        QStringList out;
        for (list.first(); !list.eof(); list.next())
            out << QStringList{list.fieldByName(QStringLiteral("CONTRACT_NUM")).asString(),
                               list.fieldByName(QStringLiteral("SUBJ_NAME")).asString(),
                               list.fieldByName(QStringLiteral("_CLIENT_NAME")).asString(),
                               list.fieldByName(QStringLiteral("_PLACE_NAME")).asString()}
                       .join(u'|');
        return out;
    }

    // The space after the number keeps 3 from matching a branch such as 31. Without a match the
    // combo stays as it was, and the caller notices by the row count.
    static void chooseBranch(TRWare& w, int number) {
        for (int i = 0; i < w.combo_Filial->count(); ++i)
            if (w.combo_Filial->itemText(i).startsWith(QString::number(number) + u' '))
                w.combo_Filial->setCurrentIndex(i);
    }

    // The showing test ends in Ukrainian, and the printout test expects Russian texts.
    void TearDown() override { ui::Form::setLanguage(ui::kLanguageRussian); }

    tolvtest::ScopedUserIni userIni;
    tolvtest::OwnSettingsFile settings{"[LANG_MASTER]\ninterfeyce_lang=1\n"};
    ui::ScriptedDialogs boxes;
    // Must come after boxes, whose address it keeps, so that it is destroyed before it.
    ui::ScopedDialogs scoped{&boxes};
};

TEST_F(WareReport, ListsEveryItemOfTheOpenContractsWithTheImportsOwnClientAndPlace) {
    const struct {
        const char* name;
        int branchId;  // by number: 0 all
        QStringList lines;
    } cases[] = {
        {"all branches",
         0,
         {"2-01|Кольцо|Иванов Иван|Сейф", "2-01|Цепь|Иванов Иван|Сейф", "2-02||Иванов Иван|Сейф",
          "3-01|Часы|Петров из филиала|Чужой склад"}},
        {"branch 2",
         2,
         {"2-01|Кольцо|Иванов Иван|Сейф", "2-01|Цепь|Иванов Иван|Сейф", "2-02||Иванов Иван|Сейф"}},
        {"branch 3", 3, {"3-01|Часы|Петров из филиала|Чужой склад"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // readList takes the branch's ID, while the cases give its number, so the number is looked
        // up first. 0 is passed on as it is.
        const int branch =
            c.branchId == 0
                ? 0
                : contracttest::scalar(
                      QStringLiteral("select ID as V from DIR_FILIAL where NUMBER = %1").arg(c.branchId))
                      .toInt();
        data::MemTable list;
        // A table made by the test needs defineList before readList. The window's own table is
        // read without it in the printout test.
        TRWare::defineList(list);
        TRWare::readList(list, branch, 1);
        QStringList got = lines(list);
        // Items of one contract come in the database's order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.lines);
    }
    // The type names follow the language asked for.
    data::MemTable list;
    TRWare::defineList(list);
    for (const int language : {1, 2}) {
        TRWare::readList(list, 0, language);
        // The expected name is read from the database, so the test does not depend on its wording.
        // The current row will do, since the contracts share the one GOLD type.
        const QString expected =
            contracttest::scalar(
                QStringLiteral("select L.NAME as V from DEPOSIT_TYPES_LANGS L join DEPOSIT_TYPES "
                               "T on T.ID = L.ID_REC where T.CODE = 'GOLD' and L.ID_LANG = %1")
                    .arg(language))
                .toText();
        EXPECT_EQ(list.fieldByName(QStringLiteral("TYPE_NAME")).asString(), expected);
    }
}

// Each showing starts on all branches; the branch chosen narrows the grid; the window is made once.
TEST_F(WareReport, EveryShowingStartsOnAllBranchesAndTheComboNarrowsTheGrid) {
    QWidget owner;
    // Set in the first showing and compared in the second, where a newly made window would have
    // another address.
    TRWare* first = nullptr;
    for (const int language : {ui::kLanguageRussian, ui::kLanguageUkrainian}) {
        SCOPED_TRACE(language);
        ui::Form::setLanguage(language);
        // A record count cannot be -1, so these values also fail the checks below if the handler
        // never runs.
        int shownAtStart = -1, shownIn3 = -1;
        QString special, title, print;
        tolvtest::onModal<TRWare>([&](TRWare& w) {
            if (!first) first = &w;
            EXPECT_EQ(&w, first);
            // In the second pass this also proves that branch 3, chosen in the first, was
            // forgotten.
            EXPECT_EQ(w.filialId(), 0);
            special = w.combo_Filial->currentText();
            title = w.windowTitle();
            print = w.Button1->text();
            shownAtStart = w.list().recordCount();
            chooseBranch(w, 3);
            // Only 3-01 with its single item is left of the four lines.
            shownIn3 = w.list().recordCount();
            // The grid's height is tied to the window's, not fixed.
            EXPECT_EQ(w.grid->height(), w.height() - 77);
            QTest::mouseClick(w.Button7, Qt::LeftButton);
        });
        EXPECT_EQ(TolvReports::showWareReport(&owner), ui::ModalResult::Cancel);
        EXPECT_EQ(shownAtStart, 4);
        EXPECT_EQ(shownIn3, 1);
        // A language other than 1 gets the Ukrainian texts, so another language added to the loop
        // would need expected texts of its own.
        EXPECT_EQ(special, language == 1 ? QStringLiteral("<все филиалы>") : QStringLiteral("<всі філії>"));
        EXPECT_EQ(title, language == 1 ? QStringLiteral("Складская ведомость")
                                       : QStringLiteral("Складська відомість"));
        EXPECT_EQ(print, language == 1 ? QStringLiteral("Печать") : QStringLiteral("Друк"));
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

TEST_F(WareReport, TheColumnOrderAndWidthsSurviveARestart) {
    std::vector<grid::Column> changed;
    {
        // The inner block destroys this window before the next one is made, so the layout can only
        // reach the second through what was saved.
        TRWare w(nullptr);
        tolvtest::onModal<TRWare>([&](TRWare& shown) {
            // columns are changed in a copy and set back as a whole. The swap brings SUBJ_NAME
            // from index 3 to the front.
            std::vector<grid::Column> columns = shown.grid->columns();
            std::swap(columns[0], columns[3]);
            columns[1].width = 150;
            columns[1].userWidth = true;
            shown.grid->setColumns(columns);
            // Read back from the grid, not taken from the copy, so the comparison uses what the
            // grid accepted.
            changed = shown.grid->columns();
            shown.Button7->click();
        });
        w.showModal();
    }
    // This window is never shown, so its columns must be restored by the time the constructor
    // returns.
    TRWare next(nullptr);
    // The loop indexes both lists by the same number, so unequal sizes have to stop the test here.
    ASSERT_EQ(next.grid->columns().size(), changed.size());
    for (std::size_t i = 0; i < changed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(next.grid->columns()[i].fieldName, changed[i].fieldName);
        EXPECT_EQ(next.grid->columns()[i].width, changed[i].width);
    }
    // Without this the loop would also pass if the grid had ignored the swap, since both windows
    // would then show the default order.
    EXPECT_EQ(next.grid->columns()[0].fieldName, QStringLiteral("SUBJ_NAME"));
}

TEST_F(WareReport, ThePrintoutIsDatedTodayGroupedByBranchAndSigned) {
    TRWare w(nullptr);
    // The window is not shown, so its list is filled here, for all branches and in language 1,
    // before the report is made from it.
    TRWare::readList(w.list(), 0, 1);
    const auto report = w.makeReport();
    ASSERT_TRUE(report->prepare());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("ware.pdf"));
    report->savePdf(pdf);
    const QString text = preporttest::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Складская ведомость на ") +
                              QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Филиал № 2 - Второй")));
    EXPECT_TRUE(text.contains(QStringLiteral("Филиал № 3 - Третий")));
    // indexOf gives -1 for a missing text, which would pass as "earlier". The two checks above
    // rule that out.
    EXPECT_LT(text.indexOf(QStringLiteral("Филиал № 2 - Второй")),
              text.indexOf(QStringLiteral("Филиал № 3 - Третий")));
    // Taken from both branches: the import's client and place from 3-01, and the contract's own
    // client, place, item, note and date from 2-01.
    for (const char* shown : {"Петров из филиала", "Чужой склад", "Иванов Иван", "Сейф", "Кольцо",
                              "на витрине", "01.02.2024", "МОЛ __________________"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown;
    // The item names of the contracts in states 1, 2 and 3.
    for (const char* hidden : {"Закрытый", "Проданный", "На продаже"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(hidden))) << hidden;
}

}  // namespace
