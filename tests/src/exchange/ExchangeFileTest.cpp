// The exchange file without a database: what the writer packs the reader gives back, an independent
// reader (Python's zipfile) finds the layout the head office expects, and damaged or hostile files end
// in a keyed message, never a crash.

#include <gtest/gtest.h>
#include <zip.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "tests/support/TestDatabase.h"
#include "u_ExchangeFile.h"
#include "u_ExportImport.h"

namespace {

using namespace ExportImport;

const QString kContract = QStringLiteral(
    "insert into PENALTY_CONTRACTS ( CONTRACT_DATE,CONTRACT_ID,CONTRACT_NUM,ID_NATIVE,NOTE ) values ( "
    "'01.02.2010','123','3-15','123','рядок 1\\r\\nрядок 2' )");
const QString kDeposit = QStringLiteral(
    "insert into PENALTY_DEPOSITS ( CONTRACT_ID,DEPOSIT_PERC,DEPOSIT_SUM ) values ( '123','20','100000' )");
const QString kContractImport = QStringLiteral(
    "insert into CONTRACT_IMPORT ( AGENT_NAME,CLIENT_NAME,CONTRACT_ID ) values ( 'Касир','Мар''яненко','123' "
    ")");
const QString kAct = QStringLiteral(
    "insert into ACT ( ACT_DATE,ID,ID_NATIVE,ID_SUBJTYPE,IS_BLOCKED,NUM ) values ( "
    "'20.03.2010','60','60','1','1','А-7' )");

const QString kDamaged = QStringLiteral("u_ExportImport.Importer.unzipImportFile.Exception");
const QString kNoEntry = QStringLiteral("u_ExportImport.Importer.unzipImportFile.Exception2");
const QString kBadLine = QStringLiteral("u_ExportImport.Importer.readText.Exception");
const QString kNoInfo = QStringLiteral("f_Import.IDS_2");

ExchangeContent sample() {
    ExchangeContent c;
    c.header = {.version = QStringLiteral("1.4.2.7"),
                .pointNumber = QStringLiteral("3"),
                .pointDescription = QStringLiteral("Філія 3, вул. Шевченка"),
                .guid = QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}"),
                .periodStart = QDate(2010, 3, 15),
                .periodEnd = QDate(2010, 4, 1)};
    c.lines(ExchangeSection::Contracts) = {kContract, kDeposit, kContractImport};
    c.lines(ExchangeSection::GivenActs) = {kAct};
    return c;
}

// The key of the refusal, or "<read>" when the file was read.
QString outcome(const std::function<void()>& read) {
    try {
        read();
    } catch (const ExchangeFileError& e) {
        EXPECT_FALSE(e.message().isEmpty());
        return e.key();
    }
    return QStringLiteral("<read>");
}

// An archive with the given entries, as a crafted file would hold them.
QByteArray archiveOf(const std::vector<std::pair<QByteArray, QByteArray>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_keep(buffer);
    for (const auto& [name, data] : entries) {
        zip_source_t* entry = zip_source_buffer(zip, data.constData(), data.size(), 0);
        EXPECT_GE(zip_file_add(zip, name.constData(), entry, 0), 0) << name.constData();
    }
    EXPECT_EQ(zip_close(zip), 0);
    zip_stat_t st;
    zip_source_stat(buffer, &st);
    zip_source_open(buffer);
    QByteArray bytes(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    zip_source_read(buffer, bytes.data(), st.size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    return bytes;
}

TEST(ExchangeFileTest, WhatIsPackedReadsBackWholeEmptySectionsToo) {
    ExchangeContent onlyRates;
    onlyRates.header.periodStart = QDate(2001, 1, 1);
    onlyRates.header.periodEnd = QDate(2001, 1, 1);
    onlyRates.lines(ExchangeSection::Exchange) = {QStringLiteral(
        "insert into DIR_EXCHANGE ( DATA,ID,USD_EXCHANGE ) values ( '15.03.2010','1','7.95' )")};
    for (const ExchangeContent& content : {sample(), onlyRates}) {
        SCOPED_TRACE(content.header.pointDescription.toStdString());
        EXPECT_EQ(readExchangeFile(packExchangeFile(content)), content);
    }
}

TEST(ExchangeFileTest, TheTextHasTheHeaderAndTheMarkersOfTheImport) {
    const QString text = QString::fromUtf8(writeExchangeText(sample()));
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "version=1.4.2.7\npoint_number=3\npoint_description=Філія 3, вул. Шевченка\n"
        "GUID={0F8FAD5B-D9CB-469F-A165-70867728950E}\nperiod_start=15.03.2010\nperiod_end=01.04.2010\n"
        "--exchange\n--endexchange \n\n--directory\n--enddirectory\n\n--cashbook\n--endcashbook \n\n"
        "--contracts\ninsert into PENALTY_CONTRACTS")))
        << text.toStdString();
    EXPECT_TRUE(
        text.endsWith(QStringLiteral("--givenacts\n") + kAct + QStringLiteral("\n--endgivenacts \n\n")));
}

// Python's zipfile and re, knowing nothing of our code, check the archive and the line grammar.
TEST(ExchangeFileTest, AnIndependentReaderFindsOneEntryTheMarkersAndWellFormedLines) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("3.tve"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(packExchangeFile(sample()));
    file.close();
    const QString script = QStringLiteral(R"PY(
import re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
assert names == ['tolvanix.tmp'], names
text = z.read(names[0]).decode('utf-8')
assert '\r' not in text
order = ['exchange', 'directory', 'cashbook', 'contracts', 'registers', 'usualacts', 'givenacts']
pos = 0
value = r"(?:NULL|'(?:[^'\\]|''|\\[\\rn])*')"
line_re = re.compile(r"insert into (\w+) \( (\w+(?:,\w+)*) \) values \( (" + value + r"(?:," + value + r")*) \)$")
count = 0
for name in order:
    start = '--' + name + '\n'
    end = '--end' + name + ('' if name == 'directory' else ' ') + '\n\n'
    a = text.index(start, pos)
    b = text.index(end, a)
    assert text.count(start) == 1 and text.count(end) == 1
    for line in text[a + len(start):b].split('\n')[:-1]:
        m = line_re.match(line)
        assert m, line
        fields = m.group(2).split(',')
        values = re.findall(value, m.group(3))
        assert len(fields) == len(values), line
        count += 1
    pos = b + len(end)
assert pos == len(text), text[pos:]
print(count)
)PY");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), "4");
}

TEST(ExchangeFileTest, EveryTruncationAndFlippedByteEndsInAKeyedMessage) {
    const QByteArray valid = packExchangeFile(sample());
    for (qsizetype n = 0; n < valid.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(outcome([&] { readExchangeFile(valid.left(n)); }), kDamaged);
    }
    // A flipped byte in a stored date or an unused field may leave the file readable; anything else
    // must be refused with one of the reader's keys.
    const QStringList keys = {kDamaged, kNoEntry, kBadLine, kNoInfo, QStringLiteral("<read>")};
    for (qsizetype n = 0; n < valid.size(); ++n) {
        QByteArray damaged = valid;
        damaged[n] = static_cast<char>(damaged[n] ^ 0x5A);
        SCOPED_TRACE(n);
        EXPECT_TRUE(keys.contains(outcome([&] { readExchangeFile(damaged); })));
    }
}

TEST(ExchangeFileTest, CraftedArchivesAreRefusedWithoutExtractingAnything) {
    const QByteArray text = writeExchangeText(sample());
    // A stored entry whose sizes claim nearly 4 GB.
    QByteArray huge = archiveOf({{"tolvanix.tmp", text}});
    for (qsizetype at = huge.indexOf("PK\x03\x04"); at >= 0; at = -1) {
        for (int field : {18, 22}) {
            huge[at + field] = '\xF0';
            huge[at + field + 1] = huge[at + field + 2] = huge[at + field + 3] = '\xFF';
        }
    }
    for (qsizetype at = huge.indexOf("PK\x01\x02"); at >= 0; at = -1) {
        for (int field : {20, 24}) {
            huge[at + field] = '\xF0';
            huge[at + field + 1] = huge[at + field + 2] = huge[at + field + 3] = '\xFF';
        }
    }
    struct Case {
        const char* name;
        QByteArray archive;
        QString key;
    };
    const Case cases[] = {
        {"two entries", archiveOf({{"tolvanix.tmp", text}, {"more.tmp", text}}), kDamaged},
        {"a way out of the folder", archiveOf({{"../x", text}}), kDamaged},
        {"an entry in a folder", archiveOf({{"dir/tolvanix.tmp", text}}), kDamaged},
        {"another name", archiveOf({{"other.txt", text}}), kNoEntry},
        {"no entry at all", archiveOf({}), kDamaged},
        {"a huge declared size", huge, kDamaged},
        {"not a zip archive", QByteArray("version=1\n--contracts\n"), kDamaged},
        {"nothing", QByteArray(), kDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome([&] { readExchangeFile(c.archive); }), c.key);
    }
}

TEST(ExchangeFileTest, HostileTextsEndInAKeyedMessage) {
    const QByteArray head = writeExchangeText(ExchangeContent{sample().header, {}});
    const auto withLine = [&](const QByteArray& line) {
        QByteArray text = head;
        text.replace("--contracts\n", "--contracts\n" + line + "\n");
        return text;
    };
    struct Case {
        const char* name;
        QByteArray text;
        QString key;
    };
    const Case cases[] = {
        {"a valid line", withLine(kContract.toUtf8()), QStringLiteral("<read>")},
        {"no exchange line", head, kNoInfo},
        {"an unbalanced quote",
         withLine("insert into PENALTY_DEPOSITS ( CONTRACT_ID,DEPOSIT_SUM ) values ( '123,'100' )"),
         kBadLine},
        {"more fields than values",
         withLine("insert into PENALTY_DEPOSITS ( CONTRACT_ID,DEPOSIT_SUM ) values ( '123' )"), kBadLine},
        {"a 1,000,000-character value",
         withLine("insert into PENALTY_CONTRACTS ( CONTRACT_ID,NOTE ) values ( '1','" +
                  QByteArray(1000000, 'x') + "' )"),
         kBadLine},
        {"a NUL byte",
         withLine(QByteArray("insert into PENALTY_DEPOSITS ( CONTRACT_ID ) values ( '1\0' )", 59)), kDamaged},
        {"invalid UTF-8", withLine("insert into PENALTY_DEPOSITS ( CONTRACT_ID ) values ( '\xC3\x28' )"),
         kDamaged},
        {"an unknown table", withLine("insert into RDB$USERS ( ID ) values ( '1' )"), kBadLine},
        {"a table of another section", withLine(kAct.toUtf8()), kBadLine},
        {"a column outside the set",
         withLine("insert into PENALTY_DEPOSITS ( CONTRACT_ID,PASSWD ) values ( '1','x' )"), kBadLine},
        {"an unknown section", "--secrets\ninsert into X ( A ) values ( '1' )\n--endsecrets \n", kBadLine},
        {"a damaged date",
         QByteArray(withLine(kContract.toUtf8())).replace("period_end=01.04.2010", "period_end=x"), kDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome([&] { readExchangeText(c.text); }), c.key);
        EXPECT_EQ(outcome([&] { readExchangeFile(archiveOf({{"tolvanix.tmp", c.text}})); }), c.key);
    }
}

}  // namespace

namespace {

// The reader's tables per section are the engine parts' own (the correspondence part needs a database
// to be built, the reader does not).
TEST(ExchangeFileTablesTest, EachSectionTakesTheTablesOfItsPart) {
    tolvtest::TestDatabase db;
    std::map<QString, std::map<QString, std::set<QString>>> parts;
    for (const auto& line : ExportImport::exchangeLineColumns(nullptr))
        parts[line.part][line.table] = line.columns;
    using S = ExportImport::ExchangeSection;
    const std::pair<S, const char*> sections[] = {
        {S::Exchange, "dollar rates"}, {S::Directory, "correspondence"}, {S::CashBook, "cash book"},
        {S::Contracts, "contracts"},   {S::Registers, "registers"},      {S::UsualActs, "acts"},
        {S::GivenActs, "acts"}};
    for (const auto& [section, part] : sections) {
        SCOPED_TRACE(part);
        EXPECT_EQ(ExportImport::exchangeSectionTables(section), parts.at(QString::fromLatin1(part)));
    }
}

}  // namespace
