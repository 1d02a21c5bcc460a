#include "platform/core/CodePage.h"

#include <QStringDecoder>
#include <array>
#include <unordered_map>

namespace core {

namespace {

// One code page's upper half both ways; the lower half is ASCII in both pages.
class Page {
public:
    explicit Page(const char* name) {
        QStringDecoder decoder(name);
        for (int b = 0x80; b <= 0xFF; ++b) {
            const QString ch = decoder.decode(QByteArray(1, char(b)));
            // A byte the page leaves undefined decodes as the replacement character: it has no letter.
            const char16_t u = ch.size() == 1 ? ch[0].unicode() : u'\uFFFD';
            toUnicode_[b - 0x80] = u;
            if (u != u'\uFFFD') toByte_.emplace(u, char(b));
        }
    }

    QByteArray encode(const QString& text, char16_t (*substitute)(char16_t)) const {
        QByteArray out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            char16_t u = text[i].unicode();
            if (substitute) u = substitute(u);
            if (u < 0x80) {
                out += char(u);
                continue;
            }
            const auto it = toByte_.find(u);
            out += it != toByte_.end() ? it->second : '?';
        }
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
    std::unordered_map<char16_t, char> toByte_;
};

const Page& oemPage() {
    static const Page page("IBM866");
    return page;
}

const Page& ansiPage() {
    static const Page page("windows-1251");
    return page;
}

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

}  // namespace

QByteArray toOem(const QString& text) {
    return oemPage().encode(text, oemSubstitute);
}

QString fromOem(const QByteArray& bytes) {
    return oemPage().decode(bytes);
}

QByteArray toAnsi(const QString& text) {
    return ansiPage().encode(text, nullptr);
}

QString fromAnsi(const QByteArray& bytes) {
    return ansiPage().decode(bytes);
}

}  // namespace core
