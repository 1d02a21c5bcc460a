#pragma once
// One export of one branch: the exchange parts on one transaction, the four lists of what changed in
// the period, the checks before writing, and the writing of the exchange file with its history row.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "kv_Translator.h"
#include "platform/core/DateTime.h"
#include "u_ExchangeFile.h"
#include "u_ExportImport.h"

namespace fb {
class Transaction;
}
namespace ui {
class ProgressWindow;
}
namespace TolvLogic {
class TPenaltyContracts;
class CashBook;
class Acts4export;
class FilialInfo;
}  // namespace TolvLogic

namespace ExportImport {

// The exchange parts of one exchange, all on one transaction, owned here.
class EIContainer {
public:
    EIContainer(fb::Transaction* transaction, bool withoutCorresp);
    virtual ~EIContainer();
    EIContainer(const EIContainer&) = delete;
    EIContainer& operator=(const EIContainer&) = delete;

protected:
    fb::Transaction* transaction;  // not owned
    std::unique_ptr<ExportImportContracts> contractsPart;
    std::unique_ptr<ExportImportCashBook> cashBookPart;
    std::unique_ptr<ExportImportRegisters> registersPart;
    std::unique_ptr<ExportImportActs> usualActsPart;
    std::unique_ptr<ExportImportActs> givenActsPart;
    std::unique_ptr<Correspondentor> correspPart;  // none without correspondence
    std::unique_ptr<ExportImportExchange> exchangePart;
    bool withoutCorresp;
};

class Exporter : public EIContainer {
public:
    // The keys one export writes.
    struct ExportIds {
        std::vector<int> contracts;
        std::vector<int> orders;
        std::vector<int> registers;
        std::vector<int> usualActs;
        std::vector<int> givenActs;
        bool empty() const;
    };

    // A branch without a row raises the branch record's error.
    Exporter(int filialId, fb::Transaction* transaction, bool withoutCorresp = false);
    ~Exporter() override;

    TolvLogic::TPenaltyContracts* getContracts() const { return contracts.get(); }
    TolvLogic::CashBook* getCashBook() const { return cashBook.get(); }
    TolvLogic::Acts4export* getUsualActs() const { return usualActs.get(); }
    TolvLogic::Acts4export* getGivenActs() const { return givenActs.get(); }
    TolvLogic::FilialInfo* getFilial() const { return filial.get(); }
    core::DateTime getStartDate() const { return startDate; }
    core::DateTime getEndDate() const { return endDate; }
    // Does not reapply the period.
    void setStartDate(core::DateTime date) { startDate = date; }

    // Each list shows the branch's rows changed from the start day to the end day; the previous
    // period's conditions go.
    void applyPeriod();
    core::DateTime defaultStartDate() const;
    core::DateTime defaultEndDate() const;

    // Refuses a start later than the end of the branch's latest export.
    void checkDatesBeforeExport() const;
    // The lists' keys (the given acts: the marked ones); refuses duplicate numbers among the
    // collected contracts that are not archived.
    ExportIds getExportIds() const;
    // The file's header and sections for the keys; the progress window, when given, steps once a section.
    ExchangeContent buildContent(const ExportIds& ids, ui::ProgressWindow* progress = nullptr) const;
    // Writes the archive beside the path, records the export (history, items, blocked given acts, the
    // branch's unique number) in one transaction of its own and commits it, then puts the archive
    // under the path. Any failure before the commit leaves neither the file nor a database change.
    // A progress window follows the sections and the recording.
    void exportToFile(const QString& path, const ExportIds& ids);

private:
    int filialId() const;
    void writeHistory(fb::Transaction* write, const ExportIds& ids, const QByteArray& archive) const;

    std::unique_ptr<TolvLogic::FilialInfo> filial;
    std::unique_ptr<TolvLogic::TPenaltyContracts> contracts;
    std::unique_ptr<TolvLogic::CashBook> cashBook;
    std::unique_ptr<TolvLogic::Acts4export> usualActs;
    std::unique_ptr<TolvLogic::Acts4export> givenActs;
    core::DateTime startDate;
    core::DateTime endDate;
};

// The unit's texts in the language (1 Russian, 2 Ukrainian) as {key, text}, for the translator.
std::vector<std::pair<QString, QString>> exporterTexts(int language);
// The export's table of texts: exporterTable("key") in the interface language.
extern const kvtr::Texts exporterTable;

}  // namespace ExportImport
