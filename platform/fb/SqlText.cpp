#include "platform/fb/SqlText.h"

namespace fb {

namespace {

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// A piece of a statement as the writer of a save reads it: a name (upper-cased unless quoted), a
// parameter (its name upper-cased), a mark (one character) or anything else (a literal, a number).
struct Token {
    enum class Kind { Name, Param, Mark, Other };
    Kind kind;
    QString text;
};

// The end of the quoted piece that starts at i: a quote written twice stays inside it.
int quotedEnd(const QString& sql, int i) {
    const QChar q = sql[i];
    const int n = sql.size();
    for (int k = i + 1; k < n; ++k) {
        if (sql[k] != q) continue;
        if (k + 1 < n && sql[k + 1] == q) {
            ++k;
            continue;
        }
        return k + 1;
    }
    return n;
}

std::vector<Token> tokensOf(const QString& sql) {
    std::vector<Token> out;
    const int n = sql.size();
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        int end = i + 1;
        if (c.isSpace()) {
            i = end;
            continue;
        }
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            end = sql.indexOf(u'\n', i);
            i = end < 0 ? n : end;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c == u'"') {
            end = quotedEnd(sql, i);
            QString name = sql.mid(i + 1, end - i - 2);
            out.push_back({Token::Kind::Name, name.replace(QStringLiteral("\"\""), QStringLiteral("\""))});
        } else if (c == u'\'') {
            end = quotedEnd(sql, i);
            out.push_back({Token::Kind::Other, sql.mid(i, end - i)});
        } else if (c == u':' && i + 1 < n && isNameChar(sql[i + 1]) && !sql[i + 1].isDigit()) {
            while (end < n && isNameChar(sql[end])) ++end;
            out.push_back({Token::Kind::Param, sql.mid(i + 1, end - i - 1).toUpper()});
        } else if (isNameChar(c)) {
            while (end < n && isNameChar(sql[end])) ++end;
            const QString word = sql.mid(i, end - i);
            out.push_back({c.isDigit() ? Token::Kind::Other : Token::Kind::Name, word.toUpper()});
        } else {
            out.push_back({Token::Kind::Mark, QString(c)});
        }
        i = end;
    }
    return out;
}

class SaveReader {
public:
    explicit SaveReader(const QString& sql) : t_(tokensOf(sql)) {}

    WrittenColumns read() {
        WrittenColumns out;
        if (word("UPDATE") && word("OR", 1) && word("INSERT", 2)) {
            at_ = 2;  // read as the insert it may be
        }
        if (word("INSERT") && word("INTO", 1)) {
            at_ += 2;
            out.table = name();
            if (!out.table.isEmpty()) readInsert(out);
        } else if (word("UPDATE")) {
            ++at_;
            out.table = name();
            if (!out.table.isEmpty()) readUpdate(out);
        }
        return out;
    }

private:
    bool word(const char* w, size_t ahead = 0) const {
        const size_t k = at_ + ahead;
        return k < t_.size() && t_[k].kind == Token::Kind::Name && t_[k].text == QLatin1String(w);
    }
    bool mark(QChar c) const {
        return at_ < t_.size() && t_[at_].kind == Token::Kind::Mark && t_[at_].text.front() == c;
    }
    // A name, the last part of a qualified one ("A.X" names X); empty when none stands here.
    QString name() {
        QString last;
        while (at_ < t_.size() && t_[at_].kind == Token::Kind::Name) {
            last = t_[at_++].text;
            if (!mark(u'.')) break;
            ++at_;
        }
        return last;
    }
    // One value, up to a comma or a closing parenthesis of its level, or to the clause after an update's
    // settings; the parameter it is when it is one parameter alone.
    QString value() {
        const size_t start = at_;
        int depth = 0;
        for (; at_ < t_.size(); ++at_) {
            if (mark(u'(')) ++depth;
            if (mark(u')') && depth-- == 0) break;
            if (depth == 0 && (mark(u',') || word("WHERE") || word("RETURNING") || word("MATCHING") ||
                               word("PLAN") || word("ORDER") || word("ROWS")))
                break;
        }
        const bool alone = at_ == start + 1 && t_[start].kind == Token::Kind::Param;
        return alone && !t_[start].text.startsWith(QLatin1String("OLD_")) ? t_[start].text : QString();
    }
    void add(WrittenColumns& out, const QString& column, const QString& param) const {
        if (!column.isEmpty() && !param.isEmpty()) out.columns.push_back({column, param});
    }

    void readInsert(WrittenColumns& out) {
        // Without its list of columns an insert writes them in the table's order, which is not read here.
        if (!mark(u'(')) return;
        ++at_;
        QStringList columns;
        while (at_ < t_.size() && !mark(u')')) {
            columns << name();
            if (!mark(u',') && !mark(u')')) return;
            if (mark(u',')) ++at_;
        }
        ++at_;
        if (!word("VALUES")) return;
        ++at_;
        if (!mark(u'(')) return;
        ++at_;
        for (const QString& column : columns) {
            add(out, column, value());
            if (!mark(u',')) break;
            ++at_;
        }
    }

    void readUpdate(WrittenColumns& out) {
        if (!word("SET")) name();  // the table's alias
        if (!word("SET")) return;
        ++at_;
        while (at_ < t_.size()) {
            const QString column = name();
            if (column.isEmpty() || !mark(u'=')) return;
            ++at_;
            add(out, column, value());
            if (!mark(u',')) return;
            ++at_;
        }
    }

    std::vector<Token> t_;
    size_t at_ = 0;
};

}  // namespace

ParsedSql parseParams(const QString& sql) {
    ParsedSql out;
    out.text.reserve(sql.size());
    const qsizetype n = sql.size();
    // The text between two parameters goes over as one piece: every save builds its statements anew,
    // and copying them a character at a time showed in a payment's cost.
    qsizetype piece = 0;
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // A quote inside is written twice, which this loop reads as two adjacent literals.
            const qsizetype end = sql.indexOf(c, i + 1);
            i = end < 0 ? n : end + 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            i = end < 0 ? n : end;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u':' && i + 1 < n && isNameChar(sql[i + 1]) && !sql[i + 1].isDigit()) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(sql[end])) ++end;
            out.text += QStringView(sql).mid(piece, i - piece);
            out.names << sql.mid(i + 1, end - i - 1).toUpper();
            out.text += u'?';
            i = end;
            piece = end;
        } else {
            ++i;
        }
    }
    out.text += QStringView(sql).mid(piece);
    return out;
}

WrittenColumns writtenColumns(const QString& sql) {
    return SaveReader(sql).read();
}

}  // namespace fb
