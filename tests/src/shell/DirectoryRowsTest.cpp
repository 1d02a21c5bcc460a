// The main window's directories whose handlers write the row they store (its article number, its key, its
// defaults, the texts of a template) worked as a user works them over the demo database: a new row typed,
// a click on another row, OK; a service type charges name and one without its article number.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <functional>
#include <utility>
#include <vector>

#include "Book.h"
#include "f_DirFilial.h"
#include "f_Main.h"
#include "kv_FbQueryGod.h"
#include "platform/data/Dataset.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Translations.h"
#include "tests/src/shell/ShellFixture.h"

namespace {

QString rowsText(const QString& sql) {
    ufb::AutoQuery q(sql, nullptr);
    q->open();
    QStringList rows;
    for (; !q->eof(); q->next()) {
        QStringList values;
        for (int i = 0; i < q->fieldCount(); ++i)
            values << q->field(i)->fieldName() + u'=' + q->field(i)->asString();
        rows << values.join(u';');
    }
    return rows.join(u'\n');
}

int count(const QString& sql) {
    return rowsText(QStringLiteral("select count(*) as N from ") + sql).section(u'=', 1).toInt();
}

// Types the text into the cell of the field in the current row as a user does: the cell's editor opened,
// the text typed (a pick list's name chosen) and Enter.
void typeInto(ui::DbGrid& grid, const QString& fieldName, const QString& typed) {
    int column = -1;
    for (int g = 0; g < static_cast<int>(grid.columns().size()); ++g) {
        if (grid.columns()[g].fieldName == fieldName) column = grid.datasetModel()->modelColumn(g);
    }
    ASSERT_GE(column, 0) << fieldName.toStdString();
    const QModelIndex cell = grid.model()->index(grid.dataSet()->recNo() - 1, column);
    grid.setCurrentIndex(cell);
    grid.edit(cell);
    QWidget* editor = grid.indexWidget(cell);
    ASSERT_NE(editor, nullptr) << fieldName.toStdString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setCurrentText(typed);
    } else {
        auto* line = qobject_cast<QLineEdit*>(editor);
        ASSERT_NE(line, nullptr);
        line->selectAll();
        line->insert(typed);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void clickRow(ui::DbGrid& grid, int row) {
    const QModelIndex cell = grid.model()->index(row, grid.currentIndex().column());
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
}

class DirectoryRowsTest : public tolvtest::MainWindowFixture {
protected:
    void SetUp() override {
        folder.withDemoDatabase();
        makeWindow();
        ASSERT_TRUE(main->loginDialog.checkUser(QStringLiteral("MANAGER"), QStringLiteral("any")));
        main->applyRights();
        main->createGlobalLists();
    }
    void TearDown() override {
        main->NLang_rus->trigger();
        MainWindowFixture::TearDown();
    }
    void trigger(const char* name) {
        QAction* a = main->action(QString::fromLatin1(name));
        a->setEnabled(true);
        a->trigger();
    }
};

// One directory as the test works it: how it opens, its table and key, the cells typed into a new row,
// what its new row must be stored with, and a value no cell of the grid takes (a lookup's key).
struct Directory {
    const char* name;
    std::function<void()> open;
    const char* table;
    const char* key;
    std::vector<std::pair<const char*, const char*>> cells;
    const char* storedWhole;  // the condition the new row's stored columns meet
    std::function<void(data::Dataset&)> untyped = {};
    const char* firstTyped = nullptr;  // the field a new row starts in, when it matters
};

// A new row typed, then a click on the first row as the grid takes it, then OK: the row clicked is as it
// was in the database, the new row is stored with everything its handlers give it, and the list arrived
// at the row clicked, browsing.
TEST_F(DirectoryRowsTest, ANewRowAndAClickOnAnotherRowKeepEveryRowAsTyped) {
    const auto action = [this](const char* name) { return [this, name] { trigger(name); }; };
    const Directory directories[] = {
        {"services",
         action("a_AddServices"),
         "DIR_ADD_SERVICES",
         "ID",
         {{"NAME", "Сбор за оплату"}, {"ID_EVENT", "Операция погашения кредита"}, {"FORMULA", "OP_SUM*0.01"}},
         "NAME = 'Сбор за оплату' and ID_EVENT = 1 and FORMULA = 'OP_SUM*0.01' and IS_ACTIVE = 1 and "
         "ARTICLE_NUM = 93 and CODE is null",
         {},
         "NAME"},
        {"order templates",
         action("A_WarrantesTypes"),
         "DIR_WARRANTES",
         "ID",
         {{"FOUNDATION", "Взнос на хранение"}, {"OPERATION_SUBJECT", "Клиент"}, {"ACCOUNT_NUMBER", "301"}},
         "ACCOUNT_NUMBER = '301' and W_TYPE = 0 and CODE is null and ID in (select ID_REC from "
         "DIR_WARRANTES_LANGS where ID_LANG = 1 and FOUNDATION = 'Взнос на хранение' and OPERATION_SUBJECT = "
         "'Клиент')",
         [](data::Dataset& ds) { ds.fieldByName(QStringLiteral("W_TYPE")).setValue(0); }},
        {"users",
         action("AgentsBookAct"),
         "AGENTS",
         "AGENT_ID",
         {{"AGENT_NAME", "Ґудзь Олесь"}, {"AGENT_LOGIN", "GUDZ"}, {"KASSIR_ID", "7"}},
         "AGENT_NAME = 'Ґудзь Олесь' and AGENT_LOGIN = 'GUDZ' and KASSIR_ID = '7' and GROUP_ID = 0 and "
         "AGENT_ID > 0",
         [](data::Dataset& ds) {
             ds.fieldByName(QStringLiteral("AGENT_PASSWORD")).setValue(QStringLiteral("*******"));
             ds.fieldByName(QStringLiteral("GROUP_ID")).setValue(0);
         }},
        {"clients",
         [this] { main->bt_Client->click(); },
         "CLIENTS",
         "CLIENT_ID",
         {{"CLIENT_NAME", "Гнатюк Олег"}, {"CLIENT_ADDRESS", "м. Київ, вул. Січових Стрільців, 5"}},
         "CLIENT_NAME = 'Гнатюк Олег' and CLIENT_ADDRESS = 'м. Київ, вул. Січових Стрільців, 5' and "
         "CLIENT_ID > 0"},
        {"branches",
         action("a_DirFilial"),
         "DIR_FILIAL",
         "ID",
         {{"NUMBER", "7"}, {"NAME", "Філія на Подолі"}},
         "NUMBER = 7 and NAME = 'Філія на Подолі' and IS_IMPORT = 0 and IS_CURENT = 0 and ORDER_NUM_AUTOINC "
         "= 1 "
         "and WNT_RECEIPT_NUM_AUTOINC = 1 and ACT_AUTOINC = 1"},
    };
    for (const Directory& d : directories) {
        SCOPED_TRACE(d.name);
        const QString table = QString::fromLatin1(d.table);
        QString clicked;
        QString clickedBefore;
        const auto work = [&](ui::DbGrid& grid, data::Dataset& ds, QPushButton& ok) {
            ASSERT_TRUE(ds.active());
            ds.first();
            clicked = ds.fieldByName(QString::fromLatin1(d.key)).asString();
            clickedBefore =
                rowsText(QStringLiteral("select * from %1 where %2 = %3").arg(table, d.key, clicked));
            ASSERT_FALSE(clickedBefore.isEmpty());
            grid.setFocus();
            ds.last();
            QTest::keyClick(&grid, Qt::Key_Down);
            ASSERT_EQ(ds.state(), data::DatasetState::Insert);
            if (d.firstTyped) {
                const int g = grid.datasetModel()->gridColumn(grid.currentIndex().column());
                ASSERT_GE(g, 0);
                EXPECT_EQ(grid.columns()[g].fieldName, QString::fromLatin1(d.firstTyped));
            }
            for (const auto& [field, typed] : d.cells)
                typeInto(grid, QString::fromLatin1(field), QString::fromUtf8(typed));
            if (d.untyped) d.untyped(ds);
            clickRow(grid, 0);
            EXPECT_EQ(ds.state(), data::DatasetState::Browse);
            EXPECT_EQ(ds.fieldByName(QString::fromLatin1(d.key)).asString(), clicked);
            EXPECT_EQ(grid.currentIndex().row(), ds.recNo() - 1);
            ok.click();
        };
        if (QLatin1String(d.table) == QLatin1String("DIR_FILIAL")) {
            tolvtest::onModal<TolvMain::TFDirFilial>([&](TolvMain::TFDirFilial& form) {
                work(*form.DBGridEh1, *form.DBGridEh1->dataSet(), *form.b_Ok);
            });
        } else {
            tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& form) {
                // A list opened for picking is edited in the editor, as its mode switch allows.
                if (form.showMode()) form.rg_ModeItem0->click();
                work(*form.DBGrid1, *form.DataSource1.dataSet(), *form.btn_OK);
            });
        }
        d.open();
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(rowsText(QStringLiteral("select * from %1 where %2 = %3").arg(table, d.key, clicked)),
                  clickedBefore);
        EXPECT_EQ(count(table + QStringLiteral(" where ") + QString::fromUtf8(d.storedWhole)), 1);
    }
}

// A service type that charges name is kept when the user deletes it in the directory, with words saying
// that charges name it and which row it is, in the interface language; the row stays in the list.
TEST_F(DirectoryRowsTest, AChargedTypeIsKeptSayingChargesNameItAndWhichRow) {
    const QString type = QStringLiteral("Оценка имущества");
    ASSERT_GT(count(QStringLiteral("ADD_SERVICES A join DIR_ADD_SERVICES D on D.ID = A.ID_SERVICE where "
                                   "D.NAME = 'Оценка имущества'")),
              0);
    const struct {
        QAction* language;
        const char16_t* words;
    } languages[] = {
        {main->NLang_rus,
         u"Запись «Оценка имущества» не удалена.\n\nЭту услугу уже начисляли: пока есть её начисления, она "
         u"остаётся в справочнике."},
        {main->NLang_ukr,
         u"Запис «Оценка имущества» не вилучено.\n\nЦю послугу вже нараховували: поки є її нарахування, вона "
         u"залишається в довіднику."},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language->text().toStdString());
        l.language->trigger();
        boxes.shown.clear();
        boxes.answers = {ui::ModalResult::Yes};
        bool stays = false;
        tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& form) {
            data::Dataset* ds = form.DataSource1.dataSet();
            ASSERT_TRUE(ds->locate(QStringLiteral("NAME"), type));
            form.DBGrid1->setFocus();
            QTest::keyClick(form.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
            stays = ds->fieldByName(QStringLiteral("NAME")).asString() == type;
            form.btn_OK->click();
        });
        trigger("a_AddServices");
        ASSERT_EQ(boxes.shown.size(), 2u) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(boxes.shown[1].text, QString::fromUtf16(l.words));
        EXPECT_EQ(boxes.shown[1].type, ui::MsgType::Error);
        EXPECT_TRUE(stays);
        EXPECT_EQ(count(QStringLiteral("DIR_ADD_SERVICES where NAME = 'Оценка имущества'")), 1);
    }
}

// A service type without its article number (an earlier build's, another client's) stops neither the
// directory nor its own mending: the directory opens over it, and the row changed there takes a number.
TEST_F(DirectoryRowsTest, ATypeWithoutItsArticleOpensTheDirectoryAndTakesANumberThere) {
    tolvtest::runAsAdministrator(
        folder.filePath(QStringLiteral("tolvanix.fdb")),
        {QStringLiteral("insert into DIR_ADD_SERVICES (NAME, ID_EVENT, FORMULA, IS_ACTIVE) values ('Сбор за "
                        "оплату', 1, '5', 1)")});
    tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& form) {
        data::Dataset* ds = form.DataSource1.dataSet();
        ASSERT_TRUE(ds->locate(QStringLiteral("NAME"), QStringLiteral("Сбор за оплату")));
        typeInto(*form.DBGrid1, QStringLiteral("FORMULA"), QStringLiteral("OP_SUM*0.01"));
        form.btn_OK->click();
    });
    trigger("a_AddServices");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("DIR_ADD_SERVICES where NAME = 'Сбор за оплату' and FORMULA = "
                                   "'OP_SUM*0.01' and ARTICLE_NUM = 93")),
              1);
}

}  // namespace
