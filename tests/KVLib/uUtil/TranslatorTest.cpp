#include <gtest/gtest.h>

#include "kv_Translator.h"

namespace {

TEST(TranslatorTest, StoredTextsAndDefaults) {
    KVLibTranslator& t = KVLibTranslator::instance();
    EXPECT_EQ(&t, &KVLibTranslator::instance());

    const QString key = QStringLiteral("u_Test.Unit.method.Exception");
    EXPECT_EQ(t.translate(key, QStringLiteral("По умолчанию")), QStringLiteral("По умолчанию"));

    t.set(key, QStringLiteral("Перший текст"));
    t.set(key, QStringLiteral("Другий текст"));
    EXPECT_EQ(t.translate(key, QStringLiteral("По умолчанию")), QStringLiteral("Другий текст"));

    // Keys compare exactly: another letter case is another key.
    EXPECT_EQ(t.translate(QStringLiteral("u_test.Unit.method.Exception"), QStringLiteral("def")),
              QStringLiteral("def"));

    t.set(QStringLiteral("u_Test.Unit.method.Empty"), QString());
    EXPECT_EQ(t.translate(QStringLiteral("u_Test.Unit.method.Empty"), QStringLiteral("def")), QString());

    // A change of language overwrites the keys it sets and leaves the others alone.
    t.set(key, QStringLiteral("Второй текст"));
    EXPECT_EQ(t.translate(key, QString()), QStringLiteral("Второй текст"));
    EXPECT_EQ(t.translate(QStringLiteral("u_Test.Never.set"), QStringLiteral("Русский")),
              QStringLiteral("Русский"));
}

}  // namespace

namespace {

const kvtr::Text kTableTexts[] = {
    {"u_TestTable.Unit.first", u"Первый", u"Перший"},
    {"u_TestTable.Unit.second", u"Второй", u"Другий"},
};
// Made before any code runs, as a unit's table is.
constinit const kvtr::Texts kTable{kTableTexts, "u_TestTable.Unit."};

// A table answers its keys by id: the Russian text until the translator holds the key, then the
// translator's text; an id it lacks answers itself. in() gives every key in either language.
TEST(TranslatorTest, ATableAnswersItsKeysById) {
    EXPECT_EQ(kTable("first"), QStringLiteral("Первый"));
    EXPECT_EQ(kTable("missing"), QStringLiteral("missing"));
    struct Case {
        const char* name;
        int language;
        std::vector<std::pair<QString, QString>> texts;
    };
    const Case cases[] = {
        {.name = "Russian",
         .language = 1,
         .texts = {{"u_TestTable.Unit.first", "Первый"}, {"u_TestTable.Unit.second", "Второй"}}},
        {.name = "Ukrainian",
         .language = 2,
         .texts = {{"u_TestTable.Unit.first", "Перший"}, {"u_TestTable.Unit.second", "Другий"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto texts = kTable.in(c.language);
        EXPECT_EQ(texts, c.texts);
        for (const auto& [key, text] : texts) KVLibTranslator::instance().set(key, text);
        EXPECT_EQ(kTable("second"), c.texts[1].second);
    }
    EXPECT_EQ(kTable.table().size(), 2u);
    EXPECT_STREQ(kTable.prefix(), "u_TestTable.Unit.");
}

}  // namespace
