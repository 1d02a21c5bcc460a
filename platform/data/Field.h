#pragma once
// One column of a dataset: its name, type, kind and flags, typed access to its value in the current
// row, its texts for display and editing, and the handlers forms attach to it.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/core/Variant.h"
#include "platform/data/NumberRule.h"

namespace data {

class Dataset;
class Field;

enum class DataType {
    Unknown,
    String,
    SmallInt,
    Integer,
    LargeInt,
    Float,
    Currency,
    Boolean,
    Date,
    Time,
    DateTime,
    Memo,
    Blob
};
// Data fields hold stored values; calculated ones are computed per row by the dataset's
// calculate-fields handler; lookup ones show a field of another dataset found by key.
enum class FieldKind { Data, Calculated, Lookup };

// A text or value a field cannot take: not of its type, beyond its range or size, or none where the field
// needs one. It carries what was given, the field and why, so that the layer that shows it words it in
// the interface language with the caption the user sees. The message is the platform's own, for logs
// and tests. Nothing is stored when it is raised.
class ConversionError : public core::Exception {
public:
    enum class Refusal {
        NotANumber,
        NotADate,
        NotATime,
        OutOfRange,  // read as a number, but the field cannot hold it
        Negative,    // a typed number below zero where the column holds nothing below zero
        Decimals,    // a typed number with more decimals than the column keeps
        NotAValue,   // any other type
        Missing,     // no value: an empty text a field cannot store as none, a required field left empty
        TooLong,     // a text longer than the field
    };
    // limits: the range the field holds ("-2147483648 .. 2147483647"), when the refusal is OutOfRange
    // or Negative and the range is known; the most characters the field holds when the refusal is
    // TooLong; the decimals it keeps when it is Decimals; empty otherwise. label: the caption the user
    // reads for the field, its display label when empty.
    ConversionError(const Field& field, QString text, Refusal refusal, QString limits = QString(),
                    const QString& label = QString());

    const QString& text() const { return text_; }
    const QString& fieldName() const { return fieldName_; }
    // The field's display label when it refused.
    const QString& label() const { return label_; }
    Refusal refusal() const { return refusal_; }
    const QString& limits() const { return limits_; }

private:
    QString text_;
    QString fieldName_;
    QString label_;
    Refusal refusal_;
    QString limits_;
};

class Field {
public:
    using ChangeHandler = std::function<void(Field&)>;
    // Gives the text of the value: for display (displayText true) or for editing.
    using GetTextHandler = std::function<void(Field&, QString& text, bool displayText)>;
    using SetTextHandler = std::function<void(Field&, const QString& text)>;
    using CharTest = std::function<bool(QChar)>;

    Field(Dataset* dataset, QString name, DataType type, int size = 0, FieldKind kind = FieldKind::Data);
    // A field made apart from any dataset, named and attached by Dataset::adoptField.
    Field(DataType type, int size = 0, FieldKind kind = FieldKind::Data)
        : Field(nullptr, QString(), type, size, kind) {}
    virtual ~Field() = default;

    Dataset* dataset() const { return dataset_; }
    const QString& fieldName() const { return name_; }
    DataType dataType() const { return type_; }
    int size() const { return size_; }
    FieldKind kind() const { return kind_; }
    bool isNumeric() const;
    // Position among the dataset's fields.
    int index() const { return index_; }

    const QString& displayLabel() const { return label_.isEmpty() ? name_ : label_; }
    void setDisplayLabel(const QString& label) { label_ = label; }
    bool visible() const { return visible_; }
    void setVisible(bool on) { visible_ = on; }
    bool required() const { return required_; }
    void setRequired(bool on) { required_ = on; }
    // The column the field is saved into holds no empty value (NOT NULL, as the database's catalogue says;
    // a dataset that saves rows marks it): a text typed that stands for no value is refused as it is typed
    // (setTypedText), and a row is not posted without a value in the field, each as ConversionError
    // Missing naming the field, so the user reads why in the window's words and nothing is stored. A new
    // row is held to what its insert stores, a stored row being changed to what its modify stores (an
    // insert may give an empty key its value, which a modify only writes back).
    bool refusesEmpty() const;
    void setRefusesEmpty(bool on) { setRefusesEmpty(on, on); }
    void setRefusesEmpty(bool onInsert, bool onModify) {
        refusesEmptyOnInsert_ = onInsert;
        refusesEmptyOnModify_ = onModify;
    }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    int displayWidth() const { return displayWidth_; }
    void setDisplayWidth(int width) { displayWidth_ = width; }
    // Number patterns of the "0.00" / ",0.00;-,0.00" kind; empty: the plain value text.
    const QString& displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString& format) { displayFormat_ = format; }
    const QString& editFormat() const { return editFormat_; }
    void setEditFormat(const QString& format) { editFormat_ = format; }

    // Handlers. The change handler may be taken off (set empty) and put back by its owner.
    const ChangeHandler& onChange() const { return onChange_; }
    void setOnChange(ChangeHandler handler) { onChange_ = std::move(handler); }
    void setOnGetText(GetTextHandler handler) { onGetText_ = std::move(handler); }
    void setOnSetText(SetTextHandler handler) { onSetText_ = std::move(handler); }
    void setValidChars(CharTest test) { validChars_ = std::move(test); }
    virtual bool isValidChar(QChar c) const;

    // Lookup definition: the value is lookupResultField of the row of lookupDataset whose
    // lookupKeyFields equal this dataset's keyFields (";"-separated lists).
    void setLookup(Dataset* lookupDataset, const QString& keyFields, const QString& lookupKeyFields,
                   const QString& lookupResultField);
    Dataset* lookupDataset() const { return lookupDataset_; }
    const QString& keyFields() const { return keyFields_; }
    const QString& lookupKeyFields() const { return lookupKeyFields_; }
    const QString& lookupResultField() const { return lookupResultField_; }
    // One row of a lookup field's list as the user picks it: the text the field shows for it and the
    // values its key fields take, in keyFields order.
    struct LookupEntry {
        QString text;
        std::vector<core::Variant> keys;
    };
    // The rows of the lookup dataset that show a text, in its order (every row read); empty for a field
    // that is no lookup.
    std::vector<LookupEntry> lookupEntries() const;
    // This dataset's fields named by keyFields; raises core::Exception for a name it lacks.
    std::vector<Field*> keyFieldList() const;
    // Whether a user may pick the field's value: a lookup over a dataset, whose key fields are data
    // fields that take a value.
    bool isPickedLookup() const;
    // Gives the key fields the keys of a picked entry (through their own values and handlers), then runs
    // this field's change handler.
    void setLookupKeys(const std::vector<core::Variant>& keys);

    // What the number column may hold (its sign, range and decimals), in the units the user types: the
    // rule said for the column, else the range and decimals its storage holds, unsaid. A typed text is
    // read through it (setTypedText); a row is held to it as it is stored (requireRule), never as it is
    // read or put into a list: a row an earlier build stored loads as it is, to be shown and mended.
    NumberRule numberRule() const;
    void setNumberRule(const NumberRule& rule) { rule_ = rule; }
    // Judges the value the field holds in the current row (the edit buffer while editing) by the range said
    // for its column, for a save that stores the row: a value below zero where the column holds nothing
    // below zero raises ConversionError Negative, one past the range OutOfRange, naming the value as the
    // field shows it and the field by the caption (its display label when empty). The decimals are the
    // typing's matter; nothing said or no value, nothing is judged.
    void requireRule(const QString& caption = QString()) const;

    // The value in the current row (the edit buffer while editing); null when there is no row.
    core::Variant value() const;
    // Stores a value in the current row; the dataset must be editing (or computing fields). A lookup
    // field's value is its text: its key fields take the keys of the first entry showing that text, and
    // a text no entry shows is refused; an empty one clears them.
    void setValue(const core::Variant& value);
    void clear() { setValue(core::Variant::null()); }
    // Puts a value as it was stored (a row copied from the database into a list): converted to the
    // field's type as it is read back (readStored), its handlers run as setValue runs them.
    void setStoredValue(const core::Variant& value);
    bool isNull() const { return value().isEmpty(); }
    // Typed reads: a null value reads as 0, "", false or the zero date.
    qint32 asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    QString asString() const;
    core::DateTime asDateTime() const;
    bool asBoolean() const;

    // Texts through the get-text handler, else the display or edit format, else the value's text.
    QString displayText() const;
    QString text() const;
    // Through the set-text handler, else converted to the field's type (an empty text stores null).
    void setText(const QString& text);
    // A text the user typed, as an editor stores it: a number field reads it through its rule first and
    // refuses, naming the text, a number its column cannot hold (ConversionError: a sign, decimals, a
    // range, letters); a text of blanks or nothing is refused (Missing) where the field, or a lookup's key
    // field behind it, refuses an empty value; then as setText.
    void setTypedText(const QString& text);

    // Converts a value to this field's type; raises ConversionError for a value that is not of the type
    // or does not fit it, a text longer than the field among them.
    core::Variant convert(const core::Variant& value) const;
    // A value read back from the database, in this field's type as it is stored: only one the type
    // cannot hold at all is refused, never one by its column's rule or its length.
    core::Variant readStored(const core::Variant& value) const;

protected:
    // The stored units one typed unit makes (a money field keeps hundredths).
    virtual double storedPerTyped() const { return 1; }
    // The rule of a field whose column said none: the storage's range and decimals.
    virtual NumberRule storageRule() const;

private:
    friend class Dataset;
    QString formatted(const QString& pattern) const;
    ConversionError refusalOf(const core::Variant& value) const;
    // Whether a text typed that stands for no value is refused (refusesEmpty, or a lookup's key field's).
    bool typedEmptyRefused() const;
    // The value in the field's type, a text as it is.
    core::Variant typed(const core::Variant& value) const;
    // The range the field holds, in words ("0 .. 2147483647"): the said rule's, else a whole type's;
    // empty for other fields.
    QString rangeWords() const;

    Dataset* dataset_;
    QString name_;
    DataType type_;
    int size_;
    FieldKind kind_;
    int index_ = -1;
    QString label_;
    bool visible_ = true;
    bool required_ = false;
    bool refusesEmptyOnInsert_ = false;
    bool refusesEmptyOnModify_ = false;
    bool readOnly_ = false;
    int displayWidth_ = 0;
    QString displayFormat_;
    QString editFormat_;
    ChangeHandler onChange_;
    GetTextHandler onGetText_;
    SetTextHandler onSetText_;
    CharTest validChars_;
    Dataset* lookupDataset_ = nullptr;
    QString keyFields_;
    QString lookupKeyFields_;
    QString lookupResultField_;
    std::optional<NumberRule> rule_;
};

}  // namespace data
