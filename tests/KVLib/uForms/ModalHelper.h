#pragma once
// Helpers of the window tests: acting inside the modal loop of the code under test, and a per-user
// interface file of the test's own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "kv_settingsFile.h"

namespace tolvtest {

// The watches onModal leaves waiting: their timers are its children.
inline QObject& modalWatches() {
    static QObject watches;
    return watches;
}

// Drops every watch still waiting for its window (one whose window may never come, so that it acts on no
// later window).
inline void dropModalWatches() {
    for (QObject* watch : modalWatches().children()) delete watch;
}

// Runs the action as soon as a modal window of class W is shown (looked for every 10 ms from the event
// loop the code under test runs, however long the code takes to show it on a busy computer). A failure
// when none shows within minutes; a watch never outlives the test that set it, so that none acts on a
// later test's window.
template <class W>
void onModal(std::function<void(W&)> action) {
    auto* timer = new QTimer(&modalWatches());
    QElapsedTimer clock;
    clock.start();
    const ::testing::TestInfo* const owner = ::testing::UnitTest::GetInstance()->current_test_info();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, owner, action] {
        if (::testing::UnitTest::GetInstance()->current_test_info() != owner) {
            timer->deleteLater();
            timer->stop();
            return;
        }
        auto* w = dynamic_cast<W*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible()) {
            if (clock.elapsed() > 120000) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << "no modal window of the expected class appeared within two minutes";
                if (QWidget* other = QApplication::activeModalWidget()) other->close();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        action(*w);
    });
    timer->start();
}

// The per-user interface file in a temporary folder for the life of the object.
class ScopedUserIni {
public:
    ScopedUserIni()
        : saved_(qgetenv("XDG_CONFIG_HOME")), hadSaved_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
        utl::SettingsFile::reset();
    }
    ~ScopedUserIni() {
        if (hadSaved_) {
            qputenv("XDG_CONFIG_HOME", saved_);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
        utl::SettingsFile::reset();
    }
    QString path() const { return utl::SettingsFile::userIniFileName(); }

private:
    QTemporaryDir dir_;
    QByteArray saved_;
    bool hadSaved_;
};

}  // namespace tolvtest
