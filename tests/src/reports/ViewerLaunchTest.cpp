/*
 * Checks how showReportInViewer turns a report into a stamped PDF in the settings' temporary
 * directory and hands that file to the viewer named by VIEWER in [Reports]. The fixture's start()
 * installs a settings file and loads a one-line template; a test then sets the variable Word, so
 * that the text of the PDF tells which preparation it came from. Tests of the command line keep a
 * StartRecorder in scope during the call and take the PDF's path from the recorded line. Tests of
 * a real process write a shell script as the viewer and wait for the files it leaves or for a
 * message box.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "dm_Reps.h"
#include "kv_FileUtils.h"
#include "kv_StampClock.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/Program.h"
#include "platform/os/Shell.h"
#include "platform/preport/Report.h"
#include "tests/platform/preport/PdfText.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/StartRecorder.h"

namespace {

using preporttest::pdfText;

using tolvtest::StartRecorder;

// A fixed moment for the stamps of file names, the system's clock restored afterwards.
class FixedStamp {
public:
    // setStampClock returns the clock it replaces, which is kept for the destructor. The moment is
    // captured by value, so the installed clock does not depend on the constructor's argument.
    explicit FixedStamp(core::DateTime at) : saved_(utl::DateUtl::setStampClock([at] { return at; })) {}
    ~FixedStamp() { utl::DateUtl::setStampClock(saved_); }

private:
    utl::DateUtl::StampClock saved_;
};

// A settings file of the test's own, a report over a one-line template, and the boxes answered.
class ViewerLaunch : public ::testing::Test {
protected:
    // Must run before a report is shown: it puts the settings in place and gives the report its
    // template. The template is closed before loading, so that its whole text is on disk.
    void start(const QByteArray& ini) {
        settings_ = std::make_unique<tolvtest::OwnSettingsFile>(ini);
        const QString path = QDir(os::programDir()).filePath(QStringLiteral("word.prt"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(R"(<report title="Слово"><variable name="Word"/>
                  <title><line><cell x="0" width="100">Слово: [Word]</cell></line></title></report>)");
        f.close();
        // The name becomes the start of the PDF's file name, and pdfs() looks for exactly this
        // prefix.
        report.setName(QStringLiteral("launch"));
        report.loadTemplate(path);
    }
    // An executable script under the program folder.
    QString script(const QString& name, const QByteArray& body) {
        // The name may hold folders, as in "viewers/show pdf", so the path to the file is made
        // first. The body comes without an interpreter line, which is added here.
        const QString path = QDir(os::programDir()).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n" + body);
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner);
        return path;
    }
    QStringList pdfs() const {
        return QDir(utl::SettingsFile::tempDir()).entryList({QStringLiteral("launch_*.pdf")}, QDir::Files);
    }
    // Takes the file from a line of exactly two quoted items: "/bin/sh" "/tmp/launch_x.pdf" gives
    // /tmp/launch_x.pdf. Any other number of items, or a quote inside a path, gives an empty
    // string.
    static QString fileOf(const QString& line) {
        const auto m = QRegularExpression(QStringLiteral("^\"[^\"]+\" \"([^\"]+)\"$")).match(line);
        return m.hasMatch() ? m.captured(1) : QString();
    }

    std::unique_ptr<tolvtest::OwnSettingsFile> settings_;
    ui::ScriptedDialogs boxes;
    // Declared after boxes, whose address it takes, and therefore destroyed before it.
    ui::ScopedDialogs scoped{&boxes};
    preport::Report report;
};

TEST_F(ViewerLaunch, SavesADatedPdfAndStartsTheViewerOfTheSettings) {
    struct Case {
        const char* name;
        QByteArray ini;
        QString viewer;  // below the program folder when relative; empty: the desktop's xdg-open
    };
    const Case cases[] = {
        {.name = "no setting: xdg-open", .ini = "[DB]\nPATH=x.fdb\n"},
        {.name = "a path below the program",
         .ini = "[Reports]\nVIEWER=viewers/show pdf\n",
         .viewer = QStringLiteral("viewers/show pdf")},
        {.name = "a program name on the path",
         .ini = "[Reports]\nVIEWER=sh\n",
         .viewer = QStringLiteral("/bin/sh")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.ini);
        // The expected program is looked up the same way for every computer: sh may be found
        // outside /bin, so a case's value starting with a slash only selects the lookup of sh. A
        // relative value makes a script there, since the viewer has to exist to be started.
        QString expected = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (c.viewer.startsWith(u'/'))
            expected = QFileInfo(QStandardPaths::findExecutable(QStringLiteral("sh"))).absoluteFilePath();
        else if (!c.viewer.isEmpty())
            expected = script(c.viewer, "exit 0\n");
        ASSERT_FALSE(expected.isEmpty()) << "xdg-open (xdg-utils) is not installed";
        StartRecorder recorder;
        report.setVariable(QStringLiteral("Word"), QStringLiteral("Привет"));
        // Fixed for the call, so that the stamp in the file name can be compared exactly: 10:15:30
        // on 2 March 2026 gives 2026-03-02_10-15-30.
        const FixedStamp at(core::DateTime::encode(2026, 3, 2, 10, 15, 30));
        EXPECT_TRUE(TolvReports::showReportInViewer(report, true));
        ASSERT_EQ(recorder.lines.size(), 1);
        const QString file = fileOf(recorder.lines[0]);
        // The file comes from this same line, so the comparison checks the program and that the
        // PDF is the only argument. A line of another shape gives an empty file and fails here.
        EXPECT_EQ(recorder.lines[0], QStringLiteral("\"%1\" \"%2\"").arg(expected, file));
        const auto name =
            QRegularExpression(
                QStringLiteral("^(.*)/launch_(\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d)\\.pdf$"))
                .match(file);
        ASSERT_TRUE(name.hasMatch()) << file.toStdString();
        EXPECT_EQ(name.captured(1), utl::SettingsFile::tempDir());
        EXPECT_EQ(name.captured(2), QStringLiteral("2026-03-02_10-15-30"));
        EXPECT_TRUE(pdfText(file).contains(QStringLiteral("Слово: Привет")));
        EXPECT_TRUE(boxes.shown.empty());
        // Dropped before the next pass: assigning in start() would otherwise build the new
        // settings file while the old one still exists.
        settings_.reset();
    }
}

TEST_F(ViewerLaunch, TwoRunsInOneSecondLeaveOneFileTheSecondWins) {
    start("[Reports]\nVIEWER=sh\n");
    StartRecorder recorder;
    // Both runs in one second, the clock fixed.
    const FixedStamp at(core::DateTime::encode(2026, 3, 2, 10, 15, 30));
    report.setVariable(QStringLiteral("Word"), QStringLiteral("первый"));
    ASSERT_TRUE(TolvReports::showReportInViewer(report, true));
    report.setVariable(QStringLiteral("Word"), QStringLiteral("второй"));
    ASSERT_TRUE(TolvReports::showReportInViewer(report, true));
    ASSERT_EQ(recorder.lines.size(), 2);
    // The stamp counts whole seconds, so equal moments give equal names and the second PDF
    // replaces the first.
    EXPECT_EQ(recorder.lines[0], recorder.lines[1]);
    EXPECT_EQ(pdfs().size(), 1);
    const QString text = pdfText(fileOf(recorder.lines[1]));
    EXPECT_TRUE(text.contains(QStringLiteral("Слово: второй")));
    EXPECT_FALSE(text.contains(QStringLiteral("первый")));
}

TEST_F(ViewerLaunch, AMissingViewerIsNamedAndTheFileKept) {
    struct Case {
        const char* name;
        QByteArray ini;
        QString command;
        // The message up to its line break; the command from the settings follows it. The
        // comparison is exact, so the space before the Ukrainian line break counts.
        QString text;
    };
    const Case cases[] = {
        {.name = "Russian, a program name",
         .ini = "[Reports]\nVIEWER=no-such-pdf-viewer\n",
         .command = QStringLiteral("no-such-pdf-viewer"),
         .text = QStringLiteral("Программа просмотра *.pr отчетов не найдена\n")},
        {.name = "Ukrainian, a path",
         .ini = "[LANG_MASTER]\ninterfeyce_lang=2\n[Reports]\nVIEWER=bin/viewer\n",
         .command = QStringLiteral("bin/viewer"),
         .text = QStringLiteral("Програма перегляду *.pr звітів не знайдена \n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.ini);
        // The boxes belong to the fixture and outlive a pass, so the previous pass's message is
        // removed before counting.
        boxes.shown.clear();
        StartRecorder recorder;
        report.setVariable(QStringLiteral("Word"), QStringLiteral("сохранён"));
        EXPECT_FALSE(TolvReports::showReportInViewer(report, true));
        // The viewer is looked for before anything is started, so a missing one leaves no recorded
        // line, while the PDF is already written and stays.
        EXPECT_TRUE(recorder.lines.isEmpty());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
        EXPECT_EQ(boxes.shown[0].text, c.text + c.command);
        ASSERT_EQ(pdfs().size(), 1);
        EXPECT_TRUE(pdfText(QDir(utl::SettingsFile::tempDir()).filePath(pdfs()[0]))
                        .contains(QStringLiteral("сохранён")));
        settings_.reset();
    }
}

TEST_F(ViewerLaunch, WithoutPreparingTheEarlierPreparationIsShown) {
    start("[Reports]\nVIEWER=sh\n");
    StartRecorder recorder;
    // With false the report is not prepared by the call, so without earlier pages there is nothing
    // to write or to start.
    EXPECT_FALSE(TolvReports::showReportInViewer(report, false));  // never prepared
    EXPECT_TRUE(recorder.lines.isEmpty());
    EXPECT_TRUE(pdfs().isEmpty());

    report.setVariable(QStringLiteral("Word"), QStringLiteral("раньше"));
    ASSERT_TRUE(report.prepare());
    // Changed after prepare() on purpose: the PDF must still show the earlier value, which proves
    // that the prepared pages were used and not made again.
    report.setVariable(QStringLiteral("Word"), QStringLiteral("позже"));
    ASSERT_TRUE(TolvReports::showReportInViewer(report, false));
    ASSERT_EQ(recorder.lines.size(), 1);
    EXPECT_TRUE(pdfText(fileOf(recorder.lines[0])).contains(QStringLiteral("Слово: раньше")));

    preport::Report empty;  // no template: preparing gives nothing
    empty.setName(QStringLiteral("launch"));
    EXPECT_FALSE(TolvReports::showReportInViewer(empty, true));
    // Still the one start from the earlier successful call.
    EXPECT_EQ(recorder.lines.size(), 1);
}

TEST_F(ViewerLaunch, TheProgramDoesNotWaitForTheViewer) {
    start("[Reports]\nVIEWER=./viewer.sh\n");
    // The script and the test talk through three files: "got" receives the PDF's path, "close"
    // lets the script end, and "done" shows that it has ended. No StartRecorder is used here, so
    // the viewer really runs.
    const QString got = QDir(os::programDir()).filePath(QStringLiteral("got"));
    const QString done = QDir(os::programDir()).filePath(QStringLiteral("done"));
    const QString close = QDir(os::programDir()).filePath(QStringLiteral("close"));
    // A viewer that takes its file and then stays open until the test closes it: the report comes back
    // while the viewer is open, or never.
    script(QStringLiteral("viewer.sh"),
           QStringLiteral("printf '%s' \"$1\" > '%1'\nwhile [ ! -e '%3' ]; do sleep 0.05; done\n"
                          "echo closed > '%2'\n")
               .arg(got, done, close)
               .toUtf8());
    report.setVariable(QStringLiteral("Word"), QStringLiteral("долго"));
    ASSERT_TRUE(TolvReports::showReportInViewer(report, true));
    // "close" does not exist yet, so the script cannot have ended; a call that waited for the
    // viewer would not have returned at all.
    EXPECT_FALSE(QFile::exists(done));
    const auto waitFor = [](const QString& path) {
        QElapsedTimer t;
        t.start();
        // Two minutes: a busy computer may start the viewer late.
        while (!QFile::exists(path) && t.elapsed() < 120000) QThread::msleep(20);
        return QFile::exists(path);
    };
    ASSERT_TRUE(waitFor(got));
    EXPECT_FALSE(QFile::exists(done));
    // Its existence is the signal, so an empty file is enough; the temporary closes it at the end
    // of the statement.
    QFile(close).open(QIODevice::WriteOnly);
    // Waiting for "done" also makes "got" complete. The redirection creates "got" before printf
    // fills it, but the shell reaches "done" only after printf has finished.
    ASSERT_TRUE(waitFor(done));
    QFile f(got);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString file = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(pdfText(file).contains(QStringLiteral("Слово: долго")));
}

// A double quote in the viewer's path: the program and the file reach the viewer as they are, each one
// argument, and the viewer gets the very PDF the program wrote.
TEST_F(ViewerLaunch, AQuoteInTheViewersPathReachesTheViewerAsItIs) {
    start("[Reports]\nVIEWER=viewers/my \"pdf\" viewer\n");
    // The recorded line could not show where an argument ends when the path itself holds quotes,
    // so the script runs and reports its own argument count and first argument.
    const QString got = QDir(os::programDir()).filePath(QStringLiteral("got"));
    // Its arguments appear whole or not at all: a redirection makes the file before printf fills it.
    script(
        QStringLiteral("viewers/my \"pdf\" viewer"),
        QStringLiteral("printf '%s|%s' \"$#\" \"$1\" > '%1.part' && mv '%1.part' '%1'\n").arg(got).toUtf8());
    report.setVariable(QStringLiteral("Word"), QStringLiteral("кавычка"));
    ASSERT_TRUE(TolvReports::showReportInViewer(report, true));
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(got) && t.elapsed() < 120000) QThread::msleep(20);
    QFile f(got);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the viewer never ran";
    // The script writes the count and the path as "1|path", so two pieces are expected, and a
    // count of 1 means the path was not split.
    const QStringList args = QString::fromUtf8(f.readAll()).split(u'|');
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(args[0], QStringLiteral("1"));
    ASSERT_EQ(pdfs().size(), 1);
    EXPECT_EQ(args[1], QDir(utl::SettingsFile::tempDir()).filePath(pdfs()[0]));
    EXPECT_TRUE(pdfText(args[1]).contains(QStringLiteral("Слово: кавычка")));
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

// A viewer that fails at once (it cannot show the file, or it cannot start at all) is told to the user
// with the full path of the report's file, which is kept.
TEST_F(ViewerLaunch, AViewerThatFailsIsToldWithTheFilesPath) {
    const os::LaunchFailureHandler previous = os::setLaunchFailureHandler(FileUtils::reportLaunchFailure);
    // Restores the previous handler on every way out, also when an ASSERT returns from the middle
    // of the loop.
    const auto restore = qScopeGuard([&] { os::setLaunchFailureHandler(previous); });
    struct Case {
        const char* name;
        // The complete file with its interpreter line, which one case needs to be unusable;
        // script() would put /bin/sh in front of it.
        QByteArray body;
        // What the call returns. A script that starts and then exits with 4 gives true and its box
        // comes later; a missing interpreter fails the start itself, giving false with the box
        // already shown.
        bool started;
        QString why;
    };
    const Case cases[] = {
        {"ends with a failure", "#!/bin/sh\nexit 4\n", true, "завершилась с ошибкой (код 4)"},
        {"cannot start", "#!/no/such/shell\n", false, "не запустилась"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start("[Reports]\nVIEWER=viewers/failing\n");
        // Needed for the wait below as well: a box left from the previous pass would end it at
        // once.
        boxes.shown.clear();
        const QString viewer = QDir(os::programDir()).filePath(QStringLiteral("viewers/failing"));
        QDir().mkpath(QFileInfo(viewer).absolutePath());
        QFile v(viewer);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write(c.body);
        v.close();
        v.setPermissions(v.permissions() | QFile::ExeOwner);
        report.setVariable(QStringLiteral("Word"), QStringLiteral("сбой"));
        EXPECT_EQ(TolvReports::showReportInViewer(report, true), c.started);
        // A failure after the start is seen by the event loop, whenever it comes.
        QElapsedTimer waited;
        waited.start();
        // Events have to be processed here, since sleeping alone would never deliver the viewer's
        // end. A start that failed skips the wait, because its box must be there already.
        while (c.started && boxes.shown.empty() && waited.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_EQ(boxes.shown.size(), 1u);
        ASSERT_EQ(pdfs().size(), 1);
        const QString pdf = QDir(utl::SettingsFile::tempDir()).filePath(pdfs()[0]);
        EXPECT_TRUE(boxes.shown[0].text.contains(pdf)) << boxes.shown[0].text.toStdString();
        EXPECT_TRUE(boxes.shown[0].text.contains(c.why)) << boxes.shown[0].text.toStdString();
        EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Слово: сбой")));
        settings_.reset();
    }
}

}  // namespace
