#pragma once
// The import history of the head office: each import with the branch it came from, its period and
// documents, and "Извлечь", which writes an imported file out again.

#include "f_ExchangeHistory.h"

namespace ExportImport {

class TFImportHistory : public TFExchangeHistory {
    Q_OBJECT
public:
    explicit TFImportHistory(QWidget* owner = nullptr);
    // Shows the history modally over the active window.
    static void scExecute();
};

}  // namespace ExportImport
