// The company details: the title by where it is opened from, the defaults of the settings, OK writing
// the row and the settings, Cancel nothing, and a report's missing row.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>

#include "ZvitFormsSuite.h"
#include "f_CompanyInfo.h"
#include "kv_FbDbIni.h"
#include "platform/ui/NumberEdit.h"
#include "tests/support/ErrorText.h"

using namespace zvittest;
using TolvMain::TFCompanyInfo;

namespace {

// Drives the company details dialog against the test database, then reads ZVIT_COMPANY and INI to
// see what was stored. Where a form is expected, its checks and clicks are handed to onModal
// before showCompanyInfo, since the form must be answered while that call is still running. The
// full name belongs to the row whose id is passed, while the INN and the VAT box come from INI
// settings shared between rows. SetUp clears those settings, so a test begins from the defaults.
class CompanyInfoForm : public ZvitFormsSuite {
protected:
    void SetUp() override {
        ZvitFormsSuite::SetUp();
        udb::execSql(QStringLiteral("delete from INI where SECTION = 'CompanyInfo'"));
        // Dropped after the delete: a cache filled earlier could still answer with the deleted
        // settings.
        udb::dbIniDropCache();
    }
    // A count of 0 means nothing has been stored since SetUp and the form shows its defaults.
    static int settings() { return rowsOf(QStringLiteral("INI"), QStringLiteral("SECTION = 'CompanyInfo'")); }
};

TEST_F(CompanyInfoForm, OkWritesTheReportsRowAndTheSettingsCancelNothing) {
    // The office's own row, from the main window: the defaults of settings never stored.
    tolvtest::onModal<TFCompanyInfo>([](TFCompanyInfo& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Общая информация о ломбарде"));
        EXPECT_TRUE(f.cb_isVATPayer->isChecked());
        EXPECT_DOUBLE_EQ(f.ed_VAT->value(), 20.0);
        EXPECT_TRUE(f.ed_INN->text().isEmpty());
        EXPECT_TRUE(f.rowEdits[1]->text().isEmpty());
        // Something is typed before Cancel, so the zero count below shows that an edit was
        // dropped, not that there was nothing to write.
        f.ed_INN->setText(QStringLiteral("111"));
        f.bt_Cancel->click();
    });
    TFCompanyInfo::showCompanyInfo(1, QString());
    EXPECT_EQ(settings(), 0) << "Cancel writes nothing";

    auto q = quarter(2010, 1);
    // With no lines given this is just the first save, which the report needs to have a company
    // row of its own.
    storeWithLines(*q, {});
    const int row = q->getCompanyRecId();
    // Id 1 is the office's own row; if the report shared it, the later check that row 1 is
    // untouched would contradict the name written here.
    ASSERT_GT(row, 1);
    tolvtest::onModal<TFCompanyInfo>([&q](TFCompanyInfo& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Общая информация о ломбарде - ") + q->getPeriodName(true));
        f.rowEdits[1]->setText(QStringLiteral("ТОВ «Ломбард Їжак»"));
        f.ed_INN->setText(QStringLiteral("123456789012"));
        f.cb_isVATPayer->setChecked(false);
        f.bt_OK->click();
    });
    TFCompanyInfo::showCompanyInfo(row, q->getPeriodName(true));
    EXPECT_EQ(scalar(QStringLiteral("select FULL_NM from ZVIT_COMPANY where ID = %1").arg(row)).toText(),
              QStringLiteral("ТОВ «Ломбард Їжак»"));
    EXPECT_EQ(scalar(QStringLiteral("select coalesce(FULL_NM, '') from ZVIT_COMPANY where ID = 1")).toText(),
              QString())
        << "row 1 untouched";
    // One OK stores the whole section, although the handler changed just two settings, the INN and
    // the VAT box.
    EXPECT_EQ(settings(), 12);
    tolvtest::onModal<TFCompanyInfo>([](TFCompanyInfo& f) {
        EXPECT_EQ(f.ed_INN->text(), QStringLiteral("123456789012")) << "the settings serve every row";
        EXPECT_FALSE(f.cb_isVATPayer->isChecked());
        f.bt_Cancel->click();
    });
    TFCompanyInfo::showCompanyInfo(1, QString());
}

// Opened from the main window the form speaks the interface language whatever the documents' country;
// opened from a report it speaks the report's language.
TEST_F(CompanyInfoForm, FromTheMenuItSpeaksTheInterfaceLanguageFromAReportTheReports) {
    // The language is static state of ui::Form and outlasts the test, so the guard puts Russian
    // back however the body ends.
    const auto restore = qScopeGuard([] { ui::Form::setLanguage(ui::kLanguageRussian); });
    // Country 2 holds for all three cases, so the first and third differ in Speaks alone: with
    // interface language 1 one gives Russian, the other Ukrainian.
    useCountry(2);
    struct Case {
        const char* name;
        int interface;
        TFCompanyInfo::Speaks speaks;
        QString title, firstTab, cancel;
    };
    const Case cases[] = {
        {"menu, Russian", 1, TFCompanyInfo::Speaks::Interface, "Общая информация о ломбарде",
         "Общая информация", "Отмена"},
        {"menu, Ukrainian", 2, TFCompanyInfo::Speaks::Interface, "Загальна інформація про ломбард",
         "Загальна інформація", "Скасувати"},
        {"report, Ukrainian country", 1, TFCompanyInfo::Speaks::Report, "Загальна інформація про ломбард",
         "Загальна інформація", "Скасувати"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Form::setLanguage(c.interface);
        tolvtest::onModal<TFCompanyInfo>([&c](TFCompanyInfo& f) {
            EXPECT_EQ(f.windowTitle(), c.title);
            EXPECT_EQ(f.pc_Info->tabText(0), c.firstTab);
            EXPECT_EQ(f.bt_Cancel->text(), c.cancel);
            // Ukrainian is spelt with its own letter і, never the Latin one among Cyrillic letters.
            static const QRegularExpression latinI(
                QStringLiteral("[А-Яа-яІіЇїЄєҐґ][iI]|[iI][А-Яа-яІіЇїЄєҐґ]"));
            QStringList texts{f.windowTitle()};
            for (int t = 0; t < f.pc_Info->count(); ++t) texts << f.pc_Info->tabText(t);
            for (const QLabel* l : f.findChildren<QLabel*>()) texts << l->text();
            // The pattern needs a Latin i directly beside a Cyrillic letter, on either side, so a
            // wholly Latin word passes.
            for (const QString& text : texts) EXPECT_FALSE(text.contains(latinI)) << text.toStdString();
            f.bt_Cancel->click();
        });
        TFCompanyInfo::showCompanyInfo(1, QString(), c.speaks);
    }
}

TEST_F(CompanyInfoForm, ARowNeverStoredRaisesBeforeAnyForm) {
    // No onModal handler is set here, because id 0 has no row and the load must fail before there
    // is a form to answer.
    EXPECT_TRUE(tolvtest::errorText([] {
                    TFCompanyInfo::showCompanyInfo(0, QString());
                }).startsWith(QStringLiteral("Невозможно загрузить информацию о предприятии")));
}

}  // namespace
