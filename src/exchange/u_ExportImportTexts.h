#pragma once
// The texts of the exchange unit, shared by its source files.

#include <QString>

namespace ExportImport {

// The translated text of "u_ExportImport." + id, with the unit's Russian text as the default.
QString text(const char* id);

}  // namespace ExportImport
