#include "tests/support/HeldRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <list>
#include <optional>
#include <vector>

namespace tolvtest {

namespace {

// What a side may have waiting for the other before the relay stops reading it.
constexpr qsizetype kMostWaiting = 1 << 20;

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// The wire protocol's packets the watch reads, as XDR puts them: big-endian 32-bit words, texts counted
// and padded to a word.
namespace wire {
constexpr quint32 kResponse = 9;
constexpr quint32 kCommit = 30;
constexpr quint32 kCommitRetaining = 50;
constexpr quint32 kPrepare = 68;
// Packets the client defers and sends ahead of the next one that waits for an answer, each answered in turn.
constexpr quint32 kFreeStatement = 67;
constexpr quint32 kRelease = 23;
constexpr quint32 kCancelBlob = 38;
constexpr quint32 kCloseBlob = 39;
constexpr quint32 kCancel = 91;

quint32 word(const QByteArray& bytes, qsizetype at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

qsizetype padded(quint32 length) {
    return (static_cast<qsizetype>(length) + 3) & ~qsizetype(3);
}

// The transaction a prepare of a statement whose text begins with sql names; nullopt when the bytes hold
// none. A prepare: the operation, the transaction, the statement, the dialect, the text's length, the text.
std::optional<quint32> preparedIn(const QByteArray& bytes, const QByteArray& sql) {
    for (qsizetype at = bytes.indexOf(sql); at >= 0; at = bytes.indexOf(sql, at + 1)) {
        if (at >= 20 && word(bytes, at - 20) == kPrepare) return word(bytes, at - 16);
    }
    return std::nullopt;
}

// The packets of a client's turn that is the transaction's commit (deferred packets, then the commit
// alone); 0 for any other turn, or one not whole yet.
int commitTurn(const QByteArray& turn, quint32 transaction) {
    int packets = 0;
    for (qsizetype at = 0; turn.size() - at >= 8;) {
        const quint32 op = word(turn, at);
        if ((op == kCommit || op == kCommitRetaining) && turn.size() - at == 8)
            return word(turn, at + 4) == transaction ? packets + 1 : 0;
        qsizetype size = 0;
        if (op == kFreeStatement) size = 12;
        if (op == kRelease || op == kCancelBlob || op == kCloseBlob || op == kCancel) size = 8;
        if (size == 0) return 0;
        at += size;
        ++packets;
    }
    return 0;
}

// The server's whole answers at the start of the bytes (each an operation, an object, a blob id, counted
// data, a status vector to its end); anything else counts as the end of what the turn gets.
int answers(const QByteArray& bytes) {
    int count = 0;
    for (qsizetype at = 0;;) {
        if (bytes.size() - at < 4) return count;
        if (word(bytes, at) != kResponse) return 1 << 20;
        qsizetype p = at + 16;
        if (bytes.size() - p < 4) return count;
        p += 4 + padded(word(bytes, p));
        for (;;) {
            if (bytes.size() - p < 4) return count;
            const quint32 type = word(bytes, p);
            p += 4;
            if (type == 0) break;
            if (bytes.size() - p < 4) return count;
            // A text (string, interpreted, SQL state) is counted; any other argument is one word.
            p += (type == 2 || type == 5 || type == 19) ? 4 + padded(word(bytes, p)) : 4;
        }
        if (p > bytes.size()) return count;
        at = p;
        ++count;
    }
}
}  // namespace wire

// Reads what the fd has into the buffer; false at its end or on a failure.
bool readInto(int fd, QByteArray& buffer, qint64* count) {
    char chunk[64 * 1024];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
        buffer.append(chunk, n);
        if (count) *count += n;
        return true;
    }
    return n < 0 && (errno == EAGAIN || errno == EINTR);
}

// Writes what it can of the buffer; false on a failure.
bool writeFrom(int fd, QByteArray& buffer) {
    const ssize_t n = ::send(fd, buffer.constData(), static_cast<size_t>(buffer.size()), MSG_NOSIGNAL);
    if (n > 0) {
        buffer.remove(0, n);
        return true;
    }
    return n < 0 && (errno == EAGAIN || errno == EINTR);
}

}  // namespace

// One connection: the client's side, the server's, what each has sent that the other has not taken yet.
struct HeldRelay::Link {
    int client = -1;
    int server = -1;
    QByteArray toClient;
    QByteArray toServer;
    bool clientDone = false;  // the client ended its side: once toServer is written, the server's ends
    bool serverDone = false;  // the same the other way
    bool counted = false;     // made after holdAfter: its bytes from the server count
    qint64 fromServer = 0;
    // The client's bytes since the server last spoke: the packets of one turn, ended by one that waits.
    QByteArray turn;
    bool turnOver = false;
    // The transaction endAt watches on this connection, once it prepared the statement.
    std::optional<quint32> watched;
    // The server's answers to the commit's turn, held back, and how many packets it answers.
    int answersDue = 0;
    QByteArray held;

    ~Link() {
        closeFd(client);
        closeFd(server);
    }
};

HeldRelay::HeldRelay(int serverPort) : serverPort_(serverPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0 ||
        ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        closeFd(listener_);
        return;
    }
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] { run(); });
}

HeldRelay::~HeldRelay() {
    stopping_ = true;
    if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
    if (thread_.joinable()) thread_.join();
    closeFd(listener_);
    closeFd(wake_[0]);
    closeFd(wake_[1]);
}

QString HeldRelay::host() const {
    return QStringLiteral("127.0.0.1/") + QString::number(port_);
}

void HeldRelay::holdAfter(qint64 after, std::function<void()> meanwhile) {
    meanwhile_ = std::move(meanwhile);
    after_.store(after);
}

void HeldRelay::endAt(End end, const QByteArray& sql) {
    const std::lock_guard<std::mutex> lock(endMutex_);
    end_ = end;
    endSql_ = sql;
}

int HeldRelay::inspect(Link& l) {
    const std::lock_guard<std::mutex> lock(endMutex_);
    if (!end_) return 0;
    if (!l.watched) {
        l.watched = wire::preparedIn(l.turn, endSql_);
        if (!l.watched) return 0;
        if (*end_ != End::AtStatement) return 0;
    } else {
        const int packets = wire::commitTurn(l.turn, *l.watched);
        if (packets == 0) return 0;
        if (*end_ == End::CommitAnswerLost) {
            end_.reset();
            return packets;
        }
    }
    end_.reset();
    return -1;
}

void HeldRelay::run() {
    std::list<Link> links;
    // Set once a counted connection brought enough: from then on what the server sends waits here until
    // meanwhile() has returned (released).
    bool holding = false;
    std::atomic<bool> released{false};
    std::thread ending;
    while (!stopping_) {
        const bool passing = !holding || released;
        std::vector<pollfd> fds{{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        for (Link& l : links) {
            short client = 0;
            short server = 0;
            if (!l.clientDone && l.toServer.size() < kMostWaiting) client |= POLLIN;
            if (passing && !l.toClient.isEmpty()) client |= POLLOUT;
            if (!l.serverDone && l.toClient.size() < kMostWaiting) server |= POLLIN;
            if (!l.toServer.isEmpty()) server |= POLLOUT;
            // A side that ended is not asked again (its hang-up would wake the relay at once, for ever).
            fds.push_back({l.clientDone ? -1 : l.client, client, 0});
            fds.push_back({l.serverDone && l.toServer.isEmpty() ? -1 : l.server, server, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        if (fds[1].revents) {
            char drained[16];
            while (::read(wake_[0], drained, sizeof drained) > 0) {
            }
        }
        auto fd = fds.begin() + 2;
        for (auto it = links.begin(); it != links.end(); fd += 2) {
            Link& l = *it;
            bool broken = false;
            const pollfd& c = *fd;
            const pollfd& s = *(fd + 1);
            // The end endAt asked for: the connection goes, both ways, with nothing more passed on.
            bool endNow = false;
            if (s.revents & (POLLIN | POLLHUP | POLLERR)) {
                if (l.answersDue > 0) {
                    l.serverDone = !readInto(l.server, l.held, nullptr);
                    endNow = l.serverDone || wire::answers(l.held) >= l.answersDue;
                } else {
                    const qsizetype before = l.toClient.size();
                    l.serverDone = !readInto(l.server, l.toClient, l.counted ? &l.fromServer : nullptr);
                    if (l.toClient.size() > before) l.turnOver = true;
                }
            }
            if (!endNow && (c.revents & (POLLIN | POLLHUP | POLLERR))) {
                const qsizetype before = l.toServer.size();
                l.clientDone = !readInto(l.client, l.toServer, nullptr);
                if (l.toServer.size() > before) {
                    if (l.turnOver) l.turn.clear();
                    l.turnOver = false;
                    l.turn.append(l.toServer.constData() + before, l.toServer.size() - before);
                    const int asked = inspect(l);
                    if (asked < 0) endNow = true;
                    if (asked > 0) l.answersDue = asked;
                }
            }
            if (endNow) {
                ended_ = true;
                it = links.erase(it);
                continue;
            }
            if ((s.revents & POLLOUT) && !writeFrom(l.server, l.toServer)) broken = true;
            if ((c.revents & POLLOUT) && !writeFrom(l.client, l.toClient)) broken = true;
            if (!holding && l.counted && l.fromServer >= after_.load()) {
                holding = true;
                ending = std::thread([this, &released] {
                    meanwhile_();
                    held_ = true;
                    released = true;
                    (void)!::write(wake_[1], "x", 1);
                });
            }
            // A side that ended ends the other once what it sent has passed on.
            const bool passed = (!holding || released) && l.toClient.isEmpty();
            if (broken || (l.serverDone && passed) || (l.clientDone && l.toServer.isEmpty()))
                it = links.erase(it);
            else
                ++it;
        }
        if (fds[0].revents & POLLIN) {
            for (int accepted;
                 (accepted = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
                Link& l = links.emplace_back();
                l.client = accepted;
                l.server = connectTo(serverPort_);
                l.counted = after_.load() >= 0;
                // No server to pass it to: the client sees its connection end, as without the relay.
                if (l.server < 0) links.pop_back();
            }
        }
    }
    if (ending.joinable()) ending.join();
}

}  // namespace tolvtest
