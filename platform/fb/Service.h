#pragma once
// A connection to a Firebird server's service manager (user administration, backup), made with a
// user name and password: the server checks them, so attaching is also a password test.

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/fb/Error.h"

namespace Firebird {
class IService;
class IStatus;
class IXpbBuilder;
}  // namespace Firebird

namespace fb {

// The server has no user of that name: a user that is already gone is often no failure to the caller.
class NoSuchUser : public Error {
public:
    using Error::Error;
};

class Service {
public:
    Service() = default;
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // "" or "localhost" for this computer, else "host" or "host/port".
    void setServerName(const QString& server) { server_ = server; }
    const QString& serverName() const { return server_; }
    void setUserName(const QString& user) { user_ = user; }
    const QString& userName() const { return user_; }
    void setPassword(const QString& password) { password_ = password; }

    // Raises fb::Error (335544472 for a wrong user name or password).
    void attach();
    void detach();
    bool active() const { return service_ != nullptr; }
    Firebird::IService* handle() const { return service_; }

    // Server users. The server keeps user names in upper case, whatever case they are given in. Each
    // call waits for the server's answer and raises its failure; deleting a user the server does not
    // have raises NoSuchUser.
    void addUser(const QString& userName, const QString& password, const QString& firstName = QString());
    void deleteUser(const QString& userName);
    // Whether the service is still busy with the last action started on this attachment.
    bool running();

    // Asked between the service's replies, which come at least every replyTimeout seconds (every few
    // milliseconds while a backup into a file runs); false abandons the action.
    using KeepGoing = std::function<bool()>;
    // A backup in gbak's format of the database (its path on the service's computer), streamed to the
    // sink as the server writes it: one consistent snapshot, read while others go on working, and no
    // file written by the server. False when keepGoing stopped it; the server's failure is raised. A
    // backup stopped or failed on this side is asked to stop at the engine (its running statements are
    // cancelled, so that it fails and ends by itself) and its end is awaited before the attachment goes;
    // the stop reaches this backup's own attachments alone, never another backup, restore or action of
    // anyone's on the database.
    // Whole, stopped or failed, once it returns the engine holds no attachment of it (its detach comes
    // after the service's end, and is awaited too): on this computer's engine as long as it takes, none
    // goes on behind its caller in this process, which may end at once.
    bool backup(const QString& database, const std::function<void(const char* data, qsizetype size)>& sink,
                const KeepGoing& keepGoing = {});
    // The same backup written by the service into a file on its computer (replaced when it exists), at
    // the engine's own pace; the file grows as it is written, so it may be read behind the writer.
    bool backup(const QString& database, const QString& backupFile, const KeepGoing& keepGoing = {});
    // Restores a backup file into a database file, replacing one of that name. The service's engine
    // writes the file: on this computer's embedded engine, the program's own. False when stopped.
    bool restore(const QString& backupFile, const QString& database, const KeepGoing& keepGoing = {});
    // Gives the restore the next bytes of the backup, at most `max` into `buffer`; 0 at its end.
    using Source = std::function<qsizetype(char* buffer, qsizetype max)>;
    // The same, the backup read from the source as the service asks for it (its standard input), so
    // that no backup file is written: the source may be a backup running meanwhile. A failure raised
    // by the source abandons the restore and passes on; a backup that ends early fails the restore. A
    // restore stopped or abandoned on this computer's engine is over there once the call returns.
    bool restore(const Source& source, const QString& database, const KeepGoing& keepGoing = {});
    void setReplyTimeout(int seconds) { replyTimeout_ = seconds; }

    // Shuts the database (its path on the service's computer) to everyone but its owner and the
    // server's administrators (the engine's multi-user maintenance mode), as the engine does it: from
    // the call on nobody else attaches, and those attached have waitSeconds to leave. False when some
    // were still there then: the database stays online as it was. Other failures (a user without the
    // right to shut it) are raised. The mode is kept in the database until bringOnline, whatever
    // becomes of the caller.
    bool shutDown(const QString& database, int waitSeconds);
    void bringOnline(const QString& database);

private:
    // Starts the action the builder describes, once the server is free for it, and waits for its end.
    void startAction(const std::function<void(Firebird::IXpbBuilder*, Firebird::IStatus*)>& fill);
    // Reads the service's answer to the action just started until it is done, waiting for it at most
    // timeoutMs; raises its failure.
    void finishAction(qint64 timeoutMs);

    // Starts the action without waiting for its end.
    void startOnly(const std::function<void(Firebird::IXpbBuilder*, Firebird::IStatus*)>& fill);
    // One reply to the receive items, waiting at most replyTimeout_ seconds.
    void queryReply(const unsigned char* items, unsigned itemsLength, unsigned char* buffer,
                    unsigned bufferLength);
    // Leaves an abandoned action: the server ends it with the attachment.
    void abandon();
    // One reply of a restore fed from a source, handing it `length` bytes of data first (none when
    // negative); `requested` comes back as the bytes it now waits for. True once the restore is done.
    bool queryFed(const char* data, qsizetype length, qsizetype& requested);
    // Ends a restore fed from a source before its backup did, its file closed where the service allows;
    // on this computer's engine its end is awaited, however long it takes.
    void endFedRestore(qsizetype requested);
    // Reads the report of the action just started to its end, then its outcome; false when keepGoing
    // stopped it (the action abandoned).
    bool awaitAction(const KeepGoing& keepGoing);
    class BackupAttachments;
    // The same for a backup, its report (the backup itself, when streamed in the replies) going to the
    // sink; a backup keepGoing stopped, or whose reading failed, is stopped at the engine and waited for.
    bool awaitBackup(BackupAttachments& attachments, bool streamed,
                     const std::function<void(const char*, qsizetype)>& sink, const KeepGoing& keepGoing);
    // Asks the engine to stop the action (stopAtEngine, asked again while it runs) and waits for its
    // end, reading its output away, then leaves the attachment: on this computer's engine until it has
    // ended, on a server as long as a user action may take (the server's engine ends it on its own).
    // streamed: the action writes output (a backup streamed in the replies), read away meanwhile. True
    // when the action's end was seen.
    bool stopAction(const std::function<void()>& stopAtEngine, bool streamed) noexcept;
    // Starts a restore of the backup named (a file, or "stdin") into the database.
    void startRestore(const char* backupFile, const QString& database);

    QString server_;
    int replyTimeout_ = 1;
    QString user_ = QStringLiteral("SYSDBA");
    QString password_;
    Firebird::IService* service_ = nullptr;
    bool actionPending_ = false;
    // On this computer's engine: the address every attachment the service makes carries
    // (MON$REMOTE_ADDRESS), this attachment's alone in the process and among processes.
    QByteArray address_;
    // On a server: the end point of this attachment's connection, as the server names it (in the forms it
    // may take), which every attachment the service makes carries (MON$REMOTE_ADDRESS).
    QStringList endPoints_;
};

}  // namespace fb
