/*
 * Turns database rows into printed reports and one workbook. The book of operations, the accruals,
 * the general report and the parcel labels each load a template, fill and bind their datasets, and
 * end in showReportInViewer, which saves a PDF and starts a viewer on it. The pledged-items list
 * goes another way: its rows are written into an Excel template and the path of the saved workbook
 * is returned. The report objects and datasets are members that outlive a call, so a run first
 * closes or refills what the one before left. The object pr serves three of the reports, each of
 * which loads its own template into it.
 */
#include "dm_Reps.h"

#include <QDir>
#include <QFileInfo>

#include <QCoreApplication>
#include "Repmgr.h"
#include "kv_FbQueryGod.h"
#include "kv_FileUtils.h"
#include "kv_FormHelpers.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "kv_UnitOfWork.h"
#include "kv_settingsFile.h"
#include "kv_xlRep.h"
#include "platform/core/DateTime.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/Program.h"
#include "platform/os/Shell.h"
#include "platform/preport/Report.h"
#include "u_KeptInstance.h"
#include "u_PercCalc.h"

namespace TolvReports {

namespace {

// Each entry is a key, the Russian text and the Ukrainian one. IDS_3 ends in a line break because
// the viewer command is appended to it; in viewerNotStarted %1 is the saved file, %2 the viewer
// and %3 the system's error text, so a translation must keep all three.
const kvtr::Text kTexts[] = {
    {"IDS_3", u"Программа просмотра *.pr отчетов не найдена\n",
     u"Програма перегляду *.pr звітів не знайдена \n"},
    {"viewerNotStarted", u"Отчет записан в файл\n%1\nи не открыт: программа %2 не запустилась: %3",
     u"Звіт записано у файл\n%1\nі не відкрито: програма %2 не запустилася: %3"},
};

}  // namespace

// Language 2 gives the Ukrainian text and any other number the Russian one. An unknown key comes
// back as its own text, so a misspelt key shows up in the message instead of leaving it empty.
QString dmRepsText(const char* key, int language) {
    for (const kvtr::Text& t : kTexts)
        if (qstrcmp(t.key, key) == 0) return QString::fromUtf16(language == 2 ? t.uk : t.ru);
    return QString::fromLatin1(key);
}

QString viewerCommand() {
    // The setting is trimmed before the test, so a value of blanks counts as not set and gives
    // xdg-open too.
    const QString command =
        utl::SettingsFile::readString(QStringLiteral("Reports"), QStringLiteral("VIEWER"), QString())
            .trimmed();
    return command.isEmpty() ? QStringLiteral("xdg-open") : command;
}

// With prepare true the report is prepared here; with false the caller must have done it, and an
// unprepared report ends in false without a message. True means that the viewer was started, not
// that the user has seen or closed the report.
bool showReportInViewer(preport::Report& report, bool prepare) {
    if (prepare && !report.prepare()) return false;
    if (!report.isPrepared()) return false;
    // The stamp of now, as every dated file name of the program tells it.
    const QString file = FileUtils::datedFileName(utl::SettingsFile::tempDir(),
                                                  report.name() + QStringLiteral(".pdf"), core::DateTime());
    // The PDF is written before the viewer is looked for, so it stays in the temporary folder when
    // the viewer is missing or does not start.
    report.savePdf(file);
    const QString command = viewerCommand();
    const QString viewer = FileUtils::findViewer(command);
    if (viewer.isEmpty()) {
        ui::showError(dmRepsText("IDS_3", interfaceLanguage()) + command);
        return false;
    }
    // The file is one argument as it is: quotes or blanks in its folder or the viewer's reach neither.
    const os::StartResult started = os::startDetached(viewer, {file});
    if (!started.started) {
        // The three texts go to one arg call, which replaces them in a single pass: a "%2" inside
        // the file name is not taken for a placeholder, as it would be in a chain of separate
        // calls.
        ui::showError(
            dmRepsText("viewerNotStarted", interfaceLanguage()).arg(file, viewer, started.errorText));
        return false;
    }
    return true;
}

// ---- the module ------------------------------------------------------------------------------------

TDMReps::TDMReps(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("DMReps"));
    pr.setName(QStringLiteral("pr"));
    newGenReport.setName(QStringLiteral("newGenReport"));
    // The fields are defined once, while both tables are still new and closed, as defineFields
    // requires; showBookOps later only refills them.
    RepBookOps::defineFields(mBO1, mBO2);
    // The statement is set once and showGeneral changes just its three parameters. The order keeps
    // a branch's contracts together, by contract id within the branch.
    genReportQuery.setSql(
        QStringLiteral("select * from R_GENERAL_REPORT( :START_DATE, :END_DATE,:FILIAL_ID) order by "
                       "filial_number, contract_id"));
    defineContractListFields();
    // The dataset calls back into this module for each row's calculated fields, so the two name
    // fields and the item's loan exist only through contractListCalcFields.
    contractList.onCalcFields = [this](data::Dataset& dataset) { contractListCalcFields(dataset); };
}

TDMReps::~TDMReps() {
    // The tables' hooks point into this module.
    mBO1.afterScroll = nullptr;
}

TDMReps& TDMReps::instance() {
    static Common::KeptInstance<TDMReps> shared;
    // The module becomes a child of the application object, which deletes it on its own
    // destruction. The first call must therefore come after the application object has been
    // created, or the module gets no owner.
    return *shared.get([] { return new TDMReps(QCoreApplication::instance()); });
}

bool TDMReps::showBookOps(core::DateTime begin, core::DateTime end, int filialId) {
    TolvLogic::PercCalc::scClearCache(-1);
    // This loads the template and fills both tables, and it hooks the lines to the contract
    // table's scrolling. As the report walks the contracts in mBO1, mBO2 is refilled with the
    // lines of the current one, so mBO2 never holds the entire book.
    RepBookOps::prepare(&pr, mBO1, mBO2, begin, end, filialId);
    pr.bindDataset(QStringLiteral("mBO1"), mBO1);
    pr.bindDataset(QStringLiteral("mBO2"), mBO2);
    // Prepared here, so the viewer routine is told not to prepare it a second time.
    if (!pr.prepare()) return false;
    return showReportInViewer(pr, false);
}

bool TDMReps::showAccruals(const utl::DateUtl::DateInterval& period, int filialId, bool interestOnly) {
    TolvLogic::PercCalc::scClearCache(-1);
    // The builder also picks the template: interestOnly takes the one for interest alone. The
    // table's fields are recreated on each run, which is why it is bound to the report afterwards.
    RepAccruals::build(&pr, mAcc, period.begin, period.end, filialId, interestOnly);
    pr.bindDataset(QStringLiteral("mAcc"), mAcc);
    return showReportInViewer(pr, true);
}

bool TDMReps::showGeneral(core::DateTime begin, core::DateTime end, int filialId) {
    utl::AutoScreenCursor hourglass;
    TolvLogic::PercCalc::scClearCache(-1);
    // This object answers the template's computed variables for the query's current row and stops
    // when destroyed. It has to live through the preparing inside showReportInViewer, so it stays
    // a local of the whole method and must not be moved into a narrower block.
    RepGeneral general(begin, end, filialId, genReportQuery, newGenReport);
    // The query is still open from an earlier showing, so it is closed before its transaction and
    // parameters change.
    genReportQuery.close();
    genReportQuery.setTransaction(TolvMain::getSelectTransact());
    // The time of day is cut off, so the procedure gets whole days whatever time the caller's
    // values carry.
    genReportQuery.setParam(QStringLiteral("START_DATE"), begin.datePart());
    genReportQuery.setParam(QStringLiteral("END_DATE"), end.datePart());
    genReportQuery.setParam(QStringLiteral("FILIAL_ID"), filialId);
    genReportQuery.open();
    loadReportTemplate(newGenReport, reportTemplatePath(QStringLiteral("genReport.prt")),
                       interfaceLanguage());
    newGenReport.bindDataset(QStringLiteral("genReportQuery"), genReportQuery);
    return showReportInViewer(newGenReport, true);
}

// ---- pledged-items list -----------------------------------------------------------------------------

QString TDMReps::contractListSql(int language) {
    // The main list's condition and order name the aliases of its own statement (Z, TOSALE, PD among
    // them), so they are all joined here; the language sits in the joins, as in the main list, so a
    // contract whose state or type has no name in the interface language stays.
    return QStringLiteral(
               "select C.CONTRACT_ID, f.number as FILIAL_NUMBER, C.CONTRACT_NUM, C.CONTRACT_DATE, "
               "DTL.name as deposit_type_name, s.name as deposit_name, D.DEPOSIT_SUM/100.00 as deposit_sum1, "
               "s.deposit_sum/100.00 as deposit_credit_per_subj, s.price/100.00 as deposit_price_per_subj, "
               "D.subject_price/100.00 as subject_price, sg.weight_gem, sg.weight, sg.prob_name, "
               "D.DEPOSIT_PERC/100.00 as deposit_perc, CL.CLIENT_NAME as client_name1, "
               "A.AGENT_NAME as agent_name1, CSL.STATE_NAME, C.NOTE, C.CONTRACT_CLOSE, "
               "I.agent_name as agent_name2, I.client_name as client_name2, C.IS_ARCHIVE, C.CONTRACT_STATE, "
               "D.SUBJECT_PRICE as PRICE, D.PENALTY_PERC AS PENALTY_PERC, D.OFF_FLAG, P.PLACE_NAME, "
               "D.DEPOSIT_TYPE, D.PENALTY_DAYS, c.filial_id, D.DEPOSIT_SUM"
               " from penalty_deposits D"
               " left join subjects s on s.id_contract = d.contract_id"
               " left join subjects_gold sg on sg.id = s.id"
               " left join PENALTY_CONTRACTS C on C.CONTRACT_ID = D.CONTRACT_ID"
               " left join PENALTY_DEPOSITS PD on PD.CONTRACT_ID = C.CONTRACT_ID"
               " left join CLIENTS CL on C.CLIENT_ID = CL.CLIENT_ID"
               " left join AGENTS A on C.AGENT_ID = A.AGENT_ID"
               " left join DEPOSIT_TYPES DT on DT.ID = D.DEPOSIT_TYPE"
               " left join DEPOSIT_TYPES_LANGS DTL on DTL.ID_REC=DT.ID and DTL.ID_LANG = %1"
               " left join CONTRACT_STATES CS on C.CONTRACT_STATE = CS.STATE_ID"
               " left join CONTRACT_STATES_LANGS CSL on CSL.ID_REC = CS.STATE_ID and CSL.ID_LANG = %1"
               " left join PLACES P on P.PLACE_ID = D.DEPOSIT_PLACE"
               " left join ZAYAVLENIYA Z on Z.CONTRACT_ID = C.CONTRACT_ID"
               " left join TOSALE on TOSALE.CONTRACT_ID = C.CONTRACT_ID"
               " left join CONTRACT_IMPORT I on C.contract_id =I.contract_id"
               " left join dir_filial F on C.filial_id=F.id")
        .arg(language);
}

void TDMReps::defineContractListFields() {
    using data::DataType;
    using data::FieldKind;
    // The table lists the fields in the order they are added. Those marked Calculated have no
    // column in the statement and are filled by contractListCalcFields; the hidden ones are there
    // because that method reads them, so dropping one breaks a visible field.
    const struct {
        const char* name;
        DataType type;
        int size;
        FieldKind kind;
        bool visible;
    } fields[] = {
        {"contract_id", DataType::Integer, 0, FieldKind::Data, false},
        {"FILIAL_NUMBER", DataType::Integer, 0, FieldKind::Data, true},
        {"CONTRACT_NUM", DataType::String, 80, FieldKind::Data, true},
        {"CONTRACT_DATE", DataType::Date, 0, FieldKind::Data, true},
        {"deposit_type_name", DataType::String, 80, FieldKind::Data, true},
        {"deposit_name", DataType::String, 150, FieldKind::Data, true},
        {"deposit_price_per_subj", DataType::Float, 0, FieldKind::Data, true},
        {"_deposit_per_subject", DataType::Float, 0, FieldKind::Calculated, true},
        {"deposit_perc", DataType::Float, 0, FieldKind::Data, true},
        {"PENALTY_DAYS", DataType::Integer, 0, FieldKind::Data, true},
        {"SUBJECT_PRICE", DataType::Float, 0, FieldKind::Data, false},
        {"deposit_credit_per_subj", DataType::Float, 0, FieldKind::Data, false},
        {"weight_gem", DataType::Float, 0, FieldKind::Data, true},
        {"weight", DataType::Float, 0, FieldKind::Data, true},
        {"prob_name", DataType::String, 80, FieldKind::Data, true},
        {"_client_name", DataType::String, 500, FieldKind::Calculated, true},
        {"client_name1", DataType::String, 80, FieldKind::Data, false},
        {"client_name2", DataType::String, 80, FieldKind::Data, false},
        {"_agent_name", DataType::String, 80, FieldKind::Calculated, true},
        {"agent_name1", DataType::String, 80, FieldKind::Data, false},
        {"agent_name2", DataType::String, 80, FieldKind::Data, false},
        {"STATE_NAME", DataType::String, 80, FieldKind::Data, true},
        {"NOTE", DataType::String, 255, FieldKind::Data, true},
        {"CONTRACT_CLOSE", DataType::Date, 0, FieldKind::Data, true},
    };
    for (const auto& f : fields)
        contractList.addField(QString::fromLatin1(f.name), f.type, f.size, f.kind)->setVisible(f.visible);
}

// The item's loan is its own credit plus a share of the contract's later increases, in proportion
// to its price. With a credit of 300.00, an item price of 500.00, a valuation of 2000.00 and
// increases of 400.00, the share is 500 * (400 / 2000) = 100.00 and the field shows 400.00.
void TDMReps::contractListCalcFields(data::Dataset& dataset) {
    // An empty field counts as 0, so a missing valuation takes the same path as a valuation of
    // zero.
    auto number = [&dataset](const char* name) {
        const data::Field& f = dataset.fieldByName(QString::fromLatin1(name));
        return f.isNull() ? 0.0 : f.asFloat();
    };
    const data::Field& id = dataset.fieldByName(QStringLiteral("contract_id"));
    // A contract that has no increase is not in the map, and a row without a contract id is not
    // looked up; both count as increases of 0.
    const auto found = id.isNull() ? increases_.end() : increases_.find(id.asInteger());
    const double increases = found == increases_.end() ? 0.0 : found->second;
    const double valuation = number("SUBJECT_PRICE");
    // Without a valuation the item's share of the increases is undefined: it keeps its own loan.
    const double share = valuation == 0.0 ? 0.0 : number("deposit_price_per_subj") * (increases / valuation);
    // A contract without items has one row whose item columns stay empty.
    data::Field& perSubject = dataset.fieldByName(QStringLiteral("_deposit_per_subject"));
    if (dataset.fieldByName(QStringLiteral("deposit_credit_per_subj")).isNull())
        perSubject.clear();
    else
        perSubject.setValue(number("deposit_credit_per_subj") + share);
    // The imported client name alone decides for both fields: when it is present, the agent is
    // taken from the import as well, even if that agent name is empty.
    const bool imported = !dataset.fieldByName(QStringLiteral("client_name2")).isNull();
    dataset.fieldByName(QStringLiteral("_client_name"))
        .setValue(dataset.fieldByName(QLatin1String(imported ? "client_name2" : "client_name1")).value());
    dataset.fieldByName(QStringLiteral("_agent_name"))
        .setValue(dataset.fieldByName(QLatin1String(imported ? "agent_name2" : "agent_name1")).value());
}

// The caller's text is put after the joins as it stands, so it must start with its own where or
// order by and use the aliases contractListSql defines. The result is the path of the saved
// workbook.
QString TDMReps::exportDepositList(const QString& whereAndOrder) {
    TolvLogic::PercCalc::scClearCache(-1);
    contractList.close();
    // The increases and the rows are two statements of one snapshot: an increase committed meanwhile is
    // in the shares of its contract's rows, or not in the list at all. It ends with the export.
    ufb::UnitOfWork reading(TolvMain::getZarvelDb(), udb::TransactionKind::ReadOnlySnapshot);
    contractList.setTransaction(reading.get());
    contractList.setSql(contractListSql(interfaceLanguage()) + u' ' + whereAndOrder);
    // The loan increases of every contract at once, as the rows are calculated while they are fetched.
    increases_.clear();
    {
        // An increase is stored as a negative sum in hundredths. The query turns it into positive
        // currency units: operations of -15000 and -5000 give 200.00 for their contract. The
        // deposit_id used as the key here is matched with contract_id when the rows are
        // calculated.
        ufb::AutoQuery q(QStringLiteral("select po.deposit_id, sum(po.op_sum/100.00)*(-1) as op_sum from "
                                        "penalty_operations po where po.op_sum < 0 group by po.deposit_id"),
                         reading.get());
        q->open();
        for (; !q->eof(); q->next())
            increases_[q->fieldByName(QStringLiteral("deposit_id")).asInteger()] =
                q->fieldByName(QStringLiteral("op_sum")).asFloat();
    }
    contractList.open();
    contractList.fetchAll();
    ExcelReport::ExcelManagerNative xl(reportTemplatePath(QStringLiteral("depositList.xlsx")));
    const QString data = xl.findCell(QStringLiteral("DATA"));
    // A template without the label gets the writer's own refusal, naming the label.
    if (data.isEmpty()) xl.setCellValueByName(QStringLiteral("DATA"), core::Variant::null(), true);
    // The cell that carries the DATA label is where the rows begin, so the template can be
    // rearranged as long as the label stays.
    xl.outDataSet(data, contractList, true);
    const QString folder = utl::SettingsFile::workbookDir();
    const QString output =
        QDir(folder).filePath(QStringLiteral("depositList") +
                              utl::DateUtl::dateTimeStamp(core::DateTime(), true) + QStringLiteral(".xlsx"));
    xl.save(output, true);
    return output;
}

// ---- parcel labels ----------------------------------------------------------------------------------

bool TDMReps::printParcelLabels(int parcelId, fb::Transaction* transaction, std::vector<int> itemIds) {
    loadReportTemplate(pr, reportTemplatePath(QStringLiteral("parcelLabels.prt")), interfaceLanguage());
    q_ParcelLabels.close();
    q_ParcelLabels.setTransaction(transaction);
    QString sql = QStringLiteral(
        "select ZC.FULL_NM, pc.contract_num as num_contr, p.date_parcel as date_parcel, psg.quantity as "
        "quantity, psg.weight+psg.weight_gem as weight_all, psg.weight_gem as weight_gem, psg.weight as "
        "weight "
        "from parsel_subj_gold psg left join parcel p on p.id=psg.id_parcel left join penalty_contracts pc "
        "on "
        "pc.contract_id=psg.id_contract left join ZVIT_COMPANY ZC on ZC.ID =1");
    // Given item ids decide alone which labels are printed, and parcelId is then not used; an
    // empty list prints every item of the parcel.
    if (itemIds.empty()) {
        sql += QStringLiteral(" where p.id=:PARCEL_ID");
    } else {
        QStringList ids;
        // The ids are integers turned into digits, so the list can stand in the statement itself:
        // 4 and 9 give "where psg.id in (4,9)".
        for (int id : itemIds) ids << QString::number(id);
        sql += QStringLiteral("\nwhere psg.id in (") + ids.join(u',') + u')';
    }
    q_ParcelLabels.setSql(sql + QStringLiteral(" order by psg.id"));
    // The parameter exists only in the statement for a whole parcel, so it is set under the same
    // condition that added it.
    if (itemIds.empty()) q_ParcelLabels.setParam(QStringLiteral("PARCEL_ID"), parcelId);
    q_ParcelLabels.open();
    pr.bindDataset(QStringLiteral("q_ParcelLabels"), q_ParcelLabels);
    return showReportInViewer(pr, true);
}

}  // namespace TolvReports
