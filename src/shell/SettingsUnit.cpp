/*
 * Builds a tabbed settings dialog worded in Russian and Ukrainian. The constructor runs the page
 * builders one after another; they create the widgets, keep them in the form's members and
 * register both wordings with addCaption(). Then come the buttons, the message texts, wire() and
 * applyLanguage(). Free helpers do the repeated work: page() makes a tab with the vertical layout
 * the builders rely on, while check(), group(), wholeNumber(), templatePage() and variableButton()
 * fill it. RadioGroup is a group box whose radio buttons are addressed by position from 0. The
 * permission page is driven by a table in which row positions matter.
 */
#include "SettingsUnit.h"

#include <limits>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/dialogs/Dialogs.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/NumberEdit.h"

namespace TolvMain {

namespace {

// Shortens the conversion of char names to QString. fromLatin1 maps one byte to one character,
// which suits ASCII object names but not Cyrillic: wording held in tables is char16_t and goes
// through QString::fromUtf16 instead.
QString key(const char* name) {
    return QString::fromLatin1(name);
}

// The permission keys in the order read and written; the first is open to agents by default.
struct Permission {
    const char* key;
    // The object name given to the check box. It can't be derived from the key:
    // CanAgentMakeExpReport goes with chBx_canAgentCreditExp, and the last row has the prefix
    // cbox_ instead of chBx_.
    const char* box;
    // Both wordings must end in a zero character, because QString::fromUtf16 is called on them
    // without a length and reads up to the terminator.
    const char16_t* ru;
    const char16_t* uk;
};
// Row positions carry meaning: buildPermissionPage() places the boxes by them and appends to
// permissionBoxes in this order, so box i belongs to row i. The 18 rows run from 0 to 17. A row
// inserted at position 2 would push the reports to 4..10 and the cash book to 18, and the three
// constants below would have to move with them.
const Permission kPermissions[] = {
    {"CanAgentOpIncBaseSum", "chBx_CanAgentOpIncBaseSum", u"Операция \"Увеличение основной суммы\"",
     u"Операція \"Збільшення основної суми\""},
    {"CanAgentEditGoldTarif", "chBx_canAgentEditGoldTarif", u"Редактирование справочника цен на драг.металлы",
     u"Редагування довідника цін на дорог.метали"},
    {"CanAgentMakeActs", "chBx_canAgentMakeActs", u"Работа с актами", u"Робота з актами"},
    {"CanAgentMakeExpReport", "chBx_canAgentCreditExp", u"начисления за пользование займом",
     u"нарахування за користування позикою"},
    {"CanAgentMakePercReport", "chBx_canAgentTaxes", u"налоговые начисления по %",
     u"податкові нарахування по %"},
    {"CanAgentMakeGeneralReport", "chBx_canAgentMakeGeneralReport", u"общий отчет", u"загальний звіт"},
    {"CanAgentMakeOtherReps", "chBx_canAgentOtherReps", u"другие отчеты", u"інші звіти"},
    {"CanAgentWorkWithInventReport", "chBx_canAgentWorkWithInventReport", u"инвентаризационная ведомость",
     u"інвентаризаційна відомість"},
    {"CanAgentMakeAddServicesRep", "chBx_canAgentMakeAddServicesRep", u"доп. услуги за период",
     u"дод. послуги за період"},
    {"CanAgentMakeSpreadsheetRep", "chBx_canAgentMakeSpreadsheetRep", u"сводная ведомость",
     u"зведена відомість"},
    {"CanAgentDoDataDump", "chBx_canAgentDoDataDump", u"Выгрузка данных для бухгалтерии",
     u"Вивантаження даних для бухгалтерії"},
    {"CanAgentExpExcelContracts", "chBx_CanAgentExpExcelContracts", u"Экспорт в Excel списка договоров",
     u"Експорт в Excel списку договорів"},
    {"CanAgentExpExcelSubject", "chBx_CanAgentExpExcelSubject", u"Экспорт в Excel списка предметов залога",
     u"Експорт в Excel списку предметів застави"},
    {"CanAgentExportData", "chBx_CanAgentExportData", u"Экспорт данных", u"Експорт даних"},
    {"CanAgentImportData", "chBx_CanAgentImportData", u"Импорт данных", u"Імпорт даних"},
    {"CanAgentSeeExpHistory", "chBx_CanAgentSeeExpHistory", u"История экспорта", u"Історія експорту"},
    {"CanAgentSeeImpHistory", "chBx_CanAgentSeeImpHistory", u"История импорта", u"Історія імпорту"},
    {"CanAgentSeeCashDate", "cbox_CanAgentSeeCashDate", u"Работать не только за текущий день",
     u"Працювати не тільки за поточний день"},
};
// Boxes 3..9 are the report permissions, 17 the cash book's.
constexpr int kFirstReport = 3;
// Inclusive: row 9, CanAgentMakeSpreadsheetRep, is still a report, while row 10,
// CanAgentDoDataDump, already goes to the right-hand column.
constexpr int kLastReport = 9;
// The last row of the table, CanAgentSeeCashDate. A row appended after it would leave these
// positions alone and land in the right-hand column.
constexpr int kCashBookBox = 17;

}  // namespace

// ---- RadioGroup -------------------------------------------------------------------------------------

RadioGroup::RadioGroup(QWidget* parent) : QGroupBox(parent), buttons_(new QButtonGroup(this)) {
    // The layout installs itself on the group box and is owned by it, so no pointer is kept;
    // addItem() gets at it through layout().
    new QVBoxLayout(this);
    // idClicked reports clicks, not changes of state, so setItemIndex() can load a value without
    // setting off whatever listens to clicked.
    connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroup::clicked);
}

// Appends a button and returns it without text, for the caller to register a caption on. Items
// can't be given a chosen position: the order of the calls is both the order on the screen and the
// index.
QRadioButton* RadioGroup::addItem() {
    auto* b = new QRadioButton(this);
    // The size is taken before the button joins, so the first item gets id 0, the second 1 and so
    // on. The id has to be given: left out, QButtonGroup would hand out negative ids of its own
    // and the index would no longer be the position.
    buttons_->addButton(b, buttons_->buttons().size());
    layout()->addWidget(b);
    return b;
}

// Gives -1 when no button is checked, which is the state before a first choice and after
// setItemIndex() with an index that has no item.
int RadioGroup::itemIndex() const {
    return buttons_->checkedId();
}

// An existing index checks its button, and the exclusive group unchecks the previous one. An index
// without a button clears the choice: with two items, both 2 and -1 do so, and itemIndex() then
// gives -1 and not the number passed in.
void RadioGroup::setItemIndex(int index) {
    if (QAbstractButton* b = buttons_->button(index)) {
        b->setChecked(true);
        return;
    }
    // No item: none checked, as the platform's group shows an index out of its items.
    buttons_->setExclusive(false);
    // An exclusive group ignores setChecked(false) on its checked button, so the loop works only
    // while exclusivity is off. It must be switched on again afterwards, or the user could check
    // several items at once.
    for (QAbstractButton* b : buttons_->buttons()) b->setChecked(false);
    buttons_->setExclusive(true);
}

// Null when no item has this index, so a caller that isn't sure of the index has to test the
// result.
QRadioButton* RadioGroup::item(int index) const {
    return qobject_cast<QRadioButton*>(buttons_->button(index));
}

// Since addItem() numbers from 0 without gaps, the indexes of its items run from 0 to count() - 1.
int RadioGroup::count() const {
    return static_cast<int>(buttons_->buttons().size());
}

// ---- building ---------------------------------------------------------------------------------------

TSettingsForm::TSettingsForm(QWidget* owner)
    : ui::Form(QStringLiteral("SettingsForm"), owner,
               Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    // The second argument is the name of the Qt property that holds the wording: windowTitle for
    // windows and pages, title for group boxes, text for labels and buttons, toolTip for hints.
    addCaption(this, "windowTitle", QStringLiteral("Настройки"), QStringLiteral("Налаштування"));
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl);
    // The builders add their tabs as they run, so the order of these calls is the order of the
    // tabs; the last one adds three, which makes eight in all. PageControl must exist before the
    // first call, because page() uses it as the parent.
    buildDbPage();
    buildDefaultsPage();
    buildPercentsPage();
    buildCashPage();
    buildPermissionPage();
    buildNumberingPages();

    btnApply = new QPushButton(this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    addCaption(btnApply, "text", QStringLiteral("ОК"), QStringLiteral("ОК"));
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    addCaption(btnCancel, "text", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    auto* buttons = new QHBoxLayout;
    // The stretch comes first and takes the spare width, which pushes both buttons to the right
    // edge.
    buttons->addStretch();
    buttons->addWidget(btnApply);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    setDefaultButton(btnApply);
    setCancelButton(btnCancel);

    // These steps come after the building because they work on its results: the widget members are
    // filled by now, and a caption registered after applyLanguage() would miss this first pass.
    addTexts();
    wire();
    applyLanguage();
}

namespace {

// Makes an empty page, adds it as the last tab and returns it for the builder to fill. It gives
// the page a QVBoxLayout, and the builders depend on that exact type when they cast layout() back.
QWidget* page(ui::Form* form, QTabWidget* tabs, const char* name, const QString& ru, const QString& uk) {
    auto* w = new QWidget(tabs);
    w->setObjectName(QString::fromLatin1(name));
    new QVBoxLayout(w);
    // The Russian wording serves as the tab's first text, until a window title is set on the page.
    tabs->addTab(w, ru);
    // The tab's caption follows the page's window title.
    form->addCaption(w, "windowTitle", ru, uk);
    // A tab's text belongs to the QTabWidget and is no property of the page, so addCaption() can't
    // reach it directly. The page's window title carries it instead. The index is looked up when
    // the title changes, not now, so the right tab is found even if tabs have been moved since.
    // With tabs as the context object, the connection ends when the tab widget goes.
    QObject::connect(w, &QWidget::windowTitleChanged, tabs,
                     [tabs, w](const QString& title) { tabs->setTabText(tabs->indexOf(w), title); });
    return w;
}

}  // namespace

void TSettingsForm::buildDbPage() {
    tsDB = page(this, PageControl, "tsDB", QStringLiteral("База Данных"), QStringLiteral("База Даних"));
    // QWidget::layout() returns a plain QLayout, which has neither addStretch() nor addLayout().
    // The cast holds because page() installed a QVBoxLayout; it isn't checked at run time, so
    // changing the layout in page() means changing the casts in the builders too.
    auto* l = static_cast<QVBoxLayout*>(tsDB->layout());
    auto* pathLabel = new QLabel(tsDB);
    addCaption(pathLabel, "text", QStringLiteral("Путь к базе данных"), QStringLiteral("Шлях до бази даних"));
    dbnameEdit = new QLineEdit(tsDB);
    dbnameEdit->setObjectName(QStringLiteral("dbnameEdit"));
    pathLabel->setBuddy(dbnameEdit);
    l->addWidget(pathLabel);
    l->addWidget(dbnameEdit);

    grBx_Backup = new QGroupBox(tsDB);
    grBx_Backup->setObjectName(QStringLiteral("grBx_Backup"));
    addCaption(grBx_Backup, "title", QStringLiteral("Автоматическое резервное копирование "),
               QStringLiteral("Автоматичне резервне копіювання "));
    // The group box is made by hand instead of with group(), which would already have installed a
    // vertical layout; a widget accepts only one, and the field and its button must stand side by
    // side.
    auto* g = new QGridLayout(grBx_Backup);
    ed_BackupDir = new QLineEdit(grBx_Backup);
    ed_BackupDir->setObjectName(QStringLiteral("ed_BackupDir"));
    // The text is the same in both languages, so it is set once and not registered as a caption.
    sb_BackupDir = new QPushButton(QStringLiteral("..."), grBx_Backup);
    sb_BackupDir->setObjectName(QStringLiteral("sb_BackupDir"));
    chBx_checkYesterdayBackup = new QCheckBox(grBx_Backup);
    chBx_checkYesterdayBackup->setObjectName(QStringLiteral("chBx_checkYesterdayBackup"));
    addCaption(chBx_checkYesterdayBackup, "text",
               QStringLiteral("Проверять наличие вчерашней резервной копии"),
               QStringLiteral("Перевіряти наявність учорашньої резервної копії"));
    g->addWidget(ed_BackupDir, 0, 0);
    g->addWidget(sb_BackupDir, 0, 1);
    // Row 1, column 0, one row high and two columns wide: the box runs under both the field and
    // the button.
    g->addWidget(chBx_checkYesterdayBackup, 1, 0, 1, 2);
    l->addWidget(grBx_Backup);
    l->addStretch();
}

namespace {

// Creates a check box, registers its wording and appends it to the parent's layout, so the order
// of calls is the order on the screen. A parent without a layout is accepted too, but then the
// caller must place the box.
QCheckBox* check(ui::Form* form, QWidget* parent, const char* name, const QString& ru, const QString& uk) {
    auto* c = new QCheckBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    form->addCaption(c, "text", ru, uk);
    if (parent->layout()) parent->layout()->addWidget(c);
    return c;
}

// Works as check() does, and also gives the new group box a vertical layout. That is why check()
// and group() can be called with the result as parent and find a layout to append to.
QGroupBox* group(ui::Form* form, QWidget* parent, const char* name, const QString& ru, const QString& uk) {
    auto* g = new QGroupBox(parent);
    g->setObjectName(QString::fromLatin1(name));
    form->addCaption(g, "title", ru, uk);
    new QVBoxLayout(g);
    if (parent->layout()) parent->layout()->addWidget(g);
    return g;
}

// Makes the field but doesn't place it, because its callers put it beside a label. The range is
// symmetric, from -2147483647 to 2147483647; the lowest 32-bit value, -2147483648, is left out, so
// the negative of an accepted number fits as well.
ui::CurrencyEdit* wholeNumber(QWidget* parent, const char* name) {
    auto* e = new ui::CurrencyEdit(parent, 0);
    e->setObjectName(QString::fromLatin1(name));
    // The settings keep whole numbers of 32 bits.
    e->setRange(-std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::max());
    e->setDisplayFormat(QStringLiteral(",0;-,0"));
    return e;
}

}  // namespace

void TSettingsForm::buildDefaultsPage() {
    tsDefaults = page(this, PageControl, "tsDefaults", QStringLiteral("Параметры по умолчанию"),
                      QStringLiteral("Параметри за замовчуванням"));
    chBx_IncldCurDay = check(this, tsDefaults, "chBx_IncldCurDay",
                             QStringLiteral("Учитывать текущий день при погашении процентов"),
                             QStringLiteral("Враховувати поточний день при погашенні відсотків"));
    chBx_IncldDayInOnSale = check(this, tsDefaults, "chBx_IncldDayInOnSale",
                                  QStringLiteral("Учитывать текущий день при выставлении на продажу"),
                                  QStringLiteral("Враховувати поточний день при виставленні на продаж"));
    grBx_ContractStorePrms = group(this, tsDefaults, "grBx_ContractStorePrms",
                                   QStringLiteral("Новый договор берет значения предыдущего"),
                                   QStringLiteral("Новий договір бере значення попереднього"));
    chBx_StPrmDeposType = check(this, grBx_ContractStorePrms, "chBx_StPrmDeposType",
                                QStringLiteral("Тип залога"), QStringLiteral("Тип застави"));
    chBx_StPrmPlace = check(this, grBx_ContractStorePrms, "chBx_StPrmPlace",
                            QStringLiteral("Место нахождения"), QStringLiteral("Місце знаходження"));
    chBx_StPrmPenaltyDays =
        check(this, grBx_ContractStorePrms, "chBx_StPrmPenaltyDays", QStringLiteral("Длительность договора"),
              QStringLiteral("Тривалість договору"));
    chBx_StPrmDollarPrice = check(this, grBx_ContractStorePrms, "chBx_StPrmDollarPrice",
                                  QStringLiteral("Курс $"), QStringLiteral("Курс $"));

    // Made without group() because the fields need a QFormLayout. For the same reason it has to be
    // added to the page by hand, further down, once its rows are in; that call decides its place
    // among the groups.
    grBx_Valuta = new QGroupBox(tsDefaults);
    grBx_Valuta->setObjectName(QStringLiteral("grBx_Valuta"));
    addCaption(grBx_Valuta, "title", QStringLiteral("Валюта"), QStringLiteral("Валюта"));
    auto* form = new QFormLayout(grBx_Valuta);
    // Adds one captioned row. The label is created here and set as the field's buddy, which ties
    // the two together; the field must exist before the call. Rows appear in the order of the
    // calls, not in the order the fields were created.
    auto row = [this, form](QWidget* field, const QString& ru, const QString& uk) {
        auto* label = new QLabel(grBx_Valuta);
        addCaption(label, "text", ru, uk);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    le_valutaName = new QLineEdit(grBx_Valuta);
    le_valutaName->setObjectName(QStringLiteral("le_valutaName"));
    // The limit counts characters, so a three-letter abbreviation fits and a fourth letter can't
    // be typed.
    le_valutaName->setMaxLength(3);
    addCaption(le_valutaName, "toolTip", QStringLiteral("Сокращенное название валюты (без точки в конце)"),
               QStringLiteral("Скорочена назва валюти (без крапки в кінці)"));
    le_KopName = new QLineEdit(grBx_Valuta);
    le_KopName->setObjectName(QStringLiteral("le_KopName"));
    le_KopName->setMaxLength(3);
    addCaption(le_KopName, "toolTip", QStringLiteral("Сокращенное название копеек (без точки в конце)"),
               QStringLiteral("Скорочена назва копійок (без крапки в кінці)"));
    cbx_ValutaGender = new QComboBox(grBx_Valuta);
    cbx_ValutaGender->setObjectName(QStringLiteral("cbx_ValutaGender"));
    // The index is the choice: 0 is feminine, 1 is masculine. An item put in front would change
    // what both numbers mean.
    cbx_ValutaGender->addItems({QStringLiteral("Женский"), QStringLiteral("Мужской")});
    cbx_ValutaLanguage = new QComboBox(grBx_Valuta);
    cbx_ValutaLanguage->setObjectName(QStringLiteral("cbx_ValutaLanguage"));
    // Index 0 is Russian and 1 is Ukrainian. This is the language for sums written out in words, a
    // separate choice from the language of the dialog's captions.
    cbx_ValutaLanguage->addItems({QStringLiteral("Русский"), QStringLiteral("Украинский")});
    row(le_valutaName, QStringLiteral("Название"), QStringLiteral("Назва"));
    row(le_KopName, QStringLiteral("Копейки"), QStringLiteral("Копійки"));
    row(cbx_ValutaGender, QStringLiteral("Род"), QStringLiteral("Рід"));
    row(cbx_ValutaLanguage, QStringLiteral("Язык суммы прописью"), QStringLiteral("Мова суми прописом"));
    tsDefaults->layout()->addWidget(grBx_Valuta);

    grBx_AutoWarrantes = group(this, tsDefaults, "grBx_AutoWarrantes",
                               QStringLiteral("Автоматические ордера"), QStringLiteral("Автоматичні ордери"));
    chBx_CreateAutoWarrantAfterRealisation =
        check(this, grBx_AutoWarrantes, "chBx_CreateAutoWarrantAfterRealisation",
              QStringLiteral("Создавать ордер и печатать чек при реализации"),
              QStringLiteral("Створювати ордер і друкувати чек при реалізації"));
    grBx_OpStorePrms = group(this, tsDefaults, "grBx_OpStorePrms",
                             QStringLiteral("Новая операция берет значения предыдущей"),
                             QStringLiteral("Нова операція бере значення попередньої"));
    chBx_OpStPrmOpVid = check(this, grBx_OpStorePrms, "chBx_OpStPrmOpVid", QStringLiteral("Вид операции"),
                              QStringLiteral("Вид операції"));
    static_cast<QVBoxLayout*>(tsDefaults->layout())->addStretch();
}

void TSettingsForm::buildPercentsPage() {
    tsPercents = page(this, PageControl, "tsPercents", QStringLiteral("Расчет процентов"),
                      QStringLiteral("Розрахунок відсотків"));
    grBx_AutoPerc =
        group(this, tsPercents, "grBx_AutoPerc", QStringLiteral("Авто расчет параметров договора"),
              QStringLiteral("Авто розрахунок параметрів договору"));
    // Makes the mutually exclusive choices of this group. No QButtonGroup is needed: radio buttons
    // with the same parent exclude one another by default, so the three must stay direct children
    // of grBx_AutoPerc, and another radio button given that parent would join them.
    auto radio = [this](const char* name, const QString& ru, const QString& uk) {
        auto* r = new QRadioButton(grBx_AutoPerc);
        r->setObjectName(key(name));
        addCaption(r, "text", ru, uk);
        grBx_AutoPerc->layout()->addWidget(r);
        return r;
    };
    rb_NotUsingPercCalc = radio("rb_NotUsingPercCalc", QStringLiteral("Постоянные параметры"),
                                QStringLiteral("Постійні параметри"));
    rb_DaysPercCalc = radio("rb_DaysPercCalc", QStringLiteral("В зависимости от длительности договора"),
                            QStringLiteral("В залежності від тривалості договору"));
    rb_SumPercCalc = radio("rb_SumPercCalc", QStringLiteral("В зависимости от суммы договора"),
                           QStringLiteral("В залежності від суми договору"));
    chBx_InclClientOpenedContracts = check(this, grBx_AutoPerc, "chBx_InclClientOpenedContracts",
                                           QStringLiteral("Учитывать открытые договора клиента"),
                                           QStringLiteral("Враховувати відкриті договори клієнта"));
    // Registers no caption, unlike the buttons on the cash page, so its text has to be set apart
    // from the captions.
    btn_TariffScale = new QPushButton(grBx_AutoPerc);
    btn_TariffScale->setObjectName(QStringLiteral("btn_TariffScale"));
    grBx_AutoPerc->layout()->addWidget(btn_TariffScale);
    auto* exceed = new QHBoxLayout;
    auto* exceedLabel = new QLabel(grBx_AutoPerc);
    addCaption(exceedLabel, "text", QStringLiteral("Дней просрочки"), QStringLiteral("Днів прострочення"));
    ce_ExceedDays = wholeNumber(grBx_AutoPerc, "ce_ExceedDays");
    exceedLabel->setBuddy(ce_ExceedDays);
    exceed->addWidget(exceedLabel);
    exceed->addWidget(ce_ExceedDays);
    // The label and the field share one line, so they go in as a nested horizontal layout.
    // addLayout() belongs to QBoxLayout, hence the cast of what group() installed.
    static_cast<QVBoxLayout*>(grBx_AutoPerc->layout())->addLayout(exceed);
    chBx_IsPrivInExceed =
        check(this, grBx_AutoPerc, "chBx_IsPrivInExceed", QStringLiteral("Льготные дни просрочки"),
              QStringLiteral("Пільгові дні прострочення"));

    grBx_SubjAutoCreditCalc =
        group(this, tsPercents, "grBx_SubjAutoCreditCalc", QStringLiteral("Авто расчет кредита предмета"),
              QStringLiteral("Авто розрахунок кредиту предмета"));
    chBx_RoundSubjCredit = check(this, grBx_SubjAutoCreditCalc, "chBx_RoundSubjCredit",
                                 QStringLiteral("Округлять кредит (без копеек)"),
                                 QStringLiteral("Округлювати кредит (без копійок)"));
    // A RadioGroup, not loose radio buttons, so the choice can be read and set as a number: 0
    // takes the credit from the precious metals price list, 1 from the automatic calculation of
    // contract parameters.
    rb_AutoCreditGold = new RadioGroup(grBx_SubjAutoCreditCalc);
    rb_AutoCreditGold->setObjectName(QStringLiteral("rb_AutoCreditGold"));
    addCaption(rb_AutoCreditGold, "title", QStringLiteral("Кредит драг.металлов"),
               QStringLiteral("Кредит дорог.металів"));
    addCaption(rb_AutoCreditGold->addItem(), "text", QStringLiteral("Справочник драг.металлов"),
               QStringLiteral("Довідник дорог.металів"));
    addCaption(rb_AutoCreditGold->addItem(), "text", QStringLiteral("Авто расчет параметров договора"),
               QStringLiteral("Авто розрахунок параметрів договору"));
    grBx_SubjAutoCreditCalc->layout()->addWidget(rb_AutoCreditGold);

    grBx_SaleSum = group(this, tsPercents, "grBx_SaleSum", QStringLiteral("Доход от реализации включает"),
                         QStringLiteral("Дохід від реалізації включає"));
    chBx_calcSaleSumWithPerc =
        check(this, grBx_SaleSum, "chBx_calcSaleSumWithPerc", QStringLiteral("Начисленные проценты"),
              QStringLiteral("Нараховані відсотки"));
    chBx_calcSaleSumWithPenalty =
        check(this, grBx_SaleSum, "chBx_calcSaleSumWithPenalty", QStringLiteral("Начисленную пеню"),
              QStringLiteral("Нараховану пеню"));
    gbox_ExchangeCalc = group(this, tsPercents, "gbox_ExchangeCalc", QStringLiteral("Курс доллара"),
                              QStringLiteral("Курс долара"));
    chbx_CalcExchange = check(this, gbox_ExchangeCalc, "chbx_CalcExchange",
                              QStringLiteral("Учитывать курс доллара при расчете процентов"),
                              QStringLiteral("Враховувати курс долара при розрахунку відсотків"));
    chbx_CalcExchangeIfIncrease =
        check(this, gbox_ExchangeCalc, "chbx_CalcExchangeIfIncrease",
              QStringLiteral("Только при повышении курса"), QStringLiteral("Тільки при підвищенні курсу"));
    static_cast<QVBoxLayout*>(tsPercents->layout())->addStretch();
}

void TSettingsForm::buildCashPage() {
    tsWntCalc = page(this, PageControl, "tsWntCalc", QStringLiteral("Кассовый учёт, ФР"),
                     QStringLiteral("Касовий облік, ФР"));
    // The accounting method as an index: 0 is the summary method, 1 the detailed one, following
    // the two addItem() calls below. Swapping the calls would swap what the numbers stand for.
    rg_WarrCalcMethod = new RadioGroup(tsWntCalc);
    rg_WarrCalcMethod->setObjectName(QStringLiteral("rg_WarrCalcMethod"));
    addCaption(rg_WarrCalcMethod, "title", QStringLiteral("Метод кассового учёта"),
               QStringLiteral("Метод касового обліку"));
    addCaption(rg_WarrCalcMethod->addItem(), "text", QStringLiteral("Суммарный метод учёта"),
               QStringLiteral("Сумарний метод обліку"));
    addCaption(rg_WarrCalcMethod->addItem(), "text", QStringLiteral("Детальный метод учёта"),
               QStringLiteral("Детальний метод обліку"));
    tsWntCalc->layout()->addWidget(rg_WarrCalcMethod);
    cb_NumSheets = check(this, tsWntCalc, "cb_NumSheets", QStringLiteral("Нумеровать листы кассовой книги"),
                         QStringLiteral("Нумерувати аркуші касової книги"));
    cb_groupAutoOrdersInRegister = check(this, tsWntCalc, "cb_groupAutoOrdersInRegister",
                                         QStringLiteral("Группировать автоматические ордера в ведомости"),
                                         QStringLiteral("Групувати автоматичні ордери у відомості"));

    gb_FR = new QGroupBox(tsWntCalc);
    gb_FR->setObjectName(QStringLiteral("gb_FR"));
    addCaption(gb_FR, "title", QStringLiteral("Работа с фискальным регистратором"),
               QStringLiteral("Робота з фіскальним реєстратором"));
    // Three columns: label, field and button. It takes the place of the vertical layout group()
    // would have installed, so the widgets below are placed by explicit row and column and may be
    // created in a different order.
    auto* g = new QGridLayout(gb_FR);
    cb_enableFR = new QCheckBox(gb_FR);
    cb_enableFR->setObjectName(QStringLiteral("cb_enableFR"));
    addCaption(cb_enableFR, "text", QStringLiteral("Использовать фискальный регистратор"),
               QStringLiteral("Використовувати фіскальний реєстратор"));
    // This and the next lambda only create, name and caption a widget; the position comes later,
    // in the addWidget() calls with row and column.
    auto label = [this](const char* name, const QString& ru, const QString& uk) {
        auto* l = new QLabel(gb_FR);
        l->setObjectName(key(name));
        addCaption(l, "text", ru, uk);
        return l;
    };
    auto button = [this](const char* name, const QString& ru, const QString& uk) {
        auto* b = new QPushButton(gb_FR);
        b->setObjectName(key(name));
        addCaption(b, "text", ru, uk);
        return b;
    };
    lb_FRType = label("lb_FRType", QStringLiteral("Тип регистратора"), QStringLiteral("Тип реєстратора"));
    cb_FRType = new QComboBox(gb_FR);
    cb_FRType->setObjectName(QStringLiteral("cb_FRType"));
    // The registrar type goes by index: 0 for the first model, 1 for the second. Append new types
    // at the end so that the existing indexes keep their meaning.
    cb_FRType->addItems({QStringLiteral("Мария"), QStringLiteral("Мария МТМ01")});
    lb_FRCom = label("lb_FRCom", QStringLiteral("Порт"), QStringLiteral("Порт"));
    comcb_FR = new QComboBox(gb_FR);
    comcb_FR->setObjectName(QStringLiteral("comcb_FR"));
    lb_FRTimeOut = label("lb_FRTimeOut", QStringLiteral("Таймаут между операциями"),
                         QStringLiteral("Таймаут між операціями"));
    // Milliseconds from 100 to 8000: a time-out typed past them is refused naming the field, not cut.
    se_FRTimeOut = new ui::NumberEdit(0, gb_FR);
    se_FRTimeOut->setObjectName(QStringLiteral("se_FRTimeOut"));
    se_FRTimeOut->setDisplayFormat(QStringLiteral("0"));
    se_FRTimeOut->setRule(data::NumberRule::within(0, 100, 8000));
    // The starting value agrees with the recommendation in the tooltip and lies inside the 100 to
    // 8000 rule set just before. If one of the three changes, the others need a look.
    se_FRTimeOut->setValue(2000);
    lb_FRTimeOut->setBuddy(se_FRTimeOut);
    addCaption(se_FRTimeOut, "toolTip", QStringLiteral("Рекомендуемое значение 2000"),
               QStringLiteral("Рекомендоване значення 2000"));
    btn_FRSettings = button("btn_FRSettings", QStringLiteral("Настройки"), QStringLiteral("Налаштування"));
    btn_FRNalogs = button("btn_FRNalogs", QStringLiteral("Настройки ПО"), QStringLiteral("Налаштування ПЗ"));
    btn_FRDefSettings =
        button("btn_FRDefSettings", QStringLiteral("По умолчанию"), QStringLiteral("За замовчуванням"));
    // The switch for the registrar spans the three columns, above the rows of settings it
    // concerns.
    g->addWidget(cb_enableFR, 0, 0, 1, 3);
    g->addWidget(lb_FRType, 1, 0);
    g->addWidget(cb_FRType, 1, 1);
    g->addWidget(btn_FRSettings, 1, 2);
    g->addWidget(lb_FRCom, 2, 0);
    g->addWidget(comcb_FR, 2, 1);
    g->addWidget(btn_FRNalogs, 2, 2);
    g->addWidget(lb_FRTimeOut, 3, 0);
    g->addWidget(se_FRTimeOut, 3, 1);
    g->addWidget(btn_FRDefSettings, 3, 2);
    tsWntCalc->layout()->addWidget(gb_FR);
    static_cast<QVBoxLayout*>(tsWntCalc->layout())->addStretch();
}

void TSettingsForm::buildPermissionPage() {
    tsPermission =
        page(this, PageControl, "tsPermission", QStringLiteral("Разрешения"), QStringLiteral("Дозволи"));
    grBx_AgentPremission =
        group(this, tsPermission, "grBx_AgentPremission", QStringLiteral("Разрешения для роли \"агент\""),
              QStringLiteral("Дозволи для ролі \"агент\""));
    // Not made with group(), which would append the box to the vertical layout of
    // grBx_AgentPremission at once, outside the two columns. The same goes for gbox_CashBook; both
    // are put into their columns after the loop.
    rg_ReportsPerm = new QGroupBox(grBx_AgentPremission);
    rg_ReportsPerm->setObjectName(QStringLiteral("rg_ReportsPerm"));
    addCaption(rg_ReportsPerm, "title", QStringLiteral("Формирование отчетов"),
               QStringLiteral("Формування звітів"));
    new QVBoxLayout(rg_ReportsPerm);
    gbox_CashBook = new QGroupBox(grBx_AgentPremission);
    gbox_CashBook->setObjectName(QStringLiteral("gbox_CashBook"));
    addCaption(gbox_CashBook, "title", QStringLiteral("Кассовая книга"), QStringLiteral("Касова книга"));
    new QVBoxLayout(gbox_CashBook);
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    static_cast<QVBoxLayout*>(grBx_AgentPremission->layout())->addLayout(columns);
    // Turns the table into boxes. Rows 0 to 2 go to the left column, 3 to 9 into the report group,
    // 10 to 16 to the right column and 17 into the cash book group. For example, row 2 keeps
    // grBx_AgentPremission as its parent and goes left, while row 3 gets rg_ReportsPerm.
    for (int i = 0; i < static_cast<int>(std::size(kPermissions)); ++i) {
        const Permission& p = kPermissions[i];
        QWidget* parent = grBx_AgentPremission;
        if (i >= kFirstReport && i <= kLastReport) parent = rg_ReportsPerm;
        if (i == kCashBookBox) parent = gbox_CashBook;
        // check() won't do here: it would add the box to the parent's own layout, and for
        // grBx_AgentPremission that is the one holding the columns, not a column.
        auto* c = new QCheckBox(parent);
        c->setObjectName(key(p.box));
        addCaption(c, "text", QString::fromUtf16(p.ru), QString::fromUtf16(p.uk));
        if (parent == grBx_AgentPremission)
            (i < kFirstReport ? left : right)->addWidget(c);
        else
            parent->layout()->addWidget(c);
        // Appended for each row without exception, whatever its parent, so that indexes in this
        // list and in kPermissions agree. Skipping a row would shift the boxes after it.
        permissionBoxes << c;
    }
    // Added after the loop so that the two groups stand below the loose boxes of their columns.
    left->addWidget(rg_ReportsPerm);
    left->addStretch();
    right->addWidget(gbox_CashBook);
    right->addStretch();
}

namespace {

// Describes one placeholder button of a template page. It holds only pointers to literals, so the
// temporaries passed to variableButton() may end with the call; the function makes its own strings
// from them.
struct Variable {
    const char* name;
    // The placeholder as it is spelled in a template, brackets included. It is the same in both
    // languages, so it becomes the button's text directly and not through addCaption().
    const char* caption;
    const char16_t* ru;
    const char16_t* uk;
};

// Lays out the part the number pages share: a label, the template field and a group for the
// placeholders. The field is handed back through the reference, so the form's member is set by the
// call; the returned layout is the one inside the group, where variableButton() adds its rows.
// Whatever the caller adds to the page's own layout afterwards lands below the group.
QVBoxLayout* templatePage(ui::Form* form, QWidget* page, QLineEdit*& edit, const char* editName,
                          const QString& ru, const QString& uk) {
    auto* l = static_cast<QVBoxLayout*>(page->layout());
    auto* label = new QLabel(page);
    form->addCaption(label, "text", ru, uk);
    edit = new QLineEdit(page);
    edit->setObjectName(QString::fromLatin1(editName));
    label->setBuddy(edit);
    l->addWidget(label);
    l->addWidget(edit);
    auto* vars = new QGroupBox(page);
    form->addCaption(vars, "title", QStringLiteral("Переменные, используемые в шаблоне"),
                     QStringLiteral("Змінні, що використовуються в шаблоні"));
    auto* v = new QVBoxLayout(vars);
    auto* note = new QLabel(vars);
    form->addCaption(note, "text", QStringLiteral("(для добавления переменной в шаблон нажмите кнопку)"),
                     QStringLiteral("(для додавання змінної в шаблон натисніть кнопку)"));
    v->addWidget(note);
    l->addWidget(vars);
    return v;
}

// Adds a row with the placeholder's button and its explanation. The button and the label start
// without a parent and get one when the row is added, so the layout passed in must already belong
// to a widget, as the one from templatePage() does.
QPushButton* variableButton(ui::Form* form, QVBoxLayout* into, const Variable& var) {
    auto* row = new QHBoxLayout;
    auto* b = new QPushButton(QString::fromLatin1(var.caption));
    b->setObjectName(QString::fromLatin1(var.name));
    // A click must not take the focus: the template edit would lose the selection it replaces.
    b->setFocusPolicy(Qt::TabFocus);
    auto* label = new QLabel;
    form->addCaption(label, "text", QString::fromUtf16(var.ru), QString::fromUtf16(var.uk));
    row->addWidget(b);
    // The stretch factor of 1 gives the spare width to the explanation, so the button keeps its
    // natural size.
    row->addWidget(label, 1);
    into->addLayout(row);
    return b;
}

// Shared by the contract and act pages, which offer the same placeholder. The automatic number
// below is used on all three pages.
const char16_t* const kPointRu = u"- Номер филиала, Значение берется из справочника филиалов";
const char16_t* const kPointUk = u"- Номер філії, Значення береться з довідника філій";
const char16_t* const kAutoRu = u"- Автоматически генерируемое число.";
const char16_t* const kAutoUk = u"- Автоматично згенероване число.";

}  // namespace

void TSettingsForm::buildNumberingPages() {
    TabSheet1 = page(this, PageControl, "TabSheet1", QStringLiteral("Нумерация договоров"),
                     QStringLiteral("Нумерація договорів"));
    // This variable always points into the page being built. It is assigned again for acts and
    // parcels, and that must happen before their buttons are added, or they would appear on the
    // previous page.
    QVBoxLayout* vars =
        templatePage(this, TabSheet1, ed_OrderNumberTemplate, "ed_OrderNumberTemplate",
                     QStringLiteral("Шаблон номера договора. По умолчанию: [POINT_NO].[YY].[AUTOINC]"),
                     QStringLiteral("Шаблон номера договору. За замовчуванням: [POINT_NO].[YY].[AUTOINC]"));
    bt_Point = variableButton(this, vars, {"bt_Point", "[POINT_NO]", kPointRu, kPointUk});
    bt_Autoinc = variableButton(this, vars, {"bt_Autoinc", "[AUTOINC]", kAutoRu, kAutoUk});
    bt_yy = variableButton(
        this, vars,
        {"bt_yy", "[YY]", u"- Год создания договора (2 цифры)", u"- Рік створення договору (2 цифри)"});
    bt_yyyy = variableButton(
        this, vars,
        {"bt_yyyy", "[YYYY]", u"- Год создания договора (4 цифры)", u"- Рік створення договору (4 цифри)"});
    bt_mm = variableButton(
        this, vars,
        {"bt_mm", "[MM]", u"- Месяц создания договора (2 цифры)", u"- Місяць створення договору (2 цифри)"});
    bt_dd =
        variableButton(this, vars, {"bt_dd", "[DD]", u"- День месяца (2 цифры)", u"- День місяця (2 цифри)"});
    // When the automatic number starts over, as an index: 0 never, 1 with the year, 2 with the
    // month, 3 with the day. The numbers come from the order of the table below, so new choices
    // belong at its end.
    rgr_ResetContractNum = new RadioGroup(TabSheet1);
    rgr_ResetContractNum->setObjectName(QStringLiteral("rgr_ResetContractNum"));
    addCaption(rgr_ResetContractNum, "title", QStringLiteral("Начинать нумерацию с начала"),
               QStringLiteral("Починати нумерацію з початку"));
    const std::pair<const char16_t*, const char16_t*> resets[] = {{u"Не начинать", u"Не починати"},
                                                                  {u"С начала года", u"З початку року"},
                                                                  {u"С начала месяца", u"З початку місяця"},
                                                                  {u"С начала дня", u"З початку дня"}};
    for (const auto& [ru, uk] : resets)
        addCaption(rgr_ResetContractNum->addItem(), "text", QString::fromUtf16(ru), QString::fromUtf16(uk));
    TabSheet1->layout()->addWidget(rgr_ResetContractNum);
    static_cast<QVBoxLayout*>(TabSheet1->layout())->addStretch();

    ts_actNum = page(this, PageControl, "ts_actNum", QStringLiteral("Нумерация актов"),
                     QStringLiteral("Нумерація актів"));
    // Acts offer just the branch and the automatic number, the two parts of their default
    // template; the date placeholders are offered for contracts only.
    vars = templatePage(this, ts_actNum, ed_actNumTemplate, "ed_actNumTemplate",
                        QStringLiteral("Шаблон номера акта. По умолчанию: [POINT_NO]/[AUTOINC]"),
                        QStringLiteral("Шаблон номера акту. За замовчуванням: [POINT_NO]/[AUTOINC]"));
    btn_pointAct = variableButton(this, vars, {"btn_pointAct", "[POINT_NO]", kPointRu, kPointUk});
    btn_autoAct = variableButton(this, vars, {"btn_autoAct", "[AUTOINC]", kAutoRu, kAutoUk});
    static_cast<QVBoxLayout*>(ts_actNum->layout())->addStretch();

    ts_parcel = page(this, PageControl, "ts_parcel", QStringLiteral("Посылка"), QStringLiteral("Посилка"));
    vars = templatePage(this, ts_parcel, ed_parcelNumTemplate, "ed_parcelNumTemplate",
                        QStringLiteral("Шаблон номера посылки. По умолчанию: [AUTOINC]"),
                        QStringLiteral("Шаблон номера посилки. За замовчуванням: [AUTOINC]"));
    btn_autoParcel = variableButton(this, vars, {"btn_autoParcel", "[AUTOINC]", kAutoRu, kAutoUk});
    auto* numbers = new QFormLayout;
    // Created on the page itself, since the form layout has no widget yet. It is hooked into the
    // page's layout once its rows are complete.
    ce_ParcelAutoinc = wholeNumber(ts_parcel, "ce_ParcelAutoinc");
    ce_parcelPacketPieceCount = wholeNumber(ts_parcel, "ce_parcelPacketPieceCount");
    auto* autoLabel = new QLabel(ts_parcel);
    addCaption(autoLabel, "text", QStringLiteral("Значение AUTOINC"), QStringLiteral("Значення AUTOINC"));
    auto* countLabel = new QLabel(ts_parcel);
    addCaption(countLabel, "text", QStringLiteral("Количество предметов для одного пакета"),
               QStringLiteral("Кількість предметів для одного пакету"));
    // The fields' words name them as their labels read.
    autoLabel->setBuddy(ce_ParcelAutoinc);
    countLabel->setBuddy(ce_parcelPacketPieceCount);
    numbers->addRow(autoLabel, ce_ParcelAutoinc);
    numbers->addRow(countLabel, ce_parcelPacketPieceCount);
    static_cast<QVBoxLayout*>(ts_parcel->layout())->addLayout(numbers);
    static_cast<QVBoxLayout*>(ts_parcel->layout())->addStretch();
}

// Registers the messages that aren't tied to a widget, in both languages, under keys by which they
// can be told apart. The numbering has gaps (no IDS_1, IDS_3 or IDS_7), so a message goes by its
// key and not by its position in the table.
void TSettingsForm::addTexts() {
    struct Text {
        const char* key;
        const char16_t* ru;
        const char16_t* uk;
    };
    // IDS_8, IDS_9 and IDS_10 are pieces of one message: IDS_9 opens with a line break and stops
    // after a comma, and IDS_10 goes on with the sentence. Changing the wording of one means
    // reading the three together, in both languages.
    static const Text texts[] = {
        {"IDS_0", u"Связь с фискальным регистратором отключена",
         u"Зв'язок з фіскальним реєстратором відключено"},
        {"IDS_2", u"Тарифная сетка параметров в зависимости от длительности договора",
         u"Тарифна сітка параметрів в залежності від тривалості договору"},
        {"IDS_4", u"Тарифная сетка параметров в зависимости от суммы договора",
         u"Тарифна сітка параметрів в залежності від суми договору"},
        {"IDS_5", u"Параметры по умолчанию..", u"Параметри за замовчуванням..."},
        {"IDS_6", u"Тарифная сетка..", u"Тарифна сітка.."},
        {"IDS_8",
         u"Выбранный метод кассового учёта начнёт работать с завтрашнего дня т.к. на текущий день уже "
         u"сформированы ордера по другому методу кассового учёта.",
         u"Обраний метод касового обліку почне працювати з наступного дня, тому що на поточний день вже "
         u"сформовані ордери за іншим методом касового обліку."},
        {"IDS_9", u"\nЕсли вы хотите применить метод с сегодняшнего дня, ",
         u"\nЯкщо ви бажаєте примінити метод з цього дня,"},
        {"IDS_10", u"удалите все договора, операции и ордера, добавленные на текущую дату.",
         u"вилучить всі договори, операції й ордери, що додані на поточну дату"},
        {"IDS_11", u"Установить параметры фискального регистратора в значения по умолчанию?",
         u"Установити параметри фіскального реєстратору в значення за замовчуванням?"},
        {"IDS_12", u"Ломбард является плательщиком НДС?", u"Ломбард є платником ПДВ?"},
        {"IDS_13", u"Выполнено", u"Виконано"},
    };
    // The table holds plain pointers and stays for the life of the program; QString objects are
    // made only here, one key and two wordings per message.
    for (const Text& t : texts)
        addMessage(QString::fromLatin1(t.key), QString::fromUtf16(t.ru), QString::fromUtf16(t.uk));
}

}  // namespace TolvMain
