/*
 * Asks the user for a period and a branch. The constructor builds the controls, connects them,
 * loads the branches and keeps the initial date; execute() then shows the month of that date and
 * runs the dialog modally. Choosing a month refills both date fields, which can still be edited
 * before OK. btn_OKClick() is the one place that confirms, and execute() stores the dates only
 * after that.
 */
#include "f_Period.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/dialogs/Dialogs.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/LookupCombo.h"
#include "u_PeriodRows.h"
#include "u_filials.h"

namespace Common {

TFPeriod::TFPeriod(const QString& caption, core::DateTime initialDate, QWidget* owner)
    : ui::Form(QStringLiteral("FPeriod"), owner,
               Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint) {
    buildLayout();
    addTexts();
    // Has to follow addTexts(), which sets the standard title that a given caption replaces.
    if (!caption.isEmpty()) setWindowTitle(caption);
    wire();
    loadBranches();
    // A zero date stands for today; execute() relies on a real date here to pick the month.
    initialDate_ = initialDate.isZero() ? core::DateTime::today() : initialDate;
}

TFPeriod::~TFPeriod() {
    FormDestroy();
}

void TFPeriod::buildLayout() {
    const ui::FormBuilder build(*this);
    cBx_Month = build.make<QComboBox>("cBx_Month");
    deBeg = build.make<ui::DateEdit>("deBeg");
    deEnd = build.make<ui::DateEdit>("deEnd");
    combo_Filial = build.make<ui::LookupCombo>("combo_Filial");
    combo_Filial->setMaxVisibleItems(12);
    combo_Filial->setMinimumWidth(220);
    btn_OK = build.make<QPushButton>("btn_OK");
    btn_Cancel = build.make<QPushButton>("btn_Cancel");

    auto* grid = new QGridLayout;
    TolvReports::addLabelledRow(*grid, this, 0, "lbl_Month", cBx_Month);
    TolvReports::addLabelledRow(*grid, this, 1, "lbl_Beg", deBeg);
    TolvReports::addLabelledRow(*grid, this, 2, "lbl_End", deEnd);
    TolvReports::addLabelledRow(*grid, this, 3, "lbl_Filial", combo_Filial);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // A fixed single border: the dialog keeps the size of its contents.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFPeriod::addTexts() {
    addCaption(this, "windowTitle", QStringLiteral("Выбор периода"), QStringLiteral("Вибір періоду"));
    TolvReports::captionPeriodLabels(*this, "lbl_Month", "lbl_Beg", "lbl_End", "lbl_Filial");
    addCaption(btn_OK, "text", QStringLiteral("OK"), QStringLiteral("OK"));
    addCaption(btn_Cancel, "text", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    addMessage(QStringLiteral("IDS_0"), QStringLiteral("Начальная дата должна быть меньше конечной"),
               QStringLiteral("Початкова дата повинна бути меншою за кінцеву"));
    applyLanguage();
    // The month and branch items are filled after applyLanguage() has set the texts of the window.
    TolvReports::fillPeriodItems(*cBx_Month, *combo_Filial);
}

void TFPeriod::wire() {
    setDefaultButton(btn_OK);
    setCancelButton(btn_Cancel);
    connect(btn_OK, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { btn_OKClick(); }); });
    connect(btn_Cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    connect(cBx_Month, &QComboBox::currentIndexChanged, this,
            [this] { ui::runGuarded([this] { cBx_MonthChange(); }); });
}

void TFPeriod::loadBranches() {
    combo_Filial->setKeyField(QStringLiteral("id"));
    combo_Filial->setListField(QStringLiteral("FILIAL"));
    combo_Filial->setKeyValue(0);
    filials_ = std::make_unique<TolvLogic::FilialsDir>();
    combo_Filial->setListSource(filials_->getDataSet());
    filials_->open();
    // The key is set again once the directory is open, so that 0 is the choice with the rows
    // loaded.
    combo_Filial->setKeyValue(0);
}

int TFPeriod::getFilialId() const {
    const core::Variant key = combo_Filial->keyValue();
    return key.isEmpty() ? 0 : key.toInt();
}

bool TFPeriod::execute() {
    deBeg->setDate(initialDate_);
    {
        // Months count from 1 and the combo's items from 0, so March selects index 2. The signal
        // is blocked because the handler is called directly below: it then runs exactly once, even
        // when the index was already right and no signal would have come.
        const QSignalBlocker quiet(cBx_Month);
        cBx_Month->setCurrentIndex(initialDate_.date().month() - 1);
    }
    cBx_MonthChange();
    showModal();
    // Closing the dialog in another way than by an accepted OK leaves the stored dates as they
    // were.
    if (confirmed_) {
        beginDate_ = deBeg->date();
        endDate_ = deEnd->date();
    }
    return confirmed_;
}

void TFPeriod::cBx_MonthChange() {
    TolvReports::showChosenMonth(*cBx_Month, *deBeg, *deEnd, initialDate_.date());
}

void TFPeriod::btn_OKClick() {
    // Equal dates pass as a period of one day: 5 March to 5 March is accepted, 6 March to 5 March
    // is refused. After the message the dialog stays open for a correction.
    if (deBeg->date() > deEnd->date()) {
        ui::showError(message(QStringLiteral("IDS_0")));
        return;
    }
    confirmed_ = true;
    setModalResult(ui::ModalResult::Ok);
}

void TFPeriod::FormDestroy() {
    // The combo lets go of the data set before the directory that owns it is destroyed; the
    // reverse order would leave it with a dangling pointer.
    if (combo_Filial) combo_Filial->setListSource(nullptr);
    filials_.reset();
}

}  // namespace Common
