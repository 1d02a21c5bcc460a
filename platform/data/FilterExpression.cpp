/*
 * Turns a filter text into a tree once, then decides row by row whether a record passes it.
 * tokenize cuts the text into tokens, Parser descends through them from the loosest operator to
 * the tightest and builds nodes, and Evaluator walks the finished tree, fetching field values
 * through the caller's reader. Malformed text ends in core::Exception while parsing, before a tree
 * is handed out. Evaluation works in three truth values and leaves the tree as it is, except for
 * the compiled LIKE pattern it caches in a node.
 */
#include "platform/data/FilterExpression.h"

#include <QRegularExpression>
#include <optional>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/core/Formats.h"
#include "platform/data/Dataset.h"

namespace data {

using core::Variant;

struct FilterExpression::Node {
    enum Kind { Field, Literal, Func, Not, And, Or, Compare, Like, IsNull } kind;
    QString text;  // field name, function name or comparison operator
    Variant value;
    // Set for NOT LIKE and IS NOT NULL; a NOT in front of a condition becomes a node of its own
    // instead.
    bool negate = false;
    // The operands; AND and OR hold a whole chain, so a long chain costs no depth.
    std::vector<std::unique_ptr<Node>> args;
    // LIKE: the pattern last compiled, kept while its text and case rule stay the same.
    struct Compiled {
        QString pattern;
        bool caseInsensitive = false;
        QRegularExpression re;
    };
    // Mutable because evaluation sees the nodes as const, yet stores the compiled pattern here.
    mutable std::optional<Compiled> compiled;
};

namespace {

using Node = FilterExpression::Node;

// Parentheses, NOT and function calls nest; beyond this many levels the parser would need a deep stack.
constexpr int kMaxNesting = 256;

struct Token {
    // Minus is kept apart from Op so that parseCompare does not take it for a comparison. Only
    // parseOperand accepts it, right before a number, so there is no subtraction: "a - 1" leaves
    // tokens over and is refused.
    enum Type { End, Name, String, Number, Op, Minus, LParen, RParen } type = End;
    QString text;
};

std::vector<Token> tokenize(const QString& s) {
    std::vector<Token> out;
    const int n = static_cast<int>(s.size());
    for (int i = 0; i < n;) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'') {
            QString text;
            int j = i + 1;
            // A doubled quote stands for one quote inside the text: 'it''s' yields it's. The extra
            // step of j skips the second quote, which would otherwise end the literal.
            for (;; ++j) {
                if (j >= n) throw core::Exception(QStringLiteral("Unterminated string in filter: ") + s);
                if (s[j] == u'\'') {
                    if (j + 1 < n && s[j + 1] == u'\'') {
                        text += u'\'';
                        ++j;
                        continue;
                    }
                    break;
                }
                text += s[j];
            }
            out.push_back({Token::String, text});
            i = j + 1;
        } else if (c == u'"' || c == u'[') {
            // A quoted or bracketed name is taken as it stands up to the closing mark, so it may
            // hold blanks, as in [Unit price]; there is no way to escape the closing mark itself.
            const QChar close = c == u'"' ? u'"' : u']';
            const int j = s.indexOf(close, i + 1);
            if (j < 0) throw core::Exception(QStringLiteral("Unterminated name in filter: ") + s);
            out.push_back({Token::Name, s.mid(i + 1, j - i - 1)});
            i = j + 1;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            // Digits and points are gathered without checking their shape: "1.2.3" becomes one
            // token that number() later refuses. An exponent is not part of a number, so "1e5"
            // splits into "1" and the name "e5".
            int j = i;
            while (j < n && (s[j].isDigit() || s[j] == u'.')) ++j;
            out.push_back({Token::Number, s.mid(i, j - i)});
            i = j;
        } else if (c.isLetter() || c == u'_') {
            // A point belongs to the name, so a qualified name such as "T.Price" reaches the field
            // reader as a single string.
            int j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == u'_' || s[j] == u'.' || s[j] == u'$')) ++j;
            out.push_back({Token::Name, s.mid(i, j - i)});
            i = j;
        } else if (c == u'-') {
            out.push_back({Token::Minus, QStringLiteral("-")});
            ++i;
        } else if (c == u'(') {
            out.push_back({Token::LParen, QStringLiteral("(")});
            ++i;
        } else if (c == u')') {
            out.push_back({Token::RParen, QStringLiteral(")")});
            ++i;
        } else if (c == u'<' || c == u'>' || c == u'=' || c == u'!') {
            QString op(c);
            if (i + 1 < n && (s[i + 1] == u'=' || (c == u'<' && s[i + 1] == u'>'))) op += s[i + 1];
            // Both spellings of "not equal" become one, so the evaluator has to know only "<>".
            // The replacement is as long as what was read, which keeps the advance of i below
            // correct.
            if (op == QStringLiteral("!=")) op = QStringLiteral("<>");
            out.push_back({Token::Op, op});
            i += static_cast<int>(op.size());
        } else {
            throw core::Exception(QStringLiteral("Unexpected character '%1' in filter: %2").arg(c).arg(s));
        }
    }
    // The closing End token lets the parser look at the current token without a bounds check.
    out.push_back({Token::End, {}});
    return out;
}

// Recursive descent with one method per precedence level. Each method starts at the token under
// pos_, consumes what belongs to it and leaves pos_ on the first token it does not understand, for
// its caller to judge.
class Parser {
public:
    explicit Parser(const QString& text) : text_(text), tokens_(tokenize(text)) {}

    std::unique_ptr<Node> parseAll() {
        auto node = parseOr();
        // The levels below simply stop at a token they cannot use, so leftovers are caught here:
        // "a = 1 b" fails on "b". An empty text fails earlier, as parseOperand finds no operand.
        if (peek().type != Token::End) fail();
        return node;
    }

private:
    const Token& peek() const { return tokens_[pos_]; }
    bool isWord(const char* word) const {
        return peek().type == Token::Name &&
               peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    [[noreturn]] void fail() const {
        throw core::Exception(QStringLiteral("Filter expression incorrectly formed: ") + text_);
    }
    static std::unique_ptr<Node> make(Node::Kind kind) {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        return n;
    }

    // One more level of nesting for the scope of the object.
    class Nested {
    public:
        explicit Nested(Parser& p) : p_(p) {
            // The check comes before the increment: a constructor that throws gets no destructor
            // call, so depth_ must not have been raised yet. The 256th open level still passes,
            // the 257th throws.
            if (p_.depth_ >= kMaxNesting) {
                throw core::Exception(
                    QStringLiteral("Filter expression nested too deeply: more than %1 levels of parentheses, "
                                   "NOT and functions")
                        .arg(kMaxNesting));
            }
            ++p_.depth_;
        }
        ~Nested() { --p_.depth_; }
        // A copy would lower depth_ a second time when it is destroyed.
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        Parser& p_;
    };

    // OR asks for AND chains as its operands, so AND binds tighter: "x = 1 OR y = 2 AND z = 3"
    // becomes an Or node holding x = 1 and an And node with the other two.
    std::unique_ptr<Node> parseOr() { return parseChain(Node::Or, "OR", &Parser::parseAnd); }
    std::unique_ptr<Node> parseAnd() { return parseChain(Node::And, "AND", &Parser::parseNot); }
    // "a op b op c ..." as one node holding every operand (a single operand stands alone).
    std::unique_ptr<Node> parseChain(Node::Kind kind, const char* word,
                                     std::unique_ptr<Node> (Parser::*operand)()) {
        auto first = (this->*operand)();
        if (!isWord(word)) return first;
        auto n = make(kind);
        n->args.push_back(std::move(first));
        while (isWord(word)) {
            ++pos_;
            n->args.push_back((this->*operand)());
        }
        return n;
    }
    std::unique_ptr<Node> parseNot() {
        if (isWord("NOT")) {
            // The guard has to live until the recursive call below returns, since each NOT in "NOT
            // NOT a" adds a stack frame. NOT takes the whole comparison after it: "NOT a = 1"
            // means NOT (a = 1).
            const Nested nested(*this);
            ++pos_;
            auto n = make(Node::Not);
            n->args.push_back(parseNot());
            return n;
        }
        return parseCompare();
    }
    std::unique_ptr<Node> parseCompare() {
        // At most one comparison is read per call. In "1 < x < 5" the second "<" is left over and
        // the expression is refused. Without an operator the operand itself is returned, which
        // allows a bare field or a parenthesis as a condition.
        auto left = parseOperand();
        if (peek().type == Token::Op) {
            auto n = make(Node::Compare);
            n->text = tokens_[pos_++].text;
            n->args.push_back(std::move(left));
            n->args.push_back(parseOperand());
            return n;
        }
        bool negate = false;
        // Looking one token ahead stays in bounds: the current token is the word NOT, so at least
        // End follows it. A NOT without LIKE behind it is left unread and refused further up.
        if (isWord("NOT") && tokens_[pos_ + 1].type == Token::Name &&
            tokens_[pos_ + 1].text.compare(QLatin1String("LIKE"), Qt::CaseInsensitive) == 0) {
            negate = true;
            ++pos_;
        }
        if (isWord("LIKE")) {
            ++pos_;
            auto n = make(Node::Like);
            n->negate = negate;
            n->args.push_back(std::move(left));
            n->args.push_back(parseOperand());
            return n;
        }
        if (isWord("IS")) {
            ++pos_;
            auto n = make(Node::IsNull);
            if (isWord("NOT")) {
                // A flag does the work of a Not node here because the NULL test itself never gives
                // unknown.
                n->negate = true;
                ++pos_;
            }
            if (!isWord("NULL")) fail();
            ++pos_;
            n->args.push_back(std::move(left));
            return n;
        }
        return left;
    }
    std::unique_ptr<Node> parseOperand() {
        const Token t = peek();
        switch (t.type) {
            case Token::LParen: {
                // A parenthesis starts again at the loosest level, so it may enclose a whole
                // condition where a plain value is expected; Evaluator::value turns such a
                // condition into a value.
                const Nested nested(*this);
                ++pos_;
                auto n = parseOr();
                if (peek().type != Token::RParen) fail();
                ++pos_;
                return n;
            }
            case Token::String: {
                ++pos_;
                auto n = make(Node::Literal);
                n->value = t.text;
                return n;
            }
            case Token::Minus:
            case Token::Number: {
                ++pos_;
                QString text = t.text;
                // The sign is joined to the digits before conversion, so the least 64-bit value,
                // whose digits alone would not fit, is still read as a whole number.
                if (t.type == Token::Minus) {
                    if (peek().type != Token::Number) fail();
                    text += tokens_[pos_++].text;
                }
                auto n = make(Node::Literal);
                n->value = number(text);
                return n;
            }
            case Token::Name: {
                ++pos_;
                if (t.text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
                    auto n = make(Node::Literal);
                    n->value = Variant::null();
                    return n;
                }
                if (peek().type == Token::LParen) {
                    const Nested nested(*this);
                    // The name is stored in upper case, which lets the evaluator compare it
                    // exactly; whatever is not LOWER there means upper case.
                    const QString fn = t.text.toUpper();
                    if (fn != QStringLiteral("UPCASE") && fn != QStringLiteral("UPPER") &&
                        fn != QStringLiteral("LOWER")) {
                        fail();
                    }
                    ++pos_;
                    auto n = make(Node::Func);
                    n->text = fn;
                    n->args.push_back(parseOr());
                    if (peek().type != Token::RParen) fail();
                    ++pos_;
                    return n;
                }
                auto n = make(Node::Field);
                n->text = t.text;
                return n;
            }
            default:
                fail();
        }
    }

    // A whole number that fits 64 bits stays one; anything else is a double.
    Variant number(const QString& text) const {
        bool ok = false;
        // "42" becomes a 64-bit whole number and "1.5" a double. "9223372036854775808" is one past
        // the 64-bit maximum, so toLongLong refuses it and it falls through to the double.
        if (!text.contains(u'.')) {
            const qint64 whole = text.toLongLong(&ok);
            if (ok) return Variant(whole);
        }
        const double d = text.toDouble(&ok);
        if (!ok) fail();
        return Variant(d);
    }

    QString text_;
    std::vector<Token> tokens_;
    // Moves only forward, and only past a token already seen not to be End, so peek() stays inside
    // tokens_.
    size_t pos_ = 0;
    int depth_ = 0;
};

// SQL's three truth values: a comparison with NULL is unknown, and only a true filter passes a row.
enum class Truth { False, True, Unknown };

Truth known(bool b) {
    return b ? Truth::True : Truth::False;
}

// value() yields what an operand holds, truth() whether a condition holds, and each hands the
// kinds it does not treat to the other. Between them they must cover every Node kind: one that
// both left to their default would recurse without end. The references make an Evaluator valid
// only as long as the caller's reader and options.
struct Evaluator {
    const FilterExpression::FieldReader& field;
    const FilterOptions& options;

    Variant value(const Node& n) const {
        switch (n.kind) {
            case Node::Field:
                return field(n.text);
            case Node::Literal:
                return n.value;
            case Node::Func: {
                const Variant v = value(*n.args[0]);
                if (v.isEmpty()) return Variant::null();
                return n.text == QStringLiteral("LOWER") ? Variant(v.toText().toLower())
                                                         : Variant(v.toText().toUpper());
            }
            default: {
                // A condition used as an operand, as in "(a = 1) = (b = 2)". Unknown travels on as
                // NULL, so the outer comparison becomes unknown as well.
                const Truth t = truth(n);
                return t == Truth::Unknown ? Variant::null() : Variant(t == Truth::True);
            }
        }
    }

    // Compares two non-null values; text against anything compares as text, numbers and dates as numbers.
    int compare(const Variant& a, const Variant& b) const {
        const bool aText = a.type() == core::VarType::Text;
        const bool bText = b.type() == core::VarType::Text;
        if (!aText && !bText) {
            const double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        if (aText != bText) {
            // A typed value against a literal: read the literal as that type when it can be.
            const Variant& typed = aText ? b : a;
            // Whichever operand is text lands here, a text field as much as a literal.
            const Variant& literal = aText ? a : b;
            if (typed.type() == core::VarType::DateTime) {
                core::DateTime d;
                if (core::tryStrToDateTime(literal.toText(), d)) {
                    const double x = typed.toDouble(), y = d.value();
                    const int r = x < y ? -1 : (x > y ? 1 : 0);
                    return aText ? -r : r;
                }
            } else if (typed.isNumeric()) {
                double d = 0;
                if (core::tryStrToFloat(literal.toText(), d)) {
                    const double x = typed.toDouble();
                    const int r = x < d ? -1 : (x > d ? 1 : 0);
                    // r was computed as typed against text, so it is turned round when the text is
                    // on the left. For '10' < N with N = 9, r is -1 (9 below 10) and the result 1,
                    // so the condition is false; compared as texts, "10" would come before "9".
                    return aText ? -r : r;
                }
            }
        }
        // Reached by two texts, and by a typed value whose counterpart cannot be read as its type.
        // The result may be any negative or positive number, so callers should test only its sign.
        const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return QString::compare(a.toText(), b.toText(), cs);
    }

    // The LIKE pattern as a regular expression, compiled once while the pattern stays the same.
    const QRegularExpression& likePattern(const Node& n, const QString& like) const {
        const bool ci = options.caseInsensitive;
        // The case rule is part of the key because options come with each evaluate call. A pattern
        // taken from a field is compiled again whenever its text changes from one row to the next.
        if (n.compiled && n.compiled->pattern == like && n.compiled->caseInsensitive == ci)
            return n.compiled->re;
        QString pattern;
        for (QChar c : like) {
            if (c == u'%') {
                pattern += QStringLiteral(".*");
            } else if (c == u'_') {
                pattern += u'.';
            } else {
                // Everything but the two wildcards is escaped, so a point in the pattern matches
                // only a point: 'A_1%' becomes A.1.* while 'a.b' keeps its point literal.
                pattern += QRegularExpression::escape(QString(c));
            }
        }
        // Anchoring makes LIKE cover the whole text, so 'ab%' does not match "xab". The dot option
        // lets % and _ match line breaks too.
        QRegularExpression re(
            QRegularExpression::anchoredPattern(pattern),
            QRegularExpression::DotMatchesEverythingOption |
                (ci ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption));
        re.optimize();
        // The returned reference points into the node and holds until the next pattern is compiled
        // for it.
        n.compiled = Node::Compiled{like, ci, std::move(re)};
        return n.compiled->re;
    }

    Truth truth(const Node& n) const {
        switch (n.kind) {
            case Node::Not: {
                const Truth t = truth(*n.args[0]);
                return t == Truth::Unknown ? t : known(t == Truth::False);
            }
            case Node::And:
            case Node::Or: {
                // AND stops at the first false operand, OR at the first true one; an unknown one leaves
                // the chain unknown unless a deciding operand follows.
                const Truth decides = n.kind == Node::And ? Truth::False : Truth::True;
                Truth result = n.kind == Node::And ? Truth::True : Truth::False;
                for (const auto& arg : n.args) {
                    const Truth t = truth(*arg);
                    if (t == decides) return t;
                    // Once unknown, the result can change only through a deciding operand: unknown
                    // AND true stays unknown, unknown AND false is false.
                    if (t == Truth::Unknown) result = t;
                }
                return result;
            }
            case Node::IsNull:
                return known(value(*n.args[0]).isEmpty() != n.negate);
            case Node::Like: {
                const Variant text = value(*n.args[0]);
                const Variant like = value(*n.args[1]);
                // Tested before negate is applied, so NOT LIKE on NULL is unknown as well and does
                // not pass the row.
                if (text.isEmpty() || like.isEmpty()) return Truth::Unknown;
                return known(likePattern(n, like.toText()).match(text.toText()).hasMatch() != n.negate);
            }
            case Node::Compare: {
                const Variant a = value(*n.args[0]);
                const Variant b = value(*n.args[1]);
                if (a.isEmpty() || b.isEmpty()) return Truth::Unknown;  // NULL satisfies no comparison
                const QString& op = n.text;
                // A text literal ending in "*" matches the texts that start with it.
                if (!options.noPartialCompare && (op == QStringLiteral("=") || op == QStringLiteral("<>")) &&
                    n.args[1]->kind == Node::Literal && b.type() == core::VarType::Text &&
                    b.toText().endsWith(u'*')) {
                    // 'Ab*' compares against the prefix "Ab". This has to come before compare(),
                    // which would treat the star as an ordinary character. A number on the left is
                    // matched by its text form.
                    const QString prefix = b.toText().chopped(1);
                    const bool match = a.toText().startsWith(
                        prefix, options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
                    return known(op == QStringLiteral("=") ? match : !match);
                }
                const int r = compare(a, b);
                if (op == QStringLiteral("=")) return known(r == 0);
                if (op == QStringLiteral("<>")) return known(r != 0);
                if (op == QStringLiteral("<")) return known(r < 0);
                if (op == QStringLiteral(">")) return known(r > 0);
                if (op == QStringLiteral("<=")) return known(r <= 0);
                if (op == QStringLiteral(">=")) return known(r >= 0);
                return Truth::False;
            }
            default: {
                // A bare operand as a condition, such as a yes/no field: NULL is unknown, anything
                // else counts by its boolean value.
                const Variant v = value(n);
                return v.isEmpty() ? Truth::Unknown : known(v.toBool());
            }
        }
    }
};

}  // namespace

// Defined here because root_ can delete its Node only where that type is complete.
FilterExpression::~FilterExpression() = default;

std::shared_ptr<FilterExpression> FilterExpression::parse(const QString& text) {
    auto expr = std::make_shared<FilterExpression>();
    expr->root_ = Parser(text).parseAll();
    return expr;
}

bool FilterExpression::evaluate(const FieldReader& field, const FilterOptions& options) const {
    if (!root_) return true;
    // Unknown turns into "does not pass" only at this point. Doing so deeper in the tree would let
    // NOT (x = 1) accept rows where x is NULL.
    return Evaluator{field, options}.truth(*root_) == Truth::True;
}

}  // namespace data
