/*
 * Names the exchange parts: a part's type code goes in and its text comes out, from the table
 * below or, for contracts and registers, from the common translations. An unknown code ends in an
 * exception. The same table can also be handed out whole for a chosen language.
 */
#include "kv_Exception.h"
#include "kv_Translator.h"
#include "u_ExportImport.h"

namespace ExportImport {

namespace {

// Each entry holds a key, the Russian text and the Ukrainian one. The keys are repeated as
// literals in the switch below, so renaming one means changing both places.
const kvtr::Text kTexts[] = {
    {"u_ExportImport.FilialedEIManager.scEIMgrType2descr.mtWARRANT", u"Ордер", u"Ордер"},
    {"u_ExportImport.FilialedEIManager.scEIMgrType2descr.mtACT", u"Акт", u"Акт"},
    {"u_ExportImport.FilialedEIManager.scEIMgrType2descr.mtCORRESP", u"Справочники", u"Довідники"},
    {"u_ExportImport.ExportImportExchange", u"Справочник курса доллара США", u"Довідник курсу долара США"},
    {"u_ExportImport.FilialedEIManager.scEIMgrType2descr.Exception",
     u"Неизвестный тип менеджера экспорта/импорта", u"Невідомий тип менеджера експорту/імпорту"},
};

constexpr kvtr::Texts kindTexts{kTexts, ""};

}  // namespace

// A contract's and a register's names are the program's common column titles, kept elsewhere.
QString FilialedEIManager::scEIMgrType2descr(int type) {
    switch (type) {
        case mtCONTRACT:
            return kvtr::tr("field.CONTRACT", u"Договор");
        case mtWARRANT:
            return kindTexts("u_ExportImport.FilialedEIManager.scEIMgrType2descr.mtWARRANT");
        case mtREGISTER:
            return kvtr::tr("field.REGISTER", u"Ведомость");
        case mtACT:
            return kindTexts("u_ExportImport.FilialedEIManager.scEIMgrType2descr.mtACT");
        case mtCORRESP:
            return kindTexts("u_ExportImport.FilialedEIManager.scEIMgrType2descr.mtCORRESP");
        case mtEXCHANGE:
            // The rate part carries its own code; the history names it as the part does.
            return kindTexts("u_ExportImport.ExportImportExchange");
        // A new part type needs its own case above; until then its code ends here instead of
        // getting an empty name.
        default:
            throw core::Exception(kindTexts("u_ExportImport.FilialedEIManager.scEIMgrType2descr.Exception") +
                                  utl::placeTrailer(QStringLiteral("FilialedEIManager::scEIMgrType2descr"),
                                                    QStringLiteral("u_ExportImport"), __LINE__));
    }
}

// Holds only this table's entries, the exception text among them; the names for contracts and
// registers are not included.
std::vector<std::pair<QString, QString>> exchangeKindTexts(int language) {
    return kindTexts.in(language);
}

}  // namespace ExportImport
