#pragma once
// Keys as a user presses them in a window, for texts QTest's key clicks cannot send (they know Latin
// letters only), and in a grid: the first key into the grid, which opens the current cell's editor, the
// rest into that editor; and a button clicked as a mouse clicks it.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QWidget>

namespace tolvtest {

// One key of the character, pressed and released.
inline void typeChar(QWidget* to, QChar c) {
    const int key = c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(to, &release);
}

// The text typed into the view's current cell: the first key opens its editor, the others go to it.
inline void typeIntoCell(QAbstractItemView& view, const QString& text) {
    for (const QChar c : text) {
        QWidget* editor = view.indexWidget(view.currentIndex());
        QWidget* to = editor ? (editor->focusProxy() ? editor->focusProxy() : editor) : &view;
        typeChar(to, c);
    }
}

// Enter in the current cell's editor (it stores what the editor holds), or in the view.
inline void enterInCell(QAbstractItemView& view) {
    QWidget* editor = view.indexWidget(view.currentIndex());
    const auto send = [](QWidget* to, QEvent::Type type) {
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(to, &key);
    };
    QWidget* to = editor ? editor : &view;
    send(to, QEvent::KeyPress);
    send(to, QEvent::KeyRelease);
    // The editor is committed and closed by a queued call.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The button of the window clicked: by a real press in the window (the press moves the focus first, so an
// open cell is taken on the way) or by the button's own click alone.
inline void clickButton(QWidget& window, QAbstractButton& button, bool byPress) {
    if (byPress)
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          button.mapTo(&window, button.rect().center()));
    else
        button.click();
}

}  // namespace tolvtest
