/*
 * Moves values between the texts a user sees and the dataset that holds them: a field keeps no
 * value itself, and each read or write goes to dataset_ under index_. A typed text passes
 * setTypedText, which refuses unwanted blanks and reads numbers through the number rule, then
 * reaches the dataset through setText or setValue; displayText and text lead back out. convert and
 * readStored share typed(), which turns a failed conversion into a ConversionError built by
 * refusalOf. For lookups, lookupEntries lists what can be picked and setLookupKeys writes the keys
 * of a pick into the key fields.
 */
#include "platform/data/Field.h"

#include <cmath>
#include <limits>

#include "platform/core/Exception.h"
#include "platform/core/Formats.h"
#include "platform/data/Dataset.h"

namespace data {

using core::Variant;

namespace {

QString conversionText(const QString& text, const QString& label, ConversionError::Refusal refusal,
                       const QString& limits) {
    // Negative, Decimals and the "not a ..." refusals share the default wording; their limits are
    // not in the message, only in the exception's limits().
    switch (refusal) {
        case ConversionError::Refusal::Missing:
            return QStringLiteral("Field '%1' must have a value").arg(label);
        case ConversionError::Refusal::TooLong:
            // Counts code points as convert does, so a character stored as two UTF-16 units counts
            // once.
            return QStringLiteral("The text of field '%1' is too long: %2 characters, at most %3")
                .arg(label)
                .arg(text.toUcs4().size())
                .arg(limits);
        case ConversionError::Refusal::OutOfRange: {
            const QString message = QStringLiteral("'%1' is out of the range of field '%2'").arg(text, label);
            // The limits are appended after the first substitution, so a "%1" inside the user's
            // own text is not taken for a placeholder.
            return limits.isEmpty() ? message : message + QStringLiteral(" (%1)").arg(limits);
        }
        default:
            return QStringLiteral("'%1' is not a valid value for field '%2'").arg(text, label);
    }
}

// The range of a whole type.
template <class T>
QString limitsOf() {
    return QStringLiteral("%1 .. %2").arg(std::numeric_limits<T>::min()).arg(std::numeric_limits<T>::max());
}

// The decimals a number pattern shows ("0.00" two, ",0.####" four, "0" none); -1 without a pattern.
int patternDecimals(const QString& pattern) {
    if (pattern.isEmpty()) return -1;
    // Only the part before the first ";" counts: ",0.00;-,0.00" is read as ",0.00" and gives 2.
    // Counting stops at the first character that is neither "0" nor "#", so a unit written after
    // the digits adds nothing.
    const QString section = pattern.section(u';', 0, 0);
    const qsizetype point = section.indexOf(u'.');
    if (point < 0) return 0;
    int decimals = 0;
    for (qsizetype i = point + 1; i < section.size() && (section[i] == u'0' || section[i] == u'#'); ++i)
        ++decimals;
    return decimals;
}

}  // namespace

// The base class is built before the members, so the message is made from text and limits while
// they are still whole; only then are they moved into text_ and limits_. Name and label are
// copied, so the exception does not depend on the field living on.
ConversionError::ConversionError(const Field& field, QString text, Refusal refusal, QString limits,
                                 const QString& label)
    : core::Exception(conversionText(text, label.isEmpty() ? field.displayLabel() : label, refusal, limits)),
      text_(std::move(text)),
      fieldName_(field.fieldName()),
      label_(label.isEmpty() ? field.displayLabel() : label),
      refusal_(refusal),
      limits_(std::move(limits)) {}

Field::Field(Dataset* dataset, QString name, DataType type, int size, FieldKind kind)
    : dataset_(dataset), name_(std::move(name)), type_(type), size_(size), kind_(kind) {}

bool Field::isNumeric() const {
    switch (type_) {
        case DataType::SmallInt:
        case DataType::Integer:
        case DataType::LargeInt:
        case DataType::Float:
        case DataType::Currency:
            return true;
        default:
            return false;
    }
}

// A test set by setValidChars replaces the type's own test entirely. Each character is judged
// alone, without its position: "1-2" passes here character by character, and the text as a whole
// is judged by setTypedText.
bool Field::isValidChar(QChar c) const {
    if (validChars_) return validChars_(c);
    switch (type_) {
        case DataType::SmallInt:
        case DataType::Integer:
        case DataType::LargeInt:
            return c.isDigit() || c == u'+' || c == u'-';
        case DataType::Float:
        case DataType::Currency:
            return c.isDigit() || c == u'+' || c == u'-' || c == u'e' || c == u'E' ||
                   c == core::formats().decimalSeparator;
        default:
            return true;
    }
}

void Field::setLookup(Dataset* lookupDataset, const QString& keyFields, const QString& lookupKeyFields,
                      const QString& lookupResultField) {
    // The names are only kept here and are looked up when the lookup is used, so the fields they
    // name need not exist yet. The lookup dataset is not owned and must outlive its use by this
    // field.
    lookupDataset_ = lookupDataset;
    keyFields_ = keyFields;
    lookupKeyFields_ = lookupKeyFields;
    lookupResultField_ = lookupResultField;
}

Variant Field::value() const {
    // dataset_ is used unchecked, so a field made apart from a dataset must be attached before its
    // value is read or written.
    return dataset_->fieldValue(index_);
}

void Field::setValue(const Variant& value) {
    dataset_->setFieldValue(index_, value);
}

void Field::setStoredValue(const Variant& value) {
    dataset_->setStoredFieldValue(index_, value);
}

qint32 Field::asInteger() const {
    const Variant v = value();
    // Empty is answered before the conversion is tried, here and in the other typed reads;
    // whatever the conversion of a non-empty value raises goes on to the caller.
    return v.isEmpty() ? 0 : v.toInt();
}

qint64 Field::asLargeInt() const {
    const Variant v = value();
    return v.isEmpty() ? 0 : v.toInt64();
}

double Field::asFloat() const {
    const Variant v = value();
    return v.isEmpty() ? 0.0 : v.toDouble();
}

QString Field::asString() const {
    return value().toText();
}

core::DateTime Field::asDateTime() const {
    const Variant v = value();
    return v.isEmpty() ? core::DateTime() : v.toDateTime();
}

bool Field::asBoolean() const {
    const Variant v = value();
    return v.isEmpty() ? false : v.toBool();
}

QString Field::formatted(const QString& pattern) const {
    const Variant v = value();
    if (v.isEmpty()) return QString();
    // The pattern is chosen by the field's type, not by the value's. Without a pattern, numbers
    // and DateTime values fall through to toText below, while Date and Time have their own default
    // forms.
    if (isNumeric() && !pattern.isEmpty()) return core::formatFloat(pattern, v.toDouble());
    if (!pattern.isEmpty() &&
        (type_ == DataType::Date || type_ == DataType::DateTime || type_ == DataType::Time)) {
        return core::formatDateTime(pattern, v.toDateTime());
    }
    if (type_ == DataType::Date) return core::dateToStr(v.toDateTime());
    if (type_ == DataType::Time) return core::timeToStr(v.toDateTime());
    return v.toText();
}

QString Field::displayText() const {
    QString text;
    // The handler's answer is final: if it leaves the text empty, the result is empty and no
    // format is tried. A handler that calls displayText() or text() on the same field would call
    // itself again.
    if (onGetText_) {
        onGetText_(const_cast<Field&>(*this), text, true);
        return text;
    }
    return formatted(displayFormat_);
}

QString Field::text() const {
    QString text;
    if (onGetText_) {
        onGetText_(const_cast<Field&>(*this), text, false);
        return text;
    }
    // The display format is not a fallback here: a field with only a display format is edited as
    // its plain value text, without the grouping or units that format may add.
    return formatted(editFormat_.isEmpty() ? QString() : editFormat_);
}

NumberRule Field::storageRule() const {
    switch (type_) {
        // SmallInt is held to the 32-bit range like Integer; typed() and rangeWords() treat the
        // pair alike, so the three have to change together.
        case DataType::SmallInt:
        case DataType::Integer:
            return NumberRule::unsaid(0, std::numeric_limits<qint32>::min(),
                                      std::numeric_limits<qint32>::max());
        case DataType::LargeInt:
            // As a double the upper bound rounds to 9223372036854775808, which is why rangeWords
            // takes its words for this type from the integer limits.
            return NumberRule::unsaid(0, static_cast<double>(std::numeric_limits<qint64>::min()),
                                      static_cast<double>(std::numeric_limits<qint64>::max()));
        case DataType::Currency:
        case DataType::Float: {
            // The decimals the field shows while it is typed into, else those it displays.
            const int shown = patternDecimals(editFormat_.isEmpty() ? displayFormat_ : editFormat_);
            // A Currency without a pattern gets 4 decimals, one with the pattern "0" gets 0, and a
            // Float without a pattern passes on the -1.
            const int decimals = type_ == DataType::Currency && shown < 0 ? 4 : shown;
            return NumberRule::unsaid(decimals, -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::infinity());
        }
        default:
            return NumberRule();
    }
}

NumberRule Field::numberRule() const {
    return rule_ ? *rule_ : storageRule();
}

bool Field::refusesEmpty() const {
    // A field without a dataset is judged by the modify flag.
    return dataset_ && dataset_->savedAsNewRow() ? refusesEmptyOnInsert_ : refusesEmptyOnModify_;
}

bool Field::typedEmptyRefused() const {
    if (refusesEmpty()) return true;
    if (kind_ != FieldKind::Lookup || !dataset_) return false;
    // An emptied lookup clears the keys behind it.
    for (const Field* key : keyFieldList())
        if (key->refusesEmpty()) return true;
    return false;
}

// All checks come before the first write, so a refused text leaves the stored value as it was.
// Blanks are settled first, since they stand for no number and would otherwise be judged as one.
void Field::setTypedText(const QString& text) {
    // Blanks are no value to the user, whatever the field would keep of them.
    if (text.trimmed().isEmpty() && typedEmptyRefused())
        throw ConversionError(*this, text, ConversionError::Refusal::Missing);
    // A lookup goes this way even when its type is numeric, because its text names an entry to
    // pick and is not a number for the rule to judge.
    if (!isNumeric() || kind_ == FieldKind::Lookup || text.trimmed().isEmpty()) {
        setText(text);
        return;
    }
    using Verdict = NumberRule::Verdict;
    using Refusal = ConversionError::Refusal;
    const NumberRule rule = numberRule();
    const NumberRule::Reading r = rule.read(text);
    switch (r.verdict) {
        case Verdict::Taken:
            break;
        case Verdict::NotANumber:
            throw ConversionError(*this, text, Refusal::NotANumber);
        case Verdict::Negative:
            throw ConversionError(*this, text, Refusal::Negative, rangeWords());
        case Verdict::Decimals:
            throw ConversionError(*this, text, Refusal::Decimals, QString::number(rule.decimals()));
        case Verdict::OutOfRange:
            throw ConversionError(*this, text, Refusal::OutOfRange, rangeWords());
    }
    // The number as read, without the blanks between its digits: a handler of the field reads it in the
    // field's own way (hundredths), any other field takes the value.
    if (onSetText_) {
        // The handler gets text and not r.value, so the decimal separator stays: with "." as that
        // separator, " 1 234.50 " arrives as "1234.50".
        QString plain = text.trimmed();
        plain.remove(u' ').remove(QChar(0x00A0)).remove(core::formats().thousandSeparator);
        setText(plain);
    } else {
        setValue(Variant(r.value));
    }
}

void Field::setText(const QString& text) {
    if (onSetText_) {
        onSetText_(*this, text);
        return;
    }
    // String and Memo are handed the empty text itself, as it can be a value there; for the other
    // types it can only mean no value.
    setValue(text.isEmpty() && type_ != DataType::String && type_ != DataType::Memo ? Variant::null()
                                                                                    : Variant(text));
}

QString Field::rangeWords() const {
    if (rule_) return rule_->rangeWords();
    // The whole types name their range exactly, unless the field keeps them in units of its own (a
    // money field's hundredths); a real one overflows only far beyond any amount.
    if (storedPerTyped() == 1 && type_ == DataType::LargeInt) return limitsOf<qint64>();
    if (storedPerTyped() == 1 && (type_ == DataType::SmallInt || type_ == DataType::Integer))
        return limitsOf<qint32>();
    // Reached by real numbers and by fields that store several units per typed one. With 100 units
    // per typed one, a 32-bit limit of 2147483647 is only 21474836.47 as typed, so the raw type
    // limits would mislead; storageRule is virtual so that such a field can give its own range.
    return storageRule().rangeWords();
}

// Returns the exception for typed() to throw. It is called after a conversion has failed, so it
// only sorts out the reason and does not test whether the value would fit.
ConversionError Field::refusalOf(const Variant& v) const {
    using Refusal = ConversionError::Refusal;
    const QString text = v.toText();
    switch (type_) {
        case DataType::SmallInt:
        case DataType::Integer:
        case DataType::LargeInt:
        case DataType::Float:
        case DataType::Currency: {
            // A number the type cannot hold is told apart from a text that is no number at all.
            double number = 0;
            // Only whether the text parses matters, not the number: for an Integer field "abc" is
            // NotANumber, while "99999999999" parses and is OutOfRange. A value that is not a text
            // skips the parse and counts as out of range.
            if (v.type() == core::VarType::Text && !core::tryStrToFloat(text, number))
                return ConversionError(*this, text, Refusal::NotANumber);
            return ConversionError(*this, text, Refusal::OutOfRange, rangeWords());
        }
        case DataType::Date:
        case DataType::DateTime:
            return ConversionError(*this, text, Refusal::NotADate);
        case DataType::Time:
            return ConversionError(*this, text, Refusal::NotATime);
        default:
            return ConversionError(*this, text, Refusal::NotAValue);
    }
}

// The conversion shared by convert and readStored; it knows nothing of size or number rule, so a
// check added here would also apply to rows being read back.
Variant Field::typed(const Variant& v) const {
    if (v.isEmpty()) return Variant::null();
    try {
        switch (type_) {
            case DataType::SmallInt:
            case DataType::Integer:
                return Variant(v.toInt());
            case DataType::LargeInt:
                return Variant(v.toInt64());
            case DataType::Float:
                return Variant(v.toDouble());
            case DataType::Currency:
                return Variant(v.toCurrency());
            case DataType::Boolean:
                return Variant(v.toBool());
            case DataType::Date:
                // The time of day is dropped for a Date, while Time below keeps the whole
                // date-time value.
                return Variant(v.toDateTime().datePart());
            case DataType::Time:
            case DataType::DateTime:
                return Variant(v.toDateTime());
            case DataType::String:
            case DataType::Memo:
            case DataType::Blob:
                return Variant(v.toText());
            case DataType::Unknown:
                return v;
        }
    } catch (const core::Exception&) {
        // Replaces the general conversion failure by one that names the field and the reason;
        // ConversionError is itself a core::Exception, so handlers for the base type still catch
        // it.
        throw refusalOf(v);
    }
    return v;
}

Variant Field::convert(const Variant& v) const {
    Variant converted = typed(v);
    // A text is never cut to the field's size: what the user typed is kept or refused.
    if (type_ == DataType::String && size_ > 0 && !converted.isEmpty()) {
        const QString text = converted.toText();
        // A text never has more code points than UTF-16 units, so the cheap size() test lets short
        // texts through without a conversion. With size_ 3, three characters of two units each
        // give size() 6 but 3 code points, and fit. A size_ of 0 sets no limit, and Memo and Blob
        // have none.
        if (text.size() > size_ && text.toUcs4().size() > size_)
            throw ConversionError(*this, text, ConversionError::Refusal::TooLong, QString::number(size_));
    }
    return converted;
}

Variant Field::readStored(const Variant& v) const {
    return typed(v);
}

void Field::requireRule(const QString& caption) const {
    // Tests rule_ and not numberRule(), so a column with no rule of its own is not held to its
    // storage range here.
    if (!rule_ || !isNumeric() || kind_ == FieldKind::Lookup) return;
    const Variant v = value();
    if (v.isEmpty()) return;
    // In the units the user types: a money field keeps hundredths.
    const double number = v.toDouble() / storedPerTyped();
    // Both bounds are allowed values. A number that is not a number fails both comparisons and so
    // ends as OutOfRange.
    if (number >= rule_->lowest() && number <= rule_->highest()) return;
    // With a range of 0 to 100 and no negatives allowed, -1 is Negative and 101 OutOfRange; where
    // negatives are allowed, a value below the lowest is OutOfRange too.
    const auto refusal = number < 0 && !rule_->negativeAllowed() ? ConversionError::Refusal::Negative
                                                                 : ConversionError::Refusal::OutOfRange;
    throw ConversionError(*this, displayText(), refusal, rangeWords(), caption);
}

// ---- Lookup fields --------------------------------------------------------------------------------

namespace {

// "A; B;" gives "A" and "B". The order is kept, because key fields and lookup key fields are
// paired by position.
QStringList namesOf(const QString& list) {
    QStringList names;
    for (const QString& n : list.split(u';', Qt::SkipEmptyParts)) names << n.trimmed();
    return names;
}

}  // namespace

// The pointers belong to the dataset and are good only while it keeps those fields. dataset_ must
// be set, which typedEmptyRefused checks before it calls this.
std::vector<Field*> Field::keyFieldList() const {
    std::vector<Field*> keys;
    for (const QString& name : namesOf(keyFields_)) keys.push_back(&dataset_->fieldByName(name));
    return keys;
}

bool Field::isPickedLookup() const {
    if (kind_ != FieldKind::Lookup || !lookupDataset_ || !dataset_) return false;
    const QStringList names = namesOf(keyFields_);
    // Keys pair up by position, so lists of different length, such as "A;B" against "X", cannot be
    // picked from.
    if (names.isEmpty() || names.size() != namesOf(lookupKeyFields_).size()) return false;
    for (const QString& name : names) {
        // findField is used so that an unknown name answers false, where keyFieldList would raise.
        const Field* key = dataset_->findField(name);
        if (!key || key->kind() != FieldKind::Data || key->readOnly()) return false;
    }
    return true;
}

std::vector<Field::LookupEntry> Field::lookupEntries() const {
    std::vector<LookupEntry> entries;
    if (kind_ != FieldKind::Lookup || !lookupDataset_ || !lookupDataset_->active()) return entries;
    Dataset& list = *lookupDataset_;
    // Must come before the loop, which runs to recordCount() and would otherwise miss rows not
    // fetched yet.
    list.fetchAll();
    // The names are resolved once, ahead of the loop, so that each row is read by index alone.
    std::vector<int> keyIndexes;
    for (const QString& name : namesOf(lookupKeyFields_))
        keyIndexes.push_back(list.fieldByName(name).index());
    const int result = list.fieldByName(lookupResultField_).index();
    for (int row = 0; row < list.recordCount(); ++row) {
        const Variant shown = list.valueAt(row, result);
        // A row without a text (a kind without a name in this language) is nothing a user could pick.
        if (shown.isEmpty() || shown.toText().isEmpty()) continue;
        LookupEntry entry{shown.toText(), {}};
        // Keys follow the order of lookupKeyFields, so keys[i] belongs to the i-th name in
        // keyFields, as setLookupKeys expects. Rows with equal texts stay separate entries, told
        // apart by their keys.
        for (const int k : keyIndexes) entry.keys.push_back(list.valueAt(row, k));
        entries.push_back(std::move(entry));
    }
    return entries;
}

void Field::setLookupKeys(const std::vector<Variant>& keys) {
    const std::vector<Field*> fields = keyFieldList();
    // Checked before the first write, so a wrong count changes no key field.
    if (keys.size() != fields.size())
        throw core::Exception(QStringLiteral("Lookup field '%1' has %2 key fields, %3 keys given")
                                  .arg(displayLabel())
                                  .arg(fields.size())
                                  .arg(keys.size()));
    // Each key goes through its own setValue, in keyFields order, and this field's change handler
    // runs only once all keys are in place; if one is refused, the handler does not run.
    for (size_t i = 0; i < fields.size(); ++i) fields[i]->setValue(keys[i]);
    if (onChange_) {
        // Calling onChange_ directly would destroy the function while it runs if the handler
        // called setOnChange; the copy keeps it and what it captured alive until it returns.
        const ChangeHandler handler = onChange_;  // the handler may take itself off
        handler(*this);
    }
}

}  // namespace data
