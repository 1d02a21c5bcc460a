#pragma once
// The receipt texts and tax letters of the register's receipts, kept in the section "FISCAL_MARIYA"
// of the settings file, as the dialog "Настройки ПО" edits them without its window: the keys, the
// nine-letter pick list, the dialog's own default texts, and the read and the save (the letters of
// each additional service go through DirAddServicesTax).

#include <QString>
#include <QStringList>
#include <array>
#include <span>

#include "kv_Translator.h"

namespace TolvLogic {
class DirAddServicesTax;
}

namespace KassRegister {

class FRNalogs {
public:
    // The rows of the group "Налоги", each with two letters.
    enum class Tax { Credit, Pay, Selling, Storage };
    // The texts a receipt prints, in the order of their message ids IDS_0 .. IDS_8.
    enum class Text { Kredit, Uvel, Pog, Osn, Procent, Peny, Realiz, Stor, AddServ };
    static constexpr int kTaxes = 4;
    static constexpr int kTexts = 9;
    // What the user may type into every text field but the storage text's (a default may be longer).
    static constexpr int kTextLength = 12;

    struct Values {
        // [tax][0 or 1]: the index of the first and second letter in taxLetters().
        std::array<std::array<int, 2>, kTaxes> taxes{};
        std::array<QString, kTexts> texts;
        friend bool operator==(const Values&, const Values&) = default;
    };

    // "нет", then "А" .. "З": index 0 is no tax, 1..8 the register's schemes 1..8.
    static const QStringList& taxLetters();
    // "CREDIT_TAX1" .. "STORAGE_TAX2"; letter is 1 or 2.
    static QString taxKey(Tax tax, int letter);
    // "FRMesKredit" .. "FRMesAddServ".
    static QString textKey(Text text);
    // The field's maximum length; 0 for the storage text, which has none.
    static int maxLength(Text text);
    // The dialog's default texts under IDS_0 .. IDS_8, in Russian and Ukrainian.
    static std::span<const kvtr::Text> defaultTexts();

    // What the settings file holds: a missing letter reads as 0 and one beyond the list as 0 too; a
    // missing text as the default given for it.
    static Values read(const std::array<QString, kTexts>& defaults);
    // Every key written, whether it changed or not; then the services' letters when a list is given
    // (the list is closed by it).
    static void save(const Values& values, TolvLogic::DirAddServicesTax* services);
};

}  // namespace KassRegister
