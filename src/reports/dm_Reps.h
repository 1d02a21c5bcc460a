#pragma once
// The operational reports' data module: the one way every prepared report of the program is shown.
// The report is written as PDF into the user's temporary folder and handed to the desktop's PDF
// viewer, which pages, zooms and prints it; the program does not wait for the viewer.

#include <QString>
#include <utility>
#include <vector>

namespace preport {
class Report;
}

namespace TolvReports {

// Prepares the report when asked, saves the prepared pages as <tempDir>/<name>_<YYYY-MM-DD_HH-MM-SS>.pdf
// (a file of the same second is overwritten) and starts the viewer on it without waiting. False when
// preparing gave nothing, or when the viewer is not found: then an error box shows IDS_3 with the viewer
// command and the file stays. A viewer that is found but cannot start raises FileUtils' error; template
// and data errors raise the report's.
bool showReportInViewer(preport::Report& report, bool prepare);

// The viewer command of the settings file ([Reports] VIEWER: a program name or a path, relative ones
// below the program folder), "xdg-open" when it names none.
QString viewerCommand();
// The viewer's full path; empty when it cannot be found or is not executable.
QString findViewer(const QString& command);

// The module's texts in the language (1 Russian, 2 Ukrainian) by key ("IDS_3").
QString dmRepsText(const char* key, int language);

}  // namespace TolvReports
