/*
 * Describes the export history as data, its texts, size, columns and queries, and passes this to
 * TFExchangeHistory, which does the work of the window.
 */
#include "f_ExportHistory.h"

#include <QApplication>

namespace ExportImport {

namespace {

// The base class keeps only a reference to the Kind, so it must outlive each form: the static is
// built at the first call and lasts until the program ends.
const TFExchangeHistory::Kind& exportKind() {
    // Exports with the same date_export are ordered by falling id. The left join keeps an export
    // whose branch is not found in DIR_FILIAL.
    static const TFExchangeHistory::Kind kind{
        .componentName = "FExportHistory",
        .section = "TFExportHistory",
        .captionRu = u"История экспорта договоров",
        .captionUk = u"Історія експорту договорів",
        .width = 713,
        .height = 259,
        .listSql =
            QStringLiteral("select H.id, H.date_export, DF.NUMBER as FILIAL_NUMBER, H.date_start, "
                           "H.date_end\nfrom EXPORT_HISTORY H\nleft join DIR_FILIAL DF on H.ID_FILIAL = "
                           "DF.ID\norder by H.date_export desc, H.id desc"),
        .itemsSql = QStringLiteral("select i.item,i.item_type,i.id_item\nfrom EXPORT_HISTORY_ITEMS i\nwhere "
                                   "i.export_id=:id"),
        .fileSql = QStringLiteral("select EXPORT_FILE from EXPORT_HISTORY where ID = :ID"),
        .columns = {{"DATE_EXPORT", 88, u"Дата выполнения экспорта", u"Дата виконання експорту", true},
                    {"FILIAL_NUMBER", 64, u"Экспорт из филиала", u"Експорт з філії", false},
                    {"DATE_START", 94, u"Период|дата начала", u"Період|дата початку", true},
                    {"DATE_END", 99, u"Период|дата окончания", u"Період|дата закінчення", true}},
    };
    return kind;
}

}  // namespace

TFExportHistory::TFExportHistory(QWidget* owner) : TFExchangeHistory(exportKind(), owner) {}

void TFExportHistory::scExecute() {
    TFExportHistory form(QApplication::activeWindow());
    form.showModal();
}

}  // namespace ExportImport
