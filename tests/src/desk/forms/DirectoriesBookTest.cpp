/*
 * Drives the modal directory book through its real widgets and checks the outcome in the database.
 * Each test builds a table wrapper, hands it to a book form and registers a callback with onModal
 * before calling showBook, because the callback has to act while the form is open. Inside it the
 * test edits the wrapper's dataset directly, clicks btn_OK or closes the form, and leaves what it
 * saw in local variables. Expectations on those variables, on the recorded message boxes and on
 * the stored rows follow once showBook has returned.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "Book.h"
#include "PenaltyDirectories.h"
#include "TClients.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/DbGrid.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/contracts/ContractRows.h"

using namespace contracttest;
using tolvtest::onModal;

namespace {

class DirectoriesBookTest : public ContractSuite {
protected:
    void SetUp() override {
        // The refusal texts compared below are Russian, so the interface language is set
        // explicitly here.
        settings_ = std::make_unique<OwnSettingsFile>("[LANG_MASTER]\r\ninterfeyce_lang=1\r\n");
    }
    void TearDown() override {
        // Released explicitly, so that the settings file goes before the base class tears down;
        // left to the destructor it would go after.
        settings_.reset();
        ContractSuite::TearDown();
    }
    tolvtest::ScopedUserIni userIni_;
    std::unique_ptr<OwnSettingsFile> settings_;
    ui::ScriptedDialogs boxes_;
    // Holds the address of boxes_, so it must stay declared after it: members are built in this
    // order and destroyed in reverse.
    ui::ScopedDialogs scoped_{&boxes_};
};

// The condition is pasted into the SQL as it stands, so callers write their own quotes and double
// any apostrophe inside a value, as in 'Сейф під''їзду'.
int count(const QString& table, const QString& where) {
    return scalar(QStringLiteral("select count(*) as V from ") + table + QStringLiteral(" where ") + where)
        .toInt();
}

// OK in the editing form commits the list's own transaction: pending work of the shared change
// transaction is neither committed nor undone by it.
TEST_F(DirectoriesBookTest, EditingListsCommitTheirOwnTransaction) {
    // Left uncommitted on purpose: this row is the pending work that the OK clicks in the loop
    // must not touch.
    udb::execSql(QStringLiteral("insert into PLACES (PLACE_NAME) values ('Чужая работа')"), change());

    struct Case {
        const char* name;
        std::function<std::unique_ptr<ufb::TableWrapper>()> make;
        std::function<void(data::Dataset&)> fill;
        QString table, where;
    };
    const std::vector<Case> cases = {
        {"places", [] { return std::make_unique<TolvLogic::TPlaces>(); },
         [](data::Dataset& ds) {
             ds.fieldByName(QStringLiteral("PLACE_NAME")).setValue(QStringLiteral("Сейф під'їзду"));
         },
         "PLACES", "PLACE_NAME = 'Сейф під''їзду'"},
        {"users", [] { return std::make_unique<TolvLogic::TAgents>(); },
         [](data::Dataset& ds) {
             ds.fieldByName(QStringLiteral("AGENT_NAME")).setValue(QStringLiteral("Ґудзь Олесь"));
             ds.fieldByName(QStringLiteral("AGENT_LOGIN")).setValue(QStringLiteral("GUDZ"));
             ds.fieldByName(QStringLiteral("AGENT_PASSWORD")).setValue(QStringLiteral("*******"));
             ds.fieldByName(QStringLiteral("GROUP_ID")).setValue(0);
         },
         "AGENTS", "AGENT_LOGIN = 'GUDZ'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the book, which works on it through a raw pointer, so the form is
        // destroyed first.
        auto list = c.make();
        ufb::TBookForm book(nullptr, QString());
        onModal<ufb::TBookForm>([&c, &list](ufb::TBookForm& form) {
            data::Dataset& ds = *list->getDataSet();
            // The appended row is filled but not posted here, so storing it is left entirely to
            // the OK click.
            ds.append();
            c.fill(ds);
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btn_OK")), Qt::LeftButton);
        });
        book.showBook(0, list.get(), QStringLiteral("Справочник"), true);
        EXPECT_TRUE(boxes_.shown.empty()) << boxes_.texts().join(u'\n').toStdString();
        EXPECT_EQ(count(c.table, c.where), 1);
    }
    EXPECT_TRUE(change()->inTransaction());
    // Tells whether an OK click committed the shared transaction: had it done so, the pending row
    // would survive this rollback and the count below would be 1.
    change()->rollback();
    EXPECT_EQ(count(QStringLiteral("PLACES"), QStringLiteral("PLACE_NAME = 'Чужая работа'")), 0);
}

// A directory row an earlier build stored with a number its column now refuses (a tariff row's days, a
// gold price, an item name's piece count) shows in the book as stored. A change of another cell is the
// row's save: OK refuses the number in words naming the row and the column and the book stays open with
// the row as typed; the number mended, OK stores the row.
TEST_F(DirectoriesBookTest, ARowHoldingANumberItsColumnRefusesShowsAndOkRefusesItUntilMended) {
    const int metal = newMetal(QStringLiteral("Золото"));
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ufb::TableWrapper>()> make;
        // Run as plain SQL, which gets the refused number into the table without passing through
        // the book's own checks.
        QString row;  // the statement that stores it
        QString locate;
        const char* column;
        QString shown;
        const char* other;
        QString otherText;
        QString mended;
        QString refusal;  // the box's text
        // The query joins both edited columns into one text, so a single comparison covers the
        // cell typed before the refusal and the mended one. Gold prices are stored in hundredths:
        // -500 shows as -5.00, and the typed 15,5 and 12 read back as "1550 1200".
        QString storedSql, stored;
    };
    const std::vector<Case> cases = {
        {"the days scale",
         [] { return std::make_unique<TolvLogic::AutoPercDir>(QStringLiteral("AUTO_PERC_DAYS")); },
         QStringLiteral(
             "insert into AUTO_PERC_DAYS (ID, DAYS, CREDIT_PERC, PERC, PENALTY_PERC, MIN_ACCRUAL_DAYS) "
             "values (gen_id(GEN_AUTO_PERC_DAYS_ID, 1), 61, 70, 1, 1, -5)"),
         QStringLiteral("61"), "MIN_ACCRUAL_DAYS", QStringLiteral("-5"), "PERC", QStringLiteral("1,25"),
         QStringLiteral("3"),
         QStringLiteral(
             "Запись не сохранена.\n\nЗначение «-5» в поле «Проценты Мин. срок начислений, сут.» не "
             "может быть отрицательным."),
         QStringLiteral("select PERC || ' ' || MIN_ACCRUAL_DAYS as V from AUTO_PERC_DAYS where DAYS = 61"),
         QStringLiteral("1.2500 3")},
        {"the sum scale",
         [] { return std::make_unique<TolvLogic::AutoPercDir>(QStringLiteral("AUTO_PERC_SUM")); },
         QStringLiteral(
             "insert into AUTO_PERC_SUM (ID, SUM_FROM, PERC, PENALTY_PERC, MIN_STORAGE_DAYS) values "
             "(gen_id(GEN_AUTO_PERC_SUM_ID, 1), 6100, 1, 1, -2)"),
         QStringLiteral("6100"), "MIN_STORAGE_DAYS", QStringLiteral("-2"), "PENALTY_PERC",
         QStringLiteral("2"), QStringLiteral("0"),
         QStringLiteral(
             "Запись не сохранена.\n\nЗначение «-2» в поле «Хранение Мин. срок начислений, сут.» не "
             "может быть отрицательным."),
         QStringLiteral(
             "select PENALTY_PERC || ' ' || MIN_STORAGE_DAYS as V from AUTO_PERC_SUM where SUM_FROM = "
             "6100"),
         QStringLiteral("2.0000 0")},
        {"the gold prices", [] { return std::make_unique<TolvLogic::GoldTarifs>(); },
         QStringLiteral(
             "insert into GOLD_TARIF (ID, PROB_NAME, PRICE_PER_GRAM, DEPOSIT_PER_GRAM, ID_ME_TYPE) "
             "values (gen_id(GEN_GOLD_TARIF_ID, 1), '583', -500, 1000, %1)")
             .arg(metal),
         QStringLiteral("583"), "PRICE_PER_GRAM", QStringLiteral("-5.00"), "DEPOSIT_PER_GRAM",
         QStringLiteral("12"), QStringLiteral("15,5"),
         QStringLiteral(
             "Запись «583» не сохранена.\n\nЗначение «-5.00» в поле «Оцен.стоим за 1г» не может быть "
             "отрицательным."),
         QStringLiteral(
             "select PRICE_PER_GRAM || ' ' || DEPOSIT_PER_GRAM as V from GOLD_TARIF where PROB_NAME = "
             "'583'"),
         QStringLiteral("1550 1200")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        udb::execSql(c.row);
        // The box texts are compared as a whole list, so those of the previous case must go first.
        boxes_.shown.clear();
        auto list = c.make();
        ufb::TBookForm book(nullptr, QString());
        QString shown;
        // Both flags start at the value that fails its expectation, so a callback that does not
        // run or stops early cannot pass for success.
        bool openAfterRefusal = false;
        bool openAfterMend = true;
        onModal<ufb::TBookForm>([&](ufb::TBookForm& form) {
            data::Dataset& ds = *list->getDataSet();
            // Picks the column that finds the row: PROB_NAME for gold prices, SUM_FROM for the sum
            // scale, DAYS for anything else. A case on another table needs its own branch here.
            const QString key =
                QString::fromLatin1(c.column) == QLatin1String("PRICE_PER_GRAM")
                    ? QStringLiteral("PROB_NAME")
                    : (list->tableName() == QLatin1String("AUTO_PERC_SUM") ? QStringLiteral("SUM_FROM")
                                                                           : QStringLiteral("DAYS"));
            // A failed ASSERT returns from this callback only; the expectations after showBook are
            // still evaluated.
            ASSERT_TRUE(ds.locate(key, c.locate));
            shown = ds.fieldByName(QString::fromLatin1(c.column)).displayText();
            auto* ok = form.findChild<QPushButton*>(QStringLiteral("btn_OK"));
            ds.edit();
            ds.fieldByName(QString::fromLatin1(c.other)).setTypedText(c.otherText);
            QTest::mouseClick(ok, Qt::LeftButton);
            openAfterRefusal = form.isVisible();
            // There is no second edit() call: the refused row is expected to be still in editing,
            // with the other cell's new text kept. The stored text checked at the end proves that
            // both changes arrived.
            ds.fieldByName(QString::fromLatin1(c.column)).setTypedText(c.mended);
            QTest::mouseClick(ok, Qt::LeftButton);
            openAfterMend = form.isVisible();
            // Ends the modal form when the mended row was not accepted either, so that showBook
            // can return and the test fails instead of waiting.
            if (openAfterMend) form.close();
        });
        book.showBook(0, list.get(), QStringLiteral("Справочник"), true);
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(openAfterRefusal);
        EXPECT_FALSE(openAfterMend);
        // Exactly one box is expected, so a further message on the second OK fails the case too.
        EXPECT_EQ(boxes_.texts(), QStringList({c.refusal}));
        EXPECT_EQ(scalar(c.storedSql).toText(), c.stored);
    }
}

TEST_F(DirectoriesBookTest, ClientsShowPassportTitlesInTwoRows) {
    newClient(QStringLiteral("Дем'яненко Олена"));
    TolvLogic::TClients clients;
    ufb::TBookForm book(nullptr, QString());
    QStringList titles;
    onModal<ufb::TBookForm>([&titles](ufb::TBookForm& form) {
        auto* grid = form.findChild<ui::DbGrid*>(QStringLiteral("DBGrid1"));
        // The titles are read through the grid's model while the form is open and copied out as
        // text, so the checks do not depend on the grid afterwards.
        for (int i = 0; i < grid->model()->columnCount(); ++i)
            titles << grid->model()->headerData(i, Qt::Horizontal).toString();
        form.close();
    });
    // The form is closed without OK, and showBook reports that as false.
    EXPECT_FALSE(book.showBook(1, &clients, QStringLiteral("Справочник клиентов"), false));
    // The line break inside the title is what puts the group word and the column's own word on two
    // rows.
    EXPECT_TRUE(titles.contains(QStringLiteral("Паспорт\nСерия"))) << titles.join(u',').toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("Паспорт\nДата выдачи")));
}

}  // namespace
