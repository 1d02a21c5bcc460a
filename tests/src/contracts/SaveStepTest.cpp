// The pieces of a money save: the savepoint, the open-receipt guard and the commit after the receipt.

#include <gtest/gtest.h>

#include "ContractRows.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_fiscalRegister.h"
#include "platform/fb/Transaction.h"
#include "u_SaveStep.h"

using namespace contracttest;
using namespace TolvLogic;

namespace {

class SaveStepTest : public ContractSuite {
protected:
    static int branches(fb::Transaction* t) {
        return scalar(QStringLiteral("select count(*) as V from DIR_FILIAL where NAME = 'Точка'"), t).toInt();
    }
};

// A register that only counts its cancels, failing them when told.
struct CancelRegister : KassRegister::FRMariya {
    int cancels = 0;
    bool fail = false;
    void cancelCheck() override {
        ++cancels;
        if (fail) throw core::Exception(QStringLiteral("cancel refused"));
    }
};

QStringList& warnings() {
    static QStringList all;
    return all;
}

void collect(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg) warnings() << text;
}

TEST_F(SaveStepTest, ASavepointGoesBackUnlessKept) {
    auto t = udb::createTransaction(&testDb().db());
    t->start();
    newBranch(901, QStringLiteral("Точка"), false, t.get());  // the dialog's own row, before the save
    {
        Savepoint point(t.get());
        newBranch(902, QStringLiteral("Точка"), false, t.get());
        EXPECT_EQ(branches(t.get()), 2);
    }
    EXPECT_EQ(branches(t.get()), 1) << "left without keeping: back to the point";
    {
        Savepoint point(t.get());
        newBranch(903, QStringLiteral("Точка"), false, t.get());
        EXPECT_TRUE(point.rollback());
        EXPECT_EQ(branches(t.get()), 1);
    }
    {
        Savepoint point(t.get());
        newBranch(904, QStringLiteral("Точка"), false, t.get());
        point.keep();
    }
    EXPECT_EQ(branches(t.get()), 2);
    {
        Savepoint point(t.get());
        t->rollback();
        EXPECT_FALSE(point.rollback()) << "the transaction had ended: nothing of the dialog's is left";
    }
    EXPECT_EQ(branches(nullptr), 0);
}

TEST_F(SaveStepTest, AnOpenReceiptIsCancelledUnlessClosedAndAFailedCancelIsLogged) {
    CancelRegister fr;
    { OpenReceipt receipt(fr); }
    EXPECT_EQ(fr.cancels, 1);
    {
        OpenReceipt receipt(fr);
        receipt.close();
        EXPECT_TRUE(receipt.closed());
    }
    EXPECT_EQ(fr.cancels, 1);
    fr.fail = true;
    warnings().clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    try {
        OpenReceipt receipt(fr);
        throw core::Exception(QStringLiteral("the first error"));
    } catch (const core::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("the first error")) << "the cancel's failure hides nothing";
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(fr.cancels, 2);
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_TRUE(warnings()[0].contains(QStringLiteral("cancel refused"))) << warnings()[0].toStdString();
}

TEST_F(SaveStepTest, ACommitFailingAfterAClosedReceiptSaysSo) {
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        // A transaction that has ended fails its commit.
        auto t = udb::createTransaction(&testDb().db());
        t->start();
        t->commit();
        bool raised = false;
        try {
            commitAfterReceipt(*t, closed, QStringLiteral("чек: "));
        } catch (const ReceiptWithoutSave& e) {
            raised = true;
            EXPECT_TRUE(closed);
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("чек: "))) << e.message().toStdString();
        } catch (const core::Exception& e) {
            raised = true;
            EXPECT_FALSE(closed);
            EXPECT_FALSE(e.message().startsWith(QStringLiteral("чек: ")));
        }
        EXPECT_TRUE(raised);
    }
}

}  // namespace
