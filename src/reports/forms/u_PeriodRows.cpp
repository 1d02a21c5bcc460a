/*
 * Builds, captions and fills the rows that period windows share, and turns a chosen month into a
 * begin and an end date. The functions keep no state: labels are found again by the object names
 * given in addLabelledRow, so the rows must exist before their captions are set. The order of the
 * month items carries the month number from fillPeriodItems to showChosenMonth.
 */
#include "u_PeriodRows.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include "platform/data/Dataset.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Form.h"
#include "platform/ui/LookupCombo.h"
#include "u_MonthNames.h"

namespace TolvReports {

void addLabelledRow(QGridLayout& grid, QWidget* owner, int row, const char* labelName, QWidget* control) {
    auto* label = new QLabel(owner);
    label->setObjectName(QString::fromLatin1(labelName));
    label->setBuddy(control);
    grid.addWidget(label, row, 0);
    grid.addWidget(control, row, 1);
}

void captionPeriodLabels(ui::Form& form, const char* month, const char* begin, const char* end,
                         const char* branch) {
    const auto caption = [&form](const char* name, const QString& ru, const QString& uk) {
        form.addCaption(form.findChild<QLabel*>(QString::fromLatin1(name)), "text", ru, uk);
    };
    caption(month, QStringLiteral("Месяц"), QStringLiteral("Місяць"));
    caption(begin, QStringLiteral("Начальная дата"), QStringLiteral("Початкова дата"));
    caption(end, QStringLiteral("Конечная дата"), QStringLiteral("Кінцева дата"));
    caption(branch, QStringLiteral("Филиал"), QStringLiteral("Філія"));
}

void fillPeriodItems(QComboBox& months, ui::LookupCombo& branches) {
    const int language = ui::Form::language();
    // January must be item 0, because showChosenMonth takes the index plus one as the month.
    for (int m = 1; m <= 12; ++m) months.addItem(monthName(m, language));
    branches.setSpecialRow(
        language == ui::kLanguageUkrainian ? QStringLiteral("<всі філії>") : QStringLiteral("<все филиалы>"),
        0);
}

void showChosenMonth(const QComboBox& months, ui::DateEdit& begin, ui::DateEdit& end, QDate fallback) {
    const int month = months.currentIndex() + 1;
    // With nothing chosen the index is -1, which gives month 0, and the dates stay as they are.
    if (month < 1) return;
    const QDate shown = begin.date().isZero() ? fallback : begin.date().date();
    const QDate first(shown.year(), month, 1);
    begin.setDate(core::DateTime::fromDate(first));
    // February with a begin date of 15.03.2024 gives 01.02.2024 and, 28 days later, 29.02.2024.
    end.setDate(core::DateTime::fromDate(first.addDays(first.daysInMonth() - 1)));
}

}  // namespace TolvReports
