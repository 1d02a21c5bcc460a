#pragma once
// The dialogs seam shown as real Qt message boxes and prompts.

#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Notice.h"

namespace ui {

class QtDialogs : public Dialogs, public NoticeDialogs {
public:
    ModalResult message(const QString& text, MsgType type, Buttons buttons, const QString& caption) override;
    bool loginPrompt(const QString& caption, QString& user, bool userReadOnly, QString& password) override;
    // Qt's file dialogs, named "OpenFileChooser" and "FolderChooser" so a test can find and answer them.
    std::optional<QString> chooseOpenFile(const QString& caption, const QString& filter,
                                          bool mustExist) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& startFolder,
                                        bool allowNewFolders) override;
    // Qt's save dialog, named "SaveFileChooser".
    std::optional<QString> chooseSaveFile(const SaveFile& request) override;
    // A message box of its own, not modal, named "Notice", deleted once closed. It belongs to the window
    // that raised it while the user can reach that window (else to a modal dialog open then, the active
    // window or the main window), stands above it clear of other notices and has the keys until its OK;
    // the keys go back then. When its window closes first, it moves to the window the user works in next.
    void notice(const QString& text, MsgType type, QObject* raisedBy) override;
};

// Makes the Qt boxes the program's dialogs, and the hourglass the application's override cursor.
void installQtDialogs();

}  // namespace ui
