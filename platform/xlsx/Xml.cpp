/*
 * Turns workbook parts between bytes, DOM trees and Qt strings. Reading goes from parse through
 * lookups by local name to itemText, which undoes the escapes of cell texts. Writing either
 * serialises a tree with toBytes or appends pieces to a ByteWriter, whose take hands over the
 * bytes. The escape functions and itemText must stay a matching pair, or a text changes on its way
 * out and back. The last functions work out part names inside the package.
 */
#include "platform/xlsx/Xml.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>

#include "platform/xlsx/Package.h"

namespace xlsx::xml {

const QString kRelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kMainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");

QDomDocument parse(const QByteArray& data, const QString& part) {
    QDomDocument doc;
    // Namespace processing is off, so a tag name keeps its prefix; that is why the lookups below
    // split names at the colon themselves.
    if (!doc.setContent(data, false)) throw Error(QStringLiteral("Damaged workbook part %1").arg(part));
    return doc;
}

QByteArray toBytes(const QDomDocument& doc) {
    // An indent of -1 adds no line breaks or spaces, which would otherwise become part of the
    // markup between elements.
    return doc.toByteArray(-1);
}

QString localName(const QDomElement& e) {
    const QString tag = e.tagName();
    const qsizetype colon = tag.indexOf(QLatin1Char(':'));
    return colon < 0 ? tag : tag.mid(colon + 1);
}

QDomElement child(const QDomElement& parent, const QString& name) {
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (localName(e) == name) return e;
    // A null element rather than an error: its text is empty and it has no children, so callers
    // can chain lookups without a test.
    return {};
}

std::vector<QDomElement> children(const QDomElement& parent, const QString& name) {
    std::vector<QDomElement> out;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (localName(e) == name) out.push_back(e);
    return out;
}

QString tagLike(const QDomDocument& doc, const QString& name) {
    const QString root = doc.documentElement().tagName();
    const qsizetype colon = root.indexOf(QLatin1Char(':'));
    // The colon is kept with the prefix: under a root "x:worksheet" the name "row" gives "x:row";
    // with no prefix the name is returned as it is.
    return colon < 0 ? name : root.left(colon + 1) + name;
}

QString itemText(const QDomElement& si) {
    QString s;
    for (QDomElement e = si.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString n = localName(e);
        if (n == QLatin1String("t"))
            s += e.text();
        else if (n == QLatin1String("r"))
            s += child(e, QStringLiteral("t")).text();
    }
    // Characters XML cannot carry are stored as _xHHHH_, and a literal "_" of such a sequence as _x005F_.
    static const QRegularExpression esc(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    // The plain search spares the expression for texts without an escape. "a_x000A_b" becomes "a",
    // a line feed and "b"; after each match pos stands behind it, so a decoded "_" is not read
    // again as the start of another escape.
    if (s.contains(QLatin1String("_x"))) {
        QString out;
        qsizetype pos = 0;
        auto it = esc.globalMatch(s);
        while (it.hasNext()) {
            const auto m = it.next();
            out += s.mid(pos, m.capturedStart() - pos) + QChar(m.captured(1).toUShort(nullptr, 16));
            pos = m.capturedEnd();
        }
        s = out + s.mid(pos);
    }
    return s;
}

QString numberText(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, r.ptr - buf);
}

namespace {

bool isHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// "_xHHHH_" from the position on, as readers take it for an escape.
bool startsEscape(const QString& text, qsizetype i) {
    // Seven characters are needed from i on, and the length is tested first so that the indexing
    // after it stays inside the text.
    if (i + 7 > text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_') return false;
    for (qsizetype k = i + 2; k < i + 6; ++k)
        if (!isHex(text[k])) return false;
    return true;
}

void escapeCharInto(QString& out, QChar c) {
    switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\t':
        case '\n':
        case '\r':
            out += c;
            break;
        default:
            // The code is padded to four hex digits, so 0x0B goes out as "_x000b_"; itemText reads
            // digits of either case.
            if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
                out += QStringLiteral("_x%1_").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
    }
}

}  // namespace

void escapeInto(QString& out, const QString& text) {
    for (QChar c : text) escapeCharInto(out, c);
}

void escapeTextInto(QString& out, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "_x0041_" goes out as "_x005F_x0041_": the reader turns the first seven characters into
        // "_" and finds no escape in the remaining "x0041_".
        if (startsEscape(text, i))
            out += QLatin1String("_x005F_");
        else if (text[i] == u'\r')
            out += QLatin1String("_x000D_");
        else
            escapeCharInto(out, text[i]);
    }
}

void ByteWriter::reserveFor(qsizetype n) {
    // At least doubles: with 4000 of 4096 bytes used, a request for 200 gives 8192. The resize may
    // move the bytes, so data_ is fetched anew and pointers taken earlier no longer hold.
    const qsizetype wanted = std::max(size_ + n, std::max<qsizetype>(capacity_ * 2, 4096));
    buffer_.resize(wanted);
    data_ = buffer_.data();
    capacity_ = wanted;
}

void ByteWriter::appendInt(qint64 n) {
    char* at = grow(24);
    const auto r = std::to_chars(at, at + 24, n);
    // grow has counted the whole 24 bytes as written; the unused part is given back, so 125 leaves
    // size_ three bytes further.
    size_ -= 24 - (r.ptr - at);
}

void ByteWriter::appendNumber(double v) {
    char* at = grow(32);
    const auto r = std::to_chars(at, at + 32, v);
    size_ -= 32 - (r.ptr - at);
}

void ByteWriter::appendUtf8(QStringView text) {
    // At most three bytes for each UTF-16 unit.
    const qsizetype most = text.size() * 3;
    char* at = grow(most);
    char* end = utf8_.appendToBuffer(at, text);
    // The worst case was counted by grow and the rest is returned: five Cyrillic letters claim 15
    // bytes and keep 10.
    size_ -= most - (end - at);
}

void ByteWriter::appendEscapedText(const QString& text) {
    // Most texts hold nothing to escape: they go as they are, without a copy.
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x20 && u != '&' && u != '<' && u != '>' && u != '"' && u != '_' && u != 0xFFFE &&
               u != 0xFFFF;
    });
    if (plain) {
        appendUtf8(text);
        return;
    }
    QString escaped;
    escapeTextInto(escaped, text);
    appendUtf8(escaped);
}

QByteArray ByteWriter::take() {
    // Cuts off the spare room before the bytes are handed over.
    buffer_.resize(size_);
    QByteArray out = std::move(buffer_);
    buffer_ = QByteArray();
    data_ = nullptr;
    size_ = capacity_ = 0;
    return out;
}

QString resolveTarget(const QString& base, const QString& target) {
    // A leading slash means a name from the package root. Otherwise "xl/worksheets/" with
    // "../drawings/a.xml" gives "xl/drawings/a.xml".
    if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
    QStringList parts = base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& p : target.split(QLatin1Char('/'))) {
        if (p == QLatin1String(".."))
            parts.removeLast();
        else if (p != QLatin1String("."))
            parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

QString folderOf(const QString& part) {
    return part.left(part.lastIndexOf(QLatin1Char('/')) + 1);
}

QString relsOf(const QString& part) {
    // "xl/workbook.xml" has its relationships in "xl/_rels/workbook.xml.rels".
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(part.lastIndexOf(QLatin1Char('/')) + 1) +
           QStringLiteral(".rels");
}

}  // namespace xlsx::xml
