#pragma once
// For a test that acts while a shutdown it asked for waits on the others: the moment the engine holds it.

#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include "platform/fb/Database.h"
#include "platform/fb/Error.h"

namespace tolvtest {

// Whether, within the time given, a new connection of the owner to the database is refused as shut or
// being shut: the engine holds a shutdown asked of it, and lets nobody new in while it waits.
inline bool shutdownHeld(const QString& url, const QString& ownerPassword, int withinMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < withinMs) {
        try {
            fb::Database probe(url);
            probe.setPassword(ownerPassword);
            probe.open();
            probe.close();
        } catch (const fb::Error& e) {
            if (e.shutDown()) return true;
        }
        QThread::msleep(20);
    }
    return false;
}

}  // namespace tolvtest
