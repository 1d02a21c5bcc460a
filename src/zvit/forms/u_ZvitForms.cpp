/*
 * Gives the report windows their shared helpers: rounding typed amounts to stored integers,
 * finding the language of the texts and the owner window, and making the cells of a statement row.
 * An amount edit comes from amountEdit and is then given its readable name by nameAmount.
 */
#include "u_ZvitForms.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <cmath>

#include "kv_settingsFile.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/Translations.h"
#include "platform/ui/Words.h"
#include "u_ZvitLines.h"

namespace TolvZvit {

// Rounding matters here: a plain cast would store 1.15 as 114, not 115.
qint64 storedHundredths(double amount) {
    return storedCount(amount * 100.0);
}

// So 2.5 gives 2 and 3.5 gives 4.
qint64 storedCount(double value) {
    // The default rounding mode rounds halves to even.
    return static_cast<qint64>(std::nearbyint(value));
}

// Without the setting the texts are Russian.
int reportLanguage() {
    return utl::SettingsFile::readInt(QStringLiteral("LANG_MASTER"), QStringLiteral("country_index"), 1);
}

QWidget* mainWindowOwner() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w)) return w;
    return nullptr;
}

QLineEdit* captionCell(QWidget* parent, const QString& name) {
    auto* cell = new QLineEdit(parent);
    cell->setObjectName(name);
    cell->setReadOnly(true);
    cell->setFocusPolicy(Qt::NoFocus);
    // A caption longer than its cell shows its beginning, not its end.
    QObject::connect(cell, &QLineEdit::textChanged, cell, [cell] { cell->setCursorPosition(0); });
    return cell;
}

ui::CurrencyEdit* amountEdit(QWidget* parent, const QString& name, int decimals, const QString& pattern,
                             bool readOnly) {
    auto* edit = new ui::CurrencyEdit(parent, decimals);
    edit->setObjectName(name);
    edit->setDisplayFormat(pattern);
    edit->setAlignment(Qt::AlignRight);
    edit->setFixedWidth(110);
    if (readOnly) {
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
    }
    return edit;
}

void nameAmount(ui::Translations& texts, ui::CurrencyEdit* edit, const ZvitLine& line,
                const QString& columnRu, const QString& columnUk) {
    // Both parts are trimmed so that stray spaces in a caption do not widen the gap around the
    // dash.
    const auto name = [&line](int language, const QString& column) {
        return line.caption(language).trimmed() + QStringLiteral(" — ") + column.trimmed();
    };
    texts.addCaption(edit, ui::kFieldCaption, name(1, columnRu), name(2, columnUk));
}

}  // namespace TolvZvit
