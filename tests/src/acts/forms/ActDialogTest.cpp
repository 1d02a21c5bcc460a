// The act dialog and the act list window driven by clicks on the offscreen platform, their boxes
// scripted: the road of a new act from "Создать" to "ОК", what "Отмена" leaves, an act that may not be
// edited, and the list window's enabling, deleting, archiving and unblocking.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>

#include "f_Act.h"
#include "f_ActContracts.h"
#include "f_ActList.h"
#include "f_commissioner.h"
#include "kv_FbDbIni.h"
#include "kv_FileUtils.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/IniFile.h"
#include "platform/os/Shell.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/LookupCombo.h"
#include "platform/ui/QtDialogs.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/acts/ActPrintRows.h"
#include "u_Act.h"
#include "u_filials.h"

using namespace acttest;
using TolvLogic::Act;
using TolvLogic::FilialInfo;
using TolvMain::TFActContracts;

namespace {

const core::DateTime kActDate = day(1, 4);

// The dialog works in a transaction of its own, and the tests look at the database from both
// sides: a query given d.transaction() sees the open work, while one without it sees only what was
// committed. Code passed to onModal runs inside the window that the later scShowAct call opens, so
// the handler is written above the call that triggers it.
class ActDialogTest : public PrintSuite {
protected:
    void SetUp() override {
        PrintSuite::SetUp();
        // Most expected texts are Russian and some tests switch the language, so each test begins
        // by setting it.
        ui::Form::setLanguage(ui::kLanguageRussian);
        // The dialog's transaction must not wait on the test's.
        transaction->rollback();
    }
    void TearDown() override {
        // Two tests write a number template into the shared settings. Overwriting it here, and not
        // at the end of those tests, also covers a test that stops early.
        udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("actNumTemplate"), QString());
        PrintSuite::TearDown();
    }
    // A branch of the office with the number and its act counter.
    static int branch(int number, int counter) {
        // Number and counter are chosen by the caller so that the act numbers can be predicted:
        // branch(12, 5) with the template "[POINT_NO]-[AUTOINC]/A" gives "12-5/A" first.
        const int id = contracttest::newBranch(number, QStringLiteral("Філія %1").arg(number), false);
        udb::execSql(
            QStringLiteral("update DIR_FILIAL set ACT_AUTOINC = %1 where ID = %2").arg(counter).arg(id));
        return id;
    }
    static int counterOf(int branchId) {
        // The column holds the next number to give, not the last one given: a counter of 5 that
        // has given 5 and 6 reads 7.
        return scalar(QStringLiteral("select ACT_AUTOINC as V from DIR_FILIAL where ID = %1").arg(branchId))
            .toInt();
    }
    static int actsNumbered(const QString& number) {
        return scalar(QStringLiteral("select count(*) as V from ACT where NUM = %1").arg(lit(number)))
            .toInt();
    }
    // Makes the three choices that enable btn_saveParams and then presses it, which creates the
    // act inside the dialog's transaction. It expects a dialog prepared for a new act.
    static void create(TFActForm& d, int branchId, int type, int ware = world().wareMain) {
        d.combo_Filial->setKeyValue(branchId);
        d.combo_type->setKeyValue(type);
        d.combo_place->setKeyValue(ware);
        QTest::mouseClick(d.btn_saveParams, Qt::LeftButton);
    }
    // The rows a save of an act touches.
    static QString picture(int actId) {
        // A text snapshot of the act, its items and the sale rows of its contracts. Equal
        // snapshots before and after show that nothing was written; the fixed row order keeps them
        // comparable.
        const QString id = QString::number(actId);
        return tableRows(QStringLiteral("select NUM, ACT_DATE, ID_WARE_TO, IS_BLOCKED from ACT where ID = ") +
                         id) +
               u'|' +
               tableRows(QStringLiteral(
                             "select ID_CONTRACT, TO_SALE_SUM, TO_SALE_DATE from ACT_SUBJ where ID_ACT = ") +
                         id + QStringLiteral(" order by ID")) +
               u'|' +
               tableRows(
                   QStringLiteral("select t.CONTRACT_ID, t.TOSALE_DATE from TOSALE t join ACT_SUBJ s on "
                                  "s.ID_CONTRACT = t.CONTRACT_ID where s.ID_ACT = ") +
                   id + QStringLiteral(" order by t.CONTRACT_ID"));
    }

    // Answers are queued here before the click that asks, and every box shown is recorded. The
    // object is declared before the scope that holds its address, so the scope ends first.
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scoped{&boxes};
};

// The branch counter starts at 5. Creation takes 5, which clashes with the stored "12-5/A"; the
// answer Yes takes 6, and the act is saved as "12-6/A" with the counter at 7.
TEST_F(ActDialogTest, ANewActIsNumberedAtCreationAndCommittedOnlyByOk) {
    udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("actNumTemplate"),
                    QStringLiteral("[POINT_NO]-[AUTOINC]/A"));
    const int b = branch(12, 5);
    // Another act, of another branch, already carries the first number the counter gives.
    storedAct(
        {.type = world().tech, .wareFrom = world().wareMain, .branch = world().branch, .date = kActDate},
        QStringLiteral("12-5/A"), {});
    // The id is carried out of the handler to check that scShowAct returns the very act created
    // inside the window.
    int idInside = 0;
    tolvtest::onModal<TFActForm>([&](TFActForm& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Новый акт"));
        EXPECT_EQ(d.ed_dateAct->date(), kActDate);
        // Until the act exists only the three choices are open; everything that would change, save
        // or print it is off.
        for (QWidget* w : std::initializer_list<QWidget*>{d.ed_numAct, d.ed_dateAct, d.chBx_toCentralOffice,
                                                          d.combo_placeTo, d.btn_saveAct, d.btn_contrList,
                                                          d.btn_exportExel, d.btn_printDocs})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        d.combo_Filial->setKeyValue(b);
        d.combo_type->setKeyValue(world().tech);
        // Two choices out of three are not enough; the button comes on with the warehouse, the
        // last one.
        EXPECT_FALSE(d.btn_saveParams->isEnabled());
        d.combo_place->setKeyValue(world().wareMain);
        EXPECT_TRUE(d.btn_saveParams->isEnabled());
        QTest::mouseClick(d.btn_saveParams, Qt::LeftButton);

        idInside = d.actId();
        // The value -1 stands for "no act yet", here as well as in the argument of scShowAct.
        EXPECT_NE(idInside, -1);
        EXPECT_EQ(d.ed_numAct->text(), QStringLiteral("12-5/A"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Новый акт"));
        // Even inside the dialog's own transaction the row has no number yet: it is shown in the
        // field and reaches the row only with a save.
        EXPECT_TRUE(
            scalar(QStringLiteral("select NUM as V from ACT where ID = %1").arg(idInside), &d.transaction())
                .isEmpty());
        // The same row asked for outside the dialog's transaction does not exist, so creation
        // alone commits nothing.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from ACT where ID = %1").arg(idInside)).toInt(),
                  0);
        EXPECT_TRUE(d.btn_saveAct->isEnabled());
        EXPECT_FALSE(d.btn_exportExel->isEnabled());

        // No destination: the warning, focus on the destination.
        QTest::mouseClick(d.btn_saveAct, Qt::LeftButton);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Не выбран склад назначения.")});
        EXPECT_TRUE(d.isVisible());
        // The central office takes the place of a chosen warehouse: the combo goes off, the
        // warning does not come back, and the stored row ends with no ID_WARE_TO.
        QTest::mouseClick(d.chBx_toCentralOffice, Qt::LeftButton);
        EXPECT_FALSE(d.combo_placeTo->isEnabled());

        // The number is taken: Yes gives the next one, and the second "ОК" saves it.
        boxes.answers.push_back(ui::ModalResult::Yes);
        // The clash is with an act of another branch, so the check is not limited to the act's
        // own. Yes only puts a new number into the field; saving takes another press.
        QTest::mouseClick(d.btn_saveAct, Qt::LeftButton);
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].text,
                  QStringLiteral("Заданный номер акта уже существует.\nСгенерировать новый номер?"));
        EXPECT_EQ(d.ed_numAct->text(), QStringLiteral("12-6/A"));
        EXPECT_TRUE(d.isVisible());
        QTest::mouseClick(d.btn_saveAct, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    const int id = TFActForm::scShowAct(-1, kActDate);
    EXPECT_EQ(id, idInside);
    EXPECT_EQ(tableRows(QStringLiteral("select NUM, ID_FILIAL, ID_WARE_TO from ACT where ID = %1").arg(id)),
              QStringLiteral("12-6/A,%1,").arg(b));
    // Both numbers count, the refused 5 and the stored 6, so the next act of the branch gets 7.
    EXPECT_EQ(counterOf(b), 7);

    // Re-saving under its own number is accepted.
    tolvtest::onModal<TFActForm>([&](TFActForm& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Акт № 12-6/A - Філія 12"));
        QTest::mouseClick(d.btn_saveAct, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    });
    // The act finds its own number in the table and must not take it for a clash: the count of
    // boxes below stays at 2.
    EXPECT_EQ(TFActForm::scShowAct(id, core::DateTime()), id);
    EXPECT_EQ(boxes.shown.size(), 2u);
}

// Numbers are taken outside the act's transaction, so a cancelled act leaves a gap: 5 goes to the
// cancelled dialog, 6 to the second one, and the counter stays at 7.
TEST_F(ActDialogTest, CancelLeavesNoActButTheNumbersTaken) {
    udb::dbIniWrite(QStringLiteral("DEFAULTS"), QStringLiteral("actNumTemplate"),
                    QStringLiteral("[AUTOINC]"));
    const int b = branch(14, 5);
    int idInside = 0;
    tolvtest::onModal<TFActForm>([&](TFActForm& d) {
        create(d, b, world().tech);
        idInside = d.actId();
        EXPECT_EQ(d.ed_numAct->text(), QStringLiteral("5"));
        // The number is taken for good at once: a second dialog of the branch gets the next one.
        TFActForm second;
        // prepare() sets the form up without a modal loop, so two dialogs can have their
        // transactions open at the same time.
        ASSERT_TRUE(second.prepare(-1, kActDate));
        second.combo_Filial->setKeyValue(b);
        second.combo_type->setKeyValue(world().tech);
        second.combo_place->setKeyValue(world().wareMain);
        // This form is never shown, so its button is pressed in code and not with the mouse.
        second.btn_saveParams->click();
        EXPECT_EQ(second.ed_numAct->text(), QStringLiteral("6"));
        // A loan and a cash order of the branch are numbered meanwhile, without waiting on the act.
        udb::execSql(
            QStringLiteral("update DIR_FILIAL set ORDER_NUM_AUTOINC = 40, WNT_RECEIPT_NUM_AUTOINC = 70 "
                           "where ID = %1")
                .arg(b));
        // Taken on the connection the open dialog's transaction holds rows of: a number that waited for
        // the act's lock would wait for ever (the dialog ends only after these lines), and one refused by
        // it would raise. Either fails here, however long the numbering itself takes.
        EXPECT_EQ(FilialInfo::scTakeContractNumber(b, 0, kActDate), 40);
        // Both numbers are the values just written to the branch row, 40 and 70, so each call
        // gives the counter's present value.
        EXPECT_EQ(FilialInfo::scTakeNumber(b, FilialInfo::fWNT_RECEIPT_NUM_AUTOINC), 70);
        QTest::mouseClick(d.btn_close, Qt::LeftButton);
    });
    // The id comes back although the act was dropped, as the next check shows. A returned id
    // therefore does not prove that the act is stored.
    EXPECT_EQ(TFActForm::scShowAct(-1, kActDate), idInside);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from ACT where ID = %1").arg(idInside)).toInt(), 0);
    EXPECT_EQ(counterOf(b), 7);
    // The act that has gone is refused with its message.
    EXPECT_EQ(TFActForm::scShowAct(idInside, core::DateTime()), -1);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Акт не найден: он удалён другим пользователем.")});
}

TEST_F(ActDialogTest, ABlockedActIsReadOnlyAndPrintsWithoutSaving) {
    const int id = storedAct(
        {.type = world().tech, .wareFrom = world().wareMain, .branch = world().branch, .date = kActDate},
        QStringLiteral("Б-1"), {{QStringLiteral("Телевізор"), 60000}});
    // The act is blocked by a direct update after it was stored, so the snapshot below already
    // holds the blocked state.
    udb::execSql(QStringLiteral("update ACT set IS_BLOCKED = 1, ID_WARE_TO = NULL where ID = %1").arg(id));
    const QString before = picture(id);
    // Printing the documents asks for the commissioner through this prompt. It is set for the
    // whole program, so it is taken away again after the dialog closes.
    TFCommissioner::installPrompt();
    tolvtest::onModal<TFActForm>([&](TFActForm& d) {
        EXPECT_TRUE(d.windowTitle().endsWith(QStringLiteral(" [заблокирован]")));
        for (QWidget* w :
             std::initializer_list<QWidget*>{d.ed_numAct, d.ed_dateAct, d.chBx_toCentralOffice,
                                             d.combo_placeTo, d.btn_saveAct, d.btn_contrList, d.btn_delSujbs})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_TRUE(d.grid_subjActEh->readOnly());
        EXPECT_TRUE(d.grid_Commission->readOnly());
        // The keys are sent straight to the field, which has to ignore them because it is
        // disabled; the unchanged number is the proof.
        QTest::keyClicks(d.ed_numAct, QStringLiteral("9"));
        EXPECT_EQ(d.ed_numAct->text(), QStringLiteral("Б-1"));
        QTest::mouseClick(d.btn_exportExel, Qt::LeftButton);
        // This handler is registered from inside the first one, just before the click that opens
        // the second window on top of the act dialog.
        tolvtest::onModal<TFCommissioner>([](TFCommissioner& c) {
            c.cb_name->lineEdit()->setText(QStringLiteral("ТОВ «Комісія»"));
            c.cb_contr->lineEdit()->setText(QStringLiteral("№ 7"));
            c.btn_save->click();
        });
        QTest::mouseClick(d.btn_printDocs, Qt::LeftButton);
        QTest::mouseClick(d.btn_close, Qt::LeftButton);
    });
    EXPECT_EQ(TFActForm::scShowAct(id, core::DateTime()), id);
    Act::setCommissionerPrompt({});
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    // Neither of the two prints nor the closing may touch the act: its row, its items and the sale
    // rows are as before.
    EXPECT_EQ(picture(id), before);
    const QDir out(outFolder());
    // The order matters: first the item list from btn_exportExel, then the documents from
    // btn_printDocs.
    EXPECT_EQ(opened, (QStringList{out.filePath(QStringLiteral("act_Б-1_SubjList.xlsx")),
                                   out.filePath(QStringLiteral("act_Б-1_Docs.xlsx"))}));
    for (const QString& file : opened) EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
}

// The act is stored with a destination warehouse and printed twice in one opening, first to that
// warehouse and then to the central office. The header has to follow the choice on the form each
// time.
TEST_F(ActDialogTest, PrintingKeepsTheBranchShownAndPrintsTheWarehousesAsChosen) {
    ActRow row{
        .type = world().tech, .wareFrom = world().wareMain, .branch = world().branch, .date = kActDate};
    row.wareTo = world().wareOther;
    const int id = storedAct(row, QStringLiteral("Д-1"), {{QStringLiteral("Телевізор"), 60000}});
    const QString file = QDir(outFolder()).filePath(QStringLiteral("act_Д-1_SubjList.xlsx"));
    // The branch part of the line is built from FilialInfo, as it is the same in both prints; only
    // the destination after it differs.
    const QString branchLine = QStringLiteral("филиал (") + FilialInfo(world().branch).getNumberName() +
                               QStringLiteral("), на склад ");
    struct Print {
        bool centralOffice;
        QString destination;  // line 5 of the header
    };
    const Print prints[] = {{false, branchLine + QStringLiteral("«Склад №2»:")},
                            {true, branchLine + QStringLiteral("Центрального офиса:")}};
    tolvtest::onModal<TFActForm>([&](TFActForm& d) {
        const QString branch = d.combo_Filial->currentText();
        ASSERT_FALSE(branch.isEmpty());
        for (const Print& p : prints) {
            SCOPED_TRACE(p.centralOffice);
            // A click toggles the box, so it is made only when the state differs from the one
            // wanted.
            if (d.chBx_toCentralOffice->isChecked() != p.centralOffice)
                QTest::mouseClick(d.chBx_toCentralOffice, Qt::LeftButton);
            QTest::mouseClick(d.btn_exportExel, Qt::LeftButton);
            EXPECT_EQ(d.combo_Filial->currentText(), branch) << "the branch stays shown after the commit";
            EXPECT_EQ(d.combo_Filial->keyValue().toInt(), world().branch);
            // Both prints go to the same file name, so the workbook is read before the next pass
            // writes it again.
            const SheetCells sheet = readWorkbook(file).front();
            EXPECT_EQ(sheet.text(QStringLiteral("A4")), QStringLiteral("склад хранения: Склад головний"));
            EXPECT_EQ(sheet.text(QStringLiteral("A6")), p.destination);
        }
        QTest::mouseClick(d.btn_close, Qt::LeftButton);
    });
    EXPECT_EQ(TFActForm::scShowAct(id, core::DateTime()), id);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    // The dialog was closed with btn_close and not with "ОК", yet the warehouse is gone from the
    // row: the second print itself committed the choice of the central office.
    EXPECT_EQ(tableRows(QStringLiteral("select ID_WARE_TO from ACT where ID = %1").arg(id)), QString());
}

// Three stages: contracts added and one removed inside an open act, a save that fails and is then
// cancelled, and a committed act whose removal fails. Contract snapshots show after each failure
// that nothing was half done.
TEST_F(ActDialogTest, AddedContractsStayUncommittedARemovalUpdatesTheSumsAndFailuresLoseNothing) {
    // A warehouse of its own makes the picker offer exactly the two contracts created below.
    const int ware = newPlace(QStringLiteral("Склад для актів"));
    const auto debtor = [&](int loan) {
        return newPledge(world(), {.type = world().tech,
                                   .items = {Item{.depositSum = loan}},
                                   .place = ware,
                                   .branch = world().branch})
            .contract;
    };
    const int a = debtor(30000);
    const int b = debtor(20000);
    // Taken before any act exists; after the cancelled dialog both contracts have to match these
    // again.
    const QString pictureA = contractPicture(a);
    const QString pictureB = contractPicture(b);
    const auto pickAll = [] {
        // This only registers what to do in the picker. The click on btn_contrList that follows
        // each call is what opens it.
        tolvtest::onModal<TFActContracts>([](TFActContracts& p) {
            p.N1->trigger();
            QTest::mouseClick(p.btn_add, Qt::LeftButton);
        });
    };
    // The second argument chooses the side: the dialog's transaction counts its uncommitted items,
    // and a null one counts the committed items.
    const auto storedItems = [](int actId, fb::Transaction* t) {
        return scalar(QStringLiteral("select count(*) as V from ACT_SUBJ where ID_ACT = %1").arg(actId), t)
            .toInt();
    };
    int actId = 0;
    tolvtest::onModal<TFActForm>([&](TFActForm& d) {
        create(d, world().branch, world().tech, ware);
        actId = d.actId();
        QTest::mouseClick(d.chBx_toCentralOffice, Qt::LeftButton);
        pickAll();
        QTest::mouseClick(d.btn_contrList, Qt::LeftButton);
        EXPECT_EQ(storedItems(actId, &d.transaction()), 2);
        EXPECT_EQ(storedItems(actId, nullptr), 0);
        // Both loans together, 30000 + 20000 in hundredths.
        EXPECT_EQ(d.ed_totalDeb->hundredths(), 50000);
        EXPECT_TRUE(d.btn_exportExel->isEnabled() && d.btn_printDocs->isEnabled() &&
                    d.btn_delSujbs->isEnabled());

        // The removed contract's sums leave at once, and the picker offers it again.
        boxes.answers.push_back(ui::ModalResult::Yes);
        QTest::mouseClick(d.btn_delSujbs, Qt::LeftButton);
        EXPECT_EQ(storedItems(actId, &d.transaction()), 1);
        // Either contract can be the one removed, depending on the current row, so the remaining
        // debt is read from the dialog's transaction and not fixed as 30000 or 20000.
        const qint64 left =
            scalar(QStringLiteral("select sum(DEB_SUM) as V from ACT_SUBJ where ID_ACT = %1").arg(actId),
                   &d.transaction())
                .toInt();
        EXPECT_LT(left, 50000);
        EXPECT_EQ(d.ed_totalDeb->hundredths(), left);
        int offered = 0;
        tolvtest::onModal<TFActContracts>([&](TFActContracts& p) {
            offered = p.gr_contracts->model()->rowCount();
            QTest::mouseClick(p.btn_cancel, Qt::LeftButton);
        });
        QTest::mouseClick(d.btn_contrList, Qt::LeftButton);
        // One contract is offered: the removed one is back, while the other is still in the
        // uncommitted act.
        EXPECT_EQ(offered, 1);

        // A failing write during "ОК": the error shows, the dialog stays, "Отмена" loses everything.
        const size_t shown = boxes.shown.size();
        // The fault is on only for this one click. Left on, it could also fail the closing and the
        // checks that follow.
        setFault(QStringLiteral("FAULT"), QStringLiteral("act"));
        QTest::mouseClick(d.btn_saveAct, Qt::LeftButton);
        setFault(QStringLiteral("FAULT"), QString());
        EXPECT_EQ(boxes.shown.size(), shown + 1);
        EXPECT_TRUE(d.isVisible());
        QTest::mouseClick(d.btn_close, Qt::LeftButton);
    });
    EXPECT_EQ(TFActForm::scShowAct(-1, kActDate), actId);
    // The act was numbered, filled and partly saved, and still no row of it is left after the
    // cancel.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from ACT where ID = %1").arg(actId)).toInt(), 0);
    EXPECT_EQ(contractPicture(a), pictureA);
    EXPECT_EQ(contractPicture(b), pictureB);

    // A committed act whose contract cannot be given back: one message and the dialog closes.
    tolvtest::onModal<TFActForm>([&](TFActForm& d) {
        create(d, world().branch, world().tech, ware);
        actId = d.actId();
        // The destination is settled first, as "ОК" would otherwise stop at the warning and leave
        // the dialog open.
        QTest::mouseClick(d.chBx_toCentralOffice, Qt::LeftButton);
        pickAll();
        QTest::mouseClick(d.btn_contrList, Qt::LeftButton);
        QTest::mouseClick(d.btn_saveAct, Qt::LeftButton);
    });
    ASSERT_EQ(TFActForm::scShowAct(-1, kActDate), actId);
    // Both contracts get a sale row, so whichever one the grid stands on, removing it has to touch
    // SALES, where the fault is set.
    for (const int contract : {a, b})
        udb::execSql(
            QStringLiteral("insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM) values (%1, %2, 100)")
                .arg(world().managerAgent)
                .arg(contract));
    // These snapshots include the act and the sale rows, because the failing removal has to leave
    // exactly this state.
    const QString storedA = contractPicture(a);
    const QString storedB = contractPicture(b);
    boxes.shown.clear();
    bool closed = false;
    tolvtest::onModal<TFActForm>([&](TFActForm& d) {
        boxes.answers.push_back(ui::ModalResult::Yes);
        setFault(QStringLiteral("FAULT"), QStringLiteral("sales"));
        QTest::mouseClick(d.btn_delSujbs, Qt::LeftButton);
        setFault(QStringLiteral("FAULT"), QString());
        // The state is noted while the form still exists. Should the dialog have stayed open, it
        // is closed by hand, so that the test fails on the check below and does not hang.
        closed = !d.isVisible();
        if (!closed) QTest::mouseClick(d.btn_close, Qt::LeftButton);
    });
    EXPECT_EQ(TFActForm::scShowAct(actId, core::DateTime()), actId);
    EXPECT_TRUE(closed);
    EXPECT_EQ(boxes.shown.size(), 2u) << boxes.texts().join(u'|').toStdString();  // the question, the error
    // The failed removal has left both contracts as they were with the act.
    EXPECT_EQ(contractPicture(a), storedA);
    EXPECT_EQ(contractPicture(b), storedB);
}

// Two acts of different pledge types are opened in turn. The gold width of 123 must not show in
// the tech act, and each type has to find its own width again.
TEST_F(ActDialogTest, ColumnLayoutsAreKeptPerPledgeType) {
    const ActRow row{
        .type = world().gold, .wareFrom = world().wareMain, .branch = world().branch, .date = kActDate};
    const int gold = storedAct(row, QStringLiteral("З-1"), {{QStringLiteral("Каблучка"), 50000, true}});
    const int tech = storedAct(
        {.type = world().tech, .wareFrom = world().wareMain, .branch = world().branch, .date = kActDate},
        QStringLiteral("Т-1"), {{QStringLiteral("Праска"), 10000}});
    // Returns the width the grid opened with and only then sets the new one, so a value passed in
    // shows up at the next opening: firstWidth(gold, 123) stores 123, and the later
    // firstWidth(gold, {}) returns it.
    const auto firstWidth = [&](int actId, std::optional<int> set) {
        int width = 0;
        tolvtest::onModal<TFActForm>([&](TFActForm& d) {
            width = d.grid_subjActEh->columns()[0].width;
            if (set) d.grid_subjActEh->horizontalHeader()->resizeSection(0, *set);
            QTest::mouseClick(d.btn_close, Qt::LeftButton);
        });
        TFActForm::scShowAct(actId, core::DateTime());
        return width;
    };
    firstWidth(gold, 123);
    // One call does two things: it checks that tech did not open with gold's 123, and it leaves 77
    // for the last line.
    EXPECT_NE(firstWidth(tech, 77), 123);
    EXPECT_EQ(firstWidth(gold, {}), 123);
    EXPECT_EQ(firstWidth(tech, {}), 77);
}

TEST_F(ActDialogTest, AnIncompleteCommissionMemberKeepsTheDialogOpenAndCommitsNothing) {
    const int id = storedAct(
        {.type = world().tech, .wareFrom = world().wareMain, .branch = world().branch, .date = kActDate},
        QStringLiteral("К-1"), {{QStringLiteral("Пилосос"), 30000}});
    // With no destination warehouse in the row, the snapshot shows whether a save wrote one; the
    // boxes expected below are about the commission alone.
    udb::execSql(QStringLiteral("update ACT set ID_WARE_TO = NULL where ID = %1").arg(id));
    const QString before = picture(id);
    bool stayed = false;
    tolvtest::onModal<TFActForm>([&](TFActForm& d) {
        // The new number is there to be lost: NUM is part of the snapshot, so a save that slipped
        // through would show as "К-2".
        d.ed_numAct->setText(QStringLiteral("К-2"));
        // The name is emptied in the commission's dataset itself, which is the data that "ОК" and
        // the print both check.
        data::Dataset& members = *d.record()->getCommission()->getDataSet();
        members.first();
        members.edit();
        members.fieldByName(QStringLiteral("NAME")).setValue(QString());
        members.post();
        // Printing saves the act first, so it must stop at the same check as "ОК". This gives the
        // same message twice and no opened file.
        for (QPushButton* button : {d.btn_saveAct, d.btn_exportExel}) {
            QTest::mouseClick(button, Qt::LeftButton);
            stayed = d.isVisible();
            EXPECT_TRUE(stayed) << button->objectName().toStdString();
        }
        QTest::mouseClick(d.btn_close, Qt::LeftButton);
    });
    TFActForm::scShowAct(id, core::DateTime());
    EXPECT_TRUE(stayed);
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("Не задано значение поля 'ФИО'"),
                                          QStringLiteral("Не задано значение поля 'ФИО'")}));
    EXPECT_EQ(picture(id), before);
    EXPECT_TRUE(opened.isEmpty());
}

// At the size a new act opens with, the top row shows each caption whole and nothing over anything
// else, in both languages (the Ukrainian captions are the longer ones).
TEST_F(ActDialogTest, TheTopRowFitsAtTheFirstSizeInBothLanguages) {
    // The guard puts the language back even when an ASSERT leaves the test in the middle of the
    // Ukrainian pass.
    const auto russian = qScopeGuard([] { ui::Form::setLanguage(ui::kLanguageRussian); });
    for (const int language : {ui::kLanguageRussian, ui::kLanguageUkrainian}) {
        SCOPED_TRACE(language);
        ui::Form::setLanguage(language);
        TFActForm d;
        ASSERT_TRUE(d.prepare(-1, kActDate));
        d.show();
        // The layout gets its final sizes while events are processed; measured earlier, the
        // geometry would not be the one shown.
        QApplication::processEvents();
        std::vector<QWidget*> row;
        for (ui::LookupCombo* combo : {d.combo_Filial, d.combo_type, d.combo_place}) {
            QLabel* caption = nullptr;
            // The caption is found through its buddy and not through its text, so the same search
            // works in both languages.
            for (QLabel* label : d.findChildren<QLabel*>())
                if (label->buddy() == combo) caption = label;
            ASSERT_NE(caption, nullptr);
            SCOPED_TRACE(caption->text().toStdString());
            EXPECT_GE(caption->width(), caption->sizeHint().width()) << "the caption is cut";
            row.insert(row.end(), {caption, combo});
        }
        row.push_back(d.btn_saveParams);
        EXPECT_GE(d.btn_saveParams->width(), d.btn_saveParams->sizeHint().width());
        // The widgets may have different parents, so each rectangle is moved into the dialog's
        // coordinates before it is compared.
        const auto place = [&d](const QWidget* w) { return QRect(w->mapTo(&d, QPoint()), w->size()); };
        const auto name = [](const QWidget* w) {
            const auto* label = qobject_cast<const QLabel*>(w);
            return (label ? label->text() : w->objectName()).toStdString();
        };
        // Seven widgets, three captions with their combos and the button, give 21 pairs. Each
        // widget must lie inside the dialog and no two may overlap.
        for (std::size_t i = 0; i < row.size(); ++i) {
            EXPECT_TRUE(d.rect().contains(place(row[i]))) << name(row[i]);
            for (std::size_t j = i + 1; j < row.size(); ++j)
                EXPECT_FALSE(place(row[i]).intersects(place(row[j])))
                    << name(row[i]) << " over " << name(row[j]);
        }

        // The act's fields keep to their height beside taller sums (as a style with wider spacing draws
        // them): the date's button is no taller than the number's field, and the destination's
        // two-line caption reads as one.
        d.gb_sums->setMinimumHeight(d.gb_sums->height() + 150);
        // The dialog grows by as much as the sums box, so the extra height goes to the row the
        // act's fields share and not to a squeeze elsewhere.
        d.resize(d.width(), d.height() + 150);
        QApplication::processEvents();
        EXPECT_LE(d.ed_dateAct->height(), d.ed_numAct->height() + 4);
        QLabel* firstLine = nullptr;
        QLabel* secondLine = nullptr;
        for (QLabel* label : d.findChildren<QLabel*>()) {
            // The first line of the caption is the same word in both languages; only the second
            // one differs.
            if (label->text() == QStringLiteral("Склад")) firstLine = label;
            if (label->text() == QStringLiteral("назначения") ||
                label->text() == QStringLiteral("призначення"))
                secondLine = label;
        }
        ASSERT_TRUE(firstLine != nullptr && secondLine != nullptr);
        // The centres of the two lines may be at most two line heights apart: with a label 16
        // pixels high, up to 32.
        EXPECT_LE(place(secondLine).center().y() - place(firstLine).center().y(),
                  2 * firstLine->sizeHint().height());
    }
}

// Items whose rows the grid shows whole.
int wholeRowsShown(const QTableView& grid) {
    int rows = 0;
    // A row counts only when its top and its bottom both lie inside the viewport. With a height of
    // 100 and rows of 30, the rows at 0, 30 and 60 count, while the one at 90 would end at 120 and
    // does not.
    for (int r = 0; r < grid.model()->rowCount(); ++r)
        if (grid.rowViewportPosition(r) >= 0 &&
            grid.rowViewportPosition(r) + grid.rowHeight(r) <= grid.viewport()->height())
            ++rows;
    return rows;
}

// The width a combo's text gets between its frame and its button.
int textRoom(const QComboBox& combo) {
    // The combo's own way of filling this option is protected, so it is rebuilt here. initFrom
    // sets only what all widgets share; editable and frame are added by hand because the style
    // takes both into account when it places the text.
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    return combo.style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo)
        .width();
}

// Stored smaller than the dialog can be (from before it kept a least size), the dialog opens at its least
// size, and there it still shows a few items whole and every row of its top combos whole, in both
// languages (the Ukrainian captions leave the combos the least room).
TEST_F(ActDialogTest, AtItsLeastSizeTheDialogShowsItemsAndWholeCombos) {
    const os::IniFile userIni(utl::SettingsFile::userIniFileName());
    // The tiny position written below must not reach other tests that open this dialog, so the
    // whole section is erased at the end, also after a failure.
    const auto forgotten = qScopeGuard([&userIni] { userIni.eraseSection(QStringLiteral("TFActForm")); });
    // A long branch name makes the branch combo the hard case for the width check.
    const int longBranch = contracttest::newBranch(
        27, QStringLiteral("Відділення на Хрещатику біля Бессарабського ринку"), false);
    std::vector<StoredItem> items;
    // Six items are more than the three that must be visible, so the count depends on the height
    // of the grid and not on a lack of rows.
    for (int i = 1; i <= 6; ++i) items.push_back({QStringLiteral("Праска %1").arg(i), 10000 * i});
    const int full = storedAct(
        {.type = world().tech, .wareFrom = world().wareMain, .branch = longBranch, .date = kActDate},
        QStringLiteral("П-1"), items);
    const auto russian = qScopeGuard([] { ui::Form::setLanguage(ui::kLanguageRussian); });
    for (const int language : {ui::kLanguageRussian, ui::kLanguageUkrainian}) {
        SCOPED_TRACE(language);
        ui::Form::setLanguage(language);
        // Both ways of opening are tried: a new act and a stored one. Only the stored one has
        // items, hence the condition on the row count.
        for (const int actId : {-1, full}) {
            SCOPED_TRACE(actId);
            // Written again before each of the four openings, so that every one starts from the
            // small stored size and not from what the previous one left.
            userIni.writeString(QStringLiteral("TFActForm"), QStringLiteral("NormPos"),
                                QStringLiteral("40,40,240,140"));
            bool seen = false;
            tolvtest::onModal<TFActForm>([&](TFActForm& d) {
                seen = true;
                QApplication::processEvents();
                EXPECT_EQ(d.size(), d.minimumSize()) << "a stored smaller size grows to the least one";
                if (actId != -1) EXPECT_GE(wholeRowsShown(*d.grid_subjActEh), 3);
                for (ui::LookupCombo* combo : {d.combo_Filial, d.combo_type, d.combo_place}) {
                    SCOPED_TRACE(combo->objectName().toStdString());
                    // A combo with fewer than two rows would let the width loop below pass with
                    // little or nothing compared.
                    EXPECT_GT(combo->count(), 1);
                    for (int i = 0; i < combo->count(); ++i)
                        EXPECT_LE(combo->fontMetrics().horizontalAdvance(combo->itemText(i)),
                                  textRoom(*combo))
                            << combo->itemText(i).toStdString();
                }
                QTest::mouseClick(d.btn_close, Qt::LeftButton);
            });
            TFActForm::scShowAct(actId, kActDate);
            // The expectations live inside the handler, so a dialog that did not open has to be
            // caught here.
            EXPECT_TRUE(seen);
        }
    }
}

// Adds stored acts and a way to stand on one of them. The list window works on the current record
// of its dataset, so each step first moves there and then triggers the action.
class ActsListTest : public ActDialogTest {
protected:
    int act(const QString& number, int blocked = 0, std::optional<int> parcel = {}) {
        // One item is enough here; the destination is cleared and the blocking set afterwards by a
        // direct update.
        const int id = storedAct(
            {.type = world().tech, .wareFrom = world().wareMain, .branch = world().branch, .date = kActDate},
            number, {{QStringLiteral("Стілець"), 10000}});
        udb::execSql(QStringLiteral("update ACT set IS_BLOCKED = %1, ID_WARE_TO = NULL where ID = %2")
                         .arg(blocked)
                         .arg(id));
        if (parcel)
            udb::execSql(QStringLiteral("update ACT set ID_PARCEL = %1 where ID = %2").arg(*parcel).arg(id));
        return id;
    }
    static bool standOn(TFActsList& w, int id) {
        // Serves two purposes: it makes the act the current record, and its false answer tells
        // that the act is not in the list.
        return w.list()->getDataSet()->locate(QStringLiteral("ID"), id);
    }
};

// The window is built directly and never shown, and its actions are triggered in code. The steps
// build on each other: the last act is deleted, the plain one archived, and the blocked one
// unblocked, opened and printed.
TEST_F(ActsListTest, EnablingDeletingArchivingAndUnblocking) {
    const int plain = act(QStringLiteral("С-1"));
    const int blocked = act(QStringLiteral("С-2"), 1);
    const int last = act(QStringLiteral("С-3"));
    TFActsList w;
    // scShowActs takes this date as an argument; a window built by hand has to be given it.
    w.workDate = kActDate;
    struct Row {
        const char* name;
        int id;
        bool del, unblock;
    };
    // The two rows are opposites: a plain act can be deleted but not unblocked, a blocked one the
    // other way round. The other actions are on for both.
    for (const Row& r : {Row{"plain", plain, true, false}, Row{"blocked", blocked, false, true}}) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(standOn(w, r.id));
        EXPECT_EQ(w.DelAct->isEnabled(), r.del);
        EXPECT_EQ(w.UnblockAct->isEnabled(), r.unblock);
        EXPECT_TRUE(w.PrintExelAct->isEnabled());
        EXPECT_TRUE(w.PrintDocs->isEnabled());
        EXPECT_TRUE(w.AddAct->isEnabled() && w.EditAct->isEnabled() && w.ArhivAct->isEnabled());
    }

    // Deleting the last row leaves the list on the new last row.
    data::Dataset* ds = w.list()->getDataSet();
    // All rows are loaded first, so that the record number and the later count refer to the whole
    // list.
    ds->fetchAll();
    ASSERT_TRUE(standOn(w, last));
    const int row = ds->recNo();
    boxes.answers.push_back(ui::ModalResult::Yes);
    w.DelAct->trigger();
    EXPECT_EQ(boxes.texts().last(), QStringLiteral("Удалить акт?"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from ACT where ID = %1").arg(last)).toInt(), 0);
    // The position stays unless it would lie past the end: deleting row 3 of 3 leaves two rows,
    // and min(3, 2) puts the list on row 2.
    EXPECT_EQ(w.list()->getDataSet()->recNo(), std::min(row, w.list()->getDataSet()->recordCount()));

    // Archive with No: the act only, and it leaves the list while the archive is hidden.
    ASSERT_TRUE(standOn(w, plain));
    // The answer No keeps the archiving to the act itself; the act leaves the list because
    // archived ones are not shown yet.
    boxes.answers.push_back(ui::ModalResult::No);
    w.ArhivAct->trigger();
    EXPECT_EQ(scalar(QStringLiteral("select IS_ARHIVE as V from ACT where ID = %1").arg(plain)).toInt(), 1);
    EXPECT_FALSE(standOn(w, plain));
    // With the archived acts shown, the same act can be found again, so it was hidden and not
    // lost.
    QTest::mouseClick(w.cb_arhiv, Qt::LeftButton);
    EXPECT_TRUE(standOn(w, plain));

    // Unblock asks, commits, and the act then opens with "ОК" enabled.
    ASSERT_TRUE(standOn(w, blocked));
    boxes.answers.push_back(ui::ModalResult::Yes);
    w.UnblockAct->trigger();
    EXPECT_EQ(boxes.texts().last(),
              QStringLiteral("Акт отправлен в центральный офис\n Разрешить редактирование акта?"));
    EXPECT_EQ(scalar(QStringLiteral("select IS_BLOCKED as V from ACT where ID = %1").arg(blocked)).toInt(),
              0);
    bool okEnabled = false;
    // The button's state is copied out, because the dialog is gone by the time the expectation
    // runs.
    tolvtest::onModal<TFActForm>([&](TFActForm& d) {
        okEnabled = d.btn_saveAct->isEnabled();
        QTest::mouseClick(d.btn_close, Qt::LeftButton);
    });
    w.EditAct->trigger();
    EXPECT_TRUE(okEnabled);

    // Printing writes the item list of the current act.
    ASSERT_TRUE(standOn(w, blocked));
    w.PrintExelAct->trigger();
    // The file is named after the act's number, "С-2", which shows that the print took the current
    // record.
    EXPECT_EQ(opened, QStringList{QDir(outFolder()).filePath(QStringLiteral("act_С-2_SubjList.xlsx"))});
}

// The program that opens the printed act fails after its start: the notice stands above the act dialog
// with the keys, and its Enter closes it without printing again. Closed first, the dialog leaves its notice
// above the act list, with the keys, and its Enter leaves the list open.
TEST_F(ActsListTest, AFailedViewersNoticeStandsAboveTheWindowThatPrinted) {
    const int id = act(QStringLiteral("В-1"));
    // The viewer is the command "false", which starts normally and then ends with a failure, so
    // the error comes only after the launch has succeeded.
    utl::SettingsFile::writeString(QStringLiteral("Reports"), QStringLiteral("DOCVIEWER"),
                                   QStringLiteral("false"));
    const os::LaunchFailureHandler previous = os::setLaunchFailureHandler(FileUtils::reportLaunchFailure);
    // The launch handler and the viewer setting belong to the whole program, so the guard puts
    // them back even if an expectation stops the test.
    const auto restored = qScopeGuard([&previous] {
        os::setLaunchFailureHandler(previous);
        utl::SettingsFile::writeString(QStringLiteral("Reports"), QStringLiteral("DOCVIEWER"), QString());
    });
    // Real boxes take over from the scripted ones here, because the test is about a window's
    // parent, its activation and its keys, which a script does not have.
    ui::QtDialogs qt;
    const ui::ScopedDialogs real(&qt);
    const auto notices = [] {
        // Weak pointers are used because a closed notice gets deleted; the pointer then turns
        // null, and the checks below rely on that.
        std::vector<QPointer<QMessageBox>> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w);
                box && box->objectName() == QStringLiteral("Notice") && box->isVisible())
                shown.emplace_back(box);
        return shown;
    };
    const auto press = [](Qt::Key key) {
        ASSERT_NE(QGuiApplication::focusWindow(), nullptr);
        // The key goes to whichever window has the focus and not to the notice by name. If the
        // notice did not have the keys, the Enter would land elsewhere and the notice would stay.
        QTest::keyClick(QGuiApplication::focusWindow(), key);
        // processEvents does not carry out deferred deletions by itself, so they are sent
        // explicitly; otherwise the closed notice would still exist when the next line checks for
        // it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    };
    const auto active = [](const QWidget* w) {
        // Activation arrives through events, so it is waited for. The 300000 milliseconds are only
        // an upper limit; the wait ends as soon as the window is active.
        return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 300000);
    };
    for (const bool dialogClosesFirst : {false, true}) {
        SCOPED_TRACE(dialogClosesFirst);
        bool listSeen = false;
        // Two handlers are nested: the outer one runs in the list, and the inner one runs in the
        // act dialog that EditAct opens from it.
        tolvtest::onModal<TFActsList>([&](TFActsList& list) {
            listSeen = true;
            EXPECT_TRUE(standOn(list, id));
            // Declared outside the inner handler, so the notice can still be checked after the act
            // dialog has closed.
            QPointer<QMessageBox> notice;
            tolvtest::onModal<TFActForm>([&](TFActForm& d) {
                QTest::mouseClick(d.btn_exportExel, Qt::LeftButton);
                // The failure is reported some time after the click, once the viewer has ended, so
                // the notice is waited for.
                EXPECT_TRUE(QTest::qWaitFor([&] { return notices().size() == 1; }, 300000));
                notice = notices().empty() ? nullptr : notices().front();
                // Without a notice there is nothing more to check, but the dialog is still closed
                // so that the modal call can return.
                if (!notice) {
                    QTest::mouseClick(d.btn_close, Qt::LeftButton);
                    return;
                }
                EXPECT_TRUE(notice->text().contains(QStringLiteral("act_В-1_SubjList.xlsx")));
                EXPECT_EQ(notice->parentWidget(), &d);
                EXPECT_TRUE(active(notice));
                if (dialogClosesFirst) {
                    QTest::mouseClick(d.btn_close, Qt::LeftButton);
                    return;
                }
                press(Qt::Key_Return);
                EXPECT_TRUE(notice.isNull());
                EXPECT_TRUE(active(&d)) << "the keys go back to the act dialog";
                // An Enter that reached the dialog would have pressed "Печать акта" again.
                QTest::qWait(300);
                EXPECT_TRUE(notices().empty());
                QTest::mouseClick(d.btn_close, Qt::LeftButton);
            });
            list.EditAct->trigger();
            if (dialogClosesFirst && notice) {
                // The notice has moved to the list. It was a child of the act dialog, and Qt
                // destroys children with their parent, so it could not have outlived the dialog
                // without a new one.
                EXPECT_EQ(notice->parentWidget(), &list);
                EXPECT_TRUE(notice->isVisible());
                EXPECT_TRUE(active(notice));
                press(Qt::Key_Return);
                EXPECT_TRUE(notice.isNull());
                EXPECT_TRUE(list.isVisible()) << "the Enter reached the list";
                EXPECT_TRUE(active(&list));
            }
            QTest::mouseClick(list.btn_cancel, Qt::LeftButton);
        });
        TFActsList::scShowActs(kActDate);
        // The outer handler holds nearly all the expectations, so a list that never opened has to
        // fail here.
        EXPECT_TRUE(listSeen);
    }
}

// Both windows speak Ukrainian when the interface does: captions, hints and the messages they show.
TEST_F(ActsListTest, BothWindowsSpeakUkrainian) {
    // Set before either window is built, since both are expected to have their Ukrainian captions
    // right after construction.
    ui::Form::setLanguage(ui::kLanguageUkrainian);
    {
        TFActsList w;
        // The list lives only in this block, so it is gone before the act dialog opens its own
        // transaction.
        w.workDate = kActDate;
        const std::pair<QString, QString> texts[] = {
            {w.windowTitle(), QStringLiteral("Список актів")},
            {w.si_addAct->text(), QStringLiteral("Новий")},
            {w.si_editAct->text(), QStringLiteral("Редагувати")},
            {w.si_delAct->text(), QStringLiteral("Вилучити")},
            {w.si_addArhiv->text(), QStringLiteral("В/із архів(у)")},
            {w.si_unblockAct->text(), QStringLiteral("Разблокувати")},
            {w.si_printExel->text(), QStringLiteral("Друк")},
            {w.cb_arhiv->text(), QStringLiteral("відображати архівні")},
            {w.btn_cancel->text(), QStringLiteral("Вихід")},
        };
        for (const auto& [shown, expected] : texts) EXPECT_EQ(shown, expected);
    }
    const int b = branch(15, 1);
    TFActForm d;
    ASSERT_TRUE(d.prepare(-1, kActDate));
    const std::pair<QString, QString> texts[] = {
        {d.windowTitle(), QStringLiteral("Новий акт")},
        {d.btn_saveParams->text(), QStringLiteral("Створити")},
        {d.btn_saveParams->toolTip(), QStringLiteral("Створити акт по введених параметрах")},
        {d.btn_exportExel->text(), QStringLiteral("Друк акту")},
        {d.btn_printDocs->text(), QStringLiteral("Друк документів")},
        {d.chBx_toCentralOffice->text(), QStringLiteral("Центральний офіс")},
    };
    for (const auto& [shown, expected] : texts) EXPECT_EQ(shown, expected);
    // The form is shown without a modal loop, so the test goes on line by line and can use the
    // mouse on it.
    d.show();
    create(d, b, world().tech);
    const int gone = d.actId();
    // The act has no destination yet, which is the quickest way to a message from the dialog
    // itself.
    QTest::mouseClick(d.btn_saveAct, Qt::LeftButton);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Не обрано склад призначення.")});
    // Closing drops the uncommitted act, so its id now names a row that does not exist, which is
    // what the next message needs.
    QTest::mouseClick(d.btn_close, Qt::LeftButton);
    boxes.shown.clear();
    // If creation had failed, the id would be -1, and scShowAct would open a new act and wait for
    // it with no handler to close it.
    ASSERT_GT(gone, 0);
    EXPECT_EQ(TFActForm::scShowAct(gone, core::DateTime()), -1);
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral("Акт не знайдено: його вилучено іншим користувачем.")});
    ui::Form::setLanguage(ui::kLanguageRussian);
}

}  // namespace
