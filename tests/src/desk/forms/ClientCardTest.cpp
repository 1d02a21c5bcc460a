/*
 * Checks the client card of a contract, first for its contents and then for its behaviour as a
 * window. Import rows are written straight into the database, a contract object is loaded by id,
 * and the card built from it is compared field by field with the expected texts. The window test
 * shows cards modally, with a handler armed before each showing, and uses a per-user settings file
 * to carry the window's position from one card to the next.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "PenaltyContracts.h"
#include "f_ClientInfo.h"
#include "kv_MainDb.h"
#include "platform/os/IniFile.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/contracts/ContractRows.h"

using namespace contracttest;
using tolvtest::onModal;

namespace {

using ClientCardTest = ContractSuite;

// A contract of another branch with its import row (values as SQL literals or null), committed.
int importedContract(const QString& values) {
    Contract c;
    // The contract's own client has a name that no import row uses, so a card that took the name
    // from there would fail the comparison.
    c.clientId = newClient(QStringLiteral("Не этот клиент"));
    const int id = newContract(c);
    // The values are pasted in as SQL text: nine literals in the order of the columns after the
    // id, with apostrophes doubled. The id is substituted first, so a percent sign with a digit in
    // the values is not taken for its placeholder.
    udb::execSql(
        QStringLiteral("insert into CONTRACT_IMPORT (CONTRACT_ID, CLIENT_NAME, CLIENT_ADDRESS, "
                       "CLIENT_PHONE, CLIENT_INFO, CLIENT_INN, CLIENT_PASSPORT_SN, CLIENT_PASSPORT_NUM, "
                       "CLIENT_PASSPORT_INFO, CLIENT_PASSPORT_DATE) values (%1, %2)")
            .arg(id)
            .arg(values),
        nullptr);
    return id;
}

// The order here is not that of the import columns: the tax number comes before the phone, and the
// note comes last. All members are strings, so a swapped pair would still compile.
struct Shown {
    QString name, address, inn, phone, sn, num, info, date, note;
};

Shown shown(const TFClientInfo& card) {
    return {card.ed_clientName->text(),         card.ed_clientAddress->text(),
            card.ed_clientInn->text(),          card.ed_clientPhone->text(),
            card.ed_clientPassportSN->text(),   card.ed_clientPassportNum->text(),
            card.ed_clientPassportInfo->text(), card.ed_clientPassportDate->text(),
            card.memo_clientInfo->toPlainText()};
}

// Each field has its own non-fatal check, so one run reports every field that differs.
void expectShown(const Shown& actual, const Shown& expected) {
    EXPECT_EQ(actual.name, expected.name);
    EXPECT_EQ(actual.address, expected.address);
    EXPECT_EQ(actual.inn, expected.inn);
    EXPECT_EQ(actual.phone, expected.phone);
    EXPECT_EQ(actual.sn, expected.sn);
    EXPECT_EQ(actual.num, expected.num);
    EXPECT_EQ(actual.info, expected.info);
    EXPECT_EQ(actual.date, expected.date);
    EXPECT_EQ(actual.note, expected.note);
}

TEST_F(ClientCardTest, ShowsTheImportRecordOfTheContract) {
    struct Case {
        const char* name;
        QString values;  // SQL literals of the import row; empty: a contract without one
        Shown expected;
    };
    // In the second row the third literal, 555, is the phone and the fifth, 42, the tax number, so
    // they change places in the expected texts. The null date must show as an empty field. The
    // last case expects every field empty.
    const std::vector<Case> cases = {
        {"full row",
         "'Дем''яненко Олена', 'Київ, вул. Січових Стрільців, 5', '+380 44 123', 'Постійна клієнтка', "
         "'1234567890', 'АБ', '123456', 'Дем''янівський РВ', '01.02.2003'",
         {"Дем'яненко Олена", "Київ, вул. Січових Стрільців, 5", "1234567890", "+380 44 123", "АБ", "123456",
          "Дем'янівський РВ", "01.02.2003", "Постійна клієнтка"}},
        {"null passport date",
         "'Петров Пётр', 'Львів', '555', 'примечание', '42', 'КВ', '7', 'РОВД', null",
         {"Петров Пётр", "Львів", "42", "555", "КВ", "7", "РОВД", "", "примечание"}},
        {"no import row", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int id;
        if (c.values.isEmpty()) {
            Contract own;
            // This contract does have a named client, yet the card must stay empty: it does not
            // fall back on the contract's client when the import row is absent.
            own.clientId = newClient(QStringLiteral("Свой клиент"));
            id = newContract(own);
        } else {
            id = importedContract(c.values);
        }
        TolvLogic::TPenaltyContractInfo contract(id, nullptr);
        // The card is read without being shown, so its fields must be filled by the constructor.
        TFClientInfo card(nullptr, contract);
        expectShown(shown(card), c.expected);
    }
}

TEST_F(ClientCardTest, ReadOnlyFieldsOkOnEscapeAndKeptPosition) {
    // Comes before any card is shown, because the position is saved to this file when a card
    // closes.
    tolvtest::ScopedUserIni ini;
    const int id =
        importedContract(QStringLiteral("'Іванов', null, null, null, null, null, null, null, null"));
    TolvLogic::TPenaltyContractInfo contract(id, nullptr);
    TFClientInfo card(nullptr, contract);
    EXPECT_EQ(card.windowTitle(), QStringLiteral("Информация о клиенте"));
    // The search takes in every line edit of the card, so a field added later is held to the same
    // rule.
    for (QLineEdit* e : card.findChildren<QLineEdit*>()) {
        EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
        EXPECT_EQ(e->palette().color(QPalette::Base), e->palette().color(QPalette::ToolTipBase));
    }
    EXPECT_TRUE(card.memo_clientInfo->isReadOnly());

    // Typing into a field changes nothing; Escape closes the card with OK.
    onModal<TFClientInfo>([](TFClientInfo& shownCard) {
        // Focus arrives with the window's activation, which a busy machine may deliver late.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&shownCard, 300000));
        // The times are upper limits in milliseconds, five minutes and one minute; both waits end
        // as soon as the condition holds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownCard.bt_Ok->hasFocus(); }, 60000));
        QTest::keyClicks(shownCard.ed_clientName, QStringLiteral("xyz"));
        EXPECT_EQ(shownCard.ed_clientName->text(), QStringLiteral("Іванов"));
        QTest::keyClick(&shownCard, Qt::Key_Escape);
    });
    EXPECT_EQ(card.showModal(), ui::ModalResult::Ok);

    // The same card is shown a second time, now moved and closed with the mouse. Its position must
    // be in the file by the time the call returns.
    onModal<TFClientInfo>([](TFClientInfo& shownCard) {
        shownCard.move(123, 77);
        QTest::mouseClick(shownCard.bt_Ok, Qt::LeftButton);
    });
    EXPECT_EQ(card.showModal(), ui::ModalResult::Ok);
    EXPECT_FALSE(os::IniFile(ini.path())
                     .readString(QStringLiteral("TFClientInfo"), QStringLiteral("NormPos"), {})
                     .isEmpty());

    // The next card opens where the last one was left.
    TFClientInfo next(nullptr, contract);
    QPoint at;
    onModal<TFClientInfo>([&at](TFClientInfo& shownCard) {
        // The position is taken while the card is on screen, before Return closes it, and compared
        // after the modal call ends.
        at = shownCard.pos();
        QTest::keyClick(&shownCard, Qt::Key_Return);
    });
    EXPECT_EQ(next.showModal(), ui::ModalResult::Ok);
    EXPECT_EQ(at, QPoint(123, 77));
}

}  // namespace
