#pragma once
// The looks the forms give their controls to tell the user something: read-only fields on the
// inactive background, text in blue (a value taken from elsewhere, a soft warning) or red (a warning),
// and hints of several lines, whose first line names the field and whose next lines add a figure.

#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

// Read-only where the control has a read-only state (line, number, text and date edits), disabled
// where it has none (combos, check boxes, buttons); read-only fields take the inactive background,
// editable ones the window background.
void setReadOnlyLook(QWidget* control, bool readOnly);
// Whether the control shows the read-only background.
bool hasReadOnlyLook(const QWidget* control);

enum class TextLook { Normal, Blue, Red };
// The colour of the control's text: Normal is the window text colour of the application's palette.
void setTextLook(QWidget* control, TextLook look);
TextLook textLook(const QWidget* control);

// A refusal a field of typed keys tells: its words, whether it stands (no key taken since), and the field's
// look meanwhile: the words beside it (with a beep), its text red until the refusal ends, which gives the
// text back the colour it had.
class FieldRefusal {
public:
    const QString& words() const { return words_; }
    bool standing() const { return standing_; }
    void forgetWords() { words_.clear(); }
    void raise(QWidget* field, const QString& words, bool beep);
    void end(QWidget* field);
    // Raises the standing refusal's words (core::Exception) with the focus on the field.
    void require(QWidget* field) const;

private:
    QString words_;
    bool standing_ = false;
    bool marked_ = false;
    TextLook before_ = TextLook::Normal;
};

// The hint as lines (a "\r\n" or "\r" of a text given by the system is a line break too).
QStringList hintLines(const QWidget* control);
void setHintLines(QWidget* control, const QStringList& lines);
// Keeps the hint's first line and makes the text its second line (the lines after it go).
void setHintSecondLine(QWidget* control, const QString& text);

}  // namespace ui
