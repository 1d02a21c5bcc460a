#pragma once
// The regulatory report windows' tests: a database of the suite's own, the message boxes answered by
// script, a per-user interface file and a db.ini of each test's own (the report forms read their
// language from it), and typing into an amount edit as a user does.

#include <gtest/gtest.h>

#include <QTest>

#include "ZvitRows.h"
#include "kv_MainDb.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/Form.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/TestDatabase.h"

namespace zvittest {

class ZvitFormsSuite : public tolvtest::DbSuite {
protected:
    // The list reads through the shared read transaction the program installs at its login.
    static void SetUpTestSuite() {
        DbSuite::SetUpTestSuite();
        readTransaction() = std::make_unique<fb::Transaction>(&testDb().db());
        readTransaction()->setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                      QStringLiteral("nowait"), QStringLiteral("read")});
        TolvMain::setSelectTransact(readTransaction().get());
    }
    static void TearDownTestSuite() {
        TolvMain::setSelectTransact(nullptr);
        readTransaction().reset();
        DbSuite::TearDownTestSuite();
    }
    static std::unique_ptr<fb::Transaction>& readTransaction() {
        static std::unique_ptr<fb::Transaction> transaction;
        return transaction;
    }
    void SetUp() override {
        ui::Form::setLanguage(ui::kLanguageRussian);
        udb::execSql(QStringLiteral("delete from ZVIT_REPORTS"));
    }
    // The report forms' language in db.ini.
    void useCountry(int language) {
        settings_.reset();
        settings_ = std::make_unique<tolvtest::OwnSettingsFile>(
            QStringLiteral("[LANG_MASTER]\ncountry_index=%1\n").arg(language).toUtf8());
    }
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scoped{&boxes};
    tolvtest::ScopedUserIni userIni;
    std::unique_ptr<tolvtest::OwnSettingsFile> settings_ =
        std::make_unique<tolvtest::OwnSettingsFile>(QByteArray("[LANG_MASTER]\ncountry_index=1\n"));
};

// Types the text over the edit's whole text, key by key.
inline void typeInto(ui::CurrencyEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

}  // namespace zvittest
