/*
 * Checks the free functions in ui that ask, show and choose, through two kinds of backend.
 * Scripted dialogs answer from queues and record what was asked, so those tests need no event
 * loop; the real Qt dialogs block in a nested loop. For that reason each test of a blocking Qt
 * dialog arms a zero-delay timer first and only then makes the call: the timer fires inside the
 * dialog's loop, inspects the dialog and presses or closes it. The installed backend is global
 * state, so the tests hold it through scope objects that put the former one back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/dialogs/Notice.h"
#include "platform/dialogs/Wait.h"
#include "platform/ui/QtDialogs.h"
#include "platform/ui/Translations.h"

namespace {

// The program's Qt boxes and hourglass, installed as its start-up installs them, for one test: the
// dialogs and the hourglass of before come back at its end, so that no later test meets a real box
// nobody answers.
class ProgramDialogs {
public:
    // The former objects are read in the initialiser list, which runs before the body installs the
    // new ones. Read after the install, they would be the Qt ones, and the destructor would
    // restore nothing.
    ProgramDialogs() : dialogs_(&ui::dialogs()), cursor_(&ui::busyCursor()), wait_(&ui::waitDisplay()) {
        ui::installQtDialogs();
    }
    ~ProgramDialogs() {
        ui::setDialogs(dialogs_);
        ui::setBusyCursor(cursor_);
        ui::setWaitDisplay(wait_);
    }
    // A copy would hold the same saved pointers and restore them a second time, possibly over
    // something installed since.
    ProgramDialogs(const ProgramDialogs&) = delete;
    ProgramDialogs& operator=(const ProgramDialogs&) = delete;

private:
    // Borrowed pointers, never deleted here; the objects behind them must outlive the test.
    ui::Dialogs* dialogs_;
    ui::BusyCursor* cursor_;
    ui::WaitDisplay* wait_;
};

// One queued answer serves two questions: the first takes No and gives false, the second finds the
// queue empty. The error box is recorded in the same list, so the three texts come out in call
// order.
TEST(DialogsTest, ScriptedDialogsRecordAndAnswer) {
    ui::ScriptedDialogs scripted;
    // Declared after the object it points to, so it is destroyed first and the global never refers
    // to a dead object.
    ui::ScopedDialogs scope(&scripted);
    scripted.answers = {ui::ModalResult::No};
    EXPECT_FALSE(ui::askYesNo(QStringLiteral("Удалить договор?")));
    EXPECT_TRUE(ui::askYesNo(QStringLiteral("Ещё раз?")));  // script used up: the first button
    ui::showError(QStringLiteral("Ошибка"));
    EXPECT_EQ(scripted.texts(), QStringList({QStringLiteral("Удалить договор?"), QStringLiteral("Ещё раз?"),
                                             QStringLiteral("Ошибка")}));
    // Index 2 is the third box shown, the error, after the two questions.
    EXPECT_EQ(scripted.shown[2].type, ui::MsgType::Error);

    QString user = QStringLiteral("SYSDBA"), password;
    // One entry per prompt: a string is typed and accepted, nullopt is a cancel. The first call
    // below therefore returns true and fills password, the second returns false.
    scripted.passwords = {QStringLiteral("secret"), std::nullopt};
    EXPECT_TRUE(ui::dialogs().loginPrompt(QStringLiteral("Пароль"), user, true, password));
    EXPECT_EQ(password, QStringLiteral("secret"));
    EXPECT_FALSE(ui::dialogs().loginPrompt(QStringLiteral("Пароль"), user, true, password));
}

TEST(DialogsTest, ScriptedChoosersRecordTheQuestionAndAnswerInOrder) {
    ui::ScriptedDialogs scripted;
    ui::ScopedDialogs scope(&scripted);
    // Files and folders have separate queues, so the folder answer is not used up by the two file
    // questions before it.
    scripted.chosenFiles = {QStringLiteral("/data/Акт.rtf"), std::nullopt};
    scripted.chosenFolders = {QStringLiteral("/data/out")};
    EXPECT_EQ(
        ui::chooseOpenFile(QStringLiteral("Выбрать шаблон"), QStringLiteral("Файл формата *.rtf (*.rtf)")),
        QStringLiteral("/data/Акт.rtf"));
    // This takes the second queued entry, an explicit cancel. The false passed here is what the
    // record at index 1 is checked for below.
    EXPECT_EQ(ui::chooseOpenFile(QStringLiteral("Ещё"), QString(), false), std::nullopt);
    EXPECT_EQ(ui::chooseFolder(QStringLiteral("Папка"), QStringLiteral("/data"), false),
              QStringLiteral("/data/out"));
    // The script used up: cancelled.
    EXPECT_EQ(ui::chooseFolder(QStringLiteral("Папка"), QString()), std::nullopt);
    // With both file entries taken, a third file question also comes back empty.
    EXPECT_EQ(ui::chooseOpenFile(QStringLiteral("Выбрать шаблон"), QString()), std::nullopt);

    using Kind = ui::ScriptedDialogs::Chooser::Kind;
    // Five calls, five records, the cancelled ones included. ASSERT stops the test here, since the
    // indexing below would run past the end of a shorter list.
    ASSERT_EQ(scripted.choosers.size(), 5u);
    EXPECT_EQ(scripted.choosers[0].kind, Kind::OpenFile);
    EXPECT_EQ(scripted.choosers[0].caption, QStringLiteral("Выбрать шаблон"));
    EXPECT_EQ(scripted.choosers[0].filterOrStart, QStringLiteral("Файл формата *.rtf (*.rtf)"));
    // The first call left its last argument out, so this pins the default to true; the record at
    // index 3 does the same for the folder chooser.
    EXPECT_TRUE(scripted.choosers[0].flag);
    EXPECT_FALSE(scripted.choosers[1].flag);
    EXPECT_EQ(scripted.choosers[2].kind, Kind::Folder);
    EXPECT_EQ(scripted.choosers[2].filterOrStart, QStringLiteral("/data"));
    EXPECT_FALSE(scripted.choosers[2].flag);
    EXPECT_TRUE(scripted.choosers[3].flag);
    // Choosers are kept apart from message boxes: five questions asked, yet the list of boxes
    // stays empty.
    EXPECT_TRUE(scripted.shown.empty());
}

TEST(DialogsTest, ChoosersWithoutDialogsInstalledRaiseTheirCaption) {
    // No scope object is set up here, so the calls meet whatever is installed between tests. This
    // is why other tests must restore the former dialogs.
    for (const auto& ask : std::vector<std::function<void()>>{
             [] { ui::chooseOpenFile(QStringLiteral("Выбрать шаблон"), QString()); },
             [] { ui::chooseFolder(QStringLiteral("Выбрать шаблон"), QString()); }}) {
        try {
            ask();
            // ADD_FAILURE records the failure and lets the loop go on to the second chooser, where
            // FAIL would leave the test.
            ADD_FAILURE() << "no exception";
        } catch (const core::Exception& e) {
            // Only the end of the message is compared, which leaves room for a prefix before the
            // caption.
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("Выбрать шаблон")));
        }
    }
}

// The real Qt choosers, answered as a user would: the file or folder typed into the dialog and accepted,
// or the dialog rejected.
TEST(DialogsTest, QtChoosersAnswerTheChosenPathOrNone) {
    ui::QtDialogs qt;
    ui::ScopedDialogs scope(&qt);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Акт.rtf"));
    {
        // The inner block closes the file before a chooser opens; it must exist on disk because
        // the chooser accepts existing files only.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out")));

    // What the timer saw of the dialog, copied out because the checks run after the dialog has
    // closed.
    struct Seen {
        QString title;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        bool readOnly = false;
        QString directory;
    };
    // Must be called before the chooser, which blocks until it is answered. The name, path and
    // accept flag are copied into the timer's lambda, as this call has returned by the time it
    // fires; seen is held by reference and has to outlive the chooser call.
    const auto answer = [](const char* name, const QString& path, bool accept, Seen& seen) {
        QTimer::singleShot(0, [=, &seen] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d || d->objectName() != QLatin1String(name)) {
                ADD_FAILURE() << "no " << name;
                // Whatever modal window did open is closed, so that the blocked call returns and
                // the test fails instead of hanging.
                if (QWidget* w = QApplication::activeModalWidget()) w->close();
                return;
            }
            // Filled before the accept or reject branch, so a cancelled chooser can be checked as
            // well.
            seen = {d->windowTitle(), d->fileMode(), d->testOption(QFileDialog::ReadOnly),
                    d->directory().absolutePath()};
            if (!accept) {
                d->reject();
                return;
            }
            d->selectFile(path);
            // QFileDialog declares accept() protected, while QDialog has it public. The call
            // through the base is virtual and still runs the file dialog's own checks on the
            // selection.
            static_cast<QDialog*>(d)->accept();
        });
    };

    Seen seen;
    answer("OpenFileChooser", file, true, seen);
    EXPECT_EQ(
        ui::chooseOpenFile(QStringLiteral("Выбрать шаблон"), QStringLiteral("Файл формата *.rtf (*.rtf)")),
        file);
    EXPECT_EQ(seen.title, QStringLiteral("Выбрать шаблон"));
    EXPECT_EQ(seen.mode, QFileDialog::ExistingFile);

    answer("OpenFileChooser", file, false, seen);
    EXPECT_EQ(ui::chooseOpenFile(QStringLiteral("Выбрать шаблон"), QString()), std::nullopt);

    answer("FolderChooser", dir.filePath(QStringLiteral("out")), true, seen);
    EXPECT_EQ(ui::chooseFolder(QStringLiteral("Папка"), dir.path(), true),
              dir.filePath(QStringLiteral("out")));
    EXPECT_EQ(seen.mode, QFileDialog::Directory);
    // The chooser's last argument appears inverted in the dialog: true gives a dialog that is not
    // read-only, false, as in the last call below, gives a read-only one.
    EXPECT_FALSE(seen.readOnly);
    EXPECT_EQ(seen.directory, QDir(dir.path()).absolutePath());

    answer("FolderChooser", QString(), false, seen);
    EXPECT_EQ(ui::chooseFolder(QStringLiteral("Папка"), dir.path(), false), std::nullopt);
    EXPECT_TRUE(seen.readOnly);
}

TEST(DialogsTest, AGuardedActionGoesToTheInstalledExceptionHandler) {
    ui::ScriptedDialogs scripted;
    ui::ScopedDialogs scope(&scripted);
    // The standard display: the program's own text, or the text of any other exception.
    ui::runGuarded([] { throw core::Exception(QStringLiteral("Нет связи")); });
    // Not a core::Exception, so the box can only take its text from what().
    ui::runGuarded([] { throw std::runtime_error("plain"); });
    EXPECT_EQ(scripted.texts(), QStringList({QStringLiteral("Нет связи"), QStringLiteral("plain")}));

    QStringList handled;
    // The handler captures handled by reference, so it has to be replaced before that list goes
    // out of scope. The handler it displaced is returned.
    auto previous = ui::setExceptionHandler([&](const std::exception& e) { handled << e.what(); });
    ui::runGuarded([] { throw std::runtime_error("to the handler"); });
    EXPECT_EQ(handled, QStringList{QStringLiteral("to the handler")});
    // Still the two boxes from before: an installed handler replaces the standard display and does
    // not add to it.
    EXPECT_EQ(scripted.shown.size(), 2u);
    // An empty function stands for the standard display; handing it back restores the boxes, as
    // the third one below shows.
    EXPECT_FALSE(previous);
    ui::setExceptionHandler(std::move(previous));
    ui::runGuarded([] { throw std::runtime_error("shown again"); });
    EXPECT_EQ(scripted.shown.size(), 3u);
}

TEST(DialogsTest, NothingInstalledRaisesTheText) {
    try {
        ui::showInfo(QStringLiteral("Готово"));
        FAIL();
    } catch (const core::Exception& e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("Готово")));
    }
}

TEST(DialogsTest, QtBoxIsARealMessageBox) {
    const ProgramDialogs installed;
    // Answer the real box as a user would: find it and press its "No" button.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // topLevelWidgets() also lists hidden windows, so only a visible message box is
            // answered.
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                EXPECT_EQ(box->text(), QStringLiteral("Закрыть договор?"));
                // The click ends the box's modal loop; without it askYesNo would never return.
                box->button(QMessageBox::No)->click();
            }
        }
    });
    EXPECT_FALSE(ui::askYesNo(QStringLiteral("Закрыть договор?")));
}

// A message is shown as the text it is: names, paths and template errors that hold "<" are not read as
// markup, which would swallow or restyle part of them.
TEST(DialogsTest, TheBoxShowsItsTextAsPlainText) {
    const ProgramDialogs installed;
    const QString text = QStringLiteral("Клиент <b>Ёжиков</b>: a cell holds text and <br/> only");
    // Stays empty unless a label holding the name is found, so the comparison at the end also
    // fails when the text was never displayed.
    QString shown;
    QTimer::singleShot(0, [&shown] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                EXPECT_EQ(box->textFormat(), Qt::PlainText);
                for (const QLabel* label : box->findChildren<QLabel*>())
                    if (label->text().contains(QStringLiteral("Ёжиков"))) {
                        // The box's own format is only a setting; the label that draws the text is
                        // checked too.
                        EXPECT_EQ(label->textFormat(), Qt::PlainText);
                        shown = label->text();
                    }
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    ui::showError(text);
    EXPECT_EQ(shown, text);
}

// A notice comes back at once, its box left open beside the windows: not modal, its text plain, and
// gone once its OK is pressed. Dialogs without notices show it as a box with OK.
TEST(DialogsTest, ANoticeWaitsForNobody) {
    const ProgramDialogs installed;
    const QString text = QStringLiteral("Файл записан:\n/tmp/a <b>.rtf\nи не открыт.");
    ui::showNotice(text);
    // QPointer turns null when the box is destroyed, which lets the end of its life be checked
    // without touching freed memory.
    QPointer<QMessageBox> notice;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->objectName() == QStringLiteral("Notice"))
            notice = box;
    ASSERT_FALSE(notice.isNull());
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(notice->isModal());
    EXPECT_EQ(notice->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(notice->text(), text);
    EXPECT_EQ(notice->textFormat(), Qt::PlainText);
    // The call above gave no type, so this pins the default to a warning; the scripted call below
    // passes Error explicitly.
    EXPECT_EQ(notice->icon(), QMessageBox::Warning);
    notice->button(QMessageBox::Ok)->click();
    // The closed box is deleted through a posted event. No event loop runs in this test, so the
    // deferred deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(notice.isNull());

    ui::ScriptedDialogs boxes;
    // Nested inside the Qt installation: it is destroyed first and hands back the Qt dialogs,
    // which the outer object then replaces with the former ones.
    const ui::ScopedDialogs scoped(&boxes);
    ui::showNotice(text, ui::MsgType::Error);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, text);
    EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
    EXPECT_EQ(boxes.shown[0].buttons, ui::Button::Ok);
}

// With Qt's translations of the interface language installed, the standard buttons of a real box
// read in that language, not in English.
TEST(DialogsTest, TheBoxesButtonsSpeakTheInterfaceLanguage) {
    const ProgramDialogs installed;
    struct Case {
        const char* name;
        int language;
        QString yes, no;
    };
    for (const Case& c :
         {Case{.name = "Russian", .language = ui::kLanguageRussian, .yes = "Да", .no = "Нет"},
          Case{.name = "Ukrainian", .language = ui::kLanguageUkrainian, .yes = "Так", .no = "Ні"}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ui::Translations::installQtTranslations(c.language));
        QStringList texts;
        QTimer::singleShot(0, [&texts] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    // Yes is read before No, the order of the expected list. Button texts may
                    // carry an ampersand marking the shortcut key, so "&Да" is compared as "Да".
                    for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No})
                        texts << box->button(b)->text().remove(u'&');
                    box->button(QMessageBox::Yes)->click();
                }
            }
        });
        EXPECT_TRUE(ui::askYesNo(QStringLiteral("Закрыть договор?")));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(texts, (QStringList{c.yes, c.no}));
    }
}

// The password prompt names its fields in the interface language, shows its caption whole in the title bar,
// and answers the password typed.
TEST(DialogsTest, ThePasswordPromptNamesItsFieldsInTheInterfaceLanguage) {
    const ProgramDialogs installed;
    const int before = ui::Translations::language();
    // A guard, so the language is restored even when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([before] { ui::Translations::setLanguage(before); });
    struct Case {
        const char* name;
        int language;
        QStringList labels;
    };
    for (const Case& c : {Case{.name = "Russian",
                         .language = ui::kLanguageRussian,
                         .labels = {QStringLiteral("Пользователь"), QStringLiteral("Пароль")}},
                          Case{.name = "Ukrainian",
                          .language = ui::kLanguageUkrainian,
                          .labels = {QStringLiteral("Користувач"), QStringLiteral("Пароль")}}}) {
        SCOPED_TRACE(c.name);
        ui::Translations::setLanguage(c.language);
        QStringList labels;
        const QString caption = QStringLiteral("Введите пароль SYSDBA");
        QTimer::singleShot(0, [&labels, &caption] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Wider than the caption in the title bar's bold font by the bar's buttons.
            QFont bold = dialog->font();
            bold.setBold(true);
            EXPECT_GE(dialog->width(), QFontMetrics(bold).horizontalAdvance(caption) + 100);
            // Texts are gathered in the order findChildren gives them and compared as a list, so
            // the user label has to come before the password label.
            for (const QLabel* label : dialog->findChildren<QLabel*>()) labels << label->text();
            const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
            // The fields are told apart by position: the first is the user name, locked by the
            // true passed to loginPrompt, the second the password.
            ASSERT_EQ(edits.size(), 2);
            EXPECT_TRUE(edits[0]->isReadOnly());
            QTest::keyClicks(edits[1], QStringLiteral("masterkey"));
            // Return accepts the prompt, which ends its loop and lets loginPrompt return true.
            QTest::keyClick(edits[1], Qt::Key_Return);
        });
        QString user = QStringLiteral("SYSDBA");
        QString password;
        EXPECT_TRUE(ui::dialogs().loginPrompt(caption, user, true, password));
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(user, QStringLiteral("SYSDBA"));
        EXPECT_EQ(password, QStringLiteral("masterkey"));
    }
}

// A proposed folder is where the save chooser starts, with no name typed in; a proposed file is named.
TEST(DialogsTest, TheSaveChooserStartsInAProposedFolderOrWithAProposedName) {
    ui::QtDialogs qt;
    ui::ScopedDialogs scope(&qt);
    QTemporaryDir dir;
    // The folder has to exist on disk, as a path alone does not tell a folder from a file without
    // an extension.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out")));
    const QString out = QDir(dir.path()).absoluteFilePath(QStringLiteral("out"));
    struct Case {
        const char* name;
        QString proposed;
        QString directory;
        QString typed;
    };
    // The folder case proposes ".../out" and expects that directory with an empty name. The file
    // case proposes ".../out/3.tve" and expects the same directory with "3.tve" typed; that file
    // is never created.
    const Case cases[] = {
        {"folder", out, out, QString()},
        {"file", out + QStringLiteral("/3.tve"), out, QStringLiteral("3.tve")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString directory;
        // A marker unlike either expected value. Starting from an empty string, the folder case
        // would pass even if the name field were not found.
        QString typed = QStringLiteral("<not shown>");
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d || d->objectName() != QLatin1String("SaveFileChooser")) {
                ADD_FAILURE() << "no save chooser";
                if (QWidget* w = QApplication::activeModalWidget()) w->close();
                return;
            }
            directory = d->directory().absolutePath();
            // The object name Qt's own file dialog gives its name field; a native dialog has no
            // such child.
            if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) typed = edit->text();
            // Rejecting ends the chooser, hence the nullopt expected below in both cases.
            d->reject();
        });
        EXPECT_EQ(ui::chooseSaveFile({.caption = QStringLiteral("Сохранить"),
                                      .filter = QStringLiteral("файл экспорта (*.tve)"),
                                      .proposedName = c.proposed,
                                      .defaultExtension = QStringLiteral("tve")}),
                  std::nullopt);
        EXPECT_EQ(directory, c.directory);
        EXPECT_EQ(typed, c.typed);
    }
}

}  // namespace

// A wait for another workstation shows at once, before any event is let through: the busy cursor and a
// line over the foot of the window in use, replaced by the next line and gone with the wait.
TEST(DialogsTest, AWaitShowsItsLineOverTheWindowInUseUntilItEnds) {
    const ProgramDialogs program;
    QWidget window;
    window.resize(400, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    // The line goes over the active window, so activation must be complete first; the limit is in
    // milliseconds, five minutes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 300000));
    // Looked up afresh at each use, since the label may be replaced or destroyed between checks;
    // null means no line is there.
    const auto line = [&] { return window.findChild<QLabel*>(QStringLiteral("WaitLine")); };
    {
        const ui::ShownWait wait(QStringLiteral("Касу за 15.12.2026 зараз записує інше робоче місце"));
        ASSERT_NE(line(), nullptr);
        EXPECT_TRUE(line()->isVisible());
        EXPECT_EQ(line()->text(), QStringLiteral("Касу за 15.12.2026 зараз записує інше робоче місце"));
        // QRect::bottom() is the last row inside the rectangle. In a window 300 high the line ends
        // at row 295, leaving rows 296 to 299 free.
        EXPECT_EQ(line()->geometry().bottom(), window.height() - 5);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // A second text during the same wait changes the line in place; the wait object still ends
        // it.
        ui::waitDisplay().show(QStringLiteral("Вид послуги зараз змінюється"));
        EXPECT_EQ(line()->text(), QStringLiteral("Вид послуги зараз змінюється"));
    }
    // The end of the block destroyed the wait. The line must be gone already, with no events
    // processed in between.
    EXPECT_EQ(line(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A dialog's buttons at its foot stay in sight: the line stands above them.
    QPushButton ok(QStringLiteral("OK"), &window);
    QPushButton cancel(QStringLiteral("Скасувати"), &window);
    QPushButton top(QStringLiteral("..."), &window);
    // This button covers rows 262 to 291 and the next one 266 to 291, so the higher top, 262,
    // decides where the line may end.
    ok.setGeometry(200, 262, 90, 30);
    cancel.setGeometry(300, 266, 90, 26);
    top.setGeometry(10, 10, 40, 24);
    // Children added to a window already on screen stay hidden until shown.
    ok.show();
    cancel.show();
    top.show();
    {
        const ui::ShownWait wait(QStringLiteral("Касу за 15.12.2026 зараз записує інше робоче місце"));
        ASSERT_NE(line(), nullptr);
        // 262 - 5 gives 257, four free rows above the higher button.
        EXPECT_EQ(line()->geometry().bottom(), 262 - 5);
        // The button near the top covers rows 10 to 33. It must not push the line up: the line
        // still lies wholly below it.
        EXPECT_GT(line()->geometry().top(), top.geometry().bottom());
        EXPECT_FALSE(line()->geometry().intersects(ok.geometry()));
        EXPECT_FALSE(line()->geometry().intersects(cancel.geometry()));
    }
}
