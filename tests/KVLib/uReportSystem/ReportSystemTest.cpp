// The registry: the folder and the settings file, reconciliation with the template folders, languages,
// saving templates with their files, and dropping marked ones.

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include "ReportSystemFixture.h"
#include "tests/support/ErrorText.h"
#include "tests/support/SpreadsheetCheck.h"

namespace {

using ReportSys::ReportSystem;
using ReportSys::ReportTemplate;
using rstest::TestEvent;
using tolvtest::errorText;

// The settings file as Python's xml.etree reads it: the declaration's encoding, outPath, and per event
// its attributes and templates {fileName, active (a boolean), text}.
QJsonObject readSettings(const QString& file) {
    static const char* script = R"py(
import json, re, sys, xml.etree.ElementTree as ET
raw = open(sys.argv[1], "rb").read()
decl = re.match(rb'<\?xml[^>]*encoding="([^"]+)"', raw)
root = ET.parse(sys.argv[1]).getroot()
events = []
for e in root.findall("event"):
    events.append({"name": e.get("name"), "code": e.get("code"), "templates": [
        {"fileName": t.get("fileName"), "active": t.get("active") == "True",
         "activeText": t.get("active"), "text": t.text or ""} for t in e]})
print(json.dumps({"root": root.tag, "encoding": decl.group(1).decode() if decl else "",
                  "outPath": root.get("outPath"), "events": events,
                  "cyrillicBytes": "\u043e".encode("cp1251") in raw}))
)py";
    QString error;
    const QJsonValue v = tolvtest::openpyxl(QString::fromUtf8(script), {file}, &error);
    // A script that fails is reported here with its error text, yet the function still returns:
    // toObject() then gives an empty object, and the lookups in the tests yield empty values
    // instead of crashing.
    EXPECT_TRUE(v.isObject()) << error.toStdString();
    return v.toObject();
}

// Returns the first event element with exactly this code. An unknown code gives an empty object,
// whose "templates" reads as an empty array, so a missing event shows up as a wrong size in the
// caller's check.
QJsonObject eventOf(const QJsonObject& settings, const QString& code) {
    for (const QJsonValue e : settings[QStringLiteral("events")].toArray())
        if (e[QStringLiteral("code")].toString() == code) return e.toObject();
    return {};
}

// Adds nothing to the fixture and only names the suite. GoogleTest builds a new fixture object for
// each test, so files, recorded boxes and scripted answers do not carry over from one test to the
// next.
class Registry : public rstest::ReportSystemTest {};

TEST_F(Registry, FirstStartCreatesTheFolderAndTheFileAndEachEventAppendsItsElement) {
    // This has to stand before the first sys() call: the system is created on first use, and
    // creating it makes the folder and the settings file.
    ASSERT_FALSE(QDir(folder()).exists());
    // getFolder() ends with a slash, while the fixture's folder() does not.
    EXPECT_EQ(sys().getFolder(), folder() + u'/');
    EXPECT_EQ(sys().getOutPath(), programDir() + QStringLiteral("/reportsOut"));
    ASSERT_TRUE(QFile::exists(settingsFile()));
    QJsonObject s = readSettings(settingsFile());
    EXPECT_EQ(s["root"].toString(), "system");
    EXPECT_EQ(s["encoding"].toString(), "Windows-1251");
    EXPECT_EQ(s["outPath"].toString(), programDir() + QStringLiteral("/reportsOut"));
    EXPECT_TRUE(s["events"].toArray().isEmpty());

    // There is no save() after these calls: registering an event must write its element into the
    // settings file by itself, which the second reading checks.
    add("CNTR_OPEN", "Открытие договора");
    add("PAYMENT", "Погашение");
    s = readSettings(settingsFile());
    ASSERT_EQ(s["events"].toArray().size(), 2);
    EXPECT_EQ(eventOf(s, "CNTR_OPEN")["name"].toString(), QStringLiteral("Открытие договора"));
    EXPECT_EQ(eventOf(s, "PAYMENT")["name"].toString(), QStringLiteral("Погашение"));
    EXPECT_TRUE(s["cyrillicBytes"].toBool());
    // The reportsOut folder is made only when a document is produced.
    EXPECT_FALSE(QDir(sys().getOutPath()).exists());
}

TEST_F(Registry, FoundTemplatesAreTakenInOnceAndWorkingCopiesNever) {
    // Only the first of these names may be taken in. The others carry ~, $, @ or # in the name, or
    // have another extension. The files are laid down before add(), because the templates are
    // counted as soon as the event is registered.
    for (const char* file : {"[ua]Заявление.rtf", "~$x.rtf", "a@b.rtf", "a#b.rtf", "a$b.rtf", "notes.txt"})
        putTemplate("CNTR_OPEN", QString::fromUtf8(file));
    TestEvent* event = add("CNTR_OPEN", "Открытие договора");
    ASSERT_EQ(event->getTemplatesCount(), 1);
    ReportTemplate* t = event->getTemplate(0);
    EXPECT_EQ(t->getName(), QStringLiteral("Заявление"));
    EXPECT_EQ(t->getFileName(), QStringLiteral("[ua]Заявление.rtf"));
    EXPECT_EQ(t->getLanguage(), "ua");
    // A file that the settings do not list yet comes in switched off and in state 3, whereas a
    // template that has been saved is in state -1.
    EXPECT_FALSE(t->isActive());
    EXPECT_EQ(t->getEditState(), 3);

    ReportSys::checkForNewReports(sys());
    ReportSys::checkForLostedReports(sys());
    // Both checks ran but only one box came up: the check for lost files stays silent when there
    // is nothing to report.
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].type, ui::MsgType::Information);
    EXPECT_EQ(boxes_.shown[0].text,
              QStringLiteral(
                  "В системе документов обнаружены новые шаблоны:\n- Заявление [Открытие договора].\n\n"
                  "Используйте настройки документов для их просмотра (Программа->Настройки документов)."));

    // Registered again in the same run (after the first-run wizard): nothing new is shown.
    sys().setResetActive(true);
    // The pointers event and t belong to the events dropped here, so nothing below may use them.
    sys().deleteEvents();
    add("CNTR_OPEN", "Открытие договора");
    ReportSys::checkForNewReports(sys());
    ReportSys::checkForLostedReports(sys());
    // The list of boxes was not cleared, so a count that is still 1 means that the second round
    // showed nothing.
    EXPECT_EQ(boxes_.shown.size(), 1u);
    // The reset request works once: it was set before the events were registered again, and it
    // must be off by now, or later registrations would reset the flags too.
    EXPECT_FALSE(sys().getResetActive());
}

TEST_F(Registry, ARegisteredFileDeletedOutsideIsLostButKept) {
    putTemplate("CNTR_OPEN", "[ru]Договор.rtf");
    putTemplate("CNTR_OPEN", "Акт.rtf");
    TestEvent* event = add("CNTR_OPEN", "Открытие договора");
    // Found templates start inactive. Switching them on and saving makes the later loss of the
    // flag visible as a change made by the missing file.
    for (int i = 0; i < event->getTemplatesCount(); ++i) event->getTemplate(i)->setActive(true);
    sys().save();
    ASSERT_EQ(eventOf(readSettings(settingsFile()), "CNTR_OPEN")["templates"].toArray().size(), 2);

    // The next start, after the file was deleted.
    ReportSystem::releaseInstance();
    // The file goes away while no system exists. The add() below creates a new one, which reads
    // two templates from the settings but finds one file in the folder. The old event pointer
    // ended with the old system and is assigned anew.
    ASSERT_TRUE(QFile::remove(eventFolder("CNTR_OPEN") + QStringLiteral("/[ru]Договор.rtf")));
    event = add("CNTR_OPEN", "Открытие договора");
    ASSERT_EQ(event->getTemplatesCount(), 2);
    // The test does not rely on the order of the templates: of the two names only the one with the
    // language prefix begins with a bracket.
    ReportTemplate* lost =
        event->getTemplate(0)->getFileName().startsWith(u'[') ? event->getTemplate(0) : event->getTemplate(1);
    // A lost template stays in the list but is switched off, although the settings say it is
    // active. Its state is -1, the same as for an ordinary saved one, so the state alone does not
    // tell that the file is missing.
    EXPECT_FALSE(lost->isActive());
    EXPECT_EQ(lost->getEditState(), -1);
    EXPECT_EQ(event->getActiveTemplatesCount(), 1);
    ReportSys::checkForNewReports(sys());
    ReportSys::checkForLostedReports(sys());
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].type, ui::MsgType::Warning);
    EXPECT_EQ(boxes_.shown[0].text,
              QStringLiteral(
                  "В системе документов не обнаружены следующие файлы:\n- Договор [Открытие договора].\n\n"
                  "Используйте настройки системы документов для их просмотра (Программа->Настройки "
                  "документов)."));
    // Still in the file, with its stored flag, after the system is saved.
    sys().save();
    const QJsonArray stored = eventOf(readSettings(settingsFile()), "CNTR_OPEN")["templates"].toArray();
    ASSERT_EQ(stored.size(), 2);
    bool found = false;
    for (const QJsonValue t : stored)
        if (t["fileName"].toString() == QStringLiteral("[ru]Договор.rtf")) found = true;
    EXPECT_TRUE(found);
}

// A hand-edited settings file may name a template with a path. Such a name is no template of the event:
// it is shown as lost, never printed from and never removed, whatever lies at the end of the path.
TEST_F(Registry, AStoredNameWithAPathIsLostNeverReadAndNeverRemoved) {
    // The file lies directly in the temporary folder. From reportSystem/CNTR_OPEN, the name
    // ../../victim.rtf climbs two levels and ends exactly here, and sub/inner.rtf exists as well.
    // These names are therefore refused for their path and not because the file is absent.
    const QString outside = dir_.filePath(QStringLiteral("victim.rtf"));
    rstest::writeFile(outside, "{\\rtf1 outside\\par}");
    putTemplate("CNTR_OPEN", "sub/inner.rtf");
    putTemplate("CNTR_OPEN", "good.rtf");
    // The name becomes the template's display text in the XML, by which the warning box is
    // searched below; fileName is what the settings claim.
    const struct {
        const char* name;
        QString fileName;
    } hostile[] = {
        {.name = "up and out", .fileName = QStringLiteral("../../victim.rtf")},
        {.name = "absolute", .fileName = outside},
        {.name = "a folder inside the event's", .fileName = QStringLiteral("sub/inner.rtf")},
        {.name = "a backslash", .fileName = QStringLiteral("..\\..\\victim.rtf")},
        {.name = "a drive", .fileName = QStringLiteral("C:victim.rtf")},
        {.name = "the parent itself", .fileName = QStringLiteral("..")},
    };
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n<system outPath=\"\">"
        "<event code=\"CNTR_OPEN\">";
    // Escaping keeps each path valid inside the attribute. The bytes are UTF-8 under a
    // Windows-1251 declaration, which agrees only as long as they are ASCII, the temporary
    // folder's path included.
    for (const auto& h : hostile)
        xml += "<template fileName=\"" + h.fileName.toHtmlEscaped().toUtf8() + "\" active=\"True\">" +
               h.name + "</template>";
    xml += "<template fileName=\"good.rtf\" active=\"True\">good</template></event></system>";
    rstest::writeFile(settingsFile(), xml);

    TestEvent* event = add("CNTR_OPEN", "Открытие договора", {"G"});
    // Six path names and good.rtf make 7. An eighth would mean that the folder scan had gone down
    // into sub, or had taken good.rtf in a second time although it is listed.
    ASSERT_EQ(event->getTemplatesCount(), static_cast<int>(std::size(hostile)) + 1);
    // All seven are stored with active="True", yet only the one with a plain file name may stay
    // active.
    EXPECT_EQ(event->getActiveTemplatesCount(), 1);
    ReportSys::checkForLostedReports(sys());
    ASSERT_EQ(boxes_.shown.size(), 1u);
    for (const auto& h : hostile) {
        SCOPED_TRACE(h.name);
        EXPECT_TRUE(boxes_.shown[0].text.contains(QStringLiteral("- %1 [").arg(QString::fromUtf8(h.name))))
            << boxes_.shown[0].text.toStdString();
    }

    // Printing one reads nothing outside: it is refused with the program's message.
    event->getParams().clear();
    // The event has a filled group, so the refusal below cannot be put down to missing data.
    event->getParamGroup("G")->addParam("X", QStringLiteral("x"));
    for (int i = 0; i < event->getTemplatesCount(); ++i) {
        ReportTemplate* t = event->getTemplate(i);
        if (t->getFileName() == "good.rtf") continue;
        SCOPED_TRACE(t->getName().toStdString());
        EXPECT_FALSE(t->isActive());
        EXPECT_EQ(errorText([t] { t->showReport(false); }),
                  QStringLiteral("Шаблон документа \"%1\" должен лежать в папке своего события, а не в "
                                 "\"%2\".")
                      .arg(t->getName(), t->getFileName()));
    }
    // isEmpty() also holds for a folder that does not exist, so this passes whether or not the
    // output folder was made, as long as no document was written.
    EXPECT_TRUE(QDir(sys().getOutPath()).isEmpty());

    // Removed, with or without the question: the files at the end of the paths stay.
    boxes_.shown.clear();
    // No question is expected. The answers are all Yes so that a question asked by mistake would
    // lead to deletion and be caught by the checks on the files.
    boxes_.answers = {ui::ModalResult::Yes, ui::ModalResult::Yes, ui::ModalResult::Yes};
    // Odd indexes get state 1, which asks before deleting a file, and even ones state 2, which
    // deletes without asking. Both ways of removal thus meet names with a path.
    for (int i = 0; i < event->getTemplatesCount(); ++i)
        if (event->getTemplate(i)->getFileName() != "good.rtf")
            event->getTemplate(i)->setEditState(i % 2 ? 1 : 2);
    event->moveTemplates(1);
    EXPECT_TRUE(boxes_.shown.empty());
    ASSERT_EQ(event->getTemplatesCount(), 1);
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(eventFolder("CNTR_OPEN") + QStringLiteral("/sub/inner.rtf")));
    EXPECT_TRUE(QFile::exists(eventFolder("CNTR_OPEN") + QStringLiteral("/good.rtf")));
}

TEST_F(Registry, TheSettingsFileKeepsNamesFlagsAndCharactersOutsideTheCodePage) {
    putTemplate("CNTR_OPEN", "[ua]Заява.rtf");
    putTemplate("CNTR_OPEN", "Квитанція.rtf");
    TestEvent* event = add("CNTR_OPEN", "Відкриття договору");
    ASSERT_EQ(event->getTemplatesCount(), 2);
    ReportTemplate* first = event->getTemplate(0);
    ReportTemplate* second = event->getTemplate(1);
    // The name mixes characters that XML must escape with two that Windows-1251 lacks: U+2713,
    // decimal 10003, and U+8868, decimal 34920. These decimals are the character references looked
    // for in the raw file below.
    first->setName(QStringLiteral("Заява ✓ <&\"> 表"));
    first->setActive(true);
    second->setActive(false);
    // File and name are copied out because releaseInstance() further down ends the life of the
    // templates they come from.
    const QString firstFile = first->getFileName();
    const QString firstName = first->getName();
    sys().setOutPath(QStringLiteral("/srv/документы"));
    sys().save();

    const QJsonObject s = readSettings(settingsFile());
    EXPECT_EQ(s["encoding"].toString(), "Windows-1251");
    EXPECT_EQ(s["outPath"].toString(), QStringLiteral("/srv/документы"));
    const QJsonArray templates = eventOf(s, "CNTR_OPEN")["templates"].toArray();
    ASSERT_EQ(templates.size(), 2);
    // Keyed by file name, so the comparison does not depend on the order of the elements in the
    // file.
    std::map<QString, QJsonObject> byFile;
    for (const QJsonValue t : templates) byFile[t["fileName"].toString()] = t.toObject();
    const QJsonObject a = byFile[firstFile];
    const QJsonObject b = byFile[second->getFileName()];
    EXPECT_EQ(a["text"].toString(), firstName);
    EXPECT_EQ(a["activeText"].toString(), "True");
    EXPECT_TRUE(a["active"].toBool());
    EXPECT_EQ(b["activeText"].toString(), "False");
    EXPECT_FALSE(b["active"].toBool());
    // Windows-1251 bytes, not UTF-8; the check mark and the ideograph as references.
    const QByteArray raw = rstest::readFile(settingsFile());
    EXPECT_TRUE(raw.contains("&#10003;")) << raw.toStdString();
    EXPECT_TRUE(raw.contains("&#34920;")) << raw.toStdString();
    EXPECT_FALSE(raw.contains(QStringLiteral("Заява").toUtf8()));

    // And our own reading gives back what was written.
    ReportSystem::releaseInstance();
    event = add("CNTR_OPEN", "Відкриття договору");
    EXPECT_EQ(sys().getOutPath(), QStringLiteral("/srv/документы"));
    ASSERT_EQ(event->getTemplatesCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const ReportTemplate* t = event->getTemplate(i);
        const bool isFirst = t->getFileName() == firstFile;
        EXPECT_EQ(t->isActive(), isFirst);
        if (isFirst) {
            EXPECT_EQ(t->getName(), QStringLiteral("Заява ✓ <&\"> 表"));
        }
    }
}

TEST_F(Registry, AFileTheParserRejectsStopsLoadingAndTheNextCallTriesAgain) {
    rstest::writeFile(settingsFile(),
                      "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n<system outPath=\"\">");
    // The system element was left open, so the parser refuses the file, and the error must name
    // the file by its full path. SetUp does not create the system, which is why a file written at
    // the start of the test is what the first instance() call reads.
    const QString error = errorText([] { ReportSystem::instance(); });
    EXPECT_TRUE(error.contains(settingsFile())) << error.toStdString();
    rstest::writeFile(settingsFile(),
                      "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n<system outPath=\"\"/>");
    // The failed attempt must leave no half-built instance behind: with the file now well formed,
    // the next call loads it without a restart.
    EXPECT_EQ(errorText([this] { sys(); }), "<no error>");
    // An empty outPath attribute stands for the default folder beside the program.
    EXPECT_EQ(sys().getOutPath(), programDir() + QStringLiteral("/reportsOut"));
}

TEST_F(Registry, EventsAreLookedUpByTheirExactCode) {
    add("CNTR_OPEN", "Открытие договора");
    EXPECT_EQ(sys().getEventByCode("CNTR_OPEN")->getName(), QStringLiteral("Открытие договора"));
    EXPECT_EQ(errorText([this] { sys().getEventByCode("cntr_open"); }),
              QStringLiteral("Событие с кодом \"cntr_open\" не содержится в системе."));
    auto again = std::make_unique<TestEvent>("CNTR_OPEN", "Другое");
    // std::move is only a cast here. The pointer can survive the refusal because addReportEvent
    // checks the code before it takes ownership; a parameter passed by value would leave it null.
    // addParameter keeps the same rule for groups.
    EXPECT_EQ(errorText([&] { sys().addReportEvent(std::move(again)); }),
              QStringLiteral("Событие-документ с таким кодом уже существует: 'CNTR_OPEN'."));
    ASSERT_TRUE(again);  // refused: still the caller's
    EXPECT_EQ(sys().getEventsCount(), 1);

    auto group = std::make_unique<ReportSys::ReportParameters>("COMMON");
    TestEvent* withGroups = add("PAYMENT", "Погашение", {"COMMON", "CONTRACT"});
    EXPECT_EQ(errorText([&] { withGroups->addParameter(std::move(group)); }),
              QStringLiteral("Параметры с таким кодом в этом событии-документе уже существуют: 'COMMON'."));
    ASSERT_TRUE(group);
    EXPECT_EQ(withGroups->getParamGroup("CONTRACT")->getCode(), "CONTRACT");
    // Unlike getEventByCode, which throws, the lookup of a group returns null for an unknown code,
    // and letter case counts here too.
    EXPECT_EQ(withGroups->getParamGroup("contract"), nullptr);
}

TEST_F(Registry, LanguagesAndTheResetOfActiveFlags) {
    EXPECT_EQ(sys().getLanguageCodes(), QStringList{"no"});
    sys().clearLanguages();
    sys().addLanguage("no", " ");
    sys().addLanguage("ua", "Україна");
    sys().addLanguage("ru", "Россия");
    // The codes were added as no, ua, ru and come back sorted.
    EXPECT_EQ(sys().getLanguageCodes(), (QStringList{"no", "ru", "ua"}));
    EXPECT_EQ(sys().getLanguageName("ua"), QStringLiteral("Україна"));
    // An unknown code gives the text "0" as its name, not an empty string and not an error.
    EXPECT_EQ(sys().getLanguageName("by"), "0");
    sys().setCurrentLanguage("ua");
    // A code that is not in the list is ignored and the current language stays, whereas "no" is
    // accepted below even right after the list was cleared.
    sys().setCurrentLanguage("by");
    EXPECT_EQ(sys().getCurrentLanguage(), "ua");
    sys().clearLanguages();
    sys().setCurrentLanguage("no");
    EXPECT_EQ(sys().getCurrentLanguage(), "no");
    sys().addLanguage("no", " ");
    sys().addLanguage("ru", "Россия");
    sys().addLanguage("ua", "Україна");
    sys().setCurrentLanguage("ru");

    // Registered templates of three languages, all stored inactive.
    for (const char* f : {"[ru]Договор.rtf", "[ua]Договір.rtf", "Акт.rtf"})
        putTemplate("CNTR_OPEN", QString::fromUtf8(f));
    TestEvent* event = add("CNTR_OPEN", "Открытие договора");
    sys().save();
    ReportSystem::releaseInstance();

    // The languages are not kept across instances, so they are added again. The current language
    // and the reset request must both be set before add(), because the flags are recalculated
    // while the event is registered.
    sys().addLanguage("ru", "Россия");
    sys().addLanguage("ua", "Україна");
    sys().setCurrentLanguage("ru");
    sys().setResetActive(true);
    event = add("CNTR_OPEN", "Открытие договора");
    std::map<QString, bool> active;
    for (int i = 0; i < event->getTemplatesCount(); ++i)
        active[event->getTemplate(i)->getFileName()] = event->getTemplate(i)->isActive();
    // With "ru" current, a template becomes active when its language is ru or when it has none:
    // [ru] and the file without a prefix are on, [ua] is off.
    EXPECT_EQ(active, (std::map<QString, bool>{{QStringLiteral("[ru]Договор.rtf"), true},
                                               {QStringLiteral("[ua]Договір.rtf"), false},
                                               {QStringLiteral("Акт.rtf"), true}}));
    // Written into the file at once.
    std::map<QString, bool> stored;
    for (const QJsonValue t : eventOf(readSettings(settingsFile()), "CNTR_OPEN")["templates"].toArray())
        stored[t["fileName"].toString()] = t["active"].toBool();
    EXPECT_EQ(stored, active);

    // Display names carry a stored language.
    for (int i = 0; i < event->getTemplatesCount(); ++i) {
        ReportTemplate* t = event->getTemplate(i);
        const QString expected = t->getLanguage() == "no"
                                     ? t->getName()
                                     : u'[' + t->getLanguage() + QStringLiteral("] ") + t->getName();
        EXPECT_EQ(t->getDisplayName(), expected);
    }
    // Only the last part of the path counts, and the prefix needs its closing bracket; without one
    // the file is of no language.
    EXPECT_EQ(ReportTemplate::languageFromFileName(QStringLiteral("/home/u/[ua]x.rtf")), "ua");
    EXPECT_EQ(ReportTemplate::languageFromFileName(QStringLiteral("[ua.rtf")), "no");
}

TEST_F(Registry, TemplateIndexesAmongThoseNotRemoved) {
    TestEvent* event = add("CNTR_OPEN", "Открытие договора");
    event->addTemplate("A", "a.rtf", true, -1);
    event->addTemplate("B", "b.rtf", true, 2);
    event->addTemplate("C", "c.rtf", false, -1);
    // B is marked with state 2 and skipped, so index 0 is A and index 1 is C. Index 2 is already
    // too high, although the message gives 3, the count with B included.
    EXPECT_EQ(event->getTemplateByIndxNotDestroy(1)->getName(), "C");
    EXPECT_EQ(errorText([&] { event->getTemplateByIndxNotDestroy(2); }),
              QStringLiteral("Значение индекса превышает количество шаблонов в наборе события. \nИндекс: 2\n"
                             "Количество шаблонов: 3"));
    // This count does not skip templates marked for removal: A and B are active, C is not.
    EXPECT_EQ(event->getActiveTemplatesCount(), 2);
    EXPECT_NE(errorText([&] { event->getTemplate(3); }), "<no error>");
}

// ---------------------------------------------------------------------------------------------------
// Saving templates with their files

class Saving : public rstest::ReportSystemTest {
protected:
    // The base SetUp comes first because it sets the program's folder; calling sys() earlier would
    // create the system somewhere else.
    void SetUp() override {
        rstest::ReportSystemTest::SetUp();
        sys().addLanguage("ru", "Россия");
        sys().addLanguage("ua", "Україна");
        sys().setCurrentLanguage("ua");
    }
    // Makes a file such as a user might choose, outside the event folders, and returns its full
    // path. A template in state 0 carries this path as its file name until it is saved.
    QString source(const QString& name) {
        const QString path = dir_.filePath(QStringLiteral("chosen/") + name);
        rstest::writeFile(path, "{\\rtf1 source\\par}");
        return path;
    }
    QStringList storedFiles(const QString& code) {
        QStringList files;
        for (const QJsonValue t : eventOf(readSettings(settingsFile()), code)["templates"].toArray())
            files << t["fileName"].toString();
        return files;
    }
};

TEST_F(Saving, ANewTemplateIsCopiedUnderAFreeNameWithItsCounter) {
    // A trailing underscore with digits is a counter and is taken off first: with an empty folder
    // Договор_3 is stored as Договор. If that name is taken, counting starts from the source's own
    // counter, or from 0 if it had none: 3 is taken, so 4. With Акт and Акт_1 present the first
    // free number is 0. In Акт_x the ending is no counter and stays part of the name.
    const struct {
        const char* source;
        const char* language;
        QStringList present;
        const char* stored;
    } cases[] = {
        {"Договор_3.rtf", "no", {"Договор.rtf", "Договор_3.rtf"}, "Договор_4.rtf"},
        {"Договор_3.rtf", "no", {}, "Договор.rtf"},
        {"Акт.rtf", "no", {"Акт.rtf", "Акт_0.rtf"}, "Акт_1.rtf"},
        {"Акт.rtf", "no", {"Акт.rtf", "Акт_1.rtf"}, "Акт_0.rtf"},
        {"Акт_x.rtf", "ua", {"[ua]Акт_x.rtf"}, "[ua]Акт_x_0.rtf"},
        {"Акт.rtf", "ru", {}, "[ru]Акт.rtf"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case has its own event and so its own folder; files of one case cannot take names
        // in another.
        const QString code = QStringLiteral("EV%1").arg(n++);
        SCOPED_TRACE(code.toStdString());
        for (const QString& p : c.present) putTemplate(code, p);
        TestEvent* event = add(code, "Событие");
        const QString src = source(QString::fromUtf8(c.source));
        ReportTemplate* t = event->addTemplate("Новый", src, true, 0);
        t->setLanguage(QString::fromLatin1(c.language));
        event->save();
        EXPECT_EQ(t->getFileName(), QString::fromUtf8(c.stored));
        EXPECT_EQ(t->getEditState(), -1);
        EXPECT_TRUE(QFile::exists(eventFolder(code) + u'/' + QString::fromUtf8(c.stored)));
        EXPECT_TRUE(QFile::exists(src));  // the user's file stays
        EXPECT_TRUE(storedFiles(code).contains(QString::fromUtf8(c.stored)));
    }
    EXPECT_TRUE(boxes_.shown.empty());
}

// A template written again (a copy saved twice, a name changed) keeps its one entry, in its place.
TEST_F(Saving, ATemplateSavedAgainKeepsOneEntry) {
    putTemplate("CNTR_OPEN", "[ru]Расписка.rtf");
    putTemplate("CNTR_OPEN", "Бланк.rtf");
    TestEvent* event = add("CNTR_OPEN", "Открытие договора");
    sys().save();
    const QStringList before = storedFiles("CNTR_OPEN");
    ASSERT_EQ(before.size(), 2);
    ReportTemplate* first = nullptr;
    for (int i = 0; i < event->getTemplatesCount(); ++i)
        if (event->getTemplate(i)->getFileName() == before.front()) first = event->getTemplate(i);
    ASSERT_TRUE(first);
    first->setName(QStringLiteral("Другое имя"));
    first->save();
    first->save();
    // Two saves must rewrite the same element: neither a second entry nor a move to the end is
    // allowed.
    EXPECT_EQ(storedFiles("CNTR_OPEN"), before);
    const QJsonArray stored = eventOf(readSettings(settingsFile()), "CNTR_OPEN")["templates"].toArray();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.at(0)["text"].toString(), QStringLiteral("Другое имя"));

    // A copy made from it: one more entry, and one only however often it is saved.
    ReportTemplate* copy = event->addTemplate("Копия", first->getFullFileName(), true, -1);
    // State 0 marks the template as still to be copied. The first save makes the copy and gives it
    // a name of its own; the second must find nothing left to copy.
    copy->setEditState(0);
    copy->save();
    copy->save();
    const QStringList after = storedFiles("CNTR_OPEN");
    ASSERT_EQ(after.size(), 3) << after.join(u',').toStdString();
    EXPECT_EQ(after.mid(0, 2), before);
    EXPECT_EQ(after.last(), copy->getFileName());
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(Saving, AChangeOfCountryRenamesTheFile) {
    putTemplate("CNTR_OPEN", "[ru]Расписка.rtf");
    TestEvent* event = add("CNTR_OPEN", "Открытие договора");
    ReportTemplate* t = event->getTemplate(0);
    const struct {
        const char* language;
        const char* file;
    } steps[] = {{"no", "Расписка.rtf"}, {"ua", "[ua]Расписка.rtf"}, {"ru", "[ru]Расписка.rtf"}};
    for (const auto& s : steps) {
        t->setLanguage(QString::fromLatin1(s.language));
        event->save();
        EXPECT_EQ(t->getFileName(), QString::fromUtf8(s.file));
        // Exactly one file may remain after each step, which proves a rename and not a copy. The
        // settings entry follows it in the same way.
        EXPECT_EQ(QDir(eventFolder("CNTR_OPEN")).entryList(QDir::Files),
                  QStringList{QString::fromUtf8(s.file)});
        EXPECT_EQ(storedFiles("CNTR_OPEN"), QStringList{QString::fromUtf8(s.file)});
    }
}

// A failed copy or rename is reported with the file and the reason, and nothing unreal is registered.
TEST_F(Saving, AFailedCopyOrRenameIsShownAndTheTemplateStaysPending) {
    putTemplate("CNTR_OPEN", "[ru]Расписка.rtf");
    putTemplate("CNTR_OPEN", "Расписка.rtf");
    TestEvent* event = add("CNTR_OPEN", "Открытие договора");
    sys().save();
    ASSERT_EQ(storedFiles("CNTR_OPEN").size(), 2);

    // A copy whose source was deleted after it was chosen.
    const QString src = source(QStringLiteral("Договор.rtf"));
    ReportTemplate* added = event->addTemplate("Договор", src, true, 0);
    ASSERT_TRUE(QFile::remove(src));
    // A rename onto a name that is taken.
    ReportTemplate* renamed = nullptr;
    for (int i = 0; i < event->getTemplatesCount(); ++i)
        if (event->getTemplate(i)->getFileName() == QStringLiteral("[ru]Расписка.rtf"))
            renamed = event->getTemplate(i);
    ASSERT_TRUE(renamed);
    // Without its prefix the name would be Расписка.rtf, which the other template already has. A
    // rename does not look for a free name with a counter, as the copying of a new template does,
    // so it fails.
    renamed->setLanguage("no");

    event->save();
    ASSERT_EQ(boxes_.shown.size(), 2u);
    for (const auto& box : boxes_.shown) EXPECT_EQ(box.type, ui::MsgType::Error);
    // The order in which the two failures are reported is left open; the box that mentions the
    // source path is the one about the copy.
    const QString copyBox = boxes_.shown[0].text.contains(src) ? boxes_.shown[0].text : boxes_.shown[1].text;
    const QString renameBox =
        boxes_.shown[0].text.contains(src) ? boxes_.shown[1].text : boxes_.shown[0].text;
    EXPECT_TRUE(copyBox.contains(src)) << copyBox.toStdString();
    EXPECT_TRUE(copyBox.contains(QStringLiteral("No such file or directory"))) << copyBox.toStdString();
    EXPECT_TRUE(renameBox.contains(QStringLiteral("[ru]Расписка.rtf"))) << renameBox.toStdString();
    EXPECT_TRUE(renameBox.contains(QStringLiteral("exists"))) << renameBox.toStdString();

    EXPECT_EQ(added->getEditState(), 0);
    EXPECT_EQ(added->getFileName(), src);
    EXPECT_EQ(renamed->getFileName(), QStringLiteral("[ru]Расписка.rtf"));
    // The entry of the template whose rename failed is gone from the file, though the template
    // itself keeps its old name in memory. The failed copy was not entered either.
    EXPECT_EQ(storedFiles("CNTR_OPEN"), QStringList{QStringLiteral("Расписка.rtf")});
    for (const QString& f : storedFiles("CNTR_OPEN"))
        EXPECT_TRUE(QFile::exists(eventFolder("CNTR_OPEN") + u'/' + f)) << f.toStdString();
    EXPECT_EQ(rstest::readFile(eventFolder("CNTR_OPEN") + QStringLiteral("/Расписка.rtf")),
              QByteArray("{\\rtf1\\ansi x\\par }"));
}

TEST_F(Saving, MarkedTemplatesAreDroppedWhateverTheirOrder) {
    // State 1 asks about the file and state 2 deletes it unasked. After a No the file stays, but
    // the template is dropped all the same. The marks stand side by side and in both orders, so
    // removal must not skip the neighbour of a dropped template. In the last case nothing is asked
    // and the answer stays unused.
    const struct {
        int firstState;
        int secondState;
        ui::ModalResult answer;
        bool fileOfOneKept;
    } cases[] = {
        {1, 2, ui::ModalResult::Yes, false},
        {2, 1, ui::ModalResult::No, true},
        {2, 2, ui::ModalResult::Yes, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString code = QStringLiteral("EV%1").arg(n++);
        SCOPED_TRACE(code.toStdString());
        putTemplate(code, "one.rtf");
        putTemplate(code, "two.rtf");
        putTemplate(code, "keep.rtf");
        TestEvent* event = add(code, "Событие");
        sys().save();
        const QString src = source(QStringLiteral("new.rtf"));
        event->addTemplate("Новый", src, true, 2);  // added and removed before it was ever saved
        for (int i = 0; i < event->getTemplatesCount(); ++i) {
            ReportTemplate* t = event->getTemplate(i);
            if (t->getFileName() == "one.rtf") t->setEditState(c.firstState == 1 ? 1 : 2);
            if (t->getFileName() == "two.rtf") t->setEditState(c.secondState == 1 ? 1 : 2);
        }
        boxes_.shown.clear();
        boxes_.answers = {c.answer};
        event->moveTemplates(1);
        ASSERT_EQ(event->getTemplatesCount(), 1);
        EXPECT_EQ(event->getTemplate(0)->getFileName(), "keep.rtf");
        // The file about which a question is expected; empty when both templates are in state 2.
        const QString markedOne = c.firstState == 1 ? "one.rtf" : (c.secondState == 1 ? "two.rtf" : "");
        if (!markedOne.isEmpty()) {
            ASSERT_EQ(boxes_.shown.size(), 1u);
            EXPECT_EQ(boxes_.shown[0].type, ui::MsgType::Confirmation);
            EXPECT_EQ(boxes_.shown[0].buttons, ui::Button::Yes | ui::Button::No);
            // The question names the template and the full path. chopped(4) cuts off ".rtf", since
            // a found template is named after its file: one.rtf gives "one".
            EXPECT_EQ(boxes_.shown[0].text,
                      QStringLiteral("Удалить файл-шаблон документа \"%1\" %2?")
                          .arg(markedOne.chopped(4), eventFolder(code) + u'/' + markedOne));
            EXPECT_EQ(QFile::exists(eventFolder(code) + u'/' + markedOne), c.fileOfOneKept);
        } else {
            EXPECT_TRUE(boxes_.shown.empty());
        }
        for (const QString f : {"one.rtf", "two.rtf"})
            if (f != markedOne) {
                EXPECT_FALSE(QFile::exists(eventFolder(code) + u'/' + f)) << f.toStdString();
            }
        EXPECT_TRUE(QFile::exists(src));
        event->save();
        EXPECT_EQ(storedFiles(code), QStringList{"keep.rtf"});
    }
}

// The build puts the shipped folder beside the program (here: beside this test program).
TEST(ShippedFolder, StandsBesideTheProgram) {
    // This uses the real folder of the running test program, not the fixture's temporary one, and
    // applicationDirPath() needs a QCoreApplication to exist.
    EXPECT_TRUE(QFile::exists(QCoreApplication::applicationDirPath() +
                              QStringLiteral("/reportSystem/TemplateSyntax.txt")));
}

TEST(Translit, BracketsAndPunctuationBecomeUnderscores) {
    // Each mark is replaced by one underscore, so the length stays the same. Cyrillic letters,
    // spaces, the number sign and the dot pass through unchanged, as the second check shows.
    EXPECT_EQ(ReportSys::Translit::instance().toKey(QStringLiteral("a:b;c\\d|e/f?g,h}i{j~k`l[m]")),
              QStringLiteral("a_b_c_d_e_f_g_h_i_j_k_l_m_"));
    EXPECT_EQ(ReportSys::Translit::instance().toKey(QStringLiteral("[ua]Заява №1.rtf")),
              QStringLiteral("_ua_Заява №1.rtf"));
}

TEST(ReportSystemTexts, EveryKeyHasBothLanguages) {
    const auto ru = ReportSys::reportSystemTexts(1);
    const auto uk = ReportSys::reportSystemTexts(2);
    // An assertion and not an expectation, because the loop uses one index for both lists. They
    // must also keep their keys in the same order.
    ASSERT_EQ(ru.size(), uk.size());
    for (size_t i = 0; i < ru.size(); ++i) {
        EXPECT_EQ(ru[i].first, uk[i].first);
        // Equal texts fail, which catches an entry copied into the second language without
        // translation. A phrase that is spelled alike in both languages would fail as well.
        EXPECT_NE(ru[i].second, uk[i].second) << ru[i].first.toStdString();
    }
}

}  // namespace
