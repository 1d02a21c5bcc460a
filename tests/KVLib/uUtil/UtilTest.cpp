/*
 * Runs the helpers of StlUtl, DateUtl, StrUtl and FileUtils, mostly through tables of inputs set
 * against the expected text. The text and date tests are plain calls whose one outside input is
 * the clock. The FileUtils tests put recorders in place of the desktop's opener, the dialogs, the
 * starting of programs and the power-off, call the helper, and then read what was recorded. Those
 * recorders live in local objects, so they must be made before the call under test and last for
 * their scope. Some tests also need a POSIX shell and a writable folder.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "kv_DateUtl.h"
#include "kv_FileUtils.h"
#include "kv_StlUtl.h"
#include "kv_StrUtl.h"
#include "platform/core/Exception.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/Program.h"
#include "platform/os/Shell.h"
#include "tests/platform/os/TestSupport.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/StartRecorder.h"

namespace {

using core::DateTime;
namespace StlUtl = utl::StlUtl;
namespace DateUtl = utl::DateUtl;
namespace StrUtl = utl::StrUtl;

TEST(StlUtlTest, Join) {
    EXPECT_EQ(StlUtl::join(std::vector<int>{3, -1, 20}, QStringLiteral(",")), QStringLiteral("3,-1,20"));
    // With no items there is nothing to put a separator between, so the result is empty and not a
    // lone comma. One item, as in the next case, gets no separator either.
    EXPECT_EQ(StlUtl::join(std::vector<int>{}, QStringLiteral(",")), QString());
    EXPECT_EQ(StlUtl::join(std::vector<qint64>{7}, QStringLiteral(", ")), QStringLiteral("7"));
    // A std::set iterates in ascending order, so 20, 3, -1 comes out as -1, 3, 20: ordered as
    // numbers, not as texts and not as inserted.
    EXPECT_EQ(StlUtl::join(std::set<int>{20, 3, -1}, QStringLiteral(", ")), QStringLiteral("-1, 3, 20"));
    EXPECT_EQ(StlUtl::join(std::set<int>{}, QStringLiteral(",")), QString());

    const std::set<QString> texts{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("O'Brien")};
    // The third argument asks for apostrophes around the items. The separator goes between the
    // quoted items, and the set has already put A before B.
    EXPECT_EQ(
        StlUtl::join(std::set<QString>{QStringLiteral("B"), QStringLiteral("A")}, QStringLiteral(","), true),
        QStringLiteral("'A','B'"));
    EXPECT_EQ(StlUtl::join(texts, QStringLiteral(","), true), QStringLiteral("'A','B','O'Brien'"));
    EXPECT_EQ(StlUtl::join(texts, QStringLiteral("|"), false), QStringLiteral("A|B|O'Brien"));
}

TEST(StlUtlTest, Split) {
    struct Case {
        const char* text;
        // Empty: the comma handed to split() separates. Otherwise each character in it does, so
        // ";, " cuts at a semicolon, a comma and a blank alike.
        const char* separatorSet;
        QStringList expected;
    };
    // A separator closes an item, so empty items at the start and in the middle are kept, while
    // nothing is added after a closing separator: "a,,b" gives a, empty, b, but "a,b," gives a and
    // b. By the same rule "," gives one empty item and an empty text gives none.
    const std::vector<Case> cases = {
        {"a,,b", "", {"a", "", "b"}},
        {"a,b,", "", {"a", "b"}},
        {",a", "", {"", "a"}},
        {"", "", {}},
        {",", "", {""}},
        {"a;b,c d", ";, ", {"a", "b", "c", "d"}},  // the set replaces the separator
        {"a;b", ";", {"a", "b"}},
    };
    for (const Case& c : cases) {
        // The list starts with a stale item, so a split() that added to the list instead of
        // replacing its contents would fail here, even for the empty text.
        QStringList list{QStringLiteral("left over")};
        StlUtl::split(QString::fromUtf8(c.text), list, u',', QString::fromUtf8(c.separatorSet));
        EXPECT_EQ(list, c.expected) << c.text;
    }
    // Blanks are taken off the right end of an item and nowhere else: "  NAME  " keeps its two
    // leading blanks. The tab in "SUM\t " stays because the trimming stops at the first character
    // that is not a blank.
    EXPECT_EQ(StlUtl::splitTrimRight(QStringLiteral("ID ,  NAME  ,,SUM\t "), u','),
              (QStringList{"ID", "  NAME", "", "SUM\t"}));
}

TEST(StlUtlTest, ReplaceAll) {
    struct Case {
        const char* text;
        const char* search;
        const char* replacement;
        const char* expected;
    };
    // Two rows show the repeated search. "aab" turns into "ab" when its last two characters become
    // "b", and that "ab" turns into "b"; "xaaay" goes through "xaay" to "xay". The last row cannot
    // work that way, since turning "a" into "aa" would keep producing matches, so there two
    // letters give four. An empty search text leaves the input as it is.
    const std::vector<Case> cases = {
        {"one\\ntwo\\nthree", "\\n", "\n", "one\ntwo\nthree"},
        {"\\\\n", "\\n", "\n", "\\\n"},  // backslash, backslash, n
        {"aab", "ab", "b", "b"},         // each search starts over, so "ab" formed again is replaced too
        {"xaaay", "aa", "a", "xay"},
        {"nothing", "zz", "y", "nothing"},
        {"abc", "", "x", "abc"},
        {"aa", "a", "aa", "aaaa"},  // a replacement holding the search text is made once, not for ever
    };
    for (const Case& c : cases)
        EXPECT_EQ(StlUtl::replaceAll(QString::fromUtf8(c.text), QString::fromUtf8(c.search),
                                     QString::fromUtf8(c.replacement)),
                  QString::fromUtf8(c.expected))
            << c.text;
}

TEST(DateUtlTest, MonthNames) {
    // The columns are Russian nominative, Russian genitive, Ukrainian nominative and Ukrainian
    // genitive. The loop below picks them by index, so their order matters.
    const std::vector<std::array<const char*, 4>> names = {
        {"январь", "января", "січень", "січня"},
        {"февраль", "февраля", "лютий", "лютого"},
        {"март", "марта", "березень", "березня"},
        {"апрель", "апреля", "квітень", "квітня"},
        {"май", "мая", "травень", "травня"},
        {"июнь", "июня", "червень", "червня"},
        {"июль", "июля", "липень", "липня"},
        {"август", "августа", "серпень", "серпня"},
        {"сентябрь", "сентября", "вересень", "вересня"},
        {"октябрь", "октября", "жовтень", "жовтня"},
        {"ноябрь", "ноября", "листопад", "листопада"},
        {"декабрь", "декабря", "грудень", "грудня"},
    };
    for (int m = 1; m <= 12; ++m) {
        // Months count from 1 and the table from 0: month 5 reads row 4, "май".
        const auto& n = names[m - 1];
        EXPECT_EQ(DateUtl::monthNameRu(m, false), QString::fromUtf8(n[0])) << m;
        EXPECT_EQ(DateUtl::monthNameRu(m, true), QString::fromUtf8(n[1])) << m;
        EXPECT_EQ(DateUtl::monthNameUk(m, false), QString::fromUtf8(n[2])) << m;
        EXPECT_EQ(DateUtl::monthNameUk(m, true), QString::fromUtf8(n[3])) << m;
    }
    // The neighbours of the range 1 to 12 and a negative month give an empty string in both
    // languages and both cases, so a caller gets no exception to handle.
    for (int m : {0, 13, -1})
        for (bool genitive : {false, true}) {
            EXPECT_EQ(DateUtl::monthNameRu(m, genitive), QString());
            EXPECT_EQ(DateUtl::monthNameUk(m, genitive), QString());
        }
}

TEST(DateUtlTest, DatesInWordsAndStamps) {
    // The day is padded to two digits and the month stands in the genitive. In the second case
    // 23:59 is neither printed nor rounded up into the next day.
    EXPECT_EQ(DateUtl::dateToText(DateTime::encode(2009, 1, 5)), QStringLiteral("05 января 2009"));
    EXPECT_EQ(DateUtl::dateToText(DateTime::encode(2021, 12, 31, 23, 59)), QStringLiteral("31 декабря 2021"));

    const DateUtl::DateStr s = DateUtl::dateToDateStr(DateTime::encode(2009, 5, 25, 14, 3, 7));
    EXPECT_EQ(s.day, QStringLiteral("25"));
    EXPECT_EQ(s.month, QStringLiteral("05"));
    // The genitive again, so that the name can stand after the day number, as it does in the text
    // field.
    EXPECT_EQ(s.monthName, QStringLiteral("мая"));
    EXPECT_EQ(s.year2, QStringLiteral("09"));
    EXPECT_EQ(s.year4, QStringLiteral("2009"));
    EXPECT_EQ(s.text, QStringLiteral("25 мая 2009"));

    // The second argument is the number of digits. Two digits keep the leading zero, 2009 giving
    // 09, and 0 gives the whole year just as 4 does.
    EXPECT_EQ(DateUtl::yearStr(2009, 2), QStringLiteral("09"));
    EXPECT_EQ(DateUtl::yearStr(2009, 4), QStringLiteral("2009"));
    EXPECT_EQ(DateUtl::yearStr(1999, 0), QStringLiteral("1999"));

    const DateTime moment = DateTime::encode(2009, 5, 25, 14, 3, 7);
    // The flag adds the time. Hyphens stand where a clock time has colons, which keeps the stamp
    // usable inside a file name, as datedFileName() needs it below.
    EXPECT_EQ(DateUtl::dateTimeStamp(moment, true), QStringLiteral("2009-05-25_14-03-07"));
    EXPECT_EQ(DateUtl::dateTimeStamp(moment, false), QStringLiteral("2009-05-25"));
    // A date without a time still gets the time part when it is asked for, written as midnight.
    EXPECT_EQ(DateUtl::dateTimeStamp(DateTime::encode(2009, 1, 2), true),
              QStringLiteral("2009-01-02_00-00-00"));
    // Zero means now; around midnight the day may turn between the two readings.
    const QString today = DateUtl::dateTimeStamp(DateTime(), false);
    EXPECT_TRUE(today == QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) ||
                today == QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")))
        << today.toStdString();
    // Ten characters of date, an underscore and eight of time make 19. The length is checked
    // because the exact second cannot be foreseen.
    EXPECT_EQ(DateUtl::dateTimeStamp(DateTime(), true).size(), 19);
}

TEST(DateUtlTest, IntervalIncludesBothEnds) {
    const DateUtl::DateInterval empty;
    EXPECT_EQ(empty.begin, DateTime());
    EXPECT_EQ(empty.end, DateTime());
    // Both ends are midnights. May 31 at 00:00:00 lies inside and one second later lies outside,
    // so an interval meant to cover that whole day needs an end later in the day.
    const DateUtl::DateInterval may(DateTime::encode(2009, 5, 1), DateTime::encode(2009, 5, 31));
    EXPECT_TRUE(may.contains(DateTime::encode(2009, 5, 1)));
    EXPECT_TRUE(may.contains(DateTime::encode(2009, 5, 31)));
    EXPECT_TRUE(may.contains(DateTime::encode(2009, 5, 15, 12)));
    EXPECT_FALSE(may.contains(DateTime::encode(2009, 4, 30)));
    EXPECT_FALSE(may.contains(DateTime::encode(2009, 5, 31, 0, 0, 1)));  // the end is a moment, not a day
}

TEST(StrUtlTest, NamesAndNumbers) {
    struct ZeroCase {
        int number, width;
        const char* expected;
    };
    // Zeros go in front of the finished number, its minus sign included, so -5 at width 3 gives
    // "0-5". A number already as long as the width is not cut, 1234 at width 2 staying whole, and
    // a width of 0 or less adds nothing.
    const std::vector<ZeroCase> zeros = {
        {5, 3, "005"}, {1234, 2, "1234"}, {-5, 3, "0-5"}, {0, 1, "0"}, {7, 0, "7"}, {42, -1, "42"},
    };
    for (const ZeroCase& c : zeros)
        EXPECT_EQ(StrUtl::intToStrZero(c.number, c.width), QString::fromUtf8(c.expected)) << c.number;

    // The initials follow one blank and have no blank between them. A missing first name drops out
    // together with its dot, as the next case shows.
    EXPECT_EQ(StrUtl::surnameInitials(QStringLiteral("Шевченко"), QStringLiteral("Тарас"),
                                      QStringLiteral("Григорьевич")),
              QStringLiteral("Шевченко Т.Г."));
    EXPECT_EQ(StrUtl::surnameInitials(QStringLiteral("Іваненко"), QString(), QStringLiteral("Петрович")),
              QStringLiteral("Іваненко П."));
    // With both names missing, the blank after the surname stays in the result, so a caller who
    // wants the bare surname has to trim it.
    EXPECT_EQ(StrUtl::surnameInitials(QStringLiteral("Иванов"), QString(), QString()),
              QStringLiteral("Иванов "));

    // The third argument works as the last index looked at, counted from 0: the slash at index 2
    // of "12/5" is found with 2, while the backslash at index 2 of the next text is missed with 1.
    // An index beyond the end, such as 5 for a text of two characters, is accepted.
    EXPECT_TRUE(StrUtl::containsAnyChar(QStringLiteral("12/5"), QStringLiteral("/\\"), 2));
    EXPECT_FALSE(StrUtl::containsAnyChar(QStringLiteral("12\\5"), QStringLiteral("/\\"), 1));
    EXPECT_FALSE(StrUtl::containsAnyChar(QStringLiteral("12/5"), QStringLiteral("/"), 0));
    EXPECT_FALSE(StrUtl::containsAnyChar(QString(), QStringLiteral("/"), 1));
    EXPECT_TRUE(StrUtl::containsAnyChar(QStringLiteral("a/"), QStringLiteral("/"), 5));
}

TEST(FileUtilsTest, DatedFileName) {
    const DateTime moment = DateTime::encode(2009, 5, 25, 14, 3, 7);
    struct Case {
        const char* folder;
        const char* file;
        const char* expected;
    };
    // The stamp goes before the last extension, so archive.tar.gz becomes archive.tar_..., then
    // .gz, and a name without an extension gets it at the end. The folder of the source file is
    // dropped: with an empty folder argument /t/report.xls gives a bare file name, not one in /t.
    const std::vector<Case> cases = {
        {"/out", "/t/report.xls", "/out/report_2009-05-25_14-03-07.xls"},
        {"", "/t/report.xls", "report_2009-05-25_14-03-07.xls"},
        {"/backup", "ZARVEL.FDB", "/backup/ZARVEL_2009-05-25_14-03-07.FDB"},
        {"", "archive.tar.gz", "archive.tar_2009-05-25_14-03-07.gz"},
        {"", "noext", "noext_2009-05-25_14-03-07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileUtils::datedFileName(QString::fromUtf8(c.folder), QString::fromUtf8(c.file), moment),
                  QString::fromUtf8(c.expected));
    // A zero moment means now, which cannot be known beforehand, so the pattern checks the form of
    // the name alone.
    EXPECT_TRUE(FileUtils::datedFileName(QString(), QStringLiteral("r.pr"), DateTime())
                    .contains(QRegularExpression(
                        QStringLiteral("^r_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.pr$"))));
}

TEST(FileUtilsTest, EnvironmentVariables) {
    ScopedEnv env;
    // The Cyrillic value shows that the bytes of the environment are decoded as UTF-8.
    env.set("TOLV_SET", QByteArray("значение"));
    env.set("TOLV_EMPTY", QByteArray());
    // nullopt asks for a variable that is absent, unlike the empty one above. The checks below
    // expect getEnvVar() to treat the two alike.
    env.set("TOLV_UNSET", std::nullopt);
    EXPECT_EQ(FileUtils::getEnvVar(QStringLiteral("TOLV_SET"), true), QStringLiteral("значение"));
    EXPECT_EQ(FileUtils::getEnvVar(QStringLiteral("TOLV_EMPTY"), false), QString());
    EXPECT_EQ(FileUtils::getEnvVar(QStringLiteral("TOLV_UNSET"), false), QString());
    // With the flag set, an empty variable counts as undefined too, and the exception names the
    // variable. Without the flag both gave an empty string above.
    for (const char* name : {"TOLV_EMPTY", "TOLV_UNSET"})
        EXPECT_EQ(messageOf([&] { FileUtils::getEnvVar(QString::fromLatin1(name), true); }),
                  QStringLiteral("Environment variable '%1' not defined").arg(QString::fromLatin1(name)));
}

TEST(FileUtilsTest, OpeningFilesAndStartingProcesses) {
    QTemporaryDir dir;
    // One path serves two cases: it is refused while the file is missing and opened once the file
    // has been made.
    const QString missing = dir.filePath(QStringLiteral("report.xls"));
    {
        FakeDesktop desktop;
        EXPECT_EQ(messageOf([&] { FileUtils::WinExec(missing); }),
                  QStringLiteral("file not found - FileUtils::WinExec() : ") + missing);
        // The check for the file comes before the desktop is asked, so a missing file leaves
        // nothing in the recorder.
        EXPECT_TRUE(desktop.opened.isEmpty());
        // The temporary QFile makes an empty file and closes it as it is destroyed at the end of
        // the statement.
        QFile(missing).open(QIODevice::WriteOnly);
        FileUtils::WinExec(missing);
        EXPECT_EQ(desktop.opened, QStringList{missing});
    }

    // The blank in the name makes the quotes in the command matter. The file itself is the proof
    // that the shell ran.
    const QString marker = dir.filePath(QStringLiteral("viewer ran"));
    const FileUtils::ProcessInformation info =
        FileUtils::WinExecAndWait(QStringLiteral("/bin/sh -c \"touch '%1'\"").arg(marker), 1, false);
    // The process may still be running here, so the test checks its id and then waits for the
    // marker instead of expecting it at once.
    EXPECT_GT(info.processId, 0);
    EXPECT_TRUE(waitForFile(marker));

    const QString bad = QStringLiteral("\"/no/such/Orvexa\" \"/tmp/x.pr\" -d");
    const QString text = messageOf([&] { FileUtils::WinExecAndWait(bad, 1, true); });
    // The message repeats the command line as given, quotes included, then a line break and the
    // reason. That reason differs between systems, so the test fixes the part before it and checks
    // below that something follows.
    EXPECT_TRUE(text.startsWith(QStringLiteral("FileUtils::WinExecAndWait(): Can't run the process - ") +
                                bad + u'\n'))
        << text.toStdString();
    EXPECT_GT(text.size(), QStringLiteral("FileUtils::WinExecAndWait(): Can't run the process - ").size() +
                               bad.size() + 1);  // the system's reason follows
}

// A document or workbook opens in the program [Reports] DOCVIEWER names, else with the desktop's opener;
// one that cannot be opened is told with the file's full path and its folder, the file kept.
TEST(FileUtilsTest, DocumentsOpenInTheirViewerOrTellTheFileAndItsFolder) {
    struct Row {
        const char* name;
        QByteArray ini;
        bool viewerInFolder;   // a program "viewers/show" below the program's folder
        bool desktopAnswers;   // what the desktop's opener answers
        QString started;       // the program started on the file; empty: none
        bool openedByDesktop;  // the desktop's opener was given the file
        QString why;           // the reason told; empty: nothing told
    };
    // The recorder holds the full path of the started program, and sh lies in different folders on
    // different systems, so its path is looked up here.
    const QString sh = QFileInfo(QStandardPaths::findExecutable(QStringLiteral("sh"))).absoluteFilePath();
    // Members left out of a row are false or empty. The second row sets VIEWER without DOCVIEWER,
    // which must not count as a viewer for documents. In the last row a viewer is named but not
    // found: the user is told so, and the desktop's opener is not tried in its place.
    const Row rows[] = {
        {.name = "no setting: the desktop",
         .ini = "[DB]\nPATH=x.fdb\n",
         .desktopAnswers = true,
         .openedByDesktop = true},
        {.name = "no setting, no opener",
         .ini = "[Reports]\nVIEWER=sh\n",
         .openedByDesktop = true,
         .why = QStringLiteral("на компьютере нет программы")},
        {.name = "a name on the path", .ini = "[Reports]\nDOCVIEWER=sh\n", .started = sh},
        {.name = "below the program's folder",
         .ini = "[Reports]\nDOCVIEWER=viewers/show\n",
         .viewerInFolder = true,
         .started = QStringLiteral("viewers/show")},
        {.name = "a viewer not found",
         .ini = "[Reports]\nDOCVIEWER=no-such-viewer\n",
         .why = QStringLiteral("программа no-such-viewer не найдена")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const tolvtest::OwnSettingsFile settings(row.ini);
        const QDir program(os::programDir());
        if (row.viewerInFolder) {
            QDir().mkpath(program.filePath(QStringLiteral("viewers")));
            QFile viewer(program.filePath(QStringLiteral("viewers/show")));
            ASSERT_TRUE(viewer.open(QIODevice::WriteOnly));
            viewer.write("#!/bin/sh\n");
            viewer.close();
            // QFile makes files without execute permission, so it is added for the script to count
            // as a program.
            viewer.setPermissions(viewer.permissions() | QFile::ExeOwner);
        }
        const QString file = program.filePath(QStringLiteral("out/parcelDocs_10~2024.xlsx"));
        QDir().mkpath(QFileInfo(file).path());
        QFile(file).open(QIODevice::WriteOnly);
        QStringList opened;
        // Stands in for the desktop: it notes the path and answers as the row says, false meaning
        // that the file could not be opened.
        const os::OpenHandler previous = os::setOpenHandler([&](const QString& path) {
            opened << path;
            return row.desktopAnswers;
        });
        // The handler refers to locals of this pass. The guard is declared after them and so puts
        // the former handler back before they are destroyed, also when an ASSERT leaves the test
        // early.
        const auto restore = qScopeGuard([&] { os::setOpenHandler(previous); });
        ui::ScriptedDialogs boxes;
        const ui::ScopedDialogs scoped(&boxes);
        tolvtest::StartRecorder starts;
        FileUtils::WinExec(file);
        // A program found on the path is expected by its absolute path, while a relative one such
        // as viewers/show is expected below the program's folder.
        const QString started = row.started.isEmpty() || row.started.startsWith(u'/')
                                    ? row.started
                                    : program.filePath(row.started);
        EXPECT_EQ(starts.lines, started.isEmpty()
                                    ? QStringList()
                                    : QStringList{QStringLiteral("\"%1\" \"%2\"").arg(started, file)});
        EXPECT_EQ(opened, row.openedByDesktop ? QStringList{file} : QStringList());
        if (row.why.isEmpty()) {
            EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
            continue;
        }
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Warning);
        const QString text = boxes.shown[0].text;
        // The start and the end of the message are checked apart, because the sentence giving the
        // reason may go on after the words named in the row.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Файл записан:\n") + file +
                                    QStringLiteral("\nи не открыт: ") + row.why))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("\nОн лежит в папке:\n") + QFileInfo(file).path()))
            << text.toStdString();
        EXPECT_TRUE(QFileInfo::exists(file));
    }
}

// A program that failed after its start is told, however late, in a notice that waits for nobody: the
// file's full path, its folder and how the program ended.
TEST(FileUtilsTest, ALaunchFailureIsANoticeNamingTheFileAndItsFolder) {
    QTemporaryDir dir;
    // Neither the file nor the docs folder is created: the notice is built from the path alone.
    const QString file = dir.filePath(QStringLiteral("docs/Акт 5.rtf"));
    struct Row {
        os::LaunchFailure failure;
        QString why;
    };
    // A failure holds the program, its arguments, the exit code and a flag. The file is found
    // among the arguments even with an option before it. For xdg-open with code 3 the notice says
    // that no program opens such files; another program is named with its code. With the flag set
    // a dash takes the place of the code, so the stored 0 is not shown.
    const Row rows[] = {
        {{QStringLiteral("/usr/bin/xdg-open"), {file}, 3, false},
         QStringLiteral("на компьютере нет программы, которая открывает такие файлы")},
        {{QStringLiteral("/opt/viewer"), {QStringLiteral("-x"), file}, 4, false},
         QStringLiteral("программа /opt/viewer завершилась с ошибкой (код 4)")},
        {{QStringLiteral("/opt/viewer"), {file}, 0, true},
         QStringLiteral("программа /opt/viewer завершилась с ошибкой (код -)")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why.toStdString());
        ui::ScriptedDialogs boxes;
        const ui::ScopedDialogs scoped(&boxes);
        FileUtils::reportLaunchFailure(row.failure);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Warning);
        EXPECT_EQ(boxes.shown[0].buttons, ui::Button::Ok);
        EXPECT_EQ(boxes.shown[0].text,
                  QStringLiteral("Файл записан:\n%1\nи не открыт: %2.\nОн лежит в папке:\n%3")
                      .arg(file, row.why, dir.filePath(QStringLiteral("docs"))));
    }
}

TEST(FileUtilsTest, ShutdownAndHost) {
    {
        // The two flags differ, so passing them on in the wrong order would be noticed.
        FakePowerOff power(true);
        EXPECT_TRUE(FileUtils::shutdownComputer(false, true));
        EXPECT_EQ(power.requests, (std::vector<std::pair<bool, bool>>{{false, true}}));
    }
    {
        // Flags and answer are both turned round, which shows that the result comes from the
        // power-off request and not from the flags.
        FakePowerOff power(false);
        EXPECT_FALSE(FileUtils::shutdownComputer(true, false));
        EXPECT_EQ(power.requests, (std::vector<std::pair<bool, bool>>{{true, false}}));
    }

    EXPECT_EQ(FileUtils::hostName(), QSysInfo::machineHostName().toUpper());
    // The address depends on the machine and its network, so the test asks no more than that there
    // is one.
    EXPECT_FALSE(FileUtils::hostAddress().isEmpty());
}

}  // namespace
