// The parcel's document package: one workbook from the package template with the acts, the register,
// the descriptions, the packet stickers, the registers of contents and dispatch, the bill and the
// invoice, each sheet named in the interface language.

#include <QDir>
#include <cmath>

#include "PenaltyContracts.h"
#include "kv_DateUtl.h"
#include "kv_FileUtils.h"
#include "kv_StrUtl.h"
#include "kv_Translator.h"
#include "kv_Valuta.h"
#include "kv_settingsFile.h"
#include "kv_xlRep.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/Program.h"
#include "u_Commission.h"
#include "u_Parcel.h"

namespace TolvLogic {

using core::Variant;
using ExcelReport::ExcelManagerNative;
using kvtr::tr;

namespace {

using Filler = void (ParcelPacketList::*)(ExcelManagerNative&);

// A sheet of the package template in package order: its caption and what fills it. The acts, the
// dispatch register and the tax bill have work of their own.
struct DocSheet {
    // Sheet name in the template and the key of the table: scPrintDocs picks its special branches
    // by it and docSheet finds the row by it, so it has to match the workbook and stay unique
    // here.
    const char* name;
    const char* key;
    const char16_t* caption;
    // Called first on the active sheet; null skips the step. The signature passes nothing but the
    // writer, so a filler can write only what the packet list holds or can look up itself.
    Filler fill = nullptr;
    // Called after fill, and also when fill has returned early because there are no packets.
    Filler then = nullptr;
    // True when outRequisites adds the company's and the parcel's details after both fillers.
    bool requisites = false;
    int commission = 0;  // the column distance of the commission's names; 0: no commission
};

// The row order is the order in which sheets are filled and the progress window steps. ACTS,
// REESTR_SEND and TAX_BILL are branched on by name in scPrintDocs before the members after the
// caption are read, so a filler set on one of these rows would not run.
const DocSheet kDocSheets[] = {
    {"ACTS", "u_Parcel.Parcel.scPrintDocs.ACTS", u"Акты"},
    {"REGISTER", "field.REGISTER", u"Ведомость", &ParcelPacketList::fillRegister, nullptr, true, 3},
    {"DESCR_DRAFT", "u_Parcel.Parcel.scPrintDocs.DESCR_DRAFT", u"Описание (черн)",
     &ParcelPacketList::fillDescrDraft, &ParcelPacketList::fillPacketSummary, true, 2},
    {"DESCR_OFFICIAL", "u_Parcel.Parcel.scPrintDocs.DESCR_OFFICIAL", u"Описание",
     &ParcelPacketList::fillDescrOfficial, &ParcelPacketList::fillPacketSummary, true, 2},
    {"STICKERS", "u_Parcel.Parcel.scPrintDocs.STICKERS", u"Ярлыки", &ParcelPacketList::fillStickers, nullptr,
     true},
    {"REESTR_VLOGENIYA", "u_Parcel.Parcel.scPrintDocs.REESTR_VLOGENIYA", u"Реестр вложения",
     &ParcelPacketList::fillReestrVlogeniya, nullptr, true, 2},
    {"REESTR_SEND", "u_Parcel.Parcel.scPrintDocs.REESTR_SEND", u"Реестр отправки"},
    {"TAX_BILL", "u_Parcel.Parcel.scPrintDocs.TAX_BILL", u"Налоговая накладная"},
    {"BILL", "u_Parcel.Parcel.scPrintDocs.BILL", u"Товарная накладная", &ParcelPacketList::fillBill, nullptr,
     true},
    {"INVOICE", "u_Parcel.Parcel.scPrintDocs.INVOICE", u"Счет", &ParcelPacketList::fillInvoice, nullptr,
     true},
};

const QString kCOMMISSION = QStringLiteral("COMMISSION");

// Columns from left to right, so moving a name moves its data under another heading. Each name has
// to be declared in ParcelPacket::initFields. The last nine, from QUANTITY on, line up with the
// nine labels of kRegisterSums.
const char* const kRegisterFields[] = {
    "NPP",          "FILIAL_NUMBER", "CONTRACT_NUM", "PROBE_NAME", "PRICE_PER_GRAM",   "QUANTITY",
    "WEIGHT_CLEAR", "WEIGHT_GEM",    "WEIGHT_ALL",   "SUMMA",      "SUBJ_DEPOSIT_SUM", "PROC_SUM",
    "STOR_SUM",     "PEN_SUM"};
const char* const kRegisterSums[] = {"SUBJ_SUM_QUANTITY", "SUBJ_SUM_WEIGHT_CLEAR", "SUBJ_SUM_WEIGHT_GEM",
                                     "SUBJ_SUM_WEIGHT",   "SUBJ_SUM_PRICE",        "SUBJ_SUM_DEPOSIT_SUM",
                                     "SUBJ_SUM_PERC",     "SUBJ_SUM_STOR",         "SUBJ_SUM_PENL"};
// Shared by the draft and the official description, so a change of columns here has to suit both
// template sheets.
const char* const kDescrFields[] = {"NPP",          "FILIAL_NUMBER", "CONTRACT_NUM",   "CONTRACT_DATE",
                                    "SUBJ_NAME",    "PROBE_NAME",    "PRICE_PER_GRAM", "QUANTITY",
                                    "WEIGHT_CLEAR", "WEIGHT_GEM",    "WEIGHT_ALL",     "SUMMA"};
const char* const kDescrSums[] = {"SUBJ_SUM_QUANTITY", "SUBJ_SUM_WEIGHT_CLEAR", "SUBJ_SUM_WEIGHT_GEM",
                                  "SUBJ_SUM_WEIGHT", "SUBJ_SUM_SUMMA"};
// Fields of the packet list's own grouped query, not of a single packet: QUANTITY and the weights
// are already sums here.
const char* const kPacketFields[] = {"PACK_NUM",     "PROBE_NAME", "PRICE_PER_GRAM", "QUANTITY",
                                     "WEIGHT_CLEAR", "WEIGHT_GEM", "WEIGHT_ALL",     "SUMMA"};
// Used on the description sheets and on the register of contents, whose columns differ; the
// labels, not column positions, tell where each total goes.
const char* const kPacketSums[] = {"SMALL_PACK_COUNT",    "PACK_SUM_QUANTITY", "PACK_SUM_WEIGHT_CLEAR",
                                   "PACK_SUM_WEIGHT_GEM", "PACK_SUM_WEIGHT",   "PACK_SUM_SUMMA"};
// The packet number twice: the register of contents shows it in its first and fifth columns.
const char* const kContentsFields[] = {"PACK_NUM",   "DRAG_ME_VID",    "PROBE_NAME", "ROWS_COUNT",
                                       "PACK_NUM",   "PRICE_PER_GRAM", "QUANTITY",   "WEIGHT_CLEAR",
                                       "WEIGHT_GEM", "WEIGHT_ALL",     "SUMMA"};
const char* const kSumProbeFields[] = {"NPP", "PROBE_NAME", "WEIGHT_CLEAR", "PRICE_PER_GRAM", "SUMMA"};

// Taking the array by reference lets N follow from the list, so a name can be added to a table
// without keeping a count in step.
template <size_t N>
std::vector<QString> names(const char* const (&list)[N]) {
    std::vector<QString> out;
    for (const char* name : list) out.push_back(QString::fromLatin1(name));
    return out;
}

// The label is looked up anew at each call. That is why a loop over packets can pass the same
// label each time and land in the next free block.
void outRows(ExcelManagerNative& writer, const QString& label, data::Dataset& rows,
             const std::vector<QString>& fields) {
    writer.outDataSetFields(writer.getCellAdr(label), rows, fields);
}

// The count is the number of rows the totals cover and has to agree with what was listed: itemRows
// for the items of the whole parcel, packRows for the packet summary, one packet's record count in
// the draft.
template <size_t N>
void outSums(ExcelManagerNative& writer, const char* const (&labels)[N], int count) {
    for (const char* label : labels) writer.calcAggreg4Colum(0, QString::fromLatin1(label), count);
}

// Money goes into the sheets as the currency kind: four decimals.
Variant money(double value) {
    return Variant(core::Currency::fromDouble(value));
}

// Passes true as the last argument, as the draft's packet loop does, while outRequisites passes
// false. The sticker loop writes the same labels again and again through here and relies on each
// write using its label up.
void put(ExcelManagerNative& writer, const char* label, const Variant& value) {
    writer.setCellValueByName(QString::fromLatin1(label), value, true);
}

// A packet's rows are read again before a sheet lists them.
data::Dataset& reopened(ParcelPacket& packet) {
    // Closing first makes open run the query again. The item numbers come out as before, because
    // the query sorts by ID and the packet keeps its row offset.
    packet.close();
    packet.open();
    return *packet.getDataSet();
}

// Whole grams in words, then "0," and the hundredths as two digits: 10.75 g gives the words for ten
// and "0,75 г.".
QString gramsInWords(double grams) {
    qint64 whole = static_cast<qint64>(std::floor(grams));
    // nearbyint rounds a half to even in the default rounding mode.
    qint64 hundredths = static_cast<qint64>(std::nearbyint((grams - static_cast<double>(whole)) * 100.0));
    // Carries a fraction that rounds up to a full gram: 9.996 g gives whole 9 and hundredths 100,
    // which become 10 and 0, so the text is the words for ten and "0,00 г." instead of "0,100 г.".
    if (hundredths >= 100) ++whole, hundredths -= 100;
    return utl::Valuta::numberToWords(whole, 1) + QStringLiteral("0,") +
           QStringLiteral("%1").arg(hundredths, 2, 10, QLatin1Char('0')) + QStringLiteral(" г.");
}

// The street as the requisites keep it gets "ул. " before it, unless it is typed with a kind of street
// of its own ("вул. Хрещатик", "просп. Победы"): the address never reads "ул. вул.".
QString streetWithKind(const QString& street) {
    static const char16_t* const kKinds[] = {
        u"ул.",    u"улица",    u"вул.",       u"вулиця",     u"пр.",       u"просп.",  u"проспект", u"пр-т",
        u"пер.",   u"переулок", u"пров.",      u"провулок",   u"пл.",       u"площадь", u"площа",    u"бул.",
        u"бульв.", u"бульвар",  u"наб.",       u"набережная", u"набережна", u"ш.",      u"шоссе",    u"шосе",
        u"туп.",   u"тупик",    u"узв.",       u"узвіз",      u"спуск",     u"проезд",  u"проїзд",   u"мкр.",
        u"мкрн.",  u"м-н",      u"мікрорайон", u"микрорайон", u"кв-л",      u"квартал", u"майдан"};
    const QString trimmed = street.trimmed();
    for (const char16_t* kind : kKinds) {
        const QString k = QString::fromUtf16(kind);
        // Past this test the text is at least as long as the kind, so equal sizes mean the kind
        // stands alone, and otherwise the character after it can be read. A kind that fails the
        // whole-word test doesn't end the search; a longer one may still fit.
        if (!trimmed.startsWith(k, Qt::CaseInsensitive)) continue;
        // A whole word: "пл." or "площа" and what follows, not "Плеханова".
        if (k.endsWith(u'.') || trimmed.size() == k.size() || !trimmed[k.size()].isLetter()) return trimmed;
    }
    return QStringLiteral("ул. ") + trimmed;
}

// The three integers are column numbers of CompanyInfo, not texts, and have to come in the order
// surname, name, patronymic.
QString surnameInitials(const CompanyInfo& company, int surname, int name, int patronymic) {
    return utl::StrUtl::surnameInitials(company.getValue(surname).toText(), company.getValue(name).toText(),
                                        company.getValue(patronymic).toText());
}

// Returns null for a name that is not in the table. scPrintDocs dereferences the result unchecked,
// which holds because its names are taken from the same table.
const DocSheet* docSheet(const QString& name) {
    for (const DocSheet& s : kDocSheets)
        if (name == QLatin1String(s.name)) return &s;
    return nullptr;
}

}  // namespace

// ---- the package ----------------------------------------------------------------------------------

void Parcel::scPrintDocs(int parcelId, fb::Transaction* transaction) {
    DocSheets sheets;
    for (const DocSheet& s : kDocSheets)
        sheets.emplace_back(QString::fromLatin1(s.name), tr(s.key, s.caption));
    const std::unique_ptr<ui::ProgressWindow> progress = ui::createProgressWindow();
    // One step for each sheet and one for the end: ten sheets make eleven steps.
    progress->init(parcelTable("u_Parcel.Parcels.scPrintDocs.fProgress"), static_cast<int>(sheets.size()) + 1,
                   true);
    // The packets read their numbers through another transaction: the split commits them first.
    scSplitIntoPackets(parcelId, nullptr);
    Parcel parcel(nullptr, transaction);
    parcel.load(parcelId, false);
    // Built and opened only after the split, since its query groups by PACK_NUM and it creates its
    // packets from those numbers. Opening it also computes the totals that the fillers write.
    ParcelPacketList list(parcelId, transaction);
    list.open();
    // A parcel without acts gets a warning and no workbook. The split above has been committed by
    // then, so the packet numbers stay.
    const std::set<int> acts = scGetActIds(parcelId, transaction);
    if (acts.empty()) {
        ui::showWarning(parcelTable("u_Parcel.Parcels.scPrintDocs.Message"));
        return;
    }

    ExcelManagerNative writer(QDir(os::programDir()).filePath(QStringLiteral("reports/parcelDocs.xlsx")));
    for (const auto& [name, caption] : sheets) {
        if (!selectDocSheet(writer, sheets, *progress, name)) continue;
        const DocSheet& sheet = *docSheet(name);
        if (name == QLatin1String("ACTS")) {
            Act::scOutActs(acts, writer, transaction);
        } else if (name == QLatin1String("REESTR_SEND")) {
            // Has its own branch because it needs the parcel's numbers and date, which a Filler is
            // not given.
            list.fillReestrSend(writer, parcel);
        } else if (name == QLatin1String("TAX_BILL")) {
            // The package goes out without this sheet. Deleting it may shift the sheets after it,
            // which does no harm because selectDocSheet looks each one up by name.
            writer.deleteSheet(writer.activeSheetIndex());
        } else {
            // The item blocks are written before the packet summary that shares the sheet with
            // them on both descriptions.
            if (sheet.fill) (list.*sheet.fill)(writer);
            if (sheet.then) (list.*sheet.then)(writer);
            // Has to follow the fillers: fillStickers and outRequisites both write COMPANY_NAME,
            // and the stickers need their labels still in place when their loop runs.
            if (sheet.requisites) outRequisites(parcel, writer, transaction);
            if (sheet.commission > 0)
                parcel.getCommission()->outToExcel(writer, sheet.commission, kCOMMISSION);
        }
    }
    // The extra step counted in init, taken before the workbook is saved.
    progress->step();

    // Only the number loses its "/": the folder's own separators stay.
    const QString folder = utl::SettingsFile::workbookDir();
    // A number such as "12/5" gives "parcelDocs_12~5.xlsx"; with the slash left in, the part
    // before it would be read as a folder.
    const QString number = parcel.getValue(pNUM_PARCEL).toText().replace(u'/', u'~');
    const QString path =
        QDir(folder).filePath(QStringLiteral("parcelDocs_") + number + QStringLiteral(".xlsx"));
    // Saved before it is opened, since WinExec is given nothing but the path.
    writer.save(path, false);
    FileUtils::WinExec(path);
}

// Makes a sheet active under its template name and then renames it to the translated caption. The
// order matters: the lookup needs the old name, and the rename acts on whichever sheet is active.
// A name not in the list returns false before anything is touched.
bool Parcel::selectDocSheet(ExcelManagerNative& writer, const DocSheets& sheets, ui::ProgressWindow& progress,
                            const QString& name) {
    const auto it =
        std::find_if(sheets.begin(), sheets.end(), [&name](const auto& s) { return s.first == name; });
    if (it == sheets.end()) return false;
    progress.step(it->second);
    writer.setActiveSheet(writer.findSheetIndx(name, true));
    writer.setSheetName(it->second, writer.activeSheetIndex());
    return true;
}

void Parcel::outRequisites(const Parcel& parcel, ExcelManagerNative& writer, fb::Transaction*) {
    const CompanyInfo company(1);
    const auto text = [&company](int column) { return company.getValue(column).toText(); };
    const core::DateTime date = parcel.getValue(pDATE_PARCEL).toDateTime();
    const QString number = parcel.getValue(pNUM_PARCEL).toText();
    // The texts are put together first and written by one loop below. NUM_AND_DATE for number 12/5
    // and 5 March 2024 reads "12/5 от 05.03.2024 г."; the slash stays here, unlike in the file
    // name.
    const std::pair<const char*, QString> cells[] = {
        {"COMPANY_NAME", text(CompanyInfo::zFULL_NM)},
        {"STREET_AND_HOUSE",
         streetWithKind(text(CompanyInfo::zSTR_NM)) + QStringLiteral(", ") + text(CompanyInfo::zBULD_N)},
        {"SITY_AND_AREA",
         text(CompanyInfo::zCITY_NM) + u' ' + text(CompanyInfo::zREG_NM) + QStringLiteral(" обл.")},
        {"POST_INDEX", text(CompanyInfo::zPOST_CD)},
        {"COMPANY_AND_CITY",
         text(CompanyInfo::zFULL_NM) + QStringLiteral(", ") + text(CompanyInfo::zCITY_NM)},
        {"COMPANY_ACCOUNT", company.companyAccount},
        {"BANK", company.INI_COMPANY_INFO_COMPANY_BANK},
        {"BANK_MFO", company.INI_COMPANY_INFO_COMPANY_BANK_MFO},
        {"BANK_OKPO", company.INI_COMPANY_INFO_COMPANY_OKPO},
        {"DIRECTOR",
         surnameInitials(company, CompanyInfo::zSN_SVIS, CompanyInfo::zN_SVIS, CompanyInfo::zMN_SVIS)},
        {"GL_BUHG",
         surnameInitials(company, CompanyInfo::zCHACC_SN, CompanyInfo::zCHACC_NM, CompanyInfo::zCHACC_MN)},
        {"NUM_AND_DATE", number + QStringLiteral(" от ") +
                             date.date().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" г.")},
        {"PARCEL_NUM", number},
        {"PARCEL_DATE", utl::DateUtl::dateToText(date)},
    };
    for (const auto& [label, value] : cells)
        writer.setCellValueByName(QString::fromLatin1(label), value, false);
}

// ---- the sheets -----------------------------------------------------------------------------------

void ParcelSumProbe::outToSheet(ExcelManagerNative& writer) {
    // Needs the dataset open, which ParcelPacketList::open sees to as its last step.
    outRows(writer, QStringLiteral("PROBE"), *getDataSet(), names(kSumProbeFields));
}

void ParcelPacketList::fillRegister(ExcelManagerNative& writer) {
    // Without packets the count below would be -1, so the template's block is left as it stands.
    if (packets_.empty()) return;
    // The template already holds one block, so three packets need two more.
    writer.appendRangeCount(QStringLiteral("SUBJ"), QStringLiteral("SUBJ_END"),
                            static_cast<int>(packets_.size()) - 1);
    for (const auto& packet : packets_)
        outRows(writer, QStringLiteral("SUBJ"), reopened(*packet), names(kRegisterFields));
    // One set of totals for the whole parcel, written after the last packet, hence the item count
    // over all packets.
    outSums(writer, kRegisterSums, sumInfo_.itemRows);
}

void ParcelPacketList::fillDescrDraft(ExcelManagerNative& writer) {
    if (packets_.empty()) return;
    writer.appendRangeCount(QStringLiteral("SUBJ_START"), QStringLiteral("SUBJ_SUM_SUMMA"),
                            static_cast<int>(packets_.size()) - 1);
    // Each packet's writes use up its block's labels, so the next packet finds the next block.
    for (const auto& packet : packets_) {
        // SUBJ_START only marks the top of a block. Writing an empty text over it clears the mark
        // from the sheet and lets the next packet find its own.
        writer.setCellValueByName(QStringLiteral("SUBJ_START"), QString(), true);
        data::Dataset& rows = reopened(*packet);
        // The title takes the assay from the first row. That row can speak for the packet because
        // the split starts a new packet whenever ID_PROBE changes.
        rows.first();
        writer.setCellValueByName(QStringLiteral("PACK_NAME"),
                                  rows.fieldByName(QStringLiteral("PROBE_NAME")).asString() +
                                      QStringLiteral(" - пакет ") + QString::number(packet->getPackNum()),
                                  true);
        outRows(writer, QStringLiteral("SUBJ"), rows, names(kDescrFields));
        // Unlike in the other lists, each packet gets its own totals. The count is taken after
        // outRows has gone through the rows, because recordCount covers only rows already fetched.
        outSums(writer, kDescrSums, rows.recordCount());
    }
}

// Same columns as the draft, but the packets carry no titles and share one set of totals over the
// parcel's items.
void ParcelPacketList::fillDescrOfficial(ExcelManagerNative& writer) {
    if (packets_.empty()) return;
    writer.appendRangeCount(QStringLiteral("SUBJ"), QStringLiteral("SUBJ_END"),
                            static_cast<int>(packets_.size()) - 1);
    for (const auto& packet : packets_)
        outRows(writer, QStringLiteral("SUBJ"), reopened(*packet), names(kDescrFields));
    outSums(writer, kDescrSums, sumInfo_.itemRows);
}

// Second filler of both description sheets. It lists the list's own rows, one line for each group
// of the query, and so does not reopen any packet.
void ParcelPacketList::fillPacketSummary(ExcelManagerNative& writer) {
    outRows(writer, QStringLiteral("PACK"), *getDataSet(), names(kPacketFields));
    outSums(writer, kPacketSums, sumInfo_.packRows);
}

void ParcelPacketList::fillStickers(ExcelManagerNative& writer) {
    put(writer, "S_SUMMA", sumInfo_.summaText);
    data::Dataset& ds = *getDataSet();
    ds.fetchAll();
    // One sticker for each row of the summary, the first being the template's own: four rows need
    // three copies.
    writer.appendRangeCount(QStringLiteral("COMPANY_NAME"), QStringLiteral("SUMMA"), ds.recordCount() - 1);
    const CompanyInfo company(1);
    // Looks the field up in the current row at each call, so the same names give new values after
    // every next().
    const auto value = [&ds](const char* name) -> data::Field& {
        return ds.fieldByName(QString::fromLatin1(name));
    };
    // Each sticker's writes use up its labels, so the next row finds the next sticker.
    for (ds.first(); !ds.eof(); ds.next()) {
        put(writer, "COMPANY_NAME", company.getValue(CompanyInfo::zFULL_NM).toText());
        put(writer, "PACK_NUM", value("PACK_NUM").asString());
        put(writer, "PROBE_NAME", value("PROBE_NAME").asString());
        // QUANTITY is a 64-bit sum in this dataset, hence the large-integer read and the
        // narrowing.
        put(writer, "QUANTITY", static_cast<int>(value("QUANTITY").asLargeInt()));
        put(writer, "WEIGHT_CLEAR", money(value("WEIGHT_CLEAR").asFloat()));
        put(writer, "WEIGHT_ALL", money(value("WEIGHT_ALL").asFloat()));
        put(writer, "SUMMA", money(value("SUMMA").asFloat()));
    }
    // The loop ends past the last row; the cursor goes back for the sheets that list the same
    // dataset afterwards.
    ds.first();
}

// Lists the summary rows and then spells out the totals in words. The figures come from sumInfo_,
// so they are those of the last calcTotals and are not added up from the sheet.
void ParcelPacketList::fillReestrVlogeniya(ExcelManagerNative& writer) {
    outRows(writer, QStringLiteral("PACK"), *getDataSet(), names(kContentsFields));
    outSums(writer, kPacketSums, sumInfo_.packRows);
    put(writer, "S_PACK_COUNT", utl::Valuta::numberToWords(sumInfo_.packRows, 0) + QStringLiteral(" шт."));
    put(writer, "S_ITEMS_COUNT", utl::Valuta::numberToWords(sumInfo_.quantity, 0) + QStringLiteral(" шт."));
    put(writer, "S_TOTAL_WEIGHT_CLEAR", gramsInWords(sumInfo_.weightClear));
    put(writer, "S_TOTAL_SUM", sumInfo_.summaText);
}

// Mixes three sources: the numbers and date of the parcel passed in, the company's details, and
// the sums in sumInfo_.
void ParcelPacketList::fillReestrSend(ExcelManagerNative& writer, const Parcel& parcel) {
    const CompanyInfo company(1);
    put(writer, "NUM_REESTR", parcel.getValue(Parcel::pNUM_REESTR));
    put(writer, "NUM_PARCEL", parcel.getValue(Parcel::pNUM_PARCEL));
    put(writer, "PARCEL_DATE", utl::DateUtl::dateToText(parcel.getValue(Parcel::pDATE_PARCEL).toDateTime()));
    put(writer, "SPEC_COMM_DEPARTMENT", company.SPEC_COMMUNICATIONS_DEPARTMENT);
    put(writer, "SPEC_COMM_CONTRACT_NUM", company.contractWithSpecCommunications);
    put(writer, "COMPANY_NAME", company.getValue(CompanyInfo::zFULL_NM).toText());
    put(writer, "COMPANY_ACCOUNT", company.companyAccount);
    put(writer, "SUMMA", money(sumInfo_.summa));
    put(writer, "S_SUMMA", sumInfo_.summaText);
}

// The assay rows come from ParcelSumProbe and ITOG from the packet list. The two agree because
// both queries round each item's sum in the same way before adding up; a change of rounding in one
// has to be made in the other.
void ParcelPacketList::fillBill(ExcelManagerNative& writer) {
    sumProbe_.outToSheet(writer);
    put(writer, "ITOG", money(sumInfo_.summa));
    put(writer, "NDS", money(sumInfo_.nds));
    put(writer, "SUMMA_S_NDS", money(sumInfo_.summaSNds));
    put(writer, "S_SUMMA_S_NDS", sumInfo_.summaSNdsText);
}

// Same figures as on the bill without the assay rows, but the amount before tax goes to the label
// SUMMA here and to ITOG there.
void ParcelPacketList::fillInvoice(ExcelManagerNative& writer) {
    put(writer, "SUMMA", money(sumInfo_.summa));
    put(writer, "NDS", money(sumInfo_.nds));
    put(writer, "SUMMA_S_NDS", money(sumInfo_.summaSNds));
    put(writer, "S_SUMMA_S_NDS", sumInfo_.summaSNdsText);
}

}  // namespace TolvLogic
