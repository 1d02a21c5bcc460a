/*
 * Shows four figures for a contract indexed to the dollar: the days of credit use, the rate at
 * issue, the rate in force and the daily percentage. The constructor takes or loads the contract
 * and builds the labels, but leaves the values empty. They are computed by refresh(), which runs
 * when the window is shown. setDate() only stores the day, so a visible window needs a refresh()
 * call after it.
 */
#include "f_ExchangeInfo.h"

#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include "PenaltyContracts.h"
#include "kv_Money100.h"
#include "platform/core/Formats.h"
#include "u_Exchange.h"
#include "u_PercCalc.h"
#include "u_filials.h"

using TolvLogic::TPenaltyContractInfo;

// The window owns the contract in either case. contractId is used only when the pointer is null.
TFExchangeInfo::TFExchangeInfo(QWidget* owner, std::unique_ptr<TPenaltyContractInfo> contract,
                               core::DateTime date, int contractId)
    : ui::Form(QStringLiteral("FExchangeInfo"), owner,
               Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      contract_(std::move(contract)),
      date_(date) {
    if (!contract_) contract_ = std::make_unique<TPenaltyContractInfo>(contractId, nullptr);
    addCaption(this, "windowTitle", QStringLiteral("Проценты с учетом курса доллара"),
               QStringLiteral("Відсотки з урахуванням курсу долара"));

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    int row = 0;
    // Adds one caption and value row and moves row on by reference. The value label goes into the
    // member passed as the last argument, and the caption is returned for its own member.
    auto line = [this, grid, &row](const char* name, const char* valueName, const QString& ru,
                                   const QString& uk, QLabel*& value) {
        auto* caption = new QLabel(this);
        caption->setObjectName(QString::fromLatin1(name));
        addCaption(caption, "text", ru, uk);
        value = new QLabel(this);
        value->setObjectName(QString::fromLatin1(valueName));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
        return caption;
    };
    l_CreditDays =
        line("l_CreditDays", "l_CreditDaysVal", QStringLiteral("Фактический срок пользования кредитом, дн"),
             QStringLiteral("Фактичний строк користування кредитом, дн"), l_CreditDaysVal);
    l_FirstExchange =
        line("l_FirstExchange", "l_FirstExchangeVal", QStringLiteral("Курс на момент оформления кредита"),
             QStringLiteral("Курс на момент укладання договору"), l_FirstExchangeVal);
    l_CurExchange = line("l_CurExchange", "l_CurExchangeVal", QStringLiteral("Текущий курс"),
                         QStringLiteral("Поточний курс"), l_CurExchangeVal);
    l_PercExchange =
        line("l_PercExchange", "l_PercExchangeVal", QStringLiteral("Суточный процент с учетом курса, %"),
             QStringLiteral("Добовий відсоток з урахуванням курсу, %"), l_PercExchangeVal);

    spbt_Fix = new QToolButton(this);
    spbt_Fix->setObjectName(QStringLiteral("spbt_Fix"));
    spbt_Fix->setCheckable(true);
    spbt_Fix->setAutoRaise(true);
    spbt_Fix->setIcon(style()->standardIcon(QStyle::SP_TitleBarShadeButton));
    addCaption(spbt_Fix, "toolTip", QStringLiteral("Закрепить положение формы"),
               QStringLiteral("Зафіксувати розташування форми"));
    grid->addWidget(spbt_Fix, 0, 2, Qt::AlignTop | Qt::AlignRight);
    // The clicked signal is used because setChecked() in setFixed() does not emit it, so setting
    // the state from code does not come back here.
    connect(spbt_Fix, &QToolButton::clicked, this, [this] { spbt_FixClick(); });
    // Must follow the creation of the button, which setFixed() checks or clears.
    setFixed(false);

    applyLanguage();
}

// Defined where TPenaltyContractInfo is complete, as the unique_ptr needs it to delete the
// contract.
TFExchangeInfo::~TFExchangeInfo() = default;

void TFExchangeInfo::setDate(core::DateTime date) {
    date_ = date;
}

void TFExchangeInfo::refresh() {
    const TPenaltyContractInfo& c = *contract_;
    const core::DateTime d = date_.datePart();

    // The days of the current period as the debt calculation charges them: the contract's own day is
    // charged, while a payment's day belongs to the period the payment closes.
    const core::DateTime lastPayment = c.findOpDate(d, false, true);
    // Without a payment the count starts a day before the contract, so a contract of 1 March gives
    // 10 days on 10 March. After a payment on 5 March it gives 5.
    const int start =
        lastPayment.isZero()
            ? c.getContractValue(TPenaltyContractInfo::cCONTRACT_DATE).toDateTime().dayNumber() - 1
            : lastPayment.dayNumber();
    l_CreditDaysVal->setText(QString::number(d.dayNumber() - start));

    // The stored price is in ten-thousandths, so 274500 shows as 27.4500. An empty price shows as
    // zero.
    const core::Variant price = c.getDepositValue(TPenaltyContractInfo::dDOLLAR_PRICE);
    l_FirstExchangeVal->setText(
        core::formatFixed(Money100::fromTenThousandths(price.isEmpty() ? 0 : price.toInt64()), 4));

    // The rate of the first payment on or after the day, as the indexation takes it.
    const core::DateTime payment = c.findOpDate(d, true, true);
    const core::DateTime rateDay = payment.isZero() ? d : payment.datePart();
    // The rates the debt calculation reads for the contract: a contract of no branch reads the current
    // branch's.
    const core::Variant branch = c.getContractValue(TPenaltyContractInfo::cFILIAL_ID);
    // A missing branch is passed on as 0, and scRateFilialId() turns it into the branch whose
    // rates are read.
    const TolvLogic::TExchangeInfo exchange(
        TolvLogic::FilialsDir::scRateFilialId(branch.isEmpty() ? 0 : branch.toInt()), rateDay);
    double rate = 1.0;
    // The result of findRate() sets the colour: black when it is true, blue when it is false.
    const bool own = exchange.findRate(rate, rateDay);
    l_CurExchangeVal->setText(core::formatFixed(rate, 4));
    QPalette p = l_CurExchangeVal->palette();
    p.setColor(QPalette::WindowText, own ? QColor(Qt::black) : QColor(Qt::blue));
    l_CurExchangeVal->setPalette(p);

    // The percentage is taken for the operation's day d, not for rateDay, and is shown with two
    // decimals.
    l_PercExchangeVal->setText(
        core::formatFixed(static_cast<double>(TolvLogic::PercCalc::scGetDayRate(c, d)), 2));
}

void TFExchangeInfo::setFixed(bool fixed) {
    fixed_ = fixed;
    spbt_Fix->setChecked(!fixed);
}

// A checkable button has already flipped when clicked arrives. From the starting state, pressed
// and not fixed, a click releases it, so isChecked() is false and the window becomes fixed.
void TFExchangeInfo::spbt_FixClick() {
    setFixed(!spbt_Fix->isChecked());
}

void TFExchangeInfo::formShow() {
    refresh();
}
