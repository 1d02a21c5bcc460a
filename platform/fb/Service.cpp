#include "platform/fb/Service.h"

#include <arpa/inet.h>
#include <ibase.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QThread>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/fb/Client.h"
#include "platform/fb/Database.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

namespace fb {

using namespace Firebird;
using detail::call;
using detail::Status;

namespace {

// A user action takes milliseconds; a server that has not finished one by then is stuck.
constexpr qint64 kActionTimeoutMs = 30000;
// How often an action that reports nothing meanwhile is looked at.
constexpr int kPollMs = 10;

// The address an attachment of this process's engine gives its service: one address record, its
// protocol and its end point, as untagged items (tag, length, bytes); the end point is unique to the
// attachment.
QByteArray serviceAddress() {
    static std::atomic<quint64> serial{0};
    const QByteArray protocol = QByteArrayLiteral("local");
    const QByteArray endPoint =
        QByteArrayLiteral("pid ") + QByteArray::number(::getpid()) + '.' + QByteArray::number(++serial);
    QByteArray record;
    record += char(isc_dpb_addr_protocol);
    record += char(protocol.size());
    record += protocol;
    record += char(isc_dpb_addr_endpoint);
    record += char(endPoint.size());
    record += endPoint;
    QByteArray path;
    path += char(isc_dpb_address);
    path += char(record.size());
    path += record;
    return path;
}

// This process's sockets, by the inode that names each (its descriptor beside it), as /proc/self/fd lists
// them.
std::map<QString, int> ownSockets() {
    std::map<QString, int> found;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        char target[64];
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        const QByteArray name(target, n > 0 ? n : 0);
        if (name.startsWith("socket:[")) found.emplace(QString::fromLatin1(name), fd.toInt());
    }
    return found;
}

// The end points, as a server names a client's (its address, "/", its port), of the network sockets this
// process has made since `before` and still holds. A client of IPv4 appears to a server that listens on
// IPv6 under its address mapped into IPv6: both forms are given.
QStringList endPointsSince(const std::map<QString, int>& before) {
    QStringList points;
    for (const auto& [inode, fd] : ownSockets()) {
        if (before.count(inode)) continue;
        sockaddr_storage at{};
        socklen_t size = sizeof at;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0) continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (at.ss_family == AF_INET) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(&at);
            if (!::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text)) continue;
            const QString port = u'/' + QString::number(ntohs(v4->sin_port));
            points << QString::fromLatin1(text) + port
                   << QStringLiteral("::ffff:") + QString::fromLatin1(text) + port;
        } else if (at.ss_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&at);
            if (!::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text)) continue;
            const QString port = u'/' + QString::number(ntohs(v6->sin6_port));
            const QString address = QString::fromLatin1(text);
            points << address + port;
            if (address.startsWith(QStringLiteral("::ffff:"), Qt::CaseInsensitive) && address.contains(u'.'))
                points << address.mid(7) + port;
        }
    }
    return points;
}

// Service attachments of this process are made one at a time, so that the sockets one of them makes are
// told apart from another's.
std::mutex& attachMutex() {
    static std::mutex mutex;
    return mutex;
}

// The end point of an address made by serviceAddress.
QString endPointOf(const QByteArray& path) {
    const qsizetype protocolLength = static_cast<unsigned char>(path.at(3));
    const qsizetype at = 4 + protocolLength + 2;
    return QString::fromLatin1(path.mid(at, static_cast<unsigned char>(path.at(at - 1))));
}

// The server's codes for a user name that its security database does not hold.
bool isNoSuchUser(const Error& e) {
    return e.hasGdsCode(isc_usrname_not_found) || e.hasGdsCode(isc_gsec_err_rec_not_found);
}

}  // namespace

Service::~Service() {
    try {
        detach();
    } catch (...) {
        // The server drops the attachment with the process either way.
    }
}

void Service::attach() {
    if (active()) return;
    const QString name =
        server_.isEmpty() ? QStringLiteral("service_mgr") : server_ + QStringLiteral(":service_mgr");
    Status st;
    const detail::KeepSignalActions signalActions;
    address_.clear();
    endPoints_.clear();
    const std::lock_guard oneAtATime(attachMutex());
    const std::map<QString, int> socketsBefore = server_.isEmpty() ? std::map<QString, int>() : ownSockets();
    service_ = call([&] {
        const detail::XpbBuilderPtr spb(
            detail::util()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0));
        spb->insertString(&st, isc_spb_user_name, detail::utf8(user_).constData());
        spb->insertString(&st, isc_spb_password, detail::utf8(password_).constData());
        // Names and passwords of the actions travel as UTF-8, as the database connection sends them.
        spb->insertTag(&st, isc_spb_utf8_filename);
        // This computer's engine takes the address its caller gives and passes it to the attachments the
        // service makes, where an action of this attachment is told apart from any other's. A server puts
        // the caller's own network address there instead (its end point, port included), and refuses one
        // given: the end point of this attachment's connection, known once it is made, serves the same end
        // there.
        if (server_.isEmpty()) {
            address_ = serviceAddress();
            spb->insertBytes(&st, isc_spb_address_path, address_.constData(), address_.size());
        }
        return detail::provider()->attachServiceManager(&st, detail::utf8(name).constData(),
                                                        spb->getBufferLength(&st), spb->getBuffer(&st));
    });
    if (!server_.isEmpty()) endPoints_ = endPointsSince(socketsBefore);
}

void Service::detach() {
    actionPending_ = false;
    if (!service_) return;
    Status st;
    IService* s = service_;
    service_ = nullptr;
    call([&] { s->detach(&st); });
}

void Service::startOnly(const std::function<void(IXpbBuilder*, IStatus*)>& fill) {
    if (!active()) detail::raise(QStringLiteral("The service manager is not attached"));
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            Status st;
            call([&] {
                const detail::XpbBuilderPtr spb(
                    detail::util()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0));
                fill(spb.get(), st.get());
                service_->start(&st, spb->getBufferLength(&st), spb->getBuffer(&st));
            });
            break;
        } catch (const Error& e) {
            // The server may still be closing the previous action after it reported the outcome.
            if (!e.hasGdsCode(isc_svc_in_use) || waited.elapsed() > kActionTimeoutMs) throw;
            QThread::msleep(10);
        }
    }
    actionPending_ = true;
}

void Service::startAction(const std::function<void(IXpbBuilder*, IStatus*)>& fill) {
    startOnly(fill);
    finishAction(kActionTimeoutMs);
}

void Service::addUser(const QString& userName, const QString& password, const QString& firstName) {
    startAction([&](IXpbBuilder* spb, IStatus* status) {
        ThrowStatusWrapper st(status);
        spb->insertTag(&st, isc_action_svc_add_user);
        spb->insertString(&st, isc_spb_sec_username, detail::utf8(userName).constData());
        spb->insertString(&st, isc_spb_sec_password, detail::utf8(password).constData());
        if (!firstName.isEmpty())
            spb->insertString(&st, isc_spb_sec_firstname, detail::utf8(firstName).constData());
    });
}

void Service::deleteUser(const QString& userName) {
    try {
        startAction([&](IXpbBuilder* spb, IStatus* status) {
            ThrowStatusWrapper st(status);
            spb->insertTag(&st, isc_action_svc_delete_user);
            spb->insertString(&st, isc_spb_sec_username, detail::utf8(userName).constData());
        });
    } catch (const Error& e) {
        if (isNoSuchUser(e)) throw NoSuchUser(e.fullText(), e.firstMessage(), e.gdsCodes(), e.sqlCode());
        throw;
    }
}

void Service::finishAction(qint64 timeoutMs) {
    // The server runs the action on a thread of its own and reports a failure on a query that
    // follows its end: ask until it is done, then once more.
    const auto done = qScopeGuard([this] { actionPending_ = false; });
    QElapsedTimer waited;
    waited.start();
    while (running() && waited.elapsed() < timeoutMs) QThread::msleep(5);
    const unsigned char items[] = {isc_info_svc_line};
    unsigned char buffer[256] = {};
    Status st;
    call([&] { service_->query(&st, 0, nullptr, sizeof items, items, sizeof buffer, buffer); });
}

bool Service::shutDown(const QString& database, int waitSeconds) {
    const unsigned char mode = isc_spb_prp_sm_multi;
    try {
        startOnly([&](IXpbBuilder* spb, IStatus* status) {
            ThrowStatusWrapper st(status);
            spb->insertTag(&st, isc_action_svc_properties);
            spb->insertString(&st, isc_spb_dbname, detail::utf8(database).constData());
            spb->insertBytes(&st, isc_spb_prp_shutdown_mode, &mode, 1);
            spb->insertInt(&st, isc_spb_prp_attachments_shutdown, waitSeconds);
        });
        // The engine itself gives up once the time has passed; the margin covers its last look.
        finishAction(waitSeconds * qint64(1000) + kActionTimeoutMs);
    } catch (const Error& e) {
        // The engine's own refusal to shut it while others stay, whichever reply brings it.
        if (e.hasGdsCode(isc_shutfail)) return false;
        throw;
    }
    return true;
}

void Service::bringOnline(const QString& database) {
    const unsigned char mode = isc_spb_prp_sm_normal;
    startAction([&](IXpbBuilder* spb, IStatus* status) {
        ThrowStatusWrapper st(status);
        spb->insertTag(&st, isc_action_svc_properties);
        spb->insertString(&st, isc_spb_dbname, detail::utf8(database).constData());
        spb->insertBytes(&st, isc_spb_prp_online_mode, &mode, 1);
    });
}

bool Service::running() {
    // A refused start leaves nothing running, and a query would only repeat the refusal.
    if (!active() || !actionPending_) return false;
    const unsigned char items[] = {isc_info_svc_running};
    unsigned char buffer[16] = {};
    Status st;
    call([&] { service_->query(&st, 0, nullptr, sizeof items, items, sizeof buffer, buffer); });
    return buffer[0] == isc_info_svc_running && isc_portable_integer(buffer + 1, 4) != 0;
}

void Service::queryReply(const unsigned char* items, unsigned itemsLength, unsigned char* buffer,
                         unsigned bufferLength) {
    // The server answers when it has output, when the action ends, or at the time-out.
    const unsigned char send[] = {isc_info_svc_timeout,
                                  4,
                                  0,
                                  static_cast<unsigned char>(replyTimeout_),
                                  static_cast<unsigned char>(replyTimeout_ >> 8),
                                  0,
                                  0};
    Status st;
    call([&] { service_->query(&st, sizeof send, send, itemsLength, items, bufferLength, buffer); });
}

void Service::abandon() {
    // The server stops an action whose attachment goes; the next call attaches anew.
    try {
        detach();
    } catch (const Error&) {
        // Already gone with the connection.
    }
}

namespace {

// One reply of the action's output: its piece goes to the sink. True once the action has ended and its
// output was all read.
template <class Query>
bool readPiece(Query&& query, std::vector<unsigned char>& buffer,
               const std::function<void(const char*, qsizetype)>& sink) {
    const unsigned char items[] = {isc_info_svc_to_eof};
    query(items, sizeof items, buffer.data(), static_cast<unsigned>(buffer.size()));
    const unsigned char* p = buffer.data();
    if (*p != isc_info_svc_to_eof) detail::raise(QStringLiteral("Unexpected reply of the service"));
    // Unsigned: a piece may be longer than 32 KB, which isc_portable_integer would take as negative.
    const qsizetype length = p[1] | (p[2] << 8);
    p += 3;
    if (length > 0 && sink) sink(reinterpret_cast<const char*>(p), length);
    p += length;
    const bool more = *p == isc_info_svc_timeout || *p == isc_info_truncated || *p == isc_info_data_not_ready;
    return length == 0 && !more;
}

// Reads the action's output to its end, a piece a reply. False when keepGoing stopped it.
template <class Query>
bool readOutput(Query&& query, const std::function<void(const char*, qsizetype)>& sink,
                const Service::KeepGoing& keepGoing) {
    // The reply length travels in 16 bits.
    std::vector<unsigned char> buffer(60000);
    for (;;) {
        if (keepGoing && !keepGoing()) return false;
        if (readPiece(query, buffer, sink)) return true;
    }
}

}  // namespace

// The attachments a backup makes to its database, told apart from the others so that the backup can be
// asked to stop: a service's engine goes on with an action whose caller has gone, and an embedded engine
// taken down with its process while it still writes a backup has crashed the process. The engine is
// asked as a user asks it to cancel a statement: the backup fails at its next step and ends itself,
// its attachment detached by the backup in its own time. Ending the attachment under it instead has
// crashed the engine's backup thread.
class Service::BackupAttachments {
public:
    // Knows the backup's attachments by the mark the service's attachment gives them: on this computer's
    // engine the address it gave, on a server the end point of its connection, which the server gives
    // every attachment the service makes (another client's service attachments, another workstation's
    // backup or the owner's own action, carry their own). A service not attached gives none, and
    // nothing is stopped or waited for then; nor where the server sees the connection under another end
    // point (a relay or an address translation between them): the server ends such a backup by itself.
    BackupAttachments(const Service& service, const QString& database) noexcept {
        const bool ownEngine = service.server_.isEmpty();
        if (ownEngine ? service.address_.isEmpty() : service.endPoints_.isEmpty()) return;
        marks_ = ownEngine ? QStringList{endPointOf(service.address_)} : service.endPoints_;
        byAddress_ = ownEngine;
        try {
            db_ = std::make_unique<Database>(ownEngine ? database : service.server_ + u':' + database);
            db_->setUserName(service.user_);
            db_->setPassword(service.password_);
            db_->open();
        } catch (const core::Exception&) {
            // Not to be reached: the abandoned backup is waited for to its end instead.
            db_.reset();
        }
    }
    // Cancels what the backup's attachments are running: the backup fails at its next step.
    void stop() noexcept {
        if (!db_) return;
        try {
            Transaction t(db_.get());
            Statement q(&t);
            q.setSql(QStringLiteral("delete from MON$STATEMENTS where MON$ATTACHMENT_ID in (select "
                                    "MON$ATTACHMENT_ID from MON$ATTACHMENTS where ") +
                     ofTheBackup() + u')');
            bindMarks(q);
            q.execute();
            q.close();
            t.commit();
        } catch (const core::Exception&) {
            // Waited for to its end instead.
        }
    }
    // Waits until the engine holds no attachment of the backup. The service tells the backup's end,
    // failed or whole, before the backup has detached from its database: a caller that went on at once
    // (a process ending after a cancel) would leave it at work. This computer's engine is waited for as
    // long as it takes, a server's as long as a user action may take (it ends them by itself).
    // actionEnded: the service has told the action's end, so that nothing runs in its attachment any more.
    // A stopped backup whose own rollback the cancel met cannot detach (a connection with a transaction
    // open is refused its detach) and stays with nobody to end it: such a one, known by its mark, is
    // ended here once the action has ended, or the wait would never end (on a server, the attachment
    // would stay, its transaction open, until the server stops).
    void awaitDetached(bool ownEngine, bool actionEnded) noexcept {
        if (!db_) return;
        QElapsedTimer waited;
        waited.start();
        bool endAsked = false;
        while (ownEngine || waited.elapsed() < kActionTimeoutMs) {
            try {
                if (count(QStringLiteral("select count(*) from MON$ATTACHMENTS where ")) == 0) return;
                if (actionEnded && !endAsked) {
                    count(QStringLiteral("delete from MON$ATTACHMENTS where "));
                    endAsked = true;
                }
            } catch (const core::Exception&) {
                // The database cannot be asked: nothing more to wait for that can be seen.
                return;
            }
            QThread::msleep(kPollMs);
        }
    }

private:
    // Runs the statement over the backup's attachments (its text ends with "where "), in a transaction
    // of its own: the monitoring tables hold still within one. The first column of its first row, if any.
    qint64 count(const QString& statement) {
        Transaction t(db_.get());
        Statement q(&t);
        q.setSql(statement + ofTheBackup());
        bindMarks(q);
        q.execute();
        const qint64 value = q.returnsRows() && q.fetch() ? q.value(0).toInt64() : 0;
        q.close();
        t.commit();
        return value;
    }
    // The backup's attachments among MON$ATTACHMENTS, this one's own left out. On a server they name no
    // client program (a program's own connections do), and come of the service's user.
    QString ofTheBackup() const {
        QStringList places;
        for (int i = 0; i < marks_.size(); ++i) places << QStringLiteral(":MARK%1").arg(i);
        QString where = QStringLiteral("MON$REMOTE_ADDRESS in (") + places.join(QStringLiteral(", ")) +
                        QStringLiteral(") and MON$ATTACHMENT_ID <> current_connection");
        if (!byAddress())
            where += QStringLiteral(" and MON$REMOTE_PROCESS is null and MON$USER = :USER_NAME");
        return where;
    }
    void bindMarks(Statement& q) const {
        for (int i = 0; i < marks_.size(); ++i) q.setParam(QStringLiteral("MARK%1").arg(i), marks_[i]);
        if (!byAddress()) q.setParam(QStringLiteral("USER_NAME"), db_->userName().toUpper());
    }
    bool byAddress() const { return byAddress_; }

    std::unique_ptr<Database> db_;
    QStringList marks_;
    // This computer's engine: the one address the service attachment gave.
    bool byAddress_ = true;
};

bool Service::backup(const QString& database, const std::function<void(const char*, qsizetype)>& sink,
                     const KeepGoing& keepGoing) {
    BackupAttachments attachments(*this, database);
    startOnly([&](IXpbBuilder* spb, IStatus* status) {
        ThrowStatusWrapper st(status);
        spb->insertTag(&st, isc_action_svc_backup);
        spb->insertString(&st, isc_spb_dbname, detail::utf8(database).constData());
        // "stdout": the backup comes back in the replies instead of going to a file of the server's.
        spb->insertString(&st, isc_spb_bkp_file, "stdout");
    });
    return awaitBackup(attachments, true, sink, keepGoing);
}

bool Service::backup(const QString& database, const QString& backupFile, const KeepGoing& keepGoing) {
    BackupAttachments attachments(*this, database);
    startOnly([&](IXpbBuilder* spb, IStatus* status) {
        ThrowStatusWrapper st(status);
        spb->insertTag(&st, isc_action_svc_backup);
        spb->insertString(&st, isc_spb_dbname, detail::utf8(database).constData());
        spb->insertString(&st, isc_spb_bkp_file, detail::utf8(backupFile).constData());
    });
    return awaitBackup(attachments, false, {}, keepGoing);
}

bool Service::awaitBackup(BackupAttachments& attachments, bool streamed,
                          const std::function<void(const char*, qsizetype)>& sink,
                          const KeepGoing& keepGoing) {
    // Every way out but the backup's own end stops it and waits for it: nothing of it is left at work.
    // Its attachment may come only after the stop: it is asked again while the action runs.
    const auto stop = [&] { return stopAction([&] { attachments.stop(); }, streamed); };
    const auto query = [this](const unsigned char* items, unsigned n, unsigned char* buffer, unsigned size) {
        queryReply(items, n, buffer, size);
    };
    bool done = false;
    try {
        if (streamed) {
            done = readOutput(query, sink, keepGoing);
        } else {
            // A backup into a file says nothing while it runs: keepGoing is asked as it runs, not once a
            // reply a second. Once not seen running it has ended, or is not at work yet: a reply tells.
            std::vector<unsigned char> buffer(60000);
            for (;;) {
                if (keepGoing && !keepGoing()) break;
                if (running()) {
                    QThread::msleep(kPollMs);
                } else if (readPiece(query, buffer, {})) {
                    done = true;
                    break;
                }
            }
        }
    } catch (...) {
        const bool ended = stop();
        attachments.awaitDetached(server_.isEmpty(), ended);
        throw;
    }
    if (!done) {
        const bool ended = stop();
        attachments.awaitDetached(server_.isEmpty(), ended);
        return false;
    }
    // Whole: nothing cancelled it, and its own detach ends it.
    const auto detached = qScopeGuard([&] { attachments.awaitDetached(server_.isEmpty(), false); });
    finishAction(kActionTimeoutMs);
    return true;
}

bool Service::stopAction(const std::function<void()>& stopAtEngine, bool streamed) noexcept {
    const auto query = [this](const unsigned char* items, unsigned n, unsigned char* buffer, unsigned size) {
        queryReply(items, n, buffer, size);
    };
    // The action's failure (the cancel, or what stopped it) comes once, with the first reply after the
    // action set it, while the action may still be closing its attachment: its end is awaited still.
    // Failures that keep coming are the connection's.
    constexpr int kMostFailures = 3;
    int failures = 0;
    QElapsedTimer waited;
    waited.start();
    QElapsedTimer asked;
    std::vector<unsigned char> buffer(60000);
    // This computer's engine runs the action in this process: it must have ended before the process
    // may end, whatever it takes. A server's engine ends it by itself once the attachment goes.
    const bool ownEngine = server_.isEmpty();
    bool ended = false;
    while (!ended && (ownEngine || waited.elapsed() < kActionTimeoutMs)) {
        try {
            // Asked again while it runs: a cancel reaches only what the backup runs at that moment.
            if (!asked.isValid() || asked.elapsed() >= kPollMs) {
                stopAtEngine();
                asked.start();
            }
            // A streamed backup's output is read away, so that it never waits for a reader; the reply
            // comes at once while it writes and once it ends. One into a file is looked at.
            if (!streamed && running())
                QThread::msleep(kPollMs);
            else
                ended = readPiece(query, buffer, {});
            failures = 0;
        } catch (const Error&) {
            if (++failures > kMostFailures) break;
            QThread::msleep(kPollMs);
        }
    }
    abandon();
    return ended;
}

void Service::startRestore(const char* backupFile, const QString& database) {
    startOnly([&](IXpbBuilder* spb, IStatus* status) {
        ThrowStatusWrapper st(status);
        spb->insertTag(&st, isc_action_svc_restore);
        spb->insertString(&st, isc_spb_bkp_file, backupFile);
        spb->insertString(&st, isc_spb_dbname, detail::utf8(database).constData());
        spb->insertInt(&st, isc_spb_options, isc_spb_res_replace);
        // The report lines keep the replies coming, so that the caller is asked between them.
        spb->insertTag(&st, isc_spb_verbose);
    });
}

bool Service::restore(const QString& backupFile, const QString& database, const KeepGoing& keepGoing) {
    startRestore(detail::utf8(backupFile).constData(), database);
    return awaitAction(keepGoing);
}

bool Service::awaitAction(const KeepGoing& keepGoing) {
    const bool done = readOutput([this](const unsigned char* items, unsigned n, unsigned char* buffer,
                                        unsigned size) { queryReply(items, n, buffer, size); },
                                 {}, keepGoing);
    if (!done) {
        abandon();
        return false;
    }
    finishAction(kActionTimeoutMs);
    return true;
}

bool Service::queryFed(const char* data, qsizetype length, qsizetype& requested) {
    // The send block's length travels in 16 bits: the timeout item, the data's tag and length, the data.
    std::vector<unsigned char> send = {isc_info_svc_timeout,
                                       4,
                                       0,
                                       static_cast<unsigned char>(replyTimeout_),
                                       static_cast<unsigned char>(replyTimeout_ >> 8),
                                       0,
                                       0};
    if (length >= 0) {
        send.push_back(isc_info_svc_line);
        send.push_back(static_cast<unsigned char>(length));
        send.push_back(static_cast<unsigned char>(length >> 8));
        send.insert(send.end(), data, data + length);
    }
    // The stdin item first: its slot tells how many bytes the service waits for once the query is done.
    const unsigned char items[] = {isc_info_svc_stdin, isc_info_svc_to_eof};
    std::vector<unsigned char> reply(60000);
    Status st;
    call([&] {
        service_->query(&st, static_cast<unsigned>(send.size()), send.data(), sizeof items, items,
                        static_cast<unsigned>(reply.size()), reply.data());
    });
    // The reply: the request for more input, then a piece of the report and whether more follows.
    const unsigned char* p = reply.data();
    const unsigned char* const end = p + reply.size();
    qsizetype reported = 0;
    bool more = false;
    requested = 0;
    while (p < end && *p != isc_info_end) {
        const unsigned char item = *p++;
        if (item == isc_info_svc_stdin && p + 4 <= end) {
            requested = static_cast<qsizetype>(isc_portable_integer(p, 4));
            p += 4;
        } else if (item == isc_info_svc_to_eof && p + 2 <= end) {
            reported = p[0] | (p[1] << 8);
            p += 2 + reported;
        } else if (item == isc_info_svc_timeout || item == isc_info_truncated ||
                   item == isc_info_data_not_ready) {
            more = true;
        } else {
            detail::raise(QStringLiteral("Unexpected reply of the service"));
        }
    }
    return reported == 0 && !more && requested == 0;
}

void Service::endFedRestore(qsizetype requested) {
    // Told that the backup has ended, the restore fails at its next read and closes its unfinished file;
    // one that asks for nothing more meanwhile (building its indexes) runs to its end. This computer's
    // engine runs it in this process: its end is awaited as long as it takes, as a stopped backup's is,
    // for the process may end at once. A server's engine ends it by itself once the attachment goes.
    constexpr qint64 kEndWaitMs = 3000;
    // The action's failure comes once, with the first reply after it; failures that keep coming are the
    // connection's.
    constexpr int kMostFailures = 3;
    const bool ownEngine = server_.isEmpty();
    QElapsedTimer waited;
    waited.start();
    bool finished = false;
    int failures = 0;
    while (!finished && (ownEngine || waited.elapsed() < kEndWaitMs)) {
        try {
            finished = queryFed(nullptr, requested > 0 ? 0 : -1, requested);
            failures = 0;
        } catch (const Error&) {
            if (++failures > kMostFailures) break;
            QThread::msleep(kPollMs);
        }
    }
    if (finished) {
        try {
            finishAction(kActionTimeoutMs);
        } catch (const Error&) {
            // The failure asked for.
        }
        return;
    }
    abandon();
}

bool Service::restore(const Source& source, const QString& database, const KeepGoing& keepGoing) {
    startRestore("stdin", database);
    constexpr qsizetype kMostPerSend = 60000;
    std::vector<char> piece(kMostPerSend);
    qsizetype requested = 0;
    for (;;) {
        if (keepGoing && !keepGoing()) {
            endFedRestore(requested);
            return false;
        }
        qsizetype given = -1;
        if (requested > 0) {
            // 0 bytes tell the service that the backup has ended.
            try {
                given = source(piece.data(), std::min(requested, kMostPerSend));
            } catch (...) {
                endFedRestore(requested);
                throw;
            }
            if (given < 0 || given > std::min(requested, kMostPerSend)) {
                endFedRestore(requested);
                detail::raise(QStringLiteral("The backup's source gave a wrong length"));
            }
        }
        try {
            if (queryFed(piece.data(), given, requested)) break;
        } catch (const Error&) {
            // The restore's failure comes while it may still be closing its file: its end is awaited too.
            endFedRestore(0);
            throw;
        }
    }
    finishAction(kActionTimeoutMs);
    return true;
}

}  // namespace fb
