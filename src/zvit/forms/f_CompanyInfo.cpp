/*
 * Shows a modal two-page dialog with the details and settings of one company and writes them back
 * when the user confirms. showCompanyInfo runs the whole cycle: it builds the form, initForm loads
 * a CompanyInfo and copies it into the controls, and after OK saveInfo copies the controls into
 * the same object and saves it. The first page is driven by kRowFields, where the position of an
 * entry gives its column number; the fields of the second page are tied to named members by hand.
 * info_ is the state both steps share, so saveInfo needs initForm before it.
 */
#include "f_CompanyInfo.h"

#include <limits>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "PenaltyContracts.h"
#include "kv_ModalMinimize.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/Translations.h"
#include "u_ZvitForms.h"

namespace TolvMain {

namespace {

// Looked up by its key in initForm, where it becomes the first part of the window title.
const kvtr::Text kTexts[] = {
    {"IDS_0", u"Общая информация о ломбарде", u"Загальна інформація про ломбард"},
};

// One text column of the company row: the object name of its edit, the label in two languages and
// the length limit in characters, which QLineEdit applies to typed text and to text set by code.
struct RowField {
    const char* name;
    const char16_t* ru;
    const char16_t* uk;
    int maxLength;
};

// Columns 1 to 17 of the row, in the index order of the company details.
const RowField kRowFields[17] = {
    {"ed_Edr_cd", u"Идентификационный код по ЕДРПОУ", u"Ідентифікаційний код за ЄДРПОУ", 12},
    {"ed_Full_nm", u"Полное наименование юридического лица", u"Повне найменування юридичної особи", 150},
    {"ed_Reg_nm", u"Область", u"Область", 30},
    {"ed_Post_cd", u"Почтовый индекс", u"Поштовий індекс", 5},
    {"ed_Reg_part", u"Район", u"Район", 25},
    {"ed_City_nm", u"Населенный пункт (город, село и т.д.)", u"Населений пункт (місто, селище і т. і.)", 100},
    {"ed_Str_nm", u"Улица", u"Вулиця", 100},
    {"ed_Buld_n", u"Дом, квартира", u"Будинок,квартира", 20},
    {"ed_Ictel_cd", u"Межгородской тел. код", u"Міжміський тел. код", 7},
    {"ed_Phn_n", u"Телефон", u"Телефон", 7},
    {"ed_Fax_n", u"Факс", u"Факс", 7},
    {"ed_Sn_svis", u"Фамилия руководителя", u"Прізвище керівника", 100},
    {"ed_N_svis", u"Имя руководителя", u"Ім'я керівника", 100},
    {"ed_Mn_svis", u"Отчество руководителя", u"По-батькові керівника", 100},
    {"ed_Chacc_sn", u"Фамилия главного бухгалтера", u"Прізвище головного бухгалтера", 100},
    {"ed_Chacc_nm", u"Имя главного бухгалтера", u"Ім'я головного бухгалтера", 100},
    {"ed_Chacc_mn", u"Отчество главного бухгалтера", u"По-батькові головного бухгалтера", 100},
};

QString u16(const char16_t* text) {
    return QString::fromUtf16(text);
}

}  // namespace

TFCompanyInfo::TFCompanyInfo(Speaks speaks)
    : ui::Form(QStringLiteral("FCompanyInfo"), nullptr,
               Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    // The order matters: the message and the captions are registered first, then the language is
    // chosen, and the tabs are titled last because retitlePages copies captions that the language
    // decides.
    addMessages(kTexts);
    buildLayout();
    // Speaks::Report shows the form in the language of the report, whatever the interface uses;
    // otherwise it follows the interface language.
    setFixedLanguage(speaks == Speaks::Report ? TolvZvit::reportLanguage() : ui::Translations::language());
    retitlePages();
}

TFCompanyInfo::~TFCompanyInfo() = default;

// The form lives just for this call. The caller gets the modal result as an int and can tell from
// it whether the details were saved.
int TFCompanyInfo::showCompanyInfo(int companyRowId, const QString& titleSuffix, Speaks speaks) {
    TFCompanyInfo form(speaks);
    form.initForm(companyRowId, titleSuffix);
    const ui::ModalResult result = form.showModal();
    // Any result but Ok drops the edits along with the form. Saving runs after the modal loop has
    // ended, so an error in it goes to the caller and not back into the dialog.
    if (result == ui::ModalResult::Ok) form.saveInfo();
    return static_cast<int>(result);
}

// ---- layout ---------------------------------------------------------------------------------------

void TFCompanyInfo::buildLayout() {
    const ui::FormBuilder build(*this);
    build.caption(this, "windowTitle", QStringLiteral("Информация о ломбарде"),
                  QStringLiteral("Інформація про ломбард"));
    pc_Info = build.make<QTabWidget>("pc_Info");
    // Both pages start without a parent; addTab places them under the tab widget, which then owns
    // them. Their tab texts stay empty until retitlePages runs.
    ts_mainInfo = new QWidget;
    ts_mainInfo->setObjectName(QStringLiteral("ts_mainInfo"));
    ts_reportInfo = new QWidget;
    ts_reportInfo->setObjectName(QStringLiteral("ts_reportInfo"));
    pc_Info->addTab(ts_mainInfo, QString());
    pc_Info->addTab(ts_reportInfo, QString());
    // A tab's text belongs to QTabWidget and not to the page, so the caption is kept in a property
    // of the page, tabTitle, and retitlePages carries it over to the tab.
    translations().addCaption(ts_mainInfo, "tabTitle", QStringLiteral("Общая информация"),
                              QStringLiteral("Загальна інформація"));
    translations().addCaption(ts_reportInfo, "tabTitle", QStringLiteral("Информация для отчетов"),
                              QStringLiteral("Інформація для звітів"));

    // First page: the row's columns, two to a row of the grid.
    const ui::FormBuilder main = build.in(ts_mainInfo);
    auto* grid1 = new QGridLayout(ts_mainInfo);
    // The 17 is repeated in initForm and saveInfo, so a new entry in kRowFields means changing all
    // three loops and moving the count that follows the last field.
    for (int i = 0; i < 17; ++i) {
        const RowField& f = kRowFields[i];
        QLabel* label = main.label(u16(f.ru), u16(f.uk));
        auto* edit = main.make<QLineEdit>(f.name);
        edit->setMaxLength(f.maxLength);
        label->setBuddy(edit);
        // Index i here stands for column i + 1 when the form loads and saves.
        rowEdits[i] = edit;
        // Each pair of fields takes two grid rows, labels above edits. Field 0 lands in rows 0 and
        // 1 of column 0, field 1 beside it in column 1, and field 16 in rows 16 and 17 of column
        // 0.
        grid1->addWidget(label, (i / 2) * 2, i % 2);
        grid1->addWidget(edit, (i / 2) * 2 + 1, i % 2);
    }
    ce_SubDepCount = main.make<ui::NumberEdit>("ce_SubDepCount", 0);
    // A count, kept in 32 bits.
    ce_SubDepCount->setRange(0, std::numeric_limits<qint32>::max());
    ce_SubDepCount->setDisplayFormat(QStringLiteral("0"));
    QLabel* subDeps = main.label(QStringLiteral("Подразделений"), QStringLiteral("Підрозділів"));
    subDeps->setBuddy(ce_SubDepCount);
    // The odd number of fields leaves column 1 free in rows 16 and 17, and the count goes there.
    // Row 18 is empty and takes the spare height.
    grid1->addWidget(subDeps, 16, 1);
    grid1->addWidget(ce_SubDepCount, 17, 1);
    grid1->setRowStretch(18, 1);

    // Second page: the company settings.
    const ui::FormBuilder rep = build.in(ts_reportInfo);
    auto* grid2 = new QGridLayout(ts_reportInfo);
    cb_isVATPayer =
        rep.checkBox("cb_isVATPayer", QStringLiteral("Плательщик НДС"), QStringLiteral("Платник ПДВ"));
    // Nothing ties the rate to the check box: it can be edited, and is saved, with the box clear
    // as well.
    ed_VAT = rep.make<ui::NumberEdit>("ed_VAT", 2);
    // A rate of tax in percent: none below zero, none past the whole.
    ed_VAT->setRule(data::NumberRule::notNegative(2, 100));
    ed_VAT->setDisplayFormat(QStringLiteral(",0.##"));
    // A maxLength of 0 sets no limit, so the edit keeps Qt's own default.
    auto line = [&rep](const char* name, int maxLength) {
        auto* e = rep.make<QLineEdit>(name);
        if (maxLength > 0) e->setMaxLength(maxLength);
        return e;
    };
    ed_INN = line("ed_INN", 12);
    ed_sertifRegistrNum = line("ed_sertifRegistrNum", 0);
    ed_specComDepartment = line("ed_specComDepartment", 12);
    ed_contrWithSpecCom = line("ed_contrWithSpecCom", 0);
    ed_accountCompany = line("ed_accountCompany", 0);
    le_Bank = line("le_Bank", 0);
    le_BankMFO = line("le_BankMFO", 0);
    le_BankOKPO = line("le_BankOKPO", 0);
    ed_contractWithNbuNum = line("ed_contractWithNbuNum", 0);
    ed_contractWithNbuDate = rep.make<ui::DateEdit>("ed_contractWithNbuDate");
    struct Labelled {
        QWidget* edit;
        const char16_t* ru;
        const char16_t* uk;
    };
    // The order here is the order on the page. An entry needs nothing more to get its label and
    // grid row, but its control must already exist, since the pointer is copied now.
    const Labelled labelled[] = {
        {ed_VAT, u"НДС (%)", u"ПДВ (%)"},
        {ed_INN, u"ИНН", u"ІНН"},
        {ed_sertifRegistrNum, u"Номер свидетельства о регистрации", u"Номер свідоцтва про реєстрацію"},
        {ed_specComDepartment, u"Отделение спецвязи", u"Відділ спецзв'язку"},
        {ed_contrWithSpecCom, u"Номер договора со спецсвязью", u"Номер договору зі спецзв'язком"},
        {ed_accountCompany, u"Расчетный счет", u"Розрахунковий рахунок"},
        {le_Bank, u"Банк", u"Банк"},
        {le_BankMFO, u"МФО", u"МФО"},
        {le_BankOKPO, u"ОКПО", u"ОКПО"},
    };
    grid2->addWidget(cb_isVATPayer, 0, 0, 1, 2);
    // Row 0 belongs to the check box across both columns. The nine entries take rows 1 to 9, which
    // leaves row at 10 after the loop.
    int row = 1;
    for (const Labelled& l : labelled) {
        QLabel* label = rep.label(u16(l.ru), u16(l.uk));
        label->setBuddy(l.edit);
        grid2->addWidget(label, row, 0);
        grid2->addWidget(l.edit, row, 1);
        ++row;
    }
    QLabel* nbu = rep.label(QStringLiteral("Номер и дата договора с НБУ на поставку драгоценных металлов "),
                            QStringLiteral("Номер і дата договору з НБУ на поставку дорогоцінних металів"));
    nbu->setBuddy(ed_contractWithNbuNum);
    // The label spans row 10, the number and the date share row 11, and the last increment leaves
    // row at 12, the empty row that stretches.
    grid2->addWidget(nbu, row++, 0, 1, 2);
    grid2->addWidget(ed_contractWithNbuNum, row, 0);
    grid2->addWidget(ed_contractWithNbuDate, row++, 1);
    grid2->setRowStretch(row, 1);

    // The buttons sit outside the tab widget, so they stay in view on both pages.
    auto* panel = build.make<QWidget>("Panel1");
    const ui::FormBuilder inPanel = build.in(panel);
    bt_OK = inPanel.button("bt_OK", QStringLiteral("OK"), QStringLiteral("OK"));
    bt_Cancel = inPanel.button("bt_Cancel", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    panel->setLayout(ui::FormBuilder::buttonRow({bt_OK, bt_Cancel}));

    auto* all = new QVBoxLayout(this);
    // The stretch of 1 gives extra height to the pages and none to the button panel.
    all->addWidget(pc_Info, 1);
    all->addWidget(panel);
    setDefaultButton(bt_OK);
    setCancelButton(bt_Cancel);
    // OK just sets the result; the controls are copied and saved in showCompanyInfo once showModal
    // has returned.
    onSave(bt_OK, [this] { setModalResult(ui::ModalResult::Ok); });
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    setPlacementStorage(utl::SettingsFile::userIniFileName(), QStringLiteral("TFCompanyInfo"));
}

void TFCompanyInfo::formShow() {
    utl::hookModalFormMinimize(this);
}

void TFCompanyInfo::retitlePages() {
    // The tab numbers follow the order of the addTab calls in buildLayout, so the two have to
    // change together.
    pc_Info->setTabText(0, ts_mainInfo->property("tabTitle").toString());
    pc_Info->setTabText(1, ts_reportInfo->property("tabTitle").toString());
}

// ---- loading and saving ---------------------------------------------------------------------------

void TFCompanyInfo::initForm(int companyRowId, const QString& titleSuffix) {
    // The text comes in the language the constructor has fixed, and the finished title replaces
    // the window caption set in buildLayout. An empty suffix adds no dash.
    QString title = message(QStringLiteral("IDS_0"));
    if (!titleSuffix.isEmpty()) title += QStringLiteral(" - ") + titleSuffix;
    setWindowTitle(title);
    pc_Info->setCurrentIndex(0);
    // Kept beyond this method: saveInfo writes into this same object, so values that have no
    // control on the form stay as they were loaded.
    info_ = std::make_unique<TolvLogic::CompanyInfo>(companyRowId);
    // Column numbers start at 1 here: ed_Edr_cd shows column 1 and ed_Chacc_mn column 17.
    for (int i = 0; i < 17; ++i) rowEdits[i]->setText(info_->getValue(i + 1).toText());
    const core::Variant subDeps = info_->getValue(TolvLogic::CompanyInfo::zSUB_DEP_CNT);
    // An empty column shows as 0, and a later OK then stores 0 in it.
    ce_SubDepCount->setValue(subDeps.isEmpty() ? 0 : subDeps.toInt());
    cb_isVATPayer->setChecked(info_->isCompanyVATPayer);
    ed_VAT->setValue(info_->VATValue);
    ed_INN->setText(info_->INN);
    ed_sertifRegistrNum->setText(info_->registrationCertificateNum);
    ed_specComDepartment->setText(info_->SPEC_COMMUNICATIONS_DEPARTMENT);
    ed_contrWithSpecCom->setText(info_->contractWithSpecCommunications);
    ed_accountCompany->setText(info_->companyAccount);
    le_Bank->setText(info_->INI_COMPANY_INFO_COMPANY_BANK);
    le_BankMFO->setText(info_->INI_COMPANY_INFO_COMPANY_BANK_MFO);
    le_BankOKPO->setText(info_->INI_COMPANY_INFO_COMPANY_OKPO);
    ed_contractWithNbuNum->setText(info_->contractWithNBUNum);
    ed_contractWithNbuDate->setDate(info_->contractWithNBUDate);
}

void TFCompanyInfo::saveInfo() {
    // Each column is written back as text, whether it was edited or not, under the same i + 1
    // numbering as in initForm.
    for (int i = 0; i < 17; ++i) info_->setValue(i + 1, core::Variant(rowEdits[i]->text()));
    // The edit's range ends at the largest 32-bit value, which is what lets the count be stored as
    // an int.
    info_->setValue(TolvLogic::CompanyInfo::zSUB_DEP_CNT,
                    core::Variant(static_cast<int>(TolvZvit::storedCount(ce_SubDepCount->value()))));
    info_->isCompanyVATPayer = cb_isVATPayer->isChecked();
    // The edit works in double and the setting is a float, so the narrowing is written out.
    info_->VATValue = static_cast<float>(ed_VAT->value());
    info_->INN = ed_INN->text();
    info_->registrationCertificateNum = ed_sertifRegistrNum->text();
    info_->SPEC_COMMUNICATIONS_DEPARTMENT = ed_specComDepartment->text();
    info_->contractWithSpecCommunications = ed_contrWithSpecCom->text();
    info_->companyAccount = ed_accountCompany->text();
    info_->INI_COMPANY_INFO_COMPANY_BANK = le_Bank->text();
    info_->INI_COMPANY_INFO_COMPANY_BANK_MFO = le_BankMFO->text();
    info_->INI_COMPANY_INFO_COMPANY_OKPO = le_BankOKPO->text();
    info_->contractWithNBUNum = ed_contractWithNbuNum->text();
    info_->contractWithNBUDate = ed_contractWithNbuDate->date();
    // Last on purpose: a value copied into info_ after this call would not be part of the save.
    info_->save();
}

}  // namespace TolvMain
