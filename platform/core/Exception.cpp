/*
 * Keeps the message also as UTF-8, so what() returns a lasting pointer.
 */
#include "platform/core/Exception.h"

namespace core {

Exception::Exception(QString message) {
    setMessage(std::move(message));
}

void Exception::setMessage(QString message) {
    message_ = std::move(message);
    utf8_ = message_.toStdString();
}

}  // namespace core
