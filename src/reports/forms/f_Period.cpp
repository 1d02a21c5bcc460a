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
#include "u_filials.h"

namespace Common {

namespace {

const char16_t* const kMonthsRu[] = {u"Январь", u"Февраль", u"Март",     u"Апрель",  u"Май",    u"Июнь",
                                     u"Июль",   u"Август",  u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
const char16_t* const kMonthsUk[] = {u"Січень", u"Лютий",   u"Березень", u"Квітень", u"Травень",  u"Червень",
                                     u"Липень", u"Серпень", u"Вересень", u"Жовтень", u"Листопад", u"Грудень"};

}  // namespace

TFPeriod::TFPeriod(const QString& caption, core::DateTime initialDate, QWidget* owner)
    : ui::Form(QStringLiteral("FPeriod"), owner,
               Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint) {
    buildLayout();
    addTexts();
    if (!caption.isEmpty()) setWindowTitle(caption);
    wire();
    loadBranches();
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
    const auto row = [&](int at, const char* name, QWidget* control) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setBuddy(control);
        grid->addWidget(label, at, 0);
        grid->addWidget(control, at, 1);
    };
    row(0, "lbl_Month", cBx_Month);
    row(1, "lbl_Beg", deBeg);
    row(2, "lbl_End", deEnd);
    row(3, "lbl_Filial", combo_Filial);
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
    const auto caption = [this](const char* name, const QString& ru, const QString& uk) {
        addCaption(findChild<QLabel*>(QString::fromLatin1(name)), "text", ru, uk);
    };
    caption("lbl_Month", QStringLiteral("Месяц"), QStringLiteral("Місяць"));
    caption("lbl_Beg", QStringLiteral("Начальная дата"), QStringLiteral("Початкова дата"));
    caption("lbl_End", QStringLiteral("Конечная дата"), QStringLiteral("Кінцева дата"));
    caption("lbl_Filial", QStringLiteral("Филиал"), QStringLiteral("Філія"));
    addCaption(btn_OK, "text", QStringLiteral("OK"), QStringLiteral("OK"));
    addCaption(btn_Cancel, "text", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    addMessage(QStringLiteral("IDS_0"), QStringLiteral("Начальная дата должна быть меньше конечной"),
               QStringLiteral("Початкова дата повинна бути меншою за кінцеву"));
    applyLanguage();
    // The month names and the special branch row are items, not captions: they follow the language the
    // dialog is made in.
    const bool ukrainian = language() == ui::kLanguageUkrainian;
    for (int m = 0; m < 12; ++m)
        cBx_Month->addItem(QString::fromUtf16(ukrainian ? kMonthsUk[m] : kMonthsRu[m]));
    combo_Filial->setSpecialRow(ukrainian ? QStringLiteral("<всі філії>") : QStringLiteral("<все филиалы>"),
                                0);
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
    combo_Filial->setKeyValue(0);
}

int TFPeriod::getFilialId() const {
    const core::Variant key = combo_Filial->keyValue();
    return key.isEmpty() ? 0 : key.toInt();
}

bool TFPeriod::execute() {
    deBeg->setDate(initialDate_);
    {
        const QSignalBlocker quiet(cBx_Month);
        cBx_Month->setCurrentIndex(initialDate_.date().month() - 1);
    }
    cBx_MonthChange();
    showModal();
    if (confirmed_) {
        beginDate_ = deBeg->date();
        endDate_ = deEnd->date();
    }
    return confirmed_;
}

void TFPeriod::cBx_MonthChange() {
    const int month = cBx_Month->currentIndex() + 1;
    if (month < 1) return;
    // The year is the one the begin date shows now, so a typed year carries over to the chosen month.
    const QDate shown = deBeg->date().isZero() ? initialDate_.date() : deBeg->date().date();
    const QDate first(shown.year(), month, 1);
    deBeg->setDate(core::DateTime::fromDate(first));
    deEnd->setDate(core::DateTime::fromDate(first.addMonths(1).addDays(-1)));
}

void TFPeriod::btn_OKClick() {
    if (deBeg->date() > deEnd->date()) {
        ui::showError(message(QStringLiteral("IDS_0")));
        return;
    }
    confirmed_ = true;
    setModalResult(ui::ModalResult::Ok);
}

void TFPeriod::FormDestroy() {
    if (combo_Filial) combo_Filial->setListSource(nullptr);
    filials_.reset();
}

}  // namespace Common
