#pragma once
// Records the command lines the program starts, instead of starting them, while it lives.

#include <QString>
#include <QStringList>

#include "platform/os/Shell.h"

namespace tolvtest {

class StartRecorder {
public:
    StartRecorder()
        : previous_(os::setStartHandler([this](const QString& program, const QStringList& arguments) {
              // Each item in double quotes, as a command line would show it.
              QStringList items{program};
              items += arguments;
              lines.append(u'"' + items.join(QStringLiteral("\" \"")) + u'"');
              return os::StartResult{true, 77, {}};
          })) {}
    ~StartRecorder() { os::setStartHandler(previous_); }
    StartRecorder(const StartRecorder&) = delete;
    StartRecorder& operator=(const StartRecorder&) = delete;
    QStringList lines;

private:
    os::StartHandler previous_;
};

}  // namespace tolvtest
