#pragma once
// A message that waits for nobody: the code that raises it goes on at once, and the notice stays until its
// OK closes it. What comes from outside the user's action (a program started earlier that failed) is told
// this way.

#include <QString>

#include "platform/dialogs/Dialogs.h"

namespace ui {

// Dialogs that can show a notice besides their modal boxes implement this too (the Qt boxes do).
// raisedBy is the window whose action the notice tells of (a QWindow or a QWidget); null: the window
// the user works in now.
class NoticeDialogs {
public:
    virtual ~NoticeDialogs() = default;
    virtual void notice(const QString& text, MsgType type, QObject* raisedBy) = 0;
};

// A notice of the dialogs in force; dialogs without notices show it as a message box with OK.
void showNotice(const QString& text, MsgType type = MsgType::Warning, QObject* raisedBy = nullptr);

}  // namespace ui
