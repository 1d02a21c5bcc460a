/*
 * Turns a report template and its bound data into pages of fills, texts and frames, all positioned
 * in dots. A pass prints the title, the column header, the detail and the summary; a band's
 * condition is tested first, then its lines are laid out, room is made for each line, and the line
 * is placed at the running height. Values come either from a copy of the current master row or
 * straight from the datasets, so group footers can still print a row the dataset has already left.
 * The pointers to the current master row and its variable cache are shared state: whoever moves to
 * another row must set both before printing. A page must exist before anything is placed.
 */
#include "platform/preport/Engine.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QTextLayout>
#include <cmath>
#include <map>

#include "platform/data/Dataset.h"

namespace preport {

namespace layout {

constexpr double kPadX = 1.0;  // mm inside a cell's left and right edges
constexpr double kPadY = 0.4;  // mm above and below a cell's text

// The values of one master row that the template reads, with the variables asked while it was current.
struct RowContext {
    // In the order of masterRefs_; masterIndex_ gives a field's position.
    std::vector<core::Variant> fields;
    // Answers of onUnknownVariable by key. They travel with the row, so a footer printed after the
    // next row was read shows the same answers without asking again.
    QHash<QString, core::Variant> variables;
};

// A cell whose condition held, its text already evaluated and broken into lines. It points into
// the template, which must outlive it.
struct LaidCell {
    const Cell* cell = nullptr;
    double x = 0, width = 0;  // dots, from the band's left edge
    QStringList lines;
    // Position in both out_.fonts and metrics_.
    int font = 0;
    // Set when an unwrapped paragraph is wider than the cell's inner width.
    bool clip = false;
};

// A line whose condition held. Its height is the template's, or more when a cell's text needs it.
struct LaidLine {
    const Line* line = nullptr;
    double height = 0;  // dots
    std::vector<LaidCell> cells;
};

// A wrapped line can end in the blank it was broken at, which would push right-aligned or centred
// text off its place.
QString chopTrailing(QString s) {
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    return s;
}

// "1 234 567.89", "-0.50": two decimals, "." and blanks between thousands.
QString moneyText(const core::Variant& v) {
    qint64 cents = 0;
    switch (v.type()) {
        case core::VarType::Int32:
        case core::VarType::Int64:
            cents = v.toInt64() * 100;
            break;
        case core::VarType::Currency: {
            // Rounds half away from zero; the division truncates, so the 50 takes the value's
            // sign. 12350 (1.2350) becomes 124 cents, -12350 becomes -124, and 12345 becomes 123.
            const qint64 t = v.toCurrency().tenThousandths;
            cents = (t >= 0 ? t + 50 : t - 50) / 100;
            break;
        }
        default:
            cents = std::llround(v.toDouble() * 100.0);
    }
    // The sign is taken after rounding, so -0.0040 prints as "0.00" and not "-0.00".
    const bool negative = cents < 0;
    // Negated as unsigned, because the lowest qint64 has no positive counterpart in its own type.
    const quint64 abs = negative ? 0 - static_cast<quint64>(cents) : static_cast<quint64>(cents);
    const QString whole = QString::number(abs / 100);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A blank goes in where the digits left are a multiple of three: "1234567" gets one at i =
        // 1 (six left) and at i = 4 (three left).
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += u' ';
        grouped += whole[i];
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped + u'.' +
           QStringLiteral("%1").arg(abs % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace layout

using namespace layout;

// The state of one pass. It keeps references to the report, the template and the output, which
// must all outlive it.
class Engine {
public:
    Engine(Report& report, const Template& t, PreparedPages& out, const QDateTime& started, int pagesCount);
    void run();

private:
    // Values
    core::Variant resolve(const Ref& r);
    core::Variant live(const Ref& r);
    core::Variant variable(const Ref& r);
    QString format(const core::Variant& v, Format f, const Ref& r);
    QString evaluate(const Text& text);
    bool holds(const Condition& c);
    double numberOf(const core::Variant& v, const QString& what);

    // Datasets
    Report::Binding& binding(const QString& key, const QString& name);
    void openIfClosed(Report::Binding& b);
    void first(Report::Binding& b);
    void next(Report::Binding& b);
    bool eof(Report::Binding& b);
    RowContext snapshot();

    // Layout
    int fontIndex(bool bold, double size);
    std::vector<LaidLine> layout(const Band& band, double width);
    void place(const LaidLine& l, double x, double width);
    double height(const std::vector<LaidLine>& lines) const;
    // Full bands span the page between the margins; Detail bands flow down the detail columns,
    // then to the next page.
    enum class Flow { Full, Detail };
    // Returns whether the band's condition held, not whether anything was drawn: runDetail sums a
    // row on this answer.
    bool print(const Band& band, Flow flow);
    void printColumnHeader();
    void newPage();
    void fit(double h, Flow flow);

    // Detail
    void runDetail();
    void runSubDetail(const SubDetail& sd);
    void resetSums(const QString& group);
    void addSums();

    Report& report_;
    const Template& t_;
    PreparedPages& out_;
    core::DateTime started_;
    int pagesCount_;

    // Declared before measure_, which is built on it and must be destroyed first.
    QBuffer measureBuffer_;
    // Never drawn on: it gives font metrics the resolution of the layout, so text widths come out
    // in dots.
    QPdfWriter measure_;
    std::vector<QFontMetricsF> metrics_;
    // Keyed by bold and the size in tenths of a point.
    std::map<std::pair<bool, int>, int> fontIndex_;

    double paperW_ = 0, paperH_ = 0, left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    // The page being filled; newPage sets it again after adding to out_.pages.
    Page* page_ = nullptr;
    int pageNo_ = 0;
    double y_ = 0;
    // Where the bands of this page must stop: the bottom margin, or the top of the page footer
    // when one is printed.
    double bodyBottom_ = 0;
    // Where each detail column starts on this page.
    double detailTop_ = 0;
    // The lowest point any detail column has reached on this page.
    double detailMaxY_ = 0;
    int column_ = 0;
    double columnWidth_ = 0;
    bool inDetail_ = false;

    QString masterKey_;
    QHash<QString, int> masterIndex_;  // upper-case field name to position in a RowContext
    // Their order fixes the positions in RowContext::fields.
    std::vector<Ref> masterRefs_;
    // The row that master fields are read from; while null they are read live from the dataset.
    const RowContext* master_ = nullptr;
    // Where answers to unknown variables are kept; while null each use asks again.
    QHash<QString, core::Variant>* cache_ = nullptr;
    QHash<QString, int> sumIndex_;
    std::vector<qint64> sums_;  // ten-thousandths
    // Holds the last master row once runDetail's own variables are gone, since the summary still
    // reads it through master_.
    RowContext lastRow_;
};

Engine::Engine(Report& report, const Template& t, PreparedPages& out, const QDateTime& started,
               int pagesCount)
    : report_(report),
      t_(t),
      out_(out),
      started_(core::DateTime::fromDateTime(started)),
      pagesCount_(pagesCount),
      measure_(&measureBuffer_) {
    // Must come before the first font is measured, as the metrics are made for this device.
    measure_.setResolution(kDotsPerInch);
    const QSizeF paper = paperSizeMm(t.pageSize, t.landscape);
    paperW_ = dotsFromMm(paper.width());
    paperH_ = dotsFromMm(paper.height());
    left_ = dotsFromMm(t.marginLeft);
    top_ = dotsFromMm(t.marginTop);
    right_ = paperW_ - dotsFromMm(t.marginRight);
    bottom_ = paperH_ - dotsFromMm(t.marginBottom);
    // At least 10 mm must remain each way: paper 210 mm wide with side margins of 100 and 105
    // leaves 5 and is refused.
    if (right_ - left_ < dotsFromMm(10) || bottom_ - top_ < dotsFromMm(10))
        throw ReportError(
            QStringLiteral("The margins of the report %1 leave no room on the page").arg(report.name()));
    for (size_t i = 0; i < t.aggregates.size(); ++i)
        sumIndex_.insert(t.aggregates[i].key, static_cast<int>(i));
    sums_.assign(t.aggregates.size(), 0);
    if (t.detail) {
        masterKey_ = t.detail->datasetKey;
        for (const QString& f : t.fieldsUsed.value(masterKey_)) {
            // Looked up in upper case, while the Ref keeps the name as written for asking the
            // dataset.
            masterIndex_.insert(f.toUpper(), static_cast<int>(masterRefs_.size()));
            Ref r;
            r.dataset = t.detail->dataset;
            r.datasetKey = masterKey_;
            r.name = f;
            r.key = f.toUpper();
            masterRefs_.push_back(r);
        }
        const double gap = dotsFromMm(t.detail->columnGap);
        // The gaps lie only between columns: 190 mm with two columns and a gap of 10 gives (190 -
        // 10) / 2 = 90 mm each.
        columnWidth_ = (right_ - left_ - gap * (t.detail->columns - 1)) / t.detail->columns;
    }
}

// ---- values

Report::Binding& Engine::binding(const QString& key, const QString& name) {
    // Callers get a binding that has events or a living dataset, so they need test only which of
    // the two it is.
    auto it = report_.bindings_.find(key);
    if (it == report_.bindings_.end())
        throw ReportError(
            QStringLiteral("Dataset %1 is not bound to the report %2").arg(name, report_.name()));
    if (!it->events && !it->dataset)
        throw ReportError(
            QStringLiteral("Dataset %1 of the report %2 no longer exists").arg(name, report_.name()));
    return *it;
}

// Reads the source at its present position, so the answer changes once the source moves on.
core::Variant Engine::live(const Ref& r) {
    Report::Binding& b = binding(r.datasetKey, r.dataset);
    if (b.events) return b.events->value(r.name);
    data::Field* f = b.dataset->findField(r.name);
    if (!f) throw ReportError(QStringLiteral("Field %1 not found in dataset %2").arg(r.name, r.dataset));
    return f->value();
}

core::Variant Engine::variable(const Ref& r) {
    // The order decides who wins when names clash: built-in names, the report's own variables,
    // sums, then the callback. Sums are looked up before the cache, so a running total is never a
    // remembered one.
    if (r.key == u"PAGE") return pageNo_;
    if (r.key == u"PAGESCOUNT") return pagesCount_;
    if (r.key == u"STARTDATETIME") return started_;
    if (auto it = report_.variables_.constFind(r.key); it != report_.variables_.constEnd()) return *it;
    if (auto it = sumIndex_.constFind(r.key); it != sumIndex_.constEnd())
        return core::Currency{sums_[static_cast<size_t>(*it)]};
    if (cache_)
        if (auto it = cache_->constFind(r.key); it != cache_->constEnd()) return *it;
    core::Variant value;
    // When the callback declines, whatever it left in value is dropped and the variable is empty.
    if (report_.onUnknownVariable && !report_.onUnknownVariable(r.name, value)) value = core::Variant();
    // An empty answer is kept too, so a name nobody knows is asked for once per row and not at
    // every use.
    if (cache_) cache_->insert(r.key, value);
    return value;
}

core::Variant Engine::resolve(const Ref& r) {
    if (!r.isField()) return variable(r);
    // The copy is used even when the dataset has moved on. Each master field the template reads
    // must be listed in fieldsUsed, from which masterIndex_ is built.
    if (master_ && r.datasetKey == masterKey_)
        return master_->fields[static_cast<size_t>(masterIndex_.value(r.key))];
    return live(r);
}

double Engine::numberOf(const core::Variant& v, const QString& what) {
    // Empty values and blank texts count as 0 in conditions and sums instead of failing.
    if (v.isEmpty() || (v.type() == core::VarType::Text && v.toText().trimmed().isEmpty())) return 0;
    try {
        return v.toDouble();
    } catch (const core::Exception&) {
        // Names the field or variable at fault, which the conversion's own error cannot know.
        throw ReportError(QStringLiteral("%1 is not a number: \"%2\"").arg(what, v.toText()));
    }
}

QString Engine::format(const core::Variant& v, Format f, const Ref& r) {
    if (f == Format::Plain || v.isEmpty()) return v.toText();
    const QString what = r.isField() ? r.dataset + u'.' + r.name : r.name;
    try {
        if (f == Format::Money) {
            // A blank text stays blank instead of failing as a number.
            if (v.type() == core::VarType::Text && v.toText().trimmed().isEmpty()) return QString();
            return moneyText(v);
        }
        const core::DateTime d = v.toDateTime();
        return d.isZero() ? QString() : d.date().toString(QStringLiteral("dd.MM.yyyy"));
    } catch (const ReportError&) {
        // Caught ahead of the general case so that its message goes on unchanged.
        throw;
    } catch (const core::Exception&) {
        throw ReportError(QStringLiteral("%1 cannot be printed as %2: \"%3\"")
                              .arg(what,
                                   f == Format::Money ? QStringLiteral("money") : QStringLiteral("a date"),
                                   v.toText()));
    }
}

QString Engine::evaluate(const Text& text) {
    if (text.size() == 1 && !text[0].ref) return text[0].literal;
    QString out;
    for (const Segment& s : text) out += s.ref ? format(resolve(*s.ref), s.format, *s.ref) : s.literal;
    return out;
}

// A condition without a reference is always met. Numbers are compared exactly, and an empty value
// counts as 0, so "equal to 0" holds for an empty field.
bool Engine::holds(const Condition& c) {
    if (!c.ref) return true;
    const double v = numberOf(resolve(*c.ref), c.ref->name);
    switch (c.op) {
        case CompareOp::Eq:
            return v == c.number;
        case CompareOp::Ne:
            return v != c.number;
        case CompareOp::Lt:
            return v < c.number;
        case CompareOp::Gt:
            return v > c.number;
        case CompareOp::Le:
            return v <= c.number;
        case CompareOp::Ge:
            return v >= c.number;
    }
    return true;
}

// ---- datasets

void Engine::openIfClosed(Report::Binding& b) {
    // An open dataset is left as it is, and an events source has nothing to open.
    if (b.dataset && !b.dataset->active()) b.dataset->open();
}

// Events win over a dataset here, in next, in eof and in live alike, so that position and values
// come from the same source.
void Engine::first(Report::Binding& b) {
    if (b.events)
        b.events->first();
    else
        b.dataset->first();
}

void Engine::next(Report::Binding& b) {
    if (b.events)
        b.events->next();
    else
        b.dataset->next();
}

bool Engine::eof(Report::Binding& b) {
    return b.events ? b.events->eof() : b.dataset->eof();
}

// Copies the fields only; the variables fill in as the bands of the row ask for them.
RowContext Engine::snapshot() {
    RowContext row;
    row.fields.reserve(masterRefs_.size());
    for (const Ref& r : masterRefs_) row.fields.push_back(live(r));
    return row;
}

// ---- layout

int Engine::fontIndex(bool bold, double size) {
    // 9.5 points gives the key 95. A size of 9.52 gives 95 too and shares the font made first.
    const std::pair<bool, int> key{bold, static_cast<int>(std::lround(size * 10))};
    if (auto it = fontIndex_.find(key); it != fontIndex_.end()) return it->second;
    // Page items keep the font index in an unsigned char, so the count must stay below 256.
    if (out_.fonts.size() >= 250) throw ReportError(QStringLiteral("The report uses too many font sizes"));
    QFont font(t_.fontFamily);
    font.setPointSizeF(size);
    font.setBold(bold);
    // Hinting would fit glyph widths to a pixel grid, and a text measured here could differ in
    // width where it is drawn.
    font.setHintingPreference(QFont::PreferNoHinting);
    out_.fonts.push_back(font);
    // Added in step with out_.fonts, so one index serves both.
    metrics_.emplace_back(font, &measure_);
    const int index = static_cast<int>(out_.fonts.size() - 1);
    fontIndex_.emplace(key, index);
    return index;
}

// Evaluates the band's conditions and texts for the current row before any of its lines is placed;
// the heights found here let fit decide where each goes.
std::vector<LaidLine> Engine::layout(const Band& band, double width) {
    std::vector<LaidLine> lines;
    const double padX = dotsFromMm(kPadX), padY = dotsFromMm(kPadY);
    for (const Line& line : band.lines) {
        // A line left out takes no height, so the lines below move up.
        if (!holds(line.condition)) continue;
        LaidLine l;
        l.line = &line;
        l.height = dotsFromMm(line.height);
        for (const Cell& cell : line.cells) {
            if (!holds(cell.condition)) continue;
            LaidCell c;
            c.cell = &cell;
            c.x = dotsFromMm(cell.x);
            // Cut at the band's edge: a cell at 80 mm and 30 wide in a column of 90 keeps 10.
            c.width = std::min(dotsFromMm(cell.width), width - c.x);
            c.font = fontIndex(cell.bold, cell.size);
            const QFontMetricsF& fm = metrics_[static_cast<size_t>(c.font)];
            // Stays positive even when the padding is wider than the cell, so wrapping has a width
            // to work with.
            const double inner = std::max(1.0, c.width - 2 * padX);
            const QString text = evaluate(cell.text);
            // An empty text still yields one empty paragraph and so counts as one line of height.
            for (const QString& paragraph : text.split(u'\n')) {
                // Texts too short to overflow even in the widest letters are not measured.
                const bool surelyFits = paragraph.size() * fm.maxWidth() <= inner;
                if (!cell.wrap) {
                    c.clip = c.clip || (!surelyFits && fm.horizontalAdvance(paragraph) > inner);
                    c.lines.append(paragraph);
                    continue;
                }
                if (surelyFits || fm.horizontalAdvance(paragraph) <= inner) {
                    c.lines.append(paragraph);
                    continue;
                }
                QTextLayout tl(paragraph, out_.fonts[static_cast<size_t>(c.font)], &measure_);
                QTextOption option;
                // A word longer than the cell is broken inside rather than left to run over the
                // edge.
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                tl.setTextOption(option);
                tl.beginLayout();
                for (QTextLine tline = tl.createLine(); tline.isValid(); tline = tl.createLine()) {
                    tline.setLineWidth(inner);
                    c.lines.append(chopTrailing(paragraph.mid(tline.textStart(), tline.textLength())));
                }
                tl.endLayout();
            }
            // The tallest cell sets the height: three text lines of 40 dots with 5 of padding
            // above and below need 130, so a template line of 60 grows to 130.
            l.height = std::max(l.height, c.lines.size() * fm.lineSpacing() + 2 * padY);
            l.cells.push_back(std::move(c));
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

double Engine::height(const std::vector<LaidLine>& lines) const {
    double h = 0;
    for (const LaidLine& l : lines) h += l.height;
    return h;
}

// Items are added back to front: the line's shade, the cells' shades, texts, then frames, so no
// shade covers a text or a border. Moves y_ below the line.
void Engine::place(const LaidLine& l, double x, double width) {
    std::vector<PageItem>& items = page_->items;
    if (l.line->shade)
        items.push_back(
            {PageItem::Kind::Fill, 0, 0, 0, false, QRectF(x, y_, width, l.height), *l.line->shade, {}});
    for (const LaidCell& c : l.cells)
        if (c.cell->shade)
            items.push_back({PageItem::Kind::Fill,
                             0,
                             0,
                             0,
                             false,
                             QRectF(x + c.x, y_, c.width, l.height),
                             *c.cell->shade,
                             {}});
    const double padX = dotsFromMm(kPadX);
    for (const LaidCell& c : l.cells) {
        const QFontMetricsF& fm = metrics_[static_cast<size_t>(c.font)];
        const double step = fm.lineSpacing();
        // Centres the text block: two lines of 30 dots in a height of 100 start 20 down.
        double ty = y_ + (l.height - step * c.lines.size()) / 2;
        const unsigned char align = c.cell->align == Align::Right    ? Qt::AlignRight
                                    : c.cell->align == Align::Center ? Qt::AlignHCenter
                                                                     : Qt::AlignLeft;
        for (const QString& text : c.lines) {
            // A blank text line makes no item but still takes its step.
            if (!text.isEmpty())
                items.push_back({PageItem::Kind::Text,
                                 static_cast<unsigned char>(c.font),
                                 align,
                                 0,
                                 c.clip,
                                 QRectF(x + c.x + padX, ty, std::max(1.0, c.width - 2 * padX), step),
                                 {},
                                 text});
            ty += step;
        }
    }
    for (const LaidCell& c : l.cells)
        if (c.cell->borders)
            items.push_back({PageItem::Kind::Frame,
                             0,
                             0,
                             c.cell->borders,
                             false,
                             QRectF(x + c.x, y_, c.width, l.height),
                             {},
                             {}});
    y_ += l.height;
}

void Engine::newPage() {
    out_.pages.emplace_back();
    page_ = &out_.pages.back();
    // Counted before the footer and header are printed, so that both show the new page's number.
    ++pageNo_;
    y_ = top_;
    bodyBottom_ = bottom_;
    if (!t_.pageFooter.empty() && holds(t_.pageFooter.condition)) {
        const std::vector<LaidLine> footer = layout(t_.pageFooter, right_ - left_);
        // The footer is laid out first because its height decides where it starts: it ends on the
        // bottom margin, and the body stops where it begins.
        bodyBottom_ = bottom_ - height(footer);
        y_ = bodyBottom_;
        for (const LaidLine& l : footer) place(l, left_, right_ - left_);
        y_ = top_;
    }
    column_ = 0;
    // On page 1 the header belongs below the title, so run prints it there.
    if (pageNo_ > 1 && t_.headerOnEveryPage) printColumnHeader();
    detailTop_ = detailMaxY_ = y_;
}

void Engine::printColumnHeader() {
    const Band& band = t_.columnHeader;
    if (band.empty() || !holds(band.condition)) return;
    // A per-column header is laid out once and repeated above each detail column; any other spans
    // the full width once.
    const int columns = band.perColumn && t_.detail ? t_.detail->columns : 1;
    const double width = columns > 1 ? columnWidth_ : right_ - left_;
    const std::vector<LaidLine> lines = layout(band, width);
    const double start = y_;
    for (int c = 0; c < columns; ++c) {
        // The copies stand side by side, so each starts at the same height; after the last, y_ is
        // below the header.
        y_ = start;
        const double x = left_ + c * (columnWidth_ + dotsFromMm(t_.detail ? t_.detail->columnGap : 0));
        for (const LaidLine& l : lines) place(l, x, width);
    }
}

// Makes room for a line of height h: the next detail column or the next page.
void Engine::fit(double h, Flow flow) {
    // The small tolerance keeps a line that fits exactly from being pushed on by rounding in the
    // added heights.
    if (y_ + h <= bodyBottom_ + 0.01) return;
    if (flow == Flow::Detail) {
        if (y_ <= detailTop_) return;  // taller than a column: printed as it is
        if (column_ + 1 < t_.detail->columns) {
            ++column_;
            // Back to the top of the detail area; detailMaxY_ still remembers how far down the
            // column just left had reached.
            y_ = detailTop_;
            return;
        }
    } else if (y_ <= (pageNo_ > 1 ? detailTop_ : top_)) {
        // Nothing stands above the line but a repeated header, so another page would give it no
        // more room.
        return;
    }
    newPage();
}

bool Engine::print(const Band& band, Flow flow) {
    if (!holds(band.condition)) return false;
    // An empty band with a met condition counts as printed, so a row that shows nothing is still
    // summed.
    if (band.empty()) return true;
    const double width = flow == Flow::Detail ? columnWidth_ : right_ - left_;
    for (const LaidLine& l : layout(band, width)) {
        // Each line is fitted by itself, so a band may be split between columns or pages. The x
        // below is worked out afterwards because fit may change the column.
        fit(l.height, flow);
        const double x = flow == Flow::Detail
                             ? left_ + column_ * (columnWidth_ + dotsFromMm(t_.detail->columnGap))
                             : left_;
        place(l, x, width);
        if (flow == Flow::Detail) detailMaxY_ = std::max(detailMaxY_, y_);
    }
    return true;
}

// ---- detail

void Engine::resetSums(const QString& group) {
    // Sums tied to none of the groups are never reset here and run on through the whole detail.
    for (size_t i = 0; i < t_.aggregates.size(); ++i)
        if (t_.aggregates[i].resetGroup == group) sums_[i] = 0;
}

void Engine::addSums() {
    for (size_t i = 0; i < t_.aggregates.size(); ++i) {
        const Aggregate& a = t_.aggregates[i];
        const core::Variant v = resolve(a.of);
        // Empty values add nothing, whatever their type.
        if (v.isEmpty()) continue;
        if (v.type() == core::VarType::Currency) {
            sums_[i] += v.toCurrency().tenThousandths;
        } else if (v.type() == core::VarType::Int32 || v.type() == core::VarType::Int64) {
            // Whole numbers are brought to ten-thousandths: 5 adds 50000.
            sums_[i] += v.toInt64() * 10000;
        } else {
            sums_[i] +=
                core::Currency::fromDouble(numberOf(v, QStringLiteral("The value of sum %1").arg(a.name)))
                    .tenThousandths;
        }
    }
}

void Engine::runSubDetail(const SubDetail& sd) {
    // Comes before the dataset is opened and rewound, so the report can first set it to the rows
    // of the current master row.
    if (report_.onMasterRowChanged) report_.onMasterRowChanged(sd.dataset);
    Report::Binding& b = binding(sd.datasetKey, sd.dataset);
    openIfClosed(b);
    first(b);
    // Without rows neither the header nor the footer is printed.
    if (eof(b)) return;
    print(sd.header, Flow::Detail);
    QHash<QString, core::Variant>* masterCache = cache_;
    QHash<QString, core::Variant> rowCache;
    for (; !eof(b); next(b)) {
        rowCache.clear();
        // Each sub-detail row asks its variables afresh, while the header and footer share the
        // master row's answers.
        cache_ = &rowCache;
        print(sd.row, Flow::Detail);
    }
    // rowCache ends with this method, so the pointer must go back before the footer prints.
    cache_ = masterCache;
    print(sd.footer, Flow::Detail);
}

void Engine::runDetail() {
    const Detail& d = *t_.detail;
    Report::Binding& b = binding(d.datasetKey, d.dataset);
    openIfClosed(b);
    first(b);
    const size_t groups = d.groups.size();
    std::vector<QString> keys(groups);
    RowContext current, previous;
    bool any = false;
    inDetail_ = true;
    while (!eof(b)) {
        // Copied because the dataset must move on before it is known whether this row was the last
        // of its group.
        current = snapshot();
        master_ = &current;
        cache_ = &current.variables;
        std::vector<QString> newKeys(groups);
        for (size_t g = 0; g < groups; ++g) newKeys[g] = resolve(d.groups[g].field).toText();
        // The outermost group that changed; all inside it close and reopen too. From keys A, 1 to
        // B, 1 it is 0, so both groups restart though the second key is equal; from A, 1 to A, 2
        // it is 1. For the first row it stays 0 and every group opens.
        size_t from = 0;
        if (any) {
            while (from < groups && newKeys[from] == keys[from]) ++from;
            // The closing footers print the last row of their group.
            master_ = &previous;
            cache_ = &previous.variables;
            // Innermost first, and before resetSums, so each footer still finds the totals of its
            // group.
            for (size_t g = groups; g-- > from;) print(d.groups[g].footer, Flow::Detail);
            master_ = &current;
            cache_ = &current.variables;
        }
        for (size_t g = from; g < groups; ++g) {
            // Reset before the header prints, so a sum shown there starts from zero.
            resetSums(d.groups[g].key);
            print(d.groups[g].header, Flow::Detail);
        }
        keys = std::move(newKeys);
        // Added after printing, so a sum in the row band does not yet include that row. A row
        // hidden by its condition is not summed, but its sub-details still run.
        if (print(d.row, Flow::Detail)) addSums();
        for (const SubDetail& sd : d.subDetails) runSubDetail(sd);
        any = true;
        previous = std::move(current);
        // The row's contents have just moved to previous, so both pointers must follow before
        // anything else is resolved.
        master_ = &previous;
        cache_ = &previous.variables;
        next(b);
    }
    if (any) {
        master_ = &previous;
        cache_ = &previous.variables;
        // The last row closes every open group; no later row is there to do it.
        for (size_t g = groups; g-- > 0;) print(d.groups[g].footer, Flow::Detail);
    }
    // The summary reads the last row's fields but asks its variables afresh.
    cache_ = nullptr;
    lastRow_ = std::move(previous);
    // Without rows there is no copy to read, and master fields in the summary are read live.
    master_ = any ? &lastRow_ : nullptr;
    inDetail_ = false;
    // The last column may be shorter than an earlier one: if the first reached 2000 and the second
    // ends at 600, the summary starts at 2000.
    y_ = std::max(y_, detailMaxY_);
    column_ = 0;
}

void Engine::run() {
    // Cleared so that the same output can be filled again by a further pass.
    out_.pages.clear();
    out_.fonts.clear();
    newPage();
    print(t_.titleBand, Flow::Full);
    // newPage leaves out the header on page 1, as the title comes first. If the title ran over to
    // another page, newPage has already dealt with the header there.
    if (pageNo_ == 1) printColumnHeader();
    // The columns on this page begin below the title and header, not at the top margin.
    detailTop_ = detailMaxY_ = y_;
    if (t_.detail) runDetail();
    print(t_.summary, Flow::Full);
}

// pagesCount is only what PAGESCOUNT prints; it is taken as given and not compared with the pages
// this pass makes.
void runPass(Report& report, const Template& t, PreparedPages& out, const QDateTime& started,
             int pagesCount) {
    Engine(report, t, out, started, pagesCount).run();
}

}  // namespace preport
