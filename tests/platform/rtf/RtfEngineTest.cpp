/*
 * Fills RTF templates with the engine and reads the results back as text. The golden cases pair a
 * fixture template with variables, tables and the lines expected from it; one test runs them all
 * through real files, then holds both the test reader's text and a LibreOffice conversion against
 * the same list. The smaller tests, largely on templates held in memory, pin down escaping, token
 * lookup, block repetition, error messages with their positions, and limits on lengths. Texts from
 * files pass through rtftest::lines before comparison, so the expected lists hold only trimmed,
 * non-empty lines.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "RtfText.h"
#include "platform/rtf/RtfEngine.h"

// The printer has to sit in the namespace of QString itself, because googletest finds PrintTo by
// argument-dependent lookup. The macros open a namespace only where Qt was built with one.
QT_BEGIN_NAMESPACE
// Readable failures: the texts as UTF-8.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// ADD_FAILURE is used because the ASSERT macros need a function returning void. After a failed
// open the test goes on with an empty array, so a comparison that follows fails as well.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "cannot read " << path.toStdString();
    return f.readAll();
}

// The fixture folder comes from the build as a string literal macro; it must stay a literal, since
// it is joined to "/" at compile time.
QString fixture(const char* name) {
    return QStringLiteral(TOLV_RTF_FIXTURES "/") + QString::fromUtf8(name);
}

using Vars = std::vector<std::pair<QString, QString>>;

// One template with its data and the text it must give. The expected list is compared after
// rtftest::lines, so it has no empty entries, and a value with a line break takes two entries.
struct GoldenCase {
    const char* name;
    const char* templateFile;
    Vars vars;
    std::vector<rtf::Table> tables;
    QStringList expected;
};

// Gives the first count rows of a fixed list, numbered from 1. The count must stay between 0 and
// 3, as the names and sums are indexed without a check. With 0 the table is still passed, with its
// columns but no rows, which is a different input from leaving the table out.
rtf::Table subjects(int count) {
    rtf::Table t{
        QStringLiteral("mSubjs"), {QStringLiteral("NO"), QStringLiteral("NAME"), QStringLiteral("SUM")}, {}};
    // The second name breaks over two lines and the third holds braces, so the cells exercise
    // escaping as well as repetition.
    const QStringList names{QStringLiteral("Кільце"), QStringLiteral("Ланцюжок\nзолотий"),
                            QStringLiteral("Сережки {пара}")};
    const QStringList sums{QStringLiteral("100.00"), QStringLiteral("200.50"), QStringLiteral("300.00")};
    for (int i = 0; i < count; ++i) t.rows.push_back({QString::number(i + 1), names[i], sums[i]});
    return t;
}

// The tab inside the second name must survive to the expected lines: rtftest::lines trims only the
// ends of a line, not its middle.
rtf::Table services() {
    return rtf::Table{QStringLiteral("Service"),
                      {QStringLiteral("NAME"), QStringLiteral("PRICE")},
                      {{QStringLiteral("Оцінка"), QStringLiteral("10.00")},
                       {QStringLiteral("Зберігання\tмісяць"), QStringLiteral("5.00")}}};
}

// The client's name carries a backslash, braces and Ukrainian letters, each of which would damage
// the document or the text if it were written unescaped or in the wrong code page.
const Vars kVars{{QStringLiteral("CONTRACT@NUM"), QStringLiteral("К-17/2026")},
                 {QStringLiteral("CONTRACT@DATE"), QStringLiteral("09.12.2026")},
                 {QStringLiteral("CLIENT@NAME"), QStringLiteral("Ґанна Їжак-Єгоренко \\ {і ї є ґ}")},
                 {QStringLiteral("CONTRACT@SUM_F"), QStringLiteral("1234.56")}};

// Builds the expected lists from shared pieces, so a change to a fixture's fixed text is made in
// one place for the cases that use it.
std::vector<GoldenCase> goldenCases() {
    const QStringList contractHead{QStringLiteral("Договор № К-17/2026 от 09.12.2026"),
                                   QStringLiteral("Клієнт: Ґанна Їжак-Єгоренко \\ {і ї є ґ}"),
                                   QStringLiteral("№"), QStringLiteral("Предмет"), QStringLiteral("Сумма")};
    // Every cell ends a line in the reader, so a table row reads as one entry per cell; the second
    // row has four because its name breaks in two.
    const QStringList contractRows{
        QStringLiteral("1"),      QStringLiteral("Кільце"),   QStringLiteral("100.00"),
        QStringLiteral("2"),      QStringLiteral("Ланцюжок"), QStringLiteral("золотий"),
        QStringLiteral("200.50"), QStringLiteral("3"),        QStringLiteral("Сережки {пара}"),
        QStringLiteral("300.00")};
    const QStringList contractTail{QStringLiteral("Итого"),
                                   QStringLiteral("1234.56"),
                                   QStringLiteral("Услуга: Оцінка"),
                                   QStringLiteral("Цена 10.00"),
                                   QStringLiteral("Услуга: Зберігання\tмісяць"),
                                   QStringLiteral("Цена 5.00"),
                                   QStringLiteral("Конец")};
    const QStringList splitHead{QStringLiteral("Договор К-17/2026 от 09.12.2026"),
                                QStringLiteral("Клиент: Ґанна Їжак-Єгоренко \\ {і ї є ґ}"),
                                QStringLiteral("Услуга: Оцінка цена 10.00"),
                                QStringLiteral("Услуга: Зберігання\tмісяць цена 5.00"),
                                QStringLiteral("Предмет"),
                                QStringLiteral("Сумма")};
    const QStringList splitRows{QStringLiteral("Кільце"),   QStringLiteral("100.00"),
                                QStringLiteral("Ланцюжок"), QStringLiteral("золотий"),
                                QStringLiteral("200.50"),   QStringLiteral("Сережки {пара}"),
                                QStringLiteral("300.00")};
    // An empty table and an absent one must both make their block vanish. The second case passes
    // subjects with no rows and no services at all: the column headings and the total stay, the
    // rows and service lines go. The last case passes no tables, so only entries 0, 1, 4 and 5 of
    // splitHead remain, entries 2 and 3 being the service lines.
    return {
        {"saved by Writer, three rows",
         "contract.rtf",
         kVars,
         {subjects(3), services()},
         contractHead + contractRows + contractTail},
        {"saved by Writer, no rows and no services",
         "contract.rtf",
         kVars,
         {subjects(0)},
         contractHead +
             QStringList{QStringLiteral("Итого"), QStringLiteral("1234.56"), QStringLiteral("Конец")}},
        {"written by hand, split tokens",
         "split.rtf",
         kVars,
         {subjects(3), services()},
         splitHead + splitRows + QStringList{QStringLiteral("Конец")}},
        {"written by hand, tables absent",
         "split.rtf",
         kVars,
         {},
         QStringList{splitHead[0], splitHead[1], splitHead[4], splitHead[5], QStringLiteral("Конец")}},
    };
}

// Fills every golden case, reads each output back with the test reader, then with LibreOffice in one
// run for all files (it is slow to start).
TEST(RtfEngineGolden, FilledTemplatesReadBackAsExpected) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto cases = goldenCases();
    QStringList outputs;
    // The index names the files: case 0 is written to out/case0.rtf and later read from
    // txt/case0.txt, so both loops must walk the same list in the same order.
    for (size_t i = 0; i < cases.size(); ++i) {
        const GoldenCase& c = cases[i];
        SCOPED_TRACE(c.name);
        rtf::Engine engine;
        engine.setInputFile(fixture(c.templateFile));
        // The out folder does not exist yet; execute has to create it for the first case.
        const QString out = dir.filePath(QStringLiteral("out/case%1.rtf").arg(i));
        engine.setOutputFile(out);
        for (const auto& [name, value] : c.vars) engine.createVar(name, value);
        EXPECT_EQ(engine.execute(c.tables), out);
        EXPECT_EQ(rtftest::lines(rtftest::rtfToText(readFile(out))), c.expected);
        outputs << out;
    }
    // A missing LibreOffice fails the test instead of skipping it, but only after the checks with
    // the test reader have run.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    ASSERT_FALSE(soffice.isEmpty()) << "LibreOffice Writer is needed (libreoffice-writer-nogui)";
    QProcess lo;
    lo.setWorkingDirectory(dir.path());
    // Both output channels go into one log, which is printed beside a mismatch to show why a
    // conversion went wrong.
    lo.setProcessChannelMode(QProcess::MergedChannels);
    // A profile of its own inside the temporary folder keeps the run apart from the user's
    // settings and from a LibreOffice already open on the default profile.
    QStringList args{
        QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
        QStringLiteral("--headless"),
        QStringLiteral("--convert-to"),
        QStringLiteral("txt:Text (encoded):UTF8"),
        QStringLiteral("--outdir"),
        dir.filePath(QStringLiteral("txt"))};
    lo.start(soffice, args + outputs);
    // The limit is three minutes for all files together. A process that failed to start also ends
    // up here.
    ASSERT_TRUE(lo.waitForFinished(180000)) << "LibreOffice did not finish";
    const QByteArray log = lo.readAll();
    // The exit code is not looked at: a file that was not converted shows up as an unreadable text
    // file.
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QByteArray txt = readFile(dir.filePath(QStringLiteral("txt/case%1.txt").arg(i)));
        EXPECT_EQ(rtftest::lines(QString::fromUtf8(txt)), cases[i].expected) << log.toStdString();
    }
}

TEST(RtfEngine, ValuesAreEscaped) {
    const struct {
        QString text;
        int uc;
        QByteArray rtf;
    } cases[] = {
        {QStringLiteral("a\\b{c}d"), 1, "a\\\\b\\{c\\}d"},
        {QStringLiteral("1\n2\r\n3\t4"), 1, "1\\line 2\\line 3\\tab 4"},
        {QStringLiteral("Ая"), 1, "\\u1040\\'c0\\u1103\\'ff"},
        {QStringLiteral("іїєґ"), 1, "\\u1110\\'b3\\u1111\\'bf\\u1108\\'ba\\u1169\\'b4"},
        {QStringLiteral("Ж"), 2, "\\u1046\\'c6?"},
        {QStringLiteral("Ж1"), 0, "\\u1046 1"},
        {QStringLiteral("€ ✓"), 1, "\\u8364\\'88 \\u10003?"},
        {QString(QChar(0xFB01)), 1, "\\u-1279?"},
    };
    for (const auto& c : cases) EXPECT_EQ(rtf::escapeText(c.text, c.uc), c.rtf) << c.text.toStdString();
}

// Names are compared with regard to case, so a@x is as unknown as B@Y, and both leave an empty
// place between the bars. The one engine serves several fills, and variables added between them
// take effect in the next.
TEST(RtfEngine, FirstValueOfANameWinsAndMissingOnesPrintNothing) {
    rtf::Engine engine;
    engine.createVar(QStringLiteral("A@X"), QStringLiteral("first"));
    engine.createVar(QStringLiteral("A@X"), QStringLiteral("second"));
    EXPECT_TRUE(engine.hasVar(QStringLiteral("A@X")));
    EXPECT_FALSE(engine.hasVar(QStringLiteral("a@x")));
    const QByteArray out = engine.fill("{\\rtf1 [[A@X]]|[[a@x]]|[[B@Y]]\\par}", {});
    EXPECT_EQ(rtftest::rtfToText(out), QStringLiteral("first||\n"));
    // Inserted values are never read as tokens.
    engine.createVar(QStringLiteral("A@Z"), QStringLiteral("[[A@X]]"));
    EXPECT_EQ(rtftest::rtfToText(engine.fill("{\\rtf1 [[A@Z]]}", {})), QStringLiteral("[[A@X]]"));
    // A value after a control word does not run into it.
    EXPECT_EQ(rtftest::rtfToText(engine.fill("{\\rtf1 {\\b[[A@X]]}}", {})), QStringLiteral("first"));
    // Brackets that open no token stay text.
    EXPECT_EQ(rtftest::rtfToText(engine.fill("{\\rtf1 [[ x]] [[1]] [x]}", {})),
              QStringLiteral("[[ x]] [[1]] [x]"));
}

TEST(RtfEngine, ExecuteCreatesTheLastFolderLevelAndReportsUnreadableTemplates) {
    QTemporaryDir dir;
    rtf::Engine engine;
    engine.setInputFile(fixture("split.rtf"));
    engine.setOutputFile(dir.filePath(QStringLiteral("reportsOut/doc.rtf")));
    EXPECT_EQ(engine.execute(), dir.filePath(QStringLiteral("reportsOut/doc.rtf")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("reportsOut/doc.rtf"))));
    // The output path is still the valid one from before, so the exception can come only from the
    // template that does not exist.
    engine.setInputFile(dir.filePath(QStringLiteral("none.rtf")));
    EXPECT_THROW(engine.execute(), core::Exception);
}

TEST(RtfEngine, MalformedTemplatesFailWithTheirMessage) {
    const rtf::Table t{QStringLiteral("T"), {QStringLiteral("A")}, {{QStringLiteral("1")}}};
    // Positions count from 1, and the byte is that of the token's first bracket. In "{\rtf1
    // [[#T]]\par [[#U]]" the first token starts after 7 bytes, hence byte 8; 6 bytes of token and
    // 5 of "\par " later the second is at byte 19, in paragraph 2. Nested and crossing blocks give
    // the same message, because the inner opening is refused before either end matters.
    const struct {
        QByteArray rtf;
        QString message;
    } cases[] = {
        {"{\\rtf1 x [[A@B\\par ]]}",
         QStringLiteral("Метка «[[A@B» не закрыта в своём абзаце (абзац 1, байт 10)")},
        {"{\\rtf1 [[#T]]\\par [[#U]]\\par [[/U]]\\par [[/T]]\\par}",
         QStringLiteral("Блок «[[#U]]» вложен в блок «[[#T]]» (абзац 2, байт 19)")},
        {"{\\rtf1 [[#T]]\\par [[#U]]\\par [[/T]]\\par [[/U]]\\par}",
         QStringLiteral("Блок «[[#U]]» вложен в блок «[[#T]]» (абзац 2, байт 19)")},
        {"{\\rtf1 [[#T]]\\par [[/U]]\\par}",
         QStringLiteral("Конец блока «[[/U]]» пересекает блок «[[#T]]» (абзац 2, байт 19)")},
        {"{\\rtf1 [[/T]]\\par}", QStringLiteral("Конец блока «[[/T]]» без его начала (абзац 1, байт 8)")},
        {"{\\rtf1 [[#T]]\\par}", QStringLiteral("Блок «[[#T]]» не закрыт (абзац 1, байт 8)")},
        {"{\\rtf1 [[T.A]]\\par}",
         QStringLiteral("Столбец «[[T.A]]» стоит вне блока своей таблицы (абзац 1, байт 8)")},
        {"{\\rtf1 [[#T]][[T.B]][[/T]]\\par}",
         QStringLiteral("В таблице «T» нет столбца «B»: «[[T.B]]» (абзац 1, байт 14)")},
        {"{\\rtf1 {\\b a\\par [[#T]]\\par} [[/T]]\\par}",
         QStringLiteral("Блок «[[#T]]» нельзя вырезать целыми группами RTF (абзац 2, байт 18)")},
        {"{\\rtf1 [[#T]] [[/T]]}",
         QStringLiteral("Блок «[[#T]]» нельзя вырезать целыми группами RTF (абзац 1, байт 8)")},
        {"{\\rtf1 [[A]]\\par}", QStringLiteral("Неверная метка «[[A]]» (абзац 1, байт 8)")},
        {"{\\rtf1 [[A@B@C]]\\par}", QStringLiteral("Неверная метка «[[A@B@C]]» (абзац 1, байт 8)")},
    };
    for (const auto& c : cases) {
        try {
            // A fresh engine for each case keeps them independent. Reaching the next line means
            // nothing was thrown; an exception of another type leaves the loop and fails the test.
            rtf::Engine().fill(c.rtf, {t});
            ADD_FAILURE() << "accepted: " << c.rtf.toStdString();
        } catch (const rtf::TemplateError& e) {
            EXPECT_EQ(e.message(), c.message) << c.rtf.toStdString();
        }
    }
}

// The table has two rows, so whatever surrounds the markers in their paragraph or table row must
// appear twice, and the text before and after it once.
TEST(RtfEngine, BlocksRepeatWholeParagraphsAndRows) {
    const rtf::Table t{
        QStringLiteral("T"), {QStringLiteral("A")}, {{QStringLiteral("1")}, {QStringLiteral("2")}}};
    const struct {
        QByteArray rtf;
        QString text;
    } cases[] = {
        // One paragraph holds both markers.
        {"{\\rtf1 head\\par [[#T]]<[[T.A]]>[[/T]]\\par tail\\par}", QStringLiteral("head\n<1>\n<2>\ntail\n")},
        // A paragraph whose text sits in a group closed after its \par.
        {"{\\rtf1 head\\par {\\b [[#T]][[T.A]][[/T]]\\par }tail\\par}", QStringLiteral("head\n1\n2\ntail\n")},
        // One row holds both markers; the row definition repeats with it.
        {"{\\rtf1 \\trowd\\cellx100\\pard\\intbl [[#T]][[T.A]][[/T]]\\cell\\row\\pard end\\par}",
         QStringLiteral("1\n\n2\n\nend\n")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtftest::rtfToText(rtf::Engine().fill(c.rtf, {t})), c.text) << c.rtf.toStdString();
    // The reader gives no text for \trowd, so the repeated row definition has to be counted in the
    // raw output: one in the template, two after filling two rows.
    const QByteArray rowTemplate = "{\\rtf1 \\trowd\\cellx100\\pard\\intbl [[#T]][[T.A]][[/T]]\\cell\\row}";
    EXPECT_EQ(rtf::Engine().fill(rowTemplate, {t}).count("\\trowd"), 2);
}

}  // namespace

// Lengths a template writes into its control words are its own to choose: binary data longer than the
// file, and fallback counts of millions, must neither read outside the template nor blow the document up.
TEST(RtfEngine, HostileLengthsStayInsideTheTemplateAndTheDocumentStaysSmall) {
    rtf::Engine engine;
    engine.createVar(QStringLiteral("A@B"), QStringLiteral("Договір"));
    // A null text means the output must equal the template byte for byte: the \bin length swallows
    // the rest of the file, so the token in it is data and stays unfilled. Such cases need
    // QString(), not an empty literal, which is not null.
    const struct {
        const char* name;
        QByteArray rtf;
        QString text;  // as the test reader reads the filled document; null: written as read
    } cases[] = {
        {.name = "binary data to the 32-bit limit ends at the file's end",
         .rtf = "{\\rtf1 \\bin2147483647 [[A@B]]}",
         .text = QString()},
        {.name = "binary data past 32 bits ends at the file's end",
         .rtf = "{\\rtf1 \\bin4294967296 [[A@B]]}",
         .text = QString()},
        {.name = "binary data of a length too long for any number",
         .rtf = "{\\rtf1 \\bin99999999999999999999999 [[A@B]]}",
         .text = QString()},
        {.name = "binary data of a few bytes is passed over",
         .rtf = "{\\rtf1 \\bin3 xyz[[A@B]]\\par}",
         .text = QStringLiteral("Договір\n")},
        {.name = "a negative length passes over nothing",
         .rtf = "{\\rtf1 \\bin-2147483648 [[A@B]]\\par}",
         .text = QStringLiteral("Договір\n")},
        {.name = "fifty million fallback bytes",
         .rtf = "{\\rtf1 {\\uc50000000 [[A@B]]} tail\\par}",
         .text = QStringLiteral("Договір tail\n")},
        {.name = "the largest fallback count",
         .rtf = "{\\rtf1 {\\uc2147483647 [[A@B]]} tail\\par}",
         .text = QStringLiteral("Договір tail\n")},
        {.name = "a fallback count past 32 bits",
         .rtf = "{\\rtf1 {\\uc4294967297 [[A@B]]} tail\\par}",
         .text = QStringLiteral("Договір tail\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray out;
        ASSERT_NO_THROW(out = engine.fill(c.rtf, {}));
        EXPECT_LT(out.size(), c.rtf.size() + 200);
        if (c.text.isNull())
            EXPECT_EQ(out, c.rtf);
        else
            EXPECT_EQ(rtftest::rtfToText(out), c.text) << out.toStdString();
    }
}
