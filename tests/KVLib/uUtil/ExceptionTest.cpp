/*
 * Checks how utl::KVException builds its message from a section, a code and an extra text looked
 * up in kvlib.msg, and where it searches for that file. The fixture moves the program path into a
 * temporary directory, and its tests write their own Windows-1251 message files there. The place
 * once found is state shared by the whole process, so forgetMsgFile() must run before a test can
 * expect a new search. The last test works without the fixture and examines the message file
 * beside the test executable.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "kv_Exception.h"
#include "kv_Translator.h"
#include "platform/os/Program.h"

namespace {

// In the file itself a line break is a backslash followed by n. There is no escape for the
// backslash: of two backslashes and an n, the first stays and the second joins the n as a line
// break. Code 3 is present with no text while code 4 is absent, because the two give different
// messages.
const char* const kMessages =
    "[TFDSWrapperBook]\n"
    "1=Первая строка\\nвторая строка\n"
    "[DbArchiver]\n"
    "1=Файл не найден.\n"
    "2=Двойной \\\\n слеш\n"
    "3=\n"
    "0=Нулевой код\n"
    "-5=Отрицательный код\n";

// Missing folders are created, so a test can name a nested place directly. The file closes when
// the function returns, so its content is on disk before the next lookup. A failed ASSERT_TRUE
// leaves only this helper, not the test calling it.
void writeCp1251(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringEncoder("windows-1251").encode(text));
}

// Builds a new exception on each call, so a change of file, remembered place or language made
// between two calls can show in the text.
QString textOf(const QString& section, int code, const QString& extra = QString()) {
    return utl::KVException(section, code, extra).message();
}

class KVExceptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the folder of this path matters to the search; the program file itself is never
        // created.
        os::setProgramFile(bin() + QStringLiteral("/Tolvanix"));
        utl::KVException::forgetMsgFile();
    }
    // The temporary directory is deleted with the fixture after this, so neither the program path
    // nor the remembered place may still point into it.
    void TearDown() override {
        os::setProgramFile(QString());
        utl::KVException::forgetMsgFile();
    }
    // Two levels deep, so that <bin>/../.. is still inside the temporary directory.
    QString bin() const { return dir_.filePath(QStringLiteral("a/bin")); }
    QString besideProgram() const { return bin() + QStringLiteral("/kvlib.msg"); }

    QTemporaryDir dir_;
};

TEST_F(KVExceptionTest, MessagesComeFromTheFile) {
    writeCp1251(besideProgram(), QString::fromUtf8(kMessages));
    const QString trailer =
        utl::placeTrailer(QStringLiteral("TBookForm::setMode"), QStringLiteral("Book"), 354);
    EXPECT_EQ(trailer, QStringLiteral("\n\nFunc: TBookForm::setMode()\nLine: Book:354\n\n"));
    struct Case {
        const char* section;
        int code;
        QString extra;
        const char* expected;
    };
    // The extra text is appended with no separator, which is why the trailer brings its own line
    // breaks. Section names match in any letter case. An absent code or section gives the "Cant't
    // read" text, still followed by the extra, while a present but empty code gives the extra
    // alone.
    const std::vector<Case> cases = {
        {"TFDSWrapperBook", 1, QString(), "Первая строка\nвторая строка"},
        {"TFDSWrapperBook", 1, trailer,
         "Первая строка\nвторая строка\n\nFunc: TBookForm::setMode()\nLine: Book:354\n\n"},
        {"tfdswrapperbook", 1, QString(), "Первая строка\nвторая строка"},
        {"DbArchiver", 2, QString(), "Двойной \\\n слеш"},  // backslash, backslash, n
        {"DbArchiver", 4, QStringLiteral("\n/db/x.fdb"), "Cant't read DbArchiver.4 message\n/db/x.fdb"},
        {"DbArchiver", 3, QStringLiteral("extra alone"), "extra alone"},  // present but empty
        {"DbArchiver", 0, QString(), "Нулевой код"},
        {"DbArchiver", -5, QString(), "Отрицательный код"},
        {"Zipper", 2, QString(), "Cant't read Zipper.2 message"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(QString::fromUtf8(c.section), c.code, c.extra), QString::fromUtf8(c.expected))
            << c.section << "." << c.code;

    const utl::KVException e(QStringLiteral("DbArchiver"), -5, QStringLiteral("!"));
    EXPECT_EQ(e.section(), QStringLiteral("DbArchiver"));
    EXPECT_EQ(e.code(), QStringLiteral("-5"));
    EXPECT_EQ(e.extra(), QStringLiteral("!"));
    EXPECT_EQ(e.msgFileName(), besideProgram());
}

TEST_F(KVExceptionTest, ThrownAndCaughtByValue) {
    writeCp1251(besideProgram(), QString::fromUtf8(kMessages));
    try {
        throw utl::KVException(QStringLiteral("DbArchiver"), 1, QStringLiteral(" x"));
    } catch (const utl::KVException& caught) {
        const utl::KVException e = caught;  // handlers keep copies
        EXPECT_EQ(e.message(), QStringLiteral("Файл не найден. x"));
        EXPECT_EQ(e.section(), QStringLiteral("DbArchiver"));
        EXPECT_EQ(e.code(), QStringLiteral("1"));
        EXPECT_EQ(e.extra(), QStringLiteral(" x"));
        // what() carries the whole message, extra included, as UTF-8.
        EXPECT_STREQ(e.what(), "Файл не найден. x");
    }
    // The message file has to exist here: without it the constructor would throw a plain
    // core::Exception, and this check would pass without showing that KVException derives from it.
    EXPECT_THROW(throw utl::KVException(QStringLiteral("DbArchiver"), 1), core::Exception);
}

TEST_F(KVExceptionTest, MissingFileRaisesAPlainException) {
    try {
        utl::KVException e(QStringLiteral("DbArchiver"), 1);
        FAIL() << "built without a message file";
    } catch (const utl::KVException&) {
        FAIL() << "the library exception itself came through";
    } catch (const core::Exception& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("Can't find KVLib messages file 'kvlib.msg' - put this file into program dir"));
    }
    // The failed search remembered nothing: once the file is there, it is found.
    writeCp1251(besideProgram(), QString::fromUtf8(kMessages));
    EXPECT_EQ(textOf(QStringLiteral("DbArchiver"), 1), QStringLiteral("Файл не найден."));
}

TEST_F(KVExceptionTest, TheFoundPlaceIsRememberedForGood) {
    writeCp1251(besideProgram(), QString::fromUtf8(kMessages));
    EXPECT_EQ(textOf(QStringLiteral("DbArchiver"), 1), QStringLiteral("Файл не найден."));
    ASSERT_TRUE(QFile::remove(besideProgram()));
    // A copy in the development tree is not looked for again; the remembered file reads as empty.
    writeCp1251(dir_.filePath(QStringLiteral("Source/AppRequired/kvlib.msg")), QString::fromUtf8(kMessages));
    // A second search would have found the development copy and returned its full text, so the
    // fallback text proves that none took place. A remembered file that has gone raises no
    // exception.
    EXPECT_EQ(textOf(QStringLiteral("DbArchiver"), 1), QStringLiteral("Cant't read DbArchiver.1 message"));
}

TEST_F(KVExceptionTest, DevelopmentTreePlacesInOrder) {
    const std::vector<QString> places = {
        QStringLiteral("a/Source/Components/KVLib/Source/AppRequired/kvlib.msg"),  // <bin>/../Source/...
        QStringLiteral("Source/AppRequired/kvlib.msg"),                            // <bin>/../../Source/...
    };
    // Each file holds its own relative path as the text of code 1, so the message tells which file
    // was read.
    for (const QString& place : places)
        writeCp1251(dir_.filePath(place), QStringLiteral("[S]\n1=") + place + u'\n');
    EXPECT_EQ(textOf(QStringLiteral("S"), 1), places[0]);

    utl::KVException::forgetMsgFile();
    QFile::remove(dir_.filePath(places[0]));
    EXPECT_EQ(textOf(QStringLiteral("S"), 1), places[1]);

    // places[1] still exists at this point, so reading "beside" shows that the program's folder
    // comes before the development tree.
    utl::KVException::forgetMsgFile();
    writeCp1251(besideProgram(), QStringLiteral("[S]\n1=beside\n"));
    EXPECT_EQ(textOf(QStringLiteral("S"), 1), QStringLiteral("beside"));
}

// With a Ukrainian interface a code's Ukrainian text is read where the file has one, its Russian text
// where not; with a Russian one, the Russian text.
TEST_F(KVExceptionTest, MessagesFollowTheInterfaceLanguage) {
    writeCp1251(besideProgram(), QStringLiteral("[Zipper]\n2=Архив создан.\n2.ua=Архів створено.\n"
                                                "3=Только по-русски\\nвторая строка\n"));
    const int saved = KVLibTranslator::instance().language();
    // The translator is shared by all tests, so the guard puts the language back even when an
    // assertion leaves the test early.
    const auto restored = qScopeGuard([saved] { KVLibTranslator::instance().setLanguage(saved); });
    struct Case {
        int language;
        int code;
        QString text;
    };
    const Case cases[] = {
        {.language = 1, .code = 2, .text = QStringLiteral("Архив создан.")},
        {.language = 2, .code = 2, .text = QStringLiteral("Архів створено.")},
        {.language = 2, .code = 3, .text = QStringLiteral("Только по-русски\nвторая строка")},
        {.language = 2, .code = 4, .text = QStringLiteral("Cant't read Zipper.4 message")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.language) + " " + std::to_string(c.code));
        // The remembered place is not forgotten between rows: the language is taken into account
        // for each new exception, not fixed when the file is found. For code 2, language 1 gives
        // the Russian entry and language 2 the one under "2.ua".
        KVLibTranslator::instance().setLanguage(c.language);
        EXPECT_EQ(textOf(QStringLiteral("Zipper"), c.code, QStringLiteral("+")), c.text + u'+');
    }
}

TEST(ShippedMessageFileTest, EveryCodeTheProgramRaisesHasItsText) {
    os::setProgramFile(QString());
    utl::KVException::forgetMsgFile();
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/kvlib.msg");
    // Building any exception starts the search, so this also fixes the place used by the lookups
    // below.
    EXPECT_EQ(utl::KVException(QStringLiteral("DbArchiver"), 1).msgFileName(), beside);

    QFile copy(beside), source(QStringLiteral(KVLIB_MSG_SOURCE));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = copy.readAll();
    EXPECT_EQ(bytes, source.readAll());
    // Windows-1251 on disk: not UTF-8, and Cyrillic once decoded.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString asUtf8 = utf8.decode(bytes);
    // The decoder knows of invalid sequences only after the bytes have passed through it, so
    // decode() has to come first.
    EXPECT_TRUE(utf8.hasError());

    // Listed by hand: a code newly raised by the program is checked only once it is added here.
    const std::vector<std::pair<const char*, std::vector<int>>> raised = {
        {"TFDSWrapperBook", {1}},
        {"DbArchiver", {1, 2, 3, 4, 6}},
        {"Zipper", {2, 3, 4}},
    };
    // Each in both interface languages: a Ukrainian text of its own, without the letters only Russian
    // has.
    const int saved = KVLibTranslator::instance().language();
    const auto restored = qScopeGuard([saved] { KVLibTranslator::instance().setLanguage(saved); });
    for (const auto& [section, codes] : raised) {
        for (int code : codes) {
            KVLibTranslator::instance().setLanguage(1);
            const QString text = textOf(QString::fromLatin1(section), code);
            // An entry without text gives an empty message and a missing entry gives the fallback,
            // so each needs its own check.
            EXPECT_FALSE(text.trimmed().isEmpty()) << section << "." << code;
            EXPECT_FALSE(text.startsWith(QStringLiteral("Cant't read"))) << section << "." << code;
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("[А-Яа-я]"))))
                << section << "." << code;
            KVLibTranslator::instance().setLanguage(2);
            const QString ukrainian = textOf(QString::fromLatin1(section), code);
            // A code without a Ukrainian entry falls back to its Russian text, so equal texts
            // would mean that the entry is missing.
            EXPECT_NE(ukrainian, text) << section << "." << code;
            EXPECT_FALSE(ukrainian.contains(QRegularExpression(QStringLiteral("[ЫыЭэЪъЁё]"))))
                << section << "." << code;
            // Code 2 of the archiver is followed directly by the folder path: its text ends with a line
            // break.
            if (QLatin1String(section) == QLatin1String("DbArchiver") && code == 2) {
                EXPECT_TRUE(text.endsWith(u'\n'));
                EXPECT_TRUE(ukrainian.endsWith(u'\n'));
            }
        }
    }
    utl::KVException::forgetMsgFile();
}

}  // namespace
