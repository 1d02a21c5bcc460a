#pragma once
// The operational reports' data module: the one way every prepared report of the program is shown,
// and the module that holds the reports without a window of their own (the book of operations, the
// accrual reports, the general report, the pledged-items list and the parcel labels). A report is
// written as PDF into the user's temporary folder and handed to the desktop's PDF viewer, which pages,
// zooms and prints it; the program does not wait for the viewer.

#include <QObject>
#include <QString>
#include <map>
#include <utility>
#include <vector>

#include "kv_DateUtl.h"
#include "platform/core/DateTime.h"
#include "platform/data/MemTable.h"
#include "platform/fb/Query.h"
#include "platform/preport/Report.h"

namespace fb {
class Transaction;
}

namespace TolvReports {

// Prepares the report when asked, saves the prepared pages as <tempDir>/<name>_<YYYY-MM-DD_HH-MM-SS>.pdf
// (a file of the same second is overwritten) and starts the viewer on it without waiting. False when
// preparing gave nothing, or when the viewer is not found: then an error box shows IDS_3 with the viewer
// command and the file stays. A viewer that is found but cannot start raises FileUtils' error; template
// and data errors raise the report's.
bool showReportInViewer(preport::Report& report, bool prepare);

// The viewer command of the settings file ([Reports] VIEWER: a program name or a path, relative ones
// below the program folder), "xdg-open" when it names none.
QString viewerCommand();

// The module's texts in the language (1 Russian, 2 Ukrainian) by key ("IDS_3").
QString dmRepsText(const char* key, int language);

// The reports data module. The shared one (instance) serves the pledged-items list and the parcel
// labels; each period report makes a fresh one for its run and deletes it after.
class TDMReps : public QObject {
    Q_OBJECT
public:
    explicit TDMReps(QObject* owner = nullptr);
    ~TDMReps() override;

    // The shared module, made on first use; it lives as long as the application object.
    static TDMReps& instance();

    // The working steps of the period reports (branch 0: all). Each starts with an empty debt cache, so
    // that payments saved at other workstations count; each shows its report and tells whether the
    // viewer was started.
    bool showBookOps(core::DateTime begin, core::DateTime end, int filialId);
    bool showAccruals(const utl::DateUtl::DateInterval& period, int filialId, bool interestOnly);
    bool showGeneral(core::DateTime begin, core::DateTime end, int filialId);

    // Writes every pledged item of the contracts the main list's condition and order select into a copy
    // of "depositList.xlsx", saves it in the documents folder of the settings file as
    // depositList<stamp>.xlsx and opens it; the file's path.
    QString exportDepositList(const QString& whereAndOrder);
    // The labels of the parcel's items (no ids: every item of the parcel; else only those items), read
    // in the caller's transaction.
    bool printParcelLabels(int parcelId, fb::Transaction* transaction, std::vector<int> itemIds);
    // The calculated fields of contractList: the item's share of the loan increases, the client and the
    // user (the names stored with the import for a contract taken over from another branch).
    void contractListCalcFields(data::Dataset& dataset);
    // The base statement of contractList, before the main list's condition and order.
    static QString contractListSql(int language);

    preport::Report pr;
    preport::Report newGenReport;
    data::MemTable mBO1;
    data::MemTable mBO2;
    data::MemTable mAcc;
    fb::Query contractList;
    fb::Query q_ParcelLabels;
    fb::Query genReportQuery;

private:
    void defineContractListFields();
    // Loan increases by contract for the rows of one export, read at once.
    std::map<int, double> increases_;
};

}  // namespace TolvReports
