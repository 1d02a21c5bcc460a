// The act contract picker driven by clicks on the offscreen platform, its boxes scripted: what it
// returns, what it hides, the deferral application from its menu and the colour of archived rows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QHeaderView>
#include <QTest>

#include "f_ActContracts.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/DbGrid.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/acts/ActRows.h"
#include "tests/support/OwnSettingsFile.h"
#include "u_Act.h"
#include "u_ContractDialogs.h"
#include "u_accruals.h"

using namespace acttest;
using namespace TolvLogic;
using TolvMain::TFActContracts;

namespace {

// The same date goes into the list's parameters, into scExecute and into the expected deferral
// calls, so these three agree by construction.
const core::DateTime kActDate = day(1, 4);

// Each test opens the picker through pick(), whose action runs inside the modal window and has to
// close it. The list object belongs to the fixture and not to one opening, so the hidden ids and
// the archive flag left by one pick() are what the next one starts from.
class ActContractsPickerTest : public ActSuite {
protected:
    void SetUp() override {
        // The base set-up comes first because world() and newPlace() are used further down. The
        // settings and the box script are put in place before the list exists and before a picker
        // can open.
        ActSuite::SetUp();
        userIni = std::make_unique<tolvtest::ScopedUserIni>();
        settings = std::make_unique<tolvtest::OwnSettingsFile>("[LANG_MASTER]\r\ninterfeyce_lang=1\r\n");
        scoped = std::make_unique<ui::ScopedDialogs>(&dialogs);
        // The deferral entry is state of the whole program and one test overwrites it, so its
        // value is kept here for TearDown to put back.
        savedEntry = TolvMain::contractDialogs().scShowZayavlenie;
        // A new warehouse for each test keeps contracts made by other tests out of the list; the
        // expectations name exact ids and would fail on a stray row.
        ware = newPlace(QStringLiteral("Склад ") + QString::number(++wareCount()));
        list = std::make_unique<ActContracts>(&cache, nullptr);
        list->setParams(world().branch, world().tech, ware, kActDate);
    }
    void TearDown() override {
        // The list goes before everything it was set up with; the rest is undone in the reverse
        // order of SetUp, with the base last.
        list.reset();
        TolvMain::contractDialogs().scShowZayavlenie = savedEntry;
        scoped.reset();
        settings.reset();
        userIni.reset();
        ActSuite::TearDown();
    }
    static int& wareCount() {
        // The counter is static because gtest builds a new fixture object for each test: a plain
        // member would start at 0 every time and give every warehouse the name "Склад 1".
        static int n = 0;
        return n;
    }

    // A contract of the list's branch, type and warehouse, far past its term at the act date.
    int debtor(int state = csOPENED, int archive = 0) {
        // Branch, type and warehouse repeat the values given to setParams, which is what brings
        // the contract into the list. The state and the archive flag are the parts a test varies.
        const int id = newPledge(world(), {.type = world().tech,
                                           .state = state,
                                           .items = {Item{.depositSum = 50000}},
                                           .place = ware,
                                           .branch = world().branch})
                           .contract;
        udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set IS_ARCHIVE = %1 where CONTRACT_ID = %2")
                         .arg(archive)
                         .arg(id));
        return id;
    }

    // The contract ids the picker's grid shows, top down.
    static std::vector<int> shown(TFActContracts& w) {
        std::vector<int> ids;
        data::Dataset* ds = w.gr_contracts->dataSet();
        // Rows are counted on the grid's model and read from its dataset by the same number, so
        // this relies on the two having the same row order. An empty grid gives an empty vector.
        const int key = ds->fieldByName(QStringLiteral("CONTRACT_ID")).index();
        for (int row = 0; row < w.gr_contracts->model()->rowCount(); ++row)
            ids.push_back(ds->valueAt(row, key).toInt());
        return ids;
    }
    static void clickRow(TFActContracts& w, int row) {
        // visualRect answers in viewport coordinates, so the click goes to the viewport; sent to
        // the grid itself it would be off by the headers.
        const QRect cell = w.gr_contracts->visualRect(w.gr_contracts->model()->index(row, 1));
        QTest::mouseClick(w.gr_contracts->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Opens the grid's menu over the row, as a right click does, and leaves it open.
    static void openMenu(TFActContracts& w, int row) {
        // The click makes the row current before the menu opens, since the menu's actions work on
        // the current contract. Whoever calls this hides the menu again.
        clickRow(w, row);
        const QRect cell = w.gr_contracts->visualRect(w.gr_contracts->model()->index(row, 1));
        emit w.gr_contracts->customContextMenuRequested(cell.center());
    }

    // Runs the picker with the action inside it; the ids it returns.
    std::vector<int> pick(std::function<void(TFActContracts&)> action) {
        // Without this flag a picker that never opened would skip every expectation in the action,
        // and its empty result would look like a cancel.
        bool ran = false;
        tolvtest::onModal<TFActContracts>([&](TFActContracts& w) {
            ran = true;
            action(w);
        });
        // This call returns only when the window closes, so the handler is registered before it
        // and every action ends with a click on a closing button.
        const std::vector<int> ids = TFActContracts::scExecute(*list, kActDate);
        EXPECT_TRUE(ran);
        return ids;
    }

    std::unique_ptr<tolvtest::ScopedUserIni> userIni;
    std::unique_ptr<tolvtest::OwnSettingsFile> settings;
    ui::ScriptedDialogs dialogs;
    std::unique_ptr<ui::ScopedDialogs> scoped;
    decltype(TolvMain::ContractDialogs::scShowZayavlenie) savedEntry;
    int ware = 0;
    // The list is given the cache's address. Declared after the cache, it would also be destroyed
    // before it if TearDown had not reset it already.
    AccrualsCacher cache;
    std::unique_ptr<ActContracts> list;
};

// One list goes through four openings: c, b, a are shown and cancelled; the same three are shown
// and c is added; b and a are shown and both added; then nothing is left.
TEST_F(ActContractsPickerTest, CancelReturnsNothingAndOkGivesTheCurrentOrEverySelectedContractOnce) {
    const int a = debtor();
    const int b = debtor();
    const int c = debtor(csONSALE);

    std::vector<int> listed;
    EXPECT_TRUE(pick([&](TFActContracts& w) {
                    listed = shown(w);
                    EXPECT_EQ(w.windowTitle(), QStringLiteral("Список договоров"));
                    EXPECT_EQ(w.minimumSize(), QSize(757, 300));
                    // The click moves the current row to b just before the cancel. The next
                    // opening still gives c, so a cancelled position is neither returned nor
                    // remembered.
                    clickRow(w, 1);
                    w.gr_contracts->horizontalHeader()->resizeSection(0, 123);
                    QTest::mouseClick(w.btn_cancel, Qt::LeftButton);
                }).empty());
    EXPECT_EQ(listed, (std::vector<int>{c, b, a}));  // newest contract first
    EXPECT_TRUE(list->hiddenIds().empty());

    // No selection: the current row's contract, the first one as the picker opens.
    EXPECT_EQ(pick([&](TFActContracts& w) {
                  // The column the user widened keeps its width from the per-user file.
                  EXPECT_EQ(w.gr_contracts->columns()[0].width, 123);
                  QTest::mouseClick(w.btn_add, Qt::LeftButton);
              }),
              std::vector<int>{c});

    // Every row, ascending and once each; none of them offered at the next opening.
    EXPECT_EQ(pick([&](TFActContracts& w) {
                  EXPECT_EQ(shown(w), (std::vector<int>{b, a}));
                  // N1 selects every row. The grid shows b above a while the result is a, b, so
                  // the order comes from the ids and not from the rows.
                  openMenu(w, 0);
                  w.N1->trigger();
                  w.menu_contrList->hide();
                  QTest::mouseClick(w.btn_add, Qt::LeftButton);
              }),
              (std::vector<int>{a, b}));
    EXPECT_TRUE(pick([&](TFActContracts& w) {
                    EXPECT_TRUE(shown(w).empty());
                    QTest::mouseClick(w.btn_add, Qt::LeftButton);  // an empty list gives nothing
                }).empty());
    // Each contract's debt was computed once over the four openings.
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ActContractsPickerTest, TheDeferralApplicationIsForOpenContractsAndASavedOneHidesTheContract) {
    const int first = debtor();
    const int second = debtor();
    const int onSale = debtor(csONSALE);
    std::vector<std::pair<int, int>> calls;  // contract, date
    // The stub below captures this by reference, so the action can change the answer while the
    // picker stays open.
    int answer = TolvMain::mrCancel;
    TolvMain::contractDialogs().scShowZayavlenie = [&](int id, core::DateTime date) {
        calls.emplace_back(id, date.dayNumber());
        return answer;
    };
    const auto application = [](TFActContracts& w, int row) {
        openMenu(w, row);
        // The state is read before the trigger, because a saved application removes the row that
        // the menu was opened on.
        const bool enabled = w.N3->isEnabled();
        w.N3->trigger();
        w.menu_contrList->hide();
        return enabled;
    };
    EXPECT_TRUE(pick([&](TFActContracts& w) {
                    ASSERT_EQ(shown(w), (std::vector<int>{onSale, second, first}));
                    // Row 0 is the contract on sale. Its action is triggered as well, and the list
                    // of calls further down shows that nothing came of it.
                    EXPECT_FALSE(application(w, 0));
                    // Not saved: nothing changes.
                    EXPECT_TRUE(application(w, 1));
                    EXPECT_EQ(shown(w), (std::vector<int>{onSale, second, first}));
                    // Saved: the contract goes at once.
                    answer = TolvMain::mrOk;
                    EXPECT_TRUE(application(w, 1));
                    EXPECT_EQ(shown(w), (std::vector<int>{onSale, first}));
                    // Nobody installed the dialog: its clear error, and the picker stays.
                    TolvMain::contractDialogs().scShowZayavlenie = nullptr;
                    // With the second contract gone, row 1 is now the first one. The menu item
                    // stays enabled without an installed dialog; only using it gives the message.
                    EXPECT_TRUE(application(w, 1));
                    EXPECT_TRUE(w.isVisible());
                    EXPECT_EQ(shown(w), (std::vector<int>{onSale, first}));
                    QTest::mouseClick(w.btn_cancel, Qt::LeftButton);
                }).empty());
    const int date = kActDate.dayNumber();
    // Two calls, the refused one and the saved one, both for the second contract and both with the
    // act date.
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{second, date}, {second, date}}));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("Окно «заявление на отсрочку» в этой программе не подключено."));
    // The picker was cancelled, yet the contract stays hidden: a saved application hides it on the
    // list itself, whichever button closes the window.
    EXPECT_EQ(list->hiddenIds(), std::vector<int>{second});
}

TEST_F(ActContractsPickerTest, ArchivedRowsShowInLightGreyOnceTheBoxIsTicked) {
    const int plain = debtor();
    const int archived = debtor(csOPENED, 1);
    EXPECT_TRUE(
        pick([&](TFActContracts& w) {
            EXPECT_FALSE(w.chBx_isShowArh->isChecked());
            EXPECT_EQ(shown(w), std::vector<int>{plain});
            QTest::mouseClick(w.chBx_isShowArh, Qt::LeftButton);
            ASSERT_EQ(shown(w), (std::vector<int>{archived, plain}));
            const auto background = [&](int row) {
                // The colours are asked from the model by role, so no pixels are compared and the
                // selection colour cannot interfere.
                return w.gr_contracts->model()->index(row, 2).data(Qt::BackgroundRole).value<QColor>();
            };
            EXPECT_EQ(background(0), QColor(227, 227, 227));
            EXPECT_EQ(w.gr_contracts->model()->index(0, 2).data(Qt::ForegroundRole).value<QColor>(),
                      QColor(0, 0, 0));
            EXPECT_NE(background(1), QColor(227, 227, 227));
            // Only with TOLV_GRAB set is a picture saved, into the folder it names. The click
            // moves the current row to the plain contract, so that the archived row is drawn in
            // its own colour.
            if (qEnvironmentVariableIsSet("TOLV_GRAB")) {
                clickRow(w, 1);
                w.grab().save(qEnvironmentVariable("TOLV_GRAB") + QStringLiteral("/picker.png"));
            }
            QTest::mouseClick(w.btn_cancel, Qt::LeftButton);
        }).empty());
    // The flag outlives the picker, and the box starts as the flag.
    EXPECT_TRUE(list->showArchive());
    pick([&](TFActContracts& w) {
        EXPECT_TRUE(w.chBx_isShowArh->isChecked());
        EXPECT_EQ(shown(w).size(), 2u);
        QTest::mouseClick(w.btn_cancel, Qt::LeftButton);
    });
}

TEST_F(ActContractsPickerTest, TextsInUkrainian) {
    // The language is set before the form is built and put back before the comparisons; the vector
    // holds copies of the texts, so the switch back cannot change them.
    ui::Form::setLanguage(2);
    TFActContracts w(nullptr, kActDate);
    const std::vector<std::pair<QString, QString>> expected = {
        {w.windowTitle(), QStringLiteral("Список договорів")},
        {w.chBx_isShowArh->text(), QStringLiteral("Показувати архівні")},
        {w.btn_add->text(), QStringLiteral("Додати до акту")},
        {w.btn_add->toolTip(), QStringLiteral("Додати обрані договори в акт")},
        {w.btn_cancel->text(), QStringLiteral("Скасувати")},
        {w.N1->text(), QStringLiteral("обрати всі")},
        {w.N2->text(), QStringLiteral("убрати вибір всього")},
        {w.N3->text(), QStringLiteral("заява на відстрочку")},
    };
    ui::Form::setLanguage(1);
    for (const auto& [actual, text] : expected) EXPECT_EQ(actual, text);
}

}  // namespace
