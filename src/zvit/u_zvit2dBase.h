#pragma once
// The export of a regulatory report's files to dBase tables that the office's other programs read: the
// company details and the balance sheet, in the OEM code page (cp866), into a chosen folder.
//
// ZVITCOMP.DBF, one record: the report's ZVIT_COMPANY row, every text column as a C field of the
// column's length (EDR_CD C(12), FULL_NM C(150), REG_NM C(30), POST_CD C(5), REG_PART C(25), CITY_NM
// C(100), STR_NM C(100), BULD_N C(20), ICTEL_CD C(7), PHN_N C(7), FAX_N C(7), SN_SVIS, N_SVIS, MN_SVIS,
// CHACC_SN, CHACC_NM, CHACC_MN C(100)), then SUB_DEP_CNT N(15,0) as SUB_DEP_CN (a
// dBase III field name has ten letters at most) and the report's period as B_DATE and
// E_DATE D.
// ZVITBAL.DBF, one record per balance line in the sheet's order: CODE C(3) ("010"), BEG_SUM and END_SUM
// N(15,2), the start and end of the period in currency units (the stored hundredths / 100.00).

#include <QString>
#include <utility>
#include <vector>

#include "DBF.h"

namespace TolvZvit {

class ZvitReportBase;

class Zvit2dBase {
public:
    // The kinds of numeric value the tables hold, each with its field format.
    enum class NumericKind { Count, Money };

    static constexpr const char* kCompanyTable = "ZVITCOMP";
    static constexpr const char* kBalanceTable = "ZVITBAL";

    Zvit2dBase(const ZvitReportBase& report, const QString& folder);

    // The folder with a trailing separator.
    QString getFolder() const { return folder_; }
    QString getFileName(const QString& table) const;
    // False (after an error box) when the folder neither exists nor can be made.
    bool prepareFolder();
    // False when the table's file exists and the user declines replacing it.
    bool confirmReplace(const QString& table);
    // True when both tables were written; false when the folder or the user said no. A report whose
    // company or balance row cannot be read raises its load message; nothing is written then.
    bool exportFiles();

    // Defines a numeric field in the format of its kind; a kind without a format raises.
    static void addNumericFieldDeff(Dbf::TDbf& table, const QString& name, NumericKind kind);
    // Hundredths as the text of a N(15,2) field: 12345 gives "123.45".
    static QString moneyText(qint64 hundredths);
    // The translator's texts of the unit's messages in the language (1 Russian, 2 Ukrainian).
    static std::vector<std::pair<QString, QString>> texts(int language);

private:
    void createCompanyTable(Dbf::TDbf& table);
    void createBalanceTable(Dbf::TDbf& table);

    const ZvitReportBase& report_;
    QString folder_;
};

}  // namespace TolvZvit
