#pragma once
// One fault matrix for every dialog whose save stores money and prints a receipt: each step of the save
// made to fail in turn must leave the tables and the dialog as they were, close no receipt but that of
// a failed commit, pass the first error on, and let the next save store everything once.

#include <gtest/gtest.h>

#include <QtGlobal>
#include <functional>
#include <string>
#include <vector>

#include "tests/src/desk/PaymentRows.h"

namespace desktest {

// The transaction fails its commit while the mark is set.
inline void markCommitFault(fb::Transaction* transaction, bool on) {
    ufb::AutoQuery q(QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'FAULT', %1) as V from "
                                    "rdb$database")
                         .arg(on ? QStringLiteral("'commit'") : QStringLiteral("NULL")),
                     transaction);
    q->open();
}

// Faults of the writes only a contract save makes: the counter's advance, the contract and its items.
inline void plantContractFaults() {
    plantFaults();
    if (scalar(QStringLiteral("select count(*) as V from RDB$TRIGGERS where RDB$TRIGGER_NAME = "
                              "'TEST_FAULT_ADVANCE'"))
            .toInt() > 0) {
        return;
    }
    const struct {
        const char* name;
        const char* table;
        const char* fault;
    } triggers[] = {{"TEST_FAULT_ADVANCE", "DIR_FILIAL", "advance"},
                    {"TEST_FAULT_NEWCNTR", "PENALTY_CONTRACTS", "contract"},
                    {"TEST_FAULT_ITEMS", "SUBJECTS", "items"}};
    for (const auto& t : triggers) {
        udb::execSql(
            QStringLiteral("create trigger %1 for %2 before insert or update position 91 as begin if "
                           "(rdb$get_context('USER_SESSION', 'FAULT') = '%3') then exception "
                           "TEST_FAULT; end")
                .arg(QString::fromLatin1(t.name), QString::fromLatin1(t.table),
                     QString::fromLatin1(t.fault)));
    }
}

// One step of a save made to fail.
struct SaveFault {
    std::string name;
    QString session;  // the session's fault mark of the planted triggers; empty: none
    int at = 1;       // with "warrant": the cash-order write that fails, counted from 1
    RecordingRegister::Fail register_ = RecordingRegister::Fail::None;
    bool cancelFails = false;    // the register's cancel of the open receipt fails too
    bool commit = false;         // the commit fails, after the receipt closed
    bool beforeCounter = false;  // a contract's number counter had not moved when it failed
};

// The faults of the receipt and the commit, which every such save shares.
inline std::vector<SaveFault> receiptFaults() {
    using R = RecordingRegister::Fail;
    return {
        {.name = "refused receipt", .register_ = R::Refuse},
        {.name = "register error", .register_ = R::Error},
        {.name = "no signal, the cancel failing too", .register_ = R::NoSignal, .cancelFails = true},
        {.name = "reply lost after the close", .register_ = R::LostReply},
        {.name = "commit", .commit = true},
    };
}

// A dialog driven through its save.
class SaveDialog {
public:
    virtual ~SaveDialog() = default;
    // A fresh dialog filled as a user fills it, on the register; sets the register's date.
    virtual void open(RecordingRegister& fr) = 0;
    // The save as OK runs it, a question of closing answered yes. True when saved.
    virtual bool save() = 0;
    virtual fb::Transaction* transaction() = 0;
    virtual void setBeforeReceipt(std::function<void()> hook) = 0;
    // Every row the save may write, as text.
    virtual QString tables() = 0;
    // The start of the error of a receipt closed without a save.
    virtual QString lostReceipt() = 0;
    // The dialog is left; the number its receipt names and the sum it came to.
    virtual void leave() = 0;
    virtual QString receiptNumber() = 0;
    virtual QString receiptSum() = 0;
    // The boxes the dialog shows.
    virtual ui::ScriptedDialogs& boxes() = 0;
    // The contract number the stored save holds.
    virtual QString storedNumber() = 0;
    // After a failed save: the dialog's input and lists as before it.
    virtual void expectAsBefore(const SaveFault& fault) = 0;
    // After the save that went through: what it stored, once.
    virtual void expectStoredOnce() = 0;
};

// Collects the warnings logged while it lives.
class LoggedWarnings {
public:
    LoggedWarnings() { previous_ = qInstallMessageHandler(&LoggedWarnings::handle); }
    ~LoggedWarnings() {
        qInstallMessageHandler(previous_);
        lines().clear();
    }
    LoggedWarnings(const LoggedWarnings&) = delete;
    LoggedWarnings& operator=(const LoggedWarnings&) = delete;
    static QStringList& lines() {
        static QStringList all;
        return all;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg) lines() << text;
    }
    QtMessageHandler previous_ = nullptr;
};

inline void runFaultMatrix(SaveDialog& dialog, const std::vector<SaveFault>& faults) {
    for (const SaveFault& f : faults) {
        SCOPED_TRACE(f.name);
        RecordingRegister fr;
        dialog.open(fr);
        fr.fail = f.register_;
        fr.cancelFails = f.cancelFails;
        const QString before = dialog.tables();
        if (f.commit) {
            dialog.setBeforeReceipt([&] { markCommitFault(dialog.transaction(), true); });
        } else {
            setFault(f.session, f.at);
        }
        LoggedWarnings warnings;
        QString error;
        bool saved = false;
        try {
            saved = dialog.save();
        } catch (const KassRegister::FRNoSignal& e) {
            error = QStringLiteral("no signal: ") + e.message();
        } catch (const TolvLogic::ReceiptWithoutSave& e) {
            error = QStringLiteral("receipt: ") + e.message();
        } catch (const core::Exception& e) {
            error = e.message();
        }
        setFault(QString());
        dialog.setBeforeReceipt([] {});
        if (dialog.transaction()->inTransaction()) markCommitFault(dialog.transaction(), false);

        EXPECT_FALSE(saved);
        if (f.register_ == RecordingRegister::Fail::Refuse) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
        if (f.register_ == RecordingRegister::Fail::NoSignal ||
            f.register_ == RecordingRegister::Fail::LostReply) {
            EXPECT_EQ(error, QStringLiteral("no signal: Нет связи")) << "the first error passes on";
        }
        if (f.cancelFails) {
            EXPECT_TRUE(warnings.lines().join(u'|').contains(QStringLiteral("Отмена не прошла")))
                << "the failed cancel is logged";
        }
        if (f.commit) {
            EXPECT_TRUE(error.startsWith(QStringLiteral("receipt: ") + dialog.lostReceipt()))
                << error.toStdString();
        }
        EXPECT_EQ(dialog.tables(), before);
        const bool printed = f.commit || f.register_ == RecordingRegister::Fail::LostReply;
        EXPECT_EQ(fr.receipts, printed ? 1 : 0);
        if (f.register_ == RecordingRegister::Fail::LostReply)
            EXPECT_EQ(fr.cancels, 0) << "a receipt that may have closed is not cancelled";
        dialog.expectAsBefore(f);
        if (printed) {
            // Left now, the cashier is told of the receipt that stands without a save, and the log keeps it.
            dialog.boxes().shown.clear();
            dialog.leave();
            const QString stands = QStringLiteral("Фискальный чек на сумму %1 по договору %2 напечатан")
                                       .arg(dialog.receiptSum(), dialog.receiptNumber());
            ASSERT_EQ(dialog.boxes().shown.size(), 1u);
            EXPECT_TRUE(dialog.boxes().shown[0].text.startsWith(stands))
                << dialog.boxes().shown[0].text.toStdString();
            EXPECT_TRUE(warnings.lines().join(u'|').contains(stands))
                << warnings.lines().join(u'|').toStdString();
        }

        // The next OK stores everything once, with one receipt in all: one printed is not printed again.
        fr.fail = RecordingRegister::Fail::None;
        fr.receipts = 0;
        ASSERT_TRUE(dialog.save());
        EXPECT_EQ(fr.receipts, printed ? 0 : 1);
        dialog.expectStoredOnce();
        if (printed)
            EXPECT_EQ(dialog.storedNumber(), dialog.receiptNumber()) << "stored under the receipt's number";
    }
}

}  // namespace desktest
