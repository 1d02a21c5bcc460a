#include "u_SaveStep.h"

#include <QtGlobal>

#include "kv_FbUtil.h"
#include "kv_fiscalRegister.h"
#include "platform/fb/Transaction.h"

namespace TolvLogic {

namespace {
// One dialog saves at a time in its transaction: one name serves every save.
const QString kName = QStringLiteral("DIALOG_SAVE");
}  // namespace

Savepoint::Savepoint(fb::Transaction* transaction) : transaction_(transaction) {
    udb::execSql(QStringLiteral("savepoint ") + kName, transaction_);
}

Savepoint::~Savepoint() {
    if (done_) return;
    try {
        rollback();
    } catch (const std::exception& e) {
        qWarning("The save could not be undone: %s", e.what());
    }
}

bool Savepoint::rollback() {
    done_ = true;
    if (!transaction_->inTransaction()) return false;
    try {
        udb::execSql(QStringLiteral("rollback to savepoint ") + kName, transaction_);
        return true;
    } catch (const core::Exception&) {
        // A transaction that cannot go back to its point goes back whole.
        if (transaction_->inTransaction()) transaction_->rollback();
        return false;
    }
}

OpenReceipt::~OpenReceipt() {
    if (closed_) return;
    try {
        register_.cancelCheck();
    } catch (const std::exception& e) {
        qWarning("The open receipt could not be cancelled: %s", e.what());
    }
}

void commitAfterReceipt(fb::Transaction& transaction, bool receiptClosed, const QString& receiptWithoutSave) {
    try {
        transaction.commit();
    } catch (const core::Exception& e) {
        if (!receiptClosed) throw;
        throw ReceiptWithoutSave(receiptWithoutSave + e.message());
    }
}

}  // namespace TolvLogic
