// The start-up globals and the shared helpers: formats, the guard against negative currency values,
// the currency naming and the copy of window texts into the translator.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QTest>
#include <clocale>

#include "PenaltyWarrantTemplates.h"
#include "kv_FbDbIni.h"
#include "kv_FbUtil.h"
#include "kv_Translator.h"
#include "kv_Valuta.h"
#include "platform/core/Formats.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/Translations.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/TestDatabase.h"
#include "u_TakingSaleDown.h"
#include "u_TolvGlobal.h"

namespace {

// Spoils every source a format could come from, then expects setFormats() alone to decide the
// result.
TEST(TolvGlobalTest, FormatsIgnoreTheLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
    // On a system without this locale setlocale changes nothing, and the test then rests on Qt's
    // locale and the fields set below.
    std::setlocale(LC_ALL, "uk_UA.UTF-8");
    // A decimal comma and a year-first date are the opposite of what is expected, so "1234.5" and
    // "31.12.2009" prove that both fields were overwritten.
    core::formats().decimalSeparator = u',';
    core::formats().shortDateFormat = QStringLiteral("yyyy-mm-dd");
    TolvGlobal::setFormats();
    EXPECT_EQ(core::dateToStr(core::DateTime::fromDate(QDate(2009, 12, 31))), QStringLiteral("31.12.2009"));
    EXPECT_EQ(core::floatToStr(1234.5), QStringLiteral("1234.5"));
    // In the combined pattern mm is the month, so the minutes are nn; the two patterns of time
    // alone write the minutes as mm.
    EXPECT_EQ(core::formats().dateTimeFormat, QStringLiteral("dd.mm.yyyy hh:nn:ss"));
    EXPECT_EQ(core::formats().shortTimeFormat, QStringLiteral("hh:mm"));
    EXPECT_EQ(core::formats().longTimeFormat, QStringLiteral("hh:mm:ss"));
    // Both locales belong to the whole process and would otherwise reach the tests that run later.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(saved);
}

// The guard runs from the edit's own valueChanged, so it corrects the value inside the very signal
// that reports it, whether the value was typed or set by code.
TEST(TolvGlobalTest, BlockCurrEditMinusTurnsATypedNegativeValuePositive) {
    ui::CurrencyEdit edit;
    QObject::connect(&edit, &ui::CurrencyEdit::valueChanged, &edit,
                     [&edit] { TolvGlobal::blockCurrEditMinus(&edit); });
    edit.show();
    edit.setFocus();
    // With everything selected the typed text replaces the old content, so the edit holds -5 and
    // not a mixture.
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("-5"));
    // The sign is dropped and the amount kept, in both forms the edit offers: -5 becomes 5.0 and
    // 500 hundredths.
    EXPECT_DOUBLE_EQ(edit.value(), 5.0);
    EXPECT_EQ(edit.hundredths(), 500);
    edit.setValue(-12.5);
    EXPECT_DOUBLE_EQ(edit.value(), 12.5);
    // The currency naming reaches it as to any currency edit.
    utl::Valuta::setValuta(QStringLiteral("грн"), QStringLiteral("коп"), 0, 0);
    utl::Valuta::applyMoneyFormat(&edit, QString());
    // The sections before and after the semicolon are for positive and negative values. The unit
    // and its full stop are quoted literals, and the leading comma asks for grouped digits, so
    // 1234.5 is shown with its thousands set apart.
    EXPECT_EQ(edit.displayFormat(), QStringLiteral(",0.00 грн'.';-,0.00 грн'.'"));
    edit.setValue(1234.5);
    EXPECT_EQ(edit.text(), QStringLiteral("1 234.50 грн."));
    // Other senders are left alone.
    QObject plain;
    // Nothing is checked after these two calls: the test passes if an object that is no currency
    // edit and a null pointer are both accepted without a crash.
    TolvGlobal::blockCurrEditMinus(&plain);
    TolvGlobal::blockCurrEditMinus(nullptr);
}

// Reads the naming twice, once with the database's settings and once with them deleted, to show
// that missing settings give empty names and zeros.
TEST(TolvGlobalTest, CurrencyNamingComesFromTheDatabaseSettings) {
    tolvtest::TestDatabase db;
    // Values cached from a database used earlier would otherwise answer in place of this one.
    udb::dbIniDropCache();
    TolvGlobal::setCurrencyNaming();
    EXPECT_EQ(utl::Valuta::getValutaName(), QStringLiteral("грн"));
    EXPECT_EQ(utl::Valuta::getValutaKopName(), QStringLiteral("коп"));
    EXPECT_EQ(utl::Valuta::getValutaGender(), 0);
    EXPECT_EQ(utl::Valuta::getValutaLanguage(), 0);

    fb::Transaction t(&db.db());
    t.start();
    // The prefix takes all the currency keys at once. The commit below makes the deletion visible
    // to readers in other transactions.
    udb::execSql(QStringLiteral("delete from INI where SECTION = 'DEFAULTS' and NAME starting with 'Valuta'"),
                 &t);
    t.commit();
    // Without this the deleted rows would still be answered from the cache.
    udb::dbIniDropCache();
    // Values unlike the expected ones: if setCurrencyNaming left the old naming alone when the
    // settings are missing, "x", "y", 2 and 1 would remain and fail the checks.
    utl::Valuta::setValuta(QStringLiteral("x"), QStringLiteral("y"), 2, 1);
    TolvGlobal::setCurrencyNaming();
    EXPECT_EQ(utl::Valuta::getValutaName(), QString());
    EXPECT_EQ(utl::Valuta::getValutaKopName(), QString());
    EXPECT_EQ(utl::Valuta::getValutaGender(), 0);
    EXPECT_EQ(utl::Valuta::getValutaLanguage(), 0);
    // The cache now reflects the emptied table and the naming is static, so both are put back for
    // later tests.
    udb::dbIniDropCache();
    utl::Valuta::setValuta(QStringLiteral("грн"), QStringLiteral("коп"), 0, 0);
}

TEST(TolvGlobalTest, CopyTextToTranslatorTakesTheActiveLanguage) {
    ui::Translations texts;
    texts.addMessage(QStringLiteral("IDS_77"), QStringLiteral("Да\\nнет"), QStringLiteral("Так\\nні"));
    ui::Translations::setLanguage(ui::kLanguageUkrainian);
    TolvGlobal::copyTextToTranslator(texts, QStringLiteral("IDS_77"));
    EXPECT_EQ(KVLibTranslator::instance().translate(QStringLiteral("IDS_77"), QString()),
              QStringLiteral("Так\nні"));
    ui::Translations::setLanguage(ui::kLanguageRussian);
    // The copy takes the language active at that moment, so a switch reaches the translator only
    // when the key is copied again, replacing the earlier text.
    TolvGlobal::copyTextToTranslator(texts, QStringLiteral("IDS_77"));
    EXPECT_EQ(KVLibTranslator::instance().translate(QStringLiteral("IDS_77"), QString()),
              QStringLiteral("Да\nнет"));
}

// The interface language reaches what the windows do not translate themselves: the column titles the
// lists take from the translator and the standard buttons of Qt's boxes.
TEST(TolvGlobalTest, TheInterfaceLanguageReachesTheListsAndQtsButtons) {
    tolvtest::TestDatabase db;
    // The file starts with language 1, while each case passes its own language, so the Ukrainian
    // case shows that the argument decides.
    const tolvtest::OwnSettingsFile settings("[LANG_MASTER]\r\ninterfeyce_lang=1\r\n");
    struct Case {
        const char* name;
        int language;
        QStringList titles;
        QString yes;
    };
    const Case cases[] = {
        {.name = "Russian",
         .language = ui::kLanguageRussian,
         .titles = {"Основание", "Принято от (выдано)", "Корреспондирующий счет, субсчет",
                    "Автоматический ордер", "Тип ордера"},
         .yes = "Да"},
        {.name = "Ukrainian",
         .language = ui::kLanguageUkrainian,
         .titles = {"Підстава", "Прийнято від (видано)", "Кореспондуючий рахунок, субрахунок",
                    "Автоматичний ордер", "Тип ордеру"},
         .yes = "Так"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TolvGlobal::applyInterfaceLanguage(c.language);
        EXPECT_EQ(ui::Translations::language(), c.language);
        // Made anew in each case, after the language is applied, so its columns take their titles
        // in that language.
        TolvLogic::DirWarrantes templates(nullptr);
        QStringList titles;
        for (const grid::Column& column : templates.columnsEh()) titles << column.title;
        EXPECT_EQ(titles, c.titles);
        // The default given here is the Ukrainian text, so only the Russian case proves a lookup.
        // The next kvtr check has a Russian default and proves the Ukrainian case, and the one
        // after it has an empty default and proves both.
        EXPECT_EQ(kvtr::tr("PenaltyContracts.CashBook.REC_SUM", u"Прибуток"),
                  c.language == ui::kLanguageRussian ? QStringLiteral("Приход") : QStringLiteral("Прибуток"));
        // Qt looks up its standard button texts in the QPlatformTheme context. The mnemonic mark
        // is removed because a translation may carry one of its own.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes").remove(u'&'), c.yes);
        EXPECT_EQ(kvtr::tr("u_Parcel.Parcel.addActs.fProgress", u"Добавление актов в посылку"),
                  c.language == ui::kLanguageRussian ? QStringLiteral("Добавление актов в посылку")
                                                     : QStringLiteral("Додавання актів до посилки"));
        EXPECT_EQ(kvtr::tr("u_ExportImport.Correspondentor.getOfficeId.Exception", u""),
                  c.language == ui::kLanguageRussian
                      ? QStringLiteral("Не установлено соответствие записи справочника филиала: ")
                      : QStringLiteral("Не встановлено відповідність запису довідника філії: "));
        EXPECT_TRUE(TolvLogic::TakingSaleDown::texts("changedElsewhere")
                        .startsWith(c.language == ui::kLanguageRussian
                                        ? QStringLiteral("Договор изменён на другом рабочем месте")
                                        : QStringLiteral("Договір змінено на іншому робочому місці")));
    }
    // The language is shared by the whole process, so it goes back to Russian for the tests that
    // follow.
    TolvGlobal::applyInterfaceLanguage(ui::kLanguageRussian);
}

}  // namespace
