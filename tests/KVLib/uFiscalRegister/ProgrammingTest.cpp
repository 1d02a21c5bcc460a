// The steps of the register's own dialogs against the simulator, without a window: the periodic report
// and the programming of the device's clock, currency, header, bottom line, flags and tax schemes.
#include "RegisterFixture.h"
#include "kv_frProgramming.h"

namespace {

using namespace KassRegister;
using frsim::Script;
using frtest::RegisterTest;

// Keeps the log entries in order but drops each lone U sync character, so a test can compare the
// commands alone. SYNC is a separate entry and stays in the result.
QStringList commands(const QStringList& log) {
    QStringList out;
    for (const QString& c : log)
        if (c != QStringLiteral("U")) out << c;
    return out;
}

class PeriodicReportTest : public RegisterTest {
protected:
    // The base fixture must be set up before connect() is called. A failure seen in these tests
    // then comes from the report and not from a closed link.
    void SetUp() override {
        RegisterTest::SetUp();
        connect();
    }
};

// Each choice becomes one IREP command whose tail shows the kind of range. Dates go as two
// yyyymmdd groups, numbers are padded to four digits (3 and 12 give 00030012), and the full report
// has no tail.
TEST_F(PeriodicReportTest, EachChoiceSendsItsRange) {
    struct Case {
        const char* name;
        ZReportChoice choice;
        QString sent;
    };
    // The reversed pair fixes that the range is neither swapped nor refused on this side: 31
    // January to 1 January goes out in that order.
    const Case cases[] = {
        {.name = "dates",
         .choice = {.kind = ZReportKind::ByDates,
                    .fromDate = core::DateTime::encode(2024, 1, 1),
                    .toDate = core::DateTime::encode(2024, 1, 31)},
         .sent = "IREP2024010120240131"},
        {.name = "reversed dates go as they are",
         .choice = {.kind = ZReportKind::ByDates,
                    .fromDate = core::DateTime::encode(2024, 1, 31),
                    .toDate = core::DateTime::encode(2024, 1, 1)},
         .sent = "IREP2024013120240101"},
        {.name = "numbers",
         .choice = {.kind = ZReportKind::ByNumbers, .fromNumber = "3", .toNumber = "12"},
         .sent = "IREP00030012"},
        {.name = "whole life", .choice = {.kind = ZReportKind::Full}, .sent = "IREP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The simulator's log and the list of shown boxes grow over the whole test, so both are
        // emptied before each case.
        sim.clearLog();
        boxes.shown.clear();
        EXPECT_TRUE(printPeriodicReport(fr, c.choice));
        EXPECT_EQ(commands(sim.log()), QStringList{c.sent});
        EXPECT_TRUE(boxes.shown.empty());
    }
}

// The exceptions behind these failures must not leave printPeriodicReport: the caller gets false
// and the user one general box, whatever the cause.
TEST_F(PeriodicReportTest, EveryFailureEndsInTheOneErrorBoxAndLeavesTheRegisterOpen) {
    struct Case {
        const char* name;
        ZReportChoice choice;
        std::optional<Script> script;
        // False where the input is refused before any command goes out, as with an empty number;
        // true where the register itself fails.
        bool sent;
    };
    const ZReportChoice numbers{.kind = ZReportKind::ByNumbers, .fromNumber = "1", .toNumber = "2"};
    const Case cases[] = {
        {.name = "empty number",
         .choice = {.kind = ZReportKind::ByNumbers, .fromNumber = "", .toNumber = "12"},
         .sent = false},
        {.name = "device error",
         .choice = numbers,
         .script = Script{.packets = {"SOFTDIFART"}},
         .sent = true},
        {.name = "silent device", .choice = numbers, .script = Script{.silent = true}, .sent = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearLog();
        boxes.shown.clear();
        // A script is set just for the cases that carry one. The empty number needs none, because
        // its IREP must not reach the simulator.
        if (c.script) sim.script(QStringLiteral("IREP"), *c.script);
        EXPECT_FALSE(printPeriodicReport(fr, c.choice));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Ошибка"));
        EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
        // The filter result is empty exactly when no IREP was sent, so it has to equal the negated
        // flag. This checks presence, not how many times the command went out.
        EXPECT_EQ(commands(sim.log()).filter(QStringLiteral("IREP")).isEmpty(), !c.sent);
        // Even after silence the link stays marked as connected; the report does not close it.
        EXPECT_TRUE(fr.isConnected());
    }
}

class ProgrammingTest : public RegisterTest {
protected:
    // The scheme is put into the simulator before reread() so that logic loads it. The log is
    // cleared last, which keeps the commands of connecting and reading out of each test's
    // expectations. Scheme 1 of the simulator is index 0 in logic.
    void SetUp() override {
        RegisterTest::SetUp();
        sim.setScheme(1, {QStringLiteral("20260101"), 1, 1500});
        connect();
        logic.reread();
        sim.clearLog();
    }
    // The receipt page as the device shows it, nothing touched.
    ReceiptPage untouched() const {
        // Starts from the values logic has just read, so a save finds no difference in them. The
        // time ":" is an empty entry to parseTime, and the fields left out keep defaults that send
        // nothing, as the "untouched" case shows.
        return ReceiptPage{.currencyName = logic.currencyName(),
                           .decimals = logic.decimals(),
                           .header = logic.header(),
                           .time = QStringLiteral(":")};
    }
    QStringList texts() const {
        QStringList out;
        for (const auto& s : boxes.shown) out << s.text;
        return out;
    }

    // The clock is fixed so that currentTime() has a known answer. The register belongs to the
    // base fixture, so it is built before logic and outlives it.
    FRProgramming logic{fr, [] { return QTime(9, 5, 41); }};
};

TEST_F(ProgrammingTest, ShowsTheDevicesValuesWithoutTrailingBlanks) {
    EXPECT_EQ(logic.currencyName(), sim.currency());
    EXPECT_EQ(logic.decimals(), 2);
    EXPECT_EQ(logic.header(), QStringLiteral("ЛОМБАРД"));
    EXPECT_EQ(logic.scheme(0).type, 1);
    EXPECT_EQ(logic.scheme(0).rate, 1500);
    EXPECT_FALSE(logic.changed());
}

// A save compares the page with a fresh reading of the device and sends a command just for what
// differs. Each case edits one copy of the untouched page and lists the commands expected.
TEST_F(ProgrammingTest, ReceiptPageSendsOnlyWhatWasChanged) {
    struct Case {
        const char* name;
        std::function<void(ReceiptPage&)> edit;
        QStringList sent;  // after the CONf of the save
    };
    const Case cases[] = {
        {.name = "untouched", .edit = [](ReceiptPage&) {}, .sent = {}},
        {.name = "header changed",
         .edit = [](ReceiptPage& p) { p.header = QStringLiteral("ЛОМБАРД 2"); },
         .sent = {"HEADЛОМБАРД 2"}},
        {.name = "currency changed",
         .edit = [](ReceiptPage& p) { p.currencyName = QStringLiteral("UAH"); },
         .sent = {"MMON2UAH"}},
        {.name = "decimals changed, the currency put back",
         .edit =
             [](ReceiptPage& p) {
                 // One MMON command carries the decimals and the currency name together, so
                 // changing both gives the single command MMON3ГРН.
                 p.decimals = 3;
                 p.currencyName = QStringLiteral("ГРН");
             },
         .sent = {"MMON3ГРН"}},
        {.name = "bottom line",
         .edit = [](ReceiptPage& p) { p.bottomLine = QStringLiteral("ДЯКУЄМО"); },
         .sent = {"BOTMДЯКУЄМО"}},
        {.name = "time",
         .edit = [](ReceiptPage& p) { p.time = QStringLiteral("12:34"); },
         .sent = {"CTIM123400"}},
        {.name = "latest time",
         .edit = [](ReceiptPage& p) { p.time = QStringLiteral("23:59"); },
         .sent = {"CTIM235900"}},
        {.name = "boxes ticked",
         .edit =
             [](ReceiptPage& p) {
                 // The digit does not follow the box in the same way for each flag: ticked gives
                 // CPRT1 and PPOD1, but a bare PPMD.
                 p.autoCashAccounting = FlagChoice::On;
                 p.taxCalcMode = FlagChoice::On;
                 p.taxPrintMode = FlagChoice::On;
             },
         .sent = {"CPRT1", "PPMD", "PPOD1"}},
        {.name = "boxes cleared",
         .edit =
             [](ReceiptPage& p) {
                 // The reverse of the case above: cleared gives bare CPRT and PPOD, while PPMD
                 // takes the 1.
                 p.autoCashAccounting = FlagChoice::Off;
                 p.taxCalcMode = FlagChoice::Off;
                 p.taxPrintMode = FlagChoice::Off;
             },
         .sent = {"CPRT", "PPMD1", "PPOD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same simulator serves all the cases, so the page must start from what the device
        // holds now. Otherwise a value programmed by an earlier case could look like a new
        // difference.
        logic.reread();
        sim.clearLog();
        boxes.shown.clear();
        ReceiptPage page = untouched();
        c.edit(page);
        // Sets the flag by hand, as the edit bypasses logic; without it the later check that a
        // save clears the flag would prove nothing.
        logic.markChanged();
        EXPECT_TRUE(logic.saveReceiptPage(page));
        QStringList log = commands(sim.log());
        // The clock goes first, before the configuration is read again.
        QStringList expected = c.sent;
        // For the time 12:34 the expected list becomes CTIM123400, CONf; for a changed header it
        // becomes CONf, HEAD and the text.
        if (!expected.isEmpty() && expected[0].startsWith(QStringLiteral("CTIM")))
            expected.insert(1, QStringLiteral("CONf"));
        else
            expected.prepend(QStringLiteral("CONf"));
        EXPECT_EQ(log, expected);
        EXPECT_EQ(texts(), (QStringList{"Выполнено", frDialogText("f_RSettingsForm.Message3")}));
        EXPECT_EQ(boxes.shown[1].type, ui::MsgType::Warning);
        EXPECT_FALSE(logic.changed());
    }
}

// The page also carries a new header and a changed flag. An empty log therefore proves that the
// time is checked before any other step, and that a bad time blocks the whole save.
TEST_F(ProgrammingTest, AnIncompleteOrImpossibleTimeSendsNothing) {
    // Covers half-filled entries, values just past the limits (24:00 and 12:60) and letters. A
    // partly filled field counts as an error, not as an empty one.
    for (const char* time : {"1_:3_", "1 :3 ", "1:3", "24:00", "12:60", "99:99", "ab:cd"}) {
        SCOPED_TRACE(time);
        sim.clearLog();
        boxes.shown.clear();
        ReceiptPage page = untouched();
        page.time = QString::fromUtf8(time);
        page.header = QStringLiteral("ДРУГИЙ");
        page.taxPrintMode = FlagChoice::On;
        EXPECT_FALSE(logic.saveReceiptPage(page));
        EXPECT_TRUE(commands(sim.log()).isEmpty());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Неверное время: ЧЧ:ММ, от 00:00 до 23:59"));
        EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Warning);
    }
    // Blanks and underscores around the colon mean that no time was entered, so a save leaves the
    // clock alone instead of refusing the page.
    for (const char* empty : {"", ":", "  :  ", "__:__"}) {
        SCOPED_TRACE(empty);
        EXPECT_EQ(FRProgramming::parseTime(QString::fromUtf8(empty)).first, FRProgramming::TimeState::Empty);
    }
    // Midnight is a real time and must not be mistaken for an empty field. The second value holds
    // the four digits without the colon; the CTIM command adds 00 for the seconds.
    EXPECT_EQ(FRProgramming::parseTime(QStringLiteral("00:00")),
              std::make_pair(FRProgramming::TimeState::Valid, QStringLiteral("0000")));
}

// The comparison is made with the schemes read from the device by CNAL, not with the values kept
// in logic.
TEST_F(ProgrammingTest, TaxPageProgramsOnlyASchemeThatDiffers) {
    // Scheme А on the device: type 1, 15.00 %.
    logic.storeScheme(0, 0, 2000);
    EXPECT_EQ(logic.scheme(0).rate, 2000);
    // The page being saved is that of index 1, passed with its own unchanged values, yet index 0
    // is programmed: the save goes through the stored schemes too. NALGА02000 is the letter А,
    // type 0 and the rate 2000 in four digits.
    logic.saveTaxPage(1, logic.scheme(1).type, logic.scheme(1).rate);
    EXPECT_EQ(commands(sim.log()), (QStringList{"CNAL", "NALGА02000"}));
    EXPECT_EQ(sim.scheme(1).rate, 2000);
    EXPECT_EQ(texts(), (QStringList{"Выполнено", frDialogText("f_RSettingsForm.Message3")}));

    // The device now holds type 0 and rate 2000, so the same save reads the schemes and sends
    // nothing more.
    sim.clearLog();
    logic.saveTaxPage(0, 0, 2000);
    EXPECT_EQ(commands(sim.log()), QStringList{"CNAL"});
}

// Both answers let the user leave the page and both end in a fresh reading (CONf, CNAL). Yes
// programs the edited scheme before that reading, so the new rate survives it; No leaves the
// reading to overwrite the edit.
TEST_F(ProgrammingTest, LeavingAChangedPageAsksAndNoDropsTheChange) {
    struct Case {
        const char* name;
        ui::ModalResult answer;
        QStringList sent;
        int rateAfter;
    };
    const Case cases[] = {
        {.name = "yes programs it",
         .answer = ui::ModalResult::Yes,
         .sent = {"CNAL", "NALGБ01234", "CONf", "CNAL"},
         .rateAfter = 1234},
        {.name = "no drops it", .answer = ui::ModalResult::No, .sent = {"CONf", "CNAL"}, .rateAfter = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the second scheme back to zero for each case; otherwise the 1234 programmed by the
        // first case would still be there when the second expects 0.
        sim.setScheme(2, {QStringLiteral("20260101"), 0, 0});
        logic.reread();
        sim.clearLog();
        boxes.shown.clear();
        boxes.answers = {c.answer};
        logic.markChanged();
        // The last three arguments are the scheme's index, type and rate as edited on the page:
        // index 1 is the letter Б.
        EXPECT_TRUE(logic.leavePage(SettingsPage::Taxes, untouched(), 1, 0, 1234));
        EXPECT_EQ(boxes.shown.at(0).text, QStringLiteral("Сохранить изменения тек. вкладки"));
        EXPECT_EQ(commands(sim.log()), c.sent);
        EXPECT_EQ(logic.scheme(1).rate, c.rateAfter);
        EXPECT_FALSE(logic.changed());
    }
    // An unchanged page asks nothing and reads the device again.
    sim.clearLog();
    boxes.shown.clear();
    EXPECT_TRUE(logic.leavePage(SettingsPage::Receipt, untouched(), 0, 0, 0));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(commands(sim.log()), (QStringList{"CONf", "CNAL"}));
}

// The name goes out at once, padded with blanks to five characters after the scheme's letter, and
// is followed by the "done" box alone. The time shown drops the seconds of the fixed clock,
// 09:05:41.
TEST_F(ProgrammingTest, TaxNameClockAndServiceMessages) {
    logic.setTaxName(1, QStringLiteral("ПДВ"));
    EXPECT_EQ(commands(sim.log()), QStringList{"NNAMБПДВ  "});
    EXPECT_EQ(texts(), QStringList{"Выполнено"});
    EXPECT_EQ(logic.currentTime(), QStringLiteral("09:05"));
    sim.clearLog();
    logic.changeServiceMessages();
    EXPECT_EQ(commands(sim.log()), QStringList{"TMOD2"});
}

// The exception passes through saveReceiptPage to its caller. HEAD comes before BOTM and PPMD, so
// a failure there must keep both from being sent and the "done" box from being shown.
TEST_F(ProgrammingTest, ARegisterFailureStopsTheLaterSteps) {
    struct Case {
        const char* name;
        Script script;
        bool noSignal;
    };
    const Case cases[] = {
        {.name = "device error", .script = Script{.packets = {"SOFTDIFART"}}, .noSignal = false},
        {.name = "silent device", .script = Script{.silent = true}, .noSignal = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reconnects if the previous case left the link closed, as reread() needs a working one.
        if (!fr.isConnected()) connect();
        logic.reread();
        sim.clearLog();
        boxes.shown.clear();
        sim.script(QStringLiteral("HEAD"), c.script);
        ReceiptPage page = untouched();
        page.header = QStringLiteral("ІНШИЙ");
        page.bottomLine = QStringLiteral("КІНЕЦЬ");
        page.taxCalcMode = FlagChoice::On;
        if (c.noSignal)
            EXPECT_THROW(logic.saveReceiptPage(page), FRNoSignal);
        else
            EXPECT_THROW(logic.saveReceiptPage(page), FRException);
        const QStringList log = commands(sim.log());
        // Shows that the save did start; on an empty log the two absence checks below would pass
        // without proving anything.
        EXPECT_FALSE(log.isEmpty());
        EXPECT_TRUE(log.filter(QStringLiteral("BOTM")).isEmpty());
        EXPECT_TRUE(log.filter(QStringLiteral("PPMD")).isEmpty());
        EXPECT_TRUE(texts().filter(QStringLiteral("Выполнено")).isEmpty());
    }
}

TEST_F(ProgrammingTest, TextsInBothLanguages) {
    const auto uk = frDialogTexts(2);
    const auto ru = frDialogTexts(1);
    ASSERT_EQ(uk.size(), ru.size());
    // A missing key gives an empty string, so the comparison fails with a readable message.
    const auto find = [](const auto& texts, const char* key) {
        for (const auto& [k, t] : texts)
            if (k == QLatin1String(key)) return t;
        return QString();
    };
    EXPECT_EQ(find(uk, "f_RSettingsForm.TimeMessage"),
              QStringLiteral("Невірний час: ГГ:ХХ, від 00:00 до 23:59"));
    EXPECT_EQ(find(ru, "f_RSettingsForm.Hint"),
              QStringLiteral("Выберите нужное значение, если оно не соответствует значению на чеке"));
    EXPECT_EQ(find(ru, "f_FRZOtchet.ShowMessage"), QStringLiteral("Ошибка"));
    EXPECT_EQ(find(ru, "f_RSettingsForm.Caption"), QStringLiteral("Настройки кассового аппарата"));
    EXPECT_EQ(find(uk, "f_RSettingsForm.Caption"), QStringLiteral("Налаштування касового апарата"));
}

}  // namespace
