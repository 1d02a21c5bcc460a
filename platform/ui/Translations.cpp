/*
 * Keeps the two-language texts of windows and switches them while the program runs. A table enters
 * a process-wide set in its constructor and leaves it in its destructor, and setLanguage walks
 * that set so that each table rewrites its captions. Messages are looked up at the moment of the
 * call, so a text already handed out keeps its old language. Qt's own texts are a separate switch,
 * which setLanguage does not make.
 */
#include "platform/ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QObject>
#include <QTranslator>
#include <QVariant>
#include <memory>
#include <set>

namespace ui {

namespace {

int& activeLanguage() {
    static int language = kLanguageRussian;
    return language;
}

// Raw addresses, not owned. The first constructor call creates the set before that table is
// finished, so the set outlives even a static table, whose destructor still needs it.
std::set<Translations*>& liveTables() {
    static std::set<Translations*> tables;
    return tables;
}

}  // namespace

Translations::Translations() {
    liveTables().insert(this);
}

Translations::~Translations() {
    liveTables().erase(this);
}

int Translations::language() {
    return activeLanguage();
}

void Translations::setLanguage(int language) {
    activeLanguage() = language == kLanguageUkrainian ? kLanguageUkrainian : kLanguageRussian;
    for (Translations* t : liveTables()) t->applyLanguage();
}

bool Translations::installQtTranslations(int language) {
    // Owned here for the life of the process; the application only refers to it.
    static std::unique_ptr<QTranslator> installed;
    // The old translator leaves before the new file is tried, so a failed load ends with neither
    // installed.
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    auto translator = std::make_unique<QTranslator>();
    const QString name =
        language == kLanguageUkrainian ? QStringLiteral("qtbase_uk") : QStringLiteral("qtbase_ru");
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

QString Translations::decodeEscapes(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash at the very end has no next character and is copied as it stands.
        if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'n') {
            out += u'\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void Translations::addMessage(const QString& key, const QString& russian, const QString& ukrainian) {
    messages_[key] = {decodeEscapes(russian), decodeEscapes(ukrainian)};
}

QString Translations::message(const QString& key) const {
    const auto it = messages_.find(key);
    if (it == messages_.end()) return QString();
    if (shownLanguage() == kLanguageUkrainian && !it->second.second.isEmpty()) return it->second.second;
    return it->second.first;
}

void Translations::addCaption(QObject* control, const char* property, const QString& russian,
                              const QString& ukrainian) {
    // Nothing is written to the control here; applyLanguage does that.
    captions_.push_back({control, QByteArray(property), {decodeEscapes(russian), decodeEscapes(ukrainian)}});
}

void Translations::applyLanguage() {
    const int slot = shownLanguage() == kLanguageUkrainian ? 1 : 0;
    for (const Caption& c : captions_) {
        // The QPointer turns null once its control is destroyed; the entry stays in the list and
        // is passed over.
        if (!c.control) continue;
        const QString& text = c.texts[slot].isEmpty() ? c.texts[0] : c.texts[slot];
        c.control->setProperty(c.property.constData(), text);
    }
}

void Translations::setFixedLanguage(int language) {
    fixed_ = language == 0 ? 0 : (language == kLanguageUkrainian ? kLanguageUkrainian : kLanguageRussian);
    applyLanguage();
}

int Translations::shownLanguage() const {
    return fixed_ != 0 ? fixed_ : activeLanguage();
}

}  // namespace ui
