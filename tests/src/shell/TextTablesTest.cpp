// The units' tables of texts read from the source as a reader would: every key the code asks a table for
// by name ("texts("IDS_0")", "actTable("field.NUM")") is in the table the name stands for, with a Russian
// and a Ukrainian text. A table answers a key it lacks with the key itself, which nothing else would show.
// And no key is given twice where texts meet: in one table, among the tables one window adds to its set,
// or between the main window's own tables and the units' tables it takes for the translator.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <map>
#include <set>
#include <vector>

#include "f_MainTextKeys.h"
#include "platform/ui/Translations.h"

namespace {

const QString kStrings = QStringLiteral(R"re((?:u?"(?:[^"\\]|\\.)*"\s*)+)re");

QString read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

// The C string pieces of a run of literals, joined.
QString joined(const QString& literals) {
    static const QRegularExpression piece(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    QString out;
    for (auto it = piece.globalMatch(literals); it.hasNext();) out += it.next().captured(1);
    return out;
}

struct Table {
    QString file;       // the unit that makes the table object
    QString qualified;  // its name as defined: "actTable", "Sale::texts"
    QString prefix;
    std::map<QString, std::pair<QString, QString>> texts;  // key -> Russian, Ukrainian
};

// The entries of the array `name` in the file's text.
std::map<QString, std::pair<QString, QString>> entries(const QString& text, const QString& name) {
    std::map<QString, std::pair<QString, QString>> out;
    const qsizetype begin =
        text.indexOf(QStringLiteral("const kvtr::Text ") + name + QStringLiteral("[] = {"));
    if (begin < 0) return out;
    const qsizetype end = text.indexOf(QStringLiteral("\n};"), begin);
    const QRegularExpression entry(QStringLiteral(R"re(\{\s*"([^"]+)",\s*()re") + kStrings +
                                   QStringLiteral(R"re(),\s*()re") + kStrings + QStringLiteral(R"re()\})re"));
    for (auto it = entry.globalMatch(text.mid(begin, end - begin)); it.hasNext();) {
        const auto m = it.next();
        out[m.captured(1)] = {joined(m.captured(2)), joined(m.captured(3))};
    }
    return out;
}

std::vector<QString> sources() {
    std::vector<QString> out;
    for (const char* folder : {"src", "Components", "common"}) {
        QDirIterator it(QStringLiteral(TOLV_SOURCE_DIR "/") + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) out.push_back(it.next());
    }
    return out;
}

QString stem(const QString& path) {
    return QFileInfo(path).completeBaseName();
}

// The table a call names: the one of that name when there is one; for a name several units use
// ("texts"), the one its class qualifies, else the one of the calling unit (or of the unit its name
// continues, u_ContractEditorSave for u_ContractEditor), else the one defined under the bare name.
const Table* tableOf(const std::vector<Table>& tables, const QString& qualifier, const QString& name,
                     const QString& file) {
    std::vector<const Table*> named;
    for (const Table& t : tables)
        if (t.qualified == name || t.qualified.endsWith(QStringLiteral("::") + name)) named.push_back(&t);
    if (named.size() == 1) return named.front();
    const QString cls = qualifier.section(QStringLiteral("::"), -2, -2);
    for (const Table* t : named)
        if (!cls.isEmpty() && t->qualified == cls + QStringLiteral("::") + name) return t;
    for (const Table* t : named)
        if (t->file == file) return t;
    for (const Table* t : named)
        if (stem(file).startsWith(stem(t->file)) && t->qualified.contains(QStringLiteral("::"))) return t;
    for (const Table* t : named)
        if (t->qualified == name) return t;
    return nullptr;
}

TEST(TextTablesTest, EveryKeyAskedOfATableIsInItInBothLanguages) {
    const std::vector<QString> files = sources();
    ASSERT_FALSE(files.empty()) << TOLV_SOURCE_DIR;
    std::map<QString, QString> texts;
    for (const QString& f : files) texts[f] = read(f);

    const QRegularExpression definition(QStringLiteral(
        R"re((?:constexpr|constinit const) kvtr::Texts ([\w:]+)\{(\w+)(?:, "([^"]*)")?\};)re"));
    std::vector<Table> tables;
    for (const auto& [file, text] : texts)
        for (auto it = definition.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            Table t{.file = file, .qualified = m.captured(1), .prefix = m.captured(3)};
            t.texts = entries(text, m.captured(2));
            EXPECT_FALSE(t.texts.empty()) << t.qualified.toStdString() << " in " << file.toStdString();
            tables.push_back(std::move(t));
        }
    ASSERT_GE(tables.size(), 15u);

    std::set<QString> names;
    for (const Table& t : tables) names.insert(t.qualified.section(QStringLiteral("::"), -1));
    const QRegularExpression call(
        QStringLiteral(R"re((?<![\w.>])((?:\w+::)*)(\w+)\("([A-Za-z_0-9.]+)"\))re"));
    int asked = 0;
    for (const auto& [file, text] : texts)
        for (auto it = call.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            if (!names.count(m.captured(2))) continue;
            // A comment's example is no call.
            const qsizetype lineStart = text.lastIndexOf(u'\n', m.capturedStart()) + 1;
            if (text.mid(lineStart, m.capturedStart() - lineStart).contains(QStringLiteral("//"))) continue;
            const std::string where =
                QFileInfo(file).fileName().toStdString() + ": " + m.captured(0).toStdString();
            const Table* table = tableOf(tables, m.captured(1), m.captured(2), file);
            ASSERT_NE(table, nullptr) << where;
            const auto entry = table->texts.find(table->prefix + m.captured(3));
            ++asked;
            ASSERT_NE(entry, table->texts.end()) << where << " is not in " << table->qualified.toStdString();
            EXPECT_FALSE(entry->second.first.trimmed().isEmpty()) << where;
            EXPECT_FALSE(entry->second.second.trimmed().isEmpty()) << where;
        }
    EXPECT_GE(asked, 250);
}

// ---- Keys given twice -------------------------------------------------------------------------------

// A table of texts as the source gives it: any array whose entries are {"key", u"Russian", u"Ukrainian"},
// whatever its type is called; its keys in order, each as often as it is given.
struct WordsTable {
    QString file;
    QString name;
    std::vector<QString> keys;
};

// The end of the brace block that opens at `open`, string literals skipped.
qsizetype blockEnd(const QString& text, qsizetype open) {
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            for (++i; i < text.size() && text[i] != u'"'; ++i)
                if (text[i] == u'\\') ++i;
        } else if (c == u'{') {
            ++depth;
        } else if (c == u'}' && --depth == 0) {
            return i;
        }
    }
    return text.size();
}

std::vector<WordsTable> wordsTables(const QString& file, const QString& text) {
    static const QRegularExpression array(QStringLiteral(R"re(\b[\w:<>]+\s+(\w+)\[\]\s*=\s*\{)re"));
    static const QRegularExpression entry(QStringLiteral(R"re(\{\s*"([^"]+)",\s*)re") + kStrings +
                                          QStringLiteral(R"re(,\s*)re") + kStrings +
                                          QStringLiteral(R"re(\})re"));
    std::vector<WordsTable> out;
    for (auto it = array.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const qsizetype open = m.capturedEnd() - 1;
        const QString body = text.mid(open, blockEnd(text, open) - open + 1);
        WordsTable t{.file = file, .name = m.captured(1), .keys = {}};
        for (auto e = entry.globalMatch(body); e.hasNext();) t.keys.push_back(e.next().captured(1));
        if (!t.keys.empty()) out.push_back(std::move(t));
    }
    return out;
}

// The keys the table gives more than once.
QStringList givenTwiceIn(const WordsTable& table) {
    std::map<QString, int> times;
    for (const QString& key : table.keys) ++times[key];
    QStringList out;
    for (const auto& [key, n] : times)
        if (n > 1) out << key;
    return out;
}

// The keys more than one of the tables gives, each with the tables that give it.
std::map<QString, QStringList> givenByTwo(const std::vector<const WordsTable*>& tables) {
    std::map<QString, QStringList> where;
    for (const WordsTable* t : tables)
        for (const QString& key : std::set<QString>(t->keys.begin(), t->keys.end()))
            where[key] << QFileInfo(t->file).fileName() + u':' + t->name;
    std::erase_if(where, [](const auto& w) { return w.second.size() < 2; });
    return where;
}

// The tables one set of texts takes: each call "addMessages(table)" adds a table of its file to the set of
// the class whose function makes the call ("texts_.addMessages" and a bare call alike), or to the set of
// the object it names ("form.addMessages") in that file.
std::map<QString, std::vector<const WordsTable*>> setsOf(const std::map<QString, QString>& texts,
                                                         const std::vector<WordsTable>& tables,
                                                         std::set<QString>* takingTheTranslators) {
    static const QRegularExpression definition(
        QStringLiteral(R"re(^[A-Za-z_][^;{}()\n]*?\b(\w+)::~?\w+\s*\()re"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression add(
        QStringLiteral(R"re((?:(\w+)\s*\.\s*)?addMessages\(\s*(\w+)\s*\))re"));
    std::map<QString, std::vector<const WordsTable*>> sets;
    for (const auto& [file, text] : texts) {
        // The class of the function each place of the file stands in, by the definitions before it.
        std::vector<std::pair<qsizetype, QString>> classes;
        for (auto it = definition.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            classes.emplace_back(m.capturedStart(), m.captured(1));
        }
        const auto classAt = [&classes](qsizetype at) {
            QString cls;
            for (const auto& [start, name] : classes)
                if (start < at) cls = name;
            return cls;
        };
        for (auto it = add.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const QString object = m.captured(1);
            const QString cls = classAt(m.capturedStart());
            const QString set = object.isEmpty() || object == QLatin1String("texts_")
                                    ? (cls.isEmpty() ? file : cls)
                                    : file + u'/' + object;
            for (const WordsTable& t : tables)
                if (t.file == file && t.name == m.captured(2)) sets[set].push_back(&t);
        }
        // The window that registers the units' tables for the translator takes them into its set as well.
        if (takingTheTranslators) {
            for (qsizetype at = text.indexOf(QStringLiteral("keyTextTables(")); at >= 0;
                 at = text.indexOf(QStringLiteral("keyTextTables("), at + 1))
                if (const QString cls = classAt(at); !cls.isEmpty()) takingTheTranslators->insert(cls);
        }
    }
    return sets;
}

TEST(TextTablesTest, TheScanFindsAKeyGivenTwice) {
    const QString text = QStringLiteral(
        "const kvtr::Text kTexts[] = {\n"
        "    {\"IDS_131\", u\"Ордер: %1; %2 (%3).\", u\"Ордер: %1; %2 (%3).\"},\n"
        "    // the words of a lost connection\n"
        "    {\"IDS_132\",\n     u\"Прерванное действие \"\n     u\"ничего не сохранило.\",\n"
        "     u\"Перервана дія нічого не зберегла.\"},\n"
        "    {\"IDS_131\", u\"Сервер {недоступен}\", u\"Сервер {недоступний}\"},\n"
        "};\n"
        "const ColumnSpec kColumns[] = {\n    {\"NUMBER\", 32, u\"№\", u\"№\", false, false},\n};\n");
    const std::vector<WordsTable> tables = wordsTables(QStringLiteral("f_Main.cpp"), text);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].keys, (std::vector<QString>{QStringLiteral("IDS_131"), QStringLiteral("IDS_132"),
                                                    QStringLiteral("IDS_131")}));
    EXPECT_EQ(givenTwiceIn(tables[0]), QStringList{QStringLiteral("IDS_131")});
    // Two tables of one set, one key each.
    const WordsTable other{.file = QStringLiteral("f_MainBooks.cpp"),
                           .name = QStringLiteral("texts"),
                           .keys = {QStringLiteral("IDS_5"), QStringLiteral("IDS_132")}};
    const std::map<QString, QStringList> byTwo = givenByTwo({&tables[0], &other});
    ASSERT_EQ(byTwo.size(), 1u);
    EXPECT_EQ(byTwo.begin()->first, QStringLiteral("IDS_132"));
    EXPECT_EQ(byTwo.begin()->second,
              (QStringList{QStringLiteral("f_Main.cpp:kTexts"), QStringLiteral("f_MainBooks.cpp:texts")}));
}

TEST(TextTablesTest, NoKeyIsGivenTwiceWhereTablesMeet) {
    std::map<QString, QString> texts;
    for (const QString& f : sources()) texts[f] = read(f);
    for (const char* folder : {"platform"}) {
        QDirIterator it(QStringLiteral(TOLV_SOURCE_DIR "/") + QLatin1String(folder),
                        {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            texts[f] = read(f);
        }
    }
    std::vector<WordsTable> tables;
    for (const auto& [file, text] : texts)
        for (WordsTable& t : wordsTables(file, text)) tables.push_back(std::move(t));
    // Every window's own table, the main window's shared one, the units' and the platform's words.
    EXPECT_GE(tables.size(), 60u);

    for (const WordsTable& t : tables)
        for (const QString& key : givenTwiceIn(t))
            ADD_FAILURE() << key.toStdString() << " given twice in "
                          << QFileInfo(t.file).fileName().toStdString() << ':' << t.name.toStdString();

    std::set<QString> takingTheTranslators;
    const auto sets = setsOf(texts, tables, &takingTheTranslators);
    ASSERT_TRUE(sets.count(QStringLiteral("TFMain")));
    EXPECT_GE(sets.at(QStringLiteral("TFMain")).size(), 5u) << "the main window's tables, one per unit";
    EXPECT_EQ(takingTheTranslators, std::set<QString>{QStringLiteral("TFMain")});
    for (const auto& [set, members] : sets) {
        if (members.size() > 1) {
            for (const auto& [key, where] : givenByTwo(members))
                ADD_FAILURE() << key.toStdString() << " given by "
                              << where.join(QStringLiteral(" and ")).toStdString()
                              << ", both in the texts of " << set.toStdString();
        }
        if (!takingTheTranslators.count(set)) continue;
        // The units' tables the translator takes, given into the window's set after its own (a key given
        // twice among those is LanguageTest's).
        std::set<QString> own;
        for (const WordsTable* t : members) own.insert(t->keys.begin(), t->keys.end());
        for (const TolvMain::TextPairs& table : TolvMain::keyTextTables(ui::kLanguageRussian))
            for (const auto& pair : table)
                EXPECT_FALSE(own.count(pair.first))
                    << pair.first.toStdString() << " given by a unit's table and by " << set.toStdString();
    }
}

}  // namespace
