#pragma once
// A message that waits for nobody: shown beside whatever the user is doing and closed by its OK. What
// comes from outside the user's action (a program started earlier that failed) is told this way.

#include <QString>

#include "platform/dialogs/Dialogs.h"

namespace ui {

// Dialogs that can show a notice besides their modal boxes implement this too (the Qt boxes do).
class NoticeDialogs {
public:
    virtual ~NoticeDialogs() = default;
    virtual void notice(const QString& text, MsgType type) = 0;
};

// A notice of the dialogs in force; dialogs without notices show it as a message box with OK.
void showNotice(const QString& text, MsgType type = MsgType::Warning);

}  // namespace ui
