#pragma once
// A wait for another workstation, shown while it lasts: work on the user-interface thread that waits for
// what another transaction holds says at once that it waits, and for what. The program installs the
// widgets' display at start (platform/ui): the busy cursor and a line over the window in use. Without
// one nothing shows; tests install their own to read the lines.

#include <QString>

namespace ui {

class WaitDisplay {
public:
    virtual ~WaitDisplay() = default;
    // Shows the line at once, painted before it returns; a second show replaces the line.
    virtual void show(const QString& text) = 0;
    virtual void hide() = 0;
};

WaitDisplay& waitDisplay();
// Installs the display for the rest of the process; null shows nothing.
void setWaitDisplay(WaitDisplay* display);

// The line shown for the life of the object.
class ShownWait {
public:
    explicit ShownWait(const QString& text);
    ~ShownWait();
    ShownWait(const ShownWait&) = delete;
    ShownWait& operator=(const ShownWait&) = delete;
};

}  // namespace ui
