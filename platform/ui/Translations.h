#pragma once
// The translation component of a window: its messages under keys such as "IDS_0" and the captions of
// its controls, each in the two interface languages with "\n" escapes decoded. One process-wide active
// language (1 Russian, 2 Ukrainian) picks the texts, and changing it re-translates every live table.
// Dialogs get it through ui::Form; other windows (the main window) hold one of their own.

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <map>
#include <utility>
#include <vector>

class QObject;

namespace ui {

// The interface languages.
constexpr int kLanguageRussian = 1;
constexpr int kLanguageUkrainian = 2;

class Translations {
public:
    Translations();
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // The active language of every table (1 Russian, the default, or 2 Ukrainian; anything else is
    // taken as Russian). Setting it re-translates the captions of every live table.
    static int language();
    static void setLanguage(int language);

    // Qt's own texts (the standard buttons of the boxes, the edits' menus) in the language, from the
    // translations installed with Qt (qtbase_ru, qtbase_uk); the ones of another language go first.
    // False when the language's file is missing: Qt then speaks English.
    static bool installQtTranslations(int language);

    // "\n" (a backslash and an n) becomes a line break; nothing else changes.
    static QString decodeEscapes(const QString& text);

    // A message, replacing an earlier one of the same key.
    void addMessage(const QString& key, const QString& russian, const QString& ukrainian);
    // A table of messages: entries with a key and their Russian and Ukrainian texts (such as a unit's
    // kvtr::Text table), each added as addMessage does.
    template <class Table>
    void addMessages(const Table& table) {
        for (const auto& t : table) addMessage(QString::fromLatin1(t.key), textOf(t.ru), textOf(t.uk));
    }
    // The message in the active language; the Russian text when the other is empty; empty for a key
    // the table does not have.
    QString message(const QString& key) const;
    // Whether the table has the message at all.
    bool hasMessage(const QString& key) const { return messages_.count(key) != 0; }
    // A translated caption: the control's property takes the text of the active language, now and at
    // every change of language.
    void addCaption(QObject* control, const char* property, const QString& russian, const QString& ukrainian);
    // Puts the active language's captions on the controls.
    void applyLanguage();

    // A language of this table's own (1 or 2), which the process-wide switch leaves alone: windows
    // whose texts follow a setting of the office rather than the user's interface language. 0 follows
    // the active language again. Re-translates the captions.
    void setFixedLanguage(int language);
    int fixedLanguage() const { return fixed_; }
    // The language this table shows: its fixed one, else the active one.
    int shownLanguage() const;

private:
    static QString textOf(const char16_t* text) { return QString::fromUtf16(text); }
    static QString textOf(const char* text) { return QString::fromUtf8(text); }

    struct Caption {
        QPointer<QObject> control;
        QByteArray property;
        QString texts[2];
    };
    std::map<QString, std::pair<QString, QString>> messages_;
    std::vector<Caption> captions_;
    int fixed_ = 0;
};

}  // namespace ui
