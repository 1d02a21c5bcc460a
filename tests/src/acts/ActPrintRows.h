/*
 * Stores acts as plain rows and gives the print tests the means to check the workbooks made from
 * them. The suite saves the company record once; before each test the fixture redirects output,
 * copies the templates and takes over file opening. A test then calls storedAct, prints through
 * the program, compares the opened paths and passes the written file to readWorkbook, which yields
 * one SheetCells per sheet. Set-up runs the base class first and tear-down runs it last, so the
 * fixture's own changes are undone while the base is still in place.
 */
#pragma once
// What the act printout tests stand on: a settings file of their own whose reports folder is "out", the
// templates placed beside the test copied into its program folder, the files the program opens
// recorded, acts with stored items, and the written workbooks read back with openpyxl.

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include "ActRows.h"
#include "PenaltyContracts.h"
#include "platform/os/Program.h"
#include "platform/os/Shell.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/SpreadsheetCheck.h"

namespace acttest {

using TolvLogic::CompanyInfo;

// One sheet's cells as openpyxl reads them: the value's text and its python type.
class SheetCells {
public:
    // Cells are keyed by address, such as "A2", and each holds an array with the text at index 0
    // and the type name at index 4. An absent cell reads as an empty text, so only has() tells it
    // from a cell that is stored but empty.
    explicit SheetCells(QJsonObject cells) : cells_(std::move(cells)) {}
    QString text(const QString& cell) const { return cells_.value(cell).toArray().at(0).toString(); }
    QString type(const QString& cell) const { return cells_.value(cell).toArray().at(4).toString(); }
    bool has(const QString& cell) const { return cells_.contains(cell); }
    QStringList keys() const { return cells_.keys(); }
    // The cells holding exactly this text.
    QStringList find(const QString& value) const {
        // The addresses come in the object's key order, which is alphabetical: "A16" stands before
        // "A2".
        QStringList out;
        for (auto it = cells_.begin(); it != cells_.end(); ++it)
            if (it.value().toArray().at(0).toString() == value) out << it.key();
        return out;
    }

private:
    QJsonObject cells_;
};

// A failed dump is recorded with EXPECT because ASSERT cannot leave a function that returns a
// value. Callers that need a certain number of sheets must check it themselves.
inline std::vector<SheetCells> readWorkbook(const QString& file) {
    QString error;
    const QJsonValue dump = tolvtest::openpyxlDump(file, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    std::vector<SheetCells> sheets;
    for (const QJsonValue& s : dump[QStringLiteral("sheets")].toArray())
        sheets.emplace_back(s[QStringLiteral("cells")].toObject());
    return sheets;
}

// toSale also fixes the loan share, which storedAct takes as half of it: 60000 is a valuation of
// 600.00 and a loan share of 300.00.
struct StoredItem {
    QString name;
    int toSale = 0;  // hundredths
    bool gold = false;
};

class PrintSuite : public ActSuite {
protected:
    static void SetUpTestSuite() {
        ActSuite::SetUpTestSuite();
        CompanyInfo company(1);
        company.setValue(CompanyInfo::zFULL_NM, QStringLiteral("Ломбард Довіра"));
        company.setValue(CompanyInfo::zCITY_NM, QStringLiteral("Київ"));
        company.setValue(CompanyInfo::zSN_SVIS, QStringLiteral("Коваленко"));
        company.setValue(CompanyInfo::zN_SVIS, QStringLiteral("Петро"));
        company.setValue(CompanyInfo::zMN_SVIS, QStringLiteral("Іванович"));
        company.setValue(CompanyInfo::zCHACC_SN, QStringLiteral("Мельник"));
        company.setValue(CompanyInfo::zCHACC_NM, QStringLiteral("Олена"));
        company.setValue(CompanyInfo::zCHACC_MN, QStringLiteral("Степанівна"));
        company.save();
    }
    void SetUp() override {
        ActSuite::SetUp();
        // PATH is relative; outFolder() resolves the same name against the program folder, so the
        // two must change together.
        settings_ = std::make_unique<tolvtest::OwnSettingsFile>("[WordReports]\nPATH=out\n");
        const QDir placed(QCoreApplication::applicationDirPath() + QStringLiteral("/reports"));
        const QDir reports(QDir(os::programDir()).filePath(QStringLiteral("reports")));
        QDir().mkpath(reports.path());
        // QFile::copy does not overwrite, so a template already in the target folder stays as it
        // is.
        for (const QString& name : placed.entryList({QStringLiteral("act*.xlsx")}, QDir::Files))
            QFile::copy(placed.filePath(name), reports.filePath(name));
        // The handler captures this fixture, so TearDown has to put the previous one back before
        // the fixture is destroyed. Returning true tells the program that the file was opened.
        previousOpen_ = os::setOpenHandler([this](const QString& path) {
            opened.append(path);
            return true;
        });
        setVatPayer(true);
    }
    void TearDown() override {
        os::setOpenHandler(previousOpen_);
        settings_.reset();
        ActSuite::TearDown();
    }
    static void setVatPayer(bool payer) {
        CompanyInfo company(1);
        // The rate stays 20 for a company that does not pay the tax, so the flag alone decides
        // whether tax is printed.
        company.isCompanyVATPayer = payer;
        company.VATValue = 20.0f;
        company.save();
    }
    QString outFolder() const { return QDir(os::programDir()).filePath(QStringLiteral("out")); }
    QString templateFile(const QString& name) const {
        return QDir(os::programDir()).filePath(QStringLiteral("reports/") + name);
    }

    // A committed act with the number and date, its items stored as the act dialog stores them.
    int storedAct(const ActRow& row, const QString& number, const std::vector<StoredItem>& items) {
        const int id = newAct(row);
        udb::execSql(QStringLiteral("update ACT set NUM = %1 where ID = %2").arg(lit(number)).arg(id));
        // Each item gets a pledge contract of its own. Halving is integer division: 2550 gives
        // 1275, and 3 gives 1.
        for (const StoredItem& i : items) {
            Item item{.name = i.name, .depositSum = i.toSale / 2, .price = i.toSale};
            // Net weight is 5.5 - 0.5 = 5, the WEIGHT stored in ACT_SUBJ_GOLD below. At 150.00 per
            // gram that makes 750.00, while the gross weight would make 825.00.
            if (i.gold) {
                item.weight = 5.5;
                item.weightGem = 0.5;
                item.tariff = world().tariff585;
                item.probName = QStringLiteral("585");
                item.pricePerGram = 15000;
            }
            const PledgeIds pledge = newPledge(world(), {.type = row.type, .state = 3, .items = {item}});
            // The id is drawn before the insert because the precious metal row further down must
            // carry the same one.
            const int subj = udb::genId(QStringLiteral("GEN_ACT_SUBJ_ID"));
            udb::execSql(
                QStringLiteral(
                    "insert into ACT_SUBJ (ID, ID_ACT, ID_CONTRACT, ID_SUBJ_CONTR, TO_SALE_SUM, "
                    "TO_SALE_DATE, DEB_SUM, PROC_SUM, STOR_SUM, PEN_SUM) values (%1, %2, %3, %4, %5, "
                    "%6, %7, 100, 200, 300)")
                    .arg(subj)
                    .arg(id)
                    .arg(pledge.contract)
                    .arg(pledge.items.front())
                    .arg(i.toSale)
                    .arg(lit(row.date))
                    .arg(i.toSale / 2));
            if (i.gold)
                udb::execSql(
                    QStringLiteral("insert into ACT_SUBJ_GOLD (ID, ID_PROBE, PROBE_NAME, PRICE_PER_GRAM, "
                                   "QUANTITY, WEIGHT, WEIGHT_GEM) values (%1, %2, '585', 15000, 1, 5, "
                                   "0.5)")
                        .arg(subj)
                        .arg(world().tariff585));
        }
        return id;
    }

    // Paths in the order the program opened them; a test that prints several times clears the list
    // between prints.
    QStringList opened;

private:
    std::unique_ptr<tolvtest::OwnSettingsFile> settings_;
    os::OpenHandler previousOpen_;
};

}  // namespace acttest
