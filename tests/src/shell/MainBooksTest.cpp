// The main window's own actions of the books, reports, service and help menus over the demo database:
// the directory books, the contract grid's workbook, the services of a period, the entries of other
// subsystems' windows, the help and the about box.

#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include "AboutUnit.h"
#include "Book.h"
#include "U_VersionManager.h"
#include "f_Main.h"
#include "kvF_xlExportGrid.h"
#include "kv_DataSetWrapper.h"
#include "kv_FbUtil.h"
#include "platform/core/Formats.h"
#include "platform/data/Dataset.h"
#include "platform/grid/GridView.h"
#include "platform/os/Program.h"
#include "platform/os/Shell.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Translations.h"
#include "tests/src/shell/ShellFixture.h"
#include "tests/support/SpreadsheetCheck.h"
#include "u_ContractDialogs.h"
#include "u_VersionConfig.h"

namespace {

using ui::ModalResult;

// The desktop's openers as a test plays them: every path or address is written down.
struct RecordingDesktop {
    QStringList opened;
    QStringList urls;
    bool opens = true;
    os::OpenHandler previousOpen = os::setOpenHandler([this](const QString& path) {
        opened << path;
        return opens;
    });
    os::UrlHandler previousUrl = os::setUrlHandler([this](const QString& url) {
        urls << url;
        return true;
    });
    ~RecordingDesktop() {
        os::setOpenHandler(previousOpen);
        os::setUrlHandler(previousUrl);
    }
};

class MainBooksTest : public tolvtest::MainWindowFixture {
protected:
    void SetUp() override {
        folder.withDemoDatabase();
        out = folder.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        setDocumentsFolder(out);
        // The templates in "reports" beside the program.
        const QDir shipped(QStringLiteral(TOLV_REPORT_TEMPLATES));
        QDir().mkpath(folder.filePath(QStringLiteral("reports")));
        for (const QString& name : shipped.entryList(QDir::Files))
            ASSERT_TRUE(
                QFile::copy(shipped.filePath(name), folder.filePath(QStringLiteral("reports/") + name)));
        makeWindow();
    }
    void TearDown() override {
        TolvMain::contractDialogs() = {};
        ui::Translations::setLanguage(1);
        MainWindowFixture::TearDown();
    }
    void setDocumentsFolder(const QString& path) {
        folder.writeIni("[DB]\nPATH=tolvanix.fdb\n[WordReports]\nPATH=" + path.toUtf8() + "\n");
        // Read again by a window that has already started.
        if (main) {
            utl::SettingsFile::reset();
            TolvGlobal::initSettingsFile();
        }
    }
    void login() {
        ASSERT_TRUE(main->loginDialog.checkUser(QStringLiteral("MANAGER"), QStringLiteral("any")));
        main->applyRights();
        main->createGlobalLists();
        // As the search button would: the list bound to the grid with its columns.
        main->openContractList();
    }
    data::Dataset& rows() { return *main->ContractsDS->dataSet(); }
    void trigger(const char* name) {
        QAction* a = main->action(QString::fromLatin1(name));
        a->setEnabled(true);
        a->trigger();
    }

    QString out;
};

// ---- Directory books --------------------------------------------------------------------------------

TEST_F(MainBooksTest, EachBookOpensItsListUnderItsKeyAndCaptionWithoutAModeSwitch) {
    login();
    struct Book {
        const char* action;
        const char16_t* ru;
        const char16_t* uk;
        bool picking;  // viewing and picking, else the editor
        bool ownList;  // a list made for the book and freed after it
    };
    const Book books[] = {
        {"ClientsBookAct", u"Справочник клиентов", u"Довідник клієнтів", true, false},
        {"AgentsBookAct", u"Справочник агентов", u"Довідник агентів", false, false},
        {"PlaceBookAct", u"Справочник местонахождения залогов", u"Довідник місцезнаходження застав", false,
         false},
        {"A_SubectsBook", u"Справочник предметов залога", u"Довідник предметів застави", false, true},
        {"A_PassportData", u"Справочник паспортных данных", u"Довідник паспортних даних", false, false},
        {"a_DragMeType", u"Справочник типов драг.металлов", u"Довідник типів дорог.металів", false, true},
        {"A_GoldTariff", u"Справочник цен на драг. металлы", u"Довідник цін на дорог. метали", false, false},
        {"A_WarrantesTypes", u"Справочник шаблонов ордеров", u"Довідник шаблонів ордерів", false, false},
        {"a_AddServices", u"Справочник дополнительных услуг", u"Довідник додаткових послуг", false, true},
    };
    const int contract = rows().fieldByName(QStringLiteral("CONTRACT_ID")).asInteger();
    data::Dataset* contracts = &rows();
    for (const int language : {1, 2}) {
        ui::Translations::setLanguage(language);
        for (const Book& b : books) {
            SCOPED_TRACE(std::string(b.action) + (language == 2 ? " uk" : " ru"));
            bool shown = false;
            QPointer<data::Dataset> list;
            tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& form) {
                shown = true;
                EXPECT_EQ(form.storageKey,
                          QStringLiteral("TFMain::") + QLatin1String(b.action) + QStringLiteral("Execute"));
                EXPECT_EQ(form.windowTitle(), QString::fromUtf16(language == 2 ? b.uk : b.ru));
                EXPECT_EQ(form.showMode(), b.picking);
                EXPECT_FALSE(form.rg_Mode->isEnabled());
                EXPECT_FALSE(form.EditorAct->isEnabled());
                EXPECT_FALSE(form.ViewAct->isEnabled());
                EXPECT_EQ(form.parentWidget(), main.get());
                ASSERT_NE(form.wrapper, nullptr);
                list = form.wrapper->getDataSet();
                EXPECT_TRUE(list && list->active());
                form.bt_Cancel->click();
            });
            trigger(b.action);
            EXPECT_TRUE(shown);
            EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
            // A list made for the book is gone with it; a global list stays.
            EXPECT_EQ(list.isNull(), b.ownList);
            // The contract list is not reloaded.
            EXPECT_EQ(&rows(), contracts);
            EXPECT_EQ(rows().fieldByName(QStringLiteral("CONTRACT_ID")).asInteger(), contract);
        }
    }
}

// ---- Windows of other subsystems ------------------------------------------------------------------

TEST_F(MainBooksTest, TheRegulatoryReportsCompanyDetailsAndUnloadReachTheirEntries) {
    login();
    struct Case {
        const char* action;
        const char* call;
    };
    const QString workDay = core::dateToStr(main->workDate());
    const Case cases[] = {
        {"ShowFinReports", "scShowReports"},
        {"ShowFinCompanyInfo", "showCompanyInfo 1 ''"},
        {"a_DataDump", "showDataDump "},
    };
    QStringList calls;
    auto& d = TolvMain::contractDialogs();
    d.scShowReports = [&calls] { calls << QStringLiteral("scShowReports"); };
    d.showCompanyInfo = [&calls](int id, QString title) {
        calls << QStringLiteral("showCompanyInfo %1 '%2'").arg(id).arg(title);
    };
    d.showDataDump = [&calls](core::DateTime date) {
        calls << QStringLiteral("showDataDump ") + core::dateToStr(date);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        calls.clear();
        trigger(c.action);
        QString expected = QString::fromLatin1(c.call);
        if (expected.endsWith(u' ')) expected += workDay;
        EXPECT_EQ(calls, QStringList{expected});
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    }

    // Nothing installed: the action says which window is missing.
    TolvMain::contractDialogs() = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        boxes.shown.clear();
        trigger(c.action);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Окно «%1» в этой программе не подключено.")
                                           .arg(main->action(QString::fromLatin1(c.action))->text()));
    }
}

// ---- The contract grid to a workbook --------------------------------------------------------------

TEST_F(MainBooksTest, TheContractGridGoesIntoAStampedWorkbookAndTheRowStays) {
    login();
    RecordingDesktop desktop;
    ASSERT_GE(rows().recordCount(), 3);
    rows().first();
    // The export's first column is the grid's first column that the list has a field for.
    QString firstCaption;
    QString firstField;
    for (const grid::Column& column : main->gr_Contracts->columns())
        if (rows().findField(column.fieldName)) {
            firstCaption = column.title;
            firstField = column.fieldName;
            break;
        }
    ASSERT_FALSE(firstField.isEmpty());
    const QString firstValue = rows().fieldByName(firstField).asString();
    rows().setRecNo(2);
    const int selected = rows().fieldByName(QStringLiteral("CONTRACT_ID")).asInteger();

    const auto exportOnce = [&] {
        tolvtest::onModal<ufb::TF_xlExportGrid>([](ufb::TF_xlExportGrid& d) { d.b_Ok->click(); });
        trigger("a_Export2ExcelContracts");
    };
    // Two exports in one second: start right after a second turned.
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() == second) QThread::msleep(5);
    const qint64 started = QDateTime::currentSecsSinceEpoch();
    exportOnce();
    exportOnce();
    const bool sameSecond = QDateTime::currentSecsSinceEpoch() == started;
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    ASSERT_EQ(desktop.opened.size(), 2);
    ASSERT_TRUE(sameSecond) << "two exports took over a second";
    EXPECT_EQ(desktop.opened[0], desktop.opened[1]);
    const QFileInfo file(desktop.opened[0]);
    EXPECT_EQ(file.absolutePath(), QFileInfo(out).absoluteFilePath());
    EXPECT_EQ(file.fileName(),
              QStringLiteral("contractList") +
                  QDateTime::fromSecsSinceEpoch(started).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
                  QStringLiteral(".xlsx"));
    EXPECT_EQ(rows().fieldByName(QStringLiteral("CONTRACT_ID")).asInteger(), selected);
    EXPECT_FALSE(rows().controlsDisabled());

    QString error;
    const QJsonValue cells = tolvtest::openpyxl(QStringLiteral(R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([str(ws["A1"].value), str(ws["A2"].value), ws.max_row]))
)"),
                                                {desktop.opened[0]}, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(cells[0].toString(), firstCaption);
    EXPECT_EQ(cells[1].toString(), firstValue);
    EXPECT_EQ(cells[2].toInt(), rows().recordCount() + 1);

    // Two seconds later another name.
    QThread::msleep(2000);
    exportOnce();
    ASSERT_EQ(desktop.opened.size(), 3);
    EXPECT_NE(desktop.opened[2], desktop.opened[0]);
    EXPECT_TRUE(QFileInfo::exists(desktop.opened[0]));
    EXPECT_TRUE(QFileInfo::exists(desktop.opened[2]));

    // A documents "folder" that is a file: the reason is shown, the row and the controls come back.
    const QString blocker = folder.filePath(QStringLiteral("blocker"));
    QFile(blocker).open(QIODevice::WriteOnly);
    setDocumentsFolder(blocker);
    exportOnce();
    EXPECT_EQ(desktop.opened.size(), 3);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("blocker"))) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(rows().fieldByName(QStringLiteral("CONTRACT_ID")).asInteger(), selected);
    EXPECT_FALSE(rows().controlsDisabled());
}

}  // namespace
