#pragma once
// The import of a branch's exchange file at the head office: the file read and checked against the
// program, the branch directory and the branch's earlier imports; then the questions (the directories'
// matching, "replace this act?") answered before anything is written; then every section imported on
// the caller's transaction with those answers, and the import recorded in its history. The caller owns
// the transaction and alone commits it or rolls it back.

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <vector>

#include "u_ExchangeFile.h"
#include "u_Exporter.h"

namespace ui {
class ProgressWindow;
}

namespace ExportImport {

// The user cancelled the import while matching the directories.
class ImportCancelled : public core::Exception {
public:
    using core::Exception::Exception;
};

class Importer : public EIContainer {
public:
    // The kinds of documents the review lists.
    enum class DocKind { Contract, Order, Register, UsualAct, GivenAct };
    // Shows the matching of one directory table's rows; false cancels the import.
    using MatchDirectory = std::function<bool(Correspondentor& corresp, const QString& table)>;

    explicit Importer(fb::Transaction* transaction);
    ~Importer() override;

    // Reads the archive from the file; a damaged one raises the reader's message.
    void unzipImportFile(const QString& path);
    // Reads the archive's bytes, as unzipImportFile does after reading the file.
    void readArchive(const QByteArray& archive);
    // The checks, in their order; the first failing raises its message. Sets the branch found. Runs on
    // the import's transaction when it is active, else on a read-only one of its own.
    void checkBeforeImport();
    // The questions, with no transaction of the import's open: the directories matched (all of them
    // when alwaysMatch, else those not fully matched) on a scratch transaction that always goes back,
    // and the acts sent again asked about on a read-only one. The answers wait for the import.
    void askBeforeImport(bool alwaysMatch, const MatchDirectory& match);
    // Imports the sections in file order with the answers (asked first when askBeforeImport was not
    // called), starting the transaction when it is not active, and records the history. What the
    // answers stood on is read again inside the transaction: a directory match or an act another
    // workstation changed since stops the import whole. Everything runs on the transaction; a failure
    // leaves it to the caller to roll back (memory run out among them).
    void importFromFile(bool alwaysMatch, const MatchDirectory& match);

    const ExchangeHeader& header() const { return content_.header; }
    const ExchangeContent& content() const { return content_; }
    int filialId() const { return filialId_; }
    int historyId() const { return historyId_; }
    Correspondentor* correspondentor() const { return correspPart.get(); }
    // What became of each imported document, by its office key.
    const std::map<int, QString>& statuses(DocKind kind) const;
    // The review's statement of a kind: the documents this import recorded in its history items,
    // selected through them, so the number of documents is not bound by a list of keys.
    QString reviewSql(DocKind kind, int language) const;
    // Sets the destination warehouse of a given act on the transaction.
    void setWarehouse(int actId, int placeId);
    // The number of the first given act without a destination warehouse; empty when all have one.
    QString givenActWithoutWarehouse() const;

private:
    void importAll(bool alwaysMatch, const MatchDirectory& match);
    void importSection(ExchangeSection section, FilialedEIManager& part, DocKind* kind,
                       ui::ProgressWindow* progress);
    void checkOn(fb::Transaction* on);
    void setPartsBranch();
    void matchDirectories(Correspondentor& corresp, bool alwaysMatch, const MatchDirectory& match);
    // The branch's correspondence rows: office id (0 not matched) by branch row.
    std::map<DirFilialSnapShoot, int> correspondences(fb::Transaction* on) const;
    // The correspondence rows must stand as they stood when the user matched them.
    void checkMatches() const;
    // The matches the user made before the import, written after the directory section.
    void writeMatches();
    void writeHistory();

    QByteArray archive_;
    ExchangeContent content_;
    int filialId_ = -1;
    QString filialName_;
    QString officeGuid_;
    int historyId_ = -1;
    std::map<DocKind, std::map<int, QString>> statuses_;
    bool asked_ = false;
    bool matchAsked_ = false;
    // The correspondence rows before the matching and after it.
    std::map<DirFilialSnapShoot, int> matchesBefore_;
    std::map<DirFilialSnapShoot, int> matchesAfter_;
};

// The unit's texts in the language (1 Russian, 2 Ukrainian) as {key, text}, for the translator.
std::vector<std::pair<QString, QString>> importerTexts(int language);

}  // namespace ExportImport
