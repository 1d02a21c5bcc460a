// The table's life: opening and locks, moving, appending and inserting, deleting and packing, the
// rewrite through a copy, the header's date, and the refusals of a closed or an open table.
#include <QJsonArray>
#include <functional>

#include "DbfFixture.h"
#include "DbfRead.h"
#include "tests/support/ErrorText.h"

namespace {

using Dbf::TCodePage;
using Dbf::TFLDType;
using tolvtest::errorText;

// Drives a table through its operations and checks the result from three sides: the object's own
// state, the raw bytes of T.DBF, and what dbfread finds in the same file. The usual path is
// numbers() to make and fill a table, the operation under test, Close(), then readBack(). Closing
// comes before readBack() because changes not yet posted, and records a buffered table still
// holds, are not in the file. With a record of one flag byte and five digits, sizes follow from 65
// + 6 * count + 1. Refusals are tables of a call and its expected message, run through
// errorText().
class DbfTableTest : public tolvtest::DbfFixture {
protected:
    // A table of one N(5,0) field "N" holding the numbers given.
    std::unique_ptr<Dbf::TDbf> numbers(const std::vector<int>& values) {
        // A record takes 6 bytes, the deletion flag and five digits; the byte counts in the tests
        // below rest on this width.
        auto t = create({{"N", TFLDType::bfNumber, 5}});
        // The table comes back open with its last record current, or with no records when the list
        // is empty.
        for (const int v : values) {
            t->Append();
            t->SetFieldData(1, QString::number(v));
            t->Post();
        }
        return t;
    }

    // Moves the current record: after the call it is the last one, so checks of RecNo() belong
    // before it. Deleted records are listed too, as the loop goes by RecordCount(). An empty table
    // gives an empty vector.
    static std::vector<QString> column(Dbf::TDbf& t) {
        std::vector<QString> out;
        for (int k = 1; k <= t.RecordCount(); ++k) {
            t.GoToRecord(k);
            out.push_back(t.GetFieldData(1));
        }
        return out;
    }

    // The values dbfread finds in the live records, and the number of deleted ones.
    std::pair<QJsonArray, int> readBack() const {
        // Reads T.DBF only; a table made under another name is not seen here.
        const QJsonObject read = tolvtest::dbfRead(path(), QStringLiteral("cp1251"));
        // EXPECT, since an ASSERT can't be used in a function that returns a value. After a failed
        // read the result is an empty array and 0, so the caller's comparison runs on that.
        EXPECT_FALSE(read.contains(QStringLiteral("error")))
            << read[QStringLiteral("error")].toString().toStdString();
        QJsonArray values;
        for (const QJsonValue& r : read[QStringLiteral("records")].toArray())
            values.append(r.toArray().first());
        // dbfread keeps deleted records in a list apart, so they are counted here and missing from
        // the values. Numbers arrive as text, "7", and a blank field as null, which is why the
        // expected arrays hold strings and QJsonValue().
        return {values, read[QStringLiteral("deleted")].toInt()};
    }
};

// A table whose copy cannot be put in place of it.
class UnreplaceableDbf : public Dbf::TDbf {
protected:
    // Fails just the replacing step, so the rewrite before it runs as usual and the way back from
    // a failure can be checked.
    bool replaceTableFile(const QString&, const QString&) override { return false; }
};

TEST_F(DbfTableTest, MovingStaysInsideTheTableAndWritesAPendingChange) {
    auto t = numbers({1, 2, 3});
    EXPECT_EQ(t->RecNo(), 3);
    // IsEof() is already true on the last record, not one step past it; the Next() that follows
    // therefore stays on 3 without an error.
    EXPECT_TRUE(t->IsEof());
    t->Next();
    EXPECT_EQ(t->RecNo(), 3);
    t->First();
    EXPECT_TRUE(t->IsBof());
    t->Prior();
    EXPECT_EQ(t->RecNo(), 1);
    t->SetFieldData(1, QStringLiteral("10"));
    t->Next();  // writes record 1
    EXPECT_EQ(t->GetFieldData(1), QStringLiteral("2"));
    t->SetFieldData(1, QStringLiteral("20"));
    // Cancel() brings back the stored value: record 2 reads "2" again, not "20", and nothing is
    // left for a later move to write.
    t->Cancel();
    EXPECT_EQ(t->GetFieldData(1), QStringLiteral("2"));
    EXPECT_FALSE(t->Modified());
    t->Last();
    t->SetFieldData(1, QStringLiteral("30"));
    t->Close();  // the pending change is lost
    // Record 1 was written by Next(), record 2 was cancelled and record 3 was dropped by Close(),
    // hence 10, 2, 3.
    EXPECT_EQ(readBack().first, (QJsonArray{"10", "2", "3"}));
    EXPECT_EQ(errorText([&] { t->SetFieldData(1, QStringLiteral("1")); }),
              QStringLiteral("SetFieldData: Файл не открыт"));

    // Has a file of its own, because T.DBF is opened again by the refusals below.
    auto empty = create({{"N", TFLDType::bfNumber, 5}}, TCodePage::NONE, QStringLiteral("E.DBF"));
    EXPECT_TRUE(empty->IsEof());
    const struct {
        const char* name;
        std::function<void()> call;
        QString error;
    } refusals[] = {
        {"First", [&] { empty->First(); }, "First: В файле нет записей"},
        {"Last", [&] { empty->Last(); }, "Last: В файле нет записей"},
        {"Next", [&] { empty->Next(); }, "Next: В файле нет записей"},
        {"Prior", [&] { empty->Prior(); }, "Prior: В файле нет записей"},
        {"GoToRecord", [&] { empty->GoToRecord(1); }, "GoToRecord: В файле нет записей"},
        {"GoToRecord past the end", [&] { t->Open(), t->GoToRecord(4); },
         "GoToRecord: Неверный номер записи"},
        {"GoToRecord zero", [&] { t->GoToRecord(0); }, "GoToRecord: Неверный номер записи"},
    };
    // The order of the rows matters: "past the end" reopens t, closed above, and the row for zero
    // needs it open to get the record number error and not the one for a closed file.
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(errorText(r.call), r.error);
    }
}

TEST_F(DbfTableTest, AppendWritesABlankRecordTheEndByteAndTheCount) {
    auto t = numbers({7});
    // No Post() follows: the blank record, the new count and the moved end byte must be in the
    // file from Append() alone.
    t->Append();
    EXPECT_EQ(t->RecNo(), 2);
    const QByteArray b = bytes();
    // 32 + 32 + 1 header, two records of 6, the end byte.
    ASSERT_EQ(b.size(), 65 + 2 * 6 + 1);
    // The record count is four bytes at offset 4, low byte first, so 02 00 00 00 is 2.
    EXPECT_EQ(b.mid(4, 4), QByteArray::fromHex("02000000"));
    // Record 1 is a blank flag and the number right-aligned in five places; the six blanks after
    // it are the whole of record 2.
    EXPECT_EQ(b.mid(65, 12), QByteArray("     7      "));
    EXPECT_EQ(b.back(), '\x1A');
    t->Close();
    EXPECT_EQ(readBack(), std::make_pair(QJsonArray{"7", QJsonValue()}, 0));
}

TEST_F(DbfTableTest, InsertPutsABlankCurrentRecordInFrontOfTheCurrentOne) {
    auto t = numbers({1, 2, 3});
    t->GoToRecord(2);
    t->Insert();
    EXPECT_EQ(t->RecordCount(), 4);
    EXPECT_EQ(t->RecNo(), 2);
    EXPECT_EQ(t->GetFieldData(1), QString());
    // Six blanks: the flag of a live record and an empty field. Nothing of the old record 2 may
    // stay behind after the shift.
    EXPECT_EQ(record(2), QByteArray(6, ' '));
    // Must come after the RecNo() and GetFieldData() checks, since column() leaves record 4
    // current.
    EXPECT_EQ(column(*t), (std::vector<QString>{"1", "", "2", "3"}));
    EXPECT_EQ(bytes().size(), 65 + 4 * 6 + 1);
    t->Close();
    EXPECT_EQ(readBack(), std::make_pair(QJsonArray{"1", QJsonValue(), "2", "3"}, 0));

    auto empty = create({{"N", TFLDType::bfNumber, 5}}, TCodePage::NONE, QStringLiteral("E.DBF"));
    // With no record to go in front of, Insert() makes record 1, where moving in an empty table is
    // refused.
    empty->Insert();
    EXPECT_EQ(empty->RecordCount(), 1);
    EXPECT_EQ(empty->RecNo(), 1);
}

TEST_F(DbfTableTest, AChangeMadeWithNoCurrentRecordNeverReachesTheFile) {
    // An empty table has no record to take the change: the record that follows starts blank, and the
    // header and field descriptors stay as they were written.
    const struct {
        const char* name;
        std::function<void(Dbf::TDbf&)> change;
        std::function<void(Dbf::TDbf&)> add;
    } cases[] = {
        {"a field set, then Append", [](Dbf::TDbf& t) { t.SetFieldData(1, QStringLiteral("77777")); },
         [](Dbf::TDbf& t) { t.Append(); }},
        {"a field set by name, then Insert",
         [](Dbf::TDbf& t) { t.SetFieldDataSmart(QStringLiteral("N"), core::Variant(12.0)); },
         [](Dbf::TDbf& t) { t.Insert(); }},
        {"ClearFields, then Append", [](Dbf::TDbf& t) { t.ClearFields(); }, [](Dbf::TDbf& t) { t.Append(); }},
        {"ClearFields, then Insert", [](Dbf::TDbf& t) { t.ClearFields(); }, [](Dbf::TDbf& t) { t.Insert(); }},
        {"after emptying a table",
         [](Dbf::TDbf& t) { t.EmptyTable(), t.SetFieldData(1, QStringLiteral("5")); },
         [](Dbf::TDbf& t) { t.Append(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = numbers({});
        // The 32 bytes of header, the 32 of the one field descriptor and the closing byte, taken
        // before the change as the measure for later.
        const QByteArray header = bytes().left(65);
        c.change(*t);
        c.add(*t);
        // The change must be forgotten, not just kept out of the file: a flag left set would make
        // a later move or Post() write for no reason.
        EXPECT_FALSE(t->Modified());
        EXPECT_EQ(t->RecNo(), 1);
        EXPECT_EQ(t->GetFieldData(1), QString());
        // Shows that the new record takes changes normally once it is current.
        t->SetFieldData(1, QStringLiteral("4"));
        t->Post();
        t->Close();
        // Only the record count moves in the header.
        EXPECT_EQ(bytes().left(4) + bytes().mid(8, 57), header.left(4) + header.mid(8, 57));
        EXPECT_EQ(bytes().size(), 65 + 6 + 1);
        // Opening again proves that the table accepts its own header; "<no error>" is what
        // errorText() gives when nothing is thrown.
        EXPECT_EQ(errorText([&] { t->Open(); }), QStringLiteral("<no error>"));
        EXPECT_EQ(t->RecordCount(), 1);
        t->Close();
        EXPECT_EQ(readBack(), std::make_pair(QJsonArray{"4"}, 0));
    }
}

TEST_F(DbfTableTest, PackKeepsTheLiveRecordsInOrderAndShrinksTheFile) {
    const struct {
        const char* name;
        std::vector<bool> deleted;
        QJsonArray kept;
    } cases[] = {
        {.name = "live, deleted, live, deleted", .deleted = {false, true, false, true}, .kept = {"1", "3"}},
        {.name = "deleted first", .deleted = {true, true, false, false, true}, .kept = {"3", "4"}},
        {.name = "all live", .deleted = {false, false}, .kept = {"1", "2"}},
        {.name = "deleted only", .deleted = {true, true, true}, .kept = {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> values;
        // Record k holds the number k, so the kept values name the old positions: flags {true,
        // true, false, false, true} leave "3" and "4".
        for (size_t k = 1; k <= c.deleted.size(); ++k) values.push_back(int(k));
        auto t = numbers(values);
        for (size_t k = 0; k < c.deleted.size(); ++k) {
            t->GoToRecord(int(k + 1));
            t->SetDeleteStatus(c.deleted[k]);
            EXPECT_EQ(t->GetDeleteStatus(), c.deleted[k]);
        }
        t->PackTable();
        EXPECT_TRUE(t->Active());
        EXPECT_EQ(t->RecordCount(), c.kept.size());
        // Packing makes the first kept record current; with none left the number is 0.
        EXPECT_EQ(t->RecNo(), c.kept.isEmpty() ? 0 : 1);
        // For live, deleted, live, deleted the file goes from 65 + 24 + 1 = 90 bytes to 65 + 12 +
        // 1 = 78.
        EXPECT_EQ(bytes().size(), 65 + c.kept.size() * 6 + 1);
        EXPECT_EQ(bytes().back(), '\x1A');
        EXPECT_EQ(otherFiles({"T.DBF"}), QStringList());
        t->Close();
        const auto [live, deleted] = readBack();
        EXPECT_EQ(live, c.kept);
        EXPECT_EQ(deleted, 0);
    }
    // A table with no records is refused, unlike one whose records are all deleted, which packs
    // down to nothing.
    auto t = numbers({});
    EXPECT_EQ(errorText([&] { t->PackTable(); }), QStringLiteral("PackTable: В файле нет записей"));
}

TEST_F(DbfTableTest, EmptyTableLeavesTheHeaderAndTheEndByte) {
    auto t = numbers({1, 2});
    t->EmptyTable();
    EXPECT_EQ(t->RecordCount(), 0);
    EXPECT_EQ(bytes().size(), 66);
    // The byte that closes the field descriptors is followed directly by the end byte, with no
    // record data between them.
    EXPECT_EQ(bytes().right(2), QByteArray("\x0D\x1A"));
    t->Close();
    EXPECT_EQ(readBack(), std::make_pair(QJsonArray{}, 0));
}

TEST_F(DbfTableTest, ARewriteThatCannotReplaceTheTableLeavesItAsItWas) {
    numbers({1, 2, 3})->Close();
    // Bytes after the end byte are what the rewrite cuts away.
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("tail");
    }
    // 65 + 3 * 6 + 1 = 84 bytes of table and 4 of tail, 88 in all.
    const QByteArray before = bytes();

    UnreplaceableDbf failing;
    failing.SetTableName(path());
    failing.Open();
    EXPECT_EQ(errorText([&] { failing.RewriteTable(); }),
              QStringLiteral("RewriteTable: Ошибка при перезаписи файла"));
    // The tail still being there shows that the table itself was not touched; the rewrite worked
    // on a copy, and that copy must be gone as well.
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(otherFiles({"T.DBF"}), QStringList());
    // The object has to stay usable after the failure, open and with its count.
    EXPECT_TRUE(failing.Active());
    EXPECT_EQ(failing.RecordCount(), 3);
    failing.Close();

    Dbf::TDbf t;
    t.SetTableName(path());
    t.Open();
    t.RewriteTable();
    // Only the tail goes, 88 bytes to 84. The header, its date included, must come through byte
    // for byte.
    EXPECT_EQ(bytes(), before.chopped(4));
    EXPECT_EQ(otherFiles({"T.DBF"}), QStringList());
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(column(t), (std::vector<QString>{"1", "2", "3"}));
    t.Close();
    EXPECT_EQ(readBack(), std::make_pair(QJsonArray{"1", "2", "3"}, 0));
}

TEST_F(DbfTableTest, AnExclusiveOpenDeniesEveryOtherOpener) {
    numbers({1})->Close();
    // The message carries the bare file name, not the path, and has a carriage return in the
    // middle.
    const QString refused = QStringLiteral(
        "Файл T.DBF невозможно открыть в монопольном\rрежиме, т.к. он уже используется другой программой");
    const struct {
        const char* name;
        bool first, second;
        QString error;
    } cases[] = {
        {"exclusive, then exclusive", true, true, refused},
        {"exclusive, then shared", true, false, refused},
        {"shared, then exclusive", false, true, refused},
        {"shared, then shared", false, false, "<no error>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dbf::TDbf a, b;
        a.SetTableName(path());
        // The mode has to be set before Open(), as an open table refuses to change it.
        a.SetExclusive(c.first);
        a.Open();
        b.SetTableName(path());
        b.SetExclusive(c.second);
        EXPECT_EQ(errorText([&] { b.Open(); }), c.error);
        EXPECT_EQ(b.Active(), c.error == QStringLiteral("<no error>"));
        a.Close();
        // A refused Open() leaves b with its name and mode, so the same object can try again. It
        // is not closed here: its destruction at the end of the pass must free the file for the
        // next row.
        if (!b.Active()) {
            b.Open();  // free again once the first one closed
            EXPECT_EQ(b.RecordCount(), 1);
        }
    }
}

TEST_F(DbfTableTest, AClosedTableRefusesEveryRecordFieldAndHeaderOperation) {
    auto t = numbers({1});
    t->Close();
    // The prefix is not always the method called: SetFieldDataSmart answers as SetFieldData, and
    // SetCodePage reports a failed header write under CodePage.
    const struct {
        const char* name;
        std::function<void()> call;
        QString error;
    } cases[] = {
        {"Close", [&] { t->Close(); }, "Close: Файл не открыт"},
        {"Append", [&] { t->Append(); }, "Append: Файл не открыт"},
        {"Insert", [&] { t->Insert(); }, "Insert: Файл не открыт"},
        {"First", [&] { t->First(); }, "First: Файл не открыт"},
        {"Next", [&] { t->Next(); }, "Next: Файл не открыт"},
        {"GoToRecord", [&] { t->GoToRecord(1); }, "GoToRecord: Файл не открыт"},
        {"Post", [&] { t->Post(); }, "Post: Файл не открыт"},
        {"Cancel", [&] { t->Cancel(); }, "Cancel: Файл не открыт"},
        {"ClearFields", [&] { t->ClearFields(); }, "ClearFields: Файл не открыт"},
        {"SetDeleteStatus", [&] { t->SetDeleteStatus(true); }, "SetDeleteStatus: Файл не открыт"},
        {"GetDeleteStatus", [&] { t->GetDeleteStatus(); }, "GetDeleteStatus: Файл не открыт"},
        {"SetFieldData", [&] { t->SetFieldData(1, "1"); }, "SetFieldData: Файл не открыт"},
        {"SetFieldDataSmart", [&] { t->SetFieldDataSmart("N", 1); }, "SetFieldData: Файл не открыт"},
        {"GetFieldData", [&] { t->GetFieldData(1); }, "GetFieldData: Файл не открыт"},
        {"GetFieldName", [&] { t->GetFieldName(1); }, "GetFieldName: Файл не открыт"},
        {"GetDbfDate", [&] { t->GetDbfDate(); }, "GetDbfDate: Файл не открыт"},
        {"SetDbfDate", [&] { t->SetDbfDate(QDate(2010, 1, 1)); }, "SetDbfDate: Файл не открыт"},
        {"WriteHeader", [&] { t->WriteHeader(); }, "WriteHeader: Файл не открыт"},
        {"EmptyTable", [&] { t->EmptyTable(); }, "EmptyTable: Файл не открыт"},
        {"PackTable", [&] { t->PackTable(); }, "PackTable: Файл не открыт"},
        {"RewriteTable", [&] { t->RewriteTable(); }, "RewriteTable: Файл не открыт"},
        {"SetCodePage", [&] { t->SetCodePage(TCodePage::OEM); }, "CodePage: Ошибка записи в заголовок файла"},
    };
    // Taken once for all rows, so that a refused call which still wrote something shows up at the
    // end.
    const QByteArray before = bytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorText(c.call), c.error);
    }
    EXPECT_EQ(bytes(), before);
}

TEST_F(DbfTableTest, AnOpenTableKeepsItsNameModeAndFields) {
    auto t = numbers({});
    const struct {
        const char* name;
        std::function<void()> call;
        QString error;
    } cases[] = {
        {"TableName", [&] { t->SetTableName(path("X.DBF")); },
         "TableName: Это свойство нельзя изменять, если файл открыт"},
        {"Exclusive", [&] { t->SetExclusive(true); },
         "Exclusive: Это свойство нельзя изменять, если файл открыт"},
        {"AddFieldDefs", [&] { t->AddFieldDefs("X", TFLDType::bfString, 1, 0); },
         "AddFieldDefs: В открытом файле нельзя изменять описания полей"},
        {"CreateTable", [&] { t->CreateTable(); }, "CreateTable: Необходимо закрыть открытый файл"},
        {"Open", [&] { t->Open(); }, "Open: Необходимо закрыть открытый файл"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorText(c.call), c.error);
    }
    EXPECT_EQ(t->TableName(), path());

    // One object goes through the rows in order, each building on the one before: the refused
    // T.TXT leaves it without a name, N.dbf then gives it a name without fields, and the fields
    // come last.
    Dbf::TDbf closed;
    const struct {
        const char* name;
        std::function<void()> call;
        QString error;
    } closedCases[] = {
        {"another type", [&] { closed.SetTableName(path("T.TXT")); }, "TableName: Недопустимый тип файла"},
        {"no name", [&] { closed.CreateTable(); }, "CreateTable: Необходимо указать имя файла"},
        {"no fields", [&] { closed.SetTableName(path("N.dbf")), closed.CreateTable(); },
         "CreateTable: Не заданы описания полей"},
        {"no file", [&] { closed.Open(); }, "Open: Не найден файл " + path("N.dbf")},
        {"a record past the buffer",
         [&] {
             // 16 * 254 + 1 = 4065 bytes with the deletion flag, over the limit of 4000; 15 such
             // fields would make 3811 and fit.
             for (int i = 0; i < 16; ++i)
                 closed.AddFieldDefs(QStringLiteral("F%1").arg(i), TFLDType::bfString, 254, 0);
             closed.CreateTable();
         },
         "CreateTable: Длина записи больше 4000 байт"},
    };
    for (const auto& c : closedCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorText(c.call), c.error);
    }
    // Both refusals of CreateTable() under this name must come before a file is made.
    EXPECT_FALSE(QFile::exists(path("N.dbf")));
}

TEST_F(DbfTableTest, AFileWithARecordPastTheBufferIsNotOpened) {
    numbers({1})->Close();
    QFile f(path());
    // ReadWrite keeps the contents; WriteOnly alone would empty the file.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Offset 10 holds the record length, low byte first: A1 0F is 0x0FA1, one byte more than the
    // buffer takes.
    f.seek(10);
    f.write(QByteArray::fromHex("A10F"));  // 4001
    f.close();
    Dbf::TDbf t;
    t.SetTableName(path());
    EXPECT_EQ(errorText([&] { t.Open(); }), QStringLiteral("Open: Длина записи больше 4000 байт"));
    EXPECT_FALSE(t.Active());
    // A header cut short.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The wrong length at bytes 10 and 11 survives the cut, yet the error is that of the header:
    // an incomplete header is refused before its values are looked at.
    f.resize(20);
    f.close();
    EXPECT_EQ(errorText([&] { t.Open(); }), QStringLiteral("ReadHeader: Ошибка чтения заголовка файла"));
    EXPECT_FALSE(t.Active());
}

TEST_F(DbfTableTest, TheHeaderDateFollowsTheClockOnEveryWrite) {
    auto t = numbers({1});
    // The year is stored as its distance from 1900, then month and day: 6E is 110, so 2010, 04,
    // 01.
    EXPECT_EQ(bytes().mid(1, 3), QByteArray::fromHex("6E0401"));
    EXPECT_EQ(t->GetDbfDate(), QDate(2010, 4, 1));
    // The clock given to the table reads this member at each call, so a new value counts from the
    // next write on.
    today = QDate(2011, 5, 2);
    // Nothing is pending here, and Post() still brings the date up to the clock's.
    t->Post();
    EXPECT_EQ(bytes().mid(1, 3), QByteArray::fromHex("6F0502"));
    t->SetDbfDate(QDate(1999, 12, 31));
    EXPECT_EQ(bytes().mid(1, 3), QByteArray::fromHex("630C1F"));
    EXPECT_EQ(t->GetDbfDate(), QDate(1999, 12, 31));
    EXPECT_EQ(errorText([&] { t->SetDbfDate(QDate()); }),
              QStringLiteral("SetDbfDate: Неверное значение даты"));
    // A valid date, but before 1900, where the year byte starts.
    EXPECT_EQ(errorText([&] { t->SetDbfDate(QDate(1899, 1, 1)); }),
              QStringLiteral("SetDbfDate: Неверное значение даты"));
    t->Close();
    const QJsonObject read = tolvtest::dbfRead(path(), QStringLiteral("cp1251"));
    // The date set by hand outlives Close(), which must not put the clock's 2011-05-02 back.
    EXPECT_EQ(read[QStringLiteral("date")].toString(), QStringLiteral("1999-12-31"));
}

TEST_F(DbfTableTest, ABufferedTableWritesTheSameFileAsAnUnbufferedOne) {
    // Records of 256 bytes: more than one batch of appends is held and written before the table closes.
    constexpr int kRecords = 6000;
    // Runs the same steps on either kind of table; only the buffering and the file name differ,
    // and the fixed clock gives both headers the same date.
    const auto fill = [&](const QString& name, bool buffered) {
        auto t =
            create({{"N", TFLDType::bfNumber, 5}, {"C", TFLDType::bfString, 250}}, TCodePage::ANSI, name);
        t->SetBuffered(buffered);
        for (int v = 1; v <= kRecords; ++v) {
            t->Append();
            t->SetFieldData(1, QString::number(v));
            t->SetFieldData(2, QStringLiteral("запис %1").arg(v));
            if (v % 2 == 0 || v == kRecords) t->Post();  // the odd ones go out with the next append
        }
        // Changes to written records and to held ones, an insert across the two, a deletion.
        t->GoToRecord(3);
        t->SetFieldData(1, QStringLiteral("99999"));
        // Among the last records appended, so the value must be right even while the record is
        // only held in memory.
        t->GoToRecord(kRecords - 10);
        EXPECT_EQ(t->GetFieldData(1), QString::number(kRecords - 10));
        t->SetFieldData(2, QStringLiteral("змінено"));
        t->Post();
        t->GoToRecord(4090);
        t->Insert();
        t->SetFieldData(1, QStringLiteral("-1"));
        t->Post();
        t->GoToRecord(10);
        t->SetDeleteStatus(true);
        EXPECT_EQ(t->RecordCount(), kRecords + 1);
        if (buffered) {
            // Held records are not in the file yet: its count is that of the batches written.
            const QByteArray held = bytes(name);
            // Two of the four count bytes are enough, since 6001 is below 65536. Strictly less
            // means that some records are still held at this point.
            EXPECT_LT(qint64(quint8(held[4]) | quint8(held[5]) << 8), kRecords + 1);
        }
        t->Close();
    };
    fill(QStringLiteral("U.DBF"), false);
    fill(QStringLiteral("T.DBF"), true);
    // Compares whole files, so order, header, count and end byte must agree, whichever way the
    // records got there.
    EXPECT_EQ(bytes(QStringLiteral("T.DBF")), bytes(QStringLiteral("U.DBF")));
    const auto [values, deleted] = readBack();
    // 6000 appended, one inserted and one deleted leave 6000 live. ASSERT, because the indexes
    // below need them all.
    ASSERT_EQ(values.size(), kRecords);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(values[2], QJsonValue("99999"));
    // The inserted record is number 4090, index 4089; the deleted record 10 before it is not
    // listed, which moves it to 4088.
    EXPECT_EQ(values[4088], QJsonValue("-1"));
    EXPECT_EQ(values[kRecords - 1], QJsonValue(QString::number(kRecords)));
}

}  // namespace
