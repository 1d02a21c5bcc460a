/*
 * Runs small database jobs: literals, one-shot statements, cached lookups, dataset walks, path
 * splitting and the SYSDBA login. The one-shot statements each hold an ufb::AutoQuery, so their
 * query is freed on every way out. Splitting a host from a path rests on hostColon, which keeps
 * dbHost, isLocalServer and dbFilePath agreed on what counts as a local file. The field cache and
 * the session password are function statics that live as long as the process and take no lock, so
 * they must not be used from two threads at once. QLocatRmb notes a position when constructed and
 * returns to it in reLocate, with the reload in between.
 */
#include "kv_FbUtil.h"

#include <QDir>
#include <QStringEncoder>
#include <map>

#include "kv_Exception.h"
#include "kv_FbQueryGod.h"
#include "kv_FileUtils.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "platform/core/Formats.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Service.h"
#include "platform/os/Program.h"

namespace udb {

using core::Variant;
using core::VarType;

namespace {

using kvtr::tr;

using FieldCache = std::map<QString, std::map<QString, Variant>>;

FieldCache& fieldCache() {
    static FieldCache cache;
    return cache;
}

}  // namespace

bool encodesInWin1251(const QString& text) {
    QStringEncoder encoder("windows-1251");
    const QByteArray bytes = encoder.encode(text);  // encodes only when taken as bytes
    return !encoder.hasError();
}

// The characters of the text that WIN1251 lacks, each once, in order of appearance.
QString charactersOutsideWin1251(const QString& text) {
    // The text is walked by code point, so a character stored as a surrogate pair is tested and
    // reported as one. The map keeps each verdict, so a repeated character is encoded once.
    QString found;
    std::map<char32_t, bool> known;
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x80) continue;
        const QString one = QString::fromUcs4(&c, 1);
        auto it = known.find(c);
        if (it == known.end()) it = known.emplace(c, encodesInWin1251(one)).first;
        if (!it->second && !found.contains(one)) found += one;
    }
    return found;
}

// O'Neil becomes O''Neil. The surrounding quotes are left to the caller.
QString quoteSql(const QString& text) {
    QString out = text;
    return out.replace(u'\'', QStringLiteral("''"));
}

QString unquoteSql(const QString& text) {
    QString out = text;
    return out.replace(QStringLiteral("''"), QStringLiteral("'"));
}

QString var2DbVar(const Variant& value) {
    switch (value.type()) {
        case VarType::Unassigned:
            throw core::Exception(QStringLiteral("udb::var2DbVar() - The variant is Unassigned"));
        case VarType::Null:
            return QStringLiteral("NULL");
        case VarType::Bool:
            return value.toBool() ? QStringLiteral("'1'") : QStringLiteral("'0'");
        case VarType::Double:
        case VarType::Currency: {
            // Must stay in scope until toText has run, since it makes the text use a point; the
            // braces of this case end it right after.
            core::ScopedDecimalSeparator point(u'.');
            return u'\'' + value.toText() + u'\'';
        }
        case VarType::DateTime: {
            // Another database reads these: one form whatever the process formats say.
            const core::DateTime at = value.toDateTime();
            // The time is added only when there is one: 5 March 2024, 14:07:09 gives '05.03.2024
            // 14:07:09', and the bare date gives '05.03.2024'.
            QString text = at.date().toString(QStringLiteral("dd.MM.yyyy"));
            if (at.hasTime()) text += u' ' + at.time().toString(QStringLiteral("hh:mm:ss"));
            return u'\'' + text + u'\'';
        }
        default:
            return u'\'' + quoteSql(value.toText()) + u'\'';
    }
}

void execSql(const QString& sql, fb::Transaction* transaction) {
    ufb::AutoQuery q(sql, transaction);
    q->execSql();
    // The query's own transaction is committed here, not left to ~AutoQuery, because that
    // destructor swallows errors and a failed commit would pass for success.
    if (!transaction) q->transaction()->commit();
}

int genId(const QString& generator, fb::Transaction* transaction) {
    // rdb$database holds exactly one row, so the generator advances once. The generator's name
    // goes into the text as it is and must be a valid identifier.
    ufb::AutoQuery q(QStringLiteral("select GEN_ID(") + generator + QStringLiteral(",1)from rdb$database"),
                     transaction);
    q->open();
    return q->fieldByName(QStringLiteral("GEN_ID")).asInteger();
}

core::DateTime serverDate() {
    ufb::AutoQuery q(QStringLiteral("select CAST('Now' as Date) as curDateTime from RDB$DATABASE"), nullptr);
    q->open();
    return q->fieldByName(QStringLiteral("curDateTime")).asDateTime();
}

Variant getField(const QString& table, const QString& field, const Variant& keyValue,
                 const QString& keyField) {
    return getField(nullptr, table, field, keyValue, keyField);
}

Variant getField(fb::Transaction* transaction, const QString& table, const QString& field,
                 const Variant& keyValue, const QString& keyField) {
    ufb::AutoQuery q(transaction);
    // With a whole select, keyField and keyValue are not used, but field must still name a column
    // of its result.
    if (table.contains(u' ')) {
        q->setSql(table);
    } else {
        // The key text is quote-doubled: a key with an apostrophe must not break the statement.
        q->setSql(QStringLiteral(" select ") + field + QStringLiteral(" from ") + table +
                  QStringLiteral(" where ") + keyField + QStringLiteral("='") + quoteSql(keyValue.toText()) +
                  u'\'');
    }
    q->open();
    // A missing row and a null field look the same to the caller.
    if (q->isEmpty()) return Variant::null();
    return q->fieldByName(field).value();
}

// The first call for a table and field reads all its rows into a map by key text; later calls only
// search that map. A key that is not found raises, whether the rows were just read or already
// cached.
Variant getFieldCache(const QString& table, const QString& field, const QString& keyValue,
                      const QString& keyField, const QString& filter) {
    FieldCache& cache = fieldCache();
    if (table == QStringLiteral("!")) {
        cache.clear();
        return Variant(0);
    }
    const QString notFound =
        tr("kv_FbUtil.udb.getFieldCache.Exception1", u"Не найдено значение в кэшированной таблице") +
        QStringLiteral("\n Table: ") + table + QStringLiteral(", field name: ") + field +
        QStringLiteral(", Id: ") + keyValue;
    // Neither keyField nor filter is part of this key, so calls for one table and field must agree
    // on both: the first call decides which rows are kept.
    const QString cacheKey = table + u'+' + field;
    auto lookUp = [&](const std::map<QString, Variant>& rows) {
        auto it = rows.find(keyValue);
        if (it == rows.end()) throw core::Exception(notFound);
        return it->second;
    };
    if (auto it = cache.find(cacheKey); it != cache.end()) return lookUp(it->second);
    // The field "!" reads nothing and answers 0.
    if (field == QStringLiteral("!")) return Variant(0);

    ufb::AutoQuery q;
    QString sql = QStringLiteral("select ") + keyField + QStringLiteral(", ") + field +
                  QStringLiteral(" from ") + table;
    if (!filter.isEmpty()) sql += QStringLiteral("\n where ") + filter;
    q->setSql(sql);
    q->close();
    q->open();
    // Every row must be read before recordCount can be held against the limit.
    q->fetchAll();
    // 1000 rows pass and 1001 raise. Both this error and the one for an empty result come before
    // anything is stored, so the next call runs the select again.
    if (q->recordCount() > 1000) {
        throw core::Exception(tr("kv_FbUtil.udb.getFieldCache.Exception2",
                                 u"Попытка кэшировать большую таблицу (больше 1000 записей)"));
    }
    if (q->recordCount() == 0) throw core::Exception(notFound);
    std::map<QString, Variant> rows;
    // Column 0 is keyField and column 1 is field, as ordered in the select. When a key text occurs
    // twice, the later row wins.
    for (int row = 0; row < q->recordCount(); ++row) rows[q->valueAt(row, 0).toText()] = q->valueAt(row, 1);
    // The rows are stored before the search, so they stay cached even when this key is missing and
    // lookUp raises.
    return lookUp(cache[cacheKey] = std::move(rows));
}

void checkRowsAffected(const fb::Query& query, qint64 expected) {
    checkRowCount(query.rowsAffected(), expected);
}

// The count must match exactly: too many rows raise just as too few do. Nothing is undone here;
// that is up to the owner of the transaction.
void checkRowCount(qint64 count, qint64 expected) {
    if (count == expected) return;
    throw core::Exception(tr("kv_FbUtil.udb.checkRowsAffected.Exception",
                             u"Неверное количество обработанных запросом строк. Ожидалось ") +
                          QString::number(expected) +
                          tr("kv_FbUtil.udb.checkRecordCount.Exception_", u" получили ") +
                          QString::number(count));
}

void refreshLocate(data::Dataset& dataset, const QString& keyField, const Variant& keyValue) {
    Variant value = keyValue;
    if (dataset.active()) {
        // The current row's key has to be read before close, while there is still a current row.
        if (value.isUnassigned()) value = dataset.fieldByName(keyField).value();
        dataset.close();
    }
    dataset.open();
    dataset.locate(keyField, value);
}

void refreshLocateId(data::Dataset& dataset, int id) {
    refreshLocate(dataset, QStringLiteral("ID"), id);
}

void refetch(fb::Query& query) {
    query.close();
    query.open();
    query.fetchAll();
}

// The views are held still by ControlsDisabled until return, and the bookmark brings the position
// back if it is still valid.
std::vector<int> columnToVector(data::Dataset& dataset, const QString& fieldName) {
    data::ControlsDisabled off(dataset);
    const data::Bookmark mark = dataset.bookmark();
    std::vector<int> out;
    // One reference serves the whole walk, since the field gives the value of whichever row is
    // current.
    data::Field& field = dataset.fieldByName(fieldName);
    for (dataset.first(); !dataset.eof(); dataset.next()) out.push_back(field.asInteger());
    if (dataset.bookmarkValid(mark)) dataset.gotoBookmark(mark);
    return out;
}

std::set<int> columnToSet(data::Dataset& dataset, const QString& fieldName) {
    // The set drops duplicates and orders the values: 7, 3, 7 becomes 3, 7.
    const std::vector<int> values = columnToVector(dataset, fieldName);
    return std::set<int>(values.begin(), values.end());
}

// Unlike columnToVector, this does not disable the controls, so a caller with attached views
// should do so around the call.
QString columnToText(data::Dataset& dataset, const QString& fieldName, const QString& separator,
                     std::vector<Variant>* values) {
    if (!dataset.active()) return QString();
    const int recNo = dataset.recNo();
    QString text;
    data::Field& field = dataset.fieldByName(fieldName);
    for (dataset.first(); !dataset.eof();) {
        text += field.asString();
        if (values) values->push_back(field.value());
        // Moving on before the separator is added tells whether another row follows, so rows A and
        // B with "; " give "A; B" with nothing trailing.
        dataset.next();
        if (!dataset.eof()) text += separator;
    }
    if (recNo > 0) dataset.setRecNo(recNo);
    return text;
}

QString joinFieldValues(data::Dataset& dataset, const QString& fieldName, const QString& separator,
                        std::vector<Variant>* values) {
    return columnToText(dataset, fieldName, separator, values);
}

// The dataset must already be open, as there is no test for it here. The position is restored by
// record number.
double sumField(data::Dataset& dataset, const QString& fieldName) {
    const int recNo = dataset.recNo();
    double sum = 0;
    data::Field& field = dataset.fieldByName(fieldName);
    for (dataset.first(); !dataset.eof(); dataset.next()) sum += field.asFloat();
    if (recNo > 0) dataset.setRecNo(recNo);
    return sum;
}

namespace {

// The colon that ends a host: the first one, unless the path is a local file (it starts with "/",
// or the colon is a drive letter's: "C:\...", "C:/...").
int hostColon(const QString& path) {
    if (path.startsWith(u'/') || path.startsWith(u'\\')) return -1;
    const int colon = static_cast<int>(path.indexOf(u':'));
    // "C:\base.fdb" has its colon at 1 after a letter and before a slash, so it is local and gives
    // -1. "srv:/base.fdb" gives 3, and "c:base" gives 1, a one-letter host with an alias.
    if (colon == 1 && path[0].isLetter() && (path.size() == 2 || path[2] == u'\\' || path[2] == u'/')) {
        return -1;
    }
    return colon;
}

}  // namespace

QString dbHost(const QString& path) {
    const int colon = hostColon(path);
    // A local file, a path with no colon and a path that starts with one all count as this
    // computer.
    return colon <= 0 ? QStringLiteral("127.0.0.1") : path.left(colon);
}

bool isLocalServer(const QString& path) {
    // The port is cut off before comparing, so "srv/3051" is compared as "SRV". Upper case on both
    // sides makes the name test ignore case.
    const QString host = dbHost(path).section(u'/', 0, 0).toUpper();
    return host == FileUtils::hostName().toUpper() || host == FileUtils::hostAddress() ||
           host == QStringLiteral("127.0.0.1") || host == QStringLiteral("LOCALHOST");
}

// With the program in /opt/app/bin, "../db/main.fdb" becomes "/opt/app/db/main.fdb". A path that
// is already absolute is only tidied.
QString expandDbPath(const QString& path) {
    if (path.contains(u':')) return path;
    return QDir::cleanPath(QDir(os::programDir()).absoluteFilePath(path));
}

// "srv:C:\db\main.fdb" splits at 3; the rest has a colon but no host, so it is a drive path and is
// returned. "srv:main" leaves "main", which has no colon, so the whole path comes back.
QString dbFilePath(const QString& path) {
    const int colon = hostColon(path);
    if (colon <= 0) return path;
    const QString rest = path.mid(colon + 1);
    // A file path follows the host: an absolute Unix path or a drive path; an alias stays as it is.
    if (rest.startsWith(u'/') || (hostColon(rest) < 0 && rest.contains(u':'))) return rest;
    return path;
}

void tryAsSysdba(const std::function<void(const QString& password)>& connect, const QString& password,
                 int attempts, QString* accepted) {
    const QString user = QStringLiteral("SYSDBA");
    const auto ask = [&user](QString& current) {
        QString name = user;
        return ui::dialogs().loginPrompt(tr("kv_FbUtil.udb.tryActivateSs.Dialog", u"Введите пароль SYSDBA"),
                                         name, true, current);
    };
    QString current = password;
    bool connected = false;
    // With no password known there is nothing to try before asking.
    bool asking = !current.isEmpty() || ask(current);
    // With attempts 3 and a wrong known password, that password is the first try and the user is
    // asked at most twice more. With none known, the prompt before the loop is not counted, so
    // three typed passwords can be tried. A cancelled prompt clears asking and ends the loop.
    for (int tries = 0; asking && !connected && tries < attempts;) {
        try {
            connect(current);
            connected = true;
        } catch (const fb::Error& e) {
            // A server that cannot be reached, or a connection gone, is no matter of the password: asking
            // for it again helps nothing, and the failure is told as what it is.
            if (e.connectionEnded() || e.shutDown() || e.hasGdsCode(fb::gds::Unavailable)) throw;
            ++tries;
            // The count is tested first, so no prompt appears after the last failed try.
            asking = tries < attempts && ask(current);
        }
    }
    if (!connected) {
        throw core::Exception(
            tr("kv_FbUtil.udb.tryActivateSs.Exception", u"Не удалось подключиться к системе безопасности"));
    }
    // Written only on success; after an exception the caller's string is unchanged.
    if (accepted) *accepted = current;
}

void tryActivateSs(fb::Service& service, const QString& password, int attempts, QString* accepted) {
    // A service already attached is left as it is, and *accepted is not written.
    if (service.active()) return;
    service.setUserName(QStringLiteral("SYSDBA"));
    tryAsSysdba(
        [&service](const QString& current) {
            service.setPassword(current);
            service.attach();
        },
        password, attempts, accepted);
}

// The login functions above neither read nor fill this; a caller keeps an accepted password by
// assigning through the reference.
QString& sessionSysdbaPassword() {
    static QString password;
    return password;
}

}  // namespace udb

namespace ufb {

using core::Variant;

namespace {

QString locatError(const char* function, int line) {
    return KVLibTranslator::instance().translate(
               QStringLiteral("kv_FbUtil.QLocatRmb.init.Exception"),
               QStringLiteral("Неизвестный тип восстановления позиции в наборе данных")) +
           utl::placeTrailer(QString::fromLatin1(function), QStringLiteral("kv_FbUtil"), line);
}

bool isZero(const Variant& v) {
    if (v.isUnassigned()) return true;
    if (v.isNull()) return false;
    qint64 n = 0;
    if (v.type() == core::VarType::Text) return core::tryStrToInt64(v.toText(), n) && n == 0;
    return v.toDouble() == 0.0;
}

}  // namespace

QLocatRmb::QLocatRmb(quint8 mode, data::Dataset& dataset, bool disableControls, const QString& keyField,
                     const Variant& keyValue) {
    init(mode, dataset, disableControls, keyField, keyValue);
}

// Only the dataset's address is kept, so the dataset must outlive this object.
void QLocatRmb::init(quint8 mode, data::Dataset& dataset, bool disableControls, const QString& keyField,
                     const Variant& keyValue) {
    mode_ = mode;
    dataset_ = &dataset;
    controlsDisabledHere_ = disableControls;
    keyField_ = keyField;
    keyValue_ = keyValue;
    if (controlsDisabledHere_) {
        // Controls someone else disabled are theirs to enable.
        if (dataset.controlsDisabled()) {
            controlsDisabledHere_ = false;
        } else {
            dataset.disableControls();
        }
    }
    switch (mode) {
        case 0:
            // For the field ID a key of zero or none means the current row, so its ID is taken
            // now, before a reload moves the position. Other key fields need their value from the
            // caller.
            if (keyField.toUpper() == QStringLiteral("ID") && isZero(keyValue)) {
                keyValue_ = dataset.fieldByName(keyField).asInteger();
            }
            break;
        case 1:
            bookmark_ = dataset.bookmark();
            break;
        case 2:
            recNo_ = dataset.recNo();
            break;
        default:
            throw core::Exception(locatError("QLocatRmb::init", 903));
    }
}

void QLocatRmb::reLocate() {
    // The caller may have closed the dataset for the reload and left opening it to this call.
    if (!dataset_->active()) dataset_->open();
    switch (mode_) {
        case 0:
            dataset_->locate(keyField_, keyValue_);
            break;
        case 1:
            // A bookmark that did not survive the reload is skipped, and the position stays where
            // it is.
            if (dataset_->bookmarkValid(bookmark_)) dataset_->gotoBookmark(bookmark_);
            break;
        case 2:
            // This returns to a place, not to a row: if a row above was deleted meanwhile, the
            // same number holds the next one.
            dataset_->setRecNo(recNo_);
            break;
        default:
            throw core::Exception(locatError("QLocatRmb::reLocate", 942));
    }
    if (controlsDisabledHere_) dataset_->enableControls();
}

QLocatRmb::~QLocatRmb() {
    // Enabling again after reLocate did is harmless: the dataset ignores an enable with none outstanding.
    if (controlsDisabledHere_) dataset_->enableControls();
}

}  // namespace ufb
