/*
 * Holds the one table of window entries, created on first use and shared by its callers, and
 * raises the error for an entry not installed.
 */
#include "u_ContractDialogs.h"

#include "platform/core/Exception.h"

namespace TolvMain {

ContractDialogs& contractDialogs() {
    static ContractDialogs dialogs;
    return dialogs;
}

void failDialogMissing(const QString& entry, int language) {
    // Any language but 2 gets the Russian text.
    const QString text = language == 2 ? QStringLiteral("Вікно «%1» у цій програмі не підключено.")
                                       : QStringLiteral("Окно «%1» в этой программе не подключено.");
    throw core::Exception(text.arg(entry));
}

}  // namespace TolvMain
