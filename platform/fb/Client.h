#pragma once
// Internal to platform/fb: the client library's entry points and the translation of its status
// vectors into fb::Error. Nothing outside this folder includes it.

#include <firebird/Interface.h>
#include <signal.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <utility>

#include "platform/fb/Database.h"
#include "platform/fb/Error.h"

namespace fb::detail {

Firebird::IMaster* master();
Firebird::IUtil* util();
Firebird::IProvider* provider();

// A throwing status wrapper that disposes of its status when the scope ends.
class Status {
public:
    Status() : wrapper_(master()->getStatus()) {}
    ~Status() { wrapper_.dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* operator&() { return &wrapper_; }
    Firebird::ThrowStatusWrapper* get() { return &wrapper_; }

private:
    Firebird::ThrowStatusWrapper wrapper_;
};

// Owning handles of the client library's builders: each ends its object however the scope ends.
struct Disposer {
    template <typename T>
    void operator()(T* p) const noexcept {
        p->dispose();
    }
};
struct Releaser {
    template <typename T>
    void operator()(T* p) const noexcept {
        p->release();
    }
};
using XpbBuilderPtr = std::unique_ptr<Firebird::IXpbBuilder, Disposer>;
using MetadataBuilderPtr = std::unique_ptr<Firebird::IMetadataBuilder, Releaser>;

// The client library takes SIGINT and SIGTERM at its first call: on either it shuts every connection
// down and lets the process run on over them, its windows open and every later call failing. What
// the process chose for those signals stands instead (by default they end it; a program that catches
// them ends in order): made around a call that may be the library's first, the object puts back at
// its end what the call changed.
class KeepSignalActions {
public:
    KeepSignalActions();
    ~KeepSignalActions();
    KeepSignalActions(const KeepSignalActions&) = delete;
    KeepSignalActions& operator=(const KeepSignalActions&) = delete;

private:
    struct sigaction interrupt_ {};
    struct sigaction terminate_ {};
};

// The error a failed client call reported.
Error toError(const Firebird::FbException& e);
// An error raised by this layer itself (no server code).
[[noreturn]] void raise(const QString& text);

// Runs a call of the client library and turns its failures into fb::Error.
template <typename F>
auto call(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const Firebird::FbException& e) {
        throw toError(e);
    }
}

// The same for a call on the connection's handles: once the connection has ended (Database::gone) nothing
// goes to the server any more, the call failing at once as the end was told; a failure that tells the end
// is recorded on the connection.
template <typename F>
auto callOn(const Database* db, F&& f) -> decltype(f()) {
    if (db && db->gone()) db->raiseGone();
    try {
        return call(std::forward<F>(f));
    } catch (const Error& e) {
        if (db && e.connectionEnded()) db->markGone(e);
        throw;
    }
}

inline QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

}  // namespace fb::detail
