// The document settings dialog over the program's own document events and their shipped samples: every
// event listed in the order the program registers them, and a template added to one of them offered
// by the contract editor's document choice afterwards.

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "kvF_ReportSysSettings.h"
#include "kvF_ReportTemplate.h"
#include "kv_FrReportList.h"
#include "platform/ui/ButtonEdit.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/documents/ShippedEvents.h"

using namespace doctest;
using ReportSys::TFKVReportSysSettings;
using ReportSys::TFKVReportTemplate;

namespace {

// Drives the document settings dialog over a temporary copy of the shipped templates. The fixture
// loads the dialog's texts, adds three languages and makes "ru" current, and only then registers
// the document events, so each test starts from a filled registry. The first test compares the
// dialog's lists with that registry. The second adds a template through the nested template
// dialog, then looks for it in the copied file, in the contract editor's list and in a registry
// built again from nothing.
class SettingsDialog : public ShippedEvents {
protected:
    void SetUp() override {
        ShippedEvents::SetUp();
        for (const auto& [key, text] : ReportSys::reportSettingsTexts(1))
            KVLibTranslator::instance().set(key, text);
        sys().addLanguage(QStringLiteral("no"), QStringLiteral(" "));
        sys().addLanguage(QStringLiteral("ru"), QStringLiteral("Россия"));
        sys().addLanguage(QStringLiteral("ua"), QStringLiteral("Украина"));
        sys().setCurrentLanguage(QStringLiteral("ru"));
        TolvReports::createDocumentEvents(false);
    }
};

TEST_F(SettingsDialog, ListsTheProgramsEventsInOrderWithTheirSamples) {
    TFKVReportSysSettings d;
    ASSERT_EQ(d.lbox_Events->count(), sys().getEventsCount());
    EXPECT_EQ(d.lbox_Events->count(), 15);
    // Row i of the dialog stands for event i of the registry; the count asserted above keeps
    // item(i) from being null here.
    for (int i = 0; i < sys().getEventsCount(); ++i)
        EXPECT_EQ(d.lbox_Events->item(i)->text(), sys().getEvent(i)->getName()) << i;
    EXPECT_EQ(sys().getEvent(0)->getCode(), QStringLiteral("CNTR_OPEN"));
    ASSERT_EQ(d.clbox_Reports->count(), 1);
    EXPECT_EQ(d.clbox_Reports->item(0)->text(), QStringLiteral("[ru] Договор займа"));
    EXPECT_EQ(d.clbox_Reports->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(d.dire_outputPath->text(), sys().getOutPath());
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(SettingsDialog, ATemplateAddedToTheContractEventIsOfferedByTheContractEditor) {
    // The source lies outside reportSystem, so finding the template there later proves that the
    // program copied it.
    const QString source = dir_.filePath(QStringLiteral("мої/Розписка.rtf"));
    QDir().mkpath(QFileInfo(source).path());
    ASSERT_TRUE(
        QFile::copy(dir_.filePath(QStringLiteral("reportSystem/CNTR_OPEN/[ru]Договор займа.rtf")), source));
    {
        TFKVReportSysSettings d;
        d.show();
        // The handler has to be in place before bt_TemplateAdd is clicked, because a modal dialog
        // holds that click until it closes.
        tolvtest::onModal<TFKVReportTemplate>([this, source](TFKVReportTemplate& t) {
            // The file dialog is answered from this list, so it must be filled before the button
            // that asks for a file.
            boxes_.chosenFiles = {source};
            t.bt_OpenTemplate->click();
            t.le_TemplateName->setText(QStringLiteral("Розписка"));
            t.cb_Langs->setCurrentIndex(t.cb_Langs->findText(QStringLiteral("Россия")));
            t.bt_Save->click();
        });
        d.bt_TemplateAdd->click();
        d.bt_Save->click();
    }
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("reportSystem/CNTR_OPEN/[ru]Розписка.rtf"))));

    // The contract editor's document choice lists the active templates of CNTR_OPEN.
    QWidget editor;
    ReportSys::TFrKVReportList list(&editor, false);
    list.addEvent(sys().getEventByCode(QStringLiteral("CNTR_OPEN")));
    QStringList items;
    for (int i = 0; i < list.clbox_Reports->count(); ++i) items << list.clbox_Reports->item(i)->text();
    // The label has a space after the language that the file name lacks: "[ru]Розписка.rtf" is
    // listed as "[ru] Розписка".
    EXPECT_EQ(items, (QStringList{"[ru] Договор займа", "[ru] Розписка"}));

    // And so does the next start, from the settings file.
    ReportSys::ReportSystem::releaseInstance();
    // The released instance took its templates with it, so the count of 2, the shipped sample and
    // the added one, cannot come from memory.
    TolvReports::createDocumentEvents(false);
    EXPECT_EQ(sys().getEventByCode(QStringLiteral("CNTR_OPEN"))->getActiveTemplatesCount(), 2);
}

}  // namespace
