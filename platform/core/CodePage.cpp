#include "platform/core/CodePage.h"

#include <QStringDecoder>
#include <array>
#include <memory>
#include <vector>

namespace core {

namespace {

// One code page's upper half both ways; the lower half is ASCII in both pages. Encoding reads one
// table entry per UTF-16 unit (the page's substitutions built in), without a search or a branch.
class Page {
public:
    Page(const char* name, char16_t (*substitute)(char16_t)) {
        QStringDecoder decoder(name);
        for (int b = 0x80; b <= 0xFF; ++b) {
            const QString ch = decoder.decode(QByteArray(1, char(b)));
            // A byte the page leaves undefined decodes as the replacement character: it has no letter.
            const char16_t u = ch.size() == 1 ? ch[0].unicode() : u'\uFFFD';
            toUnicode_[b - 0x80] = u;
        }
        // Where two bytes decode as one character, the lower byte is the one written.
        std::vector<char> plain(0x10000, '?');
        for (int u = 0; u < 0x80; ++u) plain[u] = char(u);
        for (int b = 0xFF; b >= 0x80; --b) {
            const char16_t u = toUnicode_[b - 0x80];
            if (u >= 0x80 && u != u'\uFFFD') plain[u] = char(b);
        }
        toByte_ = std::make_unique<std::array<char, 0x10000>>();
        for (int u = 0; u < 0x10000; ++u)
            (*toByte_)[u] = plain[substitute ? substitute(char16_t(u)) : char16_t(u)];
    }

    void encode(QStringView text, char* out) const {
        const char16_t* units = text.utf16();
        for (qsizetype i = 0, n = text.size(); i < n; ++i) out[i] = (*toByte_)[units[i]];
    }

    QByteArray encode(QStringView text) const {
        QByteArray out(text.size(), Qt::Uninitialized);
        encode(text, out.data());
        return out;
    }

    QString decode(const QByteArray& bytes) const {
        QString out;
        out.reserve(bytes.size());
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            out += b < 0x80 ? QChar(b) : QChar(toUnicode_[b - 0x80]);
        }
        return out;
    }

private:
    std::array<char16_t, 0x80> toUnicode_{};
    std::unique_ptr<std::array<char, 0x10000>> toByte_;
};

// The nearest letters the DOS page has for the Ukrainian ones it lacks.
char16_t oemSubstitute(char16_t u) {
    switch (u) {
        case u'І':
            return u'I';
        case u'і':
            return u'i';
        case u'Ґ':
            return u'Г';
        case u'ґ':
            return u'г';
        default:
            return u;
    }
}

const Page& oemPage() {
    static const Page page("IBM866", oemSubstitute);
    return page;
}

const Page& ansiPage() {
    static const Page page("windows-1251", nullptr);
    return page;
}

}  // namespace

QByteArray toOem(const QString& text) {
    return oemPage().encode(text);
}

void toOem(QStringView text, char* out) {
    oemPage().encode(text, out);
}

QString fromOem(const QByteArray& bytes) {
    return oemPage().decode(bytes);
}

QByteArray toAnsi(const QString& text) {
    return ansiPage().encode(text);
}

void toAnsi(QStringView text, char* out) {
    ansiPage().encode(text, out);
}

QString fromAnsi(const QByteArray& bytes) {
    return ansiPage().decode(bytes);
}

}  // namespace core
