// The receipt texts and tax letters dialog driven as a user would, over a real settings file and
// directory of services, and a repayment receipt printed on the register simulator after it was saved.

#include <gtest/gtest.h>

#include <QFile>
#include <QHeaderView>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTest>
#include <algorithm>

#include "f_FRNalogs.h"
#include "kv_settingsFile.h"
#include "platform/os/IniFile.h"
#include "platform/ui/DbGrid.h"
#include "tests/KVLib/uFiscalRegister/RegisterFixture.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/src/desk/PaymentRows.h"
#include "u_AddServices.h"

using namespace desktest;
using namespace TolvLogic;
using KassRegister::FRNalogs;
using KassRegister::TFRNalogs;
using tolvtest::onModal;

namespace {

const QString kSection = QStringLiteral("FISCAL_MARIYA");
const QString kAbsent = QStringLiteral("<absent>");

QString stored(const QString& key) {
    return utl::SettingsFile::readString(kSection, key, kAbsent);
}

// The settings file holds exactly these lines, in its code page.
void settingsAre(const char* content) {
    QStringEncoder encode("windows-1251");
    const QByteArray bytes = encode(QString::fromUtf8(content));
    QFile file(utl::SettingsFile::fileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray settingsBytes() {
    QFile file(utl::SettingsFile::fileName());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The code points of a text, so that a Latin I and a Cyrillic І never pass for each other.
std::vector<char16_t> codePoints(const QString& text) {
    std::vector<char16_t> points;
    for (QChar c : text) points.push_back(c.unicode());
    return points;
}
std::vector<char16_t> codePoints(std::u16string_view text) {
    return {text.begin(), text.end()};
}

// Replaces the field's text letter by letter; Cyrillic letters have no key code of their own, only
// their text.
void type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

const FRNalogs::Tax kTaxes[] = {FRNalogs::Tax::Credit, FRNalogs::Tax::Pay, FRNalogs::Tax::Selling,
                                FRNalogs::Tax::Storage};

class NalogsDialogTest : public PaymentSuite {
protected:
    void SetUp() override {
        PaymentSuite::SetUp();
        // Not added to new contracts and payments by themselves: the receipts here carry none.
        evaluation = newService(QStringLiteral("Оцінка"), astCONTRACT, QStringLiteral("20"), false, 91);
        insurance = newService(QStringLiteral("Страховка"), astOP_PAY, QStringLiteral("5"), false, 92);
    }
    void TearDown() override {
        ui::Form::setLanguage(1);
        PaymentSuite::TearDown();
    }
    // Opens the dialog as the program does and acts in it once it shows.
    static void open(std::function<void(TFRNalogs&)> act) {
        onModal<TFRNalogs>(std::move(act));
        TFRNalogs::scShowNalogs();
    }
    static data::Dataset& serviceRows(TFRNalogs& d) { return *d.gridEh_AddServices->dataSet(); }

    int evaluation = 0;
    int insurance = 0;
};

// An empty section: "нет" in all eight pick lists and the dialog's own words in the interface
// language; saving then writes every key explicitly, the services' letters too.
TEST_F(NalogsDialogTest, AnEmptySectionShowsNoTaxAndTheWordsOfTheInterfaceLanguage) {
    const struct {
        int language;
        const char16_t* title;
        std::u16string_view texts[FRNalogs::kTexts];
    } cases[] = {
        {1,
         u"Настройки ПО",
         {u"ЗАЙМ", u"УВЕЛ.КРЕДИТ", u"ВОЗКРЕДИТ", u"ОСН.СУММА", u"ПРОЦЕНТЫ", u"ПЕНЯ", u"РЕАЛИЗАЦИЯ",
          u"ХРАНЕНИЕ", u"ДОП.УСЛУГИ"}},
        // Latin I (U+0049) in three words, the Cyrillic І (U+0406) in the storage word.
        {2,
         u"Налаштування ПЗ",
         {u"ПОЗИКА", u"ЗБ\u0049ЛЬШ.КРЕДИТ", u"ПОВКРЕДИТ", u"ОСН.СУМА", u"В\u0049ДСОТКИ", u"ПЕНЯ",
          u"РЕАЛ\u0049ЗАЦ\u0049Я", u"ЗБЕР\u0406ГАННЯ", u"ДОД.ПОСЛУГИ"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        settingsAre("[FISCAL_MARIYA]\r\n");
        ui::Form::setLanguage(c.language);
        bool shown = false;
        open([&](TFRNalogs& d) {
            shown = true;
            EXPECT_EQ(d.windowTitle(), QString::fromUtf16(c.title));
            for (const auto& row : d.cb_Taxes) {
                for (QComboBox* combo : row) {
                    EXPECT_EQ(combo->currentText(), QStringLiteral("нет"))
                        << combo->objectName().toStdString();
                    EXPECT_EQ(combo->count(), 9);
                    EXPECT_EQ(combo->itemText(8), QStringLiteral("З"));
                }
            }
            for (int i = 0; i < FRNalogs::kTexts; ++i)
                EXPECT_EQ(codePoints(d.ed_Texts[i]->text()), codePoints(c.texts[i])) << i;
            EXPECT_EQ(serviceRows(d).recordCount(), 2);
            QTest::mouseClick(d.btn_Save, Qt::LeftButton);
        });
        ASSERT_TRUE(shown);
        EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
        for (FRNalogs::Tax tax : kTaxes)
            for (int letter = 1; letter <= 2; ++letter) EXPECT_EQ(stored(FRNalogs::taxKey(tax, letter)), "0");
        for (int i = 0; i < FRNalogs::kTexts; ++i)
            EXPECT_EQ(codePoints(stored(FRNalogs::textKey(FRNalogs::Text(i)))), codePoints(c.texts[i])) << i;
        for (int service : {evaluation, insurance})
            for (const char* letter : {"1", "2"})
                EXPECT_EQ(stored(QStringLiteral("ADD_SRVS_%1_TAX").arg(service) + QLatin1String(letter)),
                          "0");
    }
}

// Each pick list stores the index of its letter ("З" is 8), a service's letter chosen in the grid goes
// under its own key; the stored values are shown at the next opening.
TEST_F(NalogsDialogTest, TheLettersChosenAreStoredAsTheirIndexesAndShownAgain) {
    settingsAre("[FISCAL_MARIYA]\r\nPAY_TAX1=1\r\nFRMesOsn=ОСН.СУМА\r\n");
    const struct {
        FRNalogs::Tax tax;
        int letter;  // 1 or 2
        int pick;    // the item chosen
    } picks[] = {{FRNalogs::Tax::Credit, 1, 8},  {FRNalogs::Tax::Credit, 2, 1},
                 {FRNalogs::Tax::Pay, 1, 0},     {FRNalogs::Tax::Pay, 2, 3},
                 {FRNalogs::Tax::Selling, 1, 2}, {FRNalogs::Tax::Selling, 2, 7},
                 {FRNalogs::Tax::Storage, 1, 5}, {FRNalogs::Tax::Storage, 2, 4}};
    open([&](TFRNalogs& d) {
        EXPECT_EQ(d.cb_Taxes[1][0]->currentText(), QStringLiteral("А"));
        for (const auto& p : picks) {
            QComboBox* combo = d.cb_Taxes[static_cast<int>(p.tax)][p.letter - 1];
            combo->setFocus();
            // From the top of the list down to the item, as the keyboard walks it.
            QTest::keyClick(combo, Qt::Key_Home);
            for (int i = 0; i < p.pick; ++i) QTest::keyClick(combo, Qt::Key_Down);
        }
        // The insurance's second letter "В", chosen in the grid.
        data::Dataset& rows = serviceRows(d);
        ASSERT_TRUE(rows.locate(QStringLiteral("ID"), insurance));
        QAbstractItemModel* model = d.gridEh_AddServices->model();
        const QModelIndex cell = model->index(rows.recNo() - 1, 2);
        EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Налог 2"));
        ASSERT_TRUE(model->setData(cell, QStringLiteral("3"), Qt::EditRole));
        EXPECT_EQ(model->data(cell).toString(), QStringLiteral("В"));
        QTest::mouseClick(d.btn_Save, Qt::LeftButton);
    });
    EXPECT_TRUE(boxes.shown.empty()) << boxes.texts().join(u'|').toStdString();
    for (const auto& p : picks) {
        SCOPED_TRACE(FRNalogs::taxKey(p.tax, p.letter).toStdString());
        EXPECT_EQ(stored(FRNalogs::taxKey(p.tax, p.letter)), QString::number(p.pick));
    }
    EXPECT_EQ(stored(QStringLiteral("CREDIT_TAX1")), QStringLiteral("8"));
    EXPECT_EQ(stored(QStringLiteral("ADD_SRVS_%1_TAX2").arg(insurance)), QStringLiteral("3"));
    EXPECT_EQ(stored(QStringLiteral("ADD_SRVS_%1_TAX1").arg(insurance)), QStringLiteral("0"));
    // A text that was stored stays as it was.
    EXPECT_EQ(stored(QStringLiteral("FRMesOsn")), QStringLiteral("ОСН.СУМА"));

    open([&](TFRNalogs& d) {
        for (const auto& p : picks)
            EXPECT_EQ(d.cb_Taxes[static_cast<int>(p.tax)][p.letter - 1]->currentIndex(), p.pick);
        data::Dataset& rows = serviceRows(d);
        ASSERT_TRUE(rows.locate(QStringLiteral("ID"), insurance));
        EXPECT_EQ(rows.fieldByName(QStringLiteral("TAX2")).asInteger(), 3);
        QTest::mouseClick(d.btn_Cancel, Qt::LeftButton);
    });
}

// Only the services text changed: it is stored as typed, and every other value stays what it was.
TEST_F(NalogsDialogTest, ChangingOnlyTheServicesTextStoresIt) {
    settingsAre(
        "[FISCAL_MARIYA]\r\nPAY_TAX1=2\r\nSTORAGE_TAX2=6\r\nFRMesAddServ=ПОСЛУГИ\r\nFRMesOsn=ОСН.БОРГ\r\n");
    open([](TFRNalogs& d) {
        QLineEdit* services = d.ed_Texts[static_cast<int>(FRNalogs::Text::AddServ)];
        EXPECT_EQ(services->text(), QStringLiteral("ПОСЛУГИ"));
        type(services, QStringLiteral("ДОД.ПОСЛ"));
        QTest::mouseClick(d.btn_Save, Qt::LeftButton);
    });
    EXPECT_EQ(stored(QStringLiteral("FRMesAddServ")), QStringLiteral("ДОД.ПОСЛ"));
    EXPECT_EQ(stored(QStringLiteral("FRMesOsn")), QStringLiteral("ОСН.БОРГ"));
    EXPECT_EQ(stored(QStringLiteral("PAY_TAX1")), QStringLiteral("2"));
    EXPECT_EQ(stored(QStringLiteral("STORAGE_TAX2")), QStringLiteral("6"));
    EXPECT_EQ(stored(QStringLiteral("FRMesKredit")), QStringLiteral("ЗАЙМ"));
}

// Eight fields take 12 typed characters at most; the storage text takes any number.
TEST_F(NalogsDialogTest, TheFieldsHoldTwelveCharactersButTheStorageTextAnyNumber) {
    settingsAre("[FISCAL_MARIYA]\r\n");
    const QString typed = QStringLiteral("ЗБЕРІГАННЯ ЗАСТАВИ");  // 18 characters
    open([&](TFRNalogs& d) {
        for (int i = 0; i < FRNalogs::kTexts; ++i) {
            SCOPED_TRACE(i);
            QLineEdit* edit = d.ed_Texts[i];
            type(edit, typed);
            const bool storage = FRNalogs::Text(i) == FRNalogs::Text::Stor;
            EXPECT_EQ(edit->text(), storage ? typed : typed.left(12));
        }
        QTest::mouseClick(d.btn_Save, Qt::LeftButton);
    });
    EXPECT_EQ(stored(QStringLiteral("FRMesStor")), typed);
    EXPECT_EQ(stored(QStringLiteral("FRMesPeny")), typed.left(12));
}

// Cancel and Escape leave the settings file as it was, byte for byte, whatever was changed.
TEST_F(NalogsDialogTest, CancelWritesNothing) {
    settingsAre("[FISCAL_MARIYA]\r\nPAY_TAX1=1\r\n");
    const QByteArray before = settingsBytes();
    ASSERT_FALSE(before.isEmpty());
    const struct {
        const char* name;
        std::function<void(TFRNalogs&)> close;
    } ways[] = {
        {"Отмена", [](TFRNalogs& d) { QTest::mouseClick(d.btn_Cancel, Qt::LeftButton); }},
        {"Escape", [](TFRNalogs& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        bool shown = false;
        open([&](TFRNalogs& d) {
            shown = true;
            d.cb_Taxes[0][0]->setCurrentIndex(8);
            d.ed_Texts[0]->setText(QStringLiteral("КРЕДИТ"));
            data::Dataset& rows = serviceRows(d);
            rows.edit();
            rows.fieldByName(QStringLiteral("TAX1")).setValue(4);
            rows.post();
            way.close(d);
        });
        EXPECT_TRUE(shown);
        EXPECT_EQ(settingsBytes(), before);
    }
}

// The widths of the grid's columns and the window's place and size come back at the next opening.
TEST_F(NalogsDialogTest, TheGridLayoutAndThePlacementComeBack) {
    settingsAre("[FISCAL_MARIYA]\r\n");
    open([](TFRNalogs& d) {
        d.gridEh_AddServices->horizontalHeader()->resizeSection(1, 97);
        d.move(140, 60);
        d.resize(640, 520);
        QTest::mouseClick(d.btn_Cancel, Qt::LeftButton);
    });
    const os::IniFile user(utl::SettingsFile::userIniFileName());
    EXPECT_FALSE(user.readString(QStringLiteral("TFRNalogs"), QStringLiteral("NormPos"), {}).isEmpty());
    EXPECT_FALSE(user.readString(QStringLiteral("FRNalogs_gridEh_AddServices"),
                                 QStringLiteral("gridEh_AddServices.TAX1"), {})
                     .isEmpty());
    int width = 0;
    QRect placed;
    open([&](TFRNalogs& d) {
        width = d.gridEh_AddServices->horizontalHeader()->sectionSize(1);
        placed = QRect(d.pos(), d.size());
        QTest::mouseClick(d.btn_Cancel, Qt::LeftButton);
    });
    EXPECT_EQ(width, 97);
    EXPECT_EQ(placed, QRect(140, 60, 640, 520));
}

// End to end: the principal's name and the repayment's scheme saved in the dialog are what the next
// repayment receipt prints on the register; the information lines take the word saved with them.
TEST_F(NalogsDialogTest, TheNextRepaymentReceiptPrintsTheSavedNameUnderTheSavedScheme) {
    frsim::RegisterSimulator sim;
    frtest::ScriptedForms forms;
    forms.payCash = 70000;
    KassRegister::FiscalRegister::setDialogs(&forms);
    const auto back = qScopeGuard([] { KassRegister::FiscalRegister::setDialogs(nullptr); });
    KassRegister::FRMariya fr;
    frtest::openOnSimulator(fr, sim);

    open([](TFRNalogs& d) {
        QComboBox* pay1 = d.cb_Taxes[static_cast<int>(FRNalogs::Tax::Pay)][0];
        pay1->setCurrentIndex(pay1->findText(QStringLiteral("А")));
        QLineEdit* principal = d.ed_Texts[static_cast<int>(FRNalogs::Text::Osn)];
        type(principal, QStringLiteral("ОСН.БОРГ"));
        QTest::mouseClick(d.btn_Save, Qt::LeftButton);
    });

    const DateTime day = DateTime::encode(2026, 3, 15);  // the register's date
    const int contract = newPaymentContract(
        {.set = QStringLiteral("PENALTY_DAYS = 20, DEPOSIT_PERC = 1500, PENALTY_PERC = 200"),
         .start = day.addDays(-20),
         .number = QStringLiteral("7.26.9")});
    auto p = payment();
    p->open(contract, -1, day, &fr);
    p->setSum(670.00);
    sim.clearLog();
    ASSERT_EQ(p->save(), OperationPayment::SaveResult::Saved);

    const QStringList log = sim.log();
    const auto principalLine = std::find_if(log.begin(), log.end(), [](const QString& l) {
        return l.startsWith(QStringLiteral("FISCОСН.БОРГ    "));
    });
    ASSERT_NE(principalLine, log.end()) << log.join(u'|').toStdString();
    // After the name, two amounts of 9 digits, 5 zeros and "10": the first scheme's block is "А" with
    // the simulator's 20 %, the other seven blocks empty.
    const QString taxes = principalLine->mid(4 + 12 + 9 + 9 + 5 + 2, 8 * 6);
    EXPECT_EQ(taxes, QStringLiteral("А02000") + QStringLiteral("000000").repeated(7));
    EXPECT_TRUE(log.contains(QStringLiteral("FINFДог.N 7.26.9 ВОЗКРЕДИТ"))) << log.join(u'|').toStdString();
    ASSERT_FALSE(forms.paymentLines.empty());
    EXPECT_EQ(forms.paymentLines[0].name, QStringLiteral("ОСН.БОРГ"));
    EXPECT_EQ(forms.paymentLines[0].taxIndex1, 1);
}

}  // namespace
