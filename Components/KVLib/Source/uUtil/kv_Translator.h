#pragma once
// The process-wide table of message texts in the interface language, by dotted key
// (unit.class.method.item). Logic code asks it with a Russian default written at the call site; the
// application shell fills it from the main window's translations after login and at each language change.

#include <QString>
#include <map>
#include <span>
#include <utility>
#include <vector>

class KVLibTranslator {
public:
    // The one table of the process, empty until the shell fills it.
    static KVLibTranslator& instance();

    // Stores the text under the key (an empty text too), replacing the text stored before.
    void set(const QString& key, const QString& text);
    // The stored text, also when it is empty; the default text when the key was never stored. Keys
    // compare exactly, letter case included.
    QString translate(const QString& key, const QString& defaultText) const;
    // How many keys are stored, so that a repeated registration can be seen to add none.
    std::size_t count() const { return texts_.size(); }
    // The interface language the texts are in (1 Russian, the default; 2 Ukrainian), set by the shell
    // with them: the library's messages kept outside this table (the message file's) follow it too.
    void setLanguage(int language) { language_ = language; }
    int language() const { return language_; }

    KVLibTranslator(const KVLibTranslator&) = delete;
    KVLibTranslator& operator=(const KVLibTranslator&) = delete;

private:
    KVLibTranslator() = default;

    std::map<QString, QString> texts_;
    int language_ = 1;
};

namespace kvtr {
// The translated text of a key, with the Russian default as the call site writes it (u"...").
QString tr(const char* key, const char16_t* defaultText);

// One key of a unit's table of texts, in the two interface languages.
struct Text {
    const char* key;
    const char16_t* ru;
    const char16_t* uk;
};
// The table's texts in the language (1 Russian, 2 Ukrainian) as {key, text}, for the shell to copy
// into the translator.
std::vector<std::pair<QString, QString>> textsIn(std::span<const Text> texts, int language);
// The translated text of the table's key (prefix + id), with the table's Russian text as the default; the
// id itself when the table has no such key, so a missing text shows where it is missing.
QString textOf(std::span<const Text> texts, const char* prefix, const char* id);

// A unit's table of texts with the prefix its keys share: texts("id") is the translated text of the key
// prefix + id, texts.in(language) the whole table for the shell to register. Built at compile time, so
// a table of one unit may be read while another unit's statics are still being made.
class Texts {
public:
    template <std::size_t N>
    constexpr Texts(const Text (&table)[N], const char* prefix = "") : table_(table), prefix_(prefix) {}

    QString operator()(const char* id) const { return textOf(table_, prefix_, id); }
    std::vector<std::pair<QString, QString>> in(int language) const { return textsIn(table_, language); }
    std::span<const Text> table() const { return table_; }
    const char* prefix() const { return prefix_; }

private:
    std::span<const Text> table_;
    const char* prefix_;
};
}  // namespace kvtr
