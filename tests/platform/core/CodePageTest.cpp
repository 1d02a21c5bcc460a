// The two code pages, byte by byte, and what becomes of the characters a page lacks.
#include <gtest/gtest.h>

#include "platform/core/CodePage.h"

namespace {

TEST(CodePageTest, TextsBecomeTheBytesOfEachPage) {
    const struct {
        const char* name;
        QString text;
        QByteArray oem, ansi;
        QString fromOem;  // what the OEM bytes read back as
    } cases[] = {
        {.name = "a Ukrainian name",
         .text = QStringLiteral("Іванов"),
         .oem = QByteArray::fromHex("49A2A0ADAEA2"),
         .ansi = QByteArray::fromHex("B2E2E0EDEEE2"),
         .fromOem = QStringLiteral("Iванов")},
        {.name = "the letters the DOS page lacks",
         .text = QStringLiteral("іҐґ"),
         .oem = QByteArray::fromHex("6983A3"),
         .ansi = QByteArray::fromHex("B3A5B4"),
         .fromOem = QStringLiteral("iГг")},
        {.name = "the Ukrainian letters it has",
         .text = QStringLiteral("ЇїЄє"),
         .oem = QByteArray::fromHex("F4F5F2F3"),
         .ansi = QByteArray::fromHex("AFBFAABA"),
         .fromOem = QStringLiteral("ЇїЄє")},
        {.name = "the euro sign",
         .text = QStringLiteral("€1"),
         .oem = "?1",
         .ansi = QByteArray::fromHex("8831"),
         .fromOem = "?1"},
        {.name = "signs of the DOS page only",
         .text = QStringLiteral("¤■"),
         .oem = QByteArray::fromHex("FDFE"),
         .ansi = QByteArray::fromHex("A43F"),
         .fromOem = QStringLiteral("¤■")},
        {.name = "a character of neither page",
         .text = QStringLiteral("中x"),
         .oem = "?x",
         .ansi = "?x",
         .fromOem = QStringLiteral("?x")},
        {.name = "a character outside the basic plane, one byte per unit",
         .text = QString::fromUtf8("\xF0\x9F\x98\x80"),
         .oem = "??",
         .ansi = "??",
         .fromOem = QStringLiteral("??")},
        {.name = "ASCII",
         .text = QStringLiteral("A-17 \t~"),
         .oem = "A-17 \t~",
         .ansi = "A-17 \t~",
         .fromOem = "A-17 \t~"},
        {.name = "nothing", .text = QString(), .oem = "", .ansi = "", .fromOem = QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::toOem(c.text), c.oem);
        EXPECT_EQ(core::toAnsi(c.text), c.ansi);
        EXPECT_EQ(core::fromOem(c.oem), c.fromOem);
        EXPECT_EQ(core::toOem(c.text).size(), c.text.size());
    }
    EXPECT_EQ(core::fromAnsi(QByteArray::fromHex("B2E2E0EDEEE28831")), QStringLiteral("Іванов€1"));
}

// Every byte of either page stands for one character and comes back as itself.
TEST(CodePageTest, EveryDefinedByteComesBack) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const QByteArray byte(1, char(b));
        EXPECT_EQ(core::fromOem(byte).size(), 1);
        EXPECT_EQ(core::toOem(core::fromOem(byte)), byte);
        const QString ansi = core::fromAnsi(byte);
        ASSERT_EQ(ansi.size(), 1);
        // cp1251 leaves 0x98 undefined.
        if (ansi[0] != QChar(0xFFFD)) {
            EXPECT_EQ(core::toAnsi(ansi), byte);
        }
    }
}

}  // namespace
