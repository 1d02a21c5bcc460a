// The program's start-up fills the dialog table through each subsystem's install...Windows(): every
// entry is filled by exactly one of them, and each fills only its own subsystem's entries.

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QStringList>
#include <functional>

#include "f_CashBook.h"
#include "u_ActWindows.h"
#include "u_CashWindows.h"
#include "u_ContractDialogs.h"
#include "u_DbfWindows.h"
#include "u_DeskWindows.h"
#include "u_ExchangeWindows.h"
#include "u_ReportWindows.h"
#include "u_ZvitWindows.h"

using TolvMain::ContractDialogs;

namespace {

// Pairs the name of a member of the dialog table with a test of whether it is filled. The members
// have different function types and cannot be looped over directly, so each lambda reduces its
// member to a bool.
struct Entry {
    const char* name;
    std::function<bool(const ContractDialogs&)> filled;
};

// clang-format off
#define TOLV_ENTRY(member) Entry{#member, [](const ContractDialogs& d) { return static_cast<bool>(d.member); }}
// clang-format on

// Every entry of the table but loadAddServices, which the services list installs when it is made.
const Entry kEntries[] = {
    TOLV_ENTRY(scNewContract),
    TOLV_ENTRY(scEditContract),
    TOLV_ENTRY(scNewOperation),
    TOLV_ENTRY(scEditOperation),
    TOLV_ENTRY(TToSaleForm),
    TOLV_ENTRY(scTakeOffSale),
    TOLV_ENTRY(scShowZayavlenie),
    TOLV_ENTRY(scShowSale),
    TOLV_ENTRY(scNewExpenseWarrant),
    TOLV_ENTRY(createContractInfoFrame),
    TOLV_ENTRY(createAddServices),
    TOLV_ENTRY(showRegisterPoSettings),
    TOLV_ENTRY(scShowReports),
    TOLV_ENTRY(showCompanyInfo),
    TOLV_ENTRY(showDataDump),
    TOLV_ENTRY(choosePeriod),
    TOLV_ENTRY(scExport),
    TOLV_ENTRY(scShowActs),
    TOLV_ENTRY(showExportHistory),
    TOLV_ENTRY(showImportHistory),
    TOLV_ENTRY(showParcelList),
    TOLV_ENTRY(scImport),
};

#undef TOLV_ENTRY

// The names come in the order of kEntries, not in the order of installation, so the lists expected
// from each subsystem must keep that order too.
QStringList filledEntries() {
    QStringList names;
    for (const Entry& e : kEntries)
        if (e.filled(TolvMain::contractDialogs())) names << QLatin1String(e.name);
    return names;
}

}  // namespace

// Runs the installers twice: each alone on an empty table, to see exactly what it fills, and then
// all together, to see that no entry stays empty.
TEST(InstallWindows, EachSubsystemFillsItsOwnEntriesAndTogetherAll) {
    // The table is shared by the program, so the guard empties it however the test ends.
    const auto empty = qScopeGuard([] { TolvMain::contractDialogs() = {}; });
    const struct {
        const char* name;
        void (*install)();
        QStringList entries;
    } subsystems[] = {
        {"desk",
         &TolvMain::installDeskWindows,
         {"scNewContract", "scEditContract", "scNewOperation", "scEditOperation", "TToSaleForm",
          "scTakeOffSale", "scShowZayavlenie", "scShowSale", "createContractInfoFrame", "createAddServices",
          "showRegisterPoSettings"}},
        {"cash", &TolvMain::installCashWindows, {"scNewExpenseWarrant"}},
        {"acts", &TolvMain::installActWindows, {"scShowActs", "showParcelList"}},
        {"reports", &TolvMain::installReportWindows, {"choosePeriod"}},
        {"zvit", &TolvMain::installZvitWindows, {"scShowReports", "showCompanyInfo"}},
        {"dbf", &TolvMain::installDbfWindows, {"showDataDump"}},
        {"exchange",
         &TolvMain::installExchangeWindows,
         {"scExport", "showExportHistory", "showImportHistory", "scImport"}},
    };
    QStringList all;
    for (const auto& s : subsystems) {
        SCOPED_TRACE(s.name);
        // Emptied before each installer, or the entries of the previous one would be counted as
        // its own.
        TolvMain::contractDialogs() = {};
        s.install();
        EXPECT_EQ(filledEntries(), s.entries);
        // Repeats are kept, so an entry claimed by two subsystems would make the total too long.
        all += s.entries;
    }
    TolvMain::contractDialogs() = {};
    for (const auto& s : subsystems) s.install();
    // Together they must fill all 22 entries.
    EXPECT_EQ(filledEntries().size(), static_cast<qsizetype>(std::size(kEntries)))
        << "every entry filled at start-up";
    // The separate lists add up as 11 + 1 + 2 + 1 + 2 + 1 + 4 = 22. As all 22 entries are filled,
    // an equal total leaves no room for one filled twice.
    EXPECT_EQ(all.size(), static_cast<qsizetype>(std::size(kEntries))) << "by one subsystem each";
}

// The cash book reaches the register window through the opener the cash windows install.
TEST(InstallWindows, TheCashBookOpensRegistersInTheRegisterWindow) {
    // The setter returns the opener it replaces, so this one call both saves the old opener and
    // leaves none installed.
    const TFCashBook::RegisterOpener before = TFCashBook::setRegisterOpener({});
    const auto restore = qScopeGuard([&before] { TFCashBook::setRegisterOpener(before); });
    TolvMain::installCashWindows();
    // The returned opener is the one installCashWindows has just set; reading it removes it, and
    // the guard then puts the saved one back.
    EXPECT_TRUE(static_cast<bool>(TFCashBook::setRegisterOpener({})));
}
