#pragma once
// The exchange file a branch carries to the head office: a zip archive in memory holding one UTF-8
// text, its header lines and seven sections of exchange lines. Written and read here without a
// database; the reader trusts nothing in the file, since it arrives from outside.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/core/Exception.h"

namespace ExportImport {

// A file the reader refuses; key() is the text key of the message, for the caller and the tests.
class ExchangeFileError : public core::Exception {
public:
    ExchangeFileError(QString key, QString message)
        : core::Exception(std::move(message)), key_(std::move(key)) {}
    const QString& key() const { return key_; }

private:
    QString key_;
};

// The sections in the order they stand in the file.
enum class ExchangeSection : int {
    Exchange,
    Directory,
    CashBook,
    Contracts,
    Registers,
    UsualActs,
    GivenActs,
};
inline constexpr int kExchangeSectionCount = 7;

struct ExchangeHeader {
    QString version;
    QString pointNumber;
    QString pointDescription;
    QString guid;
    QDate periodStart;
    QDate periodEnd;
    bool operator==(const ExchangeHeader&) const = default;
};

struct ExchangeContent {
    ExchangeHeader header;
    std::array<QStringList, kExchangeSectionCount> sections;

    QStringList& lines(ExchangeSection section) { return sections[static_cast<int>(section)]; }
    const QStringList& lines(ExchangeSection section) const { return sections[static_cast<int>(section)]; }
    bool hasLines() const;
    bool operator==(const ExchangeContent&) const = default;
};

// The one entry of the archive, without a folder.
inline constexpr const char* kExchangeEntryName = "tolvanix.tmp";
// Larger entries are refused before anything is read: a crafted archive must not fill the memory.
inline constexpr qint64 kExchangeEntryLimit = 256LL * 1024 * 1024;
// Longer lines are refused: no column of the exchanged tables comes near.
inline constexpr qsizetype kExchangeLineLimit = 512 * 1024;
// More lines are refused: a branch's period of work is far below, and the reader never holds a list of
// every line of a text before it has looked at them.
inline constexpr qsizetype kExchangeLineCountLimit = 2'000'000;

// The section's name in its markers ("exchange", "directory", ...).
QString sectionName(ExchangeSection section);

// The tables a section's lines may name, each with the columns its lines may carry.
std::map<QString, std::set<QString>> exchangeSectionTables(ExchangeSection section);

// The text of the file: the header lines, then the sections with their markers.
QByteArray writeExchangeText(const ExchangeContent& content);
// The archive's bytes holding the text as its one entry.
QByteArray packExchangeFile(const ExchangeContent& content);

// Reads the text: the header values by key, the exchange lines of each section. Every line must parse
// as an exchange line of a table the section's part carries, with columns of its set. A text without
// any exchange line is refused with the import's "no information" message.
ExchangeContent readExchangeText(const QByteArray& text);
// Unpacks the archive in memory (one entry, a plain name, within the size limit) and reads its text.
ExchangeContent readExchangeFile(const QByteArray& archive);

// Runs a step of reading or importing a file; an allocation that fails in it is refused with the
// reader's own message instead of ending the program.
void reportingMemory(const std::function<void()>& step);

// The unit's texts in the language (1 Russian, 2 Ukrainian) as {key, text}, for the translator.
std::vector<std::pair<QString, QString>> exchangeFileTexts(int language);

}  // namespace ExportImport
