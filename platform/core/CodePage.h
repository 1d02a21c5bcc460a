#pragma once
// The two single-byte code pages of the office's files and devices: Windows-1251 (the "ANSI" page) and
// 866 (the "OEM" or DOS page). Conversion goes character by character through fixed tables, never
// through the process locale, so every character the target page lacks becomes "?" (one byte per
// UTF-16 unit, so a character outside the basic plane gives "??" and lengths stay those of the text).

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace core {

// cp866. The page lacks the Ukrainian І, і, Ґ and ґ: they are written as the Latin I and i and the
// Russian Г and г first.
QByteArray toOem(const QString& text);
// The same bytes into out, which holds text.size() of them: for a writer filling a buffer of its own.
void toOem(QStringView text, char* out);
QString fromOem(const QByteArray& bytes);

// cp1251.
QByteArray toAnsi(const QString& text);
void toAnsi(QStringView text, char* out);
QString fromAnsi(const QByteArray& bytes);

}  // namespace core
