// The storage terms of a contract: written into the contract with the derived daily fee, read back,
// and summed up in the fee field's hint.

#include <gtest/gtest.h>

#include "PenaltyContracts.h"
#include "kv_FbUtil.h"
#include "kv_Valuta.h"
#include "platform/core/Exception.h"
#include "tests/src/contracts/ContractRows.h"
#include "u_StorageTerms.h"

using namespace contracttest;
using TolvLogic::StorageTerms;
using TolvLogic::TPenaltyContractInfo;

namespace {

// Exercises writing, reading and describing storage terms on contract objects, with sums and rates
// kept as integers in hundredths. Writing stores the terms and the daily fee worked out from them,
// and returns that fee; reading turns the columns back into terms. The contracts are either filled
// in memory or read through the suite's change transaction, so rows a test has just written there
// are visible without a commit. The hint is made from the terms alone, together with the
// process-wide currency and a set of replaceable texts.
class StorageTermsTest : public ContractSuite {
protected:
    void SetUp() override {
        settings_ = std::make_unique<OwnSettingsFile>("[LANG_MASTER]\r\ninterfeyce_lang=1\r\n");
        udb::getFieldCache(QStringLiteral("!"), QString(), QString(), QString());
    }
    void TearDown() override {
        settings_.reset();
        ContractSuite::TearDown();
    }
    // A new contract with its valuation and loan in hundredths.
    static std::unique_ptr<TPenaltyContractInfo> contractOf(int valuation, int loan) {
        // The valuation and the loan must be set before terms are written, because a percentage
        // fee is derived from them at that moment.
        auto c = std::make_unique<TPenaltyContractInfo>(change());
        c->setDepositInt(TPenaltyContractInfo::dSUBJECT_PRICE, valuation);
        c->setDepositInt(TPenaltyContractInfo::dDEPOSIT_SUM, loan);
        return c;
    }
    std::unique_ptr<OwnSettingsFile> settings_;
};

// The valuation of 100000 and the loan of 250000 differ on purpose of the check: with the bases
// swapped, type 2 would give 1250 instead of 500 and type 3 would give 300 instead of 750.
TEST_F(StorageTermsTest, WritingDerivesTheDailyFeeFromTheValuationOrTheLoan) {
    struct Case {
        StorageTerms terms;
        int fee;  // hundredths
    };
    const std::vector<Case> cases = {
        {.terms = {.type = 1, .value = 7.5, .minDays = 3, .startWithPenalty = true}, .fee = 750},
        {.terms = {.type = 2, .value = 0.5, .minDays = 0, .startWithPenalty = false},
         .fee = 500},  // 0.5 % of 1000.00
        {.terms = {.type = 3, .value = 0.30, .minDays = 10, .startWithPenalty = false},
         .fee = 750},  // 0.30 % of 2500.00
        {.terms = {.type = 3, .value = 0, .minDays = 0, .startWithPenalty = false}, .fee = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terms.type);
        auto contract = contractOf(100000, 250000);
        EXPECT_EQ(TolvLogic::writeStorageTerms(*contract, c.terms), c.fee);
        EXPECT_EQ(contract->getDepositInt(TPenaltyContractInfo::dSTORAGE_SUM), c.fee);
        EXPECT_EQ(contract->getDepositInt(TPenaltyContractInfo::dSTORAGE_TYPE), c.terms.type);
        // The rate is stored in hundredths whatever its unit: 7.50 as 750, 0.30 % as 30. Rounding,
        // not truncating, keeps a binary fraction just under a whole hundredth from losing one.
        EXPECT_EQ(contract->getDepositInt(TPenaltyContractInfo::dSTORAGE_VAL), qRound(c.terms.value * 100));
        EXPECT_EQ(contract->getDepositInt(TPenaltyContractInfo::dSTORAGE_MIN_DAYS), c.terms.minDays);
        EXPECT_EQ(contract->getDepositInt(TPenaltyContractInfo::dIS_STORAGE_START_W_PEN),
                  c.terms.startWithPenalty ? 1 : 0);
        // The round trip is exact only for rates of at most two decimals, as in these cases; 0.125
        // would be stored as 13 and come back as 0.13.
        EXPECT_EQ(TolvLogic::readStorageTerms(*contract), c.terms);
    }
}

// A value that does not fit in hundredths raises before any column changes.
TEST_F(StorageTermsTest, AValueTooLargeWritesNothing) {
    auto contract = contractOf(100000, 250000);
    // These first terms differ from the refused ones below in all four fields, so a write that
    // stopped halfway would show in the comparison. Their fee is 0.5 % of 100000, that is 500.
    TolvLogic::writeStorageTerms(*contract, {2, 0.5, 3, true});
    // 3e7 in hundredths is 3,000,000,000, past the 2,147,483,647 a 32-bit integer holds.
    EXPECT_THROW(TolvLogic::writeStorageTerms(*contract, {1, 3e7, 9, false}), core::Exception);
    EXPECT_EQ(TolvLogic::readStorageTerms(*contract), (StorageTerms{2, 0.5, 3, true}));
    EXPECT_EQ(contract->getDepositInt(TPenaltyContractInfo::dSTORAGE_SUM), 500);
}

// A stored type 0 (the column's default) reads as type 1; a new contract reads as the default terms.
TEST_F(StorageTermsTest, StoredTypeZeroReadsAsFixedSum) {
    Contract c;
    c.clientId = newClient(QStringLiteral("Клієнт"));
    const int id = newContract(c, change());
    // Sets the columns directly, since the point is a stored type that the terms themselves do not
    // use. It runs on the same transaction as the insert and the read below; 125 must come back as
    // 1.25.
    udb::execSql(QStringLiteral(
                     "update PENALTY_DEPOSITS set STORAGE_TYPE = 0, STORAGE_VAL = 125 where CONTRACT_ID = %1")
                     .arg(id),
                 change());
    TPenaltyContractInfo stored(id, change());
    EXPECT_EQ(TolvLogic::readStorageTerms(stored), (StorageTerms{1, 1.25, 0, false}));
    TPenaltyContractInfo fresh(change());
    EXPECT_EQ(TolvLogic::readStorageTerms(fresh), StorageTerms{});
}

TEST_F(StorageTermsTest, HintSumsUpTheTermsInFourLines) {
    struct Case {
        StorageTerms terms;
        QString expected;
    };
    // The rate is printed with two decimals and no digit grouping, followed by the currency for
    // type 1 and by a percent sign for types 2 and 3.
    const std::vector<Case> cases = {
        {.terms = {.type = 1, .value = 7.5, .minDays = 3, .startWithPenalty = true},
         .expected =
             QStringLiteral("Тип хранения: фиксированная сумма\nСтавка: 7.50 грн\nМин. срок начислений: 3\n"
                            "Начислять при старте пени: Да")},
        {.terms = {.type = 3, .value = 0.30, .minDays = 0, .startWithPenalty = false},
         .expected =
             QStringLiteral("Тип хранения: от суммы кредита\nСтавка: 0.30 %\nМин. срок начислений: 0\n"
                            "Начислять при старте пени: Нет")},
        {.terms = {.type = 2, .value = 1234.5, .minDays = 1, .startWithPenalty = false},
         .expected = QStringLiteral("Тип хранения: от оценки\nСтавка: 1234.50 %\nМин. срок начислений: 1\n"
                                    "Начислять при старте пени: Нет")},
    };
    for (const Case& c : cases) EXPECT_EQ(TolvLogic::storageHint(c.terms), c.expected);

    // The unit of a fixed sum is the currency in force; the editor's own texts replace the defaults.
    utl::Valuta::setValuta(QStringLiteral("руб"), QStringLiteral("коп"), 0, 0);
    TolvLogic::StorageTexts texts;
    texts.yes = QStringLiteral("Так");
    // The first line, the type, is dropped before comparing. Only the word for yes was replaced,
    // so the labels must still be the default ones.
    EXPECT_EQ(TolvLogic::storageHint({1, 2, 0, true}, texts).split(u'\n').mid(1),
              (QStringList{QStringLiteral("Ставка: 2.00 руб"), QStringLiteral("Мин. срок начислений: 0"),
                           QStringLiteral("Начислять при старте пени: Так")}));
    // The currency is static state shared by the whole process, so it is put back for later tests.
    // The checks above are EXPECT, not ASSERT, so a failed one still reaches this line.
    utl::Valuta::setValuta(QStringLiteral("грн"), QStringLiteral("коп"), 0, 0);
}

}  // namespace
