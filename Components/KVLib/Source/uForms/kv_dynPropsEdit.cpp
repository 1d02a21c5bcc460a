/*
 * Turns a list of rows into Qt controls laid out in columns on a panel, and reads the values back
 * by row name. Rows are added first, then build() makes the controls, measures them and places
 * them, enlarging the window where they do not fit. The editor owns the rows and the panel owns
 * the controls, which a row sees through a QPointer. A row therefore answers with its constructor
 * value before build(), and again once its control is gone; in between it reads the control live.
 */
#include "kv_dynPropsEdit.h"

#include <limits>

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

#include "kv_Exception.h"
#include "platform/core/Exception.h"
#include "platform/ui/CurrencyEdit.h"

namespace utl::DynProps {

// ---- rows

ControlPrms::ControlPrms(QString name, QString caption, QString hint)
    : name_(std::move(name)), caption_(std::move(caption)), hint_(std::move(hint)) {}

ControlPrms::~ControlPrms() = default;

int ControlPrms::heightUnits() const {
    const int h = control_ ? control_->height() : 0;
    // Integer division drops the remainder: a labelled control 24 pixels high takes 24 / 20 + 1 =
    // 2 units, one 45 high takes 3. Without a control the height is 0 and the minimum of 1
    // applies, so the figure means something only after createControl().
    return std::max(1, h / DynPropsEdit::unitHeight) + (hasLabel() ? 1 : 0);
}

ControlPrmsFloat::ControlPrmsFloat(QString name, QString caption, int decimals, double value, QString hint)
    : ControlPrms(std::move(name), std::move(caption), std::move(hint)), decimals_(decimals), value_(value) {}

QString ControlPrmsFloat::displayFormat(int decimals) {
    const QString one = QStringLiteral(",0.") + QString(decimals, u'0');
    // The point stays even without decimals: 0 gives ",0.;-,0.".
    return one + QStringLiteral(";-") + one;
}

QWidget* ControlPrmsFloat::createControl(QWidget* panel) {
    auto* edit = new ui::CurrencyEdit(panel, decimals_);
    // No more than the columns keep: amounts and rates in 32-bit hundredths, counts as 32-bit numbers.
    const double most = decimals_ > 0 ? ui::CurrencyEdit::kMaxMoney : std::numeric_limits<qint32>::max();
    edit->setRange(-most, most);
    // The rule reaches the edit only here, so setRule() has to be called before build().
    if (rule_) edit->setRule(*rule_);
    edit->setDisplayFormat(displayFormat(decimals_));
    edit->setValue(value_);
    return edit;
}

core::Variant ControlPrmsFloat::getValue() const {
    const auto* edit = qobject_cast<const ui::CurrencyEdit*>(control());
    return edit ? edit->value() : value_;
}

ControlPrmsInt::ControlPrmsInt(QString name, QString caption, int value, QString hint)
    : ControlPrmsFloat(std::move(name), std::move(caption), 0, value, std::move(hint)) {}

ControlPrmsCheckBox::ControlPrmsCheckBox(QString name, QString caption, bool checked, QString hint)
    : ControlPrms(std::move(name), std::move(caption), std::move(hint)), checked_(checked) {}

QWidget* ControlPrmsCheckBox::createControl(QWidget* panel) {
    auto* box = new QCheckBox(caption(), panel);
    box->setChecked(checked_);
    // The caption's width on the window's font and room for the box; never narrower than the style
    // needs, so the caption is not cut.
    const int width = panel->window()->fontMetrics().horizontalAdvance(caption()) + 20;
    box->resize(std::max(width, box->sizeHint().width()), box->sizeHint().height());
    return box;
}

core::Variant ControlPrmsCheckBox::getValue() const {
    const auto* box = qobject_cast<const QCheckBox*>(control());
    return box ? box->isChecked() : checked_;
}

ControlPrmsComboBox::ControlPrmsComboBox(QString name, QString caption, const QString& items, int selected,
                                         QString hint)
    : ControlPrms(std::move(name), std::move(caption), std::move(hint)),
      items_(items.split(u'|')),
      selected_(selected) {
    // Only one trailing empty item goes: "A|B|" gives A and B, "A||B" keeps its empty middle item.
    // An empty text splits into a single empty string, so it ends as an empty list.
    if (!items_.isEmpty() && items_.last().isEmpty()) items_.removeLast();
}

QWidget* ControlPrmsComboBox::createControl(QWidget* panel) {
    auto* combo = new QComboBox(panel);
    combo->setEditable(false);
    combo->addItems(items_);
    // Qt selects the first item by itself when items are added to an empty combo box, so an index
    // out of range has to be turned into -1 explicitly to show no choice.
    combo->setCurrentIndex(selected_ >= 0 && selected_ < combo->count() ? selected_ : -1);
    return combo;
}

core::Variant ControlPrmsComboBox::getValue() const {
    const auto* combo = qobject_cast<const QComboBox*>(control());
    return combo ? combo->currentIndex() : selected_;
}

// ---- the editor

bool DynPropsEdit::fillsParent(const QWidget* panel) {
    const QWidget* parent = panel ? panel->parentWidget() : nullptr;
    const QLayout* layout = parent ? parent->layout() : nullptr;
    // A spacer or a nested layout as the only item has no widget, so it does not count as the
    // panel.
    return layout && layout->count() == 1 && layout->itemAt(0)->widget() == panel;
}

DynPropsEdit::DynPropsEdit(QWidget* panel, int unitsPerColumn)
    : panel_(panel), unitsPerColumn_(unitsPerColumn) {
    if (!fillsParent(panel)) {
        throw core::Exception(
            QStringLiteral("Align родительской панели для динамического редактирования свойств должен быть "
                           "alClient"));
    }
}

// The standard leaves open in which order a vector destroys its elements, so the rows are popped
// one at a time.
DynPropsEdit::~DynPropsEdit() {
    while (!rows_.empty()) rows_.pop_back();
}

ControlPrms& DynPropsEdit::add(std::unique_ptr<ControlPrms> row) {
    row->owner_ = this;
    rows_.push_back(std::move(row));
    // The reference outlives later additions: the vector moves its pointers when it grows, not the
    // rows.
    return *rows_.back();
}

namespace {

// Lays the window out now, from the window down to the panel, so the panel has the size the window
// gives it before it is shown: a hidden window gets no resize events, so its layouts have to be told.
void settle(QWidget* panel) {
    std::vector<QWidget*> chain;
    for (QWidget* w = panel->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        chain.push_back(w);
    // Outermost first, because a layout hands out the size its own widget has at that moment. The
    // invalidate() is needed since activate() does nothing on a layout that counts as up to date.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (QLayout* layout = (*it)->layout()) {
            layout->invalidate();
            layout->activate();
        }
    }
}

}  // namespace

// Height and width are judged separately, and a growth that would reach the screen's available
// size is dropped whole, not cut down. With 1040 pixels available and a window 1000 high, 30 more
// are granted and 40 are not.
void DynPropsEdit::growWindow(int dw, int dh) {
    QWidget* window = panel_->window();
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() : QSize(INT_MAX, INT_MAX);
    if (dh > 0 && window->height() + dh < room.height()) {
        const int height = panel_->height() + dh;
        window->resize(window->width(), window->height() + dh);
        // The raised minimum makes the layouts give the gain to the panel, not to other widgets in
        // the window.
        panel_->setMinimumHeight(height);
        settle(panel_);
    }
    if (dw > 0 && window->width() + dw < room.width()) {
        const int width = panel_->width() + dw;
        window->resize(window->width() + dw, window->height());
        panel_->setMinimumWidth(width);
        settle(panel_);
    }
}

void DynPropsEdit::build() {
    // The growth below is reckoned from the panel's size, which must be the real one by then.
    settle(panel_);
    int widest = 0;
    for (const auto& row : rows_) {
        QWidget* control = row->createControl(panel_);
        // A check box keeps the size createControl() worked out from its caption.
        if (control->size() != control->sizeHint() && qobject_cast<QCheckBox*>(control) == nullptr)
            control->resize(control->sizeHint());
        control->setObjectName(row->name());
        if (!row->hint().isEmpty()) control->setToolTip(row->hint());
        row->control_ = control;
        widest = std::max(widest, control->width());
    }
    // One width for all, check boxes included, so that a single column step fits. With a widest
    // control of 121 the step is 131 and the columns start at 10, 141 and 272.
    for (const auto& row : rows_) row->control()->resize(widest, row->control()->height());
    columnWidth_ = margin + widest;

    for (const auto& row : rows_) {
        QWidget* control = row->control();
        QLabel* label = nullptr;
        if (row->hasLabel()) {
            label = new QLabel(row->caption(), panel_);
            label->setObjectName(QStringLiteral("label_") + row->name());
            // The row's words name it as its label reads.
            label->setBuddy(control);
            label->adjustSize();
        }
        const int units = row->heightUnits();
        // Counted before the test, so a row is never split between columns. With 5 units per
        // column and rows of 2, the first two start at 10 and 50; the third would make 6, so it
        // opens the next column at 10 with 2 units used.
        usedUnits_ += units;
        bool newColumn = false;
        int top;
        if (usedUnits_ > unitsPerColumn_) {
            ++currentColumn_;
            usedUnits_ = units;
            top = margin;
            newColumn = true;
        } else {
            top = margin + unitHeight * (usedUnits_ - units);
        }
        const int left = currentColumn_ * columnWidth_ + margin;
        if (label) {
            label->move(left, top);
            control->move(left, top + label->height() + 3);
        } else {
            control->move(left, top);
        }
        const int bottom = control->y() + (newColumn ? margin : units * unitHeight);
        // The step already contains one margin, so left plus step leaves a margin to the right of
        // the control: 10 + 131 = 141 for a control ending at 131.
        growWindow(std::max(0, left + columnWidth_ - panel_->width()),
                   std::max(0, bottom - panel_->height()));
    }
}

ControlPrms& DynPropsEdit::findControlPrms(const QString& name) const {
    for (const auto& row : rows_) {
        if (row->name() == name) return *row;
    }
    // An unknown name is an error for the caller to fix, not a reason for a default value.
    throw core::Exception(QStringLiteral("Параметр не найден. Имя: '") + name + u'\'' +
                          utl::placeTrailer(QStringLiteral("DynPropsEdit::findControlPrms"),
                                            QStringLiteral("kv_dynPropsEdit"), 361));
}

core::Variant DynPropsEdit::getValue(const QString& name) const {
    return findControlPrms(name).getValue();
}

double DynPropsEdit::getFloat(const QString& name) const {
    return getValue(name).toDouble();
}

// So 2.5 gives 2 and 3.5 gives 4. The number has to fit an int, as the cast does not check it.
int DynPropsEdit::getInt(const QString& name) const {
    // nearbyint in the default rounding mode: halves go to the even neighbour.
    return static_cast<int>(std::nearbyint(getFloat(name)));
}

bool DynPropsEdit::getBool(const QString& name) const {
    return getValue(name).toBool();
}

}  // namespace utl::DynProps
