/*
 * Supplies the import side of the exchange history window: one constant description with the
 * window's texts, sizes, queries and columns, which the constructor hands to the base class.
 * scExecute creates the form over the active window and runs it modally.
 */
#include "f_ImportHistory.h"

#include <QApplication>

namespace ExportImport {

namespace {

// Built on the first call and kept until the program ends, so the returned reference stays valid
// for each form. The list puts the newest import first, and its left join keeps an import whose
// branch is not in DIR_FILIAL.
const TFExchangeHistory::Kind& importKind() {
    static const TFExchangeHistory::Kind kind{
        .componentName = "FImportHistory",
        .section = "TFImportHistory",
        .captionRu = u"История импорта договоров",
        .captionUk = u"Історія імпорту договорів",
        .width = 712,
        .height = 250,
        .listSql = QStringLiteral("select IH.id, IH.date_import, IH.date_start, IH.date_end, DF.NUMBER as "
                                  "import_from_point\nfrom IMPORT_HISTORY IH\nleft join DIR_FILIAL DF on "
                                  "IH.ID_FILIAL = DF.ID\norder by IH.date_import desc, IH.id desc"),
        .itemsSql = QStringLiteral("select i.item,i.item_type,i.id_item\nfrom IMPORT_HISTORY_ITEMS i\nwhere "
                                   "i.import_id=:id"),
        .fileSql = QStringLiteral("select IMPORT_FILE from IMPORT_HISTORY where ID = :ID"),
        .columns = {{"DATE_IMPORT", 85, u"Дата выполнения импорта", u"Дата виконання імпорту", true},
                    {"IMPORT_FROM_POINT", 71, u"Импорт из филиала", u"Імпорт з філії", false},
                    {"DATE_START", 92, u"Период|начало", u"Період|початок", true},
                    {"DATE_END", 97, u"Период|окончание", u"Період|закінчення", true}},
    };
    return kind;
}

}  // namespace

TFImportHistory::TFImportHistory(QWidget* owner) : TFExchangeHistory(importKind(), owner) {}

void TFImportHistory::scExecute() {
    // With no active window the owner is null, the same as the constructor's default.
    TFImportHistory form(QApplication::activeWindow());
    form.showModal();
}

}  // namespace ExportImport
