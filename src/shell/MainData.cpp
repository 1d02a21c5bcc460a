#include "MainData.h"

#include "kv_MainDb.h"
#include "kv_UnitOfWork.h"

namespace TolvMain {

TMainDataMod* MainDataMod = nullptr;

TMainDataMod::TMainDataMod() : SelectTransact(&ZarvelDb), ChangeTransact(&ZarvelDb) {
    // No credential of any kind before the login check writes the user's own.
    ZarvelDb.setUserName(QString());
    ZarvelDb.setPassword(QString());
    ZarvelDb.setRole(QString());
    SelectTransact.setParams(udb::transactionParams(udb::TransactionKind::ReadOnly));
    ChangeTransact.setParams(udb::transactionParams(udb::TransactionKind::ReadCommittedNowait));
    ChangeTransact.setDefaultAction(fb::TransactionAction::Rollback);
    ZarvelDb.setDefaultTransaction(&ChangeTransact);
    setZarvelDb(&ZarvelDb);
    setChangeTransact(&ChangeTransact);
    setSelectTransact(&SelectTransact);
    MainDataMod = this;
}

TMainDataMod::~TMainDataMod() {
    if (MainDataMod == this) MainDataMod = nullptr;
    setChangeTransact(nullptr);
    setSelectTransact(nullptr);
    setZarvelDb(nullptr);
    try {
        ZarvelDb.close();
    } catch (...) {
        // The program is ending; the server ends a connection it can no longer reach.
    }
}

}  // namespace TolvMain
