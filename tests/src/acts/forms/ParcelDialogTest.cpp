// The parcel dialog, its act picker and the parcel list window driven by clicks on the offscreen
// platform, their boxes scripted and the labels recorded: what "Отмена" and the close box leave, the
// parcel number and its counter, the acts offered, a failing save, a second workstation holding the
// counter, and the list window's enabling, deleting, archiving and document package.

#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "f_Parcel.h"
#include "f_ParcelActs.h"
#include "f_ParcelList.h"
#include "kv_FbDbIni.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Database.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DbGrid.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/acts/ActPrintRows.h"
#include "u_Act.h"
#include "u_Parcel.h"

using namespace acttest;
using TolvLogic::Parcel;

namespace {

const core::DateTime kActDate = day(1, 4);

// One call of the label printer as the dialog or the list made it. The transaction is kept for
// comparing addresses only; it belongs to a window that may be gone by the time a test looks at
// the record.
struct Printed {
    int parcel = 0;
    fb::Transaction* transaction = nullptr;
    std::vector<int> items;
};

// Adds to the print suite a known parcel number and counter, the real act picker, a label printer
// that only records its calls, and scripted message boxes. The helpers take a transaction where a
// test must tell what a dialog has written from what is committed.
class ParcelDialogTest : public PrintSuite {
protected:
    // The base suite is set up first because the trigger names the exception ACT_FAULT, which has
    // to exist when the trigger is created. The trigger does nothing until a session variable of
    // the same connection is set to 'parcel sales', so the other tests write sales undisturbed.
    static void SetUpTestSuite() {
        PrintSuite::SetUpTestSuite();
        udb::execSql(QStringLiteral(
            "create trigger PARCEL_FORM_FAULT for SALES before insert or update position 92 as begin "
            "if (rdb$get_context('USER_SESSION', 'FAULT') = 'parcel sales') then exception ACT_FAULT; end"));
    }
    void SetUp() override {
        PrintSuite::SetUp();
        ui::Form::setLanguage(ui::kLanguageRussian);
        // The dialogs' transactions must not wait on the test's.
        transaction->rollback();
        // With this template and a counter of 10 the first new parcel is offered the number
        // 10/2024; the tests below count on from there.
        udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("parcelNumTemplate"),
                        QStringLiteral("[AUTOINC]/2024"));
        udb::execSql(
            QStringLiteral("update or insert into INI (SECTION, NAME, VAL) values ('DEFAULTS', "
                           "'autoincParcel', '10') matching (SECTION, NAME)"));
        // The counter was written by plain SQL, past the settings cache, so a value cached by an
        // earlier test has to be dropped or it could be read instead of 10.
        udb::dbIniDropCache(QStringLiteral("DEFAULTS"), QStringLiteral("autoincParcel"));
        // The picker and the printer are static hooks of Parcel. The previous ones are kept and
        // given back in TearDown, so that the recording lambda, which captures this fixture, does
        // not outlive it.
        previousPicker_ = Parcel::setActPicker(&TFParcelActs::scExecute);
        previousPrinter_ =
            Parcel::setLabelPrinter([this](int parcel, fb::Transaction* t, std::vector<int> items) {
                printed.push_back({parcel, t, items});
            });
    }
    void TearDown() override {
        Parcel::setActPicker(previousPicker_);
        Parcel::setLabelPrinter(previousPrinter_);
        udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("parcelNumTemplate"), QString());
        PrintSuite::TearDown();
    }
    // A committed act of precious metal for the destination (none: the central office), with two items
    // of contracts on sale.
    int goldAct(const QString& number, bool archived = false, std::optional<int> wareTo = 0,
                std::optional<int> type = {}) {
        // A wareTo of 0 is a marker for the usual destination and becomes wareOther, an empty one
        // is passed on as no destination, and another value is used as it is. The two items are
        // worth 300 and 200 in hundredths, so each act adds two items to a parcel.
        return storedAct(
            {.type = type ? *type : world().gold,
             .wareFrom = world().wareMain,
             .wareTo = wareTo && *wareTo == 0 ? std::optional<int>(world().wareOther) : wareTo,
             .branch = world().branch,
             .archived = archived,
             .date = kActDate},
            number, {{QStringLiteral("Каблучка"), 30000, true}, {QStringLiteral("Ланцюжок"), 20000, true}});
    }
    // Writes the row directly, without a dialog, so the parcel number counter does not move. An
    // act given here is only linked by its ID_PARCEL; its contracts and sales are not touched.
    static int storedParcel(const QString& number, std::optional<int> act = {}) {
        const int id = udb::genId(QStringLiteral("GEN_PARCEL_ID"));
        udb::execSql(QStringLiteral("insert into PARCEL (ID, NUM_PARCEL, DATE_PARCEL, IS_ARHIVE) values (%1, "
                                    "%2, '2024-03-01', 0)")
                         .arg(id)
                         .arg(lit(number)));
        if (act)
            udb::execSql(QStringLiteral("update ACT set ID_PARCEL = %1 where ID = %2").arg(id).arg(*act));
        return id;
    }
    // With a dialog's transaction this gives the counter as that dialog sees it; without one, the
    // committed value. Tests compare the two to show that a number is taken only when the parcel
    // is saved.
    static QString counter(fb::Transaction* t = nullptr) {
        return scalar(QStringLiteral(
                          "select VAL as V from INI where SECTION = 'DEFAULTS' and NAME = 'autoincParcel'"),
                      t)
            .toText()
            .trimmed();
    }
    // Every row a parcel edit may touch, and the counter.
    static QString everything() {
        // Joins the tables into one string so that a single comparison before and after an action
        // shows a change in any of them. The ordering in the queries keeps the string the same for
        // the same data.
        return tableRows(
                   QStringLiteral("select ID, NUM_PARCEL, NUM_REESTR, IS_ARHIVE from PARCEL order by ID")) +
               u'|' + tableRows(QStringLiteral("select ID, ID_PARCEL, IS_ARHIVE from ACT order by ID")) +
               u'|' +
               tableRows(
                   QStringLiteral("select ID, ID_PARCEL, ID_CONTRACT from PARSEL_SUBJ_GOLD order by ID")) +
               u'|' +
               tableRows(QStringLiteral(
                   "select CONTRACT_ID, CONTRACT_STATE, CONTRACT_CLOSE from PENALTY_CONTRACTS order by 1")) +
               u'|' +
               tableRows(QStringLiteral("select CONTRACT_ID, SALE_SUM, SALE_INFO from SALES order by 1, 2")) +
               u'|' + tableRows(QStringLiteral("select CONTRACT_ID, TOSALE_DATE from TOSALE order by 1, 2")) +
               u'|' + tableRows(QStringLiteral("select count(*) from COMMISSION_HEADER")) + u'|' + counter();
    }
    // The acts the picker offers.
    static std::set<int> offered(TFParcelActs& p) {
        // Walks the whole list and leaves it past its last row, so a caller that then needs a
        // current act has to locate it again. All rows are fetched first, so that none is missed.
        std::set<int> ids;
        data::Dataset* ds = p.list()->getDataSet();
        ds->fetchAll();
        for (ds->first(); !ds->eof(); ds->next())
            ids.insert(ds->fieldByName(QStringLiteral("ID")).asInteger());
        return ids;
    }
    // Selects the acts in the picker (the first one current, none selected when one alone) and adds.
    static void pick(const std::vector<int>& ids, bool select = true) {
        // Only registers what to do, so it must be called before the click that opens the picker.
        // The ids are captured by value because the handler runs after this function has returned.
        // Without selection the last act located stays current, and the button acts on that one.
        tolvtest::onModal<TFParcelActs>([ids, select](TFParcelActs& p) {
            data::Dataset* ds = p.list()->getDataSet();
            ds->fetchAll();
            for (const int id : ids) {
                ASSERT_TRUE(ds->locate(QStringLiteral("ID"), id)) << id;
                if (select) p.gr_acts->selectBookmark(ds->bookmark());
            }
            QTest::mouseClick(p.btn_add, Qt::LeftButton);
        });
    }
    static void addActs(TFParcel& d, const std::vector<int>& ids) {
        // The handler has to be waiting before the click, as the picker opens modally inside the
        // click and blocks it until it is closed.
        pick(ids);
        QTest::mouseClick(d.btn_addActs, Qt::LeftButton);
    }
    static int inParcel(int actId, fb::Transaction* t) {
        const core::Variant v =
            scalar(QStringLiteral("select ID_PARCEL as V from ACT where ID = %1").arg(actId), t);
        // An act outside any parcel has a null here and gives 0, which tests can compare with an
        // id.
        return v.isEmpty() ? 0 : v.toInt();
    }

    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scoped{&boxes};
    std::vector<Printed> printed;

private:
    Parcel::ActPicker previousPicker_;
    Parcel::LabelPrinter previousPrinter_;
};

// ---- the parcel dialog ----------------------------------------------------------------------------

TEST_F(ParcelDialogTest, CancelAndTheCloseBoxRollEverythingBack) {
    const int a1 = goldAct(QStringLiteral("З-1"));
    const int a2 = goldAct(QStringLiteral("З-2"));
    // Taken after the acts are stored, so it is the state that every way of leaving the dialog
    // must restore.
    const QString before = everything();
    const struct {
        const char* name;
        bool acts;
        bool closeBox;
    } cases[] = {
        {"Отмена at once", false, false}, {"acts, Отмена", true, false}, {"acts, close box", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays -1 in the case without acts, as the dialog gives its parcel an id only once
        // something is added.
        int inside = -1;
        tolvtest::onModal<TFParcel>([&](TFParcel& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Новая посылка"));
            // The same number every time: nothing before took it for good.
            EXPECT_EQ(d.ed_numParcel->text(), QStringLiteral("10/2024"));
            EXPECT_FALSE(d.btn_delAct->isEnabled());
            if (c.acts) {
                addActs(d, {a1, a2});
                inside = d.parcelId();
                EXPECT_NE(inside, -1);
                // The same act is read twice: inside the dialog's transaction it belongs to the
                // parcel, outside it does not, since nothing has been committed yet.
                EXPECT_EQ(inParcel(a1, &d.transaction()), inside);
                EXPECT_EQ(inParcel(a1, nullptr), 0);
                EXPECT_EQ(
                    scalar(QStringLiteral("select count(*) as V from PARSEL_SUBJ_GOLD where ID_PARCEL = %1")
                               .arg(inside),
                           &d.transaction())
                        .toInt(),
                    4);
                // The total on the form is compared with the sum of the rows the dialog wrote,
                // both in hundredths, so a total not refreshed after the adding would show.
                EXPECT_EQ(d.ed_totalToSale->hundredths(),
                          scalar(QStringLiteral("select sum(TO_SALE_SUM) as V from PARSEL_SUBJ_GOLD where "
                                                "ID_PARCEL = %1")
                                     .arg(inside),
                                 &d.transaction())
                              .toInt());
                EXPECT_GT(d.ed_totalDeb->hundredths(), 0);
                EXPECT_TRUE(d.btn_delAct->isEnabled());
            }
            if (c.closeBox) {
                d.close();
            } else {
                QTest::mouseClick(d.btn_close, Qt::LeftButton);
            }
        });
        // A cancelled dialog still returns the id it worked with, -1 when no act was added. A
        // caller therefore cannot take an id other than -1 as proof that the parcel was stored;
        // the comparison below shows that its row is gone.
        EXPECT_EQ(TFParcel::scExecute(-1), inside);
        EXPECT_FALSE(QApplication::activeModalWidget());
        EXPECT_EQ(everything(), before);
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    }
}

TEST_F(ParcelDialogTest, AnotherParcelsNumberAsksForAFreshOneAndAStoredParcelKeepsItsOwn) {
    // Takes the very number that the counter will offer next, so the dialog opens with a number
    // already in use.
    storedParcel(QStringLiteral("10/2024"));
    const int act = goldAct(QStringLiteral("Н-1"));
    tolvtest::onModal<TFParcel>([&](TFParcel& d) {
        addActs(d, {act});
        // The recalculation answered No changes nothing.
        const QString items = QString::number(d.ed_totalToSale->hundredths());
        // The answer is queued before the click, because the box is answered while the click is
        // still being handled.
        boxes.answers.push_back(ui::ModalResult::No);
        QTest::mouseClick(d.btn_recalcSums, Qt::LeftButton);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text,
                  QStringLiteral("Пересчитать оценку для всех предметов залога посылки\nв соответствии с "
                                 "текущими данными справочника драг.металлов?"));
        EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Warning);
        EXPECT_EQ(QString::number(d.ed_totalToSale->hundredths()), items);

        d.ed_numReestr->setText(QStringLiteral("Р-7"));
        // Opening took 10 and left the dialog's counter at 11. The first Yes takes 11 and leaves
        // 12, No takes nothing and keeps the typed number, and the last Yes takes 12 and leaves
        // 13. The committed counter stays at 10 all along.
        for (const auto& [answer, number, count] : {std::tuple{ui::ModalResult::Yes, "11/2024", "12"},
                                                    std::tuple{ui::ModalResult::No, "10/2024", "12"},
                                                    std::tuple{ui::ModalResult::Yes, "12/2024", "13"}}) {
            SCOPED_TRACE(number);
            // Yes puts a fresh number into the field, so the taken one is typed again to bring the
            // question back in each round.
            d.ed_numParcel->setText(QStringLiteral("10/2024"));
            boxes.answers.push_back(answer);
            QTest::mouseClick(d.btn_saveParcel, Qt::LeftButton);
            EXPECT_EQ(boxes.shown.back().text,
                      QStringLiteral("Заданный номер посылки уже существует.\nСгенерировать новый номер?"));
            EXPECT_EQ(d.ed_numParcel->text(), QString::fromUtf8(number));
            EXPECT_EQ(counter(&d.transaction()), QString::fromUtf8(count));
            EXPECT_EQ(counter(), QStringLiteral("10"));
            // Neither answer saves the parcel: Yes only fills in a new number, and the user has to
            // press save again, as happens after the loop.
            EXPECT_TRUE(d.isVisible());
        }
        QTest::mouseClick(d.btn_saveParcel, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    const int id = TFParcel::scExecute(-1);
    // One question about the recalculation and three about the number; the final save with 12/2024
    // asked nothing.
    EXPECT_EQ(boxes.shown.size(), 4u);
    EXPECT_EQ(tableRows(QStringLiteral("select NUM_PARCEL, NUM_REESTR from PARCEL where ID = %1").arg(id)),
              QStringLiteral("12/2024,Р-7"));
    // The counter moves from 10 to 13 in one step, together with the parcel. The number 11 was
    // offered and then typed over, so it stays a gap.
    EXPECT_EQ(counter(), QStringLiteral("13"));
    EXPECT_EQ(inParcel(act, nullptr), id);
    // The act has two contracts, and distinct folds them into one row only if both got the same
    // state and the same sale text, so one expected line checks both.
    EXPECT_EQ(tableRows(QStringLiteral("select distinct c.CONTRACT_STATE, s.SALE_INFO from ACT_SUBJ a join "
                                       "PENALTY_CONTRACTS c on c.CONTRACT_ID = a.ID_CONTRACT join SALES s on "
                                       "s.CONTRACT_ID = a.ID_CONTRACT where a.ID_ACT = %1")
                            .arg(act)),
              QStringLiteral("2,Реализован в Гос.Сокровищницу НБУ, посылка № 12/2024 от ") +
                  core::DateTime::today().date().toString(QStringLiteral("dd.MM.yyyy")));

    // Stored: its number in the caption, no blank, and saved under it again without a question.
    tolvtest::onModal<TFParcel>([&](TFParcel& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Посылка №12/2024"));
        EXPECT_EQ(d.ed_numReestr->text(), QStringLiteral("Р-7"));
        QTest::mouseClick(d.btn_saveParcel, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    // The parcel finds its own number in the table on this save. It must not count as a duplicate,
    // so there is no fifth box and the counter stays at 13.
    EXPECT_EQ(TFParcel::scExecute(id), id);
    EXPECT_EQ(boxes.shown.size(), 4u);
    EXPECT_EQ(counter(), QStringLiteral("13"));
}

TEST_F(ParcelDialogTest, ThePickerOffersFreeGoldActsWhenAddingAndTheParcelsOwnWhenRemoving) {
    // Five acts, each differing in one respect from a plain free one: archived, without a
    // destination, of another type, or already in a parcel. Only the first two may be offered;
    // being archived does not rule an act out.
    const int free = goldAct(QStringLiteral("В-1"));
    const int archived = goldAct(QStringLiteral("В-2"), true);
    const int central = goldAct(QStringLiteral("В-3"), false, std::nullopt);
    const int tech = goldAct(QStringLiteral("В-4"), false, 0, world().tech);
    const int taken = goldAct(QStringLiteral("В-5"));
    storedParcel(QStringLiteral("інша"), taken);
    tolvtest::onModal<TFParcel>([&](TFParcel& d) {
        {
            // Nothing to take out of a new parcel.
            TFParcelActs none(d.parcelId(), false, &d.transaction());
            EXPECT_FALSE(none.btn_add->isEnabled());
        }
        std::set<int> shown;
        tolvtest::onModal<TFParcelActs>([&](TFParcelActs& p) {
            EXPECT_EQ(p.windowTitle(),
                      QStringLiteral("Список актов для включения в посылку в ГосСокровищницу"));
            EXPECT_EQ(p.btn_add->text(), QStringLiteral("Добавить в посылку"));
            EXPECT_TRUE(p.btn_add->isEnabled());
            shown = offered(p);
            // No selection: the current act alone.
            ASSERT_TRUE(p.list()->getDataSet()->locate(QStringLiteral("ID"), free));
            QTest::mouseClick(p.btn_add, Qt::LeftButton);
        });
        QTest::mouseClick(d.btn_addActs, Qt::LeftButton);
        EXPECT_TRUE(shown.count(free) && shown.count(archived));
        for (const int no : {central, tech, taken}) EXPECT_EQ(shown.count(no), 0u) << no;
        EXPECT_EQ(inParcel(free, &d.transaction()), d.parcelId());
        // The archived act was offered as well but was neither selected nor current, so it must
        // stay outside.
        EXPECT_EQ(inParcel(archived, &d.transaction()), 0);

        // The act added and not saved is offered for removal only.
        tolvtest::onModal<TFParcelActs>([&](TFParcelActs& p) {
            EXPECT_EQ(p.windowTitle(), QStringLiteral("Список актов для удаления из посылки"));
            EXPECT_EQ(p.btn_add->text(), QStringLiteral("Удалить из посылки"));
            EXPECT_EQ(p.btn_add->toolTip(), QStringLiteral("Удалить выбранные акты из посылки"));
            shown = offered(p);
            QTest::mouseClick(p.btn_cancel, Qt::LeftButton);
        });
        QTest::mouseClick(d.btn_delAct, Qt::LeftButton);
        // Removal lists the act though it is not committed, because the picker works in the
        // dialog's transaction. The cancel that follows the reading leaves the act in the parcel.
        EXPECT_EQ(shown, std::set<int>{free});
        EXPECT_EQ(inParcel(free, &d.transaction()), d.parcelId());
        tolvtest::onModal<TFParcelActs>([&](TFParcelActs& p) {
            shown = offered(p);
            QTest::mouseClick(p.btn_cancel, Qt::LeftButton);
        });
        QTest::mouseClick(d.btn_addActs, Qt::LeftButton);
        // The other side of the same rule: an act added but not yet saved is no longer free inside
        // this dialog.
        EXPECT_EQ(shown.count(free), 0u);

        pick({free}, false);
        QTest::mouseClick(d.btn_delAct, Qt::LeftButton);
        EXPECT_EQ(inParcel(free, &d.transaction()), 0);
        // The only act is out again, so there is nothing left to remove and the button goes back
        // to its state in a new parcel.
        EXPECT_FALSE(d.btn_delAct->isEnabled());
        QTest::mouseClick(d.btn_close, Qt::LeftButton);
    });
    TFParcel::scExecute(-1);
}

TEST_F(ParcelDialogTest, LabelsGoForTheSelectedItemsOrTheCurrentOne) {
    const int a1 = goldAct(QStringLiteral("Л-1"));
    const int a2 = goldAct(QStringLiteral("Л-2"));
    tolvtest::onModal<TFParcel>([&](TFParcel& d) {
        // No items: nothing printed.
        QTest::mouseClick(d.btn_printLabels, Qt::LeftButton);
        EXPECT_TRUE(printed.empty());
        addActs(d, {a1, a2});
        data::Dataset* items = d.record()->getSubjs()->getDataSet();
        // Two acts of two items each; the row numbers used below, 2 to 4, rely on this.
        ASSERT_EQ(items->recordCount(), 4);
        // Moves the current row as a side effect, so it is called only after both print clicks;
        // used earlier it would change which item counts as current.
        const auto idAt = [&](int row) {
            items->setRecNo(row);
            return items->fieldByName(QStringLiteral("ID")).asInteger();
        };
        items->setRecNo(2);
        d.grid_subjsParcel->selectBookmark(items->bookmark());
        items->setRecNo(4);
        d.grid_subjsParcel->selectBookmark(items->bookmark());
        // Row 3 is current but not selected while 2 and 4 are selected, so the first print shows
        // that a selection wins and the current row is not added to it.
        items->setRecNo(3);
        QTest::mouseClick(d.btn_printLabels, Qt::LeftButton);
        d.grid_subjsParcel->clearSelectedBookmarks();
        // The same row is current for the second print, now without a selection, so the only
        // difference between the two calls is the selection itself.
        items->setRecNo(3);
        QTest::mouseClick(d.btn_printLabels, Qt::LeftButton);
        // Two records for three clicks: the first click, with no items in the parcel, must not
        // have reached the printer.
        ASSERT_EQ(printed.size(), 2u);
        for (const Printed& p : printed) {
            EXPECT_EQ(p.parcel, d.parcelId());
            EXPECT_EQ(p.transaction, &d.transaction());
        }
        EXPECT_EQ(printed[0].items, (std::vector<int>{idAt(2), idAt(4)}));
        EXPECT_EQ(printed[1].items, std::vector<int>{idAt(3)});
        // The labels read items the dialog has written, uncommitted.
        EXPECT_EQ(
            scalar(QStringLiteral("select count(*) as V from PARSEL_SUBJ_GOLD where ID = %1").arg(idAt(3)),
                   &d.transaction())
                .toInt(),
            1);
        QTest::mouseClick(d.btn_close, Qt::LeftButton);
    });
    TFParcel::scExecute(-1);
}

TEST_F(ParcelDialogTest, AFailingSaleWriteShowsTheErrorKeepsTheDialogAndCancelLosesNothing) {
    const int act = goldAct(QStringLiteral("Ф-1"));
    const QString before = everything();
    bool stayed = false;
    tolvtest::onModal<TFParcel>([&](TFParcel& d) {
        addActs(d, {act});
        d.ed_numParcel->setText(QStringLiteral("Ф-1/2024"));
        // Set after the act is added and just before the save, so that the failure comes from the
        // sales written while saving.
        setFault(QStringLiteral("FAULT"), QStringLiteral("parcel sales"));
        QTest::mouseClick(d.btn_saveParcel, Qt::LeftButton);
        // Cleared at once, so that later writes to SALES on this connection are not failed by the
        // trigger too.
        setFault(QStringLiteral("FAULT"), QString());
        // Read before the dialog is closed below, since afterwards it would be hidden whatever the
        // save did.
        stayed = d.isVisible();
        EXPECT_TRUE(d.btn_saveParcel->isEnabled());
        QTest::mouseClick(d.btn_close, Qt::LeftButton);
    });
    TFParcel::scExecute(-1);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes.shown.size(), 1u) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error) << boxes.texts().join(u'|').toStdString();
    // What the save had written before the sales failed, the link of the act and the taken number
    // included, is gone after the cancel.
    EXPECT_EQ(everything(), before);
}

// Two workstations: the counter row held by another's parcel dialog makes the opening fail at once.
TEST_F(ParcelDialogTest, ASecondWorkstationHoldingTheCounterFailsTheOpeningAtOnce) {
    // A second Database on the same file is a connection of its own, so its locks stand against
    // the program's just as those of another workstation would.
    fb::Database other(testDb().path());
    other.open();
    auto held = udb::createTransaction(&other);
    held->start();
    Parcel theirs(nullptr, held.get());
    // Loading a new parcel takes the next number, 10, and so changes the counter row. With the
    // transaction left open, the row stays locked.
    theirs.load(-1, false);
    TFParcelList list;
    // An opening that waited for the lock would wait for ever: the other workstation ends only when the
    // test lets it. A watchdog lets it after two minutes, and the opening then tells no error.
    std::mutex mutex;
    std::condition_variable returned;
    bool back = false;
    bool released = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        // The predicate makes the order harmless: if the opening has returned before this thread
        // starts to wait, back is already true and the wait ends at once. Only after two full
        // minutes does it go on and roll back.
        if (returned.wait_for(lock, std::chrono::minutes(2), [&] { return back; })) return;
        released = true;
        held->rollback();
    });
    // No handler for the dialog is registered here, since the opening is expected to fail before a
    // dialog is shown.
    list.AddParcel->trigger();
    {
        const std::lock_guard lock(mutex);
        back = true;
    }
    returned.notify_all();
    // Joined before the assertion for two reasons: released may be read only once the other thread
    // is done, and a failed assertion returns at once, which with a running thread would end the
    // whole program.
    watchdog.join();
    ASSERT_FALSE(released) << "the opening waited for the other workstation's lock";
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
    // The commit releases the row and makes the number 10 theirs. The counter now stands at 11, so
    // the next opening succeeds and offers 11/2024.
    held->commit();
    QString number;
    tolvtest::onModal<TFParcel>([&](TFParcel& d) {
        number = d.ed_numParcel->text();
        QTest::mouseClick(d.btn_close, Qt::LeftButton);
    });
    list.AddParcel->trigger();
    EXPECT_EQ(number, QStringLiteral("11/2024"));
    EXPECT_EQ(boxes.shown.size(), 1u);
}

// ---- the parcel list window -----------------------------------------------------------------------

class ParcelListWindowTest : public ParcelDialogTest {
protected:
    // Returns whether the list shows the parcel. The change handler is called directly so that the
    // buttons match the row now current, without depending on when the grid would report the move.
    static bool standOn(TFParcelList& w, int id) {
        const bool found = w.list()->getDataSet()->locate(QStringLiteral("ID"), id);
        w.ds_parcelsDataChange();
        return found;
    }
};

TEST_F(ParcelListWindowTest, EnablingLabelsDeletingArchivingAndTheDocumentPackage) {
    const int empty = storedParcel(QStringLiteral("П-1"));
    const int full = storedParcel(QStringLiteral("П-2"), goldAct(QStringLiteral("П-акт")));
    const int last = storedParcel(QStringLiteral("П-3"));
    TFParcelList w;
    const struct {
        const char* name;
        int id;
        bool labels;
    } rows[] = {{"no acts", empty, false}, {"with an act", full, true}};
    // The order matters: the loop ends on the parcel with an act, and the printing and the first
    // deletion below work on that row.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(standOn(w, r.id));
        EXPECT_EQ(w.PrintLabels->isEnabled(), r.labels);
        EXPECT_EQ(w.si_printLabel->isEnabled(), r.labels);
        EXPECT_TRUE(w.EditParcel->isEnabled() && w.DelParcel->isEnabled() && w.ArhivParcel->isEnabled());
    }
    w.PrintLabels->trigger();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].parcel, full);
    EXPECT_EQ(printed[0].transaction, &w.transaction());
    // The list window passes no items, unlike the dialog, which names the selected or current
    // ones.
    EXPECT_TRUE(printed[0].items.empty());

    // A parcel with acts is refused and stays; No keeps any parcel; Yes deletes and the row number stays.
    boxes.answers = {ui::ModalResult::Yes, ui::ModalResult::Ok};
    w.DelParcel->trigger();
    EXPECT_EQ(boxes.texts(),
              (QStringList{QStringLiteral("Удалить посылку?"),
                           QStringLiteral("Посылка содержит акты. Удалите акты из посылки перед её "
                                          "удалением.")}));
    EXPECT_TRUE(standOn(w, full));
    ASSERT_TRUE(standOn(w, empty));
    const int row = w.list()->getDataSet()->recNo();
    boxes.answers = {ui::ModalResult::No};
    w.DelParcel->trigger();
    EXPECT_TRUE(standOn(w, empty));
    boxes.answers = {ui::ModalResult::Yes};
    w.DelParcel->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from PARCEL where ID = %1").arg(empty)).toInt(), 0);
    // The deleted parcel was followed by П-2, which moves up into its row. The position stays the
    // same while the current id becomes that of the next parcel.
    EXPECT_EQ(w.list()->getDataSet()->recNo(), row);
    EXPECT_EQ(w.list()->getCurrentId(), full);

    // To the archive (its acts left alone): gone from the list until the box shows the archive.
    boxes.shown.clear();
    // The question is only about the acts and contracts: after No the parcel itself is archived
    // all the same.
    boxes.answers = {ui::ModalResult::No};
    w.ArhivParcel->trigger();
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral("Отправить в архив акты и договоры, добавленные в посылку?")});
    EXPECT_EQ(scalar(QStringLiteral("select IS_ARHIVE as V from PARCEL where ID = %1").arg(full)).toInt(), 1);
    EXPECT_FALSE(standOn(w, full));
    QTest::mouseClick(w.cb_arhiv, Qt::LeftButton);
    EXPECT_TRUE(standOn(w, full));
    boxes.answers = {ui::ModalResult::No};
    // The action works both ways: on an archived parcel it brings the parcel back, so IS_ARHIVE
    // returns from 1 to 0.
    w.ArhivParcel->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select IS_ARHIVE as V from PARCEL where ID = %1").arg(full)).toInt(), 0);

    // A new parcel cancelled before anything stored it does not reopen the list.
    ASSERT_TRUE(standOn(w, last));
    int meanwhile = 0;
    tolvtest::onModal<TFParcel>([&](TFParcel& d) {
        // Stored while the dialog is open, this parcel is a probe: had the list been read again
        // after the cancel, it would be found there.
        meanwhile = storedParcel(QStringLiteral("П-4"));
        QTest::mouseClick(d.btn_close, Qt::LeftButton);
    });
    w.AddParcel->trigger();
    EXPECT_FALSE(standOn(w, meanwhile));

    // The package of an empty list: asked, the empty parcel reported, the counter untouched.
    udb::execSql(QStringLiteral("update PARCEL set IS_ARHIVE = 1"));
    // The second click on the box hides the archive again. With every parcel archived the list is
    // then empty and its current id is 0.
    QTest::mouseClick(w.cb_arhiv, Qt::LeftButton);
    ASSERT_EQ(w.list()->getCurrentId(), 0);
    EXPECT_FALSE(w.EditParcel->isEnabled() || w.DelParcel->isEnabled() || w.PrintLabels->isEnabled());
    EXPECT_TRUE(w.a_PrintDocs->isEnabled() && w.AddParcel->isEnabled());
    boxes.shown.clear();
    boxes.answers = {ui::ModalResult::Yes};
    w.a_PrintDocs->trigger();
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("Сформировать пакет документов?"),
                                          QStringLiteral("Посылка пуста")}));
    // The new parcel cancelled earlier gave its number back too, so the counter still has the
    // value from SetUp.
    EXPECT_EQ(counter(), QStringLiteral("10"));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ParcelListWindowTest, AParcelDeletedByAnotherWorkstationIsReportedAndNothingIsWritten) {
    const int gone = storedParcel(QStringLiteral("Г-1"));
    // The list is read before the deletion below, so it still shows a parcel that is no longer in
    // the database.
    TFParcelList w;
    ASSERT_TRUE(standOn(w, gone));
    {
        fb::Database other(testDb().path());
        other.open();
        auto t = udb::createTransaction(&other);
        t->start();
        // Deleted and committed over a separate connection, which is closed at the end of the
        // block, so the row is gone for good before the window acts on it.
        udb::execSql(QStringLiteral("delete from PARCEL where ID = %1").arg(gone), t.get());
        t->commit();
    }
    const QString before = everything();
    w.EditParcel->trigger();
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral("Посылка не найдена: она удалена другим пользователем.")});
    // The failed opening also refreshed the list, as the stale row can no longer be found.
    EXPECT_FALSE(standOn(w, gone));
    boxes.shown.clear();
    // The same parcel asked for without the list: one message again, and -1 to tell the caller
    // that there is no parcel.
    EXPECT_EQ(TFParcel::scExecute(gone), -1);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(everything(), before);
}

// The three windows speak Ukrainian when the interface does.
TEST_F(ParcelListWindowTest, TheWindowsSpeakUkrainian) {
    // Set before the windows are constructed. SetUp chose Russian, so the guard below returns to
    // it even when an assertion leaves the test early.
    ui::Form::setLanguage(ui::kLanguageUkrainian);
    const auto restore = qScopeGuard([] { ui::Form::setLanguage(ui::kLanguageRussian); });
    TFParcelList w;
    TFParcel d;
    // Loads a new parcel without showing the dialog. It must succeed first, since both pickers
    // below are built on the dialog's transaction.
    ASSERT_TRUE(d.prepare(-1));
    TFParcelActs adding(-1, true, &d.transaction());
    TFParcelActs removing(-1, false, &d.transaction());
    // One picker class gives both sets of texts, depending on its mode, so the two instances are
    // compared separately.
    const std::pair<QString, QString> texts[] = {
        {w.windowTitle(), QStringLiteral("Посилки до Держ.Скарбниці")},
        {w.si_addArhivParcel->text(), QStringLiteral("В/із архів(у)")},
        {w.si_printLabel->text(), QStringLiteral("Друк\r\nнаклейок")},
        {w.cb_arhiv->text(), QStringLiteral("відображати архівні")},
        {d.windowTitle(), QStringLiteral("Нова посилка")},
        {d.btn_recalcSums->text(), QStringLiteral("Перелік оцінних вартостей")},
        {d.Button1->text(), QStringLiteral("Довідник дорог.металів")},
        {d.btn_close->text(), QStringLiteral("Скасувати")},
        {adding.windowTitle(), QStringLiteral("Список актів для включення до посилки в ДержСкарбницю")},
        {adding.btn_add->text(), QStringLiteral("Додати в посилку")},
        {removing.windowTitle(), QStringLiteral("Список актів для видалення з посилки")},
        {removing.btn_add->text(), QStringLiteral("Вилучити з посилки")},
    };
    for (const auto& [shown, expected] : texts) EXPECT_EQ(shown, expected);
}

}  // namespace
