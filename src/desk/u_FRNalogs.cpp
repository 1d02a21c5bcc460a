/*
 * Loads and stores the fiscal register's tax letters and receipt texts in one section of the
 * settings file. Both read and save build their keys through taxKey and textKey, so a value is
 * found again under the name it was written with. Taxes travel as positions in the taxLetters
 * list, not as the letters themselves.
 */
#include "u_FRNalogs.h"

#include "kv_settingsFile.h"
#include "u_AddServices.h"

namespace KassRegister {

namespace {

const QString kSection = QStringLiteral("FISCAL_MARIYA");

// The letter I of "ЗБIЛЬШ.КРЕДИТ", "ВIДСОТКИ" and "РЕАЛIЗАЦIЯ" is the Latin one, as the register's
// receipts have always printed it; "ЗБЕРІГАННЯ" has the Cyrillic one.
const kvtr::Text kDefaults[] = {
    {"IDS_0", u"ЗАЙМ", u"ПОЗИКА"},
    {"IDS_1", u"УВЕЛ.КРЕДИТ", u"ЗБIЛЬШ.КРЕДИТ"},
    {"IDS_2", u"ВОЗКРЕДИТ", u"ПОВКРЕДИТ"},
    {"IDS_3", u"ОСН.СУММА", u"ОСН.СУМА"},
    {"IDS_4", u"ПРОЦЕНТЫ", u"ВIДСОТКИ"},
    {"IDS_5", u"ПЕНЯ", u"ПЕНЯ"},
    {"IDS_6", u"РЕАЛИЗАЦИЯ", u"РЕАЛIЗАЦIЯ"},
    {"IDS_7", u"ХРАНЕНИЕ", u"ЗБЕРІГАННЯ"},
    {"IDS_8", u"ДОП.УСЛУГИ", u"ДОД.ПОСЛУГИ"},
};

// Indexed by the Text value, so the order must follow that enum; a renamed key no longer finds the
// text already stored under the old one.
const char* const kTextKeys[FRNalogs::kTexts] = {"FRMesKredit", "FRMesUvel",    "FRMesPog",
                                                 "FRMesOsn",    "FRMesProcent", "FRMesPeny",
                                                 "FRMesRealiz", "FRMesStor",    "FRMesAddServ"};
const char* const kTaxKeys[FRNalogs::kTaxes] = {"CREDIT_TAX", "PAY_TAX", "SELLING_TAX", "STORAGE_TAX"};

}  // namespace

// The position in this list is what gets stored: 0 is "нет", 1 is "А" and 8 is "З". Reordering it
// would change the meaning of settings already saved.
const QStringList& FRNalogs::taxLetters() {
    static const QStringList letters = [] {
        QStringList list{QStringLiteral("нет")};
        for (char16_t letter = u'А'; letter <= u'З'; ++letter) list << QString(QChar(letter));
        return list;
    }();
    return letters;
}

// The letter number is part of the key and counts from 1: PAY_TAX with letter 2 gives PAY_TAX2.
QString FRNalogs::taxKey(Tax tax, int letter) {
    return QString::fromLatin1(kTaxKeys[static_cast<int>(tax)]) + QString::number(letter);
}

QString FRNalogs::textKey(Text text) {
    return QString::fromLatin1(kTextKeys[static_cast<int>(text)]);
}

int FRNalogs::maxLength(Text text) {
    return text == Text::Stor ? 0 : kTextLength;
}

std::span<const kvtr::Text> FRNalogs::defaultTexts() {
    return kDefaults;
}

FRNalogs::Values FRNalogs::read(const std::array<QString, kTexts>& defaults) {
    Values values;
    for (int tax = 0; tax < kTaxes; ++tax) {
        for (int letter = 1; letter <= 2; ++letter) {
            int index = utl::SettingsFile::readInt(kSection, taxKey(Tax(tax), letter), 0);
            // A number beyond the list shows "нет", and is stored as such when saved.
            if (index < 0 || index >= taxLetters().size()) index = 0;
            // Keys count the two letters from 1, the array from 0.
            values.taxes[tax][letter - 1] = index;
        }
    }
    for (int text = 0; text < kTexts; ++text)
        values.texts[text] = utl::SettingsFile::readString(kSection, textKey(Text(text)), defaults[text]);
    return values;
}

void FRNalogs::save(const Values& values, TolvLogic::DirAddServicesTax* services) {
    for (int tax = 0; tax < kTaxes; ++tax)
        for (int letter = 1; letter <= 2; ++letter)
            utl::SettingsFile::writeInt(kSection, taxKey(Tax(tax), letter), values.taxes[tax][letter - 1]);
    for (int text = 0; text < kTexts; ++text)
        utl::SettingsFile::writeString(kSection, textKey(Text(text)), values.texts[text]);
    // Comes after the register's own settings are written; a null services pointer skips this
    // step.
    if (services) services->writeTaxes();
}

}  // namespace KassRegister
