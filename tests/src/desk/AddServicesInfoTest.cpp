// The services of one contract as the main window lists them: which rows, in which order, with which
// columns, and the deletion of a take-off-sale service with the day's service receipt order, committed
// whole or not at all.

#include <gtest/gtest.h>

#include "PenaltyContracts.h"
#include "Warrantcalculation.h"
#include "kv_Translator.h"
#include "tests/src/desk/PaymentRows.h"

using namespace desktest;
using namespace TolvLogic;
using core::DateTime;
using ui::ModalResult;

namespace {

DateTime d24(int d, int m) {
    return DateTime::encode(2024, m, d);
}

// A stored service row of the directory service of that event and name.
int addService(int event, int objectId, DateTime date, const QString& name, int price) {
    const core::Variant known =
        scalar(QStringLiteral("select ID as V from DIR_ADD_SERVICES where ID_EVENT = %1 and NAME = %2")
                   .arg(event)
                   .arg(lit(name)));
    const int service = known.isEmpty() ? newService(name, event, QString(), false) : known.toInt();
    const int id = udb::genId(QStringLiteral("GEN_ADD_SERVICES_ID"));
    udb::execSql(QStringLiteral("insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values "
                                "(%1, %2, %3, %4, %5, %6)")
                     .arg(id)
                     .arg(service)
                     .arg(lit(name))
                     .arg(objectId)
                     .arg(lit(date))
                     .arg(price));
    return id;
}

// The list's rows as "name|event|price in hundredths|date" in the list's order.
QString shown(AddServicesInfo& list) {
    data::Dataset& ds = *list.getDataSet();
    if (!ds.active()) return QStringLiteral("closed");
    QStringList rows;
    for (ds.first(); !ds.eof(); ds.next()) {
        rows << QStringList{ds.fieldByName(QStringLiteral("NAME")).asString(),
                            ds.fieldByName(QStringLiteral("ID_EVENT")).asString(),
                            ds.fieldByName(QStringLiteral("PRICE")).asString(),
                            ds.fieldByName(QStringLiteral("DATA")).asString()}
                    .join(u'|');
    }
    return rows.join(u' ');
}

// The day's service receipt orders of the branch, as their sums.
QString receiptOrders(DateTime date, int branch) {
    return tableRows(QStringLiteral("select W.W_SUM from WARRANTES W join DIR_WARRANTES DW on DW.ID = "
                                    "W.ID_DIR_WARRANTES where DW.CODE = 'RECEIPT_SERVICE' and W.W_DATE = %1 "
                                    "and W.ID_FILIAL = %2 order by W.ID")
                         .arg(lit(date))
                         .arg(branch));
}

class AddServicesInfoTest : public ContractSuite {
protected:
    void SetUp() override {
        clearServices();
        setFault(QString());
    }
    void TearDown() override {
        setFault(QString());
        for (const auto& [key, text] : AddServicesInfo::texts.in(1))
            KVLibTranslator::instance().set(key, text);
        ContractSuite::TearDown();
    }
    static void useTexts(int language) {
        for (const auto& [key, text] : AddServicesInfo::texts.in(language))
            KVLibTranslator::instance().set(key, text);
    }
    // A contract of its own branch whose take-off-sale service of 300.00 and contract service of 125.50
    // are in the day's service receipt orders, one for each event.
    int soldOffContract(int branchNumber) {
        branch = newBranch(branchNumber, QStringLiteral("Філія"), false);
        udb::execSql(
            QStringLiteral("update DIR_FILIAL set WNT_RECEIPT_NUM_AUTOINC = 1, WNT_EXPENSE_NUM_AUTOINC = 1, "
                           "REG_RECEIPT_NUM_AUTOINC = 1, REG_EXPENSE_NUM_AUTOINC = 1 where ID = %1")
                .arg(branch));
        const int contract = newContract(Contract{.clientId = newClient(QStringLiteral("Клієнт")),
                                                  .date = d24(1, 3),
                                                  .number = QStringLiteral("5.24.%1").arg(branchNumber),
                                                  .filialId = branch});
        addService(astCONTRACT, contract, kDay, QStringLiteral("Оцінка"), 12550);
        saleDown = addService(astSALEDOWN, contract, kDay, QStringLiteral("Зберігання"), 30000);
        TPenaltyContractInfo info(contract, nullptr);
        WarrantCalculationManager::scCreate(kDay, branch, nullptr)
            ->recalc(kDay, info, QStringLiteral("RECEIPT_SERVICE"), nullptr, nullptr, QString());
        EXPECT_EQ(receiptOrders(kDay, branch), QStringLiteral("12550;30000"));
        return contract;
    }
    static QString services(int contractId) {
        return tableRows(QStringLiteral("select NAME, PRICE from ADD_SERVICES where ID_OBJ = %1 order by ID")
                             .arg(contractId));
    }

    inline static const DateTime kDay = d24(20, 3);
    OwnSettingsFile ini{""};
    int branch = 0;
    int saleDown = 0;
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scope{&boxes};
};

// The contract's own services and those of its operations, by date then by row; a contract and an
// operation that share an id never lend each other their services.
TEST_F(AddServicesInfoTest, ListsTheContractsAndItsOperationsServicesByDate) {
    const int client = newClient(QStringLiteral("Клієнт"));
    // Keys above both generators, so that a contract and an operation may share one.
    const int shared = std::max(udb::genId(QStringLiteral("GEN_CONTRACTS_ID")),
                                udb::genId(QStringLiteral("GEN_OPERATIONS_ID"))) +
                       1000;
    const int contract = newContract(Contract{.clientId = client, .date = d24(1, 3), .id = shared});
    const int payment = shared + 1;
    const int twin = newContract(Contract{.clientId = client, .date = d24(2, 3), .id = payment});
    const int other = newContract(Contract{.clientId = client, .date = d24(3, 3)});
    const auto operation = [](int id, int contractId, DateTime date) {
        udb::execSql(QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_DATE) "
                                    "values (%1, %2, 500, %3)")
                         .arg(id)
                         .arg(contractId)
                         .arg(lit(date)));
    };
    operation(payment, contract, d24(15, 3));
    // Another contract's operation under this contract's id.
    operation(contract, other, d24(4, 3));
    // Stored out of date order.
    addService(astOP_PAY, payment, d24(15, 3), QStringLiteral("Погашення"), 1500);
    addService(astCONTRACT, contract, d24(1, 3), QStringLiteral("Оцінка"), 2000);
    addService(astSALEDOWN, contract, d24(15, 3), QStringLiteral("Зберігання"), 30000);
    addService(astCONTRACT, twin, d24(2, 3), QStringLiteral("Чужа оцінка"), 700);
    addService(astOP_PAY, contract, d24(4, 3), QStringLiteral("Чуже погашення"), 800);

    useTexts(1);
    ListGrid grid;
    AddServicesInfo list(nullptr, &grid);
    EXPECT_TRUE(list.load(contract));
    EXPECT_EQ(shown(list), QStringLiteral("Оцінка|0|2000|01.03.2024 Погашення|1|1500|15.03.2024 "
                                          "Зберігання|3|30000|15.03.2024"));
    ASSERT_EQ(grid.dataSet(), list.getDataSet());
    ASSERT_EQ(grid.columns().size(), 3u);
    const struct {
        const char* field;
        int width;
        QString title;
    } columns[] = {{"NAME", 180, QStringLiteral("Услуга")},
                   {"PRICE", 70, QStringLiteral("Цена, грн")},
                   {"DATA", 80, QStringLiteral("Дата")}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(columns[i].field);
        EXPECT_EQ(grid.columns()[i].fieldName, QString::fromLatin1(columns[i].field));
        EXPECT_EQ(grid.columns()[i].width, columns[i].width);
        EXPECT_EQ(grid.columns()[i].title, columns[i].title);
        EXPECT_FALSE(grid.columns()[i].titleButton) << "no column sorts";
    }

    // The twin's and the other contract's services are theirs.
    EXPECT_TRUE(list.load(twin));
    EXPECT_EQ(shown(list), QStringLiteral("Чужа оцінка|0|700|02.03.2024"));
    EXPECT_TRUE(list.load(other));
    EXPECT_EQ(shown(list), QStringLiteral("Чуже погашення|1|800|04.03.2024"));
}

TEST_F(AddServicesInfoTest, NoContractGivesAClosedListAndAContractWithoutServicesAnEmptyOne) {
    const int contract = newContract(Contract{.clientId = newClient(QStringLiteral("Клієнт"))});
    ListGrid grid;
    AddServicesInfo list(nullptr, &grid);
    for (const int id : {0, -1}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(list.load(id));
        EXPECT_EQ(shown(list), QStringLiteral("closed"));
        EXPECT_EQ(list.contractId(), id);
        EXPECT_EQ(grid.dataSet(), list.getDataSet()) << "the grid shows the empty list";
        EXPECT_EQ(grid.columns().size(), 3u);
        EXPECT_FALSE(list.canDeleteCurrent());
    }
    EXPECT_FALSE(list.load(contract));
    EXPECT_EQ(shown(list), QString());
}

// The price column reads the text and the currency name; the services frame, which shares the key,
// keeps one blank between them.
TEST_F(AddServicesInfoTest, ThePriceCaptionInBothLanguages) {
    const int contract = newContract(Contract{.clientId = newClient(QStringLiteral("Клієнт"))});
    for (const auto& [language, caption] :
         {std::pair{1, QStringLiteral("Цена, грн")}, std::pair{2, QStringLiteral("Ціна, грн")}}) {
        SCOPED_TRACE(language);
        useTexts(language);
        AddServicesInfo list(nullptr, nullptr);
        list.load(contract);
        EXPECT_EQ(list.columnsEh()[1].title, caption);
        NewContractService frame(contract, d24(1, 3), nullptr);
        EXPECT_EQ(frame.columnsEh()[1].title, caption);
    }
}

// Only a take-off-sale row is deleted, after the question; OK takes it out of the day's service receipt
// order too, Cancel changes nothing.
TEST_F(AddServicesInfoTest, DeletingATakeOffSaleServiceAsksAndTakesItOutOfTheDaysReceiptOrder) {
    const struct {
        const char* name;
        int language;
        ModalResult answer;
        const char16_t* question;
        const char* services;
        const char* orders;
        const char* shownAfter;
    } cases[] = {
        {"cancelled", 1, ModalResult::Cancel, u"Удалить \"Зберігання\"  по договору №5.24.%1?",
         "Оцінка,12550;Зберігання,30000", "12550;30000",
         "Оцінка|0|12550|20.03.2024 Зберігання|3|30000|20.03.2024"},
        {"deleted", 2, ModalResult::Ok, u"Видалити \"Зберігання\"  за договором №5.24.%1?", "Оцінка,12550",
         "12550", "Оцінка|0|12550|20.03.2024"},
    };
    int number = 80;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useTexts(c.language);
        const int contract = soldOffContract(++number);
        AddServicesInfo list(nullptr, nullptr);
        ASSERT_TRUE(list.load(contract));
        // A contract service is not the list's to delete.
        list.getDataSet()->first();
        EXPECT_FALSE(list.canDeleteCurrent());
        list.deleteSaleDownService();
        EXPECT_TRUE(boxes.shown.empty());

        ASSERT_TRUE(list.getDataSet()->locate(QStringLiteral("ID"), saleDown));
        EXPECT_TRUE(list.canDeleteCurrent());
        boxes.shown.clear();
        boxes.answers = {c.answer};
        list.deleteSaleDownService();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, QString::fromUtf16(c.question).arg(number));
        EXPECT_EQ(boxes.shown[0].buttons, ui::Button::Ok | ui::Button::Cancel);
        EXPECT_EQ(services(contract), QString::fromUtf8(c.services));
        EXPECT_EQ(receiptOrders(kDay, branch), QString::fromLatin1(c.orders));
        EXPECT_EQ(shown(list), QString::fromUtf8(c.shownAfter));
        boxes.shown.clear();
    }
}

// The order calculation fails after the row went: both roll back, the list still shows the row, and
// the error passes on to the error box.
TEST_F(AddServicesInfoTest, AFailingOrderCalculationKeepsTheServiceAndTheOrder) {
    plantFaults();
    const int contract = soldOffContract(90);
    AddServicesInfo list(nullptr, nullptr);
    ASSERT_TRUE(list.load(contract));
    ASSERT_TRUE(list.getDataSet()->locate(QStringLiteral("ID"), saleDown));
    boxes.answers = {ModalResult::Ok};
    setFault(QStringLiteral("warrant"), 1);
    QString error;
    try {
        list.deleteSaleDownService();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    const int writes = warrantWrites();
    setFault(QString());
    EXPECT_GE(writes, 1) << "the order was being written";
    EXPECT_TRUE(error.contains(QStringLiteral("injected fault"))) << error.toStdString();
    EXPECT_EQ(services(contract), QStringLiteral("Оцінка,12550;Зберігання,30000"));
    EXPECT_EQ(receiptOrders(kDay, branch), QStringLiteral("12550;30000"));
    EXPECT_EQ(shown(list), QStringLiteral("Оцінка|0|12550|20.03.2024 Зберігання|3|30000|20.03.2024"));

    // The next try goes through.
    ASSERT_TRUE(list.getDataSet()->locate(QStringLiteral("ID"), saleDown));
    boxes.answers = {ModalResult::Ok};
    list.deleteSaleDownService();
    EXPECT_EQ(services(contract), QStringLiteral("Оцінка,12550"));
    EXPECT_EQ(receiptOrders(kDay, branch), QStringLiteral("12550"));
}

// A contract deleted behind the list: its error, no question, nothing deleted.
TEST_F(AddServicesInfoTest, AContractGoneMeanwhileRaisesItsErrorAndAsksNothing) {
    const int contract = soldOffContract(95);
    AddServicesInfo list(nullptr, nullptr);
    ASSERT_TRUE(list.load(contract));
    ASSERT_TRUE(list.getDataSet()->locate(QStringLiteral("ID"), saleDown));
    const QString orders = receiptOrders(kDay, branch);
    udb::execSql(QStringLiteral("delete from PENALTY_DEPOSITS where CONTRACT_ID = %1").arg(contract));
    udb::execSql(QStringLiteral("delete from PENALTY_CONTRACTS where CONTRACT_ID = %1").arg(contract));
    const QString left = tableRows(QStringLiteral("select ID from ADD_SERVICES order by ID"));
    EXPECT_ANY_THROW(list.deleteSaleDownService());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(tableRows(QStringLiteral("select ID from ADD_SERVICES order by ID")), left);
    EXPECT_EQ(receiptOrders(kDay, branch), orders);
}

}  // namespace
