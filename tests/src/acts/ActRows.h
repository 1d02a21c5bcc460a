#pragma once
// The rows the act tests stand on: two branches with their warehouses, the GOLD and TECH pledge
// types, tariffs of two assays, users, and pledge contracts in every state with ordinary or
// precious-metal items, most of them past their grace days at the act date. The world is made once
// per suite and committed; each test makes the contracts it needs.

#include <QStringList>
#include <optional>
#include <vector>

#include "PenaltyDirectories.h"
#include "U_LoggedUser.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_Translator.h"
#include "tests/src/contracts/ContractRows.h"
#include "u_Act.h"
#include "u_Parcel.h"
#include "u_filials.h"

namespace acttest {

using contracttest::day;
using contracttest::lit;
using contracttest::scalar;

struct World {
    int branch = 0;       // the office's own branch
    int otherBranch = 0;  // a branch taken over from
    int wareMain = 0;
    int wareOther = 0;
    int gold = 0;
    int tech = 0;
    int tariff585 = 0;  // 150.00 a gram
    int tariff750 = 0;  // 1234.56 a gram
    int client = 0;
    int managerAgent = 0;
    int kassirAgent = 0;
};

inline int newPlace(const QString& name) {
    const int id = scalar(QStringLiteral("select coalesce(max(PLACE_ID), 0) + 1 as V from PLACES")).toInt();
    udb::execSql(
        QStringLiteral("insert into PLACES (PLACE_ID, PLACE_NAME) values (%1, %2)").arg(id).arg(lit(name)));
    return id;
}

inline int newAgent(const QString& name, const QString& login) {
    const int id = udb::genId(QStringLiteral("GEN_AGENTS_ID"));
    udb::execSql(
        QStringLiteral("insert into AGENTS (AGENT_ID, AGENT_NAME, AGENT_LOGIN, AGENT_PASSWORD, GROUP_ID) "
                       "values (%1, %2, %3, '*', 0)")
            .arg(id)
            .arg(lit(name), lit(login)));
    return id;
}

inline World makeWorld() {
    World w;
    w.branch = TolvLogic::FilialsDir::scGetCurentFilialId();
    w.otherBranch = contracttest::newBranch(3, QStringLiteral("Філія на Подолі"), true);
    w.wareMain = newPlace(QStringLiteral("Склад головний"));
    w.wareOther = newPlace(QStringLiteral("Склад №2"));
    w.gold = TolvLogic::TDepositTypes::scGetIdByCode(QStringLiteral("GOLD"));
    w.tech = TolvLogic::TDepositTypes::scGetIdByCode(QStringLiteral("TECH"));
    const int metal = contracttest::newMetal(QStringLiteral("Золото"));
    w.tariff585 = contracttest::newTariff(metal, QStringLiteral("585"), 15000, 12000);
    w.tariff750 = contracttest::newTariff(metal, QStringLiteral("750"), 123456, 100000);
    w.client = contracttest::newClient(QStringLiteral("Шевченко Тарас Григорович"));
    w.managerAgent =
        scalar(QStringLiteral("select AGENT_ID as V from AGENTS where AGENT_LOGIN = 'MANAGER'")).toInt();
    w.kassirAgent = newAgent(QStringLiteral("Іваненко Ольга"), QStringLiteral("kassir"));
    return w;
}

// The working user for what the acts write.
inline void loginAs(const QString& login) {
    TolvMain::VuxSecur::setLoginHook([login] {
        return TolvMain::VuxSecur::Login{login, QStringLiteral("AGENTROLE")};
    });
}

struct Item {
    QString name = QStringLiteral("Телевізор");
    int depositSum = 0;  // the item's credit, hundredths
    int price = 0;
    int count = 1;
    // Precious metal: total weight with gems, gems, the assay and its price.
    std::optional<double> weight;
    double weightGem = 0;
    std::optional<int> tariff;
    QString probName;
    int pricePerGram = 0;
};

inline int newItem(int contractId, const Item& item, fb::Transaction* transaction = nullptr) {
    const int id = udb::genId(QStringLiteral("GEN_SUBJECTS_ID"));
    udb::execSql(
        QStringLiteral("insert into SUBJECTS (ID, ID_CONTRACT, NAME, ITEMS_COUNT, PRICE, DEPOSIT_SUM) "
                       "values (%1, %2, %3, %4, %5, %6)")
            .arg(id)
            .arg(contractId)
            .arg(lit(item.name))
            .arg(item.count)
            .arg(item.price ? item.price : item.depositSum)
            .arg(item.depositSum),
        transaction);
    if (item.weight) {
        udb::execSql(
            QStringLiteral("insert into SUBJECTS_GOLD (ID, ID_PROB, PROB_NAME, PRICE_PER_GRAM, "
                           "DEPOSIT_PER_GRAM, WEIGHT, WEIGHT_GEM) values (%1, %2, %3, %4, 0, %5, %6)")
                .arg(id)
                .arg(item.tariff ? QString::number(*item.tariff) : QStringLiteral("NULL"))
                .arg(lit(item.probName))
                .arg(item.pricePerGram)
                .arg(lit(*item.weight), lit(item.weightGem)),
            transaction);
    }
    return id;
}

struct Pledge {
    int type = 0;
    int state = 0;
    core::DateTime date = day(5, 1);  // past its term and grace days by spring
    std::vector<Item> items;
    std::optional<core::DateTime> toSaleDate;  // a TOSALE row (a contract put on sale by hand)
    bool sold = false;                         // a SALES row and CONTRACT_CLOSE
    int place = 0;
    int branch = 0;
};

struct PledgeIds {
    int contract = 0;
    std::vector<int> items;
};

// A committed contract whose loan is the sum of its items' credits.
inline PledgeIds newPledge(const World& w, const Pledge& p) {
    int loan = 0;
    for (const Item& i : p.items) loan += i.depositSum;
    PledgeIds ids;
    ids.contract = contracttest::newContract({.clientId = w.client,
                                              .date = p.date,
                                              .state = p.state,
                                              .number = QStringLiteral("А-1"),
                                              .filialId = p.branch,
                                              .depositSum = loan,
                                              .subjectPrice = loan,
                                              .depositType = p.type});
    if (p.place)
        udb::execSql(QStringLiteral("update PENALTY_DEPOSITS set DEPOSIT_PLACE = %1 where CONTRACT_ID = %2")
                         .arg(p.place)
                         .arg(ids.contract));
    for (const Item& i : p.items) ids.items.push_back(newItem(ids.contract, i));
    if (p.toSaleDate) {
        udb::execSql(
            QStringLiteral("insert into TOSALE (AGENT_ID, CONTRACT_ID, TOSALE_SUM, TOSALE_INFO, TOSALE_DATE, "
                           "NON_CALC_DAYS) values (%1, %2, 777, 'вручну', %3, 0)")
                .arg(w.managerAgent)
                .arg(ids.contract)
                .arg(lit(*p.toSaleDate)));
    }
    if (p.sold) {
        udb::execSql(QStringLiteral("insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM, SALE_INFO) values "
                                    "(%1, %2, 555, 'продано')")
                         .arg(w.managerAgent)
                         .arg(ids.contract));
        udb::execSql(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_CLOSE = %1 where CONTRACT_ID = %2")
                         .arg(lit(day(1, 3)))
                         .arg(ids.contract));
    }
    return ids;
}

// What a statement reads, as text: cells joined by ",", rows by ";".
using contracttest::tableRows;

// A contract's rows the act items write: its state and close date, its TOSALE and SALES rows, and the
// act rows of its items.
inline QString contractPicture(int contractId) {
    const QString id = QString::number(contractId);
    return tableRows(
               QStringLiteral(
                   "select CONTRACT_STATE, CONTRACT_CLOSE from PENALTY_CONTRACTS where CONTRACT_ID = ") +
               id) +
           u'|' +
           tableRows(QStringLiteral(
                         "select AGENT_ID, TOSALE_SUM, TOSALE_INFO, TOSALE_DATE, NON_CALC_DAYS from TOSALE "
                         "where CONTRACT_ID = ") +
                     id) +
           u'|' + tableRows(QStringLiteral("select SALE_SUM from SALES where CONTRACT_ID = ") + id) + u'|' +
           tableRows(
               QStringLiteral("select a.ID, g.ID as GOLD_ID from ACT_SUBJ a left join ACT_SUBJ_GOLD g on "
                              "g.ID = a.ID where "
                              "a.ID_CONTRACT = ") +
               id + QStringLiteral(" order by a.ID"));
}

// An ACT row for the items to belong to.
inline int newActRow(const World& w, int type, core::DateTime date) {
    const int id = udb::genId(QStringLiteral("GEN_ACT_ID"));
    udb::execSql(QStringLiteral(
                     "insert into ACT (ID, NUM, ACT_DATE, ID_SUBJTYPE, ID_WARE_FROM, ID_WARE_TO, ID_FILIAL) "
                     "values (%1, %2, %3, %4, %5, %6, %7)")
                     .arg(id)
                     .arg(lit(QStringLiteral("1/%1").arg(id)), lit(date))
                     .arg(type)
                     .arg(w.wareMain)
                     .arg(w.wareOther)
                     .arg(w.branch));
    return id;
}

}  // namespace acttest

namespace acttest {

// Faults planted by triggers, switched by context variables of the session: the TOSALE insert of one
// contract, the delete of SALES rows, any update of a contract.
inline void plantFaults() {
    if (scalar(
            QStringLiteral("select count(*) as V from RDB$EXCEPTIONS where RDB$EXCEPTION_NAME = 'ACT_FAULT'"))
            .toInt() > 0)
        return;
    for (const char* ddl : {
             "create exception ACT_FAULT 'injected fault'",
             "create trigger ACT_FAULT_TOSALE for TOSALE before insert position 90 as begin "
             "if (rdb$get_context('USER_SESSION', 'FAULT_TOSALE') = new.CONTRACT_ID) then exception "
             "ACT_FAULT; end",
             "create trigger ACT_FAULT_SALES for SALES before delete position 90 as begin "
             "if (rdb$get_context('USER_SESSION', 'FAULT') = 'sales') then exception ACT_FAULT; end",
             "create trigger ACT_FAULT_CONTRACTS for PENALTY_CONTRACTS before update position 90 as begin "
             "if (rdb$get_context('USER_SESSION', 'FAULT') = 'contracts') then exception ACT_FAULT; end",
             "create trigger ACT_FAULT_HEADER for COMMISSION_HEADER before delete position 90 as begin "
             "if (rdb$get_context('USER_SESSION', 'FAULT') = 'header') then exception ACT_FAULT; end",
             "create trigger ACT_FAULT_ACT for ACT before update position 90 as begin "
             "if (rdb$get_context('USER_SESSION', 'FAULT') = 'act') then exception ACT_FAULT; end",
             // Counts contracts given back from sale to open.
             "create trigger ACT_COUNT_REVERTS for PENALTY_CONTRACTS after update position 90 as begin "
             "if (old.CONTRACT_STATE = 3 and new.CONTRACT_STATE = 0) then rdb$set_context('USER_SESSION', "
             "'REVERTS', coalesce(cast(rdb$get_context('USER_SESSION', 'REVERTS') as integer), 0) + 1); end",
         }) {
        udb::execSql(QString::fromUtf8(ddl));
    }
}

// The act and parcel units' texts in Ukrainian in the translator, as the shell sets them for that
// interface language; Russian again when the scope ends. The two share their column keys, each kept in
// one of the tables.
class UkrainianActTexts {
public:
    UkrainianActTexts() { install(2); }
    ~UkrainianActTexts() { install(1); }
    UkrainianActTexts(const UkrainianActTexts&) = delete;
    UkrainianActTexts& operator=(const UkrainianActTexts&) = delete;

private:
    static void install(int language) {
        // The branch column's title is the branch unit's, registered beside the acts' as the program does.
        for (const auto& texts : {TolvLogic::actsTexts(language), TolvLogic::parcelTexts(language),
                                  TolvLogic::filialsTexts(language)})
            for (const auto& [key, text] : texts) KVLibTranslator::instance().set(key, text);
    }
};

inline void setFault(const QString& name, const QString& value) {
    udb::execSql(QStringLiteral("execute block as begin rdb$set_context('USER_SESSION', %1, %2); end")
                     .arg(lit(name), value.isEmpty() ? QStringLiteral("NULL") : lit(value)));
}

// An ACT row as the act dialog, the branch exchange and the export leave it.
struct ActRow {
    int type = 0;
    std::optional<int> wareFrom;  // none: received from another branch
    std::optional<int> wareTo;    // none: to the central office
    int branch = 0;
    bool archived = false;
    bool blocked = false;
    std::optional<int> parcel;
    core::DateTime date = day(1, 4);
    std::optional<QString> modified;                      // a moment "yyyy-mm-dd hh:mm:ss"
    std::optional<std::pair<QString, QString>> imported;  // the sending branch's warehouse names
};

inline QString orNull(const std::optional<int>& v) {
    return v ? QString::number(*v) : QStringLiteral("NULL");
}

inline int newAct(const ActRow& r) {
    const int id = udb::genId(QStringLiteral("GEN_ACT_ID"));
    udb::execSql(QStringLiteral(
                     "insert into ACT (ID, NUM, ACT_DATE, ID_SUBJTYPE, ID_WARE_FROM, ID_WARE_TO, IS_BLOCKED, "
                     "IS_ARHIVE, ID_FILIAL, ID_PARCEL) values (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10)")
                     .arg(id)
                     .arg(lit(QStringLiteral("N%1").arg(id)), lit(r.date))
                     .arg(r.type)
                     .arg(orNull(r.wareFrom), orNull(r.wareTo))
                     .arg(r.blocked ? 1 : 0)
                     .arg(r.archived ? 1 : 0)
                     .arg(r.branch)
                     .arg(orNull(r.parcel)));
    if (r.imported) {
        udb::execSql(QStringLiteral("insert into ACT_IMPORT (ID, WARE_FROM, WARE_TO) values (%1, %2, %3)")
                         .arg(id)
                         .arg(lit(r.imported->first), lit(r.imported->second)));
    }
    if (r.modified) {
        udb::execSql(
            QStringLiteral("update ACT set MODIFY_DATE = %1 where ID = %2").arg(lit(*r.modified)).arg(id));
    }
    return id;
}

// A suite on one database with the world made once; each test works on a transaction of its own.
class ActSuite : public contracttest::ContractSuite {
protected:
    static void SetUpTestSuite() {
        ContractSuite::SetUpTestSuite();
        world() = makeWorld();
        plantFaults();
    }
    void SetUp() override {
        loginAs(QStringLiteral("kassir"));
        transaction = udb::createTransaction(TolvMain::getZarvelDb());
        transaction->start();
    }
    void TearDown() override {
        if (transaction && transaction->inTransaction()) transaction->rollback();
        transaction.reset();
        setFault(QStringLiteral("FAULT"), QString());
        setFault(QStringLiteral("FAULT_TOSALE"), QString());
        TolvMain::VuxSecur::setLoginHook({});
        TolvMain::VuxSecur::reset();
        ContractSuite::TearDown();
    }
    static World& world() {
        static World w;
        return w;
    }
    // Commits the test's transaction and starts the next one.
    void commit() {
        transaction->commit();
        transaction->start();
    }

    std::unique_ptr<fb::Transaction> transaction;
};

}  // namespace acttest
