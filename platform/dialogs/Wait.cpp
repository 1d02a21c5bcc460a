/*
 * Holds the process-wide wait display, which ShownWait shows and hides; nothing counts nested
 * waits, so an inner one's end already calls hide().
 */
#include "platform/dialogs/Wait.h"

namespace ui {

namespace {

class NoWaitDisplay : public WaitDisplay {
public:
    void show(const QString&) override {}
    void hide() override {}
};

WaitDisplay& none() {
    static NoWaitDisplay display;
    return display;
}

WaitDisplay*& installed() {
    static WaitDisplay* display = &none();
    return display;
}

}  // namespace

WaitDisplay& waitDisplay() {
    return *installed();
}

// Null becomes the silent display, so waitDisplay() can always dereference.
void setWaitDisplay(WaitDisplay* display) {
    installed() = display ? display : &none();
}

ShownWait::ShownWait(const QString& text) {
    waitDisplay().show(text);
}

ShownWait::~ShownWait() {
    waitDisplay().hide();
}

}  // namespace ui
