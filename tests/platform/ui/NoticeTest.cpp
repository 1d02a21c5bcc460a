// Notices of the Qt dialogs on real windows of the offscreen platform, keys sent to the window that has
// the focus as a user's keys land: a notice stands above the window that raised it, has the keys until it
// closes and gives them back; it outlives its window, comes above a modal dialog open then, and two of
// them never stand at one place.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/dialogs/Notice.h"
#include "platform/ui/QtDialogs.h"

namespace {

const QString kText = QStringLiteral("Файл записан:\n/tmp/a.rtf\nи не открыт.");

std::vector<QMessageBox*> shownNotices() {
    std::vector<QMessageBox*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w);
            box && box->objectName() == QStringLiteral("Notice") && box->isVisible())
            found.push_back(box);
    return found;
}

// How a failure names a widget: its name, or its class within its parent.
QString nameOf(const QObject* o) {
    if (!o) return QStringLiteral("none");
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) + u'@' +
                                           (o->parent() ? nameOf(o->parent()) : QStringLiteral("top"))
                                     : o->objectName();
}

// Waits for the window's activation to come through the window system (a window's own handle reports
// active while a window standing above it is).
bool waitActive(const QWidget* window) {
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 300000);
}

// Raises a notice and returns it once its activation has come through.
QPointer<QMessageBox> raise(QObject* raisedBy) {
    const std::vector<QMessageBox*> before = shownNotices();
    ui::showNotice(kText, ui::MsgType::Warning, raisedBy);
    QMessageBox* fresh = nullptr;
    for (QMessageBox* box : shownNotices())
        if (std::find(before.begin(), before.end(), box) == before.end()) fresh = box;
    EXPECT_NE(fresh, nullptr);
    if (fresh) {
        EXPECT_TRUE(waitActive(fresh)) << nameOf(QApplication::activeWindow()).toStdString();
    }
    return fresh;
}

// A key as the user's keyboard gives it: to the window that has the focus, through the window system.
void press(Qt::Key key) {
    QWindow* focus = QGuiApplication::focusWindow();
    ASSERT_NE(focus, nullptr) << "no window has the keys";
    QTest::keyClick(focus, key);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// A window with a field that counts the Enters it gets.
template <class Window>
struct Working {
    Window window;
    QLineEdit* field = nullptr;
    int enters = 0;

    explicit Working(const QString& name, QWidget* parent = nullptr) : window(parent) {
        window.setObjectName(name);
        field = new QLineEdit(&window);
        field->setObjectName(name + QStringLiteral("Field"));
        QObject::connect(field, &QLineEdit::returnPressed, [this] { ++enters; });
        if constexpr (std::is_same_v<Window, QMainWindow>)
            window.setCentralWidget(field);
        else
            (new QVBoxLayout(&window))->addWidget(field);
    }
    void work() {
        window.show();
        window.activateWindow();
        field->setFocus();
        ASSERT_TRUE(waitActive(&window)) << nameOf(QApplication::activeWindow()).toStdString();
        ASSERT_EQ(nameOf(QApplication::focusWidget()), field->objectName());
    }
    // The user's keys are here, in the field.
    void expectKeys() const {
        EXPECT_TRUE(waitActive(&window)) << nameOf(QApplication::activeWindow()).toStdString();
        EXPECT_EQ(nameOf(QApplication::focusWidget()), field->objectName());
    }
};

// Where the notice stands and what has the keys while it shows.
void expectAboveWithTheKeys(const QMessageBox* notice, QWidget* owner) {
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->parentWidget(), owner);
    EXPECT_EQ(notice->windowModality(), Qt::NonModal);
    ASSERT_NE(notice->windowHandle(), nullptr);
    EXPECT_EQ(notice->windowHandle()->transientParent(), owner ? owner->windowHandle() : nullptr);
    EXPECT_EQ(nameOf(QApplication::activeWindow()), nameOf(notice));
    EXPECT_EQ(QGuiApplication::focusWindow(), notice->windowHandle());
    EXPECT_EQ(QApplication::focusWidget(), notice->button(QMessageBox::Ok));
}

// The Qt dialogs for the test alone: the tests after it find the dialogs as they were.
class NoticeTest : public ::testing::Test {
protected:
    ui::QtDialogs qt_;
    ui::ScopedDialogs scoped_{&qt_};

    void TearDown() override {
        for (QMessageBox* box : shownNotices()) delete box;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Raised by a window (its handle, as a started program's failure names it, or the widget itself), or by
// nobody while a window is active: the notice stands above that window with the keys, the Enter or Escape
// meant for it closes it and reaches no field, and the keys go back to the field they were in.
TEST_F(NoticeTest, ANoticeStandsAboveTheWindowThatRaisedItWithTheKeysUntilItCloses) {
    enum class Raiser { MainHandle, Dialog, Nobody };
    struct Row {
        const char* name;
        Raiser raiser;
        bool dialogWorks;  // else the main window has the keys when the notice comes
        Qt::Key key;
    };
    const Row rows[] = {
        {.name = "the main window's handle",
         .raiser = Raiser::MainHandle,
         .dialogWorks = false,
         .key = Qt::Key_Return},
        {.name = "the main window's handle while the dialog works",
         .raiser = Raiser::MainHandle,
         .dialogWorks = true,
         .key = Qt::Key_Escape},
        {.name = "a dialog", .raiser = Raiser::Dialog, .dialogWorks = false, .key = Qt::Key_Escape},
        {.name = "nobody, the dialog active",
         .raiser = Raiser::Nobody,
         .dialogWorks = true,
         .key = Qt::Key_Return},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Working<QMainWindow> main(QStringLiteral("main"));
        main.work();
        Working<QDialog> dialog(QStringLiteral("dialog"), &main.window);
        dialog.work();
        if (!row.dialogWorks) main.work();
        QObject* raisedBy = row.raiser == Raiser::MainHandle
                                ? static_cast<QObject*>(main.window.windowHandle())
                            : row.raiser == Raiser::Dialog ? static_cast<QObject*>(dialog.field)
                                                           : nullptr;
        QWidget* owner =
            row.raiser == Raiser::MainHandle ? static_cast<QWidget*>(&main.window) : &dialog.window;

        const QPointer<QMessageBox> notice = raise(raisedBy);
        expectAboveWithTheKeys(notice, owner);
        press(row.key);
        EXPECT_TRUE(notice.isNull()) << "the key closes the notice";
        EXPECT_EQ(main.enters + dialog.enters, 0) << "the key reached a field";
        // The keys go back to the window the user worked in: the one that raised the notice.
        if (row.raiser == Raiser::MainHandle)
            main.expectKeys();
        else
            dialog.expectKeys();
    }
}

// A notice that comes while a modal dialog is open belongs to the dialog, whoever raised it: a notice of
// a window the dialog shuts out could not be answered. The keys go back to the dialog after it.
TEST_F(NoticeTest, ANoticeRaisedUnderAModalDialogStandsAboveTheDialog) {
    Working<QMainWindow> main(QStringLiteral("main"));
    main.work();
    Working<QDialog> modal(QStringLiteral("modal"), &main.window);
    bool checked = false;
    QTimer::singleShot(0, &modal.window, [&] {
        modal.field->setFocus();
        ASSERT_TRUE(waitActive(&modal.window));
        const QPointer<QMessageBox> notice = raise(main.window.windowHandle());
        expectAboveWithTheKeys(notice, &modal.window);
        press(Qt::Key_Return);
        EXPECT_TRUE(notice.isNull());
        EXPECT_TRUE(modal.window.isVisible()) << "the Enter reached the dialog";
        EXPECT_EQ(modal.enters + main.enters, 0);
        modal.expectKeys();
        checked = true;
        modal.window.reject();
    });
    modal.window.exec();
    EXPECT_TRUE(checked);
}

// The window that raised a notice closes while it shows (closed, its modal loop ended, or destroyed at
// once): the notice stays where it stood, now over the window the user works in next, with the keys;
// its Enter gives them to that window.
TEST_F(NoticeTest, ANoticeOutlivesTheWindowThatRaisedIt) {
    enum class Ending { Closed, ModalEnded, Destroyed };
    for (const Ending ending : {Ending::Closed, Ending::ModalEnded, Ending::Destroyed}) {
        SCOPED_TRACE(static_cast<int>(ending));
        Working<QMainWindow> main(QStringLiteral("main"));
        main.work();
        auto dialog = std::make_unique<Working<QDialog>>(QStringLiteral("dialog"), &main.window);
        QPointer<QMessageBox> notice;
        QPoint stood;
        const auto raiseAndEnd = [&] {
            dialog->field->setFocus();
            ASSERT_TRUE(waitActive(&dialog->window));
            notice = raise(dialog->window.windowHandle());
            ASSERT_FALSE(notice.isNull());
            EXPECT_EQ(notice->parentWidget(), &dialog->window);
            stood = notice->pos();
            if (ending == Ending::Destroyed)
                dialog.reset();
            else if (ending == Ending::Closed)
                dialog->window.close();
            else
                dialog->window.accept();
        };
        if (ending == Ending::ModalEnded) {
            QTimer::singleShot(0, &dialog->window, raiseAndEnd);
            dialog->window.exec();
        } else {
            dialog->work();
            raiseAndEnd();
        }
        ASSERT_FALSE(notice.isNull()) << "the notice went with its window";
        ASSERT_TRUE(waitActive(notice.data()))
            << nameOf(QApplication::activeWindow()).toStdString() << " parent "
            << nameOf(notice->parentWidget()).toStdString() << " visible " << notice->isVisible();
        expectAboveWithTheKeys(notice, &main.window);
        EXPECT_EQ(notice->pos(), stood);
        press(Qt::Key_Return);
        EXPECT_TRUE(notice.isNull());
        EXPECT_EQ(main.enters, 0);
        main.expectKeys();
    }
}

// With no window active the notice goes to the main window; with no window shown at all it stands alone.
// Either way it has the keys, and its Enter closes it and nothing else.
TEST_F(NoticeTest, ANoticeRaisedWithNoWindowActive) {
    Working<QMainWindow> main(QStringLiteral("main"));
    main.work();
    {
        // The active window goes away and leaves none active.
        QWidget passing;
        passing.show();
        ASSERT_TRUE(waitActive(&passing));
    }
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    QPointer<QMessageBox> notice = raise(nullptr);
    expectAboveWithTheKeys(notice, &main.window);
    press(Qt::Key_Return);
    EXPECT_TRUE(notice.isNull());
    EXPECT_EQ(main.enters, 0);
    main.expectKeys();

    main.window.hide();
    QApplication::processEvents();
    notice = raise(nullptr);
    expectAboveWithTheKeys(notice, nullptr);
    press(Qt::Key_Escape);
    EXPECT_TRUE(notice.isNull());
}

// A notice that comes while a question waits for its answer stands clear of the question, not over it:
// the Enter that closes the notice is seen to be the notice's, and the question waits on with the keys.
TEST_F(NoticeTest, ANoticeThatComesWhileAQuestionWaitsStandsClearOfIt) {
    Working<QMainWindow> main(QStringLiteral("main"));
    main.window.resize(600, 400);
    main.work();
    bool checked = false;
    QTimer::singleShot(0, &main.window, [&] {
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(question, nullptr);
        ASSERT_TRUE(waitActive(question));
        const QPointer<QMessageBox> notice = raise(main.window.windowHandle());
        ASSERT_FALSE(notice.isNull());
        EXPECT_FALSE(notice->frameGeometry().intersects(question->frameGeometry()))
            << "notice at " << notice->frameGeometry().y() << ", question at "
            << question->frameGeometry().y();
        press(Qt::Key_Return);
        EXPECT_TRUE(notice.isNull()) << "the Enter closes the notice";
        EXPECT_TRUE(question->isVisible()) << "and answers no question";
        ASSERT_TRUE(waitActive(question));
        checked = true;
        press(Qt::Key_Escape);
    });
    EXPECT_FALSE(ui::askYesNo(QStringLiteral("Вернуть излишек клиенту?")));
    EXPECT_TRUE(checked);
    EXPECT_EQ(main.enters, 0);
}

// Notices of one window do not stand at one place: each comes down and to the right of the others, clear
// of their title bars. The newest has the keys; as each closes the keys go to the one left, and from the
// last back to the window.
TEST_F(NoticeTest, TwoNoticesNeverHideOneAnother) {
    Working<QMainWindow> main(QStringLiteral("main"));
    main.window.resize(900, 700);
    main.work();
    std::vector<QPointer<QMessageBox>> notices;
    for (int i = 0; i < 3; ++i) {
        notices.push_back(raise(main.window.windowHandle()));
        ASSERT_FALSE(notices.back().isNull());
        expectAboveWithTheKeys(notices.back(), &main.window);
    }
    const int step = notices[0]->fontMetrics().height();
    for (std::size_t i = 0; i < notices.size(); ++i)
        for (std::size_t j = i + 1; j < notices.size(); ++j) {
            SCOPED_TRACE(std::to_string(i) + " and " + std::to_string(j));
            const QRect older = notices[i]->frameGeometry();
            const QRect newer = notices[j]->frameGeometry();
            EXPECT_GE(qAbs(newer.left() - older.left()), step);
            EXPECT_GE(qAbs(newer.top() - older.top()), step);
            // The older one's title bar and its left edge stay in sight.
            EXPECT_FALSE(newer.contains(older.topLeft() + QPoint(1, 1)));
        }
    for (std::size_t left = notices.size(); left-- > 0;) {
        press(Qt::Key_Return);
        EXPECT_TRUE(notices[left].isNull());
        if (left > 0) {
            ASSERT_TRUE(waitActive(notices[left - 1].data()));
            expectAboveWithTheKeys(notices[left - 1], &main.window);
        }
    }
    EXPECT_EQ(main.enters, 0);
    main.expectKeys();
}

}  // namespace
