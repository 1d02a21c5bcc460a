/*
 * Sends a notice to the installed dialogs if they also implement NoticeDialogs, otherwise opens a
 * modal box.
 */
#include "platform/dialogs/Notice.h"

namespace ui {

void showNotice(const QString& text, MsgType type, QObject* raisedBy) {
    if (auto* notices = dynamic_cast<NoticeDialogs*>(&dialogs())) {
        notices->notice(text, type, raisedBy);
        return;
    }
    dialogs().message(text, type, Button::Ok, QString());
}

}  // namespace ui
