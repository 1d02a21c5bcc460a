#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

#ifdef TOLV_PROGRAM_DIR
// The spreadsheet exports (the dollar rates' list among them) open their templates from "reports"
// beside the program: the build places them there.
TEST(ProgramFolder, HoldsTheReportTemplates) {
    for (const char* name :
         {"reports/exchangeList.xlsx", "reports/contractList.xlsx", "reports/depositList.xlsx",
          "reports/bookOps.prt", "reports/accruals.prt", "reports/accrualsPerc.prt", "reports/genReport.prt",
          "reports/parcelLabels.prt", "reports/addServicesRep.xlsx",
          // The act printouts.
          "reports/actSubjListGOLD.xlsx", "reports/actSubjListDEF.xlsx", "reports/actDocsDEF.xlsx",
          // The parcel's document package.
          "reports/parcelDocs.xlsx"}) {
        SCOPED_TRACE(name);
        const QFileInfo file(QStringLiteral(TOLV_PROGRAM_DIR "/") + QLatin1String(name));
        EXPECT_TRUE(file.isFile());
        EXPECT_GT(file.size(), 0);
    }
}
#endif

}  // namespace
