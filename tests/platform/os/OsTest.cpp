#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/os/Clipboard.h"
#include "platform/os/Folders.h"
#include "platform/os/Host.h"
#include "platform/os/Program.h"
#include "platform/os/Shell.h"
#include "tests/platform/os/TestSupport.h"

namespace {

TEST(FoldersTest, CandidatesFollowTheVariables) {
    struct Case {
        std::optional<QByteArray> config, tmp, home;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"/c", "/t", "/h", {"/c", "/t", "/tmp", "/h"}},
        {std::nullopt, "/t", "/h", {"/h/.config", "/t", "/tmp", "/h"}},
        {"", "", "/h/", {"/h/.config", "/tmp", "/h"}},  // empty counts as unset; no doubled slash
        {"/c", std::nullopt, std::nullopt, {"/c", "/tmp"}},
        {std::nullopt, "/t/", std::nullopt, {"/t", "/tmp"}},
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        env.set("XDG_CONFIG_HOME", c.config);
        env.set("TMPDIR", c.tmp);
        env.set("HOME", c.home);
        EXPECT_EQ(os::userFolderCandidates(), c.expected) << c.expected.join(u' ').toStdString();
    }
}

TEST(FoldersTest, FirstExistingFolderWins) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a"));
    const QString b = dir.filePath(QStringLiteral("b"));
    const QString file = dir.filePath(QStringLiteral("file"));
    QDir().mkdir(b);
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_EQ(os::firstExistingFolder({a, file, b}), b);
    EXPECT_EQ(os::firstExistingFolder({a, file}), QStringLiteral("."));
    EXPECT_EQ(os::firstExistingFolder({}), QStringLiteral("."));

    ScopedEnv env;
    env.set("XDG_CONFIG_HOME", a.toUtf8());  // missing: the next candidate is taken
    env.set("TMPDIR", b.toUtf8());
    EXPECT_EQ(os::userDataFolder(), b);
}

TEST(ProgramTest, TheRunningExecutableUnlessSet) {
    const QString real = os::programFile();
    EXPECT_EQ(real, QCoreApplication::applicationFilePath());
    EXPECT_TRUE(QFileInfo(real).isExecutable());
    EXPECT_EQ(os::programDir(), QFileInfo(real).absolutePath());

    os::setProgramFile(QStringLiteral("/opt/tolvanix/Tolvanix"));
    EXPECT_EQ(os::programFile(), QStringLiteral("/opt/tolvanix/Tolvanix"));
    EXPECT_EQ(os::programDir(), QStringLiteral("/opt/tolvanix"));
    os::setProgramFile(QStringLiteral("/Tolvanix"));
    EXPECT_EQ(os::programDir(), QStringLiteral("/"));
    os::setProgramFile(QString());
    EXPECT_EQ(os::programFile(), real);
}

TEST(ShellTest, StartsAProcessWithoutWaiting) {
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("started by test"));
    const os::StartResult result =
        os::startDetached(QStringLiteral("/bin/sh -c \"sleep 1; echo done > '%1'\"").arg(marker));
    ASSERT_TRUE(result.started) << result.errorText.toStdString();
    EXPECT_GT(result.processId, 0);
    EXPECT_FALSE(QFile::exists(marker));  // returned before the process finished
    EXPECT_TRUE(waitForFile(marker));
}

TEST(ShellTest, ReportsWhyAProcessCannotStart) {
    const os::StartResult missing = os::startDetached(QStringLiteral("/no/such/program --flag"));
    EXPECT_FALSE(missing.started);
    EXPECT_TRUE(missing.errorText.contains(QStringLiteral("No such file")))
        << missing.errorText.toStdString();
    const os::StartResult empty = os::startDetached(QStringLiteral("   "));
    EXPECT_FALSE(empty.started);
    EXPECT_FALSE(empty.errorText.isEmpty());
}

TEST(ShellTest, HandlersCanBeReplacedAndRestored) {
    FakePowerOff outer(false);
    EXPECT_FALSE(os::powerOff(false, true));
    {
        FakePowerOff inner(true);
        EXPECT_TRUE(os::powerOff(true, false));
        EXPECT_EQ(inner.requests, (std::vector<std::pair<bool, bool>>{{true, false}}));
    }
    // Replacing a handler hands back the one before, so the outer fake answers again.
    EXPECT_FALSE(os::powerOff(true, true));
    EXPECT_EQ(outer.requests, (std::vector<std::pair<bool, bool>>{{false, true}, {true, true}}));

    FakeDesktop desktop;
    EXPECT_TRUE(os::openDocument(QStringLiteral("/tmp/report.xls")));
    EXPECT_EQ(desktop.opened, QStringList{QStringLiteral("/tmp/report.xls")});
}

TEST(ShellTest, AStartHandlerTakesTheCommandLinesUntilRestored) {
    struct Case {
        const char* name;
        bool answer;
        QString errorText;
    };
    const Case cases[] = {
        {.name = "started", .answer = true},
        {.name = "refused", .answer = false, .errorText = QStringLiteral("no such viewer")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        const os::StartHandler previous =
            os::setStartHandler([&](const QString& program, const QStringList& arguments) {
                lines.append(program + u'|' + arguments.join(u'|'));
                return os::StartResult{c.answer, c.answer ? 4242 : 0, c.errorText};
            });
        const os::StartResult result =
            os::startDetached(QStringLiteral("\"/no/such/viewer\" \"/tmp/a b.pdf\""));
        EXPECT_EQ(result.started, c.answer);
        EXPECT_EQ(result.processId, c.answer ? 4242 : 0);
        EXPECT_EQ(result.errorText, c.errorText);
        EXPECT_EQ(lines, QStringList{QStringLiteral("/no/such/viewer|/tmp/a b.pdf")});
        // The handler handed back is the system's: it really tries, and fails, to start the program.
        os::setStartHandler(previous);
        const os::StartResult real = os::startDetached(QStringLiteral("/no/such/viewer"));
        EXPECT_FALSE(real.started);
        EXPECT_TRUE(real.errorText.contains(QStringLiteral("No such file"))) << real.errorText.toStdString();
        EXPECT_EQ(lines.size(), 1);
    }
    // An empty handler also puts the system's back.
    os::setStartHandler([](const QString&, const QStringList&) { return os::StartResult{true, 1, {}}; });
    os::setStartHandler(nullptr);
    EXPECT_FALSE(os::startDetached(QStringLiteral("/no/such/viewer")).started);
}

// The desktop's opener is started with the file as one argument and watched until it ends: an opener
// that ends with a failure (xdg-open's 3: no program for the type), however late, is told to the launch
// failure handler, one that ends well is not; without an opener the file is not opened at all. The
// program never waits for the opener.
TEST(ShellTest, TheDesktopOpenerIsWatchedForItsFailureHoweverLateItComes) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    std::vector<os::LaunchFailure> failures;
    const os::LaunchFailureHandler previous =
        os::setLaunchFailureHandler([&](const os::LaunchFailure& f) { failures.push_back(f); });
    const os::OpenHandler previousOpen = os::setOpenHandler(nullptr);
    const QString file = bin.filePath(QStringLiteral("a \"b\" c.zzz"));
    // Lets events through for the time given, the opener's end among them.
    const auto letEventsThrough = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    struct Case {
        const char* name;
        std::optional<QByteArray> opener;  // none: no xdg-open on the path
        bool opened;
        std::optional<int> failure;
        int failsAfterMs = 0;  // the opener ends only once the test let this much time pass
    };
    const Case cases[] = {
        {"no program for the type", "exit 3\n", true, 3},
        // As xdg-open looking for a program for a minute before it gives up.
        {"no program for the type, told late", "exit 3\n", true, 3, 5000},
        {"opened", "exit 0\n", true, std::nullopt},
        {"no opener", std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
        const QString opener = bin.filePath(QStringLiteral("xdg-open"));
        const QString go = opener + QStringLiteral(".go");
        QFile::remove(opener);
        QFile::remove(opener + QStringLiteral(".arg"));
        QFile::remove(go);
        if (c.opener) {
            QFile f(opener);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // It waits for the test's word before it ends: its end is the test's to choose. Its argument
            // appears whole or not at all: a redirection makes the file before printf fills it.
            f.write(
                "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.part\" && mv \"$0.part\" \"$0.arg\"\n"
                "while [ ! -e \"$0.go\" ]; do sleep 0.05; done\n" +
                *c.opener);
            f.close();
            f.setPermissions(f.permissions() | QFile::ExeOwner);
        }
        // The opener's folder first, then the tools its script uses; without an opener, its folder alone.
        ScopedEnv env;
        env.set("PATH", bin.path().toUtf8() + (c.opener ? ":/usr/bin:/bin" : ""));
        EXPECT_EQ(os::openDocument(file), c.opened);
        if (!c.opened) {
            EXPECT_EQ(os::whyNotOpened(file), os::OpenFailure::NoDesktopOpener);
            continue;
        }
        // openDocument came back while the opener still runs: it waits for the word.
        ASSERT_TRUE(waitForFile(opener + QStringLiteral(".arg")));
        QFile arg(opener + QStringLiteral(".arg"));
        ASSERT_TRUE(arg.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(arg.readAll()), file);
        if (c.failsAfterMs > 0) letEventsThrough(c.failsAfterMs);
        EXPECT_TRUE(failures.empty());
        QFile(go).open(QIODevice::WriteOnly);
        if (!c.failure) {
            letEventsThrough(500);
            EXPECT_TRUE(failures.empty());
            continue;
        }
        // Told whenever it comes: waited for, the minute a slow desktop's opener may take and more.
        QElapsedTimer t;
        t.start();
        while (failures.empty() && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].program, opener);
        EXPECT_EQ(failures[0].arguments, QStringList{file});
        EXPECT_EQ(failures[0].exitCode, *c.failure);
        EXPECT_FALSE(failures[0].crashed);
    }
    os::setOpenHandler(previousOpen);
    os::setLaunchFailureHandler(previous);
}

TEST(HostTest, NameInUpperCaseAndDottedAddress) {
    const QString name = os::hostName();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_EQ(name, name.toUpper());
    EXPECT_EQ(name.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive), 0);
    static const QRegularExpression dotted(
        QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const auto match = dotted.match(os::hostAddress());
    ASSERT_TRUE(match.hasMatch()) << os::hostAddress().toStdString();
    for (int i = 1; i <= 4; ++i) EXPECT_LE(match.captured(i).toInt(), 255);
}

}  // namespace

namespace {

TEST(ClipboardTest, AnInstalledClipboardTakesTheTextAndTheDesktopsComesBack) {
    os::MemoryClipboard memory;
    os::Clipboard* previous = os::setClipboard(&memory);
    os::clipboard().setText(QStringLiteral("Name: gr_Contracts"));
    EXPECT_EQ(memory.text(), QStringLiteral("Name: gr_Contracts"));
    EXPECT_EQ(os::setClipboard(previous), &memory);
    // Without a graphical application the desktop's clipboard holds nothing and refuses nothing.
    os::clipboard().setText(QStringLiteral("x"));
    EXPECT_NE(&os::clipboard(), &memory);
}

TEST(ProgramTest, TheProgramVersionIsTheApplications) {
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3.4"));
    EXPECT_EQ(os::programVersion(), QStringLiteral("1.2.3.4"));
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_TRUE(os::programVersion().isEmpty());
}

}  // namespace
