#pragma once
// The layout of one preparation pass: walks the template's bands over the bound datasets and fills
// the pages. Internal to the report engine.

#include <QDateTime>

#include "platform/preport/Pages.h"
#include "platform/preport/Report.h"

namespace preport {

// Runs one pass into pages; pagesCount is what [PagesCount] prints (0 in a first pass).
void runPass(Report& report, const Template& t, PreparedPages& out, const QDateTime& started, int pagesCount);

}  // namespace preport
