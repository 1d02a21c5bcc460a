/*
 * Sorts a failure by looking for Firebird codes anywhere in its status vector, not only in first
 * place, since the telling code often follows a more general one. One question, whether a named
 * database exception was raised, also needs the message text, because the name has no code of its
 * own.
 */
#include "platform/fb/Error.h"

#include <QRegularExpression>
#include <algorithm>

namespace fb {

Error::Error(QString fullText, QString firstMessage, std::vector<long> gdsCodes, int sqlCode)
    : core::Exception(std::move(fullText)),
      firstMessage_(std::move(firstMessage)),
      codes_(std::move(gdsCodes)),
      sqlCode_(sqlCode) {}

bool Error::hasGdsCode(long code) const {
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

bool Error::heldByAnother() const {
    return hasGdsCode(gds::LockConflict) || hasGdsCode(gds::Deadlock) || hasGdsCode(gds::UpdateConflict) ||
           hasGdsCode(gds::ConcurrentTransaction);
}

bool Error::heldInLimbo() const {
    return hasGdsCode(gds::RecordInLimbo);
}

bool Error::shutDown() const {
    return hasGdsCode(gds::Shutdown) || hasGdsCode(gds::ShutdownInProgress);
}

bool Error::connectionEnded() const {
    for (const long code : {gds::ConnectionShutdown, gds::NetworkRead, gds::NetworkWrite, gds::ConnectionLost,
                            gds::PipeLost, gds::NetworkError}) {
        if (hasGdsCode(code)) return true;
    }
    return false;
}

bool Error::unreachable() const {
    if (!hasGdsCode(gds::ConnectFailed)) return false;
    // NetworkError is absent here, unlike in connectionEnded: it may stand beside ConnectFailed
    // when no connection was ever made. A status with just those two makes both methods true.
    for (const long code :
         {gds::ConnectionShutdown, gds::NetworkRead, gds::NetworkWrite, gds::ConnectionLost, gds::PipeLost}) {
        if (hasGdsCode(code)) return false;
    }
    return true;
}

bool Error::raised(const char* exceptionName) const {
    if (!hasGdsCode(gds::UserException) && !hasGdsCode(gds::UserExceptionText)) return false;
    // The status lines: "exception N", "-NAME", "-its text", "-At trigger ...".
    const QRegularExpression line(
        QStringLiteral("^-?%1\\s*$").arg(QRegularExpression::escape(QLatin1String(exceptionName))),
        QRegularExpression::MultilineOption);
    // The name must fill its line: "-E_BUSY" matches E_BUSY, "-E_BUSY_ROW" does not.
    return line.match(fullText()).hasMatch();
}

}  // namespace fb
