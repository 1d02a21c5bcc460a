#pragma once
// The regulatory report as the supervisor's printed form: the company details, the balance sheet and
// the results statement as text tables (money in thousands with one decimal) and five text variables
// for the report template, shown through the operational reports' viewer.

#include <QObject>
#include <QString>
#include <memory>

namespace data {
class MemTable;
}
namespace preport {
class Report;
}

namespace TolvZvit {

class ZvitReportBase;

class TDMZvitPrint : public QObject {
    Q_OBJECT
public:
    // How a row's two values are printed.
    enum ValueKind { vkNone = 0, vkMoney = 1, vkCount = 2, vkRate = 3 };

    explicit TDMZvitPrint(QObject* owner = nullptr);
    ~TDMZvitPrint() override;

    // Prints through the one module of the program, made on first use and kept for every later print.
    static void scPrintReport(ZvitReportBase& report);
    // The module scPrintReport uses; null before the first print.
    static TDMZvitPrint* instance();

    void print(ZvitReportBase& report);

    // Each empties its table and fills it from the remembered report.
    void fillCopmanyInfo(data::MemTable& table);
    void fillBalanceDS(data::MemTable& table);
    void fillResultsDS(data::MemTable& table);
    // Appends one row; both values pass through repVal2Str with the row's kind.
    static void addRow(data::MemTable& table, int kind, const QString& category, const QString& name,
                       const QString& code, float value1, float value2);
    // One value as printed: "." as separator and one decimal whatever the process formats.
    static QString repVal2Str(float value, int kind);
    void setRepVariables(preport::Report& report);
    static QString getTemplateFileName();

    data::MemTable& q_Info() { return *q_Info_; }
    data::MemTable& q_Balance() { return *q_Balance_; }
    data::MemTable& q_Results() { return *q_Results_; }
    preport::Report& prRep() { return *prRep_; }

private:
    void bindTables();

    std::unique_ptr<data::MemTable> q_Info_;
    std::unique_ptr<data::MemTable> q_Balance_;
    std::unique_ptr<data::MemTable> q_Results_;
    // One row under which the three tables print in turn.
    std::unique_ptr<data::MemTable> q_Form_;
    std::unique_ptr<preport::Report> prRep_;
    ZvitReportBase* report_ = nullptr;  // not owned; the one being printed
};

}  // namespace TolvZvit
