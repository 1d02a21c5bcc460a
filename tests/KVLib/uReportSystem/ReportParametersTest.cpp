/*
 * Checks how values turn into the texts a report template prints, and how a filled RTF template
 * reaches the disk and the desktop. The first tests fill a ReportParameters under a group name and
 * read the texts back by group, @ and name. The last two go on through rtf::Engine, which gets its
 * input file, output file and variables before executeRtf runs it. Both put their own function in
 * the shared open handler and restore the old one at the end, because theirs refers to local
 * variables.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "kv_DBRecord.h"
#include "kv_ReportSystem.h"
#include "kv_RtfUtil.h"
#include "kv_Valuta.h"
#include "platform/core/DateTime.h"
#include "platform/data/MemTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/Shell.h"
#include "platform/rtf/RtfEngine.h"

namespace {

using ReportSys::ReportParameters;

TEST(ReportParameters, MoneyComesInSixForms) {
    // The currency words come first, because the _T form spells the amount with them.
    utl::Valuta::setValuta(QStringLiteral("грн"), QStringLiteral("коп"), 0, 0);
    // Zero is the special row: _E and _FE are empty while _T still spells it out. For -5.25 the
    // sign becomes the word "минус" and the 25 kopecks carry none.
    const struct {
        double amount;
        QStringList texts;  // NAME, _F, _F4, _E, _FE, _T
    } cases[] = {
        {0, {"0", "0.00", "0.0000", "", "", "ноль грн 00 коп"}},
        {12.5, {"12.5", "12.50", "12.5000", "0", "12.50", "двенадцать грн 50 коп"}},
        {1234.56,
         {"1234.56", "1234.56", "1234.5600", "0", "1234.56",
          "одна тысяча двести тридцать четыре грн 56 коп"}},
        {-5.25, {"-5.25", "-5.25", "-5.2500", "0", "-5.25", "минус пять грн 25 коп"}},
    };
    // The order must match the texts in the rows above, since one index walks both lists. The
    // empty suffix stands for the plain name.
    const QStringList suffixes{"", "_F", "_F4", "_E", "_FE", "_T"};
    for (const auto& c : cases) {
        ReportParameters p(QStringLiteral("CONTRACT"));
        p.addMoneyParam(QStringLiteral("DEPOSIT_SUM"), c.amount);
        // Zero gives six names too, so a form with an empty text still counts as a name.
        EXPECT_EQ(p.getNames().size(), 6);
        for (int i = 0; i < suffixes.size(); ++i)
            EXPECT_EQ(p.getValue(QStringLiteral("CONTRACT@DEPOSIT_SUM") + suffixes[i]), c.texts[i])
                << c.amount << suffixes[i].toStdString();
    }
}

// The rule works name by name, not call by call. SUMMA is taken by 1550, so the money call cannot
// change it, but its suffixed names are still free and come from 15.5.
TEST(ReportParameters, TheFirstValueOfANameWins) {
    ReportParameters p(QStringLiteral("OPER"));
    p.addParam(QStringLiteral("SUMMA"), 1550);
    p.addMoneyParam(QStringLiteral("SUMMA"), 15.5);
    p.addParam(QStringLiteral("SUMMA"), QStringLiteral("later"));
    EXPECT_EQ(p.getValue(QStringLiteral("OPER@SUMMA")), QStringLiteral("1550"));
    EXPECT_EQ(p.getValue(QStringLiteral("OPER@SUMMA_F")), QStringLiteral("15.50"));
    // The names come back sorted, not in the order of adding: _F4 stands before _FE because a
    // digit sorts before a letter.
    EXPECT_EQ(p.getNames(), (QStringList{"OPER@SUMMA", "OPER@SUMMA_E", "OPER@SUMMA_F", "OPER@SUMMA_F4",
                                         "OPER@SUMMA_FE", "OPER@SUMMA_T"}));
}

TEST(ReportParameters, ValuesBecomeTexts) {
    ReportParameters p(QStringLiteral("COMMON"));
    // A null and an unset variant leave no name behind, while an empty string is a value and keeps
    // its name in the list below.
    p.addParam(QStringLiteral("NULL"), core::Variant::null());
    p.addParam(QStringLiteral("UNSET"), core::Variant());
    p.addParam(QStringLiteral("EMPTY"), QString());
    // With no time of day the text is the date alone; the next value has one and prints it to the
    // second.
    p.addParam(QStringLiteral("DATE"), core::DateTime::encode(2026, 12, 9));
    p.addParam(QStringLiteral("STAMP"), core::DateTime::encode(2026, 12, 9, 14, 30, 5));
    p.addParam(QStringLiteral("INT"), 42);
    // In binary the sum is slightly more than 0.3, so the expected "0.3" shows that the text is
    // rounded.
    p.addParam(QStringLiteral("REAL"), 0.1 + 0.2);
    // The false flag leaves out the group, so the key is PLAIN and not COMMON@PLAIN.
    p.addParam(QStringLiteral("PLAIN"), QStringLiteral("x"), false);
    EXPECT_EQ(p.getNames(), (QStringList{"COMMON@DATE", "COMMON@EMPTY", "COMMON@INT", "COMMON@REAL",
                                         "COMMON@STAMP", "PLAIN"}));
    EXPECT_EQ(p.getValue(QStringLiteral("COMMON@DATE")), QStringLiteral("09.12.2026"));
    EXPECT_EQ(p.getValue(QStringLiteral("COMMON@STAMP")), QStringLiteral("09.12.2026 14:30:05"));
    EXPECT_EQ(p.getValue(QStringLiteral("COMMON@INT")), QStringLiteral("42"));
    EXPECT_EQ(p.getValue(QStringLiteral("COMMON@REAL")), QStringLiteral("0.3"));
    EXPECT_EQ(p.getValue(QStringLiteral("COMMON@ABSENT")), QString());
    EXPECT_TRUE(p.hasValues());
    p.clear();
    EXPECT_FALSE(p.hasValues());
}

// Percents are stored in hundredths: 1550 reads 15.5 and 25 reads 0.25. DEPOSIT_SUM is a whole
// number as well but stays 100000.
TEST(ReportParameters, RecordFieldsWithStoredPercents) {
    ufb::TDBRecord record(QStringLiteral("CONTRACTS"), nullptr);
    record.SetField(QStringLiteral("DEPOSIT_PERC"), 1550);
    record.SetField(QStringLiteral("PENALTY_PERC"), 25);
    record.SetField(QStringLiteral("DEPOSIT_SUM"), 100000);
    record.SetField(QStringLiteral("NUM"), QStringLiteral("К-1"));
    record.SetField(QStringLiteral("CLOSE_DATE"), core::Variant::null());
    ReportParameters p(QStringLiteral("CONTRACT"));
    p.addRecordFields(record);
    EXPECT_EQ(p.getValue(QStringLiteral("CONTRACT@DEPOSIT_PERC")), QStringLiteral("15.5"));
    EXPECT_EQ(p.getValue(QStringLiteral("CONTRACT@PENALTY_PERC")), QStringLiteral("0.25"));
    EXPECT_EQ(p.getValue(QStringLiteral("CONTRACT@DEPOSIT_SUM")), QStringLiteral("100000"));
    EXPECT_EQ(p.getValue(QStringLiteral("CONTRACT@NUM")), QStringLiteral("К-1"));
    EXPECT_FALSE(p.getNames().contains(QStringLiteral("CONTRACT@CLOSE_DATE")));
}

TEST(ReportParameters, DatasetsFillTheTablesOfATemplate) {
    data::MemTable subjects;
    // The object name is the key of the table, both in getDataSet and in the labels of the
    // template, and its case matters.
    subjects.setObjectName(QStringLiteral("mSubjs"));
    subjects.addField(QStringLiteral("NAME"), data::DataType::String, 40);
    subjects.addField(QStringLiteral("WEIGHT"), data::DataType::Float);
    subjects.open();
    for (auto [name, weight] : {std::pair{u"Кільце", 2.5}, std::pair{u"Ланцюжок", 10.0}}) {
        subjects.append();
        // The names are UTF-16 literals held as plain pointers, hence the conversion.
        subjects[QStringLiteral("NAME")].setValue(QString::fromUtf16(name));
        subjects[QStringLiteral("WEIGHT")].setValue(weight);
        subjects.post();
    }
    ReportParameters p(QStringLiteral("CONTRACT"));
    p.addDataSet(&subjects);
    EXPECT_EQ(p.getDataSetCount(), 1);
    EXPECT_EQ(p.getDataSet(QStringLiteral("mSubjs")), &subjects);
    EXPECT_EQ(p.getDataSet(QStringLiteral("msubjs")), nullptr);
    EXPECT_EQ(p.getDataSetNames(), QStringList{QStringLiteral("mSubjs")});

    QTemporaryDir dir;
    QFile tpl(dir.filePath(QStringLiteral("t.rtf")));
    ASSERT_TRUE(tpl.open(QIODevice::WriteOnly));
    // The part between [[#mSubjs]] and [[/mSubjs]] is repeated for each row of the table.
    tpl.write("{\\rtf1 [[CONTRACT@NUM]]\\par [[#mSubjs]][[mSubjs.NAME]]=[[mSubjs.WEIGHT]][[/mSubjs]]\\par}");
    // Closing flushes the template to the disk before the engine reads it.
    tpl.close();
    rtf::Engine engine;
    engine.setInputFile(tpl.fileName());
    // Nothing here creates the folder "out"; the run has to make it.
    engine.setOutputFile(dir.filePath(QStringLiteral("out/d.rtf")));
    ReportSys::addRtfVar(engine, QStringLiteral("CONTRACT@NUM"), QStringLiteral("К-1"));
    ReportSys::addRtfVar(engine, QStringLiteral("CONTRACT@NUM"), QStringLiteral("К-2"));
    EXPECT_EQ(engine.varValue(QStringLiteral("CONTRACT@NUM")), QStringLiteral("К-1"));
    QStringList opened;
    // The handler stands in for the desktop: it notes the path and reports success, so no program
    // starts.
    const auto old = os::setOpenHandler([&](const QString& path) {
        opened << path;
        return true;
    });
    EXPECT_EQ(ReportSys::executeRtf(engine, p.getDataSetArray(), true),
              dir.filePath(QStringLiteral("out/d.rtf")));
    os::setOpenHandler(old);
    EXPECT_EQ(opened, QStringList{dir.filePath(QStringLiteral("out/d.rtf"))});
    QFile out(dir.filePath(QStringLiteral("out/d.rtf")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray text = out.readAll();
    // Each letter is written as its Unicode number and then its Windows-1251 byte: К is 1050 and
    // CA. A reader that does not know the first uses the second.
    EXPECT_TRUE(text.contains("\\u1050\\'ca\\u1110\\'b3\\u1083\\'eb\\u1100\\'fc\\u1094\\'f6\\u1077\\'e5=2.5"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("=10")) << text.toStdString();
}

// A document the desktop cannot open is still written: the user is told where (the file and its folder),
// and why it was not opened, in a box rather than only on the standard error.
TEST(ReportParameters, ADocumentThatCannotBeOpenedSaysWhereItWasWritten) {
    QTemporaryDir dir;
    QFile tpl(dir.filePath(QStringLiteral("t.rtf")));
    ASSERT_TRUE(tpl.open(QIODevice::WriteOnly));
    tpl.write("{\\rtf1 [[CONTRACT@NUM]]\\par}");
    tpl.close();
    rtf::Engine engine;
    engine.setInputFile(tpl.fileName());
    const QString written = dir.filePath(QStringLiteral("out/d.rtf"));
    engine.setOutputFile(written);
    ReportSys::addRtfVar(engine, QStringLiteral("CONTRACT@NUM"), QStringLiteral("К-1"));
    ui::ScriptedDialogs boxes;
    const ui::ScopedDialogs scoped(&boxes);
    // The handler reads this flag by reference, so one handler can first fail and later succeed.
    bool opens = false;
    const auto old = os::setOpenHandler([&opens](const QString&) { return opens; });
    EXPECT_EQ(ReportSys::executeRtf(engine, {}, true), written);
    EXPECT_TRUE(QFile::exists(written));
    // The reason depends on the machine running the test, so the expected words are chosen by
    // looking for xdg-open here as well.
    const QString why = QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()
                            ? QStringLiteral(
                                  "на компьютере нет программы xdg-open, которой рабочий стол "
                                  "открывает документы")
                            : QStringLiteral("на компьютере нет программы, которая открывает такие файлы");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Warning);
    // One call fills all three places, so a percent sign inside a path is not taken for a place to
    // fill.
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("Файл записан:\n%1\nи не открыт: %2.\nОн лежит в папке:\n%3")
                  .arg(written, why, dir.filePath(QStringLiteral("out"))));

    // Opened: nothing to say.
    boxes.shown.clear();
    opens = true;
    EXPECT_EQ(ReportSys::executeRtf(engine, {}, true), written);
    EXPECT_TRUE(boxes.shown.empty());
    os::setOpenHandler(old);
}

}  // namespace
