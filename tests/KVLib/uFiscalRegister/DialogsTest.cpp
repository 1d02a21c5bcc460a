// The periodic report and programming dialogs driven as a user would, against the simulator.
#include <QTest>

#include "RegisterFixture.h"
#include "f_FRSettings.h"
#include "f_FRZOtchet.h"
#include "kv_Translator.h"
#include "kv_frForms.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/support/NumberFieldWalk.h"

namespace {

using namespace KassRegister;
using frsim::Script;
using frtest::RegisterTest;
using tolvtest::onModal;

// Entries that are exactly "U" are dropped wherever they stand in the log, so the expected lists
// in these tests hold just the other commands. A command that merely begins with U would stay.
QStringList commands(const QStringList& log) {
    QStringList out;
    for (const QString& c : log)
        if (c != QStringLiteral("U")) out << c;
    return out;
}

// Replaces the whole content of a field by way of the keyboard. Home comes after the deletion
// because the time field has a mask: the digits must start from its first place, so that "1234"
// fills hours and then minutes.
void typeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_Home);
    // The test library's key clicks know only Latin keys; Cyrillic goes in as typed text.
    bool latin = true;
    // One character outside ASCII sends the whole text through insert(): "ЛОМБАРД 1" goes in as
    // one piece, its space and digit included. An empty text counts as Latin and leaves the field
    // cleared.
    for (QChar c : text) latin = latin && c.unicode() < 128;
    if (latin)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text);
}

// Fixture for dialogs over a connected register. Exceptions that reach the interface's handler are
// collected in handled, while message boxes are collected in boxes, so a test can tell a failure
// the dialog reported itself from one it let through.
class DialogsTest : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        connect();
        installFiscalRegisterForms();
        // setExceptionHandler() hands back the handler it replaces, which is kept for TearDown().
        // The new one captures this fixture, so it must not stay installed after the test.
        savedHandler_ = ui::setExceptionHandler([this](const std::exception& e) {
            handled << QString::fromUtf8(e.what());
            if (dynamic_cast<const FRNoSignal*>(&e)) noSignals++;
        });
    }
    void TearDown() override {
        ui::setExceptionHandler(savedHandler_);
        RegisterTest::TearDown();
    }
    QStringList texts() const {
        QStringList out;
        for (const auto& s : boxes.shown) out << s.text;
        return out;
    }
    // Starts a fresh observation: log, boxes and handled messages are emptied. noSignals is left
    // as it is, so a test that counts it over several cases resets it itself or counts on the
    // order of its cases.
    void clear() {
        sim.clearLog();
        boxes.shown.clear();
        handled.clear();
    }

    QStringList handled;
    // Counts those entries of handled that were FRNoSignal, that is a register that did not
    // answer, as against one that answered with an error.
    int noSignals = 0;

private:
    ui::ExceptionHandler savedHandler_;
};

TEST_F(DialogsTest, TheZReportShowsTheFieldsOfItsChoice) {
    TFRZOtchet dialog(fr);
    // The dialog has to be shown first: isVisible() of a child widget is false while its window is
    // hidden, and the checks below would then see nothing visible.
    dialog.show();
    EXPECT_EQ(dialog.kind(), ZReportKind::ByDates);
    struct Case {
        ZReportKind kind;
        bool dates;
        bool numbers;
        bool labels;
    };
    // ByDates is the choice the dialog opens with, so it comes last. By then Full has hidden every
    // field, and the dates and labels must really come back.
    for (const Case& c :
         {Case{ZReportKind::ByNumbers, false, true, true}, Case{ZReportKind::Full, false, false, false},
          Case{ZReportKind::ByDates, true, false, true}}) {
        SCOPED_TRACE(int(c.kind));
        dialog.setKind(c.kind);
        EXPECT_EQ(dialog.de_From->isVisible(), c.dates);
        EXPECT_EQ(dialog.de_To->isVisible(), c.dates);
        EXPECT_EQ(dialog.ed_From->isVisible(), c.numbers);
        EXPECT_EQ(dialog.ed_To->isVisible(), c.numbers);
        EXPECT_EQ(dialog.lb_From->isVisible(), c.labels);
        EXPECT_EQ(dialog.lb_To->isVisible(), c.labels);
    }
    EXPECT_EQ(dialog.de_From->date(), core::DateTime::today());
    EXPECT_EQ(dialog.rg_FROtchet->title(), QStringLiteral("Z отчет за период"));
}

TEST_F(DialogsTest, AFailedPrintKeepsTheDialogOpenAndAGoodOneClosesIt) {
    // The steps are handed over before showZReportPeriod(), because that call runs the modal
    // dialog and returns when it has closed.
    onModal<TFRZOtchet>([this](TFRZOtchet& dialog) {
        dialog.setKind(ZReportKind::ByNumbers);
        // Just the end of the range is filled in. The print is refused with a box before any IREP
        // is sent, and the dialog stays.
        typeInto(dialog.ed_To, QStringLiteral("12"));
        dialog.btn_Print->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(texts(), QStringList{"Ошибка"});
        EXPECT_TRUE(commands(sim.log()).isEmpty());
        // The script spoils one answer: the first IREP fails and keeps the dialog open, the next
        // click sends the same command, succeeds and closes it.
        sim.script(QStringLiteral("IREP"), Script{.packets = {"SOFTDIFART"}});
        typeInto(dialog.ed_From, QStringLiteral("3"));
        dialog.btn_Print->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(texts(), (QStringList{"Ошибка", "Ошибка"}));
        dialog.btn_Print->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    fr.showZReportPeriod();
    // Report numbers are padded to four digits, 3 to 0003 and 12 to 0012. Two commands for three
    // clicks: the first click was refused inside the dialog.
    EXPECT_EQ(commands(sim.log()), (QStringList{"IREP00030012", "IREP00030012"}));
    // Both failures were told by the dialog's own box, so nothing came through to the handler.
    EXPECT_TRUE(handled.isEmpty());
    EXPECT_TRUE(fr.isConnected());
}

// Fixture with the settings dialog open on scheme 1, type 1, rate 1500. The dialog is a member and
// is built before SetUp() connects the register, so its reading of the device has to wait until it
// is shown.
class SettingsDialogTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        // Set before show(), which reads the schemes: a rate set later would not be in the field
        // the tests start from.
        sim.setScheme(1, {QStringLiteral("20260101"), 1, 1500});
        dialog.show();
    }
    // The fixed clock gives the current time button a known answer, 09:05:07. The base fixture's
    // fr is constructed before this member and destroyed after it, so the dialog's register
    // outlives it.
    TFRSettingsForm dialog{fr, [] { return QTime(9, 5, 7); }};
};

// Every number the register's settings store, tried as a user types it (the decimals of its money, a tax
// rate): -5, 1e999, 99999999999, a decimal and letters are each refused naming the field and quoting what was
// typed, and the save refuses them; nothing is cut to another number.
TEST_F(SettingsDialogTest, EveryNumberItStoresKeepsItsRangeAndIsRefusedInWords) {
    // Opening the dialog has already logged its reads, so the log after the walk is compared with
    // this snapshot and not with an empty list.
    const QStringList read = commands(sim.log());
    tolvtest::NumberFieldWalk walk(boxes);
    const tolvtest::NumberFieldWalk::Counted counted = walk.numbers(dialog, QStringLiteral("FRSettingsForm"));
    EXPECT_TRUE(walk.failures.isEmpty()) << walk.failures.join(u'\n').toStdString();
    // A walk that found no field would have no failures either, so the number of fields tried is
    // checked as well.
    EXPECT_EQ(counted.fields, 2) << walk.tried.join(u'|').toStdString();
    EXPECT_EQ(commands(sim.log()), read) << "nothing went to the register";
}

TEST_F(SettingsDialogTest, OpeningReadsAndShowsTheDevice) {
    EXPECT_EQ(commands(sim.log()), (QStringList{"CONf", "CNAL"}));
    EXPECT_EQ(dialog.ed_ValName->text(), sim.currency());
    EXPECT_EQ(dialog.se_CommaNum->value(), 2);
    EXPECT_EQ(dialog.ed_TopText->text(), QStringLiteral("ЛОМБАРД"));
    // The mask is empty after opening. A time is sent when the user has filled it in, as the
    // "untouched" and "time" cases of the receipt page show.
    EXPECT_EQ(dialog.med_FRTime->displayText(), QStringLiteral("  :  "));
    EXPECT_EQ(dialog.ed_TaxVal->value(), 1500);
    EXPECT_EQ(dialog.nalogTypes->checkedId(), 1);
    // Half-ticked stands for "not chosen here": saving an untouched page sends no command for
    // these three boxes.
    for (QCheckBox* box : {dialog.cb_AutoUchet, dialog.cb_RaschetNal, dialog.cb_PrintNalogs})
        EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(dialog.tc_FRNalogs->count(), 8);
    // Tabs count from 0 and schemes from 1, so tab 0 is scheme 1 with the letter А, and tab 7 is
    // scheme 8 with the letter З.
    EXPECT_EQ(dialog.tc_FRNalogs->tabText(7), QStringLiteral("З"));
    EXPECT_EQ(dialog.cb_PrintNalogs->toolTip(), dialog.cb_AutoUchet->toolTip());
    EXPECT_FALSE(dialog.logic().changed());
}

TEST_F(SettingsDialogTest, ReceiptPageSavesWhatTheUserChanged) {
    struct Case {
        const char* name;
        std::function<void(TFRSettingsForm&)> act;
        QStringList sent;
    };
    // The cases share one dialog and one simulator, so their order matters: "header" changes the
    // header the later cases start from, and "boxes cleared" needs the ticks left by "boxes
    // ticked". A time goes out ahead of the CONf read, with seconds 00 added; the other changes
    // follow that read.
    const Case cases[] = {
        {.name = "untouched", .act = [](TFRSettingsForm&) {}, .sent = {"CONf"}},
        {.name = "same header typed again",
         .act = [](TFRSettingsForm& d) { typeInto(d.ed_TopText, QStringLiteral("ЛОМБАРД")); },
         .sent = {"CONf"}},
        {.name = "header",
         .act = [](TFRSettingsForm& d) { typeInto(d.ed_TopText, QStringLiteral("ЛОМБАРД 1")); },
         .sent = {"CONf", "HEADЛОМБАРД 1"}},
        {.name = "bottom line",
         .act = [](TFRSettingsForm& d) { typeInto(d.ed_BotText, QStringLiteral("ДЯКУЄМО")); },
         .sent = {"CONf", "BOTMДЯКУЄМО"}},
        {.name = "time",
         .act = [](TFRSettingsForm& d) { typeInto(d.med_FRTime, QStringLiteral("1234")); },
         .sent = {"CTIM123400", "CONf"}},
        {.name = "latest time",
         .act = [](TFRSettingsForm& d) { typeInto(d.med_FRTime, QStringLiteral("2359")); },
         .sent = {"CTIM235900", "CONf"}},
        {.name = "boxes ticked",
         .act =
             [](TFRSettingsForm& d) {
                 // The first click takes each box from half-ticked to ticked. PPMD has the
                 // opposite sense to the other two: a tick sends it bare, while CPRT and PPOD get
                 // a 1.
                 for (QCheckBox* box : {d.cb_AutoUchet, d.cb_RaschetNal, d.cb_PrintNalogs}) box->click();
             },
         .sent = {"CONf", "CPRT1", "PPMD", "PPOD1"}},
        {.name = "boxes cleared",
         .act =
             [](TFRSettingsForm& d) {
                 // The second click takes the same boxes from ticked to cleared, and the three
                 // commands swap their forms.
                 for (QCheckBox* box : {d.cb_AutoUchet, d.cb_RaschetNal, d.cb_PrintNalogs}) box->click();
             },
         .sent = {"CONf", "CPRT", "PPMD1", "PPOD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both fields are emptied and the header is set to what the simulator holds, so an edit of
        // the previous case is not sent again. clear() comes last so that this preparation leaves
        // no trace in what is checked.
        dialog.ed_BotText->clear();
        dialog.med_FRTime->clear();
        dialog.ed_TopText->setText(sim.header().trimmed());
        clear();
        c.act(dialog);
        dialog.btn_Save->click();
        EXPECT_EQ(commands(sim.log()), c.sent);
        EXPECT_EQ(texts(), (QStringList{"Выполнено", frDialogText("f_RSettingsForm.Message3")}));
        EXPECT_TRUE(handled.isEmpty());
    }
    // The header set by one case survives the later ones, whose lists hold no HEAD because the
    // field matched the device.
    EXPECT_EQ(sim.header().trimmed(), QStringLiteral("ЛОМБАРД 1"));
}

TEST_F(SettingsDialogTest, AHalfTypedOrImpossibleTimeIsRefusedAndFocused) {
    // Two kinds of bad time: "1" and "24" leave places of the mask empty, "2400" has an hour past
    // 23 and "1260" a minute past 59.
    for (const char* typed : {"1", "24", "2400", "1260"}) {
        SCOPED_TRACE(typed);
        typeInto(dialog.med_FRTime, QString::fromLatin1(typed));
        // The header and a box are changed too, to show that the time is checked before anything
        // is sent: a bad time holds back the whole page, not just its own command.
        typeInto(dialog.ed_TopText, QStringLiteral("ІНШИЙ"));
        dialog.cb_PrintNalogs->click();
        clear();
        dialog.btn_Save->click();
        EXPECT_TRUE(commands(sim.log()).isEmpty());
        EXPECT_EQ(texts(), QStringList{"Неверное время: ЧЧ:ММ, от 00:00 до 23:59"});
        EXPECT_EQ(dialog.focusWidget(), dialog.med_FRTime);
    }
    // "1_:3_": a digit of each half.
    dialog.med_FRTime->setText(QStringLiteral("1 :3 "));
    clear();
    dialog.btn_Save->click();
    EXPECT_TRUE(commands(sim.log()).isEmpty());
}

TEST_F(SettingsDialogTest, TaxTabsKeepTheirEditsUntilSaved) {
    dialog.pc_Settings->setCurrentIndex(1);
    // Leaving a page without changes asks no question.
    EXPECT_TRUE(boxes.shown.empty());
    clear();
    dialog.ed_TaxVal->setValue(2000);
    dialog.nalogTypes->button(0)->click();
    EXPECT_TRUE(dialog.logic().changed());
    dialog.tc_FRNalogs->setCurrentIndex(1);
    // Switching the tab puts the edit into fr, not into the device: scheme 1 now has rate 2000 and
    // type 0 there, while the log is still empty.
    EXPECT_EQ(fr.getNalog(1).rate, 2000);
    EXPECT_EQ(fr.getNalog(1).type, 0);
    EXPECT_EQ(dialog.ed_TaxVal->value(), 0);
    EXPECT_TRUE(commands(sim.log()).isEmpty());
    dialog.btn_Save->click();
    // The save reads the schemes first and then programs the one that differs. NALGА02000 is the
    // letter А, type 0 and rate 2000.
    EXPECT_EQ(commands(sim.log()), (QStringList{"CNAL", "NALGА02000"}));
    EXPECT_EQ(sim.scheme(1).rate, 2000);
    EXPECT_EQ(texts(), (QStringList{"Выполнено", frDialogText("f_RSettingsForm.Message3")}));
    clear();
    dialog.btn_Save->click();
    // The device now holds the same values, so a second save reads and sends no NALG.
    EXPECT_EQ(commands(sim.log()), QStringList{"CNAL"});

    clear();
    typeInto(dialog.ed_NalogName, QStringLiteral("ПДВ"));
    dialog.bt_SetNalogName->click();
    // The name goes to the tab in view, now tab 1 with the letter Б, and is filled with spaces to
    // five characters: "ПДВ" gets two.
    EXPECT_EQ(commands(sim.log()), QStringList{"NNAMБПДВ  "});
    EXPECT_EQ(texts(), QStringList{"Выполнено"});
    EXPECT_TRUE(dialog.ed_NalogName->text().isEmpty());
}

TEST_F(SettingsDialogTest, ChangingThePageAfterARateChangeAsks) {
    struct Case {
        const char* name;
        ui::ModalResult answer;
        QStringList sent;
        int rateShown;
    };
    // "No" comes first because it leaves the device at 1500; "yes" then programs 1750. Either way
    // the device is read again with CONf and CNAL, and after "yes" the save's CNAL and NALG come
    // before that.
    const Case cases[] = {
        {.name = "no drops it", .answer = ui::ModalResult::No, .sent = {"CONf", "CNAL"}, .rateShown = 1500},
        {.name = "yes programs it",
         .answer = ui::ModalResult::Yes,
         .sent = {"CNAL", "NALGА11750", "CONf", "CNAL"},
         .rateShown = 1750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.pc_Settings->setCurrentIndex(1);
        dialog.ed_TaxVal->setValue(1750);
        clear();
        // The answer is queued before the page changes, since the question is asked inside
        // setCurrentIndex().
        boxes.answers = {c.answer};
        dialog.pc_Settings->setCurrentIndex(0);
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Сохранить изменения тек. вкладки"));
        EXPECT_EQ(commands(sim.log()), c.sent);
        EXPECT_EQ(dialog.ed_TaxVal->value(), c.rateShown);
        EXPECT_EQ(fr.getNalog(1).rate, c.rateShown);
    }
}

TEST_F(SettingsDialogTest, ARegisterFailureWhileLeavingAPageKeepsThatPage) {
    struct Case {
        const char* name;
        ui::ModalResult answer;
        const char* command;
        Script script;
        int noSignals;
    };
    const Case cases[] = {
        {.name = "the save refused",
         .answer = ui::ModalResult::Yes,
         .command = "NALG",
         .script = Script{.packets = {"SOFTDIFART"}},
         .noSignals = 0},
        {.name = "silent when read again",
         .answer = ui::ModalResult::No,
         .command = "CONf",
         .script = Script{.silent = true},
         .noSignals = 1},
    };
    // The page is chosen once, outside the loop: each case must end on page 1 with its edit, which
    // is where the next one starts.
    dialog.pc_Settings->setCurrentIndex(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.ed_TaxVal->setValue(1750);
        clear();
        // clear() does not reset this count, and each case expects its own.
        noSignals = 0;
        boxes.answers = {c.answer};
        sim.script(QLatin1String(c.command), c.script);
        dialog.pc_Settings->setCurrentIndex(0);
        EXPECT_EQ(handled.size(), 1);
        EXPECT_EQ(noSignals, c.noSignals);
        // The page left stays with its edit: nothing of the device was shown over it.
        EXPECT_EQ(dialog.pc_Settings->currentIndex(), 1);
        EXPECT_EQ(dialog.ed_TaxVal->value(), 1750);
        EXPECT_TRUE(dialog.logic().changed());
        EXPECT_TRUE(texts().filter(QStringLiteral("Выполнено")).isEmpty());
    }
}

TEST_F(SettingsDialogTest, CurrentTimeAndServiceMessages) {
    dialog.btn_CurTime->click();
    EXPECT_EQ(dialog.med_FRTime->text(), QStringLiteral("09:05"));
    // Opening the dialog logged its reads, which would otherwise stand before TMOD2.
    clear();
    dialog.btn_SlyshZarv->click();
    EXPECT_EQ(commands(sim.log()), QStringList{"TMOD2"});
}

TEST_F(SettingsDialogTest, ARegisterFailureReachesTheHandlerAndStopsTheSave) {
    struct Case {
        const char* name;
        Script script;
        int noSignals;
    };
    const Case cases[] = {
        {.name = "device error", .script = Script{.packets = {"SOFTDIFART"}}, .noSignals = 0},
        {.name = "silent device", .script = Script{.silent = true}, .noSignals = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        typeInto(dialog.ed_TopText, QStringLiteral("ІНШИЙ"));
        typeInto(dialog.ed_BotText, QStringLiteral("КІНЕЦЬ"));
        clear();
        // HEAD goes out before BOTM, so a failure there must keep the bottom line from being sent,
        // though it was changed as well.
        sim.script(QStringLiteral("HEAD"), c.script);
        dialog.btn_Save->click();
        ASSERT_EQ(handled.size(), 1);
        // The count is not reset between the cases. It holds because the case without a signal
        // comes last: 0 after the first, 1 after the second.
        EXPECT_EQ(noSignals, c.noSignals);
        EXPECT_TRUE(commands(sim.log()).filter(QStringLiteral("BOTM")).isEmpty());
        EXPECT_TRUE(texts().filter(QStringLiteral("Выполнено")).isEmpty());
    }
}

TEST_F(DialogsTest, TheProgrammingDialogSpeaksTheInterfaceLanguage) {
    const struct {
        int language;
        QString title;
        QString close;
    } cases[] = {
        {2, QStringLiteral("Налаштування касового апарата"), QStringLiteral("Вихід")},
        {1, QStringLiteral("Настройки кассового аппарата"), QStringLiteral("Выход")},
    };
    // The translator is one shared instance, so what is set here outlasts the loop. Language 1
    // comes last and leaves the Russian texts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // As the shell applies the interface language.
        for (const auto& [key, text] : frDialogTexts(c.language)) KVLibTranslator::instance().set(key, text);
        // A new dialog is built for each language, after the texts are set, since its captions are
        // checked without showing it.
        const TFRSettingsForm d{fr};
        EXPECT_EQ(d.windowTitle(), c.title);
        EXPECT_EQ(d.btn_Close->text(), c.close);
    }
}

TEST_F(DialogsTest, TheHookOpensBothDialogs) {
    // The flags prove that the dialogs came up. Checks inside a callback that did not run would
    // fail nothing.
    bool zShown = false;
    onModal<TFRZOtchet>([&](TFRZOtchet& d) {
        zShown = true;
        d.btn_Cancel->click();
    });
    fr.showZReportPeriod();
    EXPECT_TRUE(zShown);
    bool settingsShown = false;
    onModal<TFRSettingsForm>([&](TFRSettingsForm& d) {
        settingsShown = true;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Настройки кассового аппарата"));
        d.btn_Close->click();
    });
    fr.showSettings();
    EXPECT_TRUE(settingsShown);
}

}  // namespace
