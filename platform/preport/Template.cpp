/*
 * Reads a report template from XML into a Template, refusing faults with the source name and,
 * where known, the line. The text is first escaped and checked for size and depth, then loaded as
 * a document and walked from the root down. Style passes by value from each level to the one
 * below, so an attribute affects its own element and what lies inside it. On the way the parser
 * records which datasets and fields the texts, conditions, sums and groups refer to. Cell texts
 * are split into literal and reference segments by parseText, which is also usable by itself.
 */
#include "platform/preport/Template.h"

#include <QDomDocument>
#include <QDomElement>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>

namespace preport {

namespace {

// Style that bands pass down to their lines and lines to their cells.
struct Style {
    bool bold = false;
    double size = 9;
    Align align = Align::Left;
    // A combination of Side bits; 0 draws no border.
    unsigned char borders = 0;
    bool wrap = false;
    // Column widths in mm, from left to right. Cells without x and width take their place from it.
    std::vector<double> grid;
};

class Parser {
public:
    // One parser serves one template, because t_ gathers results through the whole walk and is
    // never reset.
    Parser(const QString& source, const QString& language) : source_(source), language_(language) {}

    Template parse(const QByteArray& xml);

private:
    [[noreturn]] void fail(const QDomElement& e, const QString& text) const {
        throw ReportError(QStringLiteral("Report template %1, line %2: %3")
                              .arg(source_)
                              .arg(e.isNull() ? 0 : e.lineNumber())
                              .arg(text));
    }
    double number(const QDomElement& e, const QString& attr, double fallback) const;
    // A whole number of the attribute within [low, high], refused otherwise before it is cast.
    int whole(const QDomElement& e, const QString& attr, int fallback, int low, int high) const;
    bool flag(const QDomElement& e, const QString& attr, bool fallback) const;
    std::vector<double> numbers(const QDomElement& e, const QString& text) const;
    Style style(const QDomElement& e, Style base) const;
    Ref ref(const QDomElement& e, const QString& text);
    Condition condition(const QDomElement& e);
    Text text(const QDomElement& e, const QString& raw);
    Band band(const QDomElement& e, const Style& base, bool allowPerColumn = false);
    Line line(const QDomElement& e, const Style& base);
    Cell cell(const QDomElement& e, const Style& base, int& nextColumn);
    Detail detail(const QDomElement& e, const Style& base);
    // Records a reference in t_. References must pass through here, by ref() or text(), to be
    // counted in datasetsUsed, fieldsUsed and usesPagesCount.
    void note(const Ref& r);
    // The text of a cell or of one of its <text lang> alternatives: text nodes and <br/>.
    QString rawText(const QDomElement& e, bool allowAlternatives, QString* alternative);

    QString source_;
    QString language_;
    // Filled piece by piece while the elements are walked, and returned by parse() at the end.
    Template t_;
};

// The formats "[:<r>" and "[:<d>" and the operators of conditions are written plainly in templates;
// XML would take their "<" for a tag, so it is escaped before parsing.
QString escapeOperators(QString text) {
    // Turns "[:<r>total]" into "[:&lt;r>total]", which the XML parser gives back as "[:<r>total]"
    // for parseText to read. A capital R becomes small here, which is harmless as parseText
    // ignores the case of the format.
    text.replace(QStringLiteral("[:<r>"), QStringLiteral("[:&lt;r>"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("[:<d>"), QStringLiteral("[:&lt;d>"), Qt::CaseInsensitive);
    // Group 2 is the value between the double quotes, the one part in which "<" is replaced.
    static const QRegularExpression condition(QStringLiteral("(\\bif\\s*=\\s*\")([^\"]*)\""));
    QString out;
    qsizetype done = 0;
    for (auto it = condition.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // Copies what lies between the previous value and this one unchanged. As done stops before
        // the closing quote, that quote is copied with the next stretch or with the rest. So if="n
        // <= 5" becomes if="n &lt;= 5"; a value already written with "&lt;" holds no "<" and stays
        // as it is.
        out += QStringView(text).mid(done, m.capturedStart(2) - done);
        out += m.captured(2).replace(u'<', QStringLiteral("&lt;"));
        done = m.capturedEnd(2);
    }
    out += QStringView(text).mid(done);
    return out;
}

const QRegularExpression& namePattern() {
    // Letters, digits and underscores, with Unicode letters allowed, so names need not be Latin.
    // At least one character is required, which is how a missing name attribute gets refused.
    static const QRegularExpression re(QStringLiteral("^[\\w]+$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

double Parser::number(const QDomElement& e, const QString& attr, double fallback) const {
    if (!e.hasAttribute(attr)) return fallback;
    bool ok = false;
    const double v = e.attribute(attr).trimmed().toDouble(&ok);
    // "nan" and "inf" parse as numbers, but no size or position may be one.
    if (!ok || !std::isfinite(v))
        fail(e, QStringLiteral("attribute %1 is not a number: \"%2\"").arg(attr, e.attribute(attr)));
    return v;
}

int Parser::whole(const QDomElement& e, const QString& attr, int fallback, int low, int high) const {
    // The fallback goes through the same range check as a written value, so callers must pass one
    // that lies within [low, high] or expect the failure.
    const double v = number(e, attr, fallback);
    if (v < low || v > high || v != std::floor(v))
        fail(e, QStringLiteral("attribute %1 must be a whole number from %2 to %3: \"%4\"")
                    .arg(attr)
                    .arg(low)
                    .arg(high)
                    .arg(e.attribute(attr)));
    return static_cast<int>(v);
}

bool Parser::flag(const QDomElement& e, const QString& attr, bool fallback) const {
    if (!e.hasAttribute(attr)) return fallback;
    const QString v = e.attribute(attr).trimmed().toLower();
    if (v == u"1" || v == u"true" || v == u"yes") return true;
    if (v == u"0" || v == u"false" || v == u"no") return false;
    fail(e, QStringLiteral("attribute %1 must be true or false: \"%2\"").arg(attr, e.attribute(attr)));
}

std::vector<double> Parser::numbers(const QDomElement& e, const QString& text) const {
    std::vector<double> out;
    // Blanks, commas and semicolons all separate, alone or in a row: "10, 20;30" gives 10, 20 and
    // 30. A text with no numbers gives an empty list, not an error.
    for (const QString& part :
         text.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts)) {
        bool ok = false;
        out.push_back(part.toDouble(&ok));
        if (!ok || !std::isfinite(out.back()) || out.back() < 0)
            fail(e, QStringLiteral("not a size in mm: \"%1\"").arg(part));
    }
    return out;
}

// Takes the parent's style as a copy and changes what the element names itself, so a sibling
// starts again from the parent's values.
Style Parser::style(const QDomElement& e, Style s) const {
    s.bold = flag(e, QStringLiteral("bold"), s.bold);
    s.size = number(e, QStringLiteral("size"), s.size);
    if (s.size <= 0) fail(e, QStringLiteral("the font size must be above 0"));
    s.wrap = flag(e, QStringLiteral("wrap"), s.wrap);
    if (e.hasAttribute(QStringLiteral("align"))) {
        const QString a = e.attribute(QStringLiteral("align")).trimmed().toLower();
        if (a == u"left")
            s.align = Align::Left;
        else if (a == u"center" || a == u"centre")
            s.align = Align::Center;
        else if (a == u"right")
            s.align = Align::Right;
        else
            fail(e, QStringLiteral("align must be left, center or right: \"%1\"").arg(a));
    }
    if (e.hasAttribute(QStringLiteral("border"))) {
        const QString b = e.attribute(QStringLiteral("border")).trimmed().toUpper();
        // A border attribute replaces the inherited sides and does not add to them: border="L"
        // inside a band with border="all" leaves the left side alone. Letters combine, so "LT"
        // sets left and top, and "none" clears everything.
        s.borders = 0;
        if (b == u"ALL" || b == u"BOX") {
            s.borders = SideLeft | SideTop | SideRight | SideBottom;
        } else if (b != u"NONE") {
            for (QChar c : b) {
                if (c == u'L')
                    s.borders |= SideLeft;
                else if (c == u'T')
                    s.borders |= SideTop;
                else if (c == u'R')
                    s.borders |= SideRight;
                else if (c == u'B')
                    s.borders |= SideBottom;
                else
                    fail(e, QStringLiteral("border takes all, none or the letters L T R B: \"%1\"").arg(b));
            }
        }
    }
    // A grid given here replaces the inherited one as a whole; columns are not merged.
    if (e.hasAttribute(QStringLiteral("grid"))) s.grid = numbers(e, e.attribute(QStringLiteral("grid")));
    return s;
}

void Parser::note(const Ref& r) {
    if (!r.isField()) {
        // This flag makes Report::prepare run a second pass, since the number of pages is unknown
        // during the first.
        if (r.key == u"PAGESCOUNT") t_.usesPagesCount = true;
        return;
    }
    t_.datasetsUsed.insert(r.datasetKey, r.dataset);
    QStringList& fields = t_.fieldsUsed[r.datasetKey];
    // Each field is listed once, whatever its case, in the spelling met first.
    for (const QString& f : fields)
        if (f.compare(r.name, Qt::CaseInsensitive) == 0) return;
    fields.append(r.name);
}

// Splits at the first dot: "mBO1.Sum" becomes dataset "mBO1" with key "MBO1" and name "Sum" with
// key "SUM". Without a dot the whole text is a variable name. Nothing is checked here; "a.b.c"
// leaves the name "b.c", which validRef then refuses because of its dot.
Ref makeRef(const QString& text) {
    Ref r;
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0) {
        r.name = text;
    } else {
        r.dataset = text.left(dot);
        r.name = text.mid(dot + 1);
        r.datasetKey = r.dataset.toUpper();
    }
    r.key = r.name.toUpper();
    return r;
}

bool validRef(const Ref& r) {
    return namePattern().match(r.name).hasMatch() &&
           (r.dataset.isEmpty() || namePattern().match(r.dataset).hasMatch());
}

// The checked way from an attribute to a reference: it is trimmed, split, validated and noted, or
// refused with the element's line. An absent attribute arrives as an empty text and is refused
// too.
Ref Parser::ref(const QDomElement& e, const QString& text) {
    const Ref r = makeRef(text.trimmed());
    if (!validRef(r)) fail(e, QStringLiteral("not a variable or dataset.FIELD: \"%1\"").arg(text));
    note(r);
    return r;
}

Condition Parser::condition(const QDomElement& e) {
    Condition c;
    // Without an if attribute the default Condition is returned, and nothing is noted.
    if (!e.hasAttribute(QStringLiteral("if"))) return c;
    static const QRegularExpression re(
        QStringLiteral("^\\s*([\\w.]+)\\s*(<>|<=|>=|=|<|>)\\s*(-?\\d+(?:\\.\\d+)?)\\s*$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QString text = e.attribute(QStringLiteral("if"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        fail(e, QStringLiteral("a condition is <variable> <op> <number>, op one of = <> < > <= >=: \"%1\"")
                    .arg(text));
    // The pattern lets several dots through on the left side; ref() refuses those and notes the
    // name as used.
    c.ref = ref(e, m.captured(1));
    const QString op = m.captured(2);
    // The pattern admits six operators, so what is left after the five tests can only be ">=".
    c.op = op == u"="    ? CompareOp::Eq
           : op == u"<>" ? CompareOp::Ne
           : op == u"<"  ? CompareOp::Lt
           : op == u">"  ? CompareOp::Gt
           : op == u"<=" ? CompareOp::Le
                         : CompareOp::Ge;
    c.number = m.captured(3).toDouble();
    return c;
}

Text Parser::text(const QDomElement& e, const QString& raw) {
    // parseText knows neither the file nor the element, so its error is caught and raised again
    // through fail(), which adds both.
    try {
        Text t = parseText(raw);
        for (const Segment& s : t)
            if (s.ref) note(*s.ref);
        return t;
    } catch (const ReportError& err) {
        fail(e, err.message());
    }
}

// Builds a cell from its inherited style and places it either freely or on the grid. nextColumn is
// shared by the cells of a line: a grid cell reads it as its default column and moves it on, while
// a freely placed cell leaves it alone.
Cell Parser::cell(const QDomElement& e, const Style& base, int& nextColumn) {
    const Style s = style(e, base);
    Cell c;
    c.bold = s.bold;
    c.size = s.size;
    c.align = s.align;
    c.borders = s.borders;
    c.wrap = s.wrap;
    c.condition = condition(e);
    if (e.hasAttribute(QStringLiteral("shade"))) {
        c.shade = QColor(e.attribute(QStringLiteral("shade")).trimmed());
        if (!c.shade->isValid())
            fail(e, QStringLiteral("not a colour: \"%1\"").arg(e.attribute(QStringLiteral("shade"))));
    }
    // Either attribute alone selects free placement. A missing x means 0, but a missing width also
    // becomes 0 and is refused below.
    if (e.hasAttribute(QStringLiteral("x")) || e.hasAttribute(QStringLiteral("width"))) {
        c.x = number(e, QStringLiteral("x"), 0);
        c.width = number(e, QStringLiteral("width"), 0);
        if (c.width <= 0) fail(e, QStringLiteral("a cell placed by x needs a width above 0"));
    } else {
        const int columns = static_cast<int>(s.grid.size());
        if (columns == 0) fail(e, QStringLiteral("a cell without x and width needs a grid of columns"));
        // Bounded before any sum, so that col + span cannot overflow past the grid's check.
        const int col = whole(e, QStringLiteral("col"), nextColumn, 1, columns + 1);
        const int span = whole(e, QStringLiteral("span"), 1, 1, columns + 1);
        if (col + span - 1 > columns)
            fail(e, QStringLiteral("columns %1 to %2 are outside the grid of %3 columns")
                        .arg(col)
                        .arg(col + span - 1)
                        .arg(columns));
        // Columns count from 1 and the vector from 0. With a grid of 20 30 40, col 2 and span 2
        // give x = 20 and width = 30 + 40 = 70, and the next cell defaults to column 4.
        for (int i = 0; i < col - 1; ++i) c.x += s.grid[i];
        for (int i = col - 1; i < col - 1 + span; ++i) c.width += s.grid[i];
        nextColumn = col + span;
    }
    // Stays null when no <text> matches the chosen language, and the cell's plain text is then
    // used.
    QString alternative;
    const QString raw = rawText(e, true, &alternative);
    c.text = text(e, alternative.isNull() ? raw : alternative);
    return c;
}

// Collects an element's own text, and for a cell also looks through its <text> children. It calls
// itself for each <text> with allowAlternatives off, so a <text> inside a <text> ends in fail()
// and the recursion goes one level deep.
QString Parser::rawText(const QDomElement& e, bool allowAlternatives, QString* alternative) {
    QString raw;
    QStringList languages;
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isText() || n.isCDATASection()) {
            raw += n.nodeValue();
            continue;
        }
        // XML comments and other nodes that are neither text nor elements are passed over without
        // an error.
        if (!n.isElement()) continue;
        const QDomElement child = n.toElement();
        if (child.tagName() == u"br") {
            raw += u'\n';
        } else if (allowAlternatives && child.tagName() == u"text") {
            const QString language = child.attribute(QStringLiteral("lang")).trimmed();
            if (!namePattern().match(language).hasMatch())
                fail(child, QStringLiteral("a <text> names its language: lang=\"...\""));
            // Compared without regard to case, like the match with language_ below; "ua" and "UA"
            // would otherwise both claim the same choice.
            if (languages.contains(language, Qt::CaseInsensitive))
                fail(child, QStringLiteral("the cell has two texts in language %1").arg(language));
            languages.append(language);
            // Checked in every language, so that a fault shows whatever language the report is made in.
            const QString text = rawText(child, false, nullptr);
            // alternative may be null only when allowAlternatives is off, and this branch is then
            // not entered. An unmatched language leaves it untouched.
            if (language.compare(language_, Qt::CaseInsensitive) == 0) *alternative = text;
        } else {
            fail(child, allowAlternatives ? QStringLiteral("a cell holds text, <br/> and <text lang> only")
                                          : QStringLiteral("a <text> holds text and <br/> only"));
        }
    }
    // Blanks between the alternatives are layout of the file, not text of the cell.
    if (!languages.isEmpty() && raw.trimmed().isEmpty()) raw.clear();
    return raw;
}

Line Parser::line(const QDomElement& e, const Style& base) {
    const Style s = style(e, base);
    Line l;
    l.height = number(e, QStringLiteral("height"), 0);
    l.condition = condition(e);
    if (e.hasAttribute(QStringLiteral("shade"))) {
        l.shade = QColor(e.attribute(QStringLiteral("shade")).trimmed());
        if (!l.shade->isValid())
            fail(e, QStringLiteral("not a colour: \"%1\"").arg(e.attribute(QStringLiteral("shade"))));
    }
    // Starts again at the first column for each line; cell() moves it on as it places cells on the
    // grid.
    int nextColumn = 1;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (c.tagName() != u"cell")
            fail(c, QStringLiteral("a line holds cells only, not <%1>").arg(c.tagName()));
        l.cells.push_back(cell(c, s, nextColumn));
    }
    return l;
}

Band Parser::band(const QDomElement& e, const Style& base, bool allowPerColumn) {
    const Style s = style(e, base);
    Band b;
    b.condition = condition(e);
    // The attribute is read for the column header alone, the one caller that passes
    // allowPerColumn; other bands keep the default of Band.
    if (allowPerColumn) b.perColumn = flag(e, QStringLiteral("per-column"), false);
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (c.tagName() != u"line")
            fail(c, QStringLiteral("a band holds lines only, not <%1>").arg(c.tagName()));
        b.lines.push_back(line(c, s));
    }
    return b;
}

// Reads groups, the row and sub-detail bands, handing each the detail's style refined by its own
// element. Groups must precede the row, while a sub-detail may stand before or after it.
Detail Parser::detail(const QDomElement& e, const Style& base) {
    const Style s = style(e, base);
    Detail d;
    d.dataset = e.attribute(QStringLiteral("dataset")).trimmed();
    if (!namePattern().match(d.dataset).hasMatch())
        fail(e, QStringLiteral("the detail needs a dataset name"));
    d.datasetKey = d.dataset.toUpper();
    // The dataset counts as used even if no text of the template names one of its fields.
    t_.datasetsUsed.insert(d.datasetKey, d.dataset);
    d.columns = whole(e, QStringLiteral("columns"), 1, 1, 10);
    d.columnGap = number(e, QStringLiteral("gap"), d.columnGap);
    bool rowSeen = false;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        const QString tag = c.tagName();
        if (tag == u"group") {
            if (rowSeen) fail(c, QStringLiteral("groups come before the row"));
            Group g;
            g.name = c.attribute(QStringLiteral("name")).trimmed();
            if (!namePattern().match(g.name).hasMatch()) fail(c, QStringLiteral("a group needs a name"));
            g.key = g.name.toUpper();
            // Keys are in upper case, so "Month" and "month" are the same group. They must be
            // unique because a sum names the group that resets it by this key.
            for (const Group& other : d.groups)
                if (other.key == g.key) fail(c, QStringLiteral("group %1 is named twice").arg(g.name));
            // Goes through ref(), so a field used only as a group key is still noted among the
            // used ones.
            g.field = ref(c, c.attribute(QStringLiteral("key")));
            // The group's attributes apply to its own header and footer. The next group and the
            // row start from the detail's style s again.
            const Style gs = style(c, s);
            for (QDomElement b = c.firstChildElement(); !b.isNull(); b = b.nextSiblingElement()) {
                if (b.tagName() == u"header")
                    g.header = band(b, gs);
                else if (b.tagName() == u"footer")
                    g.footer = band(b, gs);
                else
                    fail(b, QStringLiteral("a group holds <header> and <footer>, not <%1>").arg(b.tagName()));
            }
            d.groups.push_back(std::move(g));
        } else if (tag == u"row") {
            if (rowSeen) fail(c, QStringLiteral("the detail has one row"));
            rowSeen = true;
            d.row = band(c, s);
        } else if (tag == u"subdetail") {
            SubDetail sd;
            sd.dataset = c.attribute(QStringLiteral("dataset")).trimmed();
            if (!namePattern().match(sd.dataset).hasMatch())
                fail(c, QStringLiteral("the sub-detail needs a dataset name"));
            sd.datasetKey = sd.dataset.toUpper();
            t_.datasetsUsed.insert(sd.datasetKey, sd.dataset);
            const Style ss = style(c, s);
            for (QDomElement b = c.firstChildElement(); !b.isNull(); b = b.nextSiblingElement()) {
                if (b.tagName() == u"header")
                    sd.header = band(b, ss);
                else if (b.tagName() == u"row")
                    sd.row = band(b, ss);
                else if (b.tagName() == u"footer")
                    sd.footer = band(b, ss);
                else
                    fail(b, QStringLiteral("a sub-detail holds <header>, <row> and <footer>, not <%1>")
                                .arg(b.tagName()));
            }
            d.subDetails.push_back(std::move(sd));
        } else {
            fail(c, QStringLiteral("a detail holds <group>, <row> and <subdetail>, not <%1>").arg(tag));
        }
    }
    return d;
}

// A template nested or sized far past any real one is refused before it is parsed: the document
// parser's time grows with the square of the depth.
void checkBounds(const QString& text, const QString& source) {
    const auto refuse = [&](const QString& why, qint64 line) {
        throw ReportError(QStringLiteral("Report template %1, line %2: %3").arg(source).arg(line).arg(why));
    };
    // Measured after escaping, when each replaced "<" already counts as four characters. No line
    // is known at this point, hence the 0.
    if (text.size() > kTemplateSizeLimit)
        refuse(QStringLiteral("larger than %1 characters").arg(kTemplateSizeLimit), 0);
    // A streaming reader goes through the tokens without building a tree, so the depth is known
    // before the document parser starts its costly work.
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // The root counts as depth 1, and a depth equal to the limit still passes; the first
        // element beyond it is refused.
        if (token == QXmlStreamReader::StartElement && ++depth > kTemplateDepthLimit)
            refuse(QStringLiteral("elements nested deeper than %1").arg(kTemplateDepthLimit),
                   reader.lineNumber());
        if (token == QXmlStreamReader::EndElement) --depth;
    }
    // A malformed text is left to the document parser, which names the fault.
}

// Runs the stages in a fixed order: escaping must come first, since both the bounds check and the
// document parser would stumble over a plain "<" in a format or condition. The bytes are read as
// UTF-8, whatever the XML declaration says.
Template Parser::parse(const QByteArray& xml) {
    const QString text = escapeOperators(QString::fromUtf8(xml));
    checkBounds(text, source_);
    QDomDocument doc;
    QString error;
    int line = 0, column = 0;
    if (!doc.setContent(text, &error, &line, &column))
        throw ReportError(QStringLiteral("Report template %1 is not readable XML (line %2, column %3): %4")
                              .arg(source_)
                              .arg(line)
                              .arg(column)
                              .arg(error));
    const QDomElement root = doc.documentElement();
    if (root.tagName() != u"report") fail(root, QStringLiteral("the root element must be <report>"));

    t_.title = root.attribute(QStringLiteral("title"));
    // For language "ua" the attribute title-ua is preferred; if the template lacks it, the plain
    // title set above stays.
    const QString localTitle = QStringLiteral("title-") + language_;
    if (!language_.isEmpty() && root.hasAttribute(localTitle)) t_.title = root.attribute(localTitle);
    // Brought to upper case before the check, because the page size is later compared exactly, in
    // upper case, when the paper is chosen.
    t_.pageSize = root.attribute(QStringLiteral("page"), t_.pageSize).trimmed().toUpper();
    if (t_.pageSize != u"A3" && t_.pageSize != u"A4" && t_.pageSize != u"A5")
        fail(root, QStringLiteral("page must be A3, A4 or A5: \"%1\"").arg(t_.pageSize));
    const QString orientation =
        root.attribute(QStringLiteral("orientation"), QStringLiteral("portrait")).toLower();
    if (orientation != u"portrait" && orientation != u"landscape")
        fail(root, QStringLiteral("orientation must be portrait or landscape: \"%1\"").arg(orientation));
    t_.landscape = orientation == u"landscape";
    if (root.hasAttribute(QStringLiteral("margins"))) {
        // One number is used on all sides; four go left, top, right, bottom. So "10 15 10 20"
        // gives 15 at the top and 20 at the bottom.
        const std::vector<double> m = numbers(root, root.attribute(QStringLiteral("margins")));
        if (m.size() == 1)
            t_.marginLeft = t_.marginTop = t_.marginRight = t_.marginBottom = m[0];
        else if (m.size() == 4)
            t_.marginLeft = m[0], t_.marginTop = m[1], t_.marginRight = m[2], t_.marginBottom = m[3];
        else
            fail(root, QStringLiteral("margins are one size or four (left top right bottom)"));
    }
    t_.fontFamily = root.attribute(QStringLiteral("font"), t_.fontFamily);
    Style base;
    // Starts from the template's default size instead of the one in Style. style() then reads the
    // root's other attributes and refuses a size of 0 or less, and the result goes back into
    // t_.fontSize.
    base.size = number(root, QStringLiteral("size"), t_.fontSize);
    base = style(root, base);
    t_.fontSize = base.size;

    // Variables and sums share this list, so a sum cannot take the name of a variable. Names are
    // held in upper case, and "Total" after "total" is therefore a duplicate.
    QStringList seen;
    const auto declare = [&](const QDomElement& e, const QString& name) {
        if (!namePattern().match(name).hasMatch()) fail(e, QStringLiteral("not a name: \"%1\"").arg(name));
        const QString key = name.toUpper();
        if (key == u"PAGE" || key == u"PAGESCOUNT" || key == u"STARTDATETIME")
            fail(e, QStringLiteral("%1 is the engine's own variable").arg(name));
        if (seen.contains(key)) fail(e, QStringLiteral("%1 is declared twice").arg(name));
        seen.append(key);
    };
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == u"grid") {
            // Changes the style that later elements inherit, so a <grid> must stand before the
            // bands that use it. Those already read keep their own copy.
            base.grid = numbers(e, e.text());
        } else if (tag == u"variable") {
            const QString name = e.attribute(QStringLiteral("name")).trimmed();
            declare(e, name);
            // The initial value is kept as text; without a value attribute it is an empty string.
            t_.variables.emplace_back(name, e.attribute(QStringLiteral("value")));
        } else if (tag == u"sum") {
            Aggregate a;
            a.name = e.attribute(QStringLiteral("name")).trimmed();
            declare(e, a.name);
            a.key = a.name.toUpper();
            // The summed name may be a variable or a dataset field, and is noted as used either
            // way.
            a.of = ref(e, e.attribute(QStringLiteral("of")));
            const QString reset = e.attribute(QStringLiteral("reset"), QStringLiteral("report")).trimmed();
            // An empty resetGroup stands for a sum over the whole report. Any other name is kept
            // in upper case to match Group::key.
            if (reset.compare(QStringLiteral("report"), Qt::CaseInsensitive) != 0)
                a.resetGroup = reset.toUpper();
            t_.aggregates.push_back(a);
        } else if (tag == u"title") {
            t_.titleBand = band(e, base);
        } else if (tag == u"columnheader") {
            t_.columnHeader = band(e, base, true);
            t_.headerOnEveryPage = flag(e, QStringLiteral("every-page"), true);
        } else if (tag == u"detail") {
            if (t_.detail) fail(e, QStringLiteral("a report has one detail"));
            t_.detail = detail(e, base);
        } else if (tag == u"summary") {
            t_.summary = band(e, base);
        } else if (tag == u"pagefooter") {
            t_.pageFooter = band(e, base);
        } else {
            fail(e, QStringLiteral("unknown element <%1>").arg(tag));
        }
    }
    // Checked after the walk because a <sum> may stand before the <detail> whose group it names.
    // With no detail at all, a sum reset by a group is refused as well.
    for (const Aggregate& a : t_.aggregates) {
        if (a.resetGroup.isEmpty()) continue;
        bool found = false;
        if (t_.detail)
            for (const Group& g : t_.detail->groups) found = found || g.key == a.resetGroup;
        if (!found)
            fail(root, QStringLiteral("sum %1 is reset by group %2, which the detail does not have")
                           .arg(a.name, a.resetGroup));
    }
    return t_;
}

}  // namespace

// Cuts a text into literal and reference segments in their order. "[[" stands for a plain "[", and
// a "]" outside a reference is ordinary text. So "Total [[x] [:<r>sum]" gives the literal "Total
// [x] " and then a reference to sum with the Money format.
Text parseText(const QString& raw) {
    Text out;
    QString literal;
    // Closes the literal gathered so far. Doing nothing when it is empty keeps empty segments out,
    // for instance between two adjacent references or at the end of a text.
    const auto flush = [&] {
        if (literal.isEmpty()) return;
        Segment s;
        s.literal = literal;
        out.push_back(std::move(s));
        literal.clear();
    };
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == u'[' && i + 1 < raw.size() && raw[i + 1] == u'[') {
            literal += u'[';
            ++i;
            continue;
        }
        if (c != u'[') {
            literal += c;
            continue;
        }
        // The nearest "]" ends the reference, so brackets cannot be nested inside one.
        const qsizetype close = raw.indexOf(u']', i + 1);
        if (close < 0) throw ReportError(QStringLiteral("\"[\" without \"]\" in \"%1\"").arg(raw));
        QString inner = raw.mid(i + 1, close - i - 1).trimmed();
        Segment s;
        if (inner.startsWith(QStringLiteral(":<r>"), Qt::CaseInsensitive)) {
            s.format = Format::Money;
            // Skips the four characters of ":<r>". Blanks before the name are allowed, so "[:<r>
            // sum]" works too.
            inner = inner.mid(4).trimmed();
        } else if (inner.startsWith(QStringLiteral(":<d>"), Qt::CaseInsensitive)) {
            s.format = Format::Date;
            inner = inner.mid(4).trimmed();
        } else if (inner.startsWith(u':')) {
            throw ReportError(
                QStringLiteral("unknown format in \"[%1]\": the formats are :<r> and :<d>").arg(inner));
        }
        const Ref r = makeRef(inner);
        if (!validRef(r))
            throw ReportError(QStringLiteral("\"[%1]\" names no variable or dataset.FIELD").arg(inner));
        s.ref = r;
        // The pending literal must go out before the reference that follows it, or the two would
        // change places.
        flush();
        out.push_back(std::move(s));
        // Stops on the "]"; the loop's own step then moves past it.
        i = close;
    }
    flush();
    return out;
}

Template parseTemplate(const QByteArray& xml, const QString& source, const QString& language) {
    // A new Parser for each call, so that nothing noted for one template reaches the next.
    return Parser(source, language).parse(xml);
}

}  // namespace preport
