/*
 * Converts the content of a branch exchange between memory and its file: a text of header lines
 * and named sections of insert statements, packed as the single entry of a zip archive. Writing
 * goes from writeExchangeText to packExchangeFile. Reading unpacks the archive, then splits,
 * decodes and checks the text line by line, and returns a content only when each insert line has
 * passed. A refused file is reported as an ExchangeFileError carrying a text key and the
 * translated message. The tables and columns the lines are checked against come from the engine's
 * own managers and are gathered once.
 */
#include "u_ExchangeFile.h"

#include <zip.h>
#include <QStringDecoder>

#include <map>
#include <memory>
#include <set>

#include "kv_DBRecord.h"
#include "kv_Translator.h"
#include "u_ExportImport.h"
#include "u_ExportImportTexts.h"

namespace ExportImport {

namespace {

// Each entry is a key, the Russian text and the Ukrainian text. The placeholders %1 and %2 are
// filled by failTooManyLines and failTooLongLine; the readText.Exception text ends in a blank
// because failLine appends the line number to it.
const kvtr::Text kTexts[] = {
    {"u_ExportImport.Importer.unzipImportFile.Exception",
     u"Файл экспорта в неверном формате.\nОшибка при обработке файла.",
     u"Файл експорту в невірному форматі.\nПомилка при обробці файлу."},
    {"u_ExportImport.Importer.unzipImportFile.Exception2",
     u"Файл экспорта в неверном формате.\nВременный файл не найден.",
     u"Файл експорту в невірному форматі.\nТимчасовий файл не знайдено."},
    {"u_ExportImport.Importer.readText.Exception", u"Файл экспорта в неверном формате.\nОшибка в строке ",
     u"Файл експорту в невірному форматі.\nПомилка в рядку "},
    {"f_Import.IDS_2", u"В файле импорта не найдена информация.", u"У файлі імпорту не знайдено інформацію."},
    {"u_ExportImport.Importer.readText.TooManyLines", u"Файл экспорта слишком велик: в нём больше %1 строк.",
     u"Файл експорту завеликий: у ньому більше %1 рядків."},
    {"u_ExportImport.Importer.readText.TooLongLine",
     u"Файл экспорта слишком велик: строка %1 длиннее %2 символов.",
     u"Файл експорту завеликий: рядок %1 довший за %2 символів."},
    {"u_ExportImport.Importer.readText.NoMemory", u"Недостаточно памяти для чтения файла экспорта.",
     u"Недостатньо пам'яті для читання файлу експорту."},
};

// Indexed by ExchangeSection, as is kSectionParts, so both arrays must keep the enumeration's
// order. The names are part of the file format: "contracts" is written as "--contracts" and
// "--endcontracts ". A name must not begin with "end", or the reader would take its opening marker
// for an end marker.
const char* const kSectionNames[kExchangeSectionCount] = {
    "exchange", "directory", "cashbook", "contracts", "registers", "usualacts", "givenacts",
};
// The part of the engine whose tables each section's lines belong to.
const char* const kSectionParts[kExchangeSectionCount] = {
    "dollar rates", "correspondence", "cash book", "contracts", "registers", "acts", "acts",
};

// Used for both writing and reading the period, so the two directions stay in step.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

QString textKey(const char* id) {
    return QString::fromLatin1(id);
}

constexpr kvtr::Texts translated{kTexts};

[[noreturn]] void fail(const char* key, const QString& tail = QString()) {
    throw ExchangeFileError(textKey(key), translated(key) + tail);
}

[[noreturn]] void failTooManyLines() {
    const char* key = "u_ExportImport.Importer.readText.TooManyLines";
    throw ExchangeFileError(textKey(key), translated(key).arg(kExchangeLineCountLimit));
}

[[noreturn]] void failTooLongLine(qsizetype lineNo) {
    const char* key = "u_ExportImport.Importer.readText.TooLongLine";
    throw ExchangeFileError(textKey(key), translated(key).arg(lineNo).arg(kExchangeLineLimit));
}

[[noreturn]] void failLine(qsizetype lineNo, const QString& why) {
    fail("u_ExportImport.Importer.readText.Exception", QString::number(lineNo) + QStringLiteral(":\n") + why);
}

// The tables (with their line columns) of each engine part, gathered once: building a part does
// nothing with its transaction. The correspondence part opens a query of its own when built, so its
// three directories are registered here as it registers them (a test holds the two together).
const std::map<QString, std::map<QString, std::set<QString>>>& partTables() {
    static const auto tables = [] {
        std::map<QString, std::map<QString, std::set<QString>>> result;
        const auto add = [&](const char* part, const ExportImportManager& manager) {
            // The managers passed in are gone once the table is built, so the names and columns
            // are copied out of them.
            for (const auto& [table, info] : manager.getTables())
                result[QString::fromLatin1(part)][table] = info.lineColumns();
        };
        // The part names here must match those in kSectionParts exactly: the lookups use at(),
        // which throws on a name that was not added.
        add("contracts", ExportImportContracts(nullptr));
        add("cash book", ExportImportCashBook(nullptr));
        add("registers", ExportImportRegisters(nullptr));
        add("acts", ExportImportActs(nullptr));
        add("dollar rates", ExportImportExchange(nullptr));
        ExportImportManager directories(nullptr);
        const QString id = QStringLiteral("ID");
        const QString kinds = QStringLiteral("DIR_DRAGME_TYPE");
        directories.addTableInfo(kinds, id, QString(), QString(), QString(), QStringLiteral("ID,NAME"));
        directories.addTableInfo(QStringLiteral("GOLD_TARIF"), id, QString(), QStringLiteral("ID_ME_TYPE"),
                                 kinds, QStringLiteral("ID,PROB_NAME"));
        directories.addTableInfo(QStringLiteral("DIR_ADD_SERVICES"), id, QString(), QString(), QString(),
                                 QStringLiteral("ID,NAME"));
        add("correspondence", directories);
        return result;
    }();
    return tables;
}

// Accepts a line only if it parses as an insert and names a table and columns known to the
// section's part of the engine; the values are not compared with anything. A table of another part
// is refused, while "usualacts" and "givenacts" share one part and so accept the same tables.
void checkLine(ExchangeSection section, const QString& line, qsizetype lineNo) {
    ufb::TDBRecord record;
    try {
        record.LoadFromInsertSql(line);
    } catch (const core::Exception& e) {
        failLine(lineNo, e.message());
    }
    const auto& tables = partTables().at(QString::fromLatin1(kSectionParts[static_cast<int>(section)]));
    const QString table = record.getTableName().toUpper();
    const auto found = tables.find(table);
    if (found == tables.end())
        failLine(lineNo, texts("ExportImportManager.importFromString.Message") + table);
    for (const auto& [name, value] : record.values())
        if (!found->second.count(name))
            failLine(lineNo, texts("ExportImportManager.importFromString.Exception") + table + u'.' + name);
}

// Discarding closes the archive without writing it, which is what an early exit by exception
// needs.
struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
struct ZipSourceFree {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};

}  // namespace

// The header does not count: a content with a filled header and empty sections has no lines.
bool ExchangeContent::hasLines() const {
    for (const auto& section : sections)
        if (!section.isEmpty()) return true;
    return false;
}

std::map<QString, std::set<QString>> exchangeSectionTables(ExchangeSection section) {
    return partTables().at(QString::fromLatin1(kSectionParts[static_cast<int>(section)]));
}

QString sectionName(ExchangeSection section) {
    return QString::fromLatin1(kSectionNames[static_cast<int>(section)]);
}

// Each section gets its opening and end markers even when it is empty. Its lines go out unchanged,
// so each must already be a single line, because the reader splits at line breaks. An invalid date
// is written as an empty value, which the reader refuses.
QByteArray writeExchangeText(const ExchangeContent& content) {
    // A header value is one line whatever the user typed into the branch's description.
    const auto oneLine = [](QString value) {
        value.replace(u'\r', u' ');
        value.replace(u'\n', u' ');
        return value;
    };
    const ExchangeHeader& h = content.header;
    QString text;
    text += QStringLiteral("version=") + oneLine(h.version) + u'\n';
    text += QStringLiteral("point_number=") + oneLine(h.pointNumber) + u'\n';
    text += QStringLiteral("point_description=") + oneLine(h.pointDescription) + u'\n';
    text += QStringLiteral("GUID=") + oneLine(h.guid) + u'\n';
    text += QStringLiteral("period_start=") + h.periodStart.toString(kDateFormat) + u'\n';
    text += QStringLiteral("period_end=") + h.periodEnd.toString(kDateFormat) + u'\n';
    for (int i = 0; i < kExchangeSectionCount; ++i) {
        const QString name = QString::fromLatin1(kSectionNames[i]);
        text += QStringLiteral("--") + name + u'\n';
        for (const QString& line : content.sections[i]) text += line + u'\n';
        // The directory's end marker is the one without a blank before its line break.
        text += QStringLiteral("--end") + name +
                (i == static_cast<int>(ExchangeSection::Directory) ? QString() : QStringLiteral(" ")) +
                QStringLiteral("\n\n");
    }
    return text.toUtf8();
}

// The archive is built in memory. The order of the guards matters: zip is declared after buffer,
// so on an exception the archive is discarded before the last reference to its source is dropped.
QByteArray packExchangeFile(const ExchangeContent& content) {
    const QByteArray text = writeExchangeText(content);
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, ZipSourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) throw core::Exception(QString::fromUtf8(zip_error_strerror(&error)));
    std::unique_ptr<zip_t, ZipDiscard> zip(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    if (!zip) throw core::Exception(QString::fromUtf8(zip_error_strerror(&error)));
    zip_source_keep(buffer.get());  // the archive's close would free it otherwise; its bytes are read after
    // The entry only points at the text, and the final 0 tells libzip not to free it. The bytes
    // are read during zip_close, so text must live at least until then.
    zip_source_t* entry = zip_source_buffer(zip.get(), text.constData(), text.size(), 0);
    // Once added, the entry belongs to the archive; if adding fails it is still ours and has to be
    // freed here.
    if (!entry || zip_file_add(zip.get(), kExchangeEntryName, entry, ZIP_FL_ENC_UTF_8) < 0) {
        if (entry) zip_source_free(entry);
        throw core::Exception(QString::fromUtf8(zip_strerror(zip.get())));
    }
    if (zip_close(zip.get()) != 0) throw core::Exception(QString::fromUtf8(zip_strerror(zip.get())));
    // A successful zip_close has already freed the archive, so the guard must let go of it. After
    // a failed close the archive still exists and the guard discards it.
    zip.release();

    zip_stat_t st;
    // The packed size is known only after the close has written the archive into the buffer.
    if (zip_source_stat(buffer.get(), &st) != 0 || zip_source_open(buffer.get()) != 0)
        throw core::Exception(QStringLiteral("zip: cannot read the packed archive"));
    QByteArray archive(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(buffer.get(), archive.data(), st.size);
    zip_source_close(buffer.get());
    if (read != static_cast<zip_int64_t>(st.size))
        throw core::Exception(QStringLiteral("zip: cannot read the packed archive"));
    return archive;
}

// Turns running out of memory into an ordinary file error with its own text. Other exceptions pass
// through unchanged.
void reportingMemory(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::bad_alloc&) {
        fail("u_ExportImport.Importer.readText.NoMemory");
    }
}

namespace {

// The variable open holds the state: the index of the current section, or -1 outside them.
// "--contracts" sets it to 3, the insert lines that follow are added to sections[3], and
// "--endcontracts " sets it back to -1.
ExchangeContent readExchangeTextIn(const QByteArray& bytes) {
    if (bytes.contains('\0')) fail("u_ExportImport.Importer.unzipImportFile.Exception");
    // Stateless makes a sequence cut off at the end of a line an error instead of carrying it over
    // to the next line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);

    ExchangeContent content;
    std::map<QString, QString> header;
    // The header is filled below by position in this array, so its order must not change on its
    // own.
    const QString keys[] = {QStringLiteral("version="),           QStringLiteral("point_number="),
                            QStringLiteral("point_description="), QStringLiteral("GUID="),
                            QStringLiteral("period_start="),      QStringLiteral("period_end=")};
    int open = -1;  // the section being read, or none
    bool any = false;
    // Line by line over the bytes: a line break never stands inside a UTF-8 sequence.
    qsizetype n = 0;
    // The <= lets the rest after the last line break count as a line, even an empty one. For
    // "a\n", of size 2, the passes see "a" and then "", after which from is 3 and the loop ends.
    for (qsizetype from = 0; from <= bytes.size(); ++n) {
        if (n >= kExchangeLineCountLimit) failTooManyLines();
        qsizetype to = bytes.indexOf('\n', from);
        if (to < 0) to = bytes.size();
        const QByteArrayView raw(bytes.constData() + from, to - from);
        from = to + 1;
        // A UTF-8 sequence gives at most one character for each of its bytes.
        if (raw.size() > 3 * kExchangeLineLimit) failTooLongLine(n + 1);
        // decode() returns a proxy that converts when it is assigned to the string, so hasError()
        // has a meaning only after this line.
        QString line = decoder.decode(raw);
        if (decoder.hasError()) fail("u_ExportImport.Importer.unzipImportFile.Exception");
        // Accepts files with Windows line breaks; the removed character does not count towards the
        // length limit.
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.size() > kExchangeLineLimit) failTooLongLine(n + 1);
        // "--end" first: an end marker also begins with "--".
        if (line.startsWith(QStringLiteral("--end"))) {
            open = -1;
            continue;
        }
        if (line.startsWith(QStringLiteral("--"))) {
            const QString name = line.mid(2).trimmed();
            // An opening marker also ends a section that had no end marker. If the name is unknown
            // the whole file is refused, with at most 80 characters of the line quoted.
            open = -1;
            for (int i = 0; i < kExchangeSectionCount; ++i)
                if (name == QLatin1String(kSectionNames[i])) open = i;
            if (open < 0) failLine(n + 1, line.left(80));
            continue;
        }
        if (open < 0) {
            // The first occurrence of a key wins, and a header line is recognised wherever no
            // section is open. Other lines outside the sections are ignored.
            for (const QString& key : keys)
                if (line.startsWith(key) && !header.count(key)) header[key] = line.mid(key.size());
            continue;
        }
        // Inside a section, blank lines and anything else not starting with lower-case "insert"
        // are skipped without an error.
        if (!line.startsWith(QStringLiteral("insert"))) continue;
        checkLine(static_cast<ExchangeSection>(open), line, n + 1);
        content.sections[open] << line;
        any = true;
    }
    if (!any) fail("f_Import.IDS_2");

    // A missing key yields an empty string, which is no valid date, so both period lines are
    // mandatory. The other four values may be absent and then stay empty.
    const auto date = [&](const QString& key) {
        const QDate value = QDate::fromString(header[key], kDateFormat);
        if (!value.isValid()) fail("u_ExportImport.Importer.unzipImportFile.Exception");
        return value;
    };
    content.header.version = header[keys[0]];
    content.header.pointNumber = header[keys[1]];
    content.header.pointDescription = header[keys[2]];
    content.header.guid = header[keys[3]];
    content.header.periodStart = date(keys[4]);
    content.header.periodEnd = date(keys[5]);
    return content;
}

// The checks run from the outside in: the archive's structure, its single entry, the entry's name
// and size, and only then its data. The archive bytes are not copied, so they must outlive the
// guards below.
ExchangeContent readExchangeFileIn(const QByteArray& archive) {
    const char* damaged = "u_ExportImport.Importer.unzipImportFile.Exception";
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, ZipSourceFree> source(
        zip_source_buffer_create(archive.constData(), archive.size(), 0, &error));
    if (!source) fail(damaged);
    std::unique_ptr<zip_t, ZipDiscard> zip(
        zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!zip) fail(damaged);
    zip_source_keep(source.get());  // the archive holds it now and frees it on discard; the guard frees ours

    if (zip_get_num_entries(zip.get(), 0) != 1) fail(damaged);
    zip_stat_t st;
    zip_stat_init(&st);
    // libzip marks in valid which fields it has filled; name and size may be used only when their
    // bits are set.
    if (zip_stat_index(zip.get(), 0, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE))
        fail(damaged);
    const QString name = QString::fromUtf8(st.name);
    // A folder or a way out of one has no place in the archive, even though nothing is extracted.
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(QStringLiteral("..")) || name.isEmpty())
        fail(damaged);
    if (name != QLatin1String(kExchangeEntryName)) fail("u_ExportImport.Importer.unzipImportFile.Exception2");
    // The limit has to be tested before the buffer of that size is allocated below.
    if (st.size > static_cast<zip_uint64_t>(kExchangeEntryLimit)) fail(damaged);

    // Declared after zip, so the entry is closed before its archive is discarded.
    std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(zip.get(), 0, 0));
    if (!file) fail(damaged);
    QByteArray text(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    zip_int64_t got = 0;
    // One read may deliver less than was asked for, so reading goes on until the stated size is
    // reached. A result of 0 before that means the data is shorter than stated.
    while (got < static_cast<zip_int64_t>(st.size)) {
        const zip_int64_t n = zip_fread(file.get(), text.data() + got, st.size - got);
        if (n <= 0) fail(damaged);
        got += n;
    }
    // The stored size is a claim: more data behind it is a damaged archive too.
    char extra;
    // Only 0, the end of the data, is accepted: a further byte gives 1 and a read error gives -1.
    if (zip_fread(file.get(), &extra, 1) != 0) fail(damaged);
    return readExchangeTextIn(text);
}

}  // namespace

ExchangeContent readExchangeText(const QByteArray& text) {
    ExchangeContent content;
    reportingMemory([&] { content = readExchangeTextIn(text); });
    return content;
}

ExchangeContent readExchangeFile(const QByteArray& archive) {
    ExchangeContent content;
    reportingMemory([&] { content = readExchangeFileIn(archive); });
    return content;
}

std::vector<std::pair<QString, QString>> exchangeFileTexts(int language) {
    return translated.in(language);
}

}  // namespace ExportImport
