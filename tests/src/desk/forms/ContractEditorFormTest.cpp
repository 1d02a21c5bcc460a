// The contract editor's window driven as a user would: the fields follow the logic, Save refuses with
// the field's text, and a saved contract closes the dialog with OK after its documents.

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <limits>

#include "Book.h"
#include "f_PenaltyOrderEdit.h"
#include "fr_AddServices.h"
#include "kvF_DynPropsEdit.h"
#include "kv_DbGridUtl.h"
#include "kv_FrReportList.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/os/IniFile.h"
#include "platform/ui/ButtonEdit.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/DigitsCombo.h"
#include "platform/ui/LookupCombo.h"
#include "platform/ui/Translations.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/desk/DocumentRows.h"
#include "tests/src/desk/EditorRows.h"
#include "tests/src/desk/ServicesRows.h"
#include "tests/support/GridKeys.h"

using namespace desktest;
using TolvMain::TPenaltyOrderEditForm;
using utl::DynProps::TFKVDynPropsEdit;

namespace {

class ContractEditorFormTest : public EditorSuite {
protected:
    void SetUp() override {
        EditorSuite::SetUp();
        documents = std::make_unique<RecordedDocuments>();
    }
    void TearDown() override {
        documents.reset();
        EditorSuite::TearDown();
    }
    std::unique_ptr<TPenaltyOrderEditForm> form() {
        auto f = std::make_unique<TPenaltyOrderEditForm>(nullptr, *config);
        f->setNew(kStart, nullptr);
        f->show();
        return f;
    }

    // Everything a new contract needs besides its number: client, place, one item and the rates.
    void fillTheRest(TPenaltyOrderEditForm& f) {
        f.logic().setClient(client, QStringLiteral("Коваль Олег"));
        f.logic().setPlace(place);
        addItem(f.logic(), QStringLiteral("Ноутбук"), 60000, 50000);
        f.DayPercEdit->setValue(0.5);
        f.PenaltyPercEdit->setValue(1);
        f.DollarPriceEdit->setValue(1);
    }

    // The keys typed over the field's text, as a user retypes a number.
    static void typeOver(ui::NumberEdit* edit, const QString& typed) {
        QLineEdit* line = edit->findChild<QLineEdit*>();
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, typed);
    }
    // Save refuses in the words and stores no contract; the dialog stays open.
    void expectSaveRefused(TPenaltyOrderEditForm& f, const QString& words) {
        boxes.shown.clear();
        const int contracts = count(QStringLiteral("PENALTY_CONTRACTS"));
        QTest::mouseClick(f.btn_Save, Qt::LeftButton);
        EXPECT_EQ(boxes.texts(), QStringList{words});
        EXPECT_EQ(f.modalResult(), ui::ModalResult::None);
        EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS")), contracts);
    }

    std::unique_ptr<RecordedDocuments> documents;
};

TEST_F(ContractEditorFormTest, ANewContractIsTypedSavedAndClosesWithOk) {
    auto f = form();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Новый договор"));
    EXPECT_EQ(f->btn_Save->text(), QStringLiteral("Добавить"));
    EXPECT_EQ(f->NumEdit->text(), f->logic().number());
    EXPECT_FALSE(f->bt_EditForce->isVisible());

    // A refusal names the field and leaves the dialog open.
    f->NumEdit->clear();
    QTest::keyClicks(f->NumEdit, QStringLiteral(" "));
    QTest::mouseClick(f->btn_Save, Qt::LeftButton);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back().text, QStringLiteral("Не указан номер договора"));
    EXPECT_EQ(f->modalResult(), ui::ModalResult::None);

    QTest::keyClicks(f->NumEdit, QStringLiteral("K-15"));
    fillTheRest(*f);
    EXPECT_EQ(f->ClientEdit->text(), QStringLiteral("Коваль Олег"));
    EXPECT_EQ(f->DepositSumEdit->hundredths(), 50000);
    EXPECT_EQ(f->SubjPriceEdit->hundredths(), 60000);
    EXPECT_DOUBLE_EQ(f->PercEdit->value(), 15.0);
    EXPECT_TRUE(f->DayPercEdit->toolTip().endsWith(QStringLiteral("2.50 грн")));

    boxes.shown.clear();
    QTest::mouseClick(f->btn_Save, Qt::LeftButton);
    // Whatever the documents do, the contract is committed and the dialog closes with OK.
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok);
    EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_NUM = 'K-15'")), 1);
}

// A contract service without its article number (an earlier build's, another client's) stops not the new
// contract: the window opens with the service listed, and its directory button opens the directory.
TEST_F(ContractEditorFormTest, AServiceWithoutItsArticleStopsNotANewContract) {
    newService(QStringLiteral("Оцінка"), TolvLogic::astCONTRACT, QStringLiteral("20"), true);
    auto f = form();
    ASSERT_NE(f->servicesFrame, nullptr);
    EXPECT_EQ(f->servicesFrame->gr_Prices->model()->rowCount(), 1);
    bool shown = false;
    tolvtest::onModal<ufb::TBookForm>([&shown](ufb::TBookForm& book) {
        shown = true;
        book.bt_Cancel->click();
    });
    f->servicesFrame->b_AddService->click();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

// A typed number already stored: the dialog asks once the save has ended and, on yes, saves the
// contract again under the next number and closes with OK; on no it stays open with the typed number.
TEST_F(ContractEditorFormTest, ATakenNumberIsAskedAboutAndSavedAgainUnderANewOne) {
    newContract({.clientId = client, .number = QStringLiteral("T-1"), .filialId = branch});
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        auto f = form();
        f->NumEdit->clear();
        QTest::keyClicks(f->NumEdit, QStringLiteral("T-1"));
        fillTheRest(*f);
        boxes.shown.clear();
        boxes.answers = {yes ? ui::ModalResult::Yes : ui::ModalResult::No};
        QTest::mouseClick(f->btn_Save, Qt::LeftButton);
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_TRUE(
            boxes.shown.front().text.startsWith(QStringLiteral("Заданный номер договора уже существует")));
        EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_NUM = 'T-1'")), 1);
        if (yes) {
            EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok);
            EXPECT_NE(f->NumEdit->text(), QStringLiteral("T-1"));
            EXPECT_EQ(
                count(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_NUM = '%1'").arg(f->NumEdit->text())),
                1);
        } else {
            EXPECT_EQ(f->modalResult(), ui::ModalResult::None);
            EXPECT_EQ(f->NumEdit->text(), QStringLiteral("T-1"));
        }
    }
}

// A new contract made with the mouse and keys: the "..." of the client, the pledge kind and the place
// (edits a user cannot type into) open their directories, the picks fill the fields, and Save stores the
// contract of the picked client.
// The loan receipt printed and its reply was lost: the number and the money take no more input (read
// only, so they can still be copied), and OK stores the contract under the number the receipt names,
// with no second receipt.
TEST_F(ContractEditorFormTest, AfterAPrintedReceiptTheNumberAndMoneyAreFixed) {
    RecordingRegister fr;
    fr.date = kStart;
    fr.fail = RecordingRegister::Fail::LostReply;
    auto f = std::make_unique<TPenaltyOrderEditForm>(nullptr, *config);
    f->setNew(kStart, &fr);
    f->show();
    fillTheRest(*f);
    const QString number = f->logic().number();
    QTest::mouseClick(f->btn_Save, Qt::LeftButton);
    ASSERT_TRUE(f->logic().receiptFixed());
    EXPECT_EQ(f->modalResult(), ui::ModalResult::None);
    for (QWidget* w : std::initializer_list<QWidget*>{f->NumEdit, f->DepositSumEdit, f->DayPercEdit}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(!w->isEnabled() || w->property("readOnly").toBool());
    }
    EXPECT_FALSE(f->DateEdit->isEnabled());
    QTest::keyClicks(f->NumEdit, QStringLiteral("9"));
    EXPECT_EQ(f->logic().number(), number);
    EXPECT_EQ(f->logic().depositSum(), 50000);

    boxes.shown.clear();
    fr.fail = RecordingRegister::Fail::None;
    QTest::mouseClick(f->btn_Save, Qt::LeftButton);
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok);
    EXPECT_EQ(fr.receipts, 1);
    EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_NUM = %1").arg(lit(number))), 1);
}

TEST_F(ContractEditorFormTest, TheReadOnlyPickersOpenTheirDirectoriesAndTheContractIsSaved) {
    auto f = form();
    const int otherClient = newClient(QStringLiteral("Шевченко Марія"));
    const int kind = scalar(QStringLiteral("select max(ID) as V from DEPOSIT_TYPES")).toInt();
    const QString kindName =
        scalar(QStringLiteral("select NAME as V from DEPOSIT_TYPES_LANGS where ID_LANG = 1 "
                              "and ID_REC = (select max(ID) from DEPOSIT_TYPES)"))
            .toText();
    struct Pick {
        const char* name;
        ui::ButtonEdit* edit;
        const char* keyField;
        int key;
        QString shown;
    };
    const Pick picks[] = {
        {.name = "client",
         .edit = f->ClientEdit,
         .keyField = "CLIENT_ID",
         .key = otherClient,
         .shown = QStringLiteral("Шевченко Марія")},
        {.name = "pledge kind", .edit = f->ed_deposType, .keyField = "ID", .key = kind, .shown = kindName},
        {.name = "place",
         .edit = f->PlaceEdit,
         .keyField = "PLACE_ID",
         .key = place,
         .shown = QStringLiteral("Сейф №1")},
    };
    for (const Pick& p : picks) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(p.edit->isReadOnly());
        bool opened = false;
        tolvtest::onModal<ufb::TBookForm>([&](ufb::TBookForm& book) {
            opened = true;
            EXPECT_TRUE(
                book.DataSource1.dataSet()->locate(QString::fromLatin1(p.keyField), core::Variant(p.key)));
            QTest::mouseClick(book.btn_OK, Qt::LeftButton);
        });
        const QList<QToolButton*> buttons = p.edit->findChildren<QToolButton*>();
        ASSERT_EQ(buttons.size(), 1);
        ASSERT_TRUE(buttons.front()->isEnabled());
        QTest::mouseClick(buttons.front(), Qt::LeftButton);
        EXPECT_TRUE(opened);
        EXPECT_EQ(p.edit->text(), p.shown);
    }

    f->NumEdit->selectAll();
    QTest::keyClicks(f->NumEdit, QStringLiteral("K-16"));
    addItem(f->logic(), QStringLiteral("Ноутбук"), 60000, 50000);
    for (ui::NumberEdit* e : {f->DayPercEdit, f->PenaltyPercEdit, f->DollarPriceEdit}) {
        e->selectAll();
        QTest::keyClicks(e, e == f->DayPercEdit ? QStringLiteral("0.5") : QStringLiteral("1"));
    }
    QTest::mouseClick(f->btn_Save, Qt::LeftButton);
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_NUM = 'K-16' and CLIENT_ID = %1")
                        .arg(otherClient)),
              1);
    EXPECT_EQ(
        scalar(QStringLiteral("select D.DEPOSIT_PLACE as V from PENALTY_DEPOSITS D join PENALTY_CONTRACTS C "
                              "on C.CONTRACT_ID = D.CONTRACT_ID where C.CONTRACT_NUM = 'K-16'"))
            .toInt(),
        place);
}

// 31.02 in the contract date: leaving the field says so by the field's name and keeps the text; Save
// refuses it the same way and writes nothing.
TEST_F(ContractEditorFormTest, AnImpossibleContractDateIsKeptAndNamed) {
    auto f = form();
    QApplication::setActiveWindow(f.get());
    QLineEdit* date = f->DateEdit->lineEdit();
    date->setFocus();
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("31022026"));
    boxes.shown.clear();
    f->NumEdit->setFocus();
    QApplication::processEvents();
    const QString message =
        QStringLiteral("Дата заключения договора: «31.02.2026» не является датой. Исправьте дату.");
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back().text, message);
    EXPECT_EQ(f->DateEdit->text(), QStringLiteral("31.02.2026"));
    boxes.shown.clear();
    QTest::mouseClick(f->btn_Save, Qt::LeftButton);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back().text, message);
    EXPECT_EQ(f->DateEdit->text(), QStringLiteral("31.02.2026"));
    EXPECT_EQ(f->modalResult(), ui::ModalResult::None);
}

// Types the text into the cell of the field in the items grid's current row, then leaves the cell as the
// action does.
void typeItemCell(ui::DbGrid& grid, const char* field, const QString& text,
                  const std::function<void(QLineEdit&)>& leave) {
    int column = -1;
    for (int g = 0; g < static_cast<int>(grid.columns().size()); ++g) {
        if (grid.columns()[g].fieldName == QLatin1String(field)) column = grid.datasetModel()->modelColumn(g);
    }
    ASSERT_GE(column, 0) << field;
    const QModelIndex cell = grid.model()->index(grid.currentIndex().row(), column);
    grid.setCurrentIndex(cell);
    grid.edit(cell);
    auto* editor = grid.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << field;
    editor->selectAll();
    editor->insert(text);
    leave(*editor);
    QCoreApplication::processEvents();
    // The closed editor goes, so that the next cell's is the one found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void leaveByEnter(QLineEdit& editor) {
    QTest::keyClick(&editor, Qt::Key_Return);
}

// The valuation, the loan sum and the amount to hand out, in hundredths, as the dialog shows them.
QList<qint64> shownSums(const TPenaltyOrderEditForm& f) {
    return {f.SubjPriceEdit->hundredths(), f.DepositSumEdit->hundredths(), f.ce_Total->hundredths()};
}

// A pledge row typed into the items grid moves the valuation, the loan sum and the amount to hand out as
// each of its cells is left, however it is left (Enter, Tab, a click elsewhere, Down), before the row is
// posted; a contract service priced by the loan sum follows too.
TEST_F(ContractEditorFormTest, TheSumsFollowANewPledgeRowAsItsCellsAreLeft) {
    newService(QStringLiteral("Оцінка"), TolvLogic::astCONTRACT, QStringLiteral("CONTR_SUM*0.01"), true, 91);
    const struct {
        const char* name;
        std::function<void(QLineEdit&, TPenaltyOrderEditForm&)> leave;
    } ways[] = {
        {"Enter", [](QLineEdit& e, TPenaltyOrderEditForm&) { QTest::keyClick(&e, Qt::Key_Return); }},
        {"Tab", [](QLineEdit& e, TPenaltyOrderEditForm&) { QTest::keyClick(&e, Qt::Key_Tab); }},
        {"a click elsewhere",
         [](QLineEdit&, TPenaltyOrderEditForm& f) {
             QTest::mouseClick(f.NoteMemo->viewport(), Qt::LeftButton);
         }},
        {"Down", [](QLineEdit& e, TPenaltyOrderEditForm&) { QTest::keyClick(&e, Qt::Key_Down); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        auto f = form();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get(), 300000));
        ui::DbGrid& grid = *f->rg_Subjs;
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_Insert);
        const auto leave = [&](QLineEdit& e) { way.leave(e, *f); };
        typeItemCell(grid, "NAME", QStringLiteral("Телевизор"), leave);
        typeItemCell(grid, "ITEMS_COUNT", QStringLiteral("1"), leave);
        typeItemCell(grid, "PRICE", QStringLiteral("5000"), leave);
        EXPECT_EQ(shownSums(*f), (QList<qint64>{500000, 0, 0}));
        typeItemCell(grid, "DEPOSIT_SUM", QStringLiteral("4000"), leave);
        EXPECT_EQ(shownSums(*f), (QList<qint64>{500000, 400000, 396000}));
        EXPECT_EQ(f->logic().subjPrice(), 500000);
        EXPECT_EQ(f->logic().depositSum(), 400000);
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    }
}

// An item's credit typed in its cell and saved while the cell is still open, by a press on «Добавить» (which
// takes the cell as the focus leaves it) or by a click that moves no focus: the save takes the credit and
// stops with the new sums shown, storing nothing; the next press stores the loan the window then showed.
TEST_F(ContractEditorFormTest, ASaveWithACreditCellOpenStoresWhatTheWindowShowed) {
    const struct {
        const char* name;
        bool byPress;
    } cases[] = {{"pressed by the mouse", true}, {"clicked with no focus moved", false}};
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = form();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get(), 300000));
        const QString num = QStringLiteral("C-%1").arg(++number);
        f->NumEdit->clear();
        QTest::keyClicks(f->NumEdit, num);
        fillTheRest(*f);
        EXPECT_EQ(shownSums(*f), (QList<qint64>{60000, 50000, 50000}));
        ui::DbGrid& grid = *f->rg_Subjs;
        grid.setFocus();
        grid.setCurrentIndex(grid.model()->index(0, 0));
        typeItemCell(grid, "DEPOSIT_SUM", QStringLiteral("550"), [](QLineEdit&) {});
        ASSERT_TRUE(grid.indexWidget(grid.currentIndex())) << "the credit's cell is still open";
        const auto save = [&f, &c] { tolvtest::clickButton(*f, *f->btn_Save, c.byPress); };
        boxes.shown.clear();
        save();
        EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where CONTRACT_NUM = '%1'").arg(num)), 0);
        EXPECT_EQ(f->modalResult(), ui::ModalResult::None);
        EXPECT_EQ(shownSums(*f), (QList<qint64>{60000, 55000, 55000})) << "the new sums shown";
        EXPECT_EQ(boxes.texts(),
                  QStringList{QStringLiteral("Введённое в ячейку значение принято, и итоги окна "
                                             "изменились. Проверьте их и нажмите «Добавить» ещё раз.")});
        boxes.shown.clear();
        save();
        EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS C join PENALTY_DEPOSITS D on D.CONTRACT_ID = "
                                       "C.CONTRACT_ID where C.CONTRACT_NUM = '%1' and D.DEPOSIT_SUM = 55000")
                            .arg(num)),
                  1)
            << "stored as shown: 550.00";
    }
}

// The count of an item's pieces takes nothing below 0: a negative count is told as such, and the range words
// start there, in the interface language (the column's title is the translator's, Russian in this test
// program).
TEST_F(ContractEditorFormTest, AnItemsCountIsRefusedInWordsThatStartAt0) {
    const auto russianAgain = qScopeGuard([] { ui::Translations::setLanguage(1); });
    const struct {
        int language;
        const char* typed;
        const char16_t* words;
    } cases[] = {
        {1, "99999999999",
         u"Значение «99999999999» в поле «Предметов» вне допустимого диапазона (0 .. 2147483647)"},
        {1, "-2", u"Значение «-2» в поле «Предметов» не может быть отрицательным"},
        {2, "-2", u"Значення «-2» у полі «Предметов» не може бути від'ємним"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ui::Translations::setLanguage(c.language);
        auto f = form();
        ui::DbGrid& grid = *f->rg_Subjs;
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_Insert);
        boxes.shown.clear();
        typeItemCell(grid, "ITEMS_COUNT", QString::fromLatin1(c.typed), leaveByEnter);
        EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf16(c.words)});
        QTest::keyClick(&grid, Qt::Key_Escape);
    }
}

// A stored row edited in the grid moves the sums as its cell is left; Esc on a row being typed takes its
// share of the sums back with it.
TEST_F(ContractEditorFormTest, TheSumsFollowAnEditedAndACancelledPledgeRow) {
    auto stored = filled();
    ASSERT_EQ(stored->save(), TolvLogic::ContractEditor::SaveResult::Saved);
    auto f = std::make_unique<TPenaltyOrderEditForm>(nullptr, *config);
    f->loadContract(stored->savedContractId(), kStart);
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get(), 300000));
    EXPECT_EQ(shownSums(*f), (QList<qint64>{100000, 80000, 80000}));
    ui::DbGrid& grid = *f->rg_Subjs;
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(0, 0));
    typeItemCell(grid, "DEPOSIT_SUM", QStringLiteral("300"), leaveByEnter);
    EXPECT_EQ(shownSums(*f), (QList<qint64>{100000, 60000, 60000}));

    // A new row counts while it is typed and goes with Esc.
    QTest::keyClick(&grid, Qt::Key_Insert);
    typeItemCell(grid, "PRICE", QStringLiteral("200"), leaveByEnter);
    typeItemCell(grid, "DEPOSIT_SUM", QStringLiteral("100"), leaveByEnter);
    EXPECT_EQ(shownSums(*f), (QList<qint64>{120000, 70000, 70000}));
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_EQ(shownSums(*f), (QList<qint64>{100000, 60000, 60000}));
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
}

// A contract of no branch (an early release's, an import's before it stamps its branch) opens in the
// window with no branch chosen, and a note changed by keys is saved with the contract still of no branch:
// its terms, its dollar rate, indexed to the dollar or not, and the cash orders of its day of no branch
// stay as they were.
TEST_F(ContractEditorFormTest, AContractOfNoBranchOpensAndSavesAChangedNoteKeepingNoBranch) {
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed to the dollar" : "not indexed");
        // A day no other contract of the suite's database has: the day's orders are this contract's alone.
        auto stored = filled(DateTime::encode(2022, 3, indexed ? 2 : 1));
        ASSERT_EQ(stored->save(), TolvLogic::ContractEditor::SaveResult::Saved);
        const int id = stored->savedContractId();
        stored.reset();
        const QString day =
            QStringLiteral("(select CONTRACT_DATE from PENALTY_CONTRACTS where CONTRACT_ID = %1)").arg(id);
        for (const QString& sql :
             {QStringLiteral("update PENALTY_CONTRACTS set FILIAL_ID = null where CONTRACT_ID = %1").arg(id),
              QStringLiteral("update PENALTY_DEPOSITS set IS_USD_EXCHANGE = %1, DOLLAR_PRICE = 412500 where "
                             "CONTRACT_ID = %2")
                  .arg(indexed ? 1 : 0)
                  .arg(id),
              QStringLiteral("update WARRANTES set ID_FILIAL = null where W_DATE = ") + day,
              QStringLiteral("update REGISTERS set ID_FILIAL = null where R_DATE = ") + day})
            udb::execSql(sql);
        const QString terms =
            tableRows(QStringLiteral("select * from PENALTY_DEPOSITS where CONTRACT_ID = %1").arg(id));
        const QString dayOrders = QStringLiteral(
                                      "select ID_DIR_WARRANTES, W_TYPE, W_SUM, coalesce(ID_FILIAL, -1) from "
                                      "WARRANTES where W_DATE = ") +
                                  day + QStringLiteral(" order by ID_DIR_WARRANTES, W_SUM");
        const QString orders = tableRows(dayOrders);
        ASSERT_FALSE(orders.isEmpty());

        boxes.shown.clear();
        auto f = std::make_unique<TPenaltyOrderEditForm>(nullptr, *config);
        f->loadContract(id, kStart);
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get(), 300000));
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
        EXPECT_TRUE(f->combo_Filial->keyValue().isEmpty());
        EXPECT_DOUBLE_EQ(f->DollarPriceEdit->value(), 41.25);
        EXPECT_TRUE(f->btn_Save->isEnabled());
        f->NoteMemo->setFocus();
        for (const QChar c : QStringLiteral("Заберёт сын")) tolvtest::typeChar(f->NoteMemo, c);
        QTest::mouseClick(f->btn_Save, Qt::LeftButton);
        EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(tableRows(QStringLiteral("select coalesce(FILIAL_ID, -1), NOTE from PENALTY_CONTRACTS "
                                           "where CONTRACT_ID = %1")
                                .arg(id)),
                  QStringLiteral("-1,Заберёт сын"));
        EXPECT_EQ(tableRows(QStringLiteral("select * from PENALTY_DEPOSITS where CONTRACT_ID = %1").arg(id)),
                  terms);
        EXPECT_EQ(tableRows(dayOrders), orders);
    }
}

// A stored contract whose item count an earlier build left below zero opens with the item as stored. Its
// save refuses the count in words naming the items' column and stores nothing; the count mended, the
// save stores the contract.
TEST_F(ContractEditorFormTest, AnItemCountBelowZeroShowsAndTheSaveRefusesItUntilMended) {
    auto stored = filled(DateTime::encode(2022, 4, 1));
    ASSERT_EQ(stored->save(), TolvLogic::ContractEditor::SaveResult::Saved);
    const int id = stored->savedContractId();
    stored.reset();
    udb::execSql(
        QStringLiteral("update SUBJECTS set ITEMS_COUNT = -1 where ID_CONTRACT = %1 and NAME = 'Телефон'")
            .arg(id));

    boxes.shown.clear();
    auto f = std::make_unique<TPenaltyOrderEditForm>(nullptr, *config);
    f->loadContract(id, kStart);
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get(), 300000));
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    data::Dataset& items = *f->logic().contract()->getSubjects()->getDataSet();
    QStringList counts;
    for (int row = 0; row < f->rg_Subjs->model()->rowCount(); ++row)
        counts << f->rg_Subjs->model()->index(row, 1).data().toString();
    EXPECT_EQ(counts, QStringList({"1", "-1"}));

    f->NoteMemo->setFocus();
    for (const QChar c : QStringLiteral("Перевірено")) tolvtest::typeChar(f->NoteMemo, c);
    QTest::mouseClick(f->btn_Save, Qt::LeftButton);
    EXPECT_EQ(boxes.texts(), QStringList({"Значение «-1» в поле «Предметов» не может быть отрицательным"}));
    EXPECT_EQ(f->modalResult(), ui::ModalResult::None);
    EXPECT_EQ(items.fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("Телефон"))
        << "the refused item is current";
    EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where NOTE = 'Перевірено'")), 0);

    items.edit();
    items.fieldByName(QStringLiteral("ITEMS_COUNT")).setTypedText(QStringLiteral("2"));
    items.post();
    QTest::mouseClick(f->btn_Save, Qt::LeftButton);
    EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS where NOTE = 'Перевірено'")), 1);
    EXPECT_EQ(count(QStringLiteral("SUBJECTS where ID_CONTRACT = %1 and ITEMS_COUNT = 2").arg(id)), 1);
}

// The loan sum and the storage fee are typed: a sum past what their columns hold is refused at the
// field, where the user sees it, and the logic never gets it.
TEST_F(ContractEditorFormTest, TypedSumsPastTheColumnsAreRefusedAtTheField) {
    auto f = form();
    for (ui::CurrencyEdit* edit : {f->DepositSumEdit, f->e_Storage}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        QLineEdit* line = edit->findChild<QLineEdit*>();
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("123456789012"));
        EXPECT_TRUE(edit->lastRefusal().startsWith(QStringLiteral("Значение «123456789012»")))
            << edit->lastRefusal().toStdString();
        EXPECT_TRUE(edit->lastRefusal().contains(QStringLiteral("вне допустимого диапазона")))
            << edit->lastRefusal().toStdString();
        EXPECT_LE(edit->value(), ui::CurrencyEdit::kMaxMoney);
    }
    EXPECT_LE(f->logic().depositSum(), std::numeric_limits<qint32>::max()) << "hundredths";
}

// The contract's number fields take only what they can keep: digits past the field's range, a letter and
// decimals past the field's are refused as they are typed, in the interface language, naming the field, the
// whole text typed and what it kept, the range from zero where the field drops a minus or refuses it; Save
// then refuses in the same words and stores nothing, and no field shows the engine's English words.
TEST_F(ContractEditorFormTest, ANumberAFieldCannotKeepIsToldAtOnceAndRefusedAtTheSave) {
    const auto useLanguage = [](int language) {
        ui::Translations::setLanguage(language);
        for (const auto& [key, text] : TolvLogic::ContractEditor::texts.in(language))
            KVLibTranslator::instance().set(key, text);
    };
    const auto russianAgain = qScopeGuard([&useLanguage] { useLanguage(1); });
    struct Case {
        const char* name;
        ui::NumberEdit* TPenaltyOrderEditForm::*field;
        const char* typed;
        const char16_t* ru;
        const char16_t* uk;
    };
    const Case cases[] = {
        {"a rate a day past what 30 days keep", &TPenaltyOrderEditForm::DayPercEdit, "99999999999",
         u"Значение «99999999999» в поле «Процент за сутки, %» вне допустимого диапазона (от 0.00 до "
         u"715 827.88), в поле осталось 99 999.00",
         u"Значення «99999999999» у полі «Відсоток за добу, %» поза допустимим діапазоном (від 0.00 до "
         u"715 827.88), у полі залишилось 99 999.00"},
        {"a penalty written with a letter", &TPenaltyOrderEditForm::PenaltyPercEdit, "1e999",
         u"Значение «1e999» в поле «Пеня, %» не является числом, в поле осталось 1 999.00",
         u"Значення «1e999» у полі «Пеня, %» не є числом, у полі залишилось 1 999.00"},
        {"a whole term's rate past the column", &TPenaltyOrderEditForm::PercEdit, "99999999999",
         u"Значение «99999999999» в поле «Процент общий, %» вне допустимого диапазона (от 0.00 до "
         u"21 474 836.47), в поле осталось 9 999 999.00",
         u"Значення «99999999999» у полі «Відсоток загальний, %» поза допустимим діапазоном (від 0.00 до 21 "
         u"474 836.47), у полі залишилось 9 999 999.00"},
        {"a penalty with decimals past the field's", &TPenaltyOrderEditForm::PenaltyPercEdit, "12,345.678",
         u"Значение «12,345.678» в поле «Пеня, %» не является числом, в поле осталось 12.34",
         u"Значення «12,345.678» у полі «Пеня, %» не є числом, у полі залишилось 12.34"},
        {"a rate with decimals past the field's", &TPenaltyOrderEditForm::PercEdit, "12,345",
         u"Значение «12,345» в поле «Процент общий, %»: знаков после запятой больше 2, в поле осталось 12.34",
         u"Значення «12,345» у полі «Відсоток загальний, %»: знаків після коми більше 2, у полі залишилось "
         u"12.34"},
        {"minimum days written with a letter", &TPenaltyOrderEditForm::ce_minAccrualDays, "1e999",
         u"Значение «1e999» в поле «Мин срок начислений» не является числом, в поле осталось 1 999",
         u"Значення «1e999» у полі «Мін строк нарахувань» не є числом, у полі залишилось 1 999"},
        {"exceed days written with a letter", &TPenaltyOrderEditForm::ce_ExceedDays, "1e999",
         u"Значение «1e999» в поле «Дней просрочки» не является числом, в поле осталось 1 999",
         u"Значення «1e999» у полі «Днів прострочення» не є числом, у полі залишилось 1 999"},
        {"days past 32 bits", &TPenaltyOrderEditForm::ce_ExceedDays, "99999999999",
         u"Значение «99999999999» в поле «Дней просрочки» вне допустимого диапазона (от 0 до "
         u"2 147 483 647), в поле осталось 999 999 999",
         u"Значення «99999999999» у полі «Днів прострочення» поза допустимим діапазоном (від 0 до "
         u"2 147 483 647), у полі залишилось 999 999 999"},
        {"a dollar rate past its ten-thousandths", &TPenaltyOrderEditForm::DollarPriceEdit, "9999999",
         u"Значение «9999999» в поле «Курс $ (справочно)» вне допустимого диапазона (от 0.0000 до "
         u"214 748.3647), в поле осталось 99 999.0000",
         u"Значення «9999999» у полі «Курс $ (довідково)» поза допустимим діапазоном (від 0.0000 до "
         u"214 748.3647), у полі залишилось 99 999.0000"},
        {"a dollar rate with decimals past its ten-thousandths", &TPenaltyOrderEditForm::DollarPriceEdit,
         "41.25678",
         u"Значение «41.25678» в поле «Курс $ (справочно)»: знаков после запятой больше 4, в поле осталось "
         u"41.2567",
         u"Значення «41.25678» у полі «Курс $ (довідково)»: знаків після коми більше 4, у полі залишилось "
         u"41.2567"},
    };
    for (const int language : {1, 2}) {
        useLanguage(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (language == 1 ? " ru" : " uk"));
            auto f = form();
            QTest::keyClicks(f->NumEdit, QStringLiteral("K-9"));
            fillTheRest(*f);
            ui::NumberEdit* edit = (*f).*c.field;
            boxes.shown.clear();
            typeOver(edit, QString::fromLatin1(c.typed));
            const QString words = QString::fromUtf16(language == 1 ? c.ru : c.uk);
            EXPECT_EQ(edit->lastRefusal(), words);
            EXPECT_TRUE(boxes.shown.empty())
                << "told at the field: " << boxes.texts().join(u'|').toStdString();
            expectSaveRefused(*f, words);
        }
    }
}

// A term written with a letter is told at the field, naming the whole text typed and the days it holds, and
// Save refuses in the same words: the days typed on after the letter are no term the user wrote.
TEST_F(ContractEditorFormTest, ATermWrittenWithALetterIsToldAndRefusedAtTheSave) {
    auto f = form();
    QTest::keyClicks(f->NumEdit, QStringLiteral("K-9"));
    fillTheRest(*f);
    ASSERT_FALSE(f->combo_penaltyDays->pickOnly());
    f->combo_penaltyDays->setFocus();
    f->combo_penaltyDays->lineEdit()->selectAll();
    QTest::keyClicks(f->combo_penaltyDays, QStringLiteral("1e999"));
    const QString words = QStringLiteral(
        "Значение «1e999» в поле «Длит. договора, дни» не является числом, в поле осталось 1999");
    EXPECT_EQ(f->combo_penaltyDays->lastRefusal(), words);
    expectSaveRefused(*f, words);
}

// A minus typed where the contract's column is never negative: the minimum accrual days and the dollar rate
// refuse it in words quoting all that was typed («-5», not «-»), and the save refuses the 5 the field shows,
// which is not the number typed; the exceed days, the rates and the penalty drop it, and the contract is
// stored with the number without it, as the field shows it.
TEST_F(ContractEditorFormTest, AMinusIsDroppedOrRefusedInWordsWhereTheColumnIsNeverNegative) {
    const struct {
        const char* name;
        ui::NumberEdit* TPenaltyOrderEditForm::*field;
        const char* typed;
        const char* words;   // empty: dropped without a word
        const char* stored;  // null: the save refuses it in the words
    } cases[] = {
        {"minimum accrual days", &TPenaltyOrderEditForm::ce_minAccrualDays, "-5",
         "Значение «-5» в поле «Мин срок начислений» не может быть отрицательным", nullptr},
        {"dollar rate", &TPenaltyOrderEditForm::DollarPriceEdit, "-5",
         "Значение «-5» в поле «Курс $ (справочно)» не может быть отрицательным", nullptr},
        {"exceed days", &TPenaltyOrderEditForm::ce_ExceedDays, "-5", "", "EXCEED_DAYS = 5"},
        {"penalty", &TPenaltyOrderEditForm::PenaltyPercEdit, "-2", "", "PENALTY_PERC = 200"},
        {"rate a day", &TPenaltyOrderEditForm::DayPercEdit, "-1", "", "DEPOSIT_PERC = 3000"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = form();
        const QString num = QStringLiteral("M-%1").arg(++number);
        f->NumEdit->clear();
        QTest::keyClicks(f->NumEdit, num);
        fillTheRest(*f);
        ui::NumberEdit* edit = (*f).*c.field;
        typeOver(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->lastRefusal(), QString::fromUtf8(c.words));
        if (!c.stored) {
            expectSaveRefused(*f, QString::fromUtf8(c.words));
            continue;
        }
        boxes.shown.clear();
        QTest::mouseClick(f->btn_Save, Qt::LeftButton);
        EXPECT_EQ(f->modalResult(), ui::ModalResult::Ok) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(count(QStringLiteral("PENALTY_CONTRACTS C join PENALTY_DEPOSITS D on D.CONTRACT_ID = "
                                       "C.CONTRACT_ID where C.CONTRACT_NUM = '%1' and D.")
                            .arg(num) +
                        QString::fromUtf8(c.stored)),
                  1);
    }
}

// A term whose days take the rate a day past what the whole term's column keeps is refused in words before
// any sum is computed from it: both rates go back to 0, as the fields then show, and nothing says
// "overflow".
TEST_F(ContractEditorFormTest, ATermThatTakesTheRatePastItsColumnIsRefusedInWords) {
    auto f = form();
    f->DayPercEdit->setValue(700000);
    ASSERT_DOUBLE_EQ(f->logic().dayPerc(), 700000);
    boxes.shown.clear();
    f->combo_penaltyDays->setCurrentText(QStringLiteral("60"));
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral(
                  "При длительности договора 60 дн. процент за весь срок (42 000 000.00) вне допустимого "
                  "диапазона (не больше 21 474 836.47): в полях «Процент за сутки, %» и «Процент общий, %» "
                  "осталось 0.00")});
    EXPECT_DOUBLE_EQ(f->DayPercEdit->value(), 0);
    EXPECT_DOUBLE_EQ(f->PercEdit->value(), 0);
    EXPECT_DOUBLE_EQ(f->logic().perc(), 0);
    // With 60 days a rate a day past 357 913.94 is refused at its field.
    QLineEdit* line = f->DayPercEdit->findChild<QLineEdit*>();
    line->setFocus();
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("400000"));
    EXPECT_TRUE(f->DayPercEdit->lastRefusal().contains(QStringLiteral("до 357 913.94)")))
        << f->DayPercEdit->lastRefusal().toStdString();
    EXPECT_DOUBLE_EQ(f->logic().dayPerc(), 40000);
    EXPECT_DOUBLE_EQ(f->logic().perc(), 2400000);
}

// The dollar rate and the other number fields take what is typed over their selected text, with "." or
// "," as the point: the logic's value shown back never moves the cursor or adds decimals mid-typing.
TEST_F(ContractEditorFormTest, TypedRatesAndSumsAreTakenAsTyped) {
    auto f = form();
    struct Case {
        const char* name;
        ui::NumberEdit* edit;
        QString typed;
        double value;
        std::function<double()> logic;
    };
    const std::vector<Case> cases = {
        {"rate with a point", f->DollarPriceEdit, "41.5", 41.5, [&] { return f->logic().dollarPrice(); }},
        {"rate with a comma", f->DollarPriceEdit, "41,5", 41.5, [&] { return f->logic().dollarPrice(); }},
        {"whole rate", f->DollarPriceEdit, "41", 41, [&] { return f->logic().dollarPrice(); }},
        {"rate with four decimals", f->DollarPriceEdit, "41.1234", 41.1234,
         [&] { return f->logic().dollarPrice(); }},
        {"day interest", f->DayPercEdit, "0.75", 0.75, [&] { return f->logic().dayPerc(); }},
        {"loan sum", f->DepositSumEdit, "1250.5", 1250.5, [&] { return f->logic().depositSum() / 100.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* line = c.edit->findChild<QLineEdit*>();
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, c.typed);
        EXPECT_DOUBLE_EQ(c.edit->value(), c.value);
        EXPECT_DOUBLE_EQ(c.logic(), c.value);
        f->NumEdit->setFocus();
    }
}

// "..." beside the fee opens the storage dialog over the editor's terms: Cancel keeps them, OK with a
// rate on the valuation shows that day's fee and its hint.
TEST_F(ContractEditorFormTest, TheStorageButtonEditsTheTermsInTheDialog) {
    auto f = form();
    addItem(f->logic(), QStringLiteral("Ноутбук"), 100000, 50000);
    auto* b_Storage = f->findChild<QAbstractButton*>(QStringLiteral("b_Storage"));
    ASSERT_NE(b_Storage, nullptr);
    const qint64 before = f->logic().storageSum();
    for (const bool ok : {false, true}) {
        bool shown = false;
        tolvtest::onModal<TFKVDynPropsEdit>([&](TFKVDynPropsEdit& d) {
            shown = true;
            d.pnl_Props->findChild<QComboBox*>(QStringLiteral("cb_StorageParam"))->setCurrentIndex(1);
            auto* val = d.pnl_Props->findChild<ui::CurrencyEdit*>(QStringLiteral("e_StorageVal"));
            val->findChild<QLineEdit*>()->selectAll();
            QTest::keyClicks(val, QStringLiteral("0.5"));
            QTest::mouseClick(ok ? d.OkBtn : d.CancelBtn, Qt::LeftButton);
        });
        QTest::mouseClick(b_Storage, Qt::LeftButton);
        ASSERT_TRUE(shown);
        if (!ok) EXPECT_EQ(f->logic().storageSum(), before);
    }
    EXPECT_EQ(f->logic().storageType(), 2);
    EXPECT_EQ(f->logic().storageSum(), 500);
    EXPECT_EQ(f->e_Storage->hundredths(), 500);
    EXPECT_EQ(f->e_Storage->toolTip().split(u'\n').value(1), QStringLiteral("Ставка: 0.50 %"));
}

// The items' column widths go to the per-user file when the dialog closes, under the pledge kind's
// section, and the next dialog shows them.
TEST_F(ContractEditorFormTest, TheItemsColumnWidthsAreKeptPerPledgeKind) {
    const QString section = QStringLiteral("PenaltyOrderEditForm_subjGrid_DEFAULT");
    {
        auto f = form();
        grid::Column* name = utl::DbGridUtl::findColumn(*f->rg_Subjs, QStringLiteral("NAME"));
        ASSERT_NE(name, nullptr);
        name->width = 321;
        f->close();
    }
    EXPECT_EQ(os::IniFile(utl::SettingsFile::userIniFileName()).readInt(section, QStringLiteral("NAME"), 0),
              321);
    auto f = form();
    EXPECT_EQ(utl::DbGridUtl::findColumn(*f->rg_Subjs, QStringLiteral("NAME"))->width, 321);
}

}  // namespace
