// The document settings dialog and its template dialog on real widgets over a document system in a
// temporary program folder: the lists as opened, the colours of the lines, every button's changes as
// they reach the disk and the settings file on OK and vanish on any other way out.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDomDocument>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStringDecoder>
#include <QTest>
#include <QToolButton>

#include "ReportSystemFixture.h"
#include "kvF_ReportSysSettings.h"
#include "kvF_ReportTemplate.h"
#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "platform/os/IniFile.h"
#include "platform/ui/ButtonEdit.h"
#include "tests/KVLib/uForms/ModalHelper.h"

using ReportSys::TFKVReportSysSettings;
using ReportSys::TFKVReportTemplate;

namespace {

// Loads the dialog texts of one language into the shared translator; 1 is Russian and 2 Ukrainian.
// Dialogs built later show them. The choice outlives the caller, so a test that switches has to
// switch back.
void useTexts(int language) {
    for (const auto& [key, text] : ReportSys::reportSettingsTexts(language))
        KVLibTranslator::instance().set(key, text);
}

// Three events: CNTR_OPEN with two Russian templates and one for every country (inactive), OP_PAY with
// a stored template and one found on disk, CB_WRECEIPT with none.
class Settings : public rstest::ReportSystemTest {
protected:
    void SetUp() override {
        ReportSystemTest::SetUp();
        ini_ = dir_.filePath(QStringLiteral("user.ini"));
        // Forms keep their sizes in this file instead of the user's own. The hook holds the
        // fixture's address, so TearDown has to remove it.
        ui::Form::setPlacementFileHook([this] { return ini_; });
        useTexts(1);
        // Files and settings are on disk before the events are added below, so each event can pick
        // up its stored templates and those merely lying in its folder.
        for (const char* file : {"[ru]Договор.rtf", "[ru]Расписка.rtf", "Бланк.rtf"})
            putTemplate(QStringLiteral("CNTR_OPEN"), QString::fromUtf8(file));
        putTemplate(QStringLiteral("OP_PAY"), QStringLiteral("[ru]Квитанция.rtf"));
        // This file has no entry in the settings below, which makes it the template found on disk.
        putTemplate(QStringLiteral("OP_PAY"), QStringLiteral("[ua]Нова.rtf"));
        // The text is UTF-8 and says so in its first line, while the program writes its own in
        // Windows-1251.
        rstest::writeFile(settingsFile(), QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<system outPath="%1">
 <event name="Договор" code="CNTR_OPEN">
  <template fileName="[ru]Договор.rtf" active="True">Договор</template>
  <template fileName="[ru]Расписка.rtf" active="True">Расписка</template>
  <template fileName="Бланк.rtf" active="False">Бланк</template>
 </event>
 <event name="Оплата" code="OP_PAY">
  <template fileName="[ru]Квитанция.rtf" active="True">Квитанция</template>
 </event>
</system>)")
                                              .arg(outFolder())
                                              .toUtf8());
        // "no" is the code for every country, and its title is a blank. The bracketed titles
        // differ from the words the dialogs show, so a test can tell which of the two is used.
        sys().addLanguage(QStringLiteral("no"), QStringLiteral(" "));
        sys().addLanguage(QStringLiteral("ru"), QStringLiteral("Росія (назва системи)"));
        sys().addLanguage(QStringLiteral("ua"), QStringLiteral("Україна (назва системи)"));
        // The current country decides whether a template edited or added in the dialogs becomes
        // active.
        sys().setCurrentLanguage(QStringLiteral("ru"));
        // The names given here differ from those in the settings file, and the dialog lists these.
        add(QStringLiteral("CNTR_OPEN"), QStringLiteral("Договор - Заключение договора"));
        add(QStringLiteral("OP_PAY"), QStringLiteral("Операция - Погашение"));
        add(QStringLiteral("CB_WRECEIPT"), QStringLiteral("Касса - Приходный ордер"));
        // A template outside the program folder, for the tests that add one through the file
        // chooser.
        rstest::writeFile(outside(QStringLiteral("Акт.rtf")), "{\\rtf1\\ansi Акт\\par }");
    }
    void TearDown() override {
        ui::Form::setPlacementFileHook({});
        ReportSystemTest::TearDown();
    }

    QString outFolder() const { return dir_.filePath(QStringLiteral("documents")); }
    QString outside(const QString& name) const { return dir_.filePath(QStringLiteral("outside/") + name); }
    QString file(const QString& code, const QString& name) const { return eventFolder(code) + u'/' + name; }
    // The settings file as the program writes it, in Windows-1251.
    QString settings() const {
        QStringDecoder decoder("windows-1251");
        return decoder.decode(rstest::readFile(settingsFile()));
    }
    // The stored template of the file name as "name active-flag", empty when there is none.
    QString stored(const QString& fileName) const {
        QDomDocument document;
        // The text is already decoded, so the encoding named in the XML header plays no part here.
        document.setContent(settings());
        const QDomNodeList templates = document.elementsByTagName(QStringLiteral("template"));
        for (int i = 0; i < templates.count(); ++i) {
            const QDomElement e = templates.at(i).toElement();
            if (e.attribute(QStringLiteral("fileName")) == fileName)
                return e.text() + u' ' + e.attribute(QStringLiteral("active"));
        }
        return {};
    }

    // The list as the user sees it, in one comparable form: a ticked line ends in " +", as in
    // "[ru] Договор +".
    static QStringList lines(const TFKVReportSysSettings& d) {
        QStringList out;
        for (int i = 0; i < d.clbox_Reports->count(); ++i) {
            const QListWidgetItem* item = d.clbox_Reports->item(i);
            out << item->text() + (item->checkState() == Qt::Checked ? QStringLiteral(" +") : QString());
        }
        return out;
    }
    static int row(const TFKVReportSysSettings& d, const QString& text) {
        for (int i = 0; i < d.clbox_Reports->count(); ++i)
            if (d.clbox_Reports->item(i)->text() == text) return i;
        // The test is marked as failed but runs on, since a function that returns a value cannot
        // use ASSERT. Selecting row -1 then leaves no line selected.
        ADD_FAILURE() << "no line " << text.toStdString();
        return -1;
    }
    static void select(TFKVReportSysSettings& d, const QString& text) {
        d.clbox_Reports->setCurrentRow(row(d, text));
    }
    // Black is passed in as the ordinary colour, so getting black back means the line has no
    // special state.
    static QColor colour(const TFKVReportSysSettings& d, const QString& text) {
        return d.lineColour(row(d, text), Qt::black);
    }

    // Answers the next template dialog: the name, the country entry by its text and the chosen file
    // (through the file chooser), then OK or Отмена.
    struct TemplateAnswer {
        QString name;
        // Left null, the country is not touched; a blank text is different and picks the entry for
        // every country.
        QString country;
        // Left unset, the file chooser is not opened at all.
        std::optional<QString> chosen;
        bool ok = true;
    };
    // Call this before the click that opens the dialog, because that click does not return until
    // the dialog is closed. The answer is copied into the handler, as the caller's object is gone
    // by the time it runs.
    void answerTemplate(const TemplateAnswer& a) {
        tolvtest::onModal<TFKVReportTemplate>([this, a](TFKVReportTemplate& t) {
            if (a.chosen) {
                // The path has to be waiting before the click, which asks for it at once.
                boxes_.chosenFiles.push_back(a.chosen);
                t.bt_OpenTemplate->click();
            }
            // The name is typed after the file is chosen, so whatever the choice may do to this
            // field, the answer's name is the one confirmed.
            t.le_TemplateName->setText(a.name);
            if (!a.country.isNull()) t.cb_Langs->setCurrentIndex(t.cb_Langs->findText(a.country));
            (a.ok ? t.bt_Save : t.bt_Cancel)->click();
        });
    }

    QString ini_;
};

TEST_F(Settings, OpensWithTheEventsInOrderTheFirstSelectedAndTheOutputFolder) {
    // A template removed earlier in this run is not listed.
    sys().getEventByCode(QStringLiteral("OP_PAY"))->getTemplate(0)->setEditState(2);
    TFKVReportSysSettings d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Настройка документов"));
    ASSERT_EQ(d.lbox_Events->count(), 3);
    EXPECT_EQ(d.lbox_Events->item(0)->text(), QStringLiteral("Договор - Заключение договора"));
    EXPECT_EQ(d.lbox_Events->item(2)->text(), QStringLiteral("Касса - Приходный ордер"));
    EXPECT_EQ(d.lbox_Events->currentRow(), 0);
    // Бланк belongs to every country and so has no prefix; it is inactive and so has no tick.
    EXPECT_EQ(lines(d), (QStringList{"[ru] Договор +", "[ru] Расписка +", "Бланк"}));
    EXPECT_EQ(d.clbox_Reports->currentRow(), 0);
    EXPECT_EQ(d.dire_outputPath->text(), outFolder());

    // Moving to another event fills the list of templates anew.
    d.lbox_Events->setCurrentRow(1);
    EXPECT_EQ(lines(d), QStringList{"[ua] Нова"});
    d.lbox_Events->setCurrentRow(2);
    EXPECT_TRUE(lines(d).isEmpty());
    EXPECT_FALSE(d.hasSelection());
}

TEST_F(Settings, LinesShowMissingFilesRedNewOnesBlueAndMarkedOnesGreyAndLocked) {
    // The file goes while its entry in the settings stays, which is what makes a line red.
    QFile::remove(file(QStringLiteral("CNTR_OPEN"), QStringLiteral("[ru]Расписка.rtf")));
    TFKVReportSysSettings d;
    d.resize(420, 460);
    // The window has to be shown, because the lines are painted, clicked and reached by keys
    // below.
    d.show();
    EXPECT_EQ(colour(d, QStringLiteral("[ru] Расписка")), QColor(Qt::red));
    EXPECT_EQ(colour(d, QStringLiteral("[ru] Договор")), QColor(Qt::black));

    // What the delegate paints: red pixels in the missing file's line and none in the others.
    const auto redPixels = [&d](const QString& text) {
        // Another line is selected first, so that the highlight does not cover the colour of the
        // measured one.
        d.clbox_Reports->setCurrentRow(row(d, QStringLiteral("Бланк")));
        const QImage image = d.clbox_Reports->viewport()->grab().toImage();
        const QRect r = d.clbox_Reports->visualItemRect(d.clbox_Reports->item(row(d, text)));
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Letters are smoothed at their edges, so a pixel counts when it is mostly red;
                // pure red is not required.
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++n;
            }
        return n;
    };
    EXPECT_GT(redPixels(QStringLiteral("[ru] Расписка")), 0);
    EXPECT_EQ(redPixels(QStringLiteral("[ru] Договор")), 0);

    // Delete once: grey and locked, still selectable by mouse and keyboard, its tick fixed.
    select(d, QStringLiteral("[ru] Договор"));
    d.bt_TemplateDel->click();
    EXPECT_EQ(colour(d, QStringLiteral("[ru] Договор")), QColor(Qt::gray));
    QListWidgetItem* grey = d.clbox_Reports->item(0);
    // The line stays enabled and selectable, because Add or a second Delete has to be able to
    // reach it; the tick alone is locked.
    EXPECT_TRUE(grey->flags().testFlag(Qt::ItemIsEnabled));
    EXPECT_TRUE(grey->flags().testFlag(Qt::ItemIsSelectable));
    EXPECT_FALSE(grey->flags().testFlag(Qt::ItemIsUserCheckable));

    // The selection moves away first; otherwise the click on the grey line would prove nothing.
    d.clbox_Reports->setCurrentRow(2);
    QTest::mouseClick(d.clbox_Reports->viewport(), Qt::LeftButton, {},
                      d.clbox_Reports->visualItemRect(grey).center());
    EXPECT_EQ(d.clbox_Reports->currentRow(), 0);
    d.clbox_Reports->setFocus();
    QTest::keyClick(d.clbox_Reports, Qt::Key_Down);
    QTest::keyClick(d.clbox_Reports, Qt::Key_Up);
    EXPECT_EQ(d.clbox_Reports->currentRow(), 0);
    // Space, and below it a click near the left edge where the box is drawn, would change the tick
    // of an ordinary line.
    QTest::keyClick(d.clbox_Reports, Qt::Key_Space);
    const QRect lineRect = d.clbox_Reports->visualItemRect(grey);
    QTest::mouseClick(d.clbox_Reports->viewport(), Qt::LeftButton, {},
                      QPoint(lineRect.left() + 8, lineRect.center().y()));
    EXPECT_EQ(grey->checkState(), Qt::Checked);
    // The template itself keeps its flag too, so taking back the mark restores it as it was.
    EXPECT_TRUE(sys().getEventByCode(QStringLiteral("CNTR_OPEN"))->getTemplate(0)->isActive());

    // A template found on disk: blue and unticked.
    d.lbox_Events->setCurrentRow(1);
    EXPECT_EQ(colour(d, QStringLiteral("[ua] Нова")), QColor(Qt::blue));
    EXPECT_EQ(lines(d), (QStringList{"[ru] Квитанция +", "[ua] Нова"}));
    d.close();
}

TEST_F(Settings, AFoundTemplateTickedAndConfirmedIsStoredActiveAndOffered) {
    {
        TFKVReportSysSettings d;
        d.show();
        d.lbox_Events->setCurrentRow(1);
        // Setting the tick from code changes the item just as a click would, so the dialog reacts
        // in the same way.
        d.clbox_Reports->item(row(d, QStringLiteral("[ua] Нова")))->setCheckState(Qt::Checked);
        d.bt_Save->click();
        EXPECT_FALSE(d.isVisible());
    }
    EXPECT_EQ(stored(QStringLiteral("[ua]Нова.rtf")), QStringLiteral("Нова True"));
    QMenu menu;
    sys()
        .getEventByCode(QStringLiteral("OP_PAY"))
        ->addToMenu(
            &menu, [](ReportSys::ReportTemplate*) {}, 1);
    QStringList offered;
    for (QAction* a : menu.actions()) offered << a->text();
    // Нова is a Ukrainian template and the current country is ru, yet the menu offers it: the
    // active flag decides. The names appear without their prefix.
    EXPECT_EQ(offered, (QStringList{"Квитанция", "Нова"}));
}

TEST_F(Settings, AddOnAGreyLineTakesBackTheMark) {
    {
        TFKVReportSysSettings d;
        d.show();
        select(d, QStringLiteral("[ru] Расписка"));
        d.bt_TemplateDel->click();
        // The line is selected by its text again, so the test does not depend on where the
        // selection is after the delete.
        select(d, QStringLiteral("[ru] Расписка"));
        // No answer for a template dialog is prepared, because on a grey line Add just removes the
        // mark.
        d.bt_TemplateAdd->click();
        EXPECT_TRUE(d.clbox_Reports->item(row(d, QStringLiteral("[ru] Расписка")))
                        ->flags()
                        .testFlag(Qt::ItemIsUserCheckable));
        EXPECT_EQ(colour(d, QStringLiteral("[ru] Расписка")), QColor(Qt::black));
        d.bt_Save->click();
    }
    // A mark still in place would have brought up the question about the file on OK.
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.texts().join(u'|').toStdString();
    EXPECT_FALSE(stored(QStringLiteral("[ru]Расписка.rtf")).isEmpty());
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("CNTR_OPEN"), QStringLiteral("[ru]Расписка.rtf"))));
}

TEST_F(Settings, AddingFromOutsideCopiesInUnderTheCountrysPrefixAndAFreeName) {
    // The added template is for Ukraine in both cases, so it becomes active when ua is the current
    // country and stays inactive under ru.
    struct Case {
        const char* name;
        QString current;
        bool active;
    };
    for (const Case& c : {Case{.name = "ru current", .current = "ru", .active = false},
                          Case{.name = "ua current", .current = "ua", .active = true}}) {
        SCOPED_TRACE(c.name);
        sys().setCurrentLanguage(c.current);
        // The same source is added twice. The first copy takes [ua]Акт.rtf; the second finds that
        // name in use and becomes [ua]Акт_0.rtf.
        for (const QString& copy : {QStringLiteral("[ua]Акт.rtf"), QStringLiteral("[ua]Акт_0.rtf")}) {
            SCOPED_TRACE(copy.toStdString());
            TFKVReportSysSettings d;
            d.show();
            d.lbox_Events->setCurrentRow(2);
            answerTemplate({.name = "Акт", .country = "Украина", .chosen = outside("Акт.rtf")});
            d.bt_TemplateAdd->click();
            EXPECT_EQ(lines(d).last(), c.active ? QStringLiteral("[ua] Акт +") : QStringLiteral("[ua] Акт"));
            // A template added in the dialog is blue like one found on disk, since neither is
            // stored yet.
            EXPECT_EQ(d.lineColour(d.clbox_Reports->count() - 1, Qt::black), QColor(Qt::blue));
            d.bt_Save->click();
            EXPECT_TRUE(QFile::exists(file(QStringLiteral("CB_WRECEIPT"), copy)));
            EXPECT_EQ(stored(copy), c.active ? QStringLiteral("Акт True") : QStringLiteral("Акт False"));
            // The source is copied, not moved.
            EXPECT_TRUE(QFile::exists(outside(QStringLiteral("Акт.rtf"))));
            // The next round starts from what is stored.
            sys().getEventByCode(QStringLiteral("CB_WRECEIPT"))->load();
        }
        // The second case expects the same two names, so the copies and their entries have to go;
        // otherwise its first copy would not get the free name [ua]Акт.rtf.
        QFile::remove(file(QStringLiteral("CB_WRECEIPT"), QStringLiteral("[ua]Акт.rtf")));
        QFile::remove(file(QStringLiteral("CB_WRECEIPT"), QStringLiteral("[ua]Акт_0.rtf")));
        sys().getEventByCode(QStringLiteral("CB_WRECEIPT"))->clearTemplates();
        sys().save();
    }
    const auto& chooser = boxes_.choosers.front();
    EXPECT_EQ(chooser.caption, QStringLiteral("Выбрать шаблон"));
    EXPECT_EQ(chooser.filterOrStart, QStringLiteral("Файл формата *.rtf (*.rtf)"));
    EXPECT_TRUE(chooser.flag);
}

TEST_F(Settings, WarningsWithoutASelection) {
    TFKVReportSysSettings d;
    d.show();
    // Row -1 takes the selection away from the events, so Add and Change have nothing to work on.
    d.lbox_Events->setCurrentRow(-1);
    d.bt_TemplateAdd->click();
    d.bt_TemplateChange->click();
    // A template not stored cannot be copied.
    d.lbox_Events->setCurrentRow(1);
    // Нова is on disk but has no entry in the settings, and Copy refuses it with the same words as
    // Add without an event.
    select(d, QStringLiteral("[ua] Нова"));
    d.bt_Copy->click();
    EXPECT_EQ(boxes_.texts(), (QStringList{"Выберите событие, для которого создаётся новый документ.",
                                           "Выберите событие и документ.",
                                           "Выберите событие, для которого создаётся новый документ."}));
    for (const auto& shown : boxes_.shown) {
        EXPECT_EQ(shown.type, ui::MsgType::Warning);
        EXPECT_EQ(shown.buttons, ui::Buttons(ui::Button::Ok));
    }
    d.close();
}

TEST_F(Settings, DeletingATemplateAddedInTheDialogDropsItAndLeavesTheSource) {
    {
        TFKVReportSysSettings d;
        d.show();
        // The first event is selected when the dialog opens, so the template goes to CNTR_OPEN.
        answerTemplate({.name = "Акт", .country = "Украина", .chosen = outside("Акт.rtf")});
        d.bt_TemplateAdd->click();
        ASSERT_EQ(lines(d).size(), 4);
        select(d, QStringLiteral("[ua] Акт"));
        // One delete is enough here: a template that was never stored leaves the list at once,
        // without the grey stage.
        d.bt_TemplateDel->click();
        EXPECT_EQ(lines(d), (QStringList{"[ru] Договор +", "[ru] Расписка +", "Бланк"}));
        d.bt_Save->click();
    }
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_TRUE(QFile::exists(outside(QStringLiteral("Акт.rtf"))));
    EXPECT_FALSE(settings().contains(QStringLiteral("Акт")));
    // The folder still has the fixture's three files, so nothing of the dropped template was left
    // there.
    EXPECT_EQ(QDir(eventFolder(QStringLiteral("CNTR_OPEN"))).entryList(QDir::Files).size(), 3);
}

TEST_F(Settings, TickingALineAfterAnEarlierLineLeftChangesThatTemplateOnly) {
    TFKVReportSysSettings d;
    d.show();
    select(d, QStringLiteral("[ru] Договор"));
    d.bt_TemplateDel->click();
    select(d, QStringLiteral("[ru] Договор"));
    // The first delete turns the line grey and the second takes it out of the list.
    d.bt_TemplateDel->click();
    ASSERT_EQ(lines(d), (QStringList{"[ru] Расписка +", "Бланк"}));
    d.clbox_Reports->item(1)->setCheckState(Qt::Checked);
    // The event still holds the removed template at index 0 until OK, which is why the indexes
    // below are one ahead of the lines.
    ReportSys::ReportEvnt* e = sys().getEventByCode(QStringLiteral("CNTR_OPEN"));
    EXPECT_TRUE(e->getTemplate(0)->isActive());  // the removed Договор, as it was
    EXPECT_TRUE(e->getTemplate(1)->isActive());
    EXPECT_TRUE(e->getTemplate(2)->isActive());
    d.clbox_Reports->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(e->getTemplate(1)->isActive());
    EXPECT_TRUE(e->getTemplate(2)->isActive());
    d.close();
}

// Taking the country away drops the prefix, so [ru]Расписка.rtf becomes Расписка.rtf, but the file
// is renamed when OK saves. Each case checks the name that must exist and the one that must not.
TEST_F(Settings, ACountryTakenAwayRenamesTheFileOnOkOnly) {
    struct Case {
        const char* name;
        bool ok;
        QString onDisk;
        QString gone;
    };
    for (const Case& c :
         {Case{.name = "OK", .ok = true, .onDisk = "Расписка.rtf", .gone = "[ru]Расписка.rtf"},
          Case{.name = "Отмена", .ok = false, .onDisk = "[ru]Расписка.rtf", .gone = "Расписка.rtf"}}) {
        SCOPED_TRACE(c.name);
        {
            TFKVReportSysSettings d;
            d.show();
            select(d, QStringLiteral("[ru] Расписка"));
            // The blank text picks the entry for every country.
            answerTemplate({.name = "Расписка", .country = " "});
            d.bt_TemplateChange->click();
            // The tick is gone as well: the flag is worked out again from the country, and "every
            // country" is not the current ru.
            EXPECT_EQ(lines(d), (QStringList{"[ru] Договор +", "Расписка", "Бланк"}));
            (c.ok ? d.bt_Save : d.bt_Cancel)->click();
            EXPECT_FALSE(d.isVisible());
        }
        EXPECT_TRUE(QFile::exists(file(QStringLiteral("CNTR_OPEN"), c.onDisk)));
        EXPECT_FALSE(QFile::exists(file(QStringLiteral("CNTR_OPEN"), c.gone)));
        EXPECT_FALSE(stored(c.onDisk).isEmpty());
        EXPECT_TRUE(stored(c.gone).isEmpty());
        // A Cancel brings back the template as stored.
        if (!c.ok)
            EXPECT_EQ(sys().getEventByCode(QStringLiteral("CNTR_OPEN"))->getTemplate(1)->getLanguage(), "ru");
        // Back to the fixture's state for the next case.
        if (c.ok) {
            // Giving the country back and saving renames the file again, so the Cancel case finds
            // [ru]Расписка.rtf. The flag has to be set by hand, since the change of country had
            // cleared it.
            ReportSys::ReportTemplate* t = sys().getEventByCode(QStringLiteral("CNTR_OPEN"))->getTemplate(1);
            t->setLanguage(QStringLiteral("ru"));
            t->setActive(true);
            sys().save();
        }
    }
}

TEST_F(Settings, AnEmptyFolderEditStoresTheDefaultOutputFolderAndBrowseTakesTheChosenOne) {
    TFKVReportSysSettings d;
    d.show();
    // The first answer is a cancelled chooser, the second a chosen folder.
    boxes_.chosenFolders = {std::nullopt, dir_.filePath(QStringLiteral("elsewhere"))};
    d.dire_outputPath->clickButton();
    // Cancelling leaves the old path in the field.
    EXPECT_EQ(d.dire_outputPath->text(), outFolder());
    d.dire_outputPath->clickButton();
    EXPECT_EQ(d.dire_outputPath->text(), dir_.filePath(QStringLiteral("elsewhere")));
    ASSERT_EQ(boxes_.choosers.size(), 2u);
    EXPECT_EQ(boxes_.choosers[0].kind, ui::ScriptedDialogs::Chooser::Kind::Folder);
    EXPECT_EQ(boxes_.choosers[0].caption, QStringLiteral("Путь к папке со сформированными документами"));
    // The chooser starts from the folder now in the field.
    EXPECT_EQ(boxes_.choosers[0].filterOrStart, outFolder());
    EXPECT_TRUE(boxes_.choosers[0].flag);

    // An empty field does not store an empty path: OK writes the default folder in full, and the
    // running system uses it at once.
    d.dire_outputPath->clear();
    d.bt_Save->click();
    EXPECT_TRUE(settings().contains(QStringLiteral("outPath=\"%1/reportsOut\"").arg(programDir())))
        << settings().toStdString();
    EXPECT_EQ(sys().getOutPath(), programDir() + QStringLiteral("/reportsOut"));
}

// A marked template asks about its file on OK. The second delete already counts as the answer, so
// its file goes without a question. Either way the entry leaves the settings, even when the file
// stays.
TEST_F(Settings, DeletedOnceOkAsksAboutTheFileDeletedTwiceItGoesWithoutAQuestion) {
    struct Case {
        const char* name;
        int deletes;
        // No value means that no question may appear.
        std::optional<ui::ModalResult> answer;
        bool fileStays;
    };
    for (const Case& c :
         {Case{.name = "once, Yes", .deletes = 1, .answer = ui::ModalResult::Yes, .fileStays = false},
          Case{.name = "once, No", .deletes = 1, .answer = ui::ModalResult::No, .fileStays = true},
          Case{.name = "twice", .deletes = 2, .answer = std::nullopt, .fileStays = false}}) {
        SCOPED_TRACE(c.name);
        // The boxes of the case before would spoil the count below.
        boxes_.shown.clear();
        if (c.answer) boxes_.answers = {*c.answer};
        TFKVReportSysSettings d;
        d.show();
        for (int i = 0; i < c.deletes; ++i) {
            // After the first delete the line is still there, grey, so it can be selected for the
            // second.
            select(d, QStringLiteral("[ru] Расписка"));
            d.bt_TemplateDel->click();
        }
        d.bt_Save->click();
        EXPECT_EQ(boxes_.shown.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_TRUE(boxes_.shown[0].text.startsWith(
                QStringLiteral("Удалить файл-шаблон документа \"Расписка\"")));
        }
        EXPECT_EQ(QFile::exists(file(QStringLiteral("CNTR_OPEN"), QStringLiteral("[ru]Расписка.rtf"))),
                  c.fileStays);
        EXPECT_TRUE(stored(QStringLiteral("[ru]Расписка.rtf")).isEmpty());
        // Back to the fixture's state for the next case.
        putTemplate(QStringLiteral("CNTR_OPEN"), QStringLiteral("[ru]Расписка.rtf"));
        sys()
            .getEventByCode(QStringLiteral("CNTR_OPEN"))
            ->addTemplate(QStringLiteral("Расписка"), QStringLiteral("[ru]Расписка.rtf"), true, -1);
        sys().save();
    }
}

// Closing has to undo the changes in memory too, not just skip the saving. Otherwise the menus
// would follow them, and the next OK in another dialog would write them.
TEST_F(Settings, ClosingByTheTitleBarThrowsThePendingChangesAway) {
    {
        TFKVReportSysSettings d;
        d.show();
        select(d, QStringLiteral("[ru] Расписка"));
        d.bt_TemplateDel->click();
        select(d, QStringLiteral("[ru] Расписка"));
        d.bt_TemplateDel->click();
        d.clbox_Reports->item(0)->setCheckState(Qt::Unchecked);
        d.close();
    }
    // Nothing pending in memory: the print menus still offer what the settings file has active.
    QMenu menu;
    sys()
        .getEventByCode(QStringLiteral("CNTR_OPEN"))
        ->addToMenu(
            &menu, [](ReportSys::ReportTemplate*) {}, 1);
    // Договор and Расписка are active in the settings file; Бланк is not.
    EXPECT_EQ(menu.actions().size(), 2);
    {
        // The second dialog changes another event and is confirmed, so changes left over from the
        // first would reach the disk here.
        TFKVReportSysSettings d;
        d.show();
        EXPECT_EQ(lines(d), (QStringList{"[ru] Договор +", "[ru] Расписка +", "Бланк"}));
        d.lbox_Events->setCurrentRow(1);
        d.clbox_Reports->item(0)->setCheckState(Qt::Unchecked);
        d.bt_Save->click();
    }
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("CNTR_OPEN"), QStringLiteral("[ru]Расписка.rtf"))));
    EXPECT_FALSE(stored(QStringLiteral("[ru]Расписка.rtf")).isEmpty());
    EXPECT_EQ(stored(QStringLiteral("[ru]Квитанция.rtf")), QStringLiteral("Квитанция False"));
}

// Copy does not wait for OK: the file and its entry are written when the template dialog is
// confirmed, so Cancel in the settings dialog does not take them back.
TEST_F(Settings, ACopyIsOnDiskAtOnceActiveAndOutlivesACancel) {
    struct Case {
        const char* name;
        QString line;
        QString copyName;
        QString copyFile;
        QString copyLine;
    };
    // The country's prefix goes in front of the source's file name, so [ru]Договор.rtf gives
    // [ru][ru]Договор.rtf. With no prefix the copy of Бланк.rtf would have the same name, so it
    // gets _0.
    for (const Case& c : {Case{.name = "prefixed",
                         .line = "[ru] Договор",
                         .copyName = "Договор (копия)",
                         .copyFile = "[ru][ru]Договор.rtf",
                         .copyLine = "[ru] Договор (копия) +"},
                          Case{.name = "every country",
                          .line = "Бланк",
                          .copyName = "Бланк 2",
                          .copyFile = "Бланк_0.rtf",
                          .copyLine = "Бланк 2 +"}}) {
        SCOPED_TRACE(c.name);
        {
            TFKVReportSysSettings d;
            d.show();
            select(d, c.line);
            // Country and file are left alone, so the copy keeps the country of its source.
            answerTemplate({.name = c.copyName});
            d.bt_Copy->click();
            EXPECT_TRUE(QFile::exists(file(QStringLiteral("CNTR_OPEN"), c.copyFile)));
            EXPECT_EQ(lines(d).last(), c.copyLine);
            d.bt_Cancel->click();
        }
        // Бланк itself is inactive, yet its copy is stored as active.
        EXPECT_EQ(stored(c.copyFile), c.copyName + QStringLiteral(" True"));
        // A new dialog shows the copy too, so it outlived the Cancel in memory as well as on disk.
        TFKVReportSysSettings again;
        EXPECT_EQ(lines(again).last(), c.copyLine);
    }
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(Settings, EditOpensTheTemplatesFileAndNothingElse) {
    TFKVReportSysSettings d;
    d.show();
    select(d, QStringLiteral("[ru] Расписка"));
    d.bt_TemplateEdit->click();
    EXPECT_EQ(opened_, QStringList{file(QStringLiteral("CNTR_OPEN"), QStringLiteral("[ru]Расписка.rtf"))});
    // A failing desktop is not reported.
    os::setOpenHandler([](const QString&) { return false; });
    d.bt_TemplateEdit->click();
    EXPECT_TRUE(boxes_.shown.empty());
    d.close();
}

TEST_F(Settings, TheHeightOfTheEventsIsKeptAtLeast150) {
    // The height has to be in the file before the dialog is built, which takes it from there.
    os::IniFile(ini_).writeInt(QStringLiteral("FKVReportSysSettings"), QStringLiteral("gb_Events.Height"),
                               190);
    {
        TFKVReportSysSettings d;
        d.show();
        EXPECT_EQ(d.gb_Events->height(), 190);
        // 120 is below the least height, so closing the dialog stores 150.
        d.Splitter1->setSizes({120, 400});
        d.close();
    }
    // The default of 0 shows that 150 was really read from the file.
    EXPECT_EQ(os::IniFile(ini_).readInt(QStringLiteral("FKVReportSysSettings"),
                                        QStringLiteral("gb_Events.Height"), 0),
              150);
}

TEST_F(Settings, TheSystemShowsTheDialogThroughTheInstalledHookOnly) {
    // The hook is shared by the whole program, so the old one is kept and put back at the end.
    auto previous = ReportSys::ReportSystem::setSettingsDialogHook({});
    EXPECT_THROW(sys().showSettingsDialog(), core::Exception);
    ReportSys::ReportSystem::setSettingsDialogHook(&TFKVReportSysSettings::showDialog);
    QString title;
    // The handler is set before the call, which returns only once the dialog is closed; Escape
    // closes it.
    tolvtest::onModal<TFKVReportSysSettings>([&title](TFKVReportSysSettings& d) {
        title = d.windowTitle();
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    sys().showSettingsDialog();
    EXPECT_EQ(title, QStringLiteral("Настройка документов"));
    ReportSys::ReportSystem::setSettingsDialogHook(std::move(previous));
}

TEST_F(Settings, TextsFollowTheInterfaceLanguage) {
    // The language has to be switched before the dialogs are built, because they take their texts
    // then.
    useTexts(2);
    {
        TFKVReportSysSettings d;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Налаштування документів"));
        EXPECT_EQ(d.bt_Cancel->text(), QStringLiteral("Скасувати"));
        EXPECT_EQ(d.bt_Save->text(), QStringLiteral("OK"));
        TFKVReportTemplate t(sys().getEventByCode(QStringLiteral("CNTR_OPEN"))->getTemplate(0), false);
        EXPECT_EQ(t.windowTitle(), QStringLiteral("Параметри документа"));
        // The dialog's own word for the country is shown, not the bracketed title given to the
        // system.
        EXPECT_EQ(t.cb_Langs->itemText(1), QStringLiteral("Росія"));
        EXPECT_EQ(t.cb_Langs->itemText(2), QStringLiteral("Україна"));
    }
    // The translator is shared, so Russian has to be back for the tests that follow.
    useTexts(1);
    const auto ru = ReportSys::reportSettingsTexts(1);
    const auto uk = ReportSys::reportSettingsTexts(2);
    // Both lists are walked with one index, so a difference in length has to stop the test here.
    ASSERT_EQ(ru.size(), uk.size());
    // The two lists have to name the same keys in the same order, and no text may be the same in
    // both, so a line left untranslated is found.
    for (size_t i = 0; i < ru.size(); ++i) {
        EXPECT_EQ(ru[i].first, uk[i].first);
        EXPECT_NE(ru[i].second, uk[i].second) << ru[i].first.toStdString();
    }
}

// ---- The template dialog on its own ----

class TemplateDialog : public Settings {};

TEST_F(TemplateDialog, ARegisteredTemplateShowsItsBareFileNameAndNoBrowse) {
    ReportSys::ReportTemplate* t = sys().getEventByCode(QStringLiteral("CNTR_OPEN"))->getTemplate(0);
    // The false flag opens the dialog for a template that already exists, which fixes its file and
    // its event.
    TFKVReportTemplate d(t, false);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Параметры документа"));
    EXPECT_EQ(d.le_TemplateFileName->text(), QStringLiteral("[ru]Договор.rtf"));
    EXPECT_TRUE(d.le_TemplateFileName->isReadOnly());
    EXPECT_FALSE(d.bt_OpenTemplate->isEnabled());
    EXPECT_FALSE(d.cbox_Events->isEnabled());
    EXPECT_EQ(d.cbox_Events->currentText(), QStringLiteral("Договор - Заключение договора"));
    EXPECT_EQ(d.le_TemplateName->text(), QStringLiteral("Договор"));
    // The codes follow the entries of the country list, so index 1 in one is index 1 in the other.
    EXPECT_EQ(d.languageCodes(), (QStringList{"no", "ru", "ua"}));
    EXPECT_EQ(d.cb_Langs->itemText(0), QStringLiteral(" "));
    EXPECT_EQ(d.cb_Langs->itemText(1), QStringLiteral("Россия"));
    EXPECT_EQ(d.cb_Langs->currentIndex(), 1);
}

TEST_F(TemplateDialog, ANewTemplateStartsWithEveryCountryAndABrowseButton) {
    ReportSys::ReportTemplate t(sys().getEventByCode(QStringLiteral("CNTR_OPEN")));
    // The country set here is ignored for a new template: the dialog starts with the entry for
    // every country.
    t.setLanguage(QStringLiteral("ua"));
    TFKVReportTemplate d(&t, true);
    EXPECT_EQ(d.cb_Langs->currentIndex(), 0);
    EXPECT_TRUE(d.bt_OpenTemplate->isEnabled());
    // A cancelled chooser leaves the file field empty.
    boxes_.chosenFiles = {std::nullopt};
    d.bt_OpenTemplate->click();
    EXPECT_TRUE(d.le_TemplateFileName->text().isEmpty());
}

TEST_F(TemplateDialog, OkWithoutANameOrAFileChangesNothing) {
    struct Case {
        const char* name;
        QString typedName;
        std::optional<QString> chosen;
    };
    // Each case leaves out one of the two things OK needs and supplies the other.
    for (const Case& c : {Case{.name = "no file", .typedName = "Акт", .chosen = std::nullopt},
                          Case{.name = "no name", .typedName = "", .chosen = outside("Акт.rtf")}}) {
        SCOPED_TRACE(c.name);
        ReportSys::ReportTemplate t(sys().getEventByCode(QStringLiteral("CNTR_OPEN")));
        answerTemplate({.name = c.typedName, .country = "Россия", .chosen = c.chosen});
        // False tells the caller that nothing was accepted, and the checks below show that the
        // valid fields were not written either.
        EXPECT_FALSE(TFKVReportTemplate::showTemplateDialog(&t, true));
        EXPECT_TRUE(t.getName().isEmpty());
        EXPECT_TRUE(t.getFileName().isEmpty());
        EXPECT_TRUE(t.getLanguage().isEmpty());
        EXPECT_FALSE(t.isActive());
    }
}

TEST_F(TemplateDialog, OkRecomputesTheActiveFlagFromTheCountry) {
    ReportSys::ReportTemplate* blank = sys().getEventByCode(QStringLiteral("CNTR_OPEN"))->getTemplate(2);
    // The flag is set by hand so that OK has something to undo: "no" is not the current country
    // ru, so the template ends up inactive.
    blank->setActive(true);
    // No country is given, so even a mere change of name works the flag out again.
    answerTemplate({.name = "Бланк новий"});
    EXPECT_TRUE(TFKVReportTemplate::showTemplateDialog(blank, false));
    EXPECT_EQ(blank->getName(), QStringLiteral("Бланк новий"));
    EXPECT_EQ(blank->getLanguage(), QStringLiteral("no"));
    EXPECT_FALSE(blank->isActive());
    EXPECT_EQ(blank->getFileName(), QStringLiteral("Бланк.rtf"));

    // A language the system does not offer: no entry is chosen and the template keeps its language.
    ReportSys::ReportTemplate scratch(sys().getEventByCode(QStringLiteral("CNTR_OPEN")));
    // The template belongs to no list and has a file already, so OK has both things it asks for.
    scratch.setFileName(outside(QStringLiteral("Акт.rtf")));
    scratch.setLanguage(QStringLiteral("by"));
    answerTemplate({.name = "Копия"});
    EXPECT_TRUE(TFKVReportTemplate::showTemplateDialog(&scratch, false));
    EXPECT_EQ(scratch.getLanguage(), QStringLiteral("by"));
    // "by" is not the current country either, so the flag stays off.
    EXPECT_FALSE(scratch.isActive());
}

}  // namespace
