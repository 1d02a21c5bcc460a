// The program asked from outside to end (the session ending, a kill, Ctrl+C, its terminal closed) or
// losing its display, driven whole from its entry routine over the demo database: it ends within a
// few seconds and with little work, the database keeps what was committed and nothing of the work
// still open, and a half-written file registered for removal is gone. Ended by the lost display, it
// skips the database client's exit shutdown of an engine still holding its connection. Each case runs
// in a child started afresh; the window system's cases on a private X server that the child ends.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDialog>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "WinMain.h"
#include "f_Main.h"
#include "kvF_Login.h"
#include "kv_MainDb.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/os/ExitCleanup.h"
#include "tests/src/shell/ShellFixture.h"
#include "tests/support/PrivateDisplay.h"
#include "u_SaveStep.h"

namespace {

const char* const kFolder = "TOLV_TEST_END_FOLDER";
const char* const kServerPid = "TOLV_TEST_END_XSERVER_PID";
const QString kRequestFile = QStringLiteral("at-request");
const QString kPartialFile = QStringLiteral("backup.part");
const QString kClientShutdownFile = QStringLiteral("client-shutdown");
// Past this after the request the child gives up and says how busy it was meanwhile.
constexpr int kWatchSeconds = 120;

struct Case {
    const char* name;
    int signal;                // 0: none sent
    bool loseDisplay;          // the X server ends as the request comes
    bool modalWindow;          // a modal window is open when the request comes
    std::vector<int> endings;  // exit statuses that are an orderly end
    int signalAtExit = 0;      // sent while the exit handlers of a lost display run
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

double cpuSeconds(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double cpuSeconds(int who) {
    rusage u{};
    ::getrusage(who, &u);
    return cpuSeconds(u);
}

// Milliseconds on the clock every process of the computer shares.
qint64 monotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void touch(const QString& path) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write("half");
}

void insertIni(fb::Transaction* t, const char* name) {
    fb::Statement q(t);
    q.setSql(QStringLiteral("insert into INI (SECTION, NAME, VAL) values ('END TEST', '%1', '1')")
                 .arg(QString::fromLatin1(name)));
    q.execute();
}

// In the child, as the request comes: the moment and the work done so far, for the parent; then a
// watch that ends a process still running long after, saying how much it worked meanwhile.
void noteTheRequest(const QString& folder) {
    const double cpu = cpuSeconds(RUSAGE_SELF);
    QFile note(folder + u'/' + kRequestFile);
    if (note.open(QIODevice::WriteOnly))
        note.write(QByteArray::number(cpu) + ' ' + QByteArray::number(monotonicMs()));
    note.close();
    std::thread([cpu] {
        std::this_thread::sleep_for(std::chrono::seconds(kWatchSeconds));
        std::fprintf(stderr, "still running %d s after the request, %.2f s of CPU in that time\n",
                     kWatchSeconds, cpuSeconds(RUSAGE_SELF) - cpu);
        std::_Exit(99);
    }).detach();
}

// In the child, once the main window is up: a change committed, one left open, then the request
// (from inside a modal window when the case has one).
void workThenRequest(const Case& c, const QString& folder) {
    fb::Database* db = TolvMain::getZarvelDb();
    fb::Transaction committed(db);
    insertIni(&committed, "committed");
    committed.commit();
    // Work the user has not saved: a window holds it open when the end comes, and never gets to close.
    fb::Transaction* open = TolvLogic::dialogTransaction(db).release();
    open->start();
    insertIni(open, "unsaved");

    // A file half-written, to be removed however the process ends, as a backup's work file is.
    const QString partial = folder + u'/' + kPartialFile;
    touch(partial);
    new os::ExitCleanup([partial] { QFile::remove(partial); });
    if (c.signalAtExit != 0) {
        // Registered after the database client's own exit handler, so it runs before that one's
        // shutdown of the connection, as a session's SIGTERM may come while the process ends.
        new os::ExitCleanup([signal = c.signalAtExit] { ::raise(signal); });
    }
    const auto request = [c, folder] {
        noteTheRequest(folder);
        if (c.signal != 0) ::kill(::getpid(), c.signal);
        if (c.loseDisplay) ::kill(static_cast<pid_t>(qgetenv(kServerPid).toLongLong()), SIGTERM);
    };
    if (!c.modalWindow) {
        QTimer::singleShot(0, request);
        return;
    }
    QDialog window(TolvMain::FMain);
    window.setWindowTitle(QStringLiteral("Редактор"));
    QTimer::singleShot(200, request);
    window.exec();
}

[[noreturn]] void childEndsOnRequest(const Case& c) {
    const QString folder = QString::fromLocal8Bit(qgetenv(kFolder));
    os::setProgramFile(folder + QStringLiteral("/tolvanix"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLV_VERSION));
    tolvtest::ScopedUserIni user;
    ui::ScriptedDialogs boxes;
    ui::ScopedDialogs scoped{&boxes};
    tolvtest::onModal<utl::TFKVLogin>([](utl::TFKVLogin& f) {
        // An exit handler registered as the login connects, where the database client registers
        // its shutdown of the engine.
        std::atexit([] { touch(QString::fromLocal8Bit(qgetenv(kFolder)) + u'/' + kClientShutdownFile); });
        tolvtest::typeLogin(f, QStringLiteral("MANAGER"));
    });
    auto* watch = new QTimer;
    watch->setInterval(10);
    QObject::connect(watch, &QTimer::timeout, [watch, c, folder] {
        if (!TolvMain::FMain || !TolvMain::FMain->isVisible()) return;
        watch->stop();
        workThenRequest(c, folder);
    });
    watch->start();
    std::exit(tolvtest::startProgram());
}

QStringList namesKept(const QString& database) {
    fb::Database db(database);
    db.open();
    fb::Transaction t(&db);
    fb::Statement q(&t);
    q.setSql(QStringLiteral("select NAME from INI where SECTION = 'END TEST' order by NAME"));
    q.execute();
    QStringList names;
    while (q.fetch()) names << q.value(0).toText().trimmed();
    q.close();
    t.commit();
    db.close();
    return names;
}

class EndOnRequestDeathTest : public ::testing::TestWithParam<Case> {};

TEST_P(EndOnRequestDeathTest, TheProgramEndsSoonAndKeepsOnlyWhatWasCommitted) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Case& c = GetParam();
    // The child, started afresh, finds the folder (and the display) in its environment; only this
    // process makes them.
    const bool parent = qEnvironmentVariableIsEmpty(kFolder);
    std::optional<tolvtest::PrivateDisplay> display;
    std::optional<tolvtest::ProgramFolder> folder;
    tolvtest::ChildEnvironment env;
    if (parent) {
        if (c.loseDisplay) {
            display.emplace();
            if (display->display().isEmpty()) GTEST_SKIP() << "no X server to lose";
            env.set("QT_QPA_PLATFORM", "xcb");
            env.set("DISPLAY", display->display().toLocal8Bit());
            env.set(kServerPid, QByteArray::number(display->pid()));
        }
        folder.emplace();
        folder->withDemoDatabase();
        env.set(kFolder, folder->path().toLocal8Bit());
    }
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    const std::vector<int> endings = c.endings;
    int ended = -1;
    const auto orderly = [endings, &ended](int status) {
        ended = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return std::find(endings.begin(), endings.end(), ended) != endings.end();
    };
    EXPECT_EXIT(childEndsOnRequest(c), orderly, "");
    const qint64 endedAt = monotonicMs();
    const double childCpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;

    QFile note(folder->filePath(kRequestFile));
    ASSERT_TRUE(note.open(QIODevice::ReadOnly)) << "the child never got to the request";
    const QList<QByteArray> atRequest = note.readAll().split(' ');
    ASSERT_EQ(atRequest.size(), 2);
    // The work after the request is its CPU time, whatever the machine's load; the wall time only tells
    // an end that waited for something (a timer, a lock), which takes far longer than the work.
    EXPECT_LT(childCpu - atRequest[0].toDouble(), 2.0) << "CPU seconds from the request to the end";
    EXPECT_LT(endedAt - atRequest[1].toLongLong(), 60000) << "the end waited for something";
    EXPECT_EQ(namesKept(folder->filePath(QStringLiteral("tolvanix.fdb"))),
              QStringList{QStringLiteral("committed")});
    EXPECT_FALSE(QFile::exists(folder->filePath(kPartialFile)));
    // Ended by the lost display, the process skips the client's shutdown of the engine still holding
    // its connection; ended in order, it has closed the connection and the shutdown has nothing to do.
    if (ended == 1) EXPECT_FALSE(QFile::exists(folder->filePath(kClientShutdownFile)));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, EndOnRequestDeathTest,
    ::testing::Values(
        // A shell reports 128 plus the signal's number for a process a signal ended: so does the program.
        Case{.name = "TermInAModalWindow",
             .signal = SIGTERM,
             .loseDisplay = false,
             .modalWindow = true,
             .endings = {143}},
        Case{.name = "IntInTheMainWindow",
             .signal = SIGINT,
             .loseDisplay = false,
             .modalWindow = false,
             .endings = {130}},
        Case{.name = "HupInAModalWindow",
             .signal = SIGHUP,
             .loseDisplay = false,
             .modalWindow = true,
             .endings = {129}},
        // Whichever the program hears first ends it: the signal in order, the lost display at once (1).
        Case{.name = "TermAsTheDisplayGoes",
             .signal = SIGTERM,
             .loseDisplay = true,
             .modalWindow = true,
             .endings = {143, 1}},
        Case{.name = "TheDisplayGoes", .signal = 0, .loseDisplay = true, .modalWindow = true, .endings = {1}},
        Case{.name = "TermWhileTheLostDisplayEnds",
             .signal = 0,
             .loseDisplay = true,
             .modalWindow = true,
             .endings = {1},
             .signalAtExit = SIGTERM}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
