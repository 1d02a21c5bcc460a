#pragma once
// The XML of a workbook's parts as the workbook code reads and writes it: parsing, element lookup by
// local name, the format's escapes of texts, and number texts. Internal to the workbook library.

#include <QDomDocument>
#include <QString>
#include <QStringEncoder>
#include <QStringView>
#include <cstring>
#include <vector>

namespace xlsx::xml {

extern const QString kRelNs;
extern const QString kMainNs;

// Raises Error naming the part when the data is no XML.
QDomDocument parse(const QByteArray& data, const QString& part);
QByteArray toBytes(const QDomDocument& doc);

// Local name of an element, whatever prefix the producer gave it.
QString localName(const QDomElement& e);
QDomElement child(const QDomElement& parent, const QString& name);
std::vector<QDomElement> children(const QDomElement& parent, const QString& name);
// A tag named like its siblings (same prefix as the document element).
QString tagLike(const QDomDocument& doc, const QString& name);

// The text of a string item: plain, or the runs of rich text; phonetic hints left out; the format's
// _xHHHH_ escapes read back as their characters.
QString itemText(const QDomElement& si);

// The shortest text that reads back as the same double.
QString numberText(double v);

// Markup characters as entities and characters XML cannot carry as _xHHHH_: for formulas.
void escapeInto(QString& out, const QString& text);
// The same for a cell's text, whose readers also take a literal "_xHHHH_" for an escape: the "_" that
// begins one goes as _x005F_, and a carriage return as _x000D_, since XML reads a bare one as a line
// feed.
void escapeTextInto(QString& out, const QString& text);

// A part's bytes appended at a raw end, grown by doubling: QByteArray's append goes through its
// general insert for every piece, which took a third of writing a large sheet.
class ByteWriter {
public:
    void append(const char* data, qsizetype size) {
        std::memcpy(grow(size), data, static_cast<size_t>(size));
    }
    void append(char c) { *grow(1) = c; }
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }
    template <std::size_t N>
    void append(const char (&literal)[N]) {
        append(literal, static_cast<qsizetype>(N - 1));
    }
    // Room for this many bytes more without growing again.
    void reserve(qsizetype more) {
        if (more > capacity_ - size_) reserveFor(more);
    }
    void appendInt(qint64 n);
    // The shortest text that reads back as the same double.
    void appendNumber(double v);
    // The text in UTF-8, as it is.
    void appendUtf8(QStringView text);
    // A cell's text in UTF-8 with escapeTextInto's escapes.
    void appendEscapedText(const QString& text);
    // The bytes written; the writer is empty after.
    QByteArray take();
    const char* data() const { return data_; }
    qsizetype size() const { return size_; }
    // Empty again, its room kept for the next bytes.
    void clear() { size_ = 0; }

private:
    char* grow(qsizetype n) {
        if (n > capacity_ - size_) reserveFor(n);
        char* at = data_ + size_;
        size_ += n;
        return at;
    }
    void reserveFor(qsizetype n);

    QByteArray buffer_;
    char* data_ = nullptr;
    qsizetype size_ = 0;
    qsizetype capacity_ = 0;
    QStringEncoder utf8_{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
};

// Part names: a relationship's target against its source's folder, a part's folder, its relationships.
QString resolveTarget(const QString& base, const QString& target);
QString folderOf(const QString& part);
QString relsOf(const QString& part);

}  // namespace xlsx::xml
