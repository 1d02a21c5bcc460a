#pragma once
// An independent reader of the dBase files the tests write: Debian's python3-dbfread, run by Debian's
// own interpreter, answering in JSON.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace tolvtest {

// The file as dbfread sees it: {"numrecords", "headerlen", "recordlen", "language_driver", "date":
// "yyyy-mm-dd", "fields": [[name, type, length, decimals]], "records": [[value...]], "deleted": count}.
// Values: null for an empty field, dates "yyyy-mm-dd", numbers by repr, texts as read. With raw, every
// value is the field's bytes as latin-1 text. An "error" member tells why it could not be read.
inline QJsonObject dbfRead(const QString& path, const QString& encoding, bool raw = false) {
    static const char* script = R"(
import json, sys, datetime
from dbfread import DBF
path, encoding, raw = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
t = DBF(path, encoding=encoding, raw=raw, load=True)
h = t.header
def value(v):
    if v is None:
        return None
    if isinstance(v, bytes):
        return v.decode("latin-1")
    if isinstance(v, datetime.date):
        return v.isoformat()
    if isinstance(v, bool):
        return v
    if isinstance(v, (int, float)):
        return repr(v)
    return v
print(json.dumps({
    "numrecords": h.numrecords, "headerlen": h.headerlen, "recordlen": h.recordlen,
    "language_driver": h.language_driver,
    "date": "%04d-%02d-%02d" % (1900 + h.year, h.month, h.day),
    "fields": [[f.name, f.type, f.length, f.decimal_count] for f in t.fields],
    "records": [[value(v) for v in r.values()] for r in t.records],
    "deleted": len(t.deleted)}))
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path,
                                                 encoding, raw ? QStringLiteral("1") : QStringLiteral("0")});
    p.waitForFinished(60000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QJsonObject{{QStringLiteral("error"), QString::fromUtf8(p.readAllStandardError())}};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

}  // namespace tolvtest
