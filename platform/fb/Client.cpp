#include "platform/fb/Client.h"

#include <ibase.h>

#include <QByteArray>

#include <vector>

namespace fb::detail {

using namespace Firebird;

IMaster* master() {
    static IMaster* m = fb_get_master_interface();
    return m;
}

IUtil* util() {
    static IUtil* u = master()->getUtilInterface();
    return u;
}

IProvider* provider() {
    static IProvider* p = master()->getDispatcher();
    return p;
}

namespace {

// Formats a status vector into text, one message per line.
QString format(const intptr_t* vector) {
    IStatus* st = master()->getStatus();
    st->setErrors(vector);
    std::vector<char> buf(8192);
    const unsigned n = util()->formatStatus(buf.data(), static_cast<unsigned>(buf.size()), st);
    st->dispose();
    return QString::fromUtf8(buf.data(), static_cast<int>(std::min<size_t>(n, buf.size()))).trimmed();
}

// Length in slots of one argument of a status vector, its type included.
size_t argLength(intptr_t type) {
    return type == isc_arg_cstring ? 3 : 2;
}

// The number an argument of a status vector gives, as a number or as digits; 0 for any other.
qint64 numberArgument(const intptr_t* arg) {
    switch (arg[0]) {
        case isc_arg_number:
            return static_cast<qint64>(arg[1]);
        case isc_arg_string:
            return QByteArray(reinterpret_cast<const char*>(arg[1])).toLongLong();
        case isc_arg_cstring:
            return QByteArray(reinterpret_cast<const char*>(arg[2]), static_cast<int>(arg[1])).toLongLong();
        default:
            return 0;
    }
}

}  // namespace

namespace {

bool sameAction(const struct sigaction& a, const struct sigaction& b) {
    // The handler's two forms share their place: the flag says which one it is.
    return a.sa_handler == b.sa_handler && (a.sa_flags & SA_SIGINFO) == (b.sa_flags & SA_SIGINFO);
}

void putBack(int signal, const struct sigaction& before) {
    struct sigaction now {};
    if (::sigaction(signal, nullptr, &now) == 0 && !sameAction(now, before))
        ::sigaction(signal, &before, nullptr);
}

}  // namespace

KeepSignalActions::KeepSignalActions() {
    ::sigaction(SIGINT, nullptr, &interrupt_);
    ::sigaction(SIGTERM, nullptr, &terminate_);
}

KeepSignalActions::~KeepSignalActions() {
    putBack(SIGINT, interrupt_);
    putBack(SIGTERM, terminate_);
}

Error toError(const FbException& e) {
    const intptr_t* v = e.getStatus()->getErrors();
    std::vector<long> codes;
    std::vector<intptr_t> first;
    bool firstDone = false;
    qint64 limbo = 0;
    for (size_t i = 0; v[i] != isc_arg_end; i += argLength(v[i])) {
        if (v[i] == isc_arg_gds) {
            codes.push_back(static_cast<long>(v[i + 1]));
            // The record in limbo names its transaction in the argument that follows: a number, or its
            // digits as a text where the status came over the wire.
            if (v[i + 1] == gds::RecordInLimbo) limbo = numberArgument(v + i + 2);
            if (!first.empty()) firstDone = true;
        } else if (v[i] == isc_arg_warning || v[i] == isc_arg_sql_state) {
            firstDone = true;
        }
        if (!firstDone) first.insert(first.end(), v + i, v + i + argLength(v[i]));
    }
    first.push_back(isc_arg_end);
    const int sqlCode = static_cast<int>(isc_sqlcode(reinterpret_cast<const ISC_STATUS*>(v)));
    Error error(format(v), format(first.data()), std::move(codes), sqlCode);
    error.setLimboTransaction(limbo);
    return error;
}

void raise(const QString& text) {
    throw Error(text, text, {}, 0);
}

}  // namespace fb::detail
