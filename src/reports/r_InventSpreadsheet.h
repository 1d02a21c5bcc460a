#pragma once
// The inventory statement at a date: every pledged item held under a loan on that date, for one branch
// or all and one pledge type or all, with its outstanding credit and valuation; and the summary of the
// precious-metal items by assay. Both are built whole in their constructors and only read afterwards.

#include <QString>
#include <map>
#include <utility>
#include <vector>

#include "kv_RxMemWrapper.h"
#include "platform/core/DateTime.h"

namespace ui {
class ProgressWindow;
}

namespace TolvReports {

// The reports' texts of the inventory and branch statements in the interface language by key.
QString inventText(const char* key);
// The same texts in the language (1 Russian, 2 Ukrainian) as {key, text}, for the shell's translator.
std::vector<std::pair<QString, QString>> inventTexts(int language);

class Invent : public ufb::RxMemWrapper {
public:
    // An assay as the credits by assay name it: "<id>_<name>".
    struct ProbData {
        ProbData(int id, const QString& name);
        int id;
        QString name;
        double value = 0;
        QString key;
    };

    // Branch 0: all branches; pledge type 0: all types. The progress window may be null.
    Invent(int filialId, int subjType, core::DateTime date, ui::ProgressWindow* progress);
    ~Invent() override;

    // The statement's credit per assay key; empty unless the precious-metal columns are shown.
    std::map<QString, double>& getProbCredits() { return probCredits; }

private:
    // Items lists of the statement's contracts with the principal spread over them, by contract id.
    class SubjectCache;

    void build();
    // The debts of all the statement's contracts at the date into the engine's cache, read at once.
    void primeDebts() const;
    double getSubjCredit(int contractId, int subjectId, SubjectCache& cache);
    void addProbCredit(data::Dataset& row, double credit);

    std::map<QString, double> probCredits;
    int filialId;
    int subjType;
    core::DateTime date;
    ui::ProgressWindow* progress;
};

// The precious-metal items of a branch (0: all) at a date summed by assay, with the credits of the map
// (assay key to credit) when one is given.
class InventSpreadsheet : public ufb::RxMemWrapper {
public:
    InventSpreadsheet(int filialId, core::DateTime date, const std::map<QString, double>* credits,
                      ui::ProgressWindow* progress);
    ~InventSpreadsheet() override;

private:
    void initFields(data::Dataset& query);

    int filialId;
    core::DateTime date;
    ui::ProgressWindow* progress;
};

}  // namespace TolvReports
