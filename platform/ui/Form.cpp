/*
 * The base of the program's windows: a QDialog that closes with a ModalResult, runs formShow and
 * formClose around its time on screen and can keep its placement in an ini file. Every close
 * through accept, reject or setModalResult ends in done(), which runs the close step once per
 * showing and stays open if that throws. Save buttons bound with onSave first take what is still
 * being typed in the grids, and hold the save back when that changed figures on the screen. The
 * placement file and program termination can be redirected by hooks.
 */
#include "platform/ui/Form.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include "platform/core/Exception.h"
#include "platform/os/IniFile.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/Words.h"

namespace ui {

namespace {

TerminateHook& terminateHook() {
    static TerminateHook hook;
    return hook;
}

}  // namespace

Form::Form(const QString& componentName, QWidget* owner, Qt::WindowFlags flags) : QDialog(owner, flags) {
    setObjectName(componentName);
}

Form::~Form() = default;

// An exception from the show step cannot leave through Qt's event loop, so showEvent stores it and
// it is rethrown here once exec() has returned. A form that closed without a result counts as
// cancelled.
ModalResult Form::showModal() {
    modalResult_ = ModalResult::None;
    showError_ = nullptr;
    setModal(true);
    exec();
    if (showError_) {
        const std::exception_ptr error = showError_;
        showError_ = nullptr;
        std::rethrow_exception(error);
    }
    if (modalResult_ == ModalResult::None) modalResult_ = ModalResult::Cancel;
    return modalResult_;
}

// None is just stored and leaves the form open; any other result closes it, Ok and Yes as
// accepted, the rest as rejected.
void Form::setModalResult(ModalResult result) {
    modalResult_ = result;
    if (result == ModalResult::None) return;
    const bool accepted = result == ModalResult::Ok || result == ModalResult::Yes;
    const ModalResult kept = result;
    done(accepted ? QDialog::Accepted : QDialog::Rejected);
    // done() clears the result when the close step kept the form open.
    if (!isVisible()) modalResult_ = kept;
}

// autoDefault is turned off because Qt would otherwise make a focused button the default one. A
// null button leaves the form without a default.
void Form::setDefaultButton(QPushButton* button) {
    defaultButton_ = button;
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(b == button);
    }
}

// Qt emits released before clicked, so the note in takenFor_ is cleared by a zero timer: it runs
// after the click has read it, and also when no click follows. The save runs only if takeTyped
// agrees and requireNumbersTaken does not throw.
void Form::onSave(QAbstractButton* button, std::function<void()> save) {
    // A press released off the button saves nothing: what it took is on the screen for the next click.
    connect(button, &QAbstractButton::released, this,
            [this] { QTimer::singleShot(0, this, [this] { takenFor_ = nullptr; }); });
    connect(button, &QAbstractButton::clicked, this, [this, button, save = std::move(save)] {
        runGuarded([this, button, &save] {
            if (!takeTyped(*button)) return;
            requireNumbersTaken(*this);
            save();
        });
    });
}

QStringList Form::figuresShown() const {
    return shownFigures(*this);
}

// For a row stored on the way to the button, before its click: takeTyped would then find the new
// figures already on the screen and see no change by itself.
void Form::noteTakenOnTheWay(QWidget* to, bool figuresChanged) {
    takenFor_ = to;
    takenChanged_ = figuresChanged;
}

// True lets the save go on. If taking the typed rows moves a footer from 10 to 15, the user is
// told and the save waits; the next click finds 15 before and after and goes through. The note is
// dropped at once, so it holds back one click at most.
bool Form::takeTyped(const QAbstractButton& button) {
    const bool changedOnTheWay = takenFor_ == &button && takenChanged_;
    takenFor_ = nullptr;
    const QStringList before = shownFigures(*this);
    for (DbGrid* grid : findChildren<DbGrid*>()) {
        // Child windows are also found by findChildren; their grids are not this form's to store.
        if (grid->window() == this && !grid->takeTypedRow()) return false;
    }
    if (!changedOnTheWay && shownFigures(*this) == before) return true;
    // The ampersand marks the shortcut key in a button's text: "&Save" is named as "Save".
    showInfo(fillIn(platformText("figuresChanged"), {button.text().remove(u'&')}));
    return false;
}

// The texts are compared as an ordered list, so a label that appears or disappears counts as a
// change as well. Line edits count only when read-only, as these show results rather than typing.
QStringList shownFigures(const QWidget& window) {
    QStringList figures;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (w->window() != &window || !w->isVisibleTo(&window)) continue;
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            figures << label->text();
        } else if (const auto* number = qobject_cast<const QAbstractSpinBox*>(w)) {
            figures << number->text();
        } else if (const auto* line = qobject_cast<const QLineEdit*>(w); line && line->isReadOnly()) {
            figures << line->text();
        } else if (const auto* grid = qobject_cast<const DbGrid*>(w)) {
            for (const grid::Column& c : grid->columns()) {
                if (c.visible && !c.footer.isEmpty()) figures << c.footer;
            }
        }
    }
    return figures;
}

void Form::accept() {
    setModalResult(ModalResult::Ok);
}

void Form::reject() {
    setModalResult(ModalResult::Cancel);
}

// A direct call with a plain dialog code gets its result derived here, before formClose, which can
// then read it. closing_ keeps the close step from running again and stays set until the next
// show.
void Form::done(int result) {
    if (modalResult_ == ModalResult::None)
        modalResult_ = result == QDialog::Accepted ? ModalResult::Ok : ModalResult::Cancel;
    if (isVisible() && !closing_) {
        closing_ = true;
        try {
            formClose();
            if (!placementFile_.isEmpty()) savePlacement(placementFile_, placementSection_);
        } catch (const std::exception&) {
            // As on the platform, a failing close handler keeps the form open.
            closing_ = false;
            modalResult_ = ModalResult::None;
            // Rethrows the exception being handled, so that runGuarded deals with it as with any
            // other.
            runGuarded([] { throw; });
            return;
        }
    }
    QDialog::done(result);
}

void Form::showEvent(QShowEvent* event) {
    // Spontaneous events come from the window system, such as a restore from minimised, and must
    // not run the show step again.
    if (!event->spontaneous()) {
        closing_ = false;
        // Enter is answered by keyPressEvent alone: no button becomes default on its own.
        for (QPushButton* b : findChildren<QPushButton*>()) {
            b->setAutoDefault(false);
            b->setDefault(b == defaultButton_);
        }
        try {
            // Before formShow, so that the form's own code has the last word on size and position.
            if (!placementFile_.isEmpty()) restorePlacement(placementFile_, placementSection_);
            formShow();
        } catch (const std::exception&) {
            if (isModal()) {
                // Leaves showModal() once the modal loop runs; no close step for a form never shown.
                showError_ = std::current_exception();
                closing_ = true;
                // Queued because exec() shows the form before its loop runs: a direct close here
                // would come too early to end that loop.
                QMetaObject::invokeMethod(
                    this, [this] { QDialog::done(QDialog::Rejected); }, Qt::QueuedConnection);
            } else {
                runGuarded([] { throw; });
            }
        }
    }
    QDialog::showEvent(event);
}

void Form::keyPressEvent(QKeyEvent* event) {
    // Enter on the keypad carries the keypad modifier; without it both Enter keys count as plain.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier && cancelButton_) {
        // With a cancel button set, Esc is used up even when the button is hidden or disabled, so
        // it cannot close the form past it.
        if (cancelButton_->isVisible() && cancelButton_->isEnabled()) cancelButton_->click();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        // A focused button wins over the default one. Without a usable target the key does
        // nothing.
        QPushButton* target = focused ? focused : defaultButton_.data();
        if (target && target->isVisible() && target->isEnabled()) target->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Form::savePlacement(const QString& iniFile, const QString& section) const {
    const os::IniFile ini(iniFile);
    // A maximised form stores the geometry it would return to, not the one filling the screen.
    const QRect normal = isMaximized() ? normalGeometry() : QRect(pos(), size());
    ini.writeInt(section, QStringLiteral("ShowCmd"), isMaximized() ? 3 : 1);
    const QScreen* s = screen();
    ini.writeInt(section, QStringLiteral("PixelsPerInch"), s ? qRound(s->logicalDotsPerInch()) : 96);
    // Left, top, right, bottom, with right as left plus width; QRect::right() would be one less. A
    // form at 100,50 of 400 by 300 gives "100,50,500,350", from which restorePlacement gets 400 by
    // 300 again.
    ini.writeString(section, QStringLiteral("NormPos"),
                    QStringLiteral("%1,%2,%3,%4")
                        .arg(normal.left())
                        .arg(normal.top())
                        .arg(normal.left() + normal.width())
                        .arg(normal.top() + normal.height()));
}

void Form::restorePlacement(const QString& iniFile, const QString& section) {
    const os::IniFile ini(iniFile);
    const QStringList parts = ini.readString(section, QStringLiteral("NormPos"), QString()).split(u',');
    // A missing or malformed entry leaves the form as it is, the maximised state included.
    if (parts.size() != 4) return;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return;
    }
    const int width = v[2] - v[0];
    const int height = v[3] - v[1];
    if (width <= 0 || height <= 0) return;
    resize(width, height);
    const QPoint topLeft(v[0], v[1]);
    // The position is used only if its corner lies on a present screen; after a monitor is removed
    // just the size is restored.
    for (const QScreen* s : QGuiApplication::screens()) {
        if (s->geometry().contains(topLeft)) {
            move(topLeft);
            break;
        }
    }
    // Last, so that leaving the maximised state returns to the geometry set above.
    if (ini.readInt(section, QStringLiteral("ShowCmd"), 1) == 3)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// An empty file name turns off both restoring and saving. To affect a showing it must be set
// before the form is shown.
void Form::setPlacementStorage(const QString& iniFile, const QString& section) {
    placementFile_ = iniFile;
    placementSection_ = section;
}

namespace {
std::function<QString()>& placementFileHook() {
    static std::function<QString()> hook;
    return hook;
}
}  // namespace

QString Form::defaultPlacementFile() {
    return placementFileHook() ? placementFileHook()() : QString();
}

void Form::setPlacementFileHook(std::function<QString()> hook) {
    placementFileHook() = std::move(hook);
}

// A hook replaces the quit entirely; without one, and without an application object, nothing
// happens.
void requestTerminate() {
    if (terminateHook()) {
        terminateHook()();
        return;
    }
    if (QCoreApplication::instance()) QCoreApplication::quit();
}

// Returns the hook it replaces, so a caller can put it back; an empty hook brings back the plain
// quit.
TerminateHook setTerminateHook(TerminateHook hook) {
    TerminateHook previous = std::move(terminateHook());
    terminateHook() = std::move(hook);
    return previous;
}

}  // namespace ui
