// The cashier's program on a private server, through a relay that reads the connection's stream: a save's
// connection ends as its commit goes out and its answer is lost (the server stored it), as its commit goes
// out and never reaches the server, or before the commit, as its first write is sent. An operation's
// payment in the operation dialog and a manual receipt in the cash book's order dialog, each in the
// interface language, and a directory's change: a commit the end met is never told as nothing saved; it is
// told as a save that may be stored, and the reconnect (F5) looks for it and says whether it is; the cashier
// who follows the words (does it again only when told it is not stored) has exactly one payment or order
// stored. An end before the commit keeps the words that nothing was saved, and nothing is. The window that
// told the end tells nothing more on its Cancel, nor does the window that opened it as it reads the day
// again, nor the main window's refresh of the selected contract that follows outside the user's actions.

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "Book.h"
#include "PenaltyOperationEdit.h"
#include "WarrantEdit.h"
#include "Warrantcalculation.h"
#include "f_CashBook.h"
#include "f_Main.h"
#include "platform/ui/ButtonEdit.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/Translations.h"
#include "tests/src/shell/ShellFixture.h"
#include "tests/support/HeldRelay.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/ServerEnds.h"
#include "u_AddServices.h"
#include "u_CashWindows.h"
#include "u_DeskWindows.h"
#include "u_TolvGlobal.h"

namespace {

using tolvtest::HeldRelay;
using tolvtest::PrivateServer;
using End = HeldRelay::End;

// What the cashier saves: a payment, a manual receipt, a renamed row of the directory of pledged items (a
// save the program cannot look for: the words say where to look).
enum class Save { Payment, CashOrder, Directory };

struct DoubtCase {
    const char* name;
    Save save;
    End end;
    int language;
};

const DoubtCase kDoubtCases[] = {
    {"PaymentAnswerLost", Save::Payment, End::CommitAnswerLost, ui::kLanguageRussian},
    {"PaymentCommitNeverSent", Save::Payment, End::CommitNeverSent, ui::kLanguageUkrainian},
    {"PaymentEndBeforeTheCommit", Save::Payment, End::AtStatement, ui::kLanguageRussian},
    {"CashOrderAnswerLost", Save::CashOrder, End::CommitAnswerLost, ui::kLanguageUkrainian},
    {"CashOrderCommitNeverSent", Save::CashOrder, End::CommitNeverSent, ui::kLanguageRussian},
    {"CashOrderEndBeforeTheCommit", Save::CashOrder, End::AtStatement, ui::kLanguageUkrainian},
    {"DirectoryAnswerLost", Save::Directory, End::CommitAnswerLost, ui::kLanguageRussian},
};

const QString kDoubtCashier = QStringLiteral("KASSA1");
// The manual receipt's sum and party: no other order of the demo database has them.
constexpr qint64 kOrderSum = 12345;
const QString kParty = QStringLiteral("Петренко Тест");
// The directory row's new name.
const QString kItem = QStringLiteral("Годинник тест");

class CommitInDoubtServerTest : public tolvtest::MainWindowFixture,
                                public ::testing::WithParamInterface<DoubtCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.started()) << server.error().toStdString();
        ASSERT_NE(relay.port(), 0);
        const QString password = PrivateServer::newPassword();
        url = tolvtest::demoOnServer(server, folder.path(), {kDoubtCashier}, password);
        programUrl = relay.host() + url.mid(url.indexOf(u':'));
        folder.writeIni("[DB]\nPATH=" + programUrl.toUtf8() + "\n[FISCAL_MARIYA]\nFRisEnabled=0\n");
        makeWindow();
        // The lower layers' hooks the program installs at its start: the automatic cash orders of a payment
        // and the services priced by formula.
        TolvLogic::installWarrantCalculation();
        TolvLogic::installServicesFactory();
        TolvMain::installDeskWindows();
        TolvMain::installCashWindows();
        TolvGlobal::applyInterfaceLanguage(GetParam().language);
        ASSERT_TRUE(main->loginDialog.checkUser(kDoubtCashier, password));
        main->applyRights();
        main->createGlobalLists();
        main->createDocumentEvents(false);
        contract = tolvtest::asOwner(
            url, QStringLiteral("select min(CONTRACT_ID) from PENALTY_CONTRACTS where CONTRACT_STATE = 0"));
        ASSERT_FALSE(contract.isEmpty());
    }
    void TearDown() override {
        TolvMain::contractDialogs() = {};
        MainWindowFixture::TearDown();
        ReportSys::ReportSystem::releaseInstance();
        TolvGlobal::applyInterfaceLanguage(ui::kLanguageRussian);
    }

    // What is stored of the save, as the owner reads it.
    int stored() const {
        QString sql;
        switch (GetParam().save) {
            case Save::Payment:
                sql =
                    QStringLiteral("select count(*) from PENALTY_OPERATIONS where DEPOSIT_ID = ") + contract;
                break;
            case Save::CashOrder:
                sql = QStringLiteral(
                          "select count(*) from WARRANTES where W_SUM = %1 and OPERATION_SUBJECT = '%2'")
                          .arg(kOrderSum)
                          .arg(kParty);
                break;
            case Save::Directory:
                sql = QStringLiteral("select count(*) from DEPOSIT_SUBJECTS where NAME = '%1'").arg(kItem);
                break;
        }
        return tolvtest::asOwner(url, sql).toInt();
    }
    // The statement that begins the save's writes, where the relay ends the connection or watches its commit.
    QByteArray firstWrite() const {
        switch (GetParam().save) {
            case Save::Payment:
                return QByteArrayLiteral("insert into PENALTY_OPERATIONS");
            case Save::CashOrder:
                return QByteArrayLiteral("insert into WARRANTES");
            case Save::Directory:
                break;
        }
        return QByteArrayLiteral(" update DEPOSIT_SUBJECTS set NAME");
    }

    // The save made as the cashier makes it, the relay's end (if any) asked just before its OK: what its
    // window told by then; its Cancel after, then what that told.
    QStringList saveOnce(std::optional<End> end, QStringList* toldOnCancel) {
        boxes.shown.clear();
        QStringList told;
        bool shown = false;
        const auto act = [&](QWidget& window, QAbstractButton* ok, QAbstractButton* cancel) {
            shown = true;
            if (end) relay.endAt(*end, firstWrite());
            ok->click();
            told = boxes.texts();
            boxes.shown.clear();
            refreshDetails();
            if (window.isVisible()) cancel->click();
        };
        if (GetParam().save == Save::Directory) {
            tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& form) {
                data::Dataset& ds = *form.DataSource1.dataSet();
                ds.first();
                ds.edit();
                ds.fieldByName(QStringLiteral("S_NAME")).setValue(kItem);
                act(form, form.btn_OK, form.bt_Cancel);
            });
            QAction* book = main->action(QStringLiteral("A_SubectsBook"));
            book->setEnabled(true);
            book->trigger();
        } else if (GetParam().save == Save::Payment) {
            main->reloadAtContract(contract.toInt());
            tolvtest::onModal<TAddPenaltyOpForm>([&](TAddPenaltyOpForm& form) {
                form.SumEdit->setValue(100);
                act(form, form.AddBtn, form.CancelBtn);
            });
            QAction* add = main->action(QStringLiteral("AddOpAct"));
            add->setEnabled(true);
            add->trigger();
        } else {
            tolvtest::onModal<TFCashBook>([&](TFCashBook& book) {
                tolvtest::onModal<TFWarrantEdit>([&](TFWarrantEdit& dialog) {
                    dialog.ce_Sum->setHundredths(kOrderSum);
                    dialog.ed_OperationSubject->setText(kParty);
                    dialog.ed_Foundation->setText(QStringLiteral("Внесок"));
                    act(dialog, dialog.bt_AddChange, dialog.bt_Cancel);
                });
                book.bt_Add->click();
                // The book read the day again, or told nothing where its connection had gone.
                if (!end) expectBalancesAgree(book);
                book.close();
            });
            QAction* book = main->action(QStringLiteral("A_CashBook"));
            book->setEnabled(true);
            book->trigger();
        }
        EXPECT_TRUE(shown);
        refreshDetails();
        if (toldOnCancel) *toldOnCancel = boxes.texts();
        return told;
    }

    // The main window's refresh of the selected contract's details, which follows a change of its list a
    // moment later outside the user's actions: made to come now, while a window is open and after it.
    void refreshDetails() {
        auto* timer = main->findChild<QTimer*>(QStringLiteral("timeForCalcPercents"));
        ASSERT_NE(timer, nullptr);
        const int interval = timer->interval();
        timer->start(0);
        EXPECT_TRUE(QTest::qWaitFor([timer] { return !timer->isActive(); }));
        timer->setInterval(interval);
    }

    // The day's balance at its end is the one at its start with the day's receipts and expenses.
    static void expectBalancesAgree(const TFCashBook& book) {
        EXPECT_EQ(book.ce_Reminder->hundredths() + book.ce_CarryingReceipt->hundredths() -
                      book.ce_CarryingExpense->hundredths(),
                  book.ce_Reminder2->hundredths());
    }

    PrivateServer server{QString(), PrivateServer::Wire::Plain};
    HeldRelay relay{server.port()};
    QString url;
    QString programUrl;
    QString contract;
};

TEST_P(CommitInDoubtServerTest, ToldAsMaybeStoredThenFoundOutAndNeverTwice) {
    const DoubtCase& c = GetParam();
    const int before = stored();
    QStringList toldOnCancel;
    const QStringList told = saveOnce(c.end, &toldOnCancel);
    ASSERT_TRUE(relay.ended());
    const bool committed = c.end == End::CommitAnswerLost;
    EXPECT_EQ(stored(), before + (committed ? 1 : 0));

    // Told once, in the interface language, never in the engine's words; the Cancel of the window that told
    // it, and the book's reading of the day after it, tell nothing more.
    ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
    const bool russian = c.language == ui::kLanguageRussian;
    const QString nothingSaved =
        russian ? QStringLiteral("ничего не сохранило") : QStringLiteral("нічого не зберегла");
    const QString mayBeStored =
        russian ? QStringLiteral("могло быть записано") : QStringLiteral("могло бути записано");
    EXPECT_TRUE(toldOnCancel.isEmpty()) << toldOnCancel.join(u'|').toStdString();
    EXPECT_FALSE(told[0].contains(QStringLiteral("Error"))) << told[0].toStdString();
    if (c.end == End::AtStatement) {
        // An end before the commit: nothing was sent, and the words say that nothing was saved.
        EXPECT_EQ(told[0], main->connectionEndedText(programUrl)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(nothingSaved)) << told[0].toStdString();
    } else {
        EXPECT_FALSE(told[0].contains(nothingSaved)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(mayBeStored)) << told[0].toStdString();
        // The save named: the payment's sum, the order's, the directory.
        const QString named = c.save == Save::Payment     ? QStringLiteral("100.00")
                              : c.save == Save::CashOrder ? QStringLiteral("123.45")
                                                          : QStringLiteral("предметов залога»");
        EXPECT_TRUE(told[0].contains(named)) << told[0].toStdString();
    }

    // The reconnect looks for a save in doubt and says what it found; an end before the commit left none.
    boxes.shown.clear();
    main->ReconnectActExecute();
    ASSERT_TRUE(TolvMain::globalVersionConfig());
    const QStringList found = boxes.texts();
    // Nothing the program could look for by (a directory's changes): the words said where to look.
    if (c.end == End::AtStatement || c.save == Save::Directory) {
        EXPECT_TRUE(found.isEmpty()) << found.join(u'|').toStdString();
    } else {
        ASSERT_EQ(found.size(), 1) << found.join(u'|').toStdString();
        const QString notStored = russian ? QStringLiteral("не записано") : QStringLiteral("не записано");
        EXPECT_EQ(found[0].contains(notStored), !committed) << found[0].toStdString();
        EXPECT_TRUE(found[0].contains(russian ? QStringLiteral("записано") : QStringLiteral("записано")));
    }

    // The cashier follows the words: the save is made again only where it is not stored. One stays.
    if (!committed) {
        const QStringList again = saveOnce(std::nullopt, nullptr);
        EXPECT_TRUE(again.isEmpty()) << again.join(u'|').toStdString();
    }
    EXPECT_EQ(stored(), before + 1);
    boxes.shown.clear();
    main->ReconnectActExecute();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, CommitInDoubtServerTest, ::testing::ValuesIn(kDoubtCases),
                         [](const ::testing::TestParamInfo<DoubtCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
