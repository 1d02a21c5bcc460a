// Feeds random RTF templates to the template engine and random texts to the register's coder for a
// number of seconds. Numbers in control words are drawn near the 32-bit limits as well as small.
// A template may be refused with its message; anything else that goes wrong stops the run with the
// input that caused it. Usage: fuzz_hostile_input [--seconds N] [--seed S]

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "kv_fiscalRegister.h"
#include "platform/rtf/RtfEngine.h"

namespace {

using Random = std::mt19937_64;

// The input is printed as hex so that every byte value, zeros and broken escapes among them,
// reaches the log unchanged. The result is 1, which callers return as it is and main takes as the
// signal to stop.
int fail(const char* what, const QByteArray& input) {
    std::fprintf(stderr, "%s\ninput (hex): %s\n", what, input.toHex().constData());
    return 1;
}

// Both ends can come up, so an index into an array is drawn up to its size minus one; low must not
// exceed high.
qint64 pick(Random& rnd, qint64 low, qint64 high) {
    return std::uniform_int_distribution<qint64>(low, high)(rnd);
}

// A control word's number: small, at or near a 32-bit limit, or a long run of digits.
QByteArray number(Random& rnd) {
    // The last value lies beyond 32 bits but far from the 64-bit limit, so the shift of up to 2
    // applied below cannot overflow qint64.
    static const qint64 edges[] = {0,
                                   1,
                                   2,
                                   3,
                                   255,
                                   256,
                                   65535,
                                   65536,
                                   2147483647,
                                   2147483648LL,
                                   4294967295LL,
                                   4294967296LL,
                                   -1,
                                   -2147483647,
                                   -2147483648LL,
                                   -2147483649LL,
                                   99999999999LL};
    switch (pick(rnd, 0, 3)) {
        case 0:
            return QByteArray::number(pick(rnd, 0, 8));
        case 1: {
            const qint64 edge = edges[pick(rnd, 0, std::size(edges) - 1)];
            // For example, 2147483647 + 1 gives 2147483648, the first value a signed 32-bit
            // integer cannot hold.
            return QByteArray::number(edge + pick(rnd, -2, 2));
        }
        case 2:
            return QByteArray::number(pick(rnd, -100000, 100000));
        default: {
            // The fill character is overwritten at once. With up to 30 digits the number can
            // exceed 64 bits too, and it may start with zeros.
            QByteArray digits(pick(rnd, 1, 30), '9');
            for (char& d : digits) d = char('0' + pick(rnd, 0, 9));
            return pick(rnd, 0, 1) ? '-' + digits : digits;
        }
    }
}

// Returns one fragment of a template. Fragments are drawn without regard to their neighbours, so
// groups, tokens and escapes are often left open or closed twice. Draws 11 and 12 both fall to the
// default, which makes plain text twice as likely as any other kind.
QByteArray rtfPiece(Random& rnd) {
    static const char* const words[] = {
        "par", "cell",  "row",  "trowd",       "intbl",   "pard",   "sect",   "tab",  "line",    "b",
        "i0",  "plain", "fs24", "ansicpg1251", "fonttbl", "header", "footer", "pict", "fldinst", "emdash"};
    static const char* const tokens[] = {"[[A@B]]", "[[#T]]", "[[/T]]", "[[T.A]]", "[[T.B]]", "[[",
                                         "]]",      "[[A@",   "@B]]",   "[[#U]]",  "[[/U]]"};
    switch (pick(rnd, 0, 12)) {
        case 0:
            return "{";
        case 1:
            return "}";
        case 2:
            // In RTF the number after \bin counts the raw bytes that follow. It is drawn
            // independently of what does follow, so it can be negative or reach far past the end
            // of the template.
            return "\\bin" + number(rnd) + (pick(rnd, 0, 1) ? " " : "");
        case 3:
            return "\\uc" + number(rnd) + " ";
        case 4:
            return "\\u" + number(rnd) + (pick(rnd, 0, 1) ? "?" : "\\'c0");
        case 5:
            // Padding keeps two hex digits: 5 becomes "05".
            return "\\'" + QByteArray::number(pick(rnd, 0, 255), 16).rightJustified(2, '0');
        case 6:
            return QByteArray("\\") + words[pick(rnd, 0, std::size(words) - 1)] + " ";
        case 7:
            // The group opened here is not closed by this piece; only a later "}" can do that.
            return "{\\*\\" + QByteArray(words[pick(rnd, 0, std::size(words) - 1)]) + " ";
        case 8:
            // T and A@B are defined in main and U is not, so whole, cut and unknown tokens all
            // reach the engine.
            return tokens[pick(rnd, 0, std::size(tokens) - 1)];
        case 9: {
            QByteArray bytes(pick(rnd, 1, 8), '\0');
            for (char& b : bytes) b = char(pick(rnd, 0, 255));
            return bytes;
        }
        case 10:
            // A lone backslash joins whatever piece comes next: followed by "{" it makes an
            // escaped brace instead of a group.
            return "\\";
        default:
            return "text ";
    }
}

// Builds one template and fills it. A refusal by TemplateError passes, while another standard
// exception fails the run. So does output above the size bound: a 100-byte template may give at
// most 64 * 100 + 4096 = 10496 bytes.
int fuzzRtf(Random& rnd, const rtf::Engine& engine, const std::vector<rtf::Table>& tables) {
    // Three templates in four get the header, and separately three in four get the closing brace,
    // so some have one without the other.
    QByteArray rtf = pick(rnd, 0, 3) ? "{\\rtf1 " : "";
    const int pieces = static_cast<int>(pick(rnd, 0, 1) ? pick(rnd, 1, 12) : pick(rnd, 1, 200));
    for (int i = 0; i < pieces; ++i) rtf += rtfPiece(rnd);
    if (pick(rnd, 0, 3)) rtf += '}';
    QByteArray out;
    try {
        out = engine.fill(rtf, tables);
    } catch (const rtf::TemplateError&) {
        return 0;
    } catch (const std::exception& e) {
        return fail(e.what(), rtf);
    }
    // Each token gives at most its value's escape, a row block at most one copy per row.
    if (out.size() > 64 * rtf.size() + 4096) return fail("the document outgrew its template", rtf);
    return 0;
}

QString randomText(Random& rnd) {
    // The first two signs are bytes FD and FE on the DOS page, the values that mark a frame's
    // ends. The last two are halves of a surrogate pair, which may end up standing alone.
    static const char16_t specials[] = {u'¤', u'■', 0xFD, 0xFE, u'Ї', u'і', u'Ґ', u'№', u'€', 0xD800, 0xDC00};
    // Lengths crowd around 252, where the length byte, one more than the text, reaches the marker
    // 0xFD. The index drawn below runs to 11 and must follow the number of entries.
    static const int lengths[] = {0, 1, 93, 250, 251, 252, 253, 254, 255, 256, 257, 1000};
    const int length = static_cast<int>(pick(rnd, 0, 1) ? pick(rnd, 0, 20) : lengths[pick(rnd, 0, 11)]);
    QString text;
    for (int i = 0; i < length; ++i) {
        switch (pick(rnd, 0, 4)) {
            case 0:
                text += QChar(char16_t(pick(rnd, 0x20, 0x7E)));
                break;
            case 1:
                text += QChar(char16_t(pick(rnd, 0x0400, 0x045F)));
                break;
            case 2:
                text += QChar(char16_t(pick(rnd, 0x2500, 0x25A0)));
                break;
            case 3:
                text += QChar(specials[pick(rnd, 0, std::size(specials) - 1)]);
                break;
            default:
                text += QChar(char16_t(pick(rnd, 0, 0xFFFF)));
        }
    }
    return text;
}

// Encodes one text, frames it and checks the layout byte by byte. A one-character text must give
// four bytes: FD, the character, 02, FE.
int fuzzFrame(Random& rnd) {
    const QString text = randomText(rnd);
    const QByteArray input = text.toUtf8();
    const QByteArray body = KassRegister::frcodec::encode(text);
    if (body.size() != text.size()) return fail("one byte per character", input);
    QByteArray framed;
    try {
        framed = KassRegister::frcodec::frame(text);
    } catch (const core::Exception&) {
        // With 251 characters the length byte is 252 and the frame must be made; with 252 it would
        // be 253, equal to the opening marker, so a refusal is right.
        if (body.size() + 1 < 0xFD) return fail("a frame that fits was refused", input);
        return 0;
    }
    // The size is compared first, so the later conditions index only bytes that exist. The quint8
    // cast matters where char is signed: a length of 252 would otherwise compare as -4.
    if (framed.size() != body.size() + 3 || framed.front() != char(0xFD) || framed.back() != char(0xFE) ||
        framed.mid(1, body.size()) != body || quint8(framed[framed.size() - 2]) != body.size() + 1)
        return fail("the frame is not marker, text, length, marker", input);
    // Drops the two outer markers but keeps the length byte, which must not look like a marker
    // either.
    const QByteArray inside = framed.mid(1, framed.size() - 2);
    if (inside.contains(char(0xFD)) || inside.contains(char(0xFE)))
        return fail("a marker inside a frame", input);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 2;
    quint64 seed = 20260315;
    // Arguments are read in pairs: an unknown option is skipped with its value, and a last option
    // without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
    }
    // A single generator feeds both fuzzers, so an extra draw in either one changes all inputs
    // after it, and a seed noted earlier no longer leads to the same input.
    Random rnd(seed);
    rtf::Engine engine;
    // The value holds braces and a backslash, which mean something in RTF and have to be escaped
    // when put into the document.
    engine.createVar(QStringLiteral("A@B"), QStringLiteral("Договір ¤ {x}\\"));
    const std::vector<rtf::Table> tables{{QStringLiteral("T"),
                                          {QStringLiteral("A"), QStringLiteral("B")},
                                          {{QStringLiteral("Ґ1"), QStringLiteral("b")},
                                           {QStringLiteral("ї2"), QStringLiteral("\n")},
                                           {QStringLiteral("3"), QString()}}}};
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long runs = 0;
    while (std::chrono::steady_clock::now() < end) {
        // The clock is read once per 100 rounds, so a run may overshoot its time by one batch.
        // Each round makes one template and one frame, hence the single counter for both.
        for (int i = 0; i < 100; ++i, ++runs)
            if (fuzzRtf(rnd, engine, tables) != 0 || fuzzFrame(rnd) != 0) return 1;
    }
    std::printf("%ld templates and %ld frames, seed %llu: no fault\n", runs, runs,
                static_cast<unsigned long long>(seed));
    return 0;
}
