// The main() of every test program: the environment first, then the Qt application, then the tests.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#ifdef TOLV_TEST_GUI
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

bool isDeathTestChild(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with("--gtest_internal_run_death_test")) return true;
    }
    return false;
}

// The folder of the engine's shared memory for the death-test children of the test process `pid`.
// A child that ends mid-work can leave a mutex of that memory held (the engine's user-mapping cache
// has one that no later process recovers while another still maps the file): every other test program
// running beside it would wait on it for ever. Its children share this folder with no one else, and as
// they run one at a time, each finds the folder unused and starts its memory afresh. The children's
// databases are their own files or files the parent is not using while they run.
QString deathTestFolder(const QString& lock, pid_t pid) {
    return lock + QStringLiteral("/death-test-") + QString::number(pid);
}

#ifdef TOLV_TEST_GUI
// A real box of the program's Qt dialogs (a message box, a file chooser, the login prompt) that a test
// leaves open waits for a user the offscreen platform never has: its test would hang until CTest ends
// it. The tests answer theirs at once, so one still up after a minute fails the test running with its
// text, and is closed. Any other modal window (a form of the program a test drives) still up after five
// minutes was left unanswered too (its test's answer went before it, or the window stayed open after
// it): it fails the test as well and is closed, so that no test hangs on it.
class UnansweredBoxes {
public:
    UnansweredBoxes() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { check(); });
        timer_.start(1000);
    }

private:
    static bool isBox(QWidget* w) {
        return qobject_cast<QMessageBox*>(w) || qobject_cast<QFileDialog*>(w) ||
               (w && w->metaObject() == &QDialog::staticMetaObject);
    }
    void check() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            box_ = nullptr;
            return;
        }
        if (modal != box_) {
            box_ = modal;
            shown_.start();
            return;
        }
        const bool box = isBox(modal);
        if (shown_.elapsed() < (box ? 60000 : 300000)) return;
        box_ = nullptr;
        if (!box) {
            ADD_FAILURE() << "the modal window " << modal->metaObject()->className() << " \""
                          << modal->windowTitle().toStdString()
                          << "\" stayed open five minutes: the test's answer to it never came";
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
            return;
        }
        const auto* message = qobject_cast<QMessageBox*>(modal);
        ADD_FAILURE() << "a real " << modal->metaObject()->className() << " \""
                      << modal->windowTitle().toStdString() << "\" stayed unanswered for a minute"
                      << (message ? ": " + message->text().toStdString() : std::string())
                      << " (dialogs of the program left installed by an earlier test?)";
        qobject_cast<QDialog*>(modal)->reject();
    }

    QTimer timer_;
    QPointer<QWidget> box_;
    QElapsedTimer shown_;
};
#endif

}  // namespace

int main(int argc, char** argv) {
    // Test discovery runs this program during the build, where no display may exist.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The embedded engine needs a writable lock folder before its first call.
    const char* given = std::getenv("FIREBIRD_LOCK");
    QString lock = given && *given ? QString::fromLocal8Bit(given) : QStringLiteral(TOLV_TEST_LOCK_DIR);
    const bool child = isDeathTestChild(argc, argv);
    if (child) lock = deathTestFolder(lock, getppid());
    QDir().mkpath(lock);
    setenv("FIREBIRD_LOCK", QFile::encodeName(lock).constData(), 1);
    int result = 0;
    {
        TestApplication app(argc, argv);
#ifdef TOLV_TEST_GUI
        std::optional<UnansweredBoxes> unanswered;
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) unanswered.emplace();
#endif
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (!child) QDir(deathTestFolder(lock, getpid())).removeRecursively();
    return result;
}
