#pragma once
// The words of a cash order as the program writes them, for the rows a test's cashier writes as his flows
// write them: the Russian words of the database's own automatic templates (db/seed) with the contract
// numbers of a summary day's order, and the ground, document and attachment of an order of a movement. Each
// is an SQL text to put among an insert's values; a date is the server's, counted back from its day.

#include <QString>
#include <utility>
#include <vector>

namespace tolvtest {

// The subject and ground of the database's own template of the code, in Russian.
struct TemplateWords {
    QString subject;
    QString ground;
};
inline TemplateWords templateWords(const QString& code) {
    const struct {
        const char* code;
        const char16_t* subject;
        const char16_t* ground;
    } words[] = {
        {"RECEIPT_DEPOSIT", u"Заемщики по договорам №", u"Возврат займа"},
        {"RECEIPT_PERCENT", u"Заемщики по договорам №", u"Оплата процентов за пользование займом"},
        {"RECEIPT_PENALTY", u"Заемщики по договорам №", u"Оплата пени"},
        {"RECEIPT_STORAGE", u"Заемщики по договорам №", u"Оплата хранения предметов залога"},
        {"RECEIPT_SALE", u"Покупатели залогов по договорам №", u"Реализация заложенного имущества"},
        {"EXPENSE_DEPOSIT", u"Заемщики по договорам №", u"Выдача займа"},
        {"RECEIPT_SERVICE", u"Клиенты по договорам №", u"Оплата дополнительных услуг"},
        {"EXPENSE_SERVICE", u"Клиенты по договорам №", u"Возврат по дополнительным услугам"},
    };
    for (const auto& w : words)
        if (code == QLatin1String(w.code))
            return {QString::fromUtf16(w.subject), QString::fromUtf16(w.ground)};
    return {};
}

// A text as an SQL literal.
inline QString sqlText(const QString& text) {
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// The values of OPERATION_SUBJECT, FOUNDATION and ADDITION of a summary day's order of the code listing the
// contract numbers ("1.26.8; 1.26.9", a services order's joined by ","): a services order's ground names its
// charges (in small letters); an interest, storage or penalty order's attachment lists the contracts closed
// that day (none here).
inline QString dayOrderWords(const QString& code, const QString& numbers,
                             const QString& charges = QString()) {
    const TemplateWords w = templateWords(code);
    const QString subject = sqlText(w.subject + u' ' + numbers);
    const bool services = code.endsWith(QLatin1String("_SERVICE"));
    const bool closedList = code == QLatin1String("RECEIPT_PERCENT") ||
                            code == QLatin1String("RECEIPT_STORAGE") ||
                            code == QLatin1String("RECEIPT_PENALTY");
    return subject + QStringLiteral(", ") +
           sqlText(services ? w.ground + QStringLiteral(": ") + charges.toLower() : w.ground) +
           QStringLiteral(", ") + (closedList ? QStringLiteral("null") : subject);
}

// The server's day counted back, as the program writes a date ("14.12.2026").
inline QString sqlDateText(int daysBack) {
    const QString day = QStringLiteral("(current_date - %1)").arg(daysBack);
    return QStringLiteral(
               "lpad(extract(day from %1), 2, '0') || '.' || lpad(extract(month from %1), 2, '0') || "
               "'.' || extract(year from %1)")
        .arg(day);
}

// A contract's words in an order's ground: "Договор № 1.26.4 от 14.12.2026 г.", the contract made daysBack
// before the server's day.
inline QString contractWords(const QString& number, int daysBack) {
    return sqlText(QStringLiteral("Договор № ") + number + QStringLiteral(" от ")) + QStringLiteral(" || ") +
           sqlDateText(daysBack) + QStringLiteral(" || ' г.'");
}

// The ground of an order of a movement: the template's words, ". " and the contract's words.
inline QString movementGround(const QString& code, const QString& number, int daysBack) {
    return sqlText(templateWords(code).ground + QStringLiteral(". ")) + QStringLiteral(" || ") +
           contractWords(number, daysBack);
}

// The ground of a repayment's receipt: each part paid in ("RECEIPT_PERCENT" and its amount in units, "100")
// with the currency, joined by "; ", then the contract's words.
inline QString repaymentGround(const std::vector<std::pair<QString, QString>>& parts, const QString& number,
                               int daysBack) {
    QString words;
    for (const auto& [code, units] : parts) {
        if (!words.isEmpty()) words += QStringLiteral("; ");
        words += templateWords(code).ground + u' ' + units + QStringLiteral("грн");
    }
    return sqlText(words + QStringLiteral(". ")) + QStringLiteral(" || ") + contractWords(number, daysBack);
}

// The document of a client who gave none, as an order of a movement writes it.
inline QString noPassport() {
    return QStringLiteral("'Паспорт   Выданный  '");
}

}  // namespace tolvtest
