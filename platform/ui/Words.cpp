/*
 * Builds the sentences shown to the user about a field's value, in Russian or Ukrainian. A refusal
 * goes from its kind to a key (keyOf), from the key to a text in the active language
 * (platformText) and from there through fillIn, which puts in the typed text, the caption and the
 * limits. conversionMessage runs this chain, while captionOf finds a caption that a caller may
 * pass to it. The texts sit in one table filled at first use, and a language switch reaches them
 * because each call looks the text up anew.
 */
#include "platform/ui/Words.h"

#include <QLabel>
#include <initializer_list>

#include "platform/data/Field.h"
#include "platform/ui/Translations.h"

namespace ui {

namespace {

// One row of kTexts. Translations::addMessages reads the members by these very names, so renaming
// one breaks the template; the key is read as Latin-1 and the char16_t texts as UTF-16.
struct Text {
    const char* key;
    const char16_t* ru;
    const char16_t* uk;
};

// %1 the text given, %2 the caption; the range, the length and the count follow as %3 and %4.
const Text kTexts[] = {
    {"NotANumber", u"Значение «%1» в поле «%2» не является числом", u"Значення «%1» у полі «%2» не є числом"},
    {"NotADate", u"Значение «%1» в поле «%2» не является датой", u"Значення «%1» у полі «%2» не є датою"},
    {"NotATime", u"Значение «%1» в поле «%2» не является временем", u"Значення «%1» у полі «%2» не є часом"},
    {"OutOfRange", u"Значение «%1» в поле «%2» вне допустимого диапазона",
     u"Значення «%1» у полі «%2» поза допустимим діапазоном"},
    {"NotAValue", u"Значение «%1» недопустимо для поля «%2»", u"Значення «%1» неприпустиме для поля «%2»"},
    {"Negative", u"Значение «%1» в поле «%2» не может быть отрицательным",
     u"Значення «%1» у полі «%2» не може бути від'ємним"},
    {"Decimals", u"Значение «%1» в поле «%2»: знаков после запятой больше %3",
     u"Значення «%1» у полі «%2»: знаків після коми більше %3"},
    {"NotWhole", u"Значение «%1» в поле «%2» не является целым числом",
     u"Значення «%1» у полі «%2» не є цілим числом"},
    {"Missing", u"Значение в поле «%2» не задано", u"Значення у полі «%2» не задано"},
    {"TooLong", u"Текст в поле «%2» длиннее допустимого: %3 знаков, а поле вмещает не больше %4",
     u"Текст у полі «%2» довший за допустимий: %3 знаків, а поле вміщує не більше %4"},
    // A number edit's keys.
    {"numberRange", u"Значение «%1» в поле «%2» вне допустимого диапазона (от %3 до %4), в поле осталось %5",
     u"Значення «%1» у полі «%2» поза допустимим діапазоном (від %3 до %4), у полі залишилось %5"},
    {"numberRangeNoCaption", u"Значение «%1» вне допустимого диапазона (от %3 до %4), в поле осталось %5",
     u"Значення «%1» поза допустимим діапазоном (від %3 до %4), у полі залишилось %5"},
    {"numberText", u"Значение «%1» в поле «%2» не является числом, в поле осталось %3",
     u"Значення «%1» у полі «%2» не є числом, у полі залишилось %3"},
    {"numberTextNoCaption", u"Значение «%1» не является числом, в поле осталось %3",
     u"Значення «%1» не є числом, у полі залишилось %3"},
    {"numberDecimals", u"Значение «%1» в поле «%2»: знаков после запятой больше %3, в поле осталось %4",
     u"Значення «%1» у полі «%2»: знаків після коми більше %3, у полі залишилось %4"},
    {"numberDecimalsNoCaption", u"Значение «%1»: знаков после запятой больше %3, в поле осталось %4",
     u"Значення «%1»: знаків після коми більше %3, у полі залишилось %4"},
    {"numberWhole", u"Значение «%1» в поле «%2» не является целым числом, в поле осталось %3",
     u"Значення «%1» у полі «%2» не є цілим числом, у полі залишилось %3"},
    {"numberWholeNoCaption", u"Значение «%1» не является целым числом, в поле осталось %3",
     u"Значення «%1» не є цілим числом, у полі залишилось %3"},
    {"numberOutside", u"Значение «%1» в поле «%2» вне допустимого диапазона (от %3 до %4)",
     u"Значення «%1» у полі «%2» поза допустимим діапазоном (від %3 до %4)"},
    {"numberOutsideNoCaption", u"Значение «%1» вне допустимого диапазона (от %3 до %4)",
     u"Значення «%1» поза допустимим діапазоном (від %3 до %4)"},
    {"numberNegativeNoCaption", u"Значение «%1» не может быть отрицательным",
     u"Значення «%1» не може бути від'ємним"},
    // A save that took a cell being typed and so changed the window's figures: the user sees them first.
    {"figuresChanged",
     u"Введённое в ячейку значение принято, и итоги окна изменились. Проверьте их и нажмите «%1» ещё раз.",
     u"Введене в комірку значення прийнято, і підсумки вікна змінилися. Перевірте їх і натисніть «%1» ще "
     u"раз."},
    // The grid's question before it deletes a row.
    {"deleteRow", u"Удалить запись?", u"Вилучити запис?"},
    // The fields of the prompt for a login's password.
    {"loginUser", u"Пользователь", u"Користувач"},
    {"loginPassword", u"Пароль", u"Пароль"},
};

const Translations& texts() {
    static Translations table;
    // The comma expression runs addMessages once, as the initialiser of a static, and gives the
    // variable a value to hold. Later calls only return the table.
    static const bool filled = (table.addMessages(kTexts), true);
    (void)filled;
    return table;
}

// Names the kTexts row for a kind of refusal. The strings must match the table's keys letter by
// letter, or platformText shows the bare key. The switch has no default, which lets a compiler
// warn of an enumerator left out; such a value ends as NotAValue.
const char* keyOf(data::ConversionError::Refusal refusal) {
    using Refusal = data::ConversionError::Refusal;
    switch (refusal) {
        case Refusal::NotANumber:
            return "NotANumber";
        case Refusal::NotADate:
            return "NotADate";
        case Refusal::NotATime:
            return "NotATime";
        case Refusal::OutOfRange:
            return "OutOfRange";
        case Refusal::Missing:
            return "Missing";
        case Refusal::TooLong:
            return "TooLong";
        case Refusal::Negative:
            return "Negative";
        case Refusal::Decimals:
            return "Decimals";
        case Refusal::NotAValue:
            break;
    }
    return "NotAValue";
}

}  // namespace

QString platformText(const char* key) {
    const QString text = texts().message(QString::fromLatin1(key));
    return text.isEmpty() ? QString::fromLatin1(key) : text;
}

QString fillIn(const QString& text, std::initializer_list<QString> values) {
    // One pass over the text: a value put in, a typed text above all, is never read for markers.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The digit after the current character, or -1 when there is no next character or it is
        // not a digit. Only one digit is read: %12 is marker 1 followed by a plain 2.
        const qsizetype n = i + 1 < text.size() ? text[i + 1].digitValue() : -1;
        // Markers count from 1 and values from 0. A marker with no value, such as %0 or a %3 with
        // two values, stays in the text. With the values "50%2" and "Курс", the text "«%1» в «%2»"
        // gives "«50%2» в «Курс»", the typed %2 untouched.
        if (text[i] == u'%' && n >= 1 && n <= static_cast<qsizetype>(values.size())) {
            out += values.begin()[n - 1];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString conversionMessage(const data::ConversionError& error, const QString& caption) {
    using Refusal = data::ConversionError::Refusal;
    const QString name = caption.isEmpty() ? error.label() : caption;
    const QString words = platformText(keyOf(error.refusal()));
    switch (error.refusal()) {
        case Refusal::TooLong:
            // The length counts code points, not UTF-16 units: a character stored as a surrogate
            // pair, such as an emoji, counts as one where size() would say two.
            return fillIn(
                words, {error.text(), name, QString::number(error.text().toUcs4().size()), error.limits()});
        case Refusal::OutOfRange:
            // This text has no marker for the limits, so they follow in brackets when the error
            // carries them: limits of "1-10" would add " (1-10)".
            return fillIn(words, {error.text(), name}) +
                   (error.limits().isEmpty() ? QString() : QStringLiteral(" (%1)").arg(error.limits()));
        case Refusal::Decimals:
            // A whole number keeps no decimals at all.
            return error.limits() == QLatin1String("0")
                       ? fillIn(platformText("NotWhole"), {error.text(), name})
                       : fillIn(words, {error.text(), name, error.limits()});
        default:
            return fillIn(words, {error.text(), name});
    }
}

QString captionOf(const QWidget* field) {
    if (!field) return QString();
    if (const QWidget* top = field->window()) {
        // Searches the whole window, since a label need not share the field's parent. The first
        // label whose buddy matches decides, even when its text turns out empty.
        for (const QLabel* label : top->findChildren<QLabel*>()) {
            const QWidget* buddy = label->buddy();
            if (buddy && (buddy == field || field->isAncestorOf(buddy))) {
                // Takes out the mnemonic mark, so "&Курс:" becomes "Курс:".
                QString text = label->text().remove(u'&').trimmed();
                // "Курс:" names the field «Курс».
                if (text.endsWith(u':')) text.chop(1);
                // The second trim is for a space before the colon: "Курс :" loses the colon and
                // then the space.
                return text.trimmed();
            }
        }
    }
    if (const QString own = field->property(kFieldCaption).toString(); !own.isEmpty()) return own;
    return field->toolTip();
}

}  // namespace ui
