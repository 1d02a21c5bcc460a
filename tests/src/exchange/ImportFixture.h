#pragma once
// The office database the import suites start from, the import's transaction and parts made afresh for
// each import, and office rows read back as text.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "platform/fb/Script.h"
#include "tests/support/TestDatabase.h"
#include "u_ExportImport.h"

namespace exchangetest {

// The office's key of branch number 3, whose lines the suites import.
constexpr int kBranch = 5;

// The rows of a query: fields joined by ',', rows by ';', a null field as NULL.
inline QString rows(const QString& sql) {
    ufb::AutoQuery q(sql, nullptr);
    q->open();
    QStringList values;
    for (; !q->eof(); q->next()) {
        QStringList fields;
        for (int i = 0; i < q->fieldCount(); ++i)
            fields << (q->field(i)->isNull() ? QStringLiteral("NULL") : q->field(i)->value().toText());
        values << fields.join(u',');
    }
    return values.join(u';');
}

// Statements of the office's own, committed.
inline void exec(const QString& sql) {
    udb::execSql(sql, nullptr);
}

// Sets each part to branch number 3 as the importer sets it.
inline void setBranch(std::initializer_list<ExportImport::FilialedEIManager*> parts) {
    for (ExportImport::FilialedEIManager* part : parts)
        part->setFilial(kBranch, QStringLiteral("3"), QStringLiteral("Філія 3"));
}

// A fresh office with branches 3 and 4 (both imported), the closing service (named as the suite names
// it) and the valuation, which the branch knows as services 4 and 8, the suite's own lines, and the key
// generators past the branch's keys. Parts holds the import's parts over one transaction.
template <class Parts>
class ImportFixture : public ::testing::Test {
protected:
    ImportFixture(const char* closingService, const char* officeLines)
        : closingService_(QString::fromUtf8(closingService)), officeLines_(QString::fromUtf8(officeLines)) {}

    void SetUp() override {
        fb::runScript(
            db_.db(),
            QStringLiteral(
                "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (5, 3, 'Філія 3', 1);\n"
                "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (6, 4, 'Філія 4', 1);\n"
                "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (2, '%1', 1);\n"
                "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (6, 'Оцінка', 0);\n"
                "insert into DIR_CORRESP (ID_FILIAL, TABLE_NAME, ID_IN_FILIAL, ID_IN_OFFICE) "
                "values (5, 'DIR_ADD_SERVICES', 4, 2);\n"
                "insert into DIR_CORRESP (ID_FILIAL, TABLE_NAME, ID_IN_FILIAL, ID_IN_OFFICE) "
                "values (5, 'DIR_ADD_SERVICES', 8, 6);\n"
                "%2"
                "set generator GEN_CONTRACTS_ID to 5000;\n"
                "set generator GEN_OPERATIONS_ID to 7000;\n"
                "set generator GEN_ADD_SERVICES_ID to 300;\n"
                "commit;\n")
                .arg(closingService_, officeLines_));
        begin();
    }

    // A new import: its transaction and parts, the branch set as the importer sets it.
    void begin() {
        parts_.reset();
        transaction_ = udb::createTransaction(&db_.db());
        transaction_->start();
        parts_ = std::make_unique<Parts>(transaction_.get());
    }
    void commit() { transaction_->commit(); }

    tolvtest::TestDatabase db_;
    std::unique_ptr<fb::Transaction> transaction_;
    std::unique_ptr<Parts> parts_;

private:
    QString closingService_;
    QString officeLines_;
};

}  // namespace exchangetest
