// The exchange file without a database: what the writer packs the reader gives back, an independent
// reader (Python's zipfile) finds the layout the head office expects, and damaged or hostile files end
// in a keyed message, never a crash.

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/resource.h>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <iostream>
#include <memory>

#include "ExchangeFileCheck.h"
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
const QString kTooLong = QStringLiteral("u_ExportImport.Importer.readText.TooLongLine");
const QString kTooMany = QStringLiteral("u_ExportImport.Importer.readText.TooManyLines");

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

// Python's zipfile and re, knowing nothing of our code, check the archive, the line grammar and the
// children's parents.
TEST(ExchangeFileTest, AnIndependentReaderFindsOneEntryTheMarkersAndWellFormedLines) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("3.tve"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(packExchangeFile(sample()));
    file.close();
    // Four lines, two of them children of the contract.
    EXPECT_EQ(tolvtest::checkExchangeFile(path), QStringLiteral("4 2"));

    // The reader does see a child written before its parent.
    ExchangeContent childFirst = sample();
    childFirst.lines(ExchangeSection::Contracts).move(0, 1);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(packExchangeFile(childFirst));
    file.close();
    EXPECT_TRUE(
        tolvtest::checkExchangeFile(path).contains(QStringLiteral("orphan insert into PENALTY_DEPOSITS")));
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
         kTooLong},
        {"a line just within the bound",
         withLine("insert into PENALTY_CONTRACTS ( CONTRACT_ID,NOTE ) values ( '1','" +
                  QByteArray(kExchangeLineLimit - 100, 'x') + "' )"),
         QStringLiteral("<read>")},
        {"more lines than the bound",
         withLine(kContract.toUtf8()) + QByteArray(kExchangeLineCountLimit, '\n'), kTooMany},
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

// The refusal of a line names the line, and for a column outside the set its table and the column.
TEST(ExchangeFileTest, AnUnexpectedColumnIsNamedWithItsTableAndLine) {
    QByteArray text = writeExchangeText(sample());
    text.replace("DEPOSIT_PERC,DEPOSIT_SUM )", "DEPOSIT_PERC,PASSWD )");
    const qsizetype lineNo = text.left(text.indexOf("PASSWD")).count('\n') + 1;
    try {
        readExchangeText(text);
        ADD_FAILURE() << "read";
    } catch (const ExchangeFileError& e) {
        EXPECT_EQ(e.key(), kBadLine);
        EXPECT_TRUE(
            e.message().endsWith(QStringLiteral("строке %1:\nНедопустимое поле в записи файла экспорта: "
                                                "PENALTY_DEPOSITS.PASSWD")
                                     .arg(lineNo)))
            << e.message().toStdString();
    }
}

// ---- a file past the bounds, in a process whose memory is capped -----------------------------------

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The address space this process holds now, in bytes.
qint64 addressSpace() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:")) return line.mid(7).trimmed().split(' ').front().toLongLong() * 1024;
    return 0;
}

// Run only by the test below, in a process of its own: reads the file under the cap it is given (an
// address space that many megabytes above what the process holds at the start; under AddressSanitizer,
// whose shadow takes the address space, the cap is its resident-memory limit set by the parent) and
// prints the key of the refusal.
TEST(ExchangeFileCappedTest, DISABLED_ReadUnderTheCap) {
    const QString file = qEnvironmentVariable("TOLV_CAPPED_FILE");
    ASSERT_FALSE(file.isEmpty());
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray archive = in.readAll();
    if (!kSanitized) {
        const rlim_t cap =
            rlim_t(addressSpace() + qEnvironmentVariable("TOLV_CAPPED_MB").toLongLong() * 1024 * 1024);
        const rlimit limit{cap, cap};
        ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    }
    const QString key = outcome([&] { readExchangeFile(archive); });
    std::cout << "KEY=" << key.toStdString() << std::endl;
}

// 256 MB of line breaks packed into a quarter of a megabyte: the reader walks the lines and refuses
// the file with its own message, within a memory of a few hundred megabytes; an allocation that fails
// is refused as well, never ending the program.
TEST(ExchangeFileTest, AFileOfLineBreaksIsRefusedInACappedMemory) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lines.zip"));
    {
        const QByteArray archive = archiveOf({{"tolvanix.tmp", QByteArray(kExchangeEntryLimit, '\n')}});
        EXPECT_LT(archive.size(), 300 * 1024);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(archive);
    }
    struct Case {
        const char* name;
        int capMb;
        QString key;
    };
    std::vector<Case> cases = {{"room for the entry", 640, kTooMany}};
    // AddressSanitizer ends the process on an allocation it cannot make instead of throwing.
    if (!kSanitized)
        cases.push_back(
            {"no room for the entry", 64, QStringLiteral("u_ExportImport.Importer.readText.NoMemory")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TOLV_CAPPED_FILE"), file);
        env.insert(QStringLiteral("TOLV_CAPPED_MB"), QString::number(c.capMb));
        if (kSanitized) {
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       QStringLiteral("detect_leaks=0:soft_rss_limit_mb=%1").arg(c.capMb + 400));
        }
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=ExchangeFileCappedTest.DISABLED_ReadUnderTheCap")});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("KEY=") + c.key + u'\n')) << output.toStdString();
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
