#pragma once
// The export history of the branch: each export with its branch, period and documents, and "Извлечь",
// which writes an export's file out again.

#include "f_ExchangeHistory.h"

namespace ExportImport {

class TFExportHistory : public TFExchangeHistory {
    Q_OBJECT
public:
    explicit TFExportHistory(QWidget* owner = nullptr);
    // Shows the history modally over the active window.
    static void scExecute();
};

}  // namespace ExportImport
