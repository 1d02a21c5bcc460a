// The main window's own actions of the books, reports, service and help menus over the demo database:
// the directory books, the contract grid's workbook, the services of a period, the entries of other
// subsystems' windows, the help and the about box.

#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "AboutUnit.h"
#include "Book.h"
#include "U_VersionManager.h"
#include "f_ActList.h"
#include "f_Main.h"
#include "f_ParcelList.h"
#include "kvF_xlExportGrid.h"
#include "kv_DataSetWrapper.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_StampClock.h"
#include "platform/core/Formats.h"
#include "platform/data/Dataset.h"
#include "platform/fb/Query.h"
#include "platform/fb/Script.h"
#include "platform/fb/Transaction.h"
#include "platform/grid/GridView.h"
#include "platform/os/Program.h"
#include "platform/os/Shell.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Translations.h"
#include "tests/src/shell/ShellFixture.h"
#include "tests/support/SpreadsheetCheck.h"
#include "u_ActWindows.h"
#include "u_ContractDialogs.h"
#include "u_VersionConfig.h"

namespace {

using ui::ModalResult;

// The desktop's openers as a test plays them: every path or address is written down.
struct RecordingDesktop {
    QStringList opened;
    QStringList urls;
    // The answer the path opener gives back. A test sets it to false to play a desktop with no
    // viewer; the handler reads it at each call, so it may change after the object is made.
    bool opens = true;
    // Both handlers capture this, so the object must stay where it was made for as long as they
    // are installed. They are set by member initializers after the lists and the flag, which are
    // therefore ready before a first call can come. What each set call returns is kept for the
    // destructor.
    os::OpenHandler previousOpen = os::setOpenHandler([this](const QString& path) {
        opened << path;
        return opens;
    });
    os::UrlHandler previousUrl = os::setUrlHandler([this](const QString& url) {
        urls << url;
        return true;
    });
    // Puts the earlier handlers back. Without this the next opened path would be written into an
    // object that is gone, also between the rounds of a loop that makes one recorder per case.
    ~RecordingDesktop() {
        os::setOpenHandler(previousOpen);
        os::setUrlHandler(previousUrl);
    }
};

// Runs a query of one value against the program's database and gives it as an integer. The
// statement must name its column V and yield a row, since the end of the data is not tested; the
// aggregates used here yield one even over no rows. Sums of money come back in hundredths, as they
// are stored.
int scalarOf(const char* sql) {
    ufb::AutoQuery q(QString::fromUtf8(sql), nullptr);
    q->open();
    return q->fieldByName(QStringLiteral("V")).asInteger();
}

class MainBooksTest : public tolvtest::MainWindowFixture {
protected:
    // The order matters: the database, the settings and the report templates must lie in the
    // folder before the window is made. A failed copy leaves SetUp at once, with no window made,
    // and the test body is not run.
    void SetUp() override {
        folder.withDemoDatabase();
        out = folder.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        // There is no window yet, so this only writes the settings; the later calls, made with a
        // window, also have them read again.
        setDocumentsFolder(out);
        // The templates in "reports" beside the program.
        const QDir shipped(QStringLiteral(TOLV_REPORT_TEMPLATES));
        QDir().mkpath(folder.filePath(QStringLiteral("reports")));
        // QFile::copy does not overwrite, so a template already lying in the folder under the same
        // name would fail the setup.
        for (const QString& name : shipped.entryList(QDir::Files))
            ASSERT_TRUE(
                QFile::copy(shipped.filePath(name), folder.filePath(QStringLiteral("reports/") + name)));
        makeWindow();
    }
    void TearDown() override {
        // The entries are shared by the whole program and may hold lambdas over a finished test's
        // locals, so they are emptied here, before the window is taken down. The language is
        // shared too and goes back to 1, Russian.
        TolvMain::contractDialogs() = {};
        ui::Translations::setLanguage(1);
        MainWindowFixture::TearDown();
    }
    void setDocumentsFolder(const QString& path) {
        // The text carries the database's path along with the documents folder, so that a change
        // of the folder in mid-test leaves the database setting as it was.
        folder.writeIni("[DB]\nPATH=tolvanix.fdb\n[WordReports]\nPATH=" + path.toUtf8() + "\n");
        // Read again by a window that has already started.
        if (main) {
            utl::SettingsFile::reset();
            TolvGlobal::initSettingsFile();
        }
    }
    // Plays the way a user enters: the password check, the rights, the shared lists, then the
    // contract list. rows() relies on the last step. An ASSERT in here ends only this function,
    // and the test that called it goes on.
    void login() {
        ASSERT_TRUE(main->loginDialog.checkUser(QStringLiteral("MANAGER"), QStringLiteral("any")));
        main->applyRights();
        main->createGlobalLists();
        // As the search button would: the list bound to the grid with its columns.
        main->openContractList();
    }
    // The data set is looked up through the data source at each call, so a list put in place of
    // another is met at once. It is dereferenced unchecked: a data set must already be bound, as
    // login() sees to.
    data::Dataset& rows() { return *main->ContractsDS->dataSet(); }
    // Runs an action by its object name. QAction::trigger does nothing on a disabled action, so
    // the action is enabled first and its handler runs whatever the user's rights left it. A modal
    // window keeps trigger() from returning until it closes, which is why the tests register their
    // onModal handler beforehand.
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
    // The list's address and its current contract are remembered together: the first would show a
    // data set exchanged by the action, the second a position lost.
    const int contract = rows().fieldByName(QStringLiteral("CONTRACT_ID")).asInteger();
    data::Dataset* contracts = &rows();
    // Nine books in two languages make eighteen windows, each opened and cancelled on its own.
    for (const int language : {1, 2}) {
        ui::Translations::setLanguage(language);
        for (const Book& b : books) {
            SCOPED_TRACE(std::string(b.action) + (language == 2 ? " uk" : " ru"));
            bool shown = false;
            // A QPointer turns null when its object is destroyed. Filled while the window is open
            // and read after it has closed, it tells whether the list went with the book.
            QPointer<data::Dataset> list;
            tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& form) {
                shown = true;
                // The key is built from the action's name: PlaceBookAct gives
                // "TFMain::PlaceBookActExecute". It must be the same in both languages, as only
                // the caption is translated.
                EXPECT_EQ(form.storageKey,
                          QStringLiteral("TFMain::") + QLatin1String(b.action) + QStringLiteral("Execute"));
                EXPECT_EQ(form.windowTitle(), QString::fromUtf16(language == 2 ? b.uk : b.ru));
                EXPECT_EQ(form.showMode(), b.picking);
                // The switch and both of its actions must be off, so that a book opened for
                // picking cannot be turned into an editor, nor the other way round.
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

// A cashier who changes a gold price without the key meets the server's refusal in the program's words,
// in the interface language, and the price shows what is stored again.
TEST_F(MainBooksTest, AGoldPriceRefusedToACashierIsToldInTheProgramsWordsAndPutBack) {
    // The shared login() enters as the manager, who may change prices, so the cashier's entry is
    // spelled out. The contract list is not opened, and rows() is not used in this test.
    ASSERT_TRUE(main->loginDialog.checkUser(QStringLiteral("KASSA1"), QStringLiteral("any")));
    main->applyRights();
    main->createGlobalLists();
    const struct {
        int language;
        const char16_t* notSaved;
        const char16_t* words;
    } cases[] = {
        {1, u" не сохранена.",
         u"Сервер базы данных не разрешил кассиру это действие: цены на драгоценные металлы изменяет "
         u"только менеджер."},
        {2, u" не збережено.",
         u"Сервер бази даних не дозволив касиру цю дію: ціни на дорогоцінні метали змінює лише менеджер."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ui::Translations::setLanguage(c.language);
        boxes.shown.clear();
        // Both texts live outside the handler because the window is closed by the time they are
        // compared.
        QString stored;
        QString shownAfter;
        tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& form) {
            data::Dataset* ds = form.DataSource1.dataSet();
            ds->first();
            data::Field& price = ds->fieldByName(QStringLiteral("PRICE_PER_GRAM"));
            stored = price.asString();
            ds->edit();
            // Typed in units and stored in hundredths: 9999 would become 999900, the number the
            // last query of the test looks for.
            price.setText(QStringLiteral("9999"));
            form.btn_OK->click();
            // The refused save must leave the window open. The price is read before Cancel is
            // clicked, so it is the refusal itself that has to bring the stored value back, not
            // the closing of the window.
            EXPECT_TRUE(form.isVisible());
            shownAfter = ds->fieldByName(QStringLiteral("PRICE_PER_GRAM")).asString();
            form.bt_Cancel->click();
        });
        trigger("A_GoldTariff");
        ASSERT_EQ(boxes.shown.size(), 1u) << boxes.texts().join(u'|').toStdString();
        // After the row refused, named by its assay.
        EXPECT_TRUE(boxes.shown[0].text.endsWith(QStringLiteral("»") + QString::fromUtf16(c.notSaved) +
                                                 QStringLiteral("\n\n") + QString::fromUtf16(c.words)))
            << boxes.shown[0].text.toStdString();
        EXPECT_FALSE(stored.isEmpty());
        EXPECT_EQ(shownAfter, stored);
    }
    // Asked of the database itself after both languages, apart from what the list shows.
    EXPECT_EQ(scalarOf("select count(*) as V from GOLD_TARIF where PRICE_PER_GRAM = 999900"), 0);
}

// A price typed into the gold prices directory that is no number is told in the interface language,
// naming the column as the user reads it and the text as typed; nothing is stored.
TEST_F(MainBooksTest, AGoldPriceThatIsNoNumberIsToldWithItsColumnInTheInterfaceLanguage) {
    login();
    // The language is put back through the menu action even when an ASSERT leaves the test early.
    // The window is still there at that moment, since TearDown runs after the test's locals are
    // gone.
    const auto russianAgain = qScopeGuard([this] { main->NLang_rus->trigger(); });
    // The sum of all prices serves as a fingerprint of the table: a stored change of a single
    // price would move it.
    const int before = scalarOf("select sum(PRICE_PER_GRAM) as V from GOLD_TARIF");
    const struct {
        QAction* language;
        const char16_t* words;
    } cases[] = {
        {main->NLang_rus, u"Значение «-5abc» в поле «Оцен.стоим за 1г» не является числом"},
        {main->NLang_ukr, u"Значення «-5abc» у полі «Оцін.варт. за 1г» не є числом"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language->objectName().toStdString());
        c.language->trigger();
        boxes.shown.clear();
        QString stored;
        QString shownAfter;
        tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& form) {
            data::Dataset* ds = form.DataSource1.dataSet();
            ds->first();
            stored = ds->fieldByName(QStringLiteral("PRICE_PER_GRAM")).displayText();
            ui::DbGrid* grid = form.DBGrid1;
            // The grid's own columns and the model's columns are numbered apart, so the position
            // found by field name is translated by modelColumn. It stays -1 when the grid has no
            // such column; the cell is then invalid.
            int column = -1;
            for (int g = 0; g < static_cast<int>(grid->columns().size()); ++g) {
                if (grid->columns()[g].fieldName == QStringLiteral("PRICE_PER_GRAM"))
                    column = grid->datasetModel()->modelColumn(g);
            }
            const QModelIndex cell = grid->model()->index(0, column);
            grid->setCurrentIndex(cell);
            grid->edit(cell);
            // The open editor is found as a child of the grid. If none opened, nothing is typed,
            // no message comes, and the count of messages below fails.
            if (auto* editor = grid->findChild<QLineEdit*>()) {
                // With the old price selected, the first key replaces it; otherwise the keys would
                // be added to the text already in the cell.
                editor->selectAll();
                QTest::keyClicks(editor, QStringLiteral("-5abc"));
                QTest::keyClick(editor, Qt::Key_Return);
                // The view commits a cell's editor after the key, as its next event.
                QCoreApplication::processEvents();
            }
            // Read once the commit has been handled and before OK is clicked, so it shows what the
            // refused cell itself went back to.
            shownAfter = ds->fieldByName(QStringLiteral("PRICE_PER_GRAM")).displayText();
            // The cell holds its stored price again, so OK has nothing to refuse. A second message
            // from it would break the count of one below.
            form.btn_OK->click();
        });
        trigger("A_GoldTariff");
        ASSERT_EQ(boxes.shown.size(), 1u) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
        EXPECT_EQ(boxes.shown[0].text, QString::fromUtf16(c.words));
        EXPECT_FALSE(stored.isEmpty());
        EXPECT_EQ(shownAfter, stored);
    }
    EXPECT_EQ(scalarOf("select sum(PRICE_PER_GRAM) as V from GOLD_TARIF"), before);
}

// The server's refusals a directory can meet, each made to happen on a directory's update and delete: every
// exception the database raises (the cashier's rules by each of their reasons), a key others hold, a
// unique value, a column without its value, a check, a value too long, no grant, and a row another
// workstation holds.
class DirectoryRefusals {
public:
    // A refusal as the test names it: the database's exception or AGENT_REFUSED's reason, else a kind.
    QStringList cases;

    // Prepares the database through a connection of its own. A trigger on each of the two
    // directories calls one procedure, T_REFUSE, before an update or a delete; the procedure reads
    // the reason lying in T_REFUSAL and fails in that way. With T_REFUSAL empty it returns at
    // once, and both directories work as usual.
    explicit DirectoryRefusals(const QString& path) : path_(path) {
        fb::Database db(path);
        db.open();
        QStringList exceptions;
        {
            // The block ends the query and its transaction before the script that changes the
            // tables and procedures is run.
            fb::Transaction t(&db);
            fb::Query q(&t);
            // The name is trimmed because the system table keeps it padded with blanks, which
            // would otherwise go into the list of cases and the generated statements.
            q.setSql(QStringLiteral("select trim(RDB$EXCEPTION_NAME) as N from RDB$EXCEPTIONS order by 1"));
            for (q.open(); !q.eof(); q.next()) exceptions << q.fieldByName(QStringLiteral("N")).asString();
            q.close();
            t.commit();
        }
        // AGENT_REFUSED carries its reason as its message, so it cannot be raised by name alone
        // like the others. The procedure's last statement raises it with the text of the reason.
        exceptions.removeAll(QStringLiteral("AGENT_REFUSED"));
        QString raise;
        QString grants;
        // Each exception adds one branch to the procedure and one grant. NO_SERVICE_TYPE gives "if
        // (R = 'NO_SERVICE_TYPE') then exception NO_SERVICE_TYPE;" and the usage of that exception
        // for T_REFUSE, so that the procedure can raise it whoever's change fired the trigger.
        for (const QString& e : exceptions) {
            raise += QStringLiteral("  if (R = '%1') then exception %1;\n").arg(e);
            grants += QStringLiteral("grant usage on exception %1 to procedure T_REFUSE;\n").arg(e);
        }
        // Each T_ table has one rule for the procedure to break: T_UNIQUE already holds the 1 that
        // is inserted again, T_CHECK wants more than 0 and gets -1, T_CHILD points at parent -1,
        // which does not exist. T_CLOSED is the one without a grant, so inserting into it is
        // refused for want of permission. The terminator is changed around the procedure and the
        // triggers because their bodies contain semicolons. The last two statements add the rows
        // the test edits and deletes.
        fb::runScript(
            db,
            QStringLiteral("create table T_REFUSAL (REASON varchar(200));\n"
                           "create table T_UNIQUE (V integer not null, constraint UNQ_T_UNIQUE unique (V));\n"
                           "insert into T_UNIQUE values (1);\n"
                           "create table T_CHECK (V integer, constraint CHK_T_CHECK check (V > 0));\n"
                           "create table T_NOT_NULL (V integer not null);\n"
                           "create table T_PARENT (ID integer not null primary key);\n"
                           "create table T_CHILD (P integer references T_PARENT (ID));\n"
                           "create table T_CLOSED (V integer);\n"
                           "set term ^ ;\n"
                           "create procedure T_REFUSE as\n"
                           "  declare R varchar(200);\n"
                           "  declare S varchar(1);\n"
                           "begin\n"
                           "  select first 1 REASON from T_REFUSAL into :R;\n"
                           "  if (R is null) then exit;\n") +
                raise +
                QStringLiteral(
                    "  if (R = 'UNIQUE') then insert into T_UNIQUE values (1);\n"
                    "  if (R = 'CHECK') then insert into T_CHECK values (-1);\n"
                    "  if (R = 'NOT_NULL') then insert into T_NOT_NULL values (null);\n"
                    "  if (R = 'TOO_LONG') then S = 'xx';\n"
                    "  if (R = 'FOREIGN_KEY') then insert into T_CHILD values (-1);\n"
                    // Run as it comes: a routine holding a statement it may not run fails whatever
                    // it does.
                    "  if (R = 'NO_PERMISSION') then execute statement 'insert into T_CLOSED values (1)';\n"
                    "  exception AGENT_REFUSED R;\n"
                    "end^\n"
                    "create trigger T_PLACES_REFUSE for PLACES active before update or delete "
                    "position 30 as begin execute procedure T_REFUSE; end^\n"
                    "create trigger T_SERVICES_REFUSE for DIR_ADD_SERVICES active before update or "
                    "delete position 30 as begin execute procedure T_REFUSE; end^\n"
                    "set term ; ^\n"
                    "grant select on T_REFUSAL to procedure T_REFUSE;\n"
                    "grant insert on T_UNIQUE to procedure T_REFUSE;\n"
                    "grant insert on T_CHECK to procedure T_REFUSE;\n"
                    "grant insert on T_NOT_NULL to procedure T_REFUSE;\n"
                    "grant insert on T_CHILD to procedure T_REFUSE;\n"
                    "grant usage on exception AGENT_REFUSED to procedure T_REFUSE;\n"
                    "grant execute on procedure T_REFUSE to trigger T_PLACES_REFUSE;\n"
                    "grant execute on procedure T_REFUSE to trigger T_SERVICES_REFUSE;\n") +
                grants +
                QStringLiteral("insert into PLACES (PLACE_ID, PLACE_NAME) values (gen_id(GEN_PLACES_ID, "
                               "1), 'Полка для проверки');\n"
                               "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, FORMULA, IS_ACTIVE, "
                               "ARTICLE_NUM) values (gen_id(GEN_DIR_ADD_SERVICES_ID, 1), "
                               "'Проверочная услуга', 0, '1', 0, 190);\n"));
        db.close();
        cases = exceptions;
        // Such a reason matches none of the procedure's branches, so it falls through to the last
        // statement and becomes the message of AGENT_REFUSED.
        for (const QString& code : tolvtest::rulesRefusalCodes()) cases << code + QStringLiteral(": refused");
        // The kinds at the end are no exceptions of the database but faults the server finds
        // itself. HELD has no branch in the procedure: set() makes it with a second connection.
        cases << QStringLiteral("UNIQUE") << QStringLiteral("CHECK") << QStringLiteral("NOT_NULL")
              << QStringLiteral("TOO_LONG") << QStringLiteral("FOREIGN_KEY")
              << QStringLiteral("NO_PERMISSION") << QStringLiteral("HELD");
    }

    // The refusal from now on; the row is held by another workstation for HELD.
    void set(const QString& reason) {
        // The rows held for an earlier HELD are let go first, the transaction before the
        // connection it runs on.
        held_.reset();
        heldDb_.reset();
        // The table is emptied before a reason goes in, so it holds one row at most. For HELD it
        // is emptied twice and stays empty. It has to be: the updates below fire the same
        // triggers, and a reason left over would refuse them too.
        tolvtest::runAsAdministrator(
            path_, {QStringLiteral("delete from T_REFUSAL"),
                    reason == QLatin1String("HELD")
                        ? QStringLiteral("delete from T_REFUSAL")
                        : QStringLiteral("insert into T_REFUSAL values ('%1')").arg(reason)});
        if (reason != QLatin1String("HELD")) return;
        // A connection and a transaction of its own play the other workstation. The transaction is
        // kept open after set() returns, and the rows stay held until the next set() or the
        // destructor.
        heldDb_ = std::make_unique<fb::Database>(path_);
        heldDb_->open();
        held_ = std::make_unique<fb::Transaction>(heldDb_.get());
        fb::Query q(held_.get());
        // Each column is set to itself. The data does not change, but an update not yet committed
        // is enough to keep others from changing or deleting the row.
        for (const char* sql :
             {"update PLACES set PLACE_NAME = PLACE_NAME where PLACE_NAME starting 'Полка'",
              "update DIR_ADD_SERVICES set NAME = NAME where NAME = 'Проверочная услуга'"}) {
            q.setSql(QString::fromUtf8(sql));
            q.execSql();
        }
    }
    // The same order as in set(): the transaction goes before its connection.
    ~DirectoryRefusals() {
        held_.reset();
        heldDb_.reset();
    }

private:
    QString path_;
    // Null except while HELD is the reason. Declared before the transaction, so that it also
    // outlives it when the members are destroyed.
    std::unique_ptr<fb::Database> heldDb_;
    std::unique_ptr<fb::Transaction> held_;
};

// Every refusal of the server that a directory window meets as the user saves or deletes a row is told
// as it happens, in the interface language, naming the row: no word of English, no name of the database
// (an exception, a trigger, a column), whichever way the list stores its changes. A row whose deletion is
// refused is still in the list when the refusal is shown.
TEST_F(MainBooksTest, EveryRefusalOfTheServerIsToldInTheInterfaceLanguageNamingTheRow) {
    // Made before login(), so that the added rows and triggers are there before the program's
    // lists are loaded.
    DirectoryRefusals refusals(folder.filePath(QStringLiteral("tolvanix.fdb")));
    login();
    const auto russianAgain = qScopeGuard([this] { main->NLang_rus->trigger(); });
    // A floor under the number of cases. If the exceptions or the codes could not be read, the
    // loop below would run over the seven fixed kinds alone and prove little.
    ASSERT_GE(refusals.cases.size(), 25) << refusals.cases.join(u'|').toStdString();
    // One Latin letter is enough to give away an English word or a database name, because
    // everything the messages should say here, the rows' names included, is in Cyrillic.
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    // The save of a place changes its name, so its message names the new one, "Полка для проверки
    // 2". The save of a service changes only the formula, so both names are the same. A deletion
    // names the stored row in either book.
    struct Book {
        const char* action;
        const char* nameField;
        const char* editField;  // the field a save changes
        const char* editedTo;
        const char16_t* row;        // as the row is named once edited
        const char16_t* storedRow;  // as the stored row is named
    };
    const Book books[] = {
        {"PlaceBookAct", "PLACE_NAME", "PLACE_NAME", "Полка для проверки 2", u"Полка для проверки 2",
         u"Полка для проверки"},
        {"a_AddServices", "NAME", "FORMULA", "2", u"Проверочная услуга", u"Проверочная услуга"},
    };
    const struct {
        QAction* language;
        const char16_t* notSaved;
        const char16_t* notDeleted;
    } languages[] = {
        {main->NLang_rus, u"Запись «%1» не сохранена.\n\n", u"Запись «%1» не удалена.\n\n"},
        {main->NLang_ukr, u"Запис «%1» не збережено.\n\n", u"Запис «%1» не вилучено.\n\n"},
    };
    // Every reason is met eight times: two languages, two books, a save and a deletion.
    for (const QString& reason : refusals.cases) {
        SCOPED_TRACE(reason.toStdString());
        refusals.set(reason);
        // Ends with two entries, Russian first, each joining four texts: save and delete for the
        // place, then for the service.
        QStringList told;  // per language, the texts of every book and action
        for (const auto& l : languages) {
            l.language->trigger();
            QStringList texts;
            for (const Book& b : books) {
                SCOPED_TRACE(b.action);
                for (const bool deleting : {false, true}) {
                    SCOPED_TRACE(deleting ? "delete" : "save");
                    boxes.shown.clear();
                    bool stays = false;
                    tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& form) {
                        data::Dataset* ds = form.DataSource1.dataSet();
                        const QString stored = QString::fromUtf16(b.storedRow);
                        // Finding the row under its stored name also shows that the refusals
                        // before this one left it in place. The ASSERT leaves only the handler.
                        ASSERT_TRUE(ds->locate(QString::fromLatin1(b.nameField), stored));
                        if (deleting) {
                            form.DBGrid1->setFocus();
                            // Ctrl+Delete in the grid is the user's way to delete a row. The
                            // message is raised while the key is handled, so the row can be looked
                            // for right after it.
                            QTest::keyClick(form.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
                            stays = ds->locate(QString::fromLatin1(b.nameField), stored);
                        } else {
                            ds->edit();
                            ds->fieldByName(QString::fromLatin1(b.editField))
                                .setValue(QString::fromUtf8(b.editedTo));
                            // For a save, staying means that the window did not close on OK; for a
                            // deletion, that the row can still be found in the list.
                            form.btn_OK->click();
                            stays = form.isVisible();
                        }
                        form.bt_Cancel->click();
                    });
                    trigger(b.action);
                    ASSERT_FALSE(boxes.shown.empty());
                    // The last message is the one judged; its beginning must name the row, and the
                    // server's reason follows after a blank line.
                    const QString text = boxes.shown.back().text;
                    EXPECT_EQ(boxes.shown.back().type, ui::MsgType::Error);
                    const QString row = QString::fromUtf16(deleting ? b.storedRow : b.row);
                    EXPECT_TRUE(
                        text.startsWith(QString::fromUtf16(deleting ? l.notDeleted : l.notSaved).arg(row)))
                        << text.toStdString();
                    EXPECT_FALSE(text.contains(latin)) << text.toStdString();
                    EXPECT_TRUE(stays) << "the refused row stays, and so does the window";
                    texts << text;
                }
            }
            told << texts.join(u'|');
        }
        // Compares all four texts of one language with those of the other, in the order of the
        // languages above.
        EXPECT_NE(told[0], told[1]) << "each language has its own words";
        // The directory's own exception for a charge without its type has words of its own.
        if (reason == QLatin1String("NO_SERVICE_TYPE"))
            EXPECT_TRUE(told[0].contains(QStringLiteral("по виду услуги из справочника")))
                << told[0].toStdString();
    }
    // After all the rounds each row is there once under its old name, and the service still has
    // formula 1, so neither a save nor a deletion slipped through.
    EXPECT_EQ(scalarOf("select count(*) as V from PLACES where PLACE_NAME = 'Полка для проверки'"), 1);
    EXPECT_EQ(
        scalarOf("select count(*) as V from DIR_ADD_SERVICES where NAME = 'Проверочная услуга' and FORMULA "
                 "= '1'"),
        1);
}

// The platform's own texts a directory's fields meet, typed into its cells as a user types: a value that
// is no number, one beyond the column's range, an emptied amount, a text longer than the column, and a new
// row left without a value it needs. Each is told in the interface language by the column's title, with
// no English and no name of the database; nothing is stored.
TEST_F(MainBooksTest, EveryFieldTextADirectoryMeetsIsToldInTheInterfaceLanguage) {
    login();
    const auto russianAgain = qScopeGuard([this] { main->NLang_rus->trigger(); });
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    // Taken before anything is typed and compared at the end: the sum for changed prices, the
    // counts for rows added or lost.
    const int prices = scalarOf("select sum(PRICE_PER_GRAM) as V from GOLD_TARIF");
    const int places = scalarOf("select count(*) as V from PLACES");
    const int services = scalarOf("select count(*) as V from DIR_ADD_SERVICES");
    // Types the text into the cell of the field in the row, and leaves the cell with Enter.
    const auto typeInto = [](ui::DbGrid* grid, const char* fieldName, const QString& text) {
        // Found by field name and translated to the model's numbering; -1 means the grid has no
        // such column, and then no editor opens.
        int column = -1;
        for (int g = 0; g < static_cast<int>(grid->columns().size()); ++g) {
            if (grid->columns()[g].fieldName == QLatin1String(fieldName))
                column = grid->datasetModel()->modelColumn(g);
        }
        // recNo counts from 1 and the model's rows from 0, so record 1 is row 0. The current
        // record is used, which lets the same helper fill a row just added.
        const QModelIndex cell = grid->model()->index(grid->dataSet()->recNo() - 1, column);
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        auto* editor = grid->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        // An empty text is typed as the Delete key over the selected text. Any other text is
        // inserted whole in place of the selection, which also spares three hundred separate keys
        // for the overlong name.
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Delete);
        else
            editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        // processEvents may leave an editor that is closed but waiting to be deleted. It would
        // still be a child of the grid, and a later findChild could take it for the new one, so
        // the waiting deletions are carried out here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // A case is what is done in the open window and the exact message expected in each language.
    // act runs with the list standing on its first row.
    struct Case {
        const char* name;
        const char* action;
        std::function<void(ufb::TBookForm&)> act;
        const char16_t* ru;
        const char16_t* uk;
    };
    // The upper limit is that of a 32-bit integer of hundredths: 2147483647 is 21474836.47, and
    // 99999999999 lies beyond it. The message repeats the typed text, so "-5абв" has Cyrillic
    // letters; Latin ones would trip the check for English. All cases but the last are refused as
    // the cell is left, the last one as the row is saved.
    const Case cases[] = {
        {"no number", "A_GoldTariff",
         [&](ufb::TBookForm& f) { typeInto(f.DBGrid1, "PRICE_PER_GRAM", QStringLiteral("-5абв")); },
         u"Значение «-5абв» в поле «Оцен.стоим за 1г» не является числом",
         u"Значення «-5абв» у полі «Оцін.варт. за 1г» не є числом"},
        {"beyond the range", "A_GoldTariff",
         [&](ufb::TBookForm& f) { typeInto(f.DBGrid1, "PRICE_PER_GRAM", QStringLiteral("99999999999")); },
         u"Значение «99999999999» в поле «Оцен.стоим за 1г» вне допустимого диапазона (0.00 .. 21474836.47)",
         u"Значення «99999999999» у полі «Оцін.варт. за 1г» поза допустимим діапазоном (0.00 .. "
         u"21474836.47)"},
        // A price per gram is never below zero, and keeps its two decimals: 12.345 is not stored as 12.34.
        {"a negative price", "A_GoldTariff",
         [&](ufb::TBookForm& f) { typeInto(f.DBGrid1, "PRICE_PER_GRAM", QStringLiteral("-5")); },
         u"Значение «-5» в поле «Оцен.стоим за 1г» не может быть отрицательным",
         u"Значення «-5» у полі «Оцін.варт. за 1г» не може бути від'ємним"},
        {"a decimal too many", "A_GoldTariff",
         [&](ufb::TBookForm& f) { typeInto(f.DBGrid1, "DEPOSIT_PER_GRAM", QStringLiteral("12.345")); },
         u"Значение «12.345» в поле «Кредит за 1г»: знаков после запятой больше 2",
         u"Значення «12.345» у полі «Кредит за 1г»: знаків після коми більше 2"},
        {"an emptied amount", "A_GoldTariff",
         [&](ufb::TBookForm& f) { typeInto(f.DBGrid1, "PRICE_PER_GRAM", QString()); },
         u"Значение в поле «Оцен.стоим за 1г» не задано", u"Значення у полі «Оцін.варт. за 1г» не задано"},
        {"a text too long", "PlaceBookAct",
         [&](ufb::TBookForm& f) { typeInto(f.DBGrid1, "PLACE_NAME", QString(300, u'я')); },
         u"Текст в поле «Место» длиннее допустимого: 300 знаков, а поле вмещает не больше 255",
         u"Текст у полі «Место» довший за допустимий: 300 знаків, а поле вміщує не більше 255"},
        {"a new row without its event", "a_AddServices",
         [&](ufb::TBookForm& f) {
             // Insert adds an empty row and makes it current, so typeInto fills the new row's
             // name. The event is left out, and OK then tries to save the row.
             f.DBGrid1->setFocus();
             QTest::keyClick(f.DBGrid1, Qt::Key_Insert);
             typeInto(f.DBGrid1, "NAME", QStringLiteral("Новая услуга"));
             f.btn_OK->click();
         },
         u"Запись «Новая услуга» не сохранена.\n\nЗначение в поле «Событие» не задано.",
         u"Запис «Новая услуга» не збережено.\n\nЗначення у полі «Подія» не задано."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (QAction* language : {main->NLang_rus, main->NLang_ukr}) {
            language->trigger();
            boxes.shown.clear();
            tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& form) {
                // Starts each case from the first row, wherever a shared list was left by the
                // window before.
                form.DataSource1.dataSet()->first();
                c.act(form);
                // No refused text may close the window. Cancel then drops whatever is still being
                // edited, such as the new service, before the next case.
                EXPECT_TRUE(form.isVisible());
                form.bt_Cancel->click();
            });
            trigger(c.action);
            ASSERT_EQ(boxes.shown.size(), 1u) << boxes.texts().join(u'|').toStdString();
            EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
            EXPECT_EQ(boxes.shown[0].text, QString::fromUtf16(language == main->NLang_rus ? c.ru : c.uk));
            EXPECT_FALSE(boxes.shown[0].text.contains(latin));
        }
    }
    EXPECT_EQ(scalarOf("select sum(PRICE_PER_GRAM) as V from GOLD_TARIF"), prices);
    EXPECT_EQ(scalarOf("select count(*) as V from PLACES"), places);
    EXPECT_EQ(scalarOf("select count(*) as V from DIR_ADD_SERVICES"), services);
}

// ---- Windows of other subsystems ------------------------------------------------------------------

TEST_F(MainBooksTest, TheRegulatoryReportsCompanyDetailsAndUnloadReachTheirEntries) {
    // Two passes over the same actions. In the first, recorders stand in for the other windows and
    // each action must make exactly one call, with the right arguments. In the second, all entries
    // are empty and each action must tell that its window is missing.
    login();
    struct Case {
        const char* action;
        const char* call;
    };
    // A call text that ends in a space expects this date after it: "scShowActs " is completed with
    // the work date, while "scShowReports" is compared as it stands.
    const QString workDay = core::dateToStr(main->workDate());
    const Case cases[] = {
        {"ShowFinReports", "scShowReports"},      {"ShowFinCompanyInfo", "showCompanyInfo 1 ''"},
        {"a_DataDump", "showDataDump "},          {"a_Acts", "scShowActs "},
        {"a_ExportHistory", "showExportHistory"}, {"a_ImportHistory", "showImportHistory"},
    };
    QStringList calls;
    // The recorders hold the local list by reference, so they must not outlive this test; the
    // entries are emptied before the second pass.
    auto& d = TolvMain::contractDialogs();
    d.scShowReports = [&calls] { calls << QStringLiteral("scShowReports"); };
    d.showCompanyInfo = [&calls](int id, QString title) {
        calls << QStringLiteral("showCompanyInfo %1 '%2'").arg(id).arg(title);
    };
    d.showDataDump = [&calls](core::DateTime date) {
        calls << QStringLiteral("showDataDump ") + core::dateToStr(date);
    };
    d.scShowActs = [&calls](core::DateTime date) {
        calls << QStringLiteral("scShowActs ") + core::dateToStr(date);
    };
    d.showExportHistory = [&calls] { calls << QStringLiteral("showExportHistory"); };
    d.showImportHistory = [&calls] { calls << QStringLiteral("showImportHistory"); };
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
        // The name in the message is the action's own caption, read at that moment rather than
        // written out for each case.
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Окно «%1» в этой программе не подключено.")
                                           .arg(main->action(QString::fromLatin1(c.action))->text()));
    }
}

// "Импорт данных" runs the installed import; without one it names the missing window.
TEST_F(MainBooksTest, TheImportReachesItsEntry) {
    login();
    int calls = 0;
    // The entry is a counter in place of the real import, so the test sees that the action makes
    // one call and shows no message of its own.
    TolvMain::contractDialogs().scImport = [&calls] { ++calls; };
    trigger("a_ImportPenalty");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    // Only this entry is emptied, and the same action is run again.
    TolvMain::contractDialogs().scImport = nullptr;
    trigger("a_ImportPenalty");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Окно «Импорт данных» в этой программе не подключено."));
}

// The act list may change contracts (an act takes them off sale or archives them): the list is read
// again and stands on the contract it stood on.
TEST_F(MainBooksTest, TheActListReturnsTheContractListToItsContract) {
    login();
    // With at least three rows, the second is neither the first nor the last, so a list that
    // merely jumps to one of its ends is noticed.
    ASSERT_GE(rows().recordCount(), 3);
    rows().setRecNo(2);
    const int contract = rows().fieldByName(QStringLiteral("CONTRACT_ID")).asInteger();
    int calls = 0;
    // Stands in for an act window that moves the contract list while it is open. Bringing the row
    // back is then the work of the action that called it.
    TolvMain::contractDialogs().scShowActs = [&](core::DateTime) {
        ++calls;
        rows().first();
    };
    trigger("a_Acts");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rows().fieldByName(QStringLiteral("CONTRACT_ID")).asInteger(), contract);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

// The act list window, opened and closed with nothing done, leaves the contract list as it was: the list
// the search made stays whole on its contract, and a list narrowed to one contract stays so, its line
// under it.
TEST_F(MainBooksTest, ClosingTheActListLeavesTheContractListAsItWas) {
    login();
    // Fills the entries with the real windows, so the action is followed through to the act list
    // itself.
    TolvMain::installActWindows();
    // Collects the contracts in the order shown and goes back to the record it started from.
    // Without that return the check itself would move the list it is checking.
    const auto shownIds = [this] {
        QList<int> ids;
        data::Dataset& ds = rows();
        const int at = ds.recNo();
        for (ds.first(); !ds.eof(); ds.next())
            ids << ds.fieldByName(QStringLiteral("CONTRACT_ID")).asInteger();
        ds.setRecNo(at);
        return ids;
    };
    for (const bool narrowed : {false, true}) {
        SCOPED_TRACE(narrowed);
        // Builds the whole list anew in each round, so that the second round does not depend on
        // how the first one left it.
        main->openContractList();
        ASSERT_GE(rows().recordCount(), 3);
        rows().setRecNo(2);
        const int contract = rows().fieldByName(QStringLiteral("CONTRACT_ID")).asInteger();
        // Cuts the list down to this one contract and brings up the line that says so. The ASSERT
        // below makes sure that the round starts in the state it is meant to test.
        if (narrowed) main->reloadAtContract(contract);
        const QList<int> before = shownIds();
        const QString line = main->lb_ShownContract->text();
        // isHidden tells whether the label itself was hidden. isVisible would also be false when
        // just the window around it is not on the screen.
        ASSERT_EQ(main->lb_ShownContract->isHidden(), !narrowed);
        bool shown = false;
        tolvtest::onModal<TFActsList>([&](TFActsList& w) {
            shown = true;
            QTest::mouseClick(w.btn_cancel, Qt::LeftButton);
        });
        trigger("a_Acts");
        EXPECT_TRUE(shown);
        // Compared as a whole: the contracts and their order, not only their number.
        EXPECT_EQ(shownIds(), before);
        EXPECT_EQ(rows().fieldByName(QStringLiteral("CONTRACT_ID")).asInteger(), contract);
        EXPECT_EQ(main->lb_ShownContract->isHidden(), !narrowed);
        EXPECT_EQ(main->lb_ShownContract->text().toStdString(), line.toStdString());
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    }
}

// The parcel list opens through the entry the act windows install, and the contract list comes back to
// the contract it stood on; with nothing installed the action says which window is missing.
TEST_F(MainBooksTest, TheParcelListOpensThroughItsEntryAndReturnsToTheContract) {
    login();
    TolvMain::installActWindows();
    ASSERT_GE(rows().recordCount(), 3);
    rows().setRecNo(2);
    const int contract = rows().fieldByName(QStringLiteral("CONTRACT_ID")).asInteger();
    bool shown = false;
    tolvtest::onModal<TFParcelList>([&](TFParcelList& w) {
        shown = true;
        // Moves the contract list away while the window is open, so the check after closing fails
        // unless the action brings it back.
        rows().first();
        QTest::mouseClick(w.btn_cancel, Qt::LeftButton);
    });
    trigger("a_Parcels");
    EXPECT_TRUE(shown);
    EXPECT_EQ(rows().fieldByName(QStringLiteral("CONTRACT_ID")).asInteger(), contract);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();

    // Only this entry is emptied, so the message is due to the parcel window alone.
    TolvMain::contractDialogs().showParcelList = {};
    trigger("a_Parcels");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("Окно «Посылки в Гос. Сокровищницу» в этой программе не подключено."));
    TolvMain::contractDialogs() = {};
}

// ---- The contract grid to a workbook --------------------------------------------------------------

TEST_F(MainBooksTest, TheContractGridGoesIntoAStampedWorkbookAndTheRowStays) {
    login();
    // Keeps the finished workbooks from being opened in a real program and gives the test their
    // paths.
    RecordingDesktop desktop;
    ASSERT_GE(rows().recordCount(), 3);
    rows().first();
    // The export's first column is the grid's first column that the list has a field for.
    QString firstCaption;
    QString firstField;
    // A grid column that has no field in the list is passed over. The first one with a field gives
    // the caption for A1 and the value for A2.
    for (const grid::Column& column : main->gr_Contracts->columns())
        if (rows().findField(column.fieldName)) {
            firstCaption = column.title;
            firstField = column.fieldName;
            break;
        }
    ASSERT_FALSE(firstField.isEmpty());
    const QString firstValue = rows().fieldByName(firstField).asString();
    // Money the list keeps in hundredths goes out in units, the current debt as the loan sum.
    const double firstLoan = rows().fieldByName(QStringLiteral("DEPOSIT_SUM")).asFloat() / 100;
    // A debt of 12345 in the list is 123.45 in the workbook.
    const double firstDebt = rows().fieldByName(QStringLiteral("DEPOSIT_SUM_DEBT")).asFloat() / 100;
    // The export starts at the first row, so the selection is put on the second: only then does it
    // show whether the place is brought back.
    rows().setRecNo(2);
    const int selected = rows().fieldByName(QStringLiteral("CONTRACT_ID")).asInteger();

    // Registers a handler for the export's options window and accepts it unchanged. The handler is
    // set anew for each export.
    const auto exportOnce = [&] {
        tolvtest::onModal<ufb::TF_xlExportGrid>([](ufb::TF_xlExportGrid& d) { d.b_Ok->click(); });
        trigger("a_Export2ExcelContracts");
    };
    // Two exports of one second, the clock fixed: the second writes over the first one's workbook.
    const utl::DateUtl::StampClock systemClock =
        utl::DateUtl::setStampClock([] { return core::DateTime::encode(2026, 3, 2, 10, 15, 30); });
    // The clock is shared by the whole program, so it is restored even when an ASSERT ends the
    // test early.
    const auto restoreClock = qScopeGuard([&] { utl::DateUtl::setStampClock(systemClock); });
    exportOnce();
    exportOnce();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    ASSERT_EQ(desktop.opened.size(), 2);
    EXPECT_EQ(desktop.opened[0], desktop.opened[1]);
    const QFileInfo file(desktop.opened[0]);
    EXPECT_EQ(file.absolutePath(), QFileInfo(out).absoluteFilePath());
    // The fixed moment, 2 March 2026 at 10:15:30, appears in the name to the second.
    EXPECT_EQ(file.fileName(), QStringLiteral("contractList2026-03-02_10-15-30.xlsx"));
    EXPECT_EQ(rows().fieldByName(QStringLiteral("CONTRACT_ID")).asInteger(), selected);
    // A list left with its controls disabled would no longer be followed by the grid.
    EXPECT_FALSE(rows().controlsDisabled());

    QString error;
    // Reads the file apart from the program's own code. The script maps the captions of row 1 to
    // the values of row 2, then prints five things: A1, A2, the number of rows and the two sums
    // found by their captions.
    const QJsonValue cells = tolvtest::openpyxl(QStringLiteral(R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
money = {str(ws.cell(1, c).value): ws.cell(2, c).value for c in range(1, ws.max_column + 1)}
print(json.dumps([str(ws["A1"].value), str(ws["A2"].value), ws.max_row,
                  money["Кредит|Сумма нач."], money["Кредит|Сумма тек."]]))
)"),
                                                {desktop.opened[0]}, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(cells[0].toString(), firstCaption);
    EXPECT_EQ(cells[1].toString(), firstValue);
    // One row of captions and one for each contract.
    EXPECT_EQ(cells[2].toInt(), rows().recordCount() + 1);
    EXPECT_DOUBLE_EQ(cells[3].toDouble(), firstLoan);
    EXPECT_DOUBLE_EQ(cells[4].toDouble(), firstDebt);

    // A second later another name.
    utl::DateUtl::setStampClock([] { return core::DateTime::encode(2026, 3, 2, 10, 15, 31); });
    exportOnce();
    ASSERT_EQ(desktop.opened.size(), 3);
    EXPECT_EQ(QFileInfo(desktop.opened[2]).fileName(),
              QStringLiteral("contractList2026-03-02_10-15-31.xlsx"));
    // The first workbook must still be there beside the new one, as the names differ by a second.
    EXPECT_TRUE(QFileInfo::exists(desktop.opened[0]));
    EXPECT_TRUE(QFileInfo::exists(desktop.opened[2]));

    // A documents "folder" that is a file: the reason is shown, the row and the controls come back.
    const QString blocker = folder.filePath(QStringLiteral("blocker"));
    // Opening for writing creates an empty file, closed at the end of the statement. No workbook
    // can be made below a path that is a file.
    QFile(blocker).open(QIODevice::WriteOnly);
    setDocumentsFolder(blocker);
    exportOnce();
    // Still three: nothing is opened when the writing fails.
    EXPECT_EQ(desktop.opened.size(), 3);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("blocker"))) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(rows().fieldByName(QStringLiteral("CONTRACT_ID")).asInteger(), selected);
    EXPECT_FALSE(rows().controlsDisabled());
}

// ---- Additional services of a period --------------------------------------------------------------

// Two branches, a contract in each, and services of March 2024: on branch 1's contract 100.00 when it
// was made, 25.50 with a repayment and 20.00 paid back; 10.00 on branch 2's contract; one of April. The
// repayment's key equals branch 2's contract's key, so only its event tells whose it is.
void addServicesOfMarch() {
    // Prices are in hundredths: 10000 + 2550 - 2000 is the 105.50 of branch 1, and 1000 more gives
    // 115.50 for both. What ID_OBJ points at depends on the service's event: 9002 under service
    // 902, event 1, is the repayment on contract 9001, while under service 901, event 0, it is
    // branch 2's contract. Taking it for a contract each time would put the 25.50 in the wrong
    // branch.
    const QStringList statements = {
        "insert into DIR_FILIAL (ID, NUMBER, NAME) values (902, 2, 'Подільське відділення')",
        "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
        "select 9001, min(CLIENT_ID), '01.03.2024', 'Б1-01', (select ID from DIR_FILIAL where NUMBER = 1) "
        "from CLIENTS",
        "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, CONTRACT_DATE, CONTRACT_NUM, FILIAL_ID) "
        "select 9002, max(CLIENT_ID), '02.03.2024', 'Б2-01', 902 from CLIENTS",
        "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_DATE) values (9002, 9001, '10.03.2024')",
        "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, FORMULA, IS_ACTIVE, ARTICLE_NUM) "
        "values (901, 'Оформлення', 0, '0', 0, 191)",
        "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, FORMULA, IS_ACTIVE, ARTICLE_NUM) "
        "values (902, 'Погашення', 1, '0', 0, 192)",
        "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, FORMULA, IS_ACTIVE, ARTICLE_NUM) "
        "values (903, 'Повернення', 3, '0', 0, 193)",
        "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) "
        "values (901, 'Оформлення', 9001, '05.03.2024', 10000)",
        "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) "
        "values (902, 'Погашення', 9002, '10.03.2024', 2550)",
        "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) "
        "values (903, 'Повернення', 9001, '15.03.2024', -2000)",
        "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) "
        "values (901, 'Оформлення', 9002, '20.03.2024', 1000)",
        "insert into ADD_SERVICES (ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) "
        "values (901, 'Оформлення', 9001, '01.04.2024', 5000)",
    };
    // Run in the order written, which puts the branches, contracts and kinds of service before the
    // rows that point at them.
    for (const QString& sql : statements) udb::execSql(sql);
}

// The workbook as the report's reader sees it: the rows of the first sheet (columns A to F, values as
// text, numbers by repr, formulas with "=") and the cell B2 of every sheet.
QJsonObject readReport(const QString& file) {
    QString error;
    // The workbook is loaded without asking for calculated values, so a formula arrives as its
    // text. iter_rows starts at row 1, which row() relies on for its numbering.
    const QJsonValue v = tolvtest::openpyxl(QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
def text(v):
    return "" if v is None else (repr(v) if isinstance(v, (int, float)) else str(v))
rows = [[text(c) for c in r] for r in wb.worksheets[0].iter_rows(min_row=1, max_col=6, values_only=True)]
print(json.dumps({"rows": rows, "ranges": [text(ws["B2"].value) for ws in wb.worksheets]}))
)"),
                                            {file}, &error);
    // EXPECT, as ASSERT cannot be used in a function that returns a value. After a failure the
    // caller goes on with whatever was read.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return v.toObject();
}

// The cells A to F of one row, numbered from 1 as in the sheet: row 5 is element 4 of the list.
// The number must lie within the sheet.
QStringList row(const QJsonObject& report, int number) {
    QStringList cells;
    for (const QJsonValue& c : report[QStringLiteral("rows")].toArray()[number - 1].toArray())
        cells << c.toString();
    return cells;
}

TEST_F(MainBooksTest, TheServicesOfAPeriodAreListedByBranchWithTheirTotal) {
    login();
    addServicesOfMarch();
    // A second sheet with the period's label too: every sheet gets the period.
    QString error;
    // Changes the copy of the template in the test's folder, not the shipped one. It must be done
    // before the first report is made.
    tolvtest::openpyxl(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
wb.create_sheet("Примітки")["B2"] = "DATE_RANGE"
wb.save(sys.argv[1])
print(0)
)"),
                       {folder.filePath(QStringLiteral("reports/addServicesRep.xlsx"))}, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    RecordingDesktop desktop;
    // The report is asked by the branch's key, while the sheet shows its number, so the key is
    // looked up.
    const int branch1 = scalarOf("select ID as V from DIR_FILIAL where NUMBER = 1");
    QStringList asked;
    // Empty to begin with, which stands for a cancelled choice.
    std::optional<TolvMain::ChosenPeriod> answer;
    TolvMain::contractDialogs().choosePeriod = [&](QString caption, core::DateTime initial) {
        asked << caption + u'|' + core::dateToStr(initial);
        return answer;
    };
    const QString output = QDir(out).filePath(QStringLiteral("_AddServicesList.xlsx"));

    // Cancel writes nothing.
    trigger("a_AddServiceRep");
    // The caption passed is empty, so the record begins with the bar; the date offered is the work
    // date.
    EXPECT_EQ(asked, QStringList{u'|' + core::dateToStr(main->workDate())});
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_TRUE(desktop.opened.isEmpty());

    struct Case {
        const char* name;
        int branch;
        int groups;  // branches listed
        const char* total;
    };
    // A file of before is replaced.
    {
        // In a block of its own, so that the file is written and closed before the report replaces
        // it.
        QFile old(output);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an old report");
    }
    const core::DateTime begin = core::DateTime::encode(2024, 3, 1);
    const core::DateTime end = core::DateTime::encode(2024, 3, 31);
    // Branch 0 asks for all branches. The sums are 100 + 25.5 - 20 = 105.5 for branch 1, and 10
    // more for both. April's 50.00 must appear in neither.
    for (const Case& c : {Case{"branch 1", branch1, 1, "105.5"}, Case{"all branches", 0, 2, "115.5"}}) {
        SCOPED_TRACE(c.name);
        desktop.opened.clear();
        answer = TolvMain::ChosenPeriod{begin, end, c.branch};
        trigger("a_AddServiceRep");
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
        ASSERT_EQ(desktop.opened, QStringList{output});
        const QJsonObject report = readReport(output);
        for (const QJsonValue& range : report[QStringLiteral("ranges")].toArray())
            EXPECT_EQ(range.toString(), QStringLiteral("01.03.2024 - 31.03.2024"));
        // The template's sheet and the added one. The count also keeps the loop above from passing
        // over an empty list.
        EXPECT_EQ(report[QStringLiteral("ranges")].toArray().size(), 2);
        // Each branch: its header, its services by contract and charge, its sum over them.
        const QStringList services1[] = {
            {"1", "2024-03-05", "Б1-01", "", "Оформлення", "100"},
            {"2", "2024-03-10", "Б1-01", "", "Погашення", "25.5"},
            {"3", "2024-03-15", "Б1-01", "", "Повернення", "-20"},
        };
        // r follows the sheet downwards. The header of branch 1 is in row 5, its services in 6 to
        // 8 and their sum, =SUM(F6:F8), in row 9.
        int r = 5;
        EXPECT_EQ(row(report, r).mid(0, 2), (QStringList{"Филиал", "'1'"}));
        for (const QStringList& expected : services1) {
            QStringList got = row(report, ++r);
            // The name depends on the demo data, so it is emptied and the other five cells are
            // compared.
            got[3].clear();  // the client's name
            EXPECT_EQ(got, expected) << r;
        }
        EXPECT_EQ(row(report, ++r)[5], QStringLiteral("=SUM(F6:F8)"));
        if (c.groups == 2) {
            EXPECT_EQ(row(report, ++r).mid(0, 2), (QStringList{"Филиал", "'2'"}));
            QStringList got = row(report, ++r);
            got[3].clear();
            // The numbering of the services runs on over the branches, so branch 2 begins with 4.
            EXPECT_EQ(got, (QStringList{"4", "2024-03-20", "Б2-01", "", "Оформлення", "10"}));
            // The service of branch 2 is in row 11, and r moves on to row 12. The sum there covers
            // a single cell: =SUM(F11:F11).
            const int detail = r++;
            EXPECT_EQ(row(report, r)[5], QStringLiteral("=SUM(F%1:F%1)").arg(detail));
        }
        // The grand total stands two rows below the last branch's sum: row 11 for one branch, row
        // 14 for two. It is a plain number, not a formula.
        EXPECT_EQ(row(report, r + 2)[5], QString::fromLatin1(c.total));
    }

    // A period without services: an empty range and 0.
    desktop.opened.clear();
    answer =
        TolvMain::ChosenPeriod{core::DateTime::encode(2020, 1, 1), core::DateTime::encode(2020, 1, 31), 0};
    trigger("a_AddServiceRep");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    ASSERT_EQ(desktop.opened, QStringList{output});
    const QJsonObject empty = readReport(output);
    EXPECT_EQ(row(empty, 2)[1], QStringLiteral("01.01.2020 - 31.01.2020"));
    for (const QJsonValue& cells : empty[QStringLiteral("rows")].toArray())
        for (const QJsonValue& cell : cells.toArray())
            EXPECT_FALSE(cell.toString().startsWith(QStringLiteral("SERVICE")))
                << cell.toString().toStdString();
    // Where the branches would begin, the number and price columns are left blank, and the total
    // still stands two rows below, in row 9.
    for (const int r : {5, 6, 7}) {
        EXPECT_EQ(row(empty, r)[1], QString()) << r;
        EXPECT_EQ(row(empty, r)[5], QString()) << r;
    }
    EXPECT_EQ(row(empty, 9)[5], QStringLiteral("0"));

    // A documents "folder" that is a file: a warning with the reason, nothing opened.
    const QString blocker = folder.filePath(QStringLiteral("blocker"));
    QFile(blocker).open(QIODevice::WriteOnly);
    // The window is already running, so the settings are read again and the next report meets the
    // file in place of the folder.
    setDocumentsFolder(blocker);
    desktop.opened.clear();
    answer = TolvMain::ChosenPeriod{begin, end, 0};
    trigger("a_AddServiceRep");
    EXPECT_TRUE(desktop.opened.isEmpty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    // A warning here, where the export of the contract grid tells the same trouble as an error.
    EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Warning);
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("blocker"))) << boxes.shown[0].text.toStdString();
}

// ---- Help ---------------------------------------------------------------------------------------------

TEST_F(MainBooksTest, TheHelpFileOpensInTheDesktopsViewerOrTheMissingViewerIsNamed) {
    // The program one folder down, so that its "../Docs" stays inside the test's folder.
    const QString bin = folder.filePath(QStringLiteral("bin"));
    const QString docs = folder.filePath(QStringLiteral("Docs/Help/hlp"));
    QDir().mkpath(bin);
    QDir().mkpath(docs);
    // The help file is looked for from the program's place, so the program is made to seem to lie
    // in bin. Neither this nor the help action needs a login.
    os::setProgramFile(bin + QStringLiteral("/tolvanix"));
    struct Case {
        const char* name;
        const char* place;  // where the help file is: "", "bin" or "docs"
        // opens is the answer the desktop gives; opened tells whether a path is handed to it at
        // all. With no viewer both count: the path is handed over, the answer is false, and the
        // message follows.
        bool opens;
        bool opened;
        bool message;
    };
    const Case cases[] = {
        {"no help file", "", true, false, false},
        {"beside the program", "bin", true, true, false},
        {"in the documents", "docs", true, true, false},
        {"no viewer", "docs", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both places are cleared in each round, or the file of the case before would be found.
        QFile::remove(bin + QStringLiteral("/tolvanix.html"));
        QFile::remove(docs + QStringLiteral("/tolvanix.html"));
        const QString place = QLatin1String(c.place) == QLatin1String("bin") ? bin : docs;
        const QString file = place + QStringLiteral("/tolvanix.html");
        // For an empty place the path is worked out but no file is made, so there is nothing to
        // open.
        if (*c.place) QFile(file).open(QIODevice::WriteOnly);
        // One recorder for each round, so its list starts empty and the handlers are put back
        // before the next.
        RecordingDesktop desktop;
        desktop.opens = c.opens;
        boxes.shown.clear();
        trigger("helpAct");
        EXPECT_EQ(desktop.opened, c.opened ? QStringList{file} : QStringList());
        if (c.message) {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].text,
                      QStringLiteral("Программа просмотра файла помощи не найдена\n") + file);
        } else {
            EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
        }
    }
}

// ---- About --------------------------------------------------------------------------------------------

TEST_F(MainBooksTest, TheAboutBoxShowsTheYearsAndBothVersionsInEachLanguage) {
    login();
    // The text has the form of the compiler's __DATE__; only its year is used, after the fixed
    // 2002.
    EXPECT_EQ(TolvMain::TAboutForm::yearsText(QStringLiteral("May 25 2009")), QStringLiteral("2002-2009"));
    // The versions are read here a second time, so the labels are compared with their source and
    // not with fixed numbers.
    const Common::VersionManager versions;
    struct Case {
        int language;
        const char16_t* version;
        Qt::Key key;
    };
    // Each language is paired with another closing key, so two rounds cover both the texts and the
    // keys.
    for (const Case& c : {Case{1, u"Версия ", Qt::Key_Return}, Case{2, u"Версія ", Qt::Key_Escape}}) {
        SCOPED_TRACE(c.language);
        ui::Translations::setLanguage(c.language);
        bool shown = false;
        tolvtest::onModal<TolvMain::TAboutForm>([&](TolvMain::TAboutForm& about) {
            shown = true;
            EXPECT_EQ(about.parentWidget(), main.get());
            EXPECT_EQ(about.windowTitle(),
                      c.language == 2 ? QStringLiteral("Про програму") : QStringLiteral("О программе"));
            EXPECT_EQ(about.l_Years->text(),
                      QStringLiteral("2002-") + QString::number(QDate::currentDate().year()));
            EXPECT_EQ(about.l_verProg->text(), QString::fromUtf16(c.version) + versions.getProgramVersion());
            EXPECT_EQ(about.l_verDb->text(), QStringLiteral("БД ") + versions.getDbVersion());
            EXPECT_FALSE(versions.getDbVersion().isEmpty());
            // Enter and Esc both close it.
            QTest::keyClick(&about, c.key);
        });
        trigger("aboutAct");
        EXPECT_TRUE(shown);
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    }

    // A build of another year, and the two links.
    RecordingDesktop desktop;
    // Made directly instead of through the action, because the build date has to be changed before
    // the window is shown; the years are seen in the label once it is open.
    TolvMain::TAboutForm about(main.get());
    about.buildDate = QStringLiteral("May 25 2009");
    tolvtest::onModal<TolvMain::TAboutForm>([&](TolvMain::TAboutForm& shown) {
        EXPECT_EQ(shown.l_Years->text(), QStringLiteral("2002-2009"));
        // The clicks go to the labels as a user's would. The recorder takes the addresses, so
        // neither a mail program nor a browser starts.
        QTest::mouseClick(shown.L_mail, Qt::LeftButton);
        QTest::mouseClick(shown.L_url, Qt::LeftButton);
        shown.OKButton->click();
    });
    about.showModal();
    ASSERT_EQ(desktop.urls.size(), 2);
    // The mail address is the label's own text with a subject added, whereas the site's label
    // shows something other than the address it opens, as the last check states.
    EXPECT_EQ(desktop.urls[0],
              QStringLiteral("mailto:") + about.L_mail->text() + QStringLiteral("?subject=Tolvanix"));
    EXPECT_TRUE(about.L_mail->text().endsWith(QStringLiteral("@example.org")));
    EXPECT_EQ(desktop.urls[1], TolvMain::TAboutForm::productUrl);
    EXPECT_TRUE(desktop.urls[1].startsWith(QStringLiteral("https://www.example.org/")));
    EXPECT_NE(desktop.urls[1], about.L_url->text());
}

TEST_F(MainBooksTest, AVersionErrorIsShownInsteadOfTheAboutBox) {
    // With no row in DB_VERSION the version cannot be determined. It is emptied before login(), so
    // the program does not get to read it there.
    tolvtest::runAsAdministrator(folder.filePath(QStringLiteral("tolvanix.fdb")),
                                 {QStringLiteral("delete from DB_VERSION")});
    login();
    bool filled = false;
    // Looks through the open windows every millisecond for as long as the action lets events run.
    // An about box that was filled in, even for a moment, would be noticed, which a check after
    // the action could not do.
    auto* watch = new QTimer(main.get());
    QObject::connect(watch, &QTimer::timeout, [&filled] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* about = qobject_cast<TolvMain::TAboutForm*>(w))
                filled = filled || !about->l_verProg->text().isEmpty();
    });
    watch->start(1);
    trigger("aboutAct");
    // Stopped before the checks, as the timer belongs to the main window while the flag it writes
    // to is a local of this test.
    watch->stop();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Error);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Не получилось определить версию базы данных."));
    EXPECT_FALSE(filled);
}

}  // namespace
