// The main window's own actions of "Справочники", "Отчеты", "Сервис" and "Помощь": the directory
// books over the generic directory form, the contract grid's export to a workbook, the report of
// additional services for a period, the entries of the regulatory reports, the company details and the
// accountant's unload, the help and the about box.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <memory>

#include "AboutUnit.h"
#include "Book.h"
#include "PenaltyDirectories.h"
#include "PenaltyWarrantTemplates.h"
#include "TClients.h"
#include "f_Main.h"
#include "kvF_xlExportGrid.h"
#include "kv_DateUtl.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_FormHelpers.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "kv_xlRep.h"
#include "platform/core/Exception.h"
#include "platform/data/Dataset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/Program.h"
#include "platform/os/Shell.h"
#include "platform/ui/DbGrid.h"
#include "platform/xlsx/Workbook.h"
#include "u_AddServices.h"
#include "u_VersionConfig.h"

namespace TolvMain {

namespace {

// Carries out the book, export, report, help and about actions of the main window. addBookTexts
// registers the titles, and connectBookActions ties action names to handlers that run inside
// guarded(). Directory handlers pass a list and a title to showBook, which runs one generic form;
// handlers for other subsystems' windows go through callDialog with the action's caption and the
// current language. The import, acts and parcels handlers note the current contract before their
// dialog and read the list again after it. The services report shows failures of its queries and
// its saving itself.
int language() {
    return ui::Translations::language();
}

// Modes of the generic directory form.
enum class BookMode { Editor = 0, ViewAndPick = 1 };

// The form lives on the stack and is gone when this returns, so a caller may pass the address of a
// local list. The list stays the caller's. The storage key differs for each book and has to be
// Latin-1 text.
void showBook(QWidget* owner, const char* storageKey, BookMode mode, ufb::DataSetWrapper* list,
              const QString& caption) {
    ufb::TBookForm form(owner, QString::fromLatin1(storageKey));
    form.showBook(static_cast<int>(mode), list, caption, false, core::Variant(), QStringLiteral("ID"));
}

// The program's own exceptions carry their message as a QString, which is taken as it is; for
// others what() is read as UTF-8.
QString errorText(const std::exception& e) {
    if (const auto* own = dynamic_cast<const core::Exception*>(&e)) return own->message();
    return QString::fromUtf8(e.what());
}

// Gives 5 March 2024 as "05.03.2024". The text serves both the report's heading and the arguments
// of its SQL; Firebird reads a date with dots as day, month, year, so the format matters beyond
// the display.
QString dayText(core::DateTime date) {
    return date.date().toString(QStringLiteral("dd.MM.yyyy"));
}

// The labels of the services report's group block, which an empty period leaves blank.
bool isServiceBlockLabel(const QString& text) {
    // The last test takes any name between prefix and suffix, such as SERVICE_X_GROUP_NAME.
    // SERVICE_ALL_SUM matches none of the tests, and must not: the total is written through that
    // label after the block has been cleared.
    return text == QLatin1String("SERVICE") || text == QLatin1String("SERVICE_NUM") ||
           text == QLatin1String("SERVICE_GROUP_SUM") ||
           (text.startsWith(QLatin1String("SERVICE_")) && text.endsWith(QLatin1String("_GROUP_NAME")));
}

// Works on the active sheet, so the caller has to choose the sheet first. Blanks the cells whose
// whole text is a label of the group block and leaves headings and other cells alone.
void clearServiceBlock(ExcelReport::ExcelManagerNative& xl) {
    xlsx::Worksheet& ws = xl.workbook().sheet(xl.activeSheetIndex());
    // Both bounds are inclusive: lastRow and lastColumn are themselves visited.
    for (int r = 0; r <= ws.lastRow(); ++r)
        for (int c = 0; c <= ws.lastColumn(); ++c)
            if (isServiceBlockLabel(ws.text(r, c))) ws.setValue(r, c, core::Variant::null());
}

}  // namespace

// The handlers below fetch these texts by key through message(), so a key changed here has to
// change there too. The path of the help file is appended to IDS_22 when it is shown.
void TFMain::addBookTexts() {
    static const kvtr::Text texts[] = {
        {"IDS_5", u"Справочник клиентов", u"Довідник клієнтів"},
        {"IDS_7", u"Справочник агентов", u"Довідник агентів"},
        {"IDS_42", u"Справочник местонахождения залогов", u"Довідник місцезнаходження застав"},
        {"IDS_51", u"Справочник предметов залога", u"Довідник предметів застави"},
        {"IDS_52", u"Справочник паспортных данных", u"Довідник паспортних даних"},
        {"IDS_53", u"Справочник типов драг.металлов", u"Довідник типів дорог.металів"},
        {"IDS_54", u"Справочник цен на драг. металлы", u"Довідник цін на дорог. метали"},
        {"IDS_55", u"Справочник шаблонов ордеров", u"Довідник шаблонів ордерів"},
        {"IDS_87", u"Справочник дополнительных услуг", u"Довідник додаткових послуг"},
        {"IDS_22", u"Программа просмотра файла помощи не найдена\\n",
         u"Програму перегляду файлу довідки не знайдено\\n"},
    };
    texts_.addMessages(texts);
}

// Needs createActions to have run, since the actions are looked up by name and used at once. A new
// handler of this group needs a row here and a row in the action table.
void TFMain::connectBookActions() {
    const std::pair<const char*, void (TFMain::*)()> handlers[] = {
        {"ClientsBookAct", &TFMain::ClientsBookActExecute},
        {"AgentsBookAct", &TFMain::AgentsBookActExecute},
        {"PlaceBookAct", &TFMain::PlaceBookActExecute},
        {"A_SubectsBook", &TFMain::A_SubectsBookExecute},
        {"A_PassportData", &TFMain::A_PassportDataExecute},
        {"a_DragMeType", &TFMain::a_DragMeTypeExecute},
        {"A_GoldTariff", &TFMain::A_GoldTariffExecute},
        {"A_WarrantesTypes", &TFMain::A_WarrantesTypesExecute},
        {"a_AddServices", &TFMain::a_AddServicesExecute},
        {"a_Export2ExcelContracts", &TFMain::a_Export2ExcelContractsExecute},
        {"a_AddServiceRep", &TFMain::a_AddServiceRepExecute},
        {"ShowFinReports", &TFMain::ShowFinReportsExecute},
        {"ShowFinCompanyInfo", &TFMain::ShowFinCompanyInfoExecute},
        {"a_DataDump", &TFMain::a_DataDumpExecute},
        {"a_ExportPenalty", &TFMain::a_ExportPenaltyExecute},
        {"a_ExportHistory", &TFMain::a_ExportHistoryExecute},
        {"a_ImportHistory", &TFMain::a_ImportHistoryExecute},
        {"a_ImportPenalty", &TFMain::a_ImportPenaltyExecute},
        {"a_Acts", &TFMain::a_ActsExecute},
        {"a_Parcels", &TFMain::a_ParcelsExecute},
        {"helpAct", &TFMain::helpActExecute},
        {"aboutAct", &TFMain::aboutActExecute},
    };
    // Each connection keeps its own copy of the member pointer, as the table ends with this
    // function.
    for (const auto& [name, handler] : handlers)
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
}

// ---- Directory books ------------------------------------------------------------------------------

void TFMain::ClientsBookActExecute() {
    // The one book opened in the ViewAndPick mode; the other directory books here open as editors.
    showBook(this, "TFMain::ClientsBookActExecute", BookMode::ViewAndPick, globalClients(),
             message(QStringLiteral("IDS_5")));
}

void TFMain::AgentsBookActExecute() {
    showBook(this, "TFMain::AgentsBookActExecute", BookMode::Editor, globalAgents(),
             message(QStringLiteral("IDS_7")));
}

void TFMain::PlaceBookActExecute() {
    showBook(this, "TFMain::PlaceBookActExecute", BookMode::Editor, globalPlaces(),
             message(QStringLiteral("IDS_42")));
}

void TFMain::A_SubectsBookExecute() {
    // A list of this call's own on the session's database, destroyed after the form has closed.
    // The books that pass a global list share it with the rest of the program.
    TolvLogic::DepositSubjsDir list(getZarvelDb());
    showBook(this, "TFMain::A_SubectsBookExecute", BookMode::Editor, &list,
             message(QStringLiteral("IDS_51")));
}

void TFMain::A_PassportDataExecute() {
    showBook(this, "TFMain::A_PassportDataExecute", BookMode::Editor, globalPasportData(),
             message(QStringLiteral("IDS_52")));
}

void TFMain::a_DragMeTypeExecute() {
    // Local like the list of pledge subjects: it has to outlive the form, which showBook
    // guarantees by returning after the form is gone.
    TolvLogic::DirDragMeTypes list(getZarvelDb());
    showBook(this, "TFMain::a_DragMeTypeExecute", BookMode::Editor, &list, message(QStringLiteral("IDS_53")));
}

void TFMain::A_GoldTariffExecute() {
    showBook(this, "TFMain::A_GoldTariffExecute", BookMode::Editor, getGlobalGoldTarifs(),
             message(QStringLiteral("IDS_54")));
}

void TFMain::A_WarrantesTypesExecute() {
    showBook(this, "TFMain::A_WarrantesTypesExecute", BookMode::Editor, globalDirWarrantes(),
             message(QStringLiteral("IDS_55")));
}

void TFMain::a_AddServicesExecute() {
    // A transaction of the list's own: the form commits and rolls back what the book edits.
    TolvLogic::DirAddServices list(TolvLogic::astALL, nullptr);
    showBook(this, "TFMain::a_AddServicesExecute", BookMode::Editor, &list,
             message(QStringLiteral("IDS_87")));
}

// ---- The contract grid to a workbook --------------------------------------------------------------

void TFMain::a_Export2ExcelContractsExecute() {
    data::Dataset* rows = ContractsDS ? ContractsDS->dataSet() : nullptr;
    if (!rows) return;  // no list before the login
    // Takes the current contract before the export starts, so that the list can be put back on it
    // by ID afterwards.
    ufb::QLocatRmb position(1, *rows, true, QStringLiteral("ID"));
    // The template is looked for beside the program, while the result goes to the user's workbook
    // folder.
    const QString templateFile = QDir(os::programDir()).filePath(QStringLiteral("reports/contractList.xlsx"));
    const QString folder = utl::SettingsFile::workbookDir();
    const QString output =
        QDir(folder).filePath(QStringLiteral("contractList") +
                              utl::DateUtl::dateTimeStamp(core::DateTime(), true) + QStringLiteral(".xlsx"));
    // Whatever is thrown, the list returns to its contract first; the bare throw then passes the
    // same exception on to guarded().
    try {
        ufb::TF_xlExportGrid::scExportGrid(gr_Contracts, templateFile, output, 0, QStringLiteral("$A$1"),
                                           QStringLiteral("$A$2"));
    } catch (...) {
        position.reLocate();
        throw;
    }
    position.reLocate();
}

// ---- Additional services of a period ---------------------------------------------------------------

void TFMain::a_AddServiceRepExecute() {
    // The dialog opens on the working date with the action's current caption and gives back the
    // period and the branch, or nothing when it is cancelled.
    const std::optional<ChosenPeriod> period =
        callDialog(contractDialogs().choosePeriod, action(QStringLiteral("a_AddServiceRep"))->text(),
                   language(), QString(), workDate());
    if (!period) return;
    // Set after the dialog has closed, so the user does not choose a period under a waiting
    // cursor.
    utl::AutoScreenCursor hourglass;
    ExcelReport::ExcelManagerNative xl(
        QDir(os::programDir()).filePath(QStringLiteral("reports/addServicesRep.xlsx")));
    // Has to precede clearServiceBlock, which works on whatever sheet is active.
    xl.setActiveSheet(1);
    const QString begin = dayText(period->begin);
    const QString end = dayText(period->end);
    xl.setValueByNameAllSheets(QStringLiteral("DATE_RANGE"), begin + QStringLiteral(" - ") + end);
    // The order of the arguments is first day, last day, branch. The statement is used up to three
    // times: to test for rows, for the grouped output and, altered, for the total.
    const QString sql = QStringLiteral(" select * from R_ADDSERVICES_REP(") + udb::var2DbVar(begin) +
                        QStringLiteral(", ") + udb::var2DbVar(end) + QStringLiteral(", ") +
                        udb::var2DbVar(period->filialId) + u')';
    // From here to the saving, a standard exception is shown in the handler's own catch and does
    // not reach guarded(). Since the saving comes last, a failure before it leaves no new
    // workbook.
    try {
        bool empty = false;
        {
            // The inner block ends this query before the grouped output runs the same statement
            // again.
            ufb::AutoQuery rows(sql, nullptr);
            rows->open();
            // At the end straight after opening means that the statement has no rows.
            empty = rows->eof();
        }
        // The grouped output refuses a statement without rows; an empty period still gets its workbook.
        if (empty) {
            // Without this the workbook of an empty period would show the bare labels of the
            // template.
            clearServiceBlock(xl);
        } else {
            xl.outGroupedQuery(QStringLiteral("SERVICE"), sql, QStringLiteral("FILIAL_NUMBER"),
                               QStringLiteral("FILIAL_NUMBER"),
                               QStringLiteral("CONTRACT_ID asc,SERVICE_ID asc"),
                               {QStringLiteral("FILIAL_NUMBER"), QStringLiteral("FILIAL_NAME"),
                                QStringLiteral("CLIENT_NAME_IMPORT"), QStringLiteral("CONTRACT_ID"),
                                QStringLiteral("SERVICE_ID")},
                               true, true);
        }
        // Turns "select * from ..." into "select sum(SERVICE_PRICE) as SUM_SERVICE_PRICE from ..."
        // with the same arguments, so the total covers the same period and branch as the rows. The
        // replacement hits every asterisk in the text, so the statement must hold no other one.
        QString sumSql = sql;
        sumSql.replace(u'*', QStringLiteral("sum(SERVICE_PRICE) as SUM_SERVICE_PRICE"));
        ufb::AutoQuery sum(sumSql, nullptr);
        sum->open();
        // A sum without grouping gives one row even when nothing is summed, so the field can be
        // read without testing for the end.
        const core::Variant total = sum->fieldByName(QStringLiteral("SUM_SERVICE_PRICE")).value();
        // The sum of no rows is NULL in SQL; the report shows it as 0.
        xl.setValueByNameAllSheets(QStringLiteral("SERVICE_ALL_SUM"),
                                   total.isNull() ? core::Variant(0) : total);
        const QString folder = utl::SettingsFile::workbookDir();
        // The name is fixed, unlike the contract list's stamped one, so every run aims at the same
        // file.
        xl.save(QDir(folder).filePath(QStringLiteral("_AddServicesList.xlsx")), true);
    } catch (const std::exception& e) {
        // A gone connection or a refusal of the server in the program's words; anything else as it says.
        if (wordedWhole(e))
            ui::handleException(e);
        else
            ui::showWarning(errorText(e));
    }
}

// ---- Windows of other subsystems --------------------------------------------------------------------

void TFMain::ShowFinReportsExecute() {
    // The action's caption goes along as the window's title text, so it is already in the current
    // language. The other callDialog handlers follow this pattern and add what their dialog needs,
    // such as the working date.
    callDialog(contractDialogs().scShowReports, action(QStringLiteral("ShowFinReports"))->text(), language());
}

void TFMain::ShowFinCompanyInfoExecute() {
    // The office's own details are company row 1; the dialog keeps its own title.
    callDialog(contractDialogs().showCompanyInfo, action(QStringLiteral("ShowFinCompanyInfo"))->text(),
               language(), 1, QString());
}

void TFMain::a_DataDumpExecute() {
    callDialog(contractDialogs().showDataDump, action(QStringLiteral("a_DataDump"))->text(), language(),
               workDate());
}

void TFMain::a_ExportPenaltyExecute() {
    callDialog(contractDialogs().scExport, action(QStringLiteral("a_ExportPenalty"))->text(), language());
}

void TFMain::a_ExportHistoryExecute() {
    callDialog(contractDialogs().showExportHistory, action(QStringLiteral("a_ExportHistory"))->text(),
               language());
}

void TFMain::a_ImportHistoryExecute() {
    callDialog(contractDialogs().showImportHistory, action(QStringLiteral("a_ImportHistory"))->text(),
               language());
}

void TFMain::a_ImportPenaltyExecute() {
    // Read before the dialog, since the import may change what the list holds and where it stands.
    // The list is reopened after the dialog however it ended.
    const int contractId = currentContractId();
    callDialog(contractDialogs().scImport, action(QStringLiteral("a_ImportPenalty"))->text(), language());
    // The imported contracts join the list as the search panel filters it, on the contract that was
    // current when it is still listed.
    openContractListAt(contractId);
}

void TFMain::a_ActsExecute() {
    // Noted before the dialog for the same reason as in the import; the reload follows even when
    // no act was made.
    const int contractId = currentContractId();
    callDialog(contractDialogs().scShowActs, action(QStringLiteral("a_Acts"))->text(), language(),
               workDate());
    // Acts take contracts off sale and to the archive: the list is read again, as it was shown.
    reloadAsShown(contractId);
}

void TFMain::a_ParcelsExecute() {
    // Parcels sell contracts: the sales shown for the current one may be stale afterwards.
    if (globalVersionConfig()) globalVersionConfig()->getSales()->close();
    // Taken before the parcel window opens, so that the reload can return to it.
    const int contractId = currentContractId();
    callDialog(contractDialogs().showParcelList, action(QStringLiteral("a_Parcels"))->text(), language());
    // Any id that is not positive becomes -1: contract 57 is passed as 57, while 0 is passed as
    // -1.
    reloadAtContract(contractId > 0 ? contractId : -1);
}

// ---- Help and about ---------------------------------------------------------------------------------

void TFMain::helpActExecute() {
    // Looks beside the program first, then in the documentation folder next to the program's own:
    // for /app/bin the second place is /app/Docs/Help/hlp, with cleanPath resolving the "..".
    const QDir program(os::programDir());
    QString file = program.filePath(QStringLiteral("tolvanix.html"));
    if (!QFileInfo::exists(file))
        file = QDir::cleanPath(program.filePath(QStringLiteral("../Docs/Help/hlp"))) +
               QStringLiteral("/tolvanix.html");
    // Without a help file there is no help to give, and nothing is said.
    if (!QFileInfo::exists(file)) return;
    // The error is for a file that exists but could not be opened; its path follows the message so
    // the user can open it by hand.
    if (!os::openDocument(file)) ui::showError(message(QStringLiteral("IDS_22")) + file);
}

void TFMain::aboutActExecute() {
    // On the stack, so the box is freed as soon as it closes.
    TAboutForm about(this);
    about.showModal();
}

}  // namespace TolvMain
