/*
 * Lets a test check which calls contract code makes to the services and cash-order hooks, and in
 * what sequence. RecordingHooks registers two factories with TolvLogic; the lists and calculations
 * they hand out write to one shared Recorder, so lines from both layers interleave in a single
 * log. Flags in the Recorder, set by the test beforehand, make a save or a recalc throw, or close
 * the database connection. Lists and calculations hold a plain reference to the Recorder, so they
 * must not outlive RecordingHooks.
 */
#pragma once
// Recording stand-ins of the cash and desk layers: every services list made, saved and dropped, and
// every cash-order regeneration asked, in order, as text lines the tests compare.

#include <vector>

#include "ContractRows.h"
#include "PenaltyContracts.h"
#include "PenaltyOperations.h"
#include "kv_MainDb.h"
#include "platform/core/Exception.h"
#include "platform/core/Formats.h"
#include "platform/data/MemTable.h"
#include "u_ContractHooks.h"

namespace contracttest {

using namespace TolvLogic;

inline QString d(core::DateTime date) {
    return core::dateToStr(date);
}

// What the cash and desk layers were asked, in order.
struct Recorder {
    std::vector<QString> log;
    std::vector<int> depositSums;            // DEPOSIT_SUM of the contract of each recalc
    fb::Transaction* transaction = nullptr;  // of the last scCreate
    bool failSave = false;                   // services lists refuse to be stored
    bool failRecalc = false;
    bool closeConnection = false;  // the connection goes away while the orders are written
};

class RecordingServices : public ServicesList {
public:
    RecordingServices(Recorder& recorder, ServiceEvent event, int objectId)
        : recorder_(recorder), event_(event), objectId_(objectId) {}
    // The tag is read at destruction, so the line shows the last id saved under: a list of event 2
    // made for 0 and saved as 15 logs "drop 2:15".
    ~RecordingServices() override { recorder_.log.push_back(QStringLiteral("drop ") + tag()); }
    quint8 getEvent() const override { return event_; }
    void save(int objectId, bool commit) override {
        recorder_.log.push_back(
            QStringLiteral("save %1 -> %2%3").arg(tag()).arg(objectId).arg(commit ? " commit" : ""));
        // Thrown after the line is logged but before the id changes, so a refused save still shows
        // in the log and the later drop line carries the old id.
        if (recorder_.failSave) throw core::Exception(QStringLiteral("послуги не збережено"));
        objectId_ = objectId;
    }
    data::Dataset& rows() override { return rows_; }
    QString tag() const { return QStringLiteral("%1:%2").arg(event_).arg(objectId_); }

private:
    Recorder& recorder_;
    ServiceEvent event_;
    int objectId_;
    data::MemTable rows_;  // the recorder's lists carry no rows
};

class RecordingServicesFactory : public ServicesFactory {
public:
    explicit RecordingServicesFactory(Recorder& recorder) : recorder_(recorder) {}
    std::unique_ptr<ServicesList> create(ServiceEvent event, int objectId, core::DateTime date,
                                         fb::Transaction*) override {
        recorder_.log.push_back(QStringLiteral("services %1:%2 %3").arg(event).arg(objectId).arg(d(date)));
        return std::make_unique<RecordingServices>(recorder_, event, objectId);
    }
    // The directory's number, as the desk reads it.
    int articleNum(int serviceId) override {
        return scalar(QStringLiteral("select ARTICLE_NUM as V from DIR_ADD_SERVICES where ID = %1")
                          .arg(serviceId),
                      nullptr)
            .toInt();
    }

private:
    Recorder& recorder_;
};

class RecordingCalculation : public WarrantCalculation {
public:
    RecordingCalculation(Recorder& recorder, fb::Transaction* transaction)
        : recorder_(recorder), transaction_(transaction) {}
    void recalc(core::DateTime date, TPenaltyContractInfo& contract, const QString& code,
                TPenaltyOperationInfo* operation, ServicesList* services, const QString& text) override {
        QString sums = QStringLiteral("no op");
        if (operation) {
            // The order is OP_SUM, storage, percent, penalty: sums of 100, 20, 30 and 4 give
            // "100/20/30/4".
            sums = QStringLiteral("%1/%2/%3/%4")
                       .arg(operation->getValue(TolvLogic::TPenaltyOperationInfo::oOP_SUM).toInt())
                       .arg(operation->getValue(TolvLogic::TPenaltyOperationInfo::oOP_STORAGE_SUM).toInt())
                       .arg(operation->getValue(TolvLogic::TPenaltyOperationInfo::oOP_PERC_SUM).toInt())
                       .arg(operation->getValue(TolvLogic::TPenaltyOperationInfo::oOP_PENALTY_SUM).toInt());
        }
        // The change itself is already written, in the transaction the orders are written in.
        const core::Variant rows =
            scalar(QStringLiteral("select count(*) as V from PENALTY_OPERATIONS where DEPOSIT_ID = %1 "
                                  "and OP_DATE = %2")
                       .arg(contract.getContractValue(TPenaltyContractInfo::cCONTRACT_ID).toInt())
                       .arg(lit(date)),
                   transaction_);
        // Read from the contract object the caller passed, not from the database, and kept even
        // when the call is about to fail.
        recorder_.depositSums.push_back(contract.getDepositValue(TPenaltyContractInfo::dDEPOSIT_SUM).toInt());
        // The cast gives null for a null pointer and for a list of another class alike; both are
        // logged as "no services".
        const auto* recording = dynamic_cast<RecordingServices*>(services);
        recorder_.log.push_back(
            QStringLiteral("recalc %1 %2 %3 %4 rows=%5%6")
                .arg(d(date), code, sums, recording ? recording->tag() : QStringLiteral("no services"))
                .arg(rows.toInt())
                .arg(text.isEmpty() ? QString() : QStringLiteral(" ") + text));
        if (recorder_.failRecalc) throw core::Exception(QStringLiteral("касовий ордер не записано"));
        // Comes last because the row count above needs the connection. recalc then returns
        // normally, and the caller carries on with a closed database.
        if (recorder_.closeConnection) TolvMain::getZarvelDb()->close();
    }

private:
    Recorder& recorder_;
    fb::Transaction* transaction_;
};

class RecordingWarrants : public WarrantCalculationFactory {
public:
    explicit RecordingWarrants(Recorder& recorder) : recorder_(recorder) {}
    std::unique_ptr<WarrantCalculation> scCreate(core::DateTime date, const BranchKey& branch,
                                                 fb::Transaction* transaction) override {
        recorder_.log.push_back(
            QStringLiteral("calc %1 branch=%2")
                .arg(d(date), branch.none() ? QStringLiteral("none") : QString::number(branch.id())));
        // Kept without ownership and overwritten by the next call; the calculation gets the same
        // pointer for its row count.
        recorder_.transaction = transaction;
        return std::make_unique<RecordingCalculation>(recorder_, transaction);
    }

private:
    Recorder& recorder_;
};

// Installs both recorders for the life of the object.
struct RecordingHooks {
    // Declared before the factories because both bind references to it; members are destroyed in
    // reverse order, so it also goes last.
    Recorder recorder;
    RecordingServicesFactory services{recorder};
    RecordingWarrants warrants{recorder};
    RecordingHooks() {
        TolvLogic::setServicesFactory(&services);
        TolvLogic::setWarrantCalculationFactory(&warrants);
    }
    // Runs before the members are destroyed, so TolvLogic drops its pointers while the factories
    // still exist. It sets null rather than the previous factories, so keep one RecordingHooks
    // alive at a time.
    ~RecordingHooks() {
        TolvLogic::setServicesFactory(nullptr);
        TolvLogic::setWarrantCalculationFactory(nullptr);
    }
};

}  // namespace contracttest
