#pragma once
// The period reports' suites: a fresh database with the shared read transaction installed, a settings
// file of their own with the templates in "reports" beside the program, the viewer's start and the
// desktop's opening recorded instead of run, and the rows the reports read.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/Program.h"
#include "platform/os/Shell.h"
#include "tests/platform/preport/PdfText.h"
#include "tests/src/contracts/ContractRows.h"

namespace reporttest {

using contracttest::day;
using contracttest::lit;
using core::DateTime;

inline void sql(const QString& text) {
    udb::execSql(text);
}

// A contract with its terms; money in hundredths, rates in hundredths of a percent.
struct Deal {
    int branch = 0;
    DateTime date;
    QString number;
    QString client = QStringLiteral("Клиент");
    int loan = 100000;
    int price = 200000;
    int days = 30;
    int exceed = 0;
    int perc = 1500;
    int penalty = 100;
    int state = 0;
    DateTime close;
};

inline int deal(const Deal& d) {
    contracttest::Contract c;
    c.clientId = contracttest::newClient(d.client);
    c.date = d.date;
    c.state = d.state;
    c.number = d.number;
    c.filialId = d.branch;
    c.depositSum = d.loan;
    c.subjectPrice = d.price;
    const int id = contracttest::newContract(c);
    sql(QStringLiteral("update PENALTY_DEPOSITS set PENALTY_DAYS = %1, EXCEED_DAYS = %2, DEPOSIT_PERC = %3, "
                       "PENALTY_PERC = %4 where CONTRACT_ID = %5")
            .arg(d.days)
            .arg(d.exceed)
            .arg(d.perc)
            .arg(d.penalty)
            .arg(id));
    if (!d.close.isZero())
        sql(QStringLiteral("update PENALTY_CONTRACTS set CONTRACT_CLOSE = %1 where CONTRACT_ID = %2")
                .arg(lit(d.close))
                .arg(id));
    return id;
}

// An operation: sum < 0 increases the loan.
inline int pay(int contractId, DateTime date, int sum, int perc = 0, int penalty = 0, int storage = 0) {
    const int op = contracttest::newOperation(contractId, {.date = date, .sum = sum, .perc = perc});
    sql(QStringLiteral(
            "update PENALTY_OPERATIONS set OP_PENALTY_SUM = %1, OP_STORAGE_SUM = %2 where OP_ID = %3")
            .arg(penalty)
            .arg(storage)
            .arg(op));
    return op;
}

inline void sale(int contractId, int saleSum) {
    sql(QStringLiteral("insert into SALES (CONTRACT_ID, SALE_SUM) values (%1, %2)")
            .arg(contractId)
            .arg(saleSum));
}

inline void imported(int contractId, const QString& client) {
    sql(QStringLiteral(
            "insert into CONTRACT_IMPORT (CONTRACT_ID, CLIENT_NAME, AGENT_NAME) values (%1, %2, %3)")
            .arg(contractId)
            .arg(lit(client), lit(QStringLiteral("Імпортований агент"))));
}

// Records the command lines the program starts and the files it opens, instead of running them.
class Launches {
public:
    Launches()
        : start_(os::setStartHandler([this](const QString& program, const QStringList& arguments) {
              // Each item in double quotes, as a command line would show it.
              QStringList items{program};
              items += arguments;
              lines.append(u'"' + items.join(QStringLiteral("\" \"")) + u'"');
              return os::StartResult{true, 77, {}};
          })),
          open_(os::setOpenHandler([this](const QString& path) {
              opened.append(path);
              return true;
          })) {}
    ~Launches() {
        os::setStartHandler(start_);
        os::setOpenHandler(open_);
    }
    // The PDF the viewer was started on last.
    QString lastPdf() const {
        if (lines.isEmpty()) return {};
        const auto m = QRegularExpression(QStringLiteral("^\"[^\"]+\" \"([^\"]+)\"$")).match(lines.last());
        return m.hasMatch() ? m.captured(1) : QString();
    }
    QStringList lines;
    QStringList opened;

private:
    os::StartHandler start_;
    os::OpenHandler open_;
};

// The program's shared read transaction over the suite's database, installed as the program installs
// it at start-up, and taken away again.
inline std::unique_ptr<fb::Transaction>& sharedSelect() {
    static std::unique_ptr<fb::Transaction> transaction;
    return transaction;
}
inline void installSharedSelect(fb::Database& db) {
    sharedSelect() = std::make_unique<fb::Transaction>(&db);
    sharedSelect()->setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                               QStringLiteral("nowait"), QStringLiteral("read")});
    TolvMain::setSelectTransact(sharedSelect().get());
}
inline void removeSharedSelect() {
    TolvMain::setSelectTransact(nullptr);
    sharedSelect().reset();
}

// The report templates in "reports" beside the program, where the program finds them.
inline void placeReportTemplates() {
    const QDir reports(QDir(os::programDir()).filePath(QStringLiteral("reports")));
    QDir().mkpath(reports.path());
    for (const QString& name : QDir(QStringLiteral(TOLV_REPORT_TEMPLATES)).entryList(QDir::Files))
        QFile::copy(QDir(QStringLiteral(TOLV_REPORT_TEMPLATES)).filePath(name), reports.filePath(name));
}

// A suite on a database of its own with the shared read transaction, the settings and the templates.
class ReportSuite : public contracttest::ContractSuite {
protected:
    static void SetUpTestSuite() {
        ContractSuite::SetUpTestSuite();
        installSharedSelect(testDb().db());
    }
    static void TearDownTestSuite() {
        removeSharedSelect();
        ContractSuite::TearDownTestSuite();
    }
    void SetUp() override {
        settings_ = std::make_unique<contracttest::OwnSettingsFile>(
            "[WordReports]\nPATH=out\n[Reports]\nVIEWER=/bin/true\n[LANG_MASTER]\ninterfeyce_lang=" +
            QByteArray::number(language()) + "\n");
        placeReportTemplates();
    }
    void TearDown() override {
        settings_.reset();
        ContractSuite::TearDown();
    }
    virtual int language() const { return 1; }

    static std::unique_ptr<fb::Transaction>& select() { return sharedSelect(); }

    Launches launches;
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scoped{&boxes};

private:
    std::unique_ptr<contracttest::OwnSettingsFile> settings_;
};

}  // namespace reporttest
