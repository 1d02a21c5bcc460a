#pragma once
// A relay on a loopback port between the client library and a private server: each connection made to
// it is passed on to the server, byte for byte. Asked to, it holds what the server sends once a
// connection has brought a given amount, so that a test ends the connection (the owner's shutdown, his
// end of it, the server's stop) at a moment it knows: the client has what came before, and the rest
// of a reply stream (a backup) is still to come, however fast the server or slow the client's other work.
// Asked to, it ends a connection where its stream shows a statement or a commit (endAt).

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tolvtest {

class HeldRelay {
public:
    // Relays to the server's port on this computer; port() is 0 when it could not listen.
    explicit HeldRelay(int serverPort);
    ~HeldRelay();
    HeldRelay(const HeldRelay&) = delete;
    HeldRelay& operator=(const HeldRelay&) = delete;

    int port() const { return port_; }
    // "127.0.0.1/port": the server part of database and service names through the relay.
    QString host() const;
    // From now on: once a connection made from now on has brought `after` bytes from the server, what the
    // server sends on any connection is held, meanwhile() runs on a thread of its own, and once it has
    // returned everything held passes on and the relay goes on as before. Once only.
    void holdAfter(qint64 after, std::function<void()> meanwhile);
    // meanwhile() has run to its end.
    bool held() const { return held_.load(); }

    // Ends a connection at a moment of its work that the relay reads in the stream itself, so the server
    // must send its connections plain (PrivateServer::Wire::Plain). `sql` is how a statement's text begins
    // ("insert into WARRANTES"); the first connection that prepares such a statement from now on is
    // watched. Once only.
    enum class End {
        // The statement never reaches the server: the connection ends (both ways) as it is sent, before
        // its transaction's commit.
        AtStatement,
        // The commit of that statement's transaction reaches the server; once the server's answer is back,
        // the connection ends (both ways) without passing it on: the work is stored, and the client never
        // hears so.
        CommitAnswerLost,
        // The commit of that statement's transaction never reaches the server: the connection ends (both
        // ways) as it is sent, the client waiting for its answer.
        CommitNeverSent,
    };
    void endAt(End end, const QByteArray& sql);
    // The end endAt asked for came.
    bool ended() const { return ended_.load(); }

private:
    struct Link;
    // What the client's bytes of the link, read just now, ask of it: 0 pass on, -1 end it now, n > 0 pass on
    // and end it once the server has answered n packets.
    int inspect(Link& link);
    void run();

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int serverPort_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> held_{false};
    // Set by holdAfter, read by the relay's thread.
    std::atomic<qint64> after_{-1};
    std::function<void()> meanwhile_;
    // Set by endAt, read by the relay's thread.
    std::mutex endMutex_;
    std::optional<End> end_;
    QByteArray endSql_;
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

}  // namespace tolvtest
