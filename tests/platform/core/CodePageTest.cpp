// The two code pages, byte by byte, and what becomes of the characters a page lacks.
#include <gtest/gtest.h>

#include <QStringDecoder>
#include <map>
#include <vector>

#include "platform/core/CodePage.h"

namespace {

// Each text is encoded to both pages and its OEM bytes are read back. The way back is not always
// the same text: the DOS page has no "І", so it is written as Latin "I" (byte 49) and returns as
// that.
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
        // One byte per UTF-16 unit, not per character: the emoji is a surrogate pair and gives two
        // question marks.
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
        // Holds for all 256 bytes of the DOS page, so no two of them may decode to the same
        // character.
        EXPECT_EQ(core::toOem(core::fromOem(byte)), byte);
        const QString ansi = core::fromAnsi(byte);
        // ASSERT rather than EXPECT, because the next check indexes the first character.
        ASSERT_EQ(ansi.size(), 1);
        // cp1251 leaves 0x98 undefined.
        if (ansi[0] != QChar(0xFFFD)) {
            EXPECT_EQ(core::toAnsi(ansi), byte);
        }
    }
}

// Every UTF-16 unit, alone and in one text, becomes the byte its page decodes as that character (the
// lowest such byte), ASCII as itself, "?" where the page has none; the DOS page writes the Ukrainian
// letters it lacks as their nearest ones. Into a buffer of the text's length the same bytes go, and
// nothing past it.
TEST(CodePageTest, EveryUnitBecomesThePagesByteOrAQuestionMark) {
    // Each page is described by Qt's decoder for it, the replacements it makes and its two
    // encoders, so the expected bytes come from Qt's table and not from the code under test.
    const struct {
        const char* name;
        const char* decoder;
        std::map<char16_t, char16_t> nearest;
        // The types of these two pointers choose between the overloads of toOem and toAnsi: one
        // returns the bytes, the other writes them to the caller's buffer.
        QByteArray (*encode)(const QString&);
        void (*encodeInto)(QStringView, char*);
    } pages[] = {
        {.name = "OEM",
         .decoder = "IBM866",
         .nearest = {{u'І', u'I'}, {u'і', u'i'}, {u'Ґ', u'Г'}, {u'ґ', u'г'}},
         .encode = &core::toOem,
         .encodeInto = &core::toOem},
        {.name = "ANSI",
         .decoder = "windows-1251",
         .nearest = {},
         .encode = &core::toAnsi,
         .encodeInto = &core::toAnsi},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        std::map<char16_t, char> byteOf;
        QStringDecoder decoder(page.decoder);
        // Runs downwards so that, if two bytes decode to the same character, the lower one is
        // written last and stays in the map.
        for (int b = 0xFF; b >= 0x80; --b) {
            const QString ch = decoder.decode(QByteArray(1, char(b)));
            // Bytes the page leaves undefined decode to U+FFFD and are left out; otherwise U+FFFD
            // would be expected to encode as such a byte instead of "?".
            if (ch.size() == 1 && ch[0] != QChar(0xFFFD)) byteOf[ch[0].unicode()] = char(b);
        }
        QString all(0x10000, Qt::Uninitialized);
        QByteArray expected(0x10000, Qt::Uninitialized);
        for (int u = 0; u < 0x10000; ++u) {
            all[u] = QChar(char16_t(u));
            const auto near = page.nearest.find(char16_t(u));
            // The replacement is made before the byte is looked up: "Ґ" becomes "Г", whose DOS
            // byte is 83.
            const char16_t target = near == page.nearest.end() ? char16_t(u) : near->second;
            const auto b = byteOf.find(target);
            // ASCII is taken as it is because the map holds only bytes from 80 up.
            expected[u] = target < 0x80 ? char(target) : b != byteOf.end() ? b->second : '?';
        }
        // Stops at the first wrong unit, so that a broken table does not report thousands of
        // failures.
        for (int u = 0; u < 0x10000; ++u) {
            if (page.encode(QString(QChar(char16_t(u)))) != QByteArray(1, expected[u])) {
                ADD_FAILURE() << "unit " << u;
                break;
            }
        }
        // In the whole text DBFF is followed by DC00, a valid surrogate pair. An encoder that took
        // the pair as one character would give a shorter result here though every single unit
        // passed above.
        EXPECT_EQ(page.encode(all), expected);
        // One extra byte on each side holds "#". The encoder starts at the second byte, so a write
        // before or past its 65536 bytes changes a guard.
        std::vector<char> buffer(0x10000 + 2, '#');
        page.encodeInto(all, buffer.data() + 1);
        EXPECT_EQ(QByteArray(buffer.data() + 1, 0x10000), expected);
        EXPECT_EQ(buffer.front(), '#');
        EXPECT_EQ(buffer.back(), '#');
        // An empty text must write nothing, not even a closing zero.
        page.encodeInto(QStringView(), buffer.data());
        EXPECT_EQ(buffer.front(), '#');
    }
}

}  // namespace
