#pragma once
// The texts of the exchange unit, shared by its source files.

#include "kv_Translator.h"

namespace ExportImport {

// The unit's texts: texts(id) is the translated text of "u_ExportImport." + id.
extern const kvtr::Texts texts;

}  // namespace ExportImport
