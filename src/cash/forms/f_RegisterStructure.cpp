/*
 * Shows one register with its orders in a modal window, where the register can be renumbered and
 * its orders edited or printed. scShowRegister() passes the id before showing the form, because
 * formShow() loads the register by it and fills the header and grid. Successful changes set
 * modified_, which scShowRegister() returns so that the calling window knows whether to read its
 * own data again. Printing uses the CashPrinting object installed on TFCashBook, so this window
 * has no hook of its own.
 */
#include "f_RegisterStructure.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "RegisterStructure.h"
#include "WarrantEdit.h"
#include "Warrantcalculation.h"
#include "f_CashBook.h"
#include "kv_DbGridUtl.h"
#include "kv_ModalMinimize.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/core/Exception.h"
#include "platform/core/Formats.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/FormBuilder.h"
#include "u_SaveStep.h"

using core::Variant;

namespace {

// The same keys can stand for other texts than in the cash book window: here IDS_6 opens an error
// message, there it is a button's caption. IDS_6 ends in a line break because fillEventParams()
// appends IDS_7 and the template name to it.
const kvtr::Text kTexts[] = {
    {"IDS_0", u"Приходный", u"Прибутковий"},
    {"IDS_1", u"Расходный", u"Видатковий"},
    {"IDS_6", u"Невозможно инициализировать параметры события-отчета\n",
     u"Неможливо ініціювати параметри події-звіту\n"},
    {"IDS_7", u"Неизвестный вид события-отчета для переданного шаблона отчета: ",
     u"Невідомий вид події-звіту для переданого шаблону звіту:"},
    {"NoCashPrinting", u"Печать кассовых документов не подключена", u"Друк касових документів не підключено"},
    {"RegisterGone", u"Ведомость удалена на другом рабочем месте: номер не изменён.",
     u"Відомість вилучено на іншому робочому місці: номер не змінено."},
    {"NumberBelowZero", u"Номер ведомости не может быть меньше нуля: номер не изменён.",
     u"Номер відомості не може бути меншим за нуль: номер не змінено."},
};

}  // namespace

// No data is read here, since the register's id is set only after construction; loading waits for
// formShow().
TFRegisterStructure::TFRegisterStructure(QWidget* owner)
    : ui::Form(QStringLiteral("FRegisterStructure"), owner,
               Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint) {
    buildLayout();
    applyTexts();
    wire();
    setPlacementStorage(utl::SettingsFile::userIniFileName(), QStringLiteral("TFRegisterStructure"));
}

TFRegisterStructure::~TFRegisterStructure() = default;

// ---- layout ---------------------------------------------------------------------------------------

void TFRegisterStructure::buildLayout() {
    const ui::FormBuilder build(*this);
    setMinimumSize(650, 350);
    resize(650, 350);
    build.caption(this, "windowTitle", QStringLiteral("Состав ведомости"), QStringLiteral("Склад відомості"));

    gridEh_Warrantes = build.make<ui::DbGrid>("gridEh_Warrantes", grid::GridKind::Eh);
    gridEh_Warrantes->setReadOnly(true);
    gridEh_Warrantes->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridEh_Warrantes->verticalHeader()->hide();

    bt_Edit = build.button("bt_Edit", QStringLiteral("Редактировать"), QStringLiteral("Редагувати"));
    btn_Warrs = build.button("btn_Warrs", QStringLiteral("Печать"), QStringLiteral("Друк"));
    bt_Close = build.button("bt_Close", QStringLiteral("Закрыть"), QStringLiteral("Закрити"));
    setCancelButton(bt_Close);

    auto* all = new QVBoxLayout(this);
    all->addWidget(buildHeader(build));
    // The grid alone has a stretch factor, so it takes the height gained when the window is
    // enlarged.
    all->addWidget(gridEh_Warrantes, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bt_Edit);
    buttons->addWidget(btn_Warrs);
    buttons->addStretch();
    buttons->addWidget(bt_Close);
    all->addLayout(buttons);

    pMenu_Docs = build.make<QMenu>("pMenu_Docs");
}

// Number with its button, type, the two totals, and the description beside them.
QGroupBox* TFRegisterStructure::buildHeader(const ui::FormBuilder& build) {
    grBx_Top = build.groupBox("grBx_Top", QStringLiteral("Ведомость"), QStringLiteral("Відомість"));
    const ui::FormBuilder in = build.in(grBx_Top);
    l_RegisterNum = in.label(QStringLiteral("Номер"), QStringLiteral("Номер"), "l_RegisterNum");
    e_RegisterNum = in.make<QLineEdit>("e_RegisterNum");
    bt_ChangeRegisterNum =
        in.button("bt_ChangeRegisterNum", QStringLiteral("Изменить"), QStringLiteral("Змінити"));
    l_RegisterType = in.label(QStringLiteral("Тип"), QStringLiteral("Тип"), "l_RegisterType");
    le_RegisterType = in.make<QLineEdit>("le_RegisterType");
    l_RegisterIn = in.label(QStringLiteral("Приход"), QStringLiteral("Прибуток"), "l_RegisterIn");
    le_RegisterIn = in.make<QLineEdit>("le_RegisterIn");
    l_RegisterOut = in.label(QStringLiteral("Расход"), QStringLiteral("Видаток"), "l_RegisterOut");
    le_RegisterOut = in.make<QLineEdit>("le_RegisterOut");
    l_RegisterSubjType = in.label(QStringLiteral("Описание"), QStringLiteral("Опис"), "l_RegisterSubjType");
    m_RegisterSubjType = in.make<QPlainTextEdit>("m_RegisterSubjType");
    // The number is left out of this list on purpose: it is the one field the user may type in,
    // and showHeader() decides whether it is enabled.
    for (QLineEdit* e : {le_RegisterType, le_RegisterIn, le_RegisterOut}) e->setReadOnly(true);
    m_RegisterSubjType->setReadOnly(true);
    m_RegisterSubjType->setFixedHeight(48);
    for (QLineEdit* e : {e_RegisterNum, le_RegisterType, le_RegisterIn, le_RegisterOut})
        e->setMinimumWidth(90);

    auto* grid = new QGridLayout(grBx_Top);
    // Labels stand in row 0 over their fields in row 1, with the change button beside the number.
    // The description takes rows 2 and 3 across all five columns.
    grid->addWidget(l_RegisterNum, 0, 0);
    grid->addWidget(e_RegisterNum, 1, 0);
    grid->addWidget(bt_ChangeRegisterNum, 1, 1);
    grid->addWidget(l_RegisterType, 0, 2);
    grid->addWidget(le_RegisterType, 1, 2);
    grid->addWidget(l_RegisterIn, 0, 3);
    grid->addWidget(le_RegisterIn, 1, 3);
    grid->addWidget(l_RegisterOut, 0, 4);
    grid->addWidget(le_RegisterOut, 1, 4);
    grid->addWidget(l_RegisterSubjType, 2, 0, 1, 5);
    grid->addWidget(m_RegisterSubjType, 3, 0, 1, 5);
    return grBx_Top;
}

void TFRegisterStructure::applyTexts() {
    addMessages(kTexts);
    applyLanguage();
}

void TFRegisterStructure::wire() {
    // Wraps a handler so that it runs inside ui::runGuarded, because Qt does not support
    // exceptions leaving a slot. The returned lambda copies the method pointer, so it stays valid
    // after wire() ends.
    auto guarded = [this](void (TFRegisterStructure::*handler)()) {
        return [this, handler] { ui::runGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(bt_Edit, &QPushButton::clicked, this, guarded(&TFRegisterStructure::bt_EditClick));
    connect(gridEh_Warrantes, &QAbstractItemView::doubleClicked, this,
            guarded(&TFRegisterStructure::bt_EditClick));
    connect(bt_ChangeRegisterNum, &QPushButton::clicked, this,
            guarded(&TFRegisterStructure::bt_ChangeRegisterNumClick));
    connect(btn_Warrs, &QPushButton::clicked, this, guarded(&TFRegisterStructure::btn_WarrsClick));
    connect(bt_Close, &QPushButton::clicked, this, guarded(&TFRegisterStructure::bt_CloseClick));
}

// ---- showing --------------------------------------------------------------------------------------

bool TFRegisterStructure::scShowRegister(int registerId) {
    // The form is a local object, so the flag has to be read before the function returns and the
    // form is destroyed.
    TFRegisterStructure form;
    form.setRegisterId(registerId);
    form.showModal();
    return form.modified();
}

// Also called by bt_EditClick() after an order was changed, so whatever is added here has to bear
// being run more than once. The grid's layout is restored after the reload, because binding sets
// up the columns it applies to.
void TFRegisterStructure::formShow() {
    reloadRegister();
    utl::DbGridUtl::restoreFormGridsLayout(this, QString(), utl::SettingsFile::userIniFileName());
    utl::hookModalFormMinimize(this);
}

void TFRegisterStructure::formClose() {
    utl::DbGridUtl::saveFormGridsLayout(this, QString(), utl::SettingsFile::userIniFileName());
}

// The grid is detached before the old structure goes, so it never refers to a deleted dataset. The
// old object is released before the new one is built; if building fails, structure_ stays empty
// and atEnd() answers true.
void TFRegisterStructure::reloadRegister() {
    gridEh_Warrantes->setDataSource(nullptr);
    structure_.reset();
    structure_ = std::make_unique<TolvLogic::RegisterStructure>(registerId_);
    source_.setDataSet(structure_->getDataSet());
    gridEh_Warrantes->setDataSource(&source_);
    structure_->bindGridEh(gridEh_Warrantes);
    showHeader();
}

void TFRegisterStructure::showHeader() {
    const TolvLogic::RegisterStructure& s = *structure_;
    e_RegisterNum->setText(s.getNumber());
    const QString total = core::floatToStr(s.getSum());
    // Type 1 is a receipt and any other value is treated as an expense. A sum of 150 therefore
    // shows as 150 and 0 for type 1, and as 0 and 150 otherwise.
    const bool receipt = s.getType() == 1;
    le_RegisterType->setText(message(receipt ? QStringLiteral("IDS_0") : QStringLiteral("IDS_1")));
    le_RegisterIn->setText(receipt ? total : QStringLiteral("0"));
    le_RegisterOut->setText(receipt ? QStringLiteral("0") : total);
    m_RegisterSubjType->setPlainText(s.getDescription());
    // The number of an imported register is locked, both the field and its button, while its
    // orders can still be opened from the grid.
    const bool editable = !s.isImported();
    e_RegisterNum->setEnabled(editable);
    bt_ChangeRegisterNum->setEnabled(editable);
}

// A missing structure, a missing or closed dataset and an empty register all count as the end, so
// one test covers every case without a current order.
bool TFRegisterStructure::atEnd() const {
    if (!structure_) return true;
    data::Dataset* ds = structure_->getDataSet();
    return !ds || !ds->active() || ds->eof();
}

// Reads the row without any check, so a structure must be loaded and the dataset must stand on an
// order.
int TFRegisterStructure::currentOrderId() const {
    return structure_->getDataSet()->fieldByName(QStringLiteral("W_ID")).asInteger();
}

// ---- actions --------------------------------------------------------------------------------------

void TFRegisterStructure::bt_EditClick() {
    if (atEnd()) return;
    const int id = currentOrderId();
    // Only an answer of 1 counts as a change; any other leaves the list and modified_ alone.
    if (TFWarrantEdit::scEditWarrant(id) == 1) {
        formShow();
        modified_ = true;
    }
    // After a reload the dataset is a new one, so the order is found again by the id taken before
    // the dialog opened.
    structure_->getDataSet()->locate(QStringLiteral("W_ID"), id);
}

void TFRegisterStructure::bt_ChangeRegisterNumClick() {
    const QString text = e_RegisterNum->text().trimmed();
    if (text.isEmpty()) return;
    bool isNumber = false;
    // Besides letters, toInt() also refuses a number too large for an int, such as 3000000000, and
    // the loaded number returns in that case too. Surrounding blanks were trimmed above, so " 12 "
    // is read as 12.
    const int number = text.toInt(&isNumber);
    // Letters are refused without a word: the loaded number comes back.
    if (!isNumber) {
        e_RegisterNum->setText(structure_->getNumber());
        return;
    }
    // A register is numbered from nought; -1 is the day marker's, which no window shows.
    if (number < 0) {
        e_RegisterNum->setText(structure_->getNumber());
        ui::showWarning(message(QStringLiteral("NumberBelowZero")));
        return;
    }
    // The user must not believe the number changed: the loaded one comes back, and why it failed, in
    // the program's words (a day held elsewhere, a refusal of the server).
    try {
        // A false answer means the register no longer exists, which is reported differently from
        // the exceptions below. Zero is a valid number and gets this far.
        if (!structure_->changeNumber(number)) {
            e_RegisterNum->setText(structure_->getNumber());
            ui::showWarning(message(QStringLiteral("RegisterGone")));
            return;
        }
    } catch (const TolvLogic::ContractBusy& e) {
        // This handler stands before the general one because C++ takes the first that matches;
        // here the exception's own message is shown as a warning. Both handlers end the matter in
        // this method, so the slot's guard does not see the error.
        e_RegisterNum->setText(structure_->getNumber());
        ui::showWarning(e.message());
        return;
    } catch (const std::exception& e) {
        e_RegisterNum->setText(structure_->getNumber());
        ui::handleException(e);
        return;
    }
    // Reached only when the number was really changed, since each refusal above returns first.
    modified_ = true;
}

void TFRegisterStructure::bt_CloseClick() {
    // The result is Cancel even after changes were made. That loses nothing, because
    // scShowRegister() goes by modified() and not by the modal result.
    setModalResult(ui::ModalResult::Cancel);
}

void TFRegisterStructure::btn_WarrsClick() {
    if (!structure_) return;
    // Orders of a register print one by one only under the detailed method.
    if (TolvLogic::WarrantCalculationManager::getCalculationMethod(structure_->getDate(), -1) != 2) return;
    CashPrinting* printing = TFCashBook::cashPrinting();
    if (!printing) throw core::Exception(message(QStringLiteral("NoCashPrinting")));
    // The register's type decides the code for all its orders, so one code is enough and the menu
    // lists only the templates that belong to it.
    const QString code =
        structure_->getType() == 1 ? QStringLiteral("CB_WRECEIPT") : QStringLiteral("CB_WEXPENSE");
    // The order is not captured here: fillEventParams() reads the current row when the callback
    // runs.
    printing->showMenu(
        {code}, [this](const QString& eventCode, const QString& name) { fillEventParams(eventCode, name); },
        pMenu_Docs, btn_Warrs);
}

void TFRegisterStructure::fillEventParams(const QString& eventCode, const QString& templateName) {
    // Accepts just the two codes that btn_WarrsClick() can offer. Any other raises an error with
    // the template's name, before the printing object is touched.
    if (eventCode != QLatin1String("CB_WRECEIPT") && eventCode != QLatin1String("CB_WEXPENSE"))
        throw core::Exception(message(QStringLiteral("IDS_6")) + message(QStringLiteral("IDS_7")) +
                              templateName);
    CashPrinting* printing = TFCashBook::cashPrinting();
    if (!printing) throw core::Exception(message(QStringLiteral("NoCashPrinting")));
    // The order's id comes first, followed by three fixed values. Their number and order have to
    // match what the printing layer takes for these two events.
    printing->fillParams(
        {eventCode, {Variant(currentOrderId()), Variant(-1), Variant(-1), Variant(QStringLiteral("0"))}});
}
