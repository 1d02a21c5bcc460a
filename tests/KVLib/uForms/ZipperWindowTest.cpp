// The backup's progress window driven as the user does: Start, Cancel before and while busy, the
// switch-off box, and the power-off asked only over an archive that was written and read back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

#include "ModalHelper.h"
#include "kvF_Zipper.h"
#include "kv_Exception.h"
#include "kv_FbDbArchiver.h"
#include "kv_Translator.h"
#include "kv_Zipper.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/IniFile.h"
#include "platform/os/Program.h"
#include "platform/os/Shell.h"
#include "tests/support/TestDatabase.h"

namespace {

using ufb::DbArchiver;

// The power-off requests of the test, in place of the system's.
class RecordedPowerOff {
public:
    RecordedPowerOff()
        : saved_(os::setPowerOffHandler([this](bool reboot, bool force) {
              calls.emplace_back(reboot, force);
              return true;
          })) {}
    ~RecordedPowerOff() { os::setPowerOffHandler(saved_); }
    std::vector<std::pair<bool, bool>> calls;

private:
    os::PowerOffHandler saved_;
};

class ZipperWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        tolvtest::TestDatabase::copyPrepared(dir_->filePath(QStringLiteral("zarvel.fdb")));
        installZipProgressWindow();
    }
    static void TearDownTestSuite() {
        setZipProgressHook({});
        delete dir_;
        dir_ = nullptr;
    }
    static QString db() { return dir_->filePath(QStringLiteral("zarvel.fdb")); }
    QStringList backupFiles() const {
        return QDir(backup_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    static inline QTemporaryDir* dir_ = nullptr;
    tolvtest::ScopedUserIni ini_;
    ui::ScriptedDialogs dialogs_;
    ui::ScopedDialogs scoped_{&dialogs_};
    RecordedPowerOff powerOff_;
    QTemporaryDir backup_;
};

enum class Act { CancelIdle, Start, CancelBusy, CancelZipping };

TEST_F(ZipperWindowTest, StartCancelAndTheSwitchOffBox) {
    const QString cancelled = utl::KVException(QStringLiteral("Zipper"), 4).message();
    const QString written = utl::KVException(QStringLiteral("Zipper"), 2).message();
    // The user's own cancel is told as a cancel, not as the failure's warning.
    EXPECT_NE(cancelled, utl::KVException(QStringLiteral("Zipper"), 3).message());
    struct Row {
        const char* name;
        Act act;
        bool tick;
        bool archive;
        std::optional<QString> message;
        bool turnComp;
    };
    const Row rows[] = {
        {.name = "cancel before start",
         .act = Act::CancelIdle,
         .tick = true,
         .archive = false,
         .turnComp = false},
        {.name = "written",
         .act = Act::Start,
         .tick = false,
         .archive = true,
         .message = written,
         .turnComp = false},
        {.name = "written, switch off", .act = Act::Start, .tick = true, .archive = true, .turnComp = true},
        {.name = "cancel while busy",
         .act = Act::CancelBusy,
         .tick = true,
         .archive = false,
         .message = cancelled,
         .turnComp = false},
        {.name = "cancel while zipping",
         .act = Act::CancelZipping,
         .tick = true,
         .archive = false,
         .message = cancelled,
         .turnComp = false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(backup_.path()).removeRecursively();
        QDir().mkpath(backup_.path());
        dialogs_.shown.clear();
        powerOff_.calls.clear();
        int lastBar = -1;
        tolvtest::onModal<TFZipper>([&](TFZipper& w) {
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Архивация базы данных"));
            EXPECT_EQ(w.chbx_TurnComp->text(), QStringLiteral("Выключить компьютер по завершении"));
            EXPECT_EQ(w.bt_Start->text(), QStringLiteral("Начать"));
            EXPECT_EQ(w.bt_Cancel->text(), QStringLiteral("Отмена"));
            w.chbx_TurnComp->setChecked(row.tick);
            if (row.act == Act::CancelIdle) {
                w.bt_Cancel->click();
                return;
            }
            if (row.act == Act::CancelBusy) {
                // The first event let through while the copy runs is this click.
                QTimer::singleShot(0, w.bt_Cancel, [&w] {
                    EXPECT_TRUE(w.busy());
                    EXPECT_FALSE(w.bt_Start->isEnabled());
                    w.bt_Cancel->click();
                });
            }
            if (row.act == Act::CancelZipping) {
                // The zip writes its archive under a name of its own first: seen, the zip is running.
                auto* poll = new QTimer(&w);
                poll->setInterval(0);
                const QString folder = backup_.path();
                QObject::connect(poll, &QTimer::timeout, &w, [&w, poll, folder] {
                    if (!w.busy() ||
                        QDir(folder).entryList({QStringLiteral("*.zip.*")}, QDir::Files).isEmpty())
                        return;
                    poll->stop();
                    w.bt_Cancel->click();
                });
                poll->start();
            }
            w.bt_Start->click();
            lastBar = w.pg_Bar->value();
        });
        bool turnComp = !row.turnComp;
        const bool ok = DbArchiver(db(), backup_.path()).doArchiveDbFile(turnComp);
        EXPECT_EQ(ok, row.archive);
        EXPECT_EQ(turnComp, row.turnComp);
        if (row.act == Act::Start) EXPECT_EQ(lastBar, 100);
        if (row.act == Act::CancelZipping) {
            EXPECT_GE(lastBar, 80);
            EXPECT_LT(lastBar, 100);
        }
        const QStringList files = backupFiles();
        EXPECT_EQ(files.size(), row.archive ? 1 : 0) << files.join(u' ').toStdString();
        // A written archive is in place under its name, whole; nothing of it is left aside.
        if (row.archive && files.size() == 1) {
            EXPECT_TRUE(files[0].endsWith(QStringLiteral(".zip"))) << files[0].toStdString();
            EXPECT_TRUE(Zipper::opensAsArchive(backup_.filePath(files[0])));
        }
        if (row.message) {
            ASSERT_EQ(dialogs_.shown.size(), 1u);
            // The message names the database, and the archive once it is written.
            QString named = *row.message + QStringLiteral("\nБаза данных: ") + db();
            if (row.archive && files.size() == 1)
                named += QStringLiteral("\nАрхив: ") + backup_.filePath(files[0]);
            EXPECT_EQ(dialogs_.shown[0].text, named);
            EXPECT_EQ(dialogs_.shown[0].type, ui::MsgType::Information);
        } else {
            EXPECT_TRUE(dialogs_.shown.empty());
        }
        // The computer goes off once, forced, and only over a written archive.
        using Calls = std::vector<std::pair<bool, bool>>;
        const Calls expected = row.turnComp ? Calls{{false, true}} : Calls{};
        EXPECT_EQ(powerOff_.calls, expected);
        // The box's state is kept for the next time, per user.
        EXPECT_EQ(os::IniFile(ini_.path())
                      .readBool(QFileInfo(os::programFile()).completeBaseName() +
                                    QStringLiteral("_TFZipperАрхивация базы данных"),
                                QStringLiteral("TurnComp"), !row.tick),
                  row.tick);
    }
    // Shown again, the window offers the box as it was left.
    bool shownTicked = false;
    tolvtest::onModal<TFZipper>([&](TFZipper& w) {
        shownTicked = w.chbx_TurnComp->isChecked();
        w.bt_Cancel->click();
    });
    bool turnComp = false;
    DbArchiver(db(), backup_.path()).doArchiveDbFile(turnComp);
    EXPECT_TRUE(shownTicked);
}

// A failing copy with the box ticked: the warning, the failure passed on, and nothing goes off.
TEST_F(ZipperWindowTest, AFailureWithTheBoxTickedWarnsAndNeverPowersOff) {
    QTemporaryDir junkDir;
    QFile junk(junkDir.filePath(QStringLiteral("junk.fdb")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(8192, 'x'));
    junk.close();
    tolvtest::onModal<TFZipper>([](TFZipper& w) {
        w.chbx_TurnComp->setChecked(true);
        w.bt_Start->click();
    });
    bool turnComp = false;
    try {
        DbArchiver(junk.fileName(), backup_.path()).doArchiveDbFile(turnComp);
        FAIL() << "a file that is no database was archived";
    } catch (const utl::KVException& e) {
        EXPECT_EQ(e.code(), QStringLiteral("4"));
    }
    EXPECT_FALSE(turnComp);
    EXPECT_TRUE(powerOff_.calls.empty());
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].text, utl::KVException(QStringLiteral("Zipper"), 3).message() +
                                          QStringLiteral("\nБаза данных: ") + junk.fileName());
    EXPECT_EQ(dialogs_.shown[0].type, ui::MsgType::Warning);
    EXPECT_TRUE(backupFiles().isEmpty());
}

// In either interface language the cancel reads as the user's cancel and the failure as a failure.
TEST_F(ZipperWindowTest, ACancelAndAFailureAreToldApartInBothLanguages) {
    const int saved = KVLibTranslator::instance().language();
    const auto restored = qScopeGuard([saved] { KVLibTranslator::instance().setLanguage(saved); });
    struct Row {
        int language;
        const char* cancelled;
        const char* failed;
    };
    for (const Row& row : {Row{1, "Архивация базы данных отменена: архив не создан.",
                               "Архив базы данных не создан: при архивации произошла ошибка."},
                           Row{2, "Архівацію бази даних скасовано: архів не створено.",
                               "Архів бази даних не створено: під час архівації сталася помилка."}}) {
        SCOPED_TRACE(row.language);
        KVLibTranslator::instance().setLanguage(row.language);
        EXPECT_EQ(utl::KVException(QStringLiteral("Zipper"), 4).message(), QString::fromUtf8(row.cancelled));
        EXPECT_EQ(utl::KVException(QStringLiteral("Zipper"), 3).message(), QString::fromUtf8(row.failed));
    }
}

}  // namespace
