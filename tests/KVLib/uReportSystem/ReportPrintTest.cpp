// Producing a document from a template: its name, its folder, the engine's errors, and the document as
// a word processor reads it.

#include <QProcess>
#include <QStandardPaths>

#include "ReportSystemFixture.h"
#include "platform/data/MemTable.h"
#include "tests/support/ErrorText.h"
#include "tests/support/WriterText.h"

namespace {

using ReportSys::ReportTemplate;
using rstest::TestEvent;
using tolvtest::errorText;

// event_ is the event of the latest eventWithTemplate call. After releaseInstance that call has to
// come again before event_ is used.
class Printing : public rstest::ReportSystemTest {
protected:
    // An event with one group COMMON holding a value, and one template of the given file name.
    ReportTemplate* eventWithTemplate(const QString& file,
                                      const QString& body = QStringLiteral("[[COMMON@NUM]]")) {
        // The file is on disk before the event is added, so the event can find it by itself; the
        // count checked below tells whether it did.
        putTemplate("CNTR_OPEN", file, body);
        event_ = add("CNTR_OPEN", "Открытие договора", {"COMMON"});
        // A file without ".rtf" is never found in the folder; only a registration names it.
        if (event_->getTemplatesCount() == 0) event_->addTemplate(file, file, true, -1);
        // getParams gathers the values of the groups once and keeps them. Clearing it makes the
        // next call gather again, with the value added below.
        event_->getParams().clear();
        event_->getParamGroup("COMMON")->addParam("NUM", QStringLiteral("К-1"));
        return event_->getTemplate(0);
    }
    TestEvent* event_ = nullptr;
};

TEST_F(Printing, TheDocumentIsNamedByTheClockAndOpenedOnce) {
    // The time goes in front of ".rtf", with semicolons because Windows allows no colon in a file
    // name. "Акт" has no such ending, so there the time comes before the whole name.
    const struct {
        const char* file;
        const char* output;
    } cases[] = {
        {"[ru]Договор.rtf", "[ru]Договор_09.12.2026 14;30;05.rtf"},
        {"Акт", "_09.12.2026 14;30;05Акт"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts with a new system and an empty template folder; otherwise the template
        // of the case before could be the one at index 0.
        ReportSys::ReportSystem::releaseInstance();
        QDir(folder()).removeRecursively();
        opened_.clear();
        ReportTemplate* t = eventWithTemplate(QString::fromUtf8(c.file));
        // The caller gets the bare file name, while the desktop gets the full path.
        EXPECT_EQ(t->showReport(true), QString::fromUtf8(c.output));
        EXPECT_EQ(opened_, QStringList{sys().getOutPath() + u'/' + QString::fromUtf8(c.output)});
        EXPECT_TRUE(QFile::exists(sys().getOutPath() + u'/' + QString::fromUtf8(c.output)));
    }
    // Without the flag the document is only written; within the same second it replaces the first.
    const QString last = sys().getOutPath() + QStringLiteral("/_09.12.2026 14;30;05Акт");
    // The old text is a marker: finding the number of К in the file afterwards proves that it was
    // written anew.
    rstest::writeFile(last, "older");
    opened_.clear();
    // event_ still belongs to the last case, so this prints "Акт" once more.
    EXPECT_EQ(event_->getTemplate(0)->showReport(false), QStringLiteral("_09.12.2026 14;30;05Акт"));
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_TRUE(rstest::readFile(last).contains("\\u1050")) << rstest::readFile(last).toStdString();
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(Printing, NoValuesGiveTheBoxAndZero) {
    ReportTemplate* t = eventWithTemplate(QStringLiteral("Акт.rtf"));
    // Both have to be emptied. With the merged values alone cleared, the next call would take К-1
    // from the group again.
    event_->getParams().clear();
    event_->getParamGroup("COMMON")->clear();
    // "0" takes the place of a file name when there is nothing to print.
    EXPECT_EQ(t->showReport(true), "0");
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].type, ui::MsgType::Error);
    EXPECT_EQ(boxes_.shown[0].buttons, ui::Button::Ok);
    EXPECT_EQ(boxes_.shown[0].text,
              QStringLiteral("Для формирования документа не загружены необходимые значения."));
    EXPECT_TRUE(opened_.isEmpty());
}

TEST_F(Printing, TheOutputFolderIsMadeWithItsParentsOrReported) {
    ReportTemplate* t = eventWithTemplate(QStringLiteral("Акт.rtf"));
    const QString deep = dir_.filePath(QStringLiteral("out/a/b/c"));
    sys().setOutPath(deep);
    EXPECT_EQ(t->showReport(true), QStringLiteral("Акт_09.12.2026 14;30;05.rtf"));
    EXPECT_TRUE(QFile::exists(deep + QStringLiteral("/Акт_09.12.2026 14;30;05.rtf")));

    // A plain file in the way makes the folder impossible for every user, which taking away rights
    // would not do for an administrator.
    rstest::writeFile(dir_.filePath(QStringLiteral("blocked")), "a file where a folder should be");
    const QString blocked = dir_.filePath(QStringLiteral("blocked/docs"));
    sys().setOutPath(blocked);
    EXPECT_EQ(
        errorText([&] { t->showReport(true); }),
        QStringLiteral("Не удаётся создать директорию для сформированных документов: ") + blocked + u'.');
    // An empty path means the default folder beside the program, not the current folder.
    sys().setOutPath(QString());
    EXPECT_EQ(sys().getOutPath(), programDir() + QStringLiteral("/reportsOut"));
}

TEST_F(Printing, EngineErrorsReachTheCallerWithoutTablesAndABoxWithThem) {
    // A template the engine refuses: an unclosed repeated block, a parameter written without its group.
    const struct {
        const char* body;
        const char* words;
    } cases[] = {
        {"[[#mSubjs]] [[mSubjs.NAME]]", "Блок «[[#mSubjs]]» не закрыт"},
        {"[[COMMON@NUM]] [[CREDITED_NOTE]]", "Неверная метка «[[CREDITED_NOTE]]»"},
    };
    // The tables the last event keeps outlive it.
    data::MemTable subjects;
    subjects.setObjectName(QStringLiteral("mSubjs"));
    subjects.addField(QStringLiteral("NAME"), data::DataType::String, 40);
    // The table has no rows: its presence among the values is enough to change how an error is
    // told.
    subjects.open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        ReportSys::ReportSystem::releaseInstance();
        QDir(folder()).removeRecursively();
        boxes_.shown.clear();
        ReportTemplate* t = eventWithTemplate(QStringLiteral("Сломан.rtf"), QString::fromUtf8(c.body));
        // This first run has no tables, so the engine's error leaves showReport, and its words are
        // kept to compare with the box of the second run.
        const QString raw = errorText([&] { t->showReport(true); });
        EXPECT_TRUE(raw.startsWith(QString::fromUtf8(c.words))) << raw.toStdString();
        EXPECT_TRUE(boxes_.shown.empty());
        EXPECT_TRUE(opened_.isEmpty());

        // The merged values of the first run are still held, so without this the table added to
        // the group would not be seen.
        event_->getParams().clear();
        event_->getParamGroup("COMMON")->addDataSet(&subjects);
        // The file name comes back although the engine refused the template; what tells of the
        // failure is the box, and nothing is opened.
        EXPECT_EQ(t->showReport(true), QStringLiteral("Сломан_09.12.2026 14;30;05.rtf"));
        // With tables the same words are told first and by themselves: the template is RTF, and no saving
        // of it again mends a label.
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_EQ(boxes_.shown[0].type, ui::MsgType::Error);
        EXPECT_EQ(boxes_.shown[0].text, raw);
        EXPECT_TRUE(opened_.isEmpty());
    }

    // A template that cannot be read at all is said to be possibly no RTF, the failure after the words.
    boxes_.shown.clear();
    // The event of the last case still carries the table, so the error below goes to a box and not
    // to the caller.
    ReportTemplate* t = event_->getTemplate(0);
    // The template stays registered while its file is gone, so the failure comes when the engine
    // opens it.
    ASSERT_TRUE(QFile::remove(t->getFullFileName()));
    EXPECT_EQ(t->showReport(true), QStringLiteral("Сломан_09.12.2026 14;30;05.rtf"));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(
        boxes_.shown[0].text.startsWith(QStringLiteral("Ошибка при формировании документа.\nВозможно формат "
                                                       "файла шаблона документа не соответствует формату "
                                                       "RTF!\nПроверьте формат файла либо пересохраните его, "
                                                       "указав требуемый формат.\n\nИсходное сообщение об "
                                                       "ошибке:\n")));
    EXPECT_TRUE(boxes_.shown[0].text.endsWith(QStringLiteral("Не удаётся открыть шаблон документа: ") +
                                              t->getFullFileName()))
        << boxes_.shown[0].text.toStdString();
}

TEST_F(Printing, TheMergedValuesStayUntilTheNextClear) {
    eventWithTemplate(QStringLiteral("Акт.rtf"));
    // This first reading gathers the groups, and its result is what the change of the group below
    // does not reach.
    EXPECT_EQ(event_->getParams().getValue("COMMON@NUM"), QStringLiteral("К-1"));
    event_->getParamGroup("COMMON")->clear();
    event_->getParamGroup("COMMON")->addParam("NUM", QStringLiteral("К-2"));
    // The group already holds К-2, but the values gathered earlier are still the ones in use.
    EXPECT_EQ(event_->getParams().getValue("COMMON@NUM"), QStringLiteral("К-1"));
    event_->getParams().clear();
    EXPECT_EQ(event_->getParams().getValue("COMMON@NUM"), QStringLiteral("К-2"));
}

TEST_F(Printing, AMenuClickNeedsTheWindowsCallback) {
    ReportTemplate* t = eventWithTemplate(QStringLiteral("[ru]Договор.rtf"));
    // The error names the template by this name, not by its file.
    t->setName(QStringLiteral("Договор займа"));
    EXPECT_EQ(
        errorText([&] { t->showReportByMenuClick(); }),
        QStringLiteral("Не задана внешняя функция инициализации параметров события для шаблона документа "
                       "Договор займа"));
    std::vector<ReportTemplate*> filled;
    // The callback gets the template that was clicked and reaches the event through it. It has to
    // clear the merged values so that those it adds can be gathered.
    t->setInitParamsCallback([&](ReportTemplate* which) {
        filled.push_back(which);
        which->getEvent()->getParams().clear();
        which->getEvent()->getParamGroup("COMMON")->addParam("NUM", QStringLiteral("К-7"));
    });
    // With a callback set, one click calls it once and then opens one document.
    t->showReportByMenuClick();
    EXPECT_EQ(filled, std::vector<ReportTemplate*>{t});
    EXPECT_EQ(opened_.size(), 1);
}

// An event with two groups printed end to end; LibreOffice reads the document back.
TEST_F(Printing, AnEventWithTwoGroupsPrintsADocumentAWordProcessorReads) {
    // The template mixes both groups, two forms of one sum and a repeated block, so one document
    // covers each kind of label.
    putTemplate("CNTR_OPEN", QStringLiteral("[ua]Договір.rtf"),
                QStringLiteral("Договір [[CONTRACT@NUM]] від [[COMMON@DATE]]\nСума: [[CONTRACT@SUM_F]] "
                               "([[CONTRACT@SUM_T]])\n[[#mSubjs]][[mSubjs.NAME]];[[/mSubjs]]\nКлієнт: "
                               "[[COMMON@CLIENT]]"));
    TestEvent* event = add("CNTR_OPEN", "Відкриття договору", {"COMMON", "CONTRACT"});
    // The groups get the address of the table, so it has to live until showReport returns.
    data::MemTable subjects;
    subjects.setObjectName(QStringLiteral("mSubjs"));
    subjects.addField(QStringLiteral("NAME"), data::DataType::String, 40);
    subjects.open();
    for (const QString& name : {QStringLiteral("Каблучка"), QStringLiteral("Ланцюжок")}) {
        subjects.append();
        subjects[QStringLiteral("NAME")].setValue(name);
        subjects.post();
    }
    event->getParams().clear();
    ReportSys::ReportParameters* common = event->getParamGroup("COMMON");
    common->addParam("DATE", core::DateTime::encode(2026, 12, 9));
    common->addParam("CLIENT", QStringLiteral("Іваненко Ґ.Є."));
    ReportSys::ReportParameters* contract = event->getParamGroup("CONTRACT");
    contract->addParam("NUM", QStringLiteral("Л-15"));
    // One call supplies both SUM_F and SUM_T, which the template asks for.
    contract->addMoneyParam("SUM", 1250.5);
    contract->addDataSet(&subjects);

    const QString name = event->getTemplate(0)->showReport(true);
    // A hard stop, because the next line takes the first opened path.
    ASSERT_EQ(opened_.size(), 1);
    const QString doc = opened_[0];
    EXPECT_EQ(doc, sys().getOutPath() + u'/' + name);

    const QString text = testsupport::writerText(doc, dir_.path());
    EXPECT_TRUE(text.contains(QStringLiteral("Договір Л-15 від 09.12.2026"))) << text.toStdString();
    // The check ends at the bracket: the words after it depend on the currency names, which this
    // test does not set.
    EXPECT_TRUE(text.contains(QStringLiteral("Сума: 1250.50 ("))) << text.toStdString();
    // The block fills a paragraph of its own, so each row of the table comes out on its own line.
    EXPECT_TRUE(text.contains(QStringLiteral("Каблучка;\nЛанцюжок;"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Клієнт: Іваненко Ґ.Є."))) << text.toStdString();
}

}  // namespace
