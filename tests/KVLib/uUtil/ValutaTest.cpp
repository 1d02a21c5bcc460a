#include <gtest/gtest.h>

#include <QObject>
#include <limits>
#include <optional>

#include "kv_Valuta.h"
#include "platform/core/Exception.h"
#include "tests/support/ErrorText.h"

// Stand-ins known to the Core-only unit by their class name and properties, as the widgets are.
class QLabel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text MEMBER text)

public:
    // MEMBER ties the property directly to this field, so a value set by property name can be read
    // here without a setter.
    QString text;
};

// Has a display format besides its text, so a test can see that the format changes while the typed
// amount stays.
class CurrencyEditStandIn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString displayFormat MEMBER displayFormat)
    Q_PROPERTY(QString text MEMBER text)

public:
    QString displayFormat;
    QString text;
};

namespace {

namespace Valuta = utl::Valuta;

// The settings are process-wide: every test puts back the values the program starts with.
class ValutaTest : public ::testing::Test {
protected:
    // GoogleTest calls this after a failed assertion too, so a test that breaks off does not pass
    // its currency on to the next one.
    void TearDown() override { Valuta::setValuta(QStringLiteral("грн"), QStringLiteral("коп"), 0, 0); }
};

TEST_F(ValutaTest, StartsWithHryvniaAndKopecksFeminineRussian) {
    EXPECT_EQ(Valuta::getValutaName(), QStringLiteral("грн"));
    EXPECT_EQ(Valuta::getValutaKopName(), QStringLiteral("коп"));
    EXPECT_EQ(Valuta::getValutaGender(), 0);
    EXPECT_EQ(Valuta::getValutaLanguage(), 0);
}

TEST_F(ValutaTest, SetValutaReplacesAllFourSettings) {
    struct Case {
        QString name;
        QString kopName;
        // 0 is feminine, 1 masculine and 2 neuter, as "одна", "один" and "одно" show in the word
        // cases below.
        quint8 gender;
        quint8 language;
    };
    const Case cases[] = {
        {QStringLiteral("руб"), QStringLiteral("коп"), 1, 0},
        {QStringLiteral("USD"), QStringLiteral("ц"), 1, 1},
        {QStringLiteral("євр"), QStringLiteral("цнт"), 2, 1},
        // Missing settings rows come in as empty names, gender 0 and language 0.
        {QString(), QString(), 0, 0},
    };
    for (const Case& c : cases) {
        // The values are taken as they come: empty names are stored empty and do not fall back to
        // the hryvnia.
        Valuta::setValuta(c.name, c.kopName, c.gender, c.language);
        EXPECT_EQ(Valuta::getValutaName(), c.name);
        EXPECT_EQ(Valuta::getValutaKopName(), c.kopName);
        EXPECT_EQ(Valuta::getValutaGender(), c.gender);
        EXPECT_EQ(Valuta::getValutaLanguage(), c.language);
    }
}

constexpr quint8 kRu = 0;
constexpr quint8 kUa = 1;

struct WordsCase {
    quint8 language;
    qint64 value;
    quint8 gender;
    const char* words;
};

TEST_F(ValutaTest, NumberToWordsFollowsTheWordTables) {
    // The gender touches the last three digits alone. Thousands are feminine and millions
    // masculine by themselves, so 21000 reads "двадцать одна тысяча" for genders 0 and 1 alike,
    // while 2001 with gender 1 reads "две тысячи один". Teens take the plural: 11000 ends in
    // "тысяч" although its last counted digit is 1. The words end in a blank, ready for a currency
    // name to follow.
    const WordsCase cases[] = {
        {kRu, 0, 0, "ноль "},
        {kUa, 0, 0, "нуль "},
        {kRu, 1, 0, "одна "},
        {kRu, 1, 1, "один "},
        {kRu, 1, 2, "одно "},
        {kUa, 1, 0, "одна "},
        {kUa, 2, 0, "дві "},
        {kUa, 1, 2, "одне "},
        {kRu, 21, 1, "двадцать один "},
        {kUa, 21, 1, "двадцять один "},
        {kRu, 2001, 1, "две тысячи один "},
        {kRu, 21000, 1, "двадцать одна тысяча "},
        {kRu, 21000, 0, "двадцать одна тысяча "},
        {kRu, 2000005, 1, "два миллиона пять "},
        {kRu, 11000, 0, "одиннадцать тысяч "},
        {kRu, 100000, 0, "сто тысяч "},
        {kRu, 1000000000, 0, "один миллиард "},
        {kRu, 2000000000, 0, "два миллиарда "},
        {kRu, 5000000000, 0, "пять миллиардов "},
        {kRu, 1000001, 0, "один миллион одна "},
        {kRu, -5, 0, "минус пять "},
        {kRu, 45000000, 0, "сорок пять миллионов "},
        {kUa, 45000000, 0, "сорок п'ять мільйонів "},
        {kRu, std::numeric_limits<qint64>::max(), 1,
         "девять квинтиллионов двести двадцать три квадриллиона триста семьдесят два триллиона "
         "тридцать шесть миллиардов восемьсот пятьдесят четыре миллиона семьсот семьдесят пять тысяч "
         "восемьсот семь "},
        // The Ukrainian teen of one, spelt as the language writes it.
        {kUa, 11, 0, "одинадцять "},
        {kUa, 111, 0, "сто одинадцять "},
        {kUa, 11000, 0, "одинадцять тисяч "},
        // A language without a table of its own writes Russian.
        {7, 2, 0, "две "},
    };
    for (const WordsCase& c : cases) {
        // The stored gender is 0 for all rows while numberToWords() gets the row's own, so "один"
        // for gender 1 proves that the argument decides.
        Valuta::setValuta(QStringLiteral("грн"), QStringLiteral("коп"), 0, c.language);
        EXPECT_EQ(Valuta::numberToWords(c.value, c.gender, 0), QString::fromUtf8(c.words))
            << c.value << " language " << int(c.language) << " gender " << int(c.gender);
    }
}

TEST_F(ValutaTest, NumberToWordsRefusesAnUnknownGenderAndTheMostNegativeValue) {
    try {
        // The word for 5 is the same in all genders, yet the call is refused: the gender is
        // checked for any number, not just where a form depends on it.
        Valuta::numberToWords(5, 3, 0);
        FAIL() << "gender 3 accepted";
    } catch (const core::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Неизвестный род валюты"));
    }
    // The smallest qint64 has no positive counterpart in 64 bits, so it cannot be negated and
    // written after "минус" like other negative numbers.
    EXPECT_THROW(Valuta::numberToWords(std::numeric_limits<qint64>::min(), 0, 0), core::Exception);
    // setValuta() accepts the unknown gender without complaint. The refusal comes later, when
    // sumToText() uses it.
    Valuta::setValuta(QStringLiteral("грн"), QStringLiteral("коп"), 3, 0);
    EXPECT_THROW(Valuta::sumToText(1.0, 0), core::Exception);
}

struct SumCase {
    quint8 language;
    double amount;
    const char* text;
};

TEST_F(ValutaTest, SumToTextWritesHryvniasAndKopecks) {
    // The whole part is written in words and the kopecks as two digits. Rounding comes first, so
    // 2.999 gives "три" and 00, never 100 kopecks. 7.05 has no exact binary form and must still
    // give 05. A minus is written once, in front: -5.25 gives "минус пять" and 25.
    const SumCase cases[] = {
        {kRu, 1, "одна грн 00 коп"},
        {kRu, 2, "две грн 00 коп"},
        {kRu, 11, "одиннадцать грн 00 коп"},
        {kRu, 21, "двадцать одна грн 00 коп"},
        {kRu, 101, "сто одна грн 00 коп"},
        {kRu, 1000, "одна тысяча грн 00 коп"},
        {kRu, 2001, "две тысячи одна грн 00 коп"},
        {kRu, 22000, "двадцать две тысячи грн 00 коп"},
        {kRu, 999999, "девятьсот девяносто девять тысяч девятьсот девяносто девять грн 00 коп"},
        {kRu, 0.5, "ноль грн 50 коп"},
        {kRu, 1000000.01, "один миллион грн 01 коп"},
        {kRu, 1234.56, "одна тысяча двести тридцать четыре грн 56 коп"},
        {kRu, 0.05, "ноль грн 05 коп"},
        {kRu, 0, "ноль грн 00 коп"},
        {kRu, 7.05, "семь грн 05 коп"},
        {kRu, 7.5, "семь грн 50 коп"},
        {kRu, -5.25, "минус пять грн 25 коп"},
        {kRu, 2.999, "три грн 00 коп"},
        {kUa, 2, "дві грн 00 коп"},
        {kUa, 5, "п'ять грн 00 коп"},
        {kUa, 11, "одинадцять грн 00 коп"},
        {kUa, 1000, "одна тисяча грн 00 коп"},
        {kUa, 2001, "дві тисячі одна грн 00 коп"},
        {kUa, 3000000, "три мільйони грн 00 коп"},
        {kUa, 1234.56, "одна тисяча двісті тридцять чотири грн 56 коп"},
        {kUa, 1011.11, "одна тисяча одинадцять грн 11 коп"},
    };
    for (const SumCase& c : cases) {
        Valuta::setValuta(QStringLiteral("грн"), QStringLiteral("коп"), 0, c.language);
        EXPECT_EQ(Valuta::sumToText(c.amount, 0), QString::fromUtf8(c.text)) << c.amount;
    }
}

TEST_F(ValutaTest, SplitAmountGivesWholeUnitsAndHundredths) {
    // The hundredths are never negative, so the whole part of a negative amount is rounded down:
    // -0.25 gives -1 and 75, and -1 + 0.75 is -0.25 again. sumToText() differs here, writing the
    // minus and then the amount without its sign.
    const struct {
        double amount;
        qint32 whole;
        qint32 hundredths;
    } cases[] = {{7.05, 7, 5}, {7.5, 7, 50}, {7.999, 8, 0}, {0, 0, 0}, {1234.56, 1234, 56}, {-0.25, -1, 75}};
    for (const auto& c : cases) {
        const auto [whole, hundredths] = Valuta::splitAmount(c.amount);
        EXPECT_EQ(whole, c.whole) << c.amount;
        EXPECT_EQ(hundredths, c.hundredths) << c.amount;
    }
}

TEST_F(ValutaTest, SplitAmountRefusesWhatThirtyTwoBitsCannotHold) {
    // The limits hold for the rounded amount: 2147483647.999 becomes 2147483648 and is refused
    // although its whole part would fit. -2147483648.5 would need -2147483649 as its whole part.
    // NaN compares false with both limits, so a check for too small or too large would not catch
    // it.
    const struct {
        const char* name;
        double amount;
        std::optional<std::pair<qint32, qint32>> parts;  // none: refused
    } cases[] = {
        {.name = "the largest that fits", .amount = 2147483647.25, .parts = std::pair{2147483647, 25}},
        {.name = "the smallest that fits", .amount = -2147483648.0, .parts = std::pair{-2147483648, 0}},
        {.name = "rounded up past the largest", .amount = 2147483647.999},
        {.name = "one past the largest", .amount = 2147483648.0},
        {.name = "below the smallest", .amount = -2147483648.5},
        {.name = "far beyond", .amount = 1e300},
        {.name = "not a number", .amount = std::numeric_limits<double>::quiet_NaN()},
        {.name = "infinity", .amount = std::numeric_limits<double>::infinity()},
        {.name = "minus infinity", .amount = -std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.parts) {
            EXPECT_EQ(Valuta::splitAmount(c.amount), *c.parts);
        } else {
            // The message shows the amount as QString::number() writes it, so the expected text is
            // built the same way, for NaN and infinity too.
            EXPECT_EQ(tolvtest::errorText([&] { Valuta::splitAmount(c.amount); }),
                      QStringLiteral("Сумма вне допустимого диапазона: ") + QString::number(c.amount));
        }
    }
}

TEST_F(ValutaTest, ApplyMoneyFormatShowsTheCurrencyName) {
    QLabel label;
    Valuta::applyMoneyFormat(&label, QStringLiteral("Сумма"));
    EXPECT_EQ(label.text, QStringLiteral("Сумма, грн."));

    CurrencyEditStandIn edit;
    edit.text = QStringLiteral("12.50");
    Valuta::applyMoneyFormat(&edit, QStringLiteral("Сумма"));
    // The format has a positive and a negative half, parted by a semicolon. The full stop after
    // the name is quoted so that it is printed as text and not read as a decimal point.
    EXPECT_EQ(edit.displayFormat, QStringLiteral(",0.00 грн'.';-,0.00 грн'.'"));
    EXPECT_EQ(edit.text, QStringLiteral("12.50"));

    QObject other;
    other.setObjectName(QStringLiteral("other"));
    Valuta::applyMoneyFormat(&other, QStringLiteral("Сумма"));
    EXPECT_EQ(other.objectName(), QStringLiteral("other"));
    // QObject::setProperty() with an undeclared name quietly adds a dynamic property, so this list
    // would show a call made without first checking what the object has.
    EXPECT_TRUE(other.dynamicPropertyNames().isEmpty());
}

}  // namespace

#include "ValutaTest.moc"
