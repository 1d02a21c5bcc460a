#pragma once
// The lines of the waits a test's work showed, as the widgets would show them, installed for the life of
// the object.

#include <QStringList>

#include "platform/dialogs/Wait.h"

namespace tolvtest {

class WaitLines : public ui::WaitDisplay {
public:
    WaitLines() { ui::setWaitDisplay(this); }
    ~WaitLines() override { ui::setWaitDisplay(nullptr); }
    WaitLines(const WaitLines&) = delete;
    WaitLines& operator=(const WaitLines&) = delete;

    void show(const QString& text) override { lines << text; }
    void hide() override { ++hidden; }

    QStringList lines;
    int hidden = 0;
};

}  // namespace tolvtest
