// The units' tables of texts read from the source as a reader would: every key the code asks a table for
// by name ("texts("IDS_0")", "actTable("field.NUM")") is in the table the name stands for, with a Russian
// and a Ukrainian text. A table answers a key it lacks with the key itself, which nothing else would show.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <map>
#include <set>
#include <vector>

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

}  // namespace
