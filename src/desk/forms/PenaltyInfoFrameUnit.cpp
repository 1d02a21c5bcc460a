/*
 * Shows the number, client and debt of the current contract on a chosen date, and, for contracts
 * that need it, the dollar rate of a branch. A move to another row rewrites only the number and
 * the client; the amounts and the rate wait for refreshDebt, which also runs when the date changes
 * or a rate has been entered. refreshDebt reads the row through rows(), lets showRate pick the
 * branch and print its rate, and then fills the labels from PercCalc. showRate leaves the branch
 * in rateBranchId_, from which the rate button opens its dialog.
 */
#include "PenaltyInfoFrameUnit.h"

#include <algorithm>
#include <initializer_list>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "f_Exchange.h"
#include "kv_FbDbIni.h"
#include "kv_Translator.h"
#include "platform/core/Formats.h"
#include "platform/data/Dataset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/grid/GridView.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Translations.h"
#include "u_Exchange.h"
#include "u_PercCalc.h"
#include "u_filials.h"

namespace {

using core::DateTime;

// Stands in each amount label until a debt is calculated, and again after clearDebt.
const QString kNothing = QStringLiteral(". . .");

// Sums arrive as whole hundredths and are divided only for display: 107706 becomes 1077.06.
QString amountText(int hundredths) {
    return core::formatFixed(static_cast<double>(hundredths) / 100.0, 2);
}

// Each row is a key, the Russian text and the Ukrainian text. A line break is written as a
// backslash and the letter n, so the texts have to be read through message(), which decodes them.
// IDS_0 leaves its bracket open; showRate adds the branch number and closes it.
const kvtr::Text kTexts[] = {
    {"IDS_0", u"Курс $ (Филиал - ", u"Курс $ (Філія - "},
    {"IDS_1",
     u"Невозможно определить филиал, для которого выводить курс доллара США.\\nУбедитесь, "
     "что выбран договор либо \\nустановлен текущий филиал в меню ",
     u"Неможливо визначити філію, для якої виводити курс долара США.\\nПереконайтеся, "
     "що обрано договір або \\nвстановлено поточну філію в меню "},
    {"menuDirs", u"Справочники", u"Довідники"},
    {"menuBranch", u"Текущий филиал", u"Поточна філія"},
    // A charge paid ahead (owed below zero), named as what it is.
    {"paidAhead", u"переплата %1", u"переплата %1"},
};

// The frame's own texts; it is no dialog, so it keeps them in a table of its own.
ui::Translations& texts() {
    // Made after the tables' registry it joins, so it leaves that registry before the registry ends.
    static ui::Translations table;
    // The static initializer runs addMessages once, on the first call; the comma expression only
    // supplies a value to store.
    static const bool filled = (table.addMessages(kTexts), true);
    (void)filled;
    return table;
}

QString message(const char* key) {
    return ui::Translations::decodeEscapes(texts().message(QString::fromLatin1(key)));
}

// What is owed of a charge; below zero it is paid ahead: "переплата 700.00".
QString debtText(int hundredths) {
    // The word replaces the minus sign, so the amount is negated first: -70000 gives "переплата
    // 700.00", while 0 gives a plain 0.00.
    return hundredths < 0 ? message("paidAhead").arg(amountText(-hundredths)) : amountText(hundredths);
}

// At least its width, and never narrower than its text: a fixed minimum width would let the layout
// squeeze a long text ("переплата 1077.06 (зачтено 1077.06)") and cut its first letters off.
class AmountLabel : public QLabel {
public:
    AmountLabel(QWidget* parent, int leastWidth) : QLabel(kNothing, parent), leastWidth_(leastWidth) {}
    QSize minimumSizeHint() const override { return widened(QLabel::minimumSizeHint()); }
    QSize sizeHint() const override { return widened(QLabel::sizeHint()); }

private:
    // Only the width is raised, the height stays the label's own. With a least width of 90, a text
    // needing 60 gets 90 and a text needing 130 keeps 130.
    QSize widened(QSize size) const {
        size.setWidth(std::max(size.width(), leastWidth_));
        return size;
    }
    int leastWidth_;
};

}  // namespace

// The parent owns the label. The width goes into the size hints instead of setMinimumWidth, so a
// text longer than expected can still widen the label.
QLabel* newAmountLabel(QWidget* parent, const char* name, int minimumWidth) {
    auto* label = new AmountLabel(parent, minimumWidth);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// A null contracts source is allowed: rows() then gives null and the frame shows no contract.
TPenaltyContractInfoFrame::TPenaltyContractInfoFrame(QWidget* parent, grid::DataSource* contracts)
    : QFrame(parent), contracts_(contracts) {
    setObjectName(QStringLiteral("PenaltyContractInfoFrame"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    auto* grid = new QGridLayout(this);
    // The language is read once, when the caption is made; a later change of language does not
    // reach these labels.
    auto caption = [this](const QString& ru, const QString& uk, bool bold = false) {
        auto* l = new QLabel(this);
        l->setText(ui::Translations::language() == 2 ? uk : ru);
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        return l;
    };

    dbl_ContractNum = new QLabel(this);
    dbl_ContractNum->setObjectName(QStringLiteral("dbl_ContractNum"));
    QFont bold = dbl_ContractNum->font();
    bold.setBold(true);
    dbl_ContractNum->setFont(bold);
    dbl_Client = new QLabel(this);
    dbl_Client->setObjectName(QStringLiteral("dbl_Client"));
    QFont larger = bold;
    larger.setPointSizeF(bold.pointSizeF() * 1.25);
    dbl_Client->setFont(larger);
    grid->addWidget(caption(QStringLiteral("Договор"), QStringLiteral("Договір")), 0, 0);
    grid->addWidget(dbl_ContractNum, 0, 1);
    grid->addWidget(caption(QStringLiteral("Клиент"), QStringLiteral("Клієнт")), 1, 0);
    grid->addWidget(dbl_Client, 1, 1, 1, 3);

    Label1 = newAmountLabel(this, "Label1", 90);
    Label2 = newAmountLabel(this, "Label2", 90);
    Label3 = newAmountLabel(this, "Label3", 90);
    l_Storage = newAmountLabel(this, "l_Storage", 90);
    TotalLabel = newAmountLabel(this, "TotalLabel", 90);
    grid->addWidget(caption(QStringLiteral("Осн сумма"), QStringLiteral("Осн. сума")), 2, 0);
    grid->addWidget(Label1, 2, 1);
    grid->addWidget(caption(QStringLiteral("Проценты"), QStringLiteral("Відсотки")), 3, 0);
    grid->addWidget(Label2, 3, 1);
    grid->addWidget(caption(QStringLiteral("Пеня"), QStringLiteral("Пеня")), 4, 0);
    grid->addWidget(Label3, 4, 1);
    grid->addWidget(caption(QStringLiteral("Хранение"), QStringLiteral("Зберігання")), 5, 0);
    grid->addWidget(l_Storage, 5, 1);
    grid->addWidget(caption(QStringLiteral("Итого"), QStringLiteral("Разом"), true), 6, 0);
    grid->addWidget(TotalLabel, 6, 1);

    DebtDateEdit = new ui::DateEdit(this);
    DebtDateEdit->setObjectName(QStringLiteral("DebtDateEdit"));
    grid->addWidget(caption(QStringLiteral("Данные на дату"), QStringLiteral("Дані на дату")), 2, 2);
    grid->addWidget(DebtDateEdit, 2, 3);

    l_Exchange = new QLabel(QStringLiteral("Курс $ ()"), this);
    l_Exchange->setObjectName(QStringLiteral("l_Exchange"));
    st_Exchange = new QLabel(QStringLiteral(" 0,0000"), this);
    st_Exchange->setObjectName(QStringLiteral("st_Exchange"));
    st_Exchange->setFrameShape(QFrame::Panel);
    st_Exchange->setFrameShadow(QFrame::Sunken);
    bt_Exchange = new QPushButton(QStringLiteral("..."), this);
    bt_Exchange->setObjectName(QStringLiteral("bt_Exchange"));
    bt_Exchange->setFixedWidth(28);
    bt_Exchange->setToolTip(ui::Translations::language() == 2 ? QStringLiteral("Встановити значення курсу")
                                                              : QStringLiteral("Установить значение курса"));
    grid->addWidget(l_Exchange, 4, 2);
    auto* rate = new QHBoxLayout;
    rate->addWidget(st_Exchange);
    rate->addWidget(bt_Exchange);
    grid->addLayout(rate, 4, 3);
    grid->setColumnStretch(4, 1);
    // The frame is as wide as it needs with the rate row shown (its caption as long as a branch of four
    // digits makes it), so that the row, when it shows, cuts no caption of the frame's columns.
    const auto holdWhole = [](QLabel* l, const QString& widest) {
        // The widest text is put in for a moment so that sizeHint measures it in the label's own
        // font, then the shown text is put back. An earlier, larger minimum width is kept.
        const QString shown = l->text();
        l->setText(widest);
        // A digit to spare: digits of a proportional font differ a little.
        l->setMinimumWidth(
            std::max(l->minimumWidth(), l->sizeHint().width() + l->fontMetrics().horizontalAdvance(u'0')));
        l->setText(shown);
    };
    holdWhole(l_Exchange, message("IDS_0") + QStringLiteral("0000)"));
    st_Exchange->setMinimumWidth(st_Exchange->fontMetrics().horizontalAdvance(QStringLiteral(" 00000.0000")) +
                                 2 * st_Exchange->frameWidth());
    // A charge paid ahead reads "переплата 1000000.00": its amount label holds that whole.
    for (QLabel* l : {Label2, Label3, l_Storage, TotalLabel})
        holdWhole(l, message("paidAhead").arg(amountText(100000000)));
    // The hidden rate row keeps its place, so going from a contract with a rate to one without
    // does not shift the layout. The list's type is spelled out because labels and a button have
    // no common pointer type to deduce.
    for (QWidget* w : std::initializer_list<QWidget*>{l_Exchange, st_Exchange, bt_Exchange}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    showRateControls(false);

    connect(DebtDateEdit, &ui::DateEdit::changed, this, [this] { DebtDateEditChange(); });
    connect(bt_Exchange, &QPushButton::clicked, this,
            [this] { ui::runGuarded([this] { bt_ExchangeClick(); }); });
    // Comes last because it writes to the labels made above. The amounts keep their placeholder
    // until refreshDebt runs.
    followRow();
}

TPenaltyContractInfoFrame::~TPenaltyContractInfoFrame() = default;

// Gives the dataset only when there is a row to read: null covers no source, no dataset, a closed
// one and an empty one, so callers test just the pointer.
data::Dataset* TPenaltyContractInfoFrame::rows() const {
    data::Dataset* ds = contracts_ ? contracts_->dataSet() : nullptr;
    return ds && ds->active() && !ds->isEmpty() ? ds : nullptr;
}

void TPenaltyContractInfoFrame::followRow() {
    data::Dataset* ds = contracts_ ? contracts_->dataSet() : nullptr;
    // The source may have been given another dataset since the last call. The old connections are
    // dropped before new ones are made, and nothing is connected again for the same dataset, so
    // the handlers do not pile up.
    if (ds != followed_) {
        disconnect(rowMoved_);
        disconnect(rowsReset_);
        disconnect(rowEdited_);
        followed_ = ds;
        if (ds) {
            rowMoved_ = connect(ds, &data::Dataset::currentChanged, this, [this] { showRowTexts(); });
            rowsReset_ = connect(ds, &data::Dataset::layoutReset, this, [this] { showRowTexts(); });
            rowEdited_ = connect(ds, &data::Dataset::rowChanged, this, [this] { showRowTexts(); });
        }
    }
    showRowTexts();
}

// Without a row both texts are emptied, so the previous contract's name does not linger.
void TPenaltyContractInfoFrame::showRowTexts() {
    data::Dataset* ds = rows();
    dbl_ContractNum->setText(ds ? ds->fieldByName(QStringLiteral("CONTRACT_NUM")).asString() : QString());
    dbl_Client->setText(ds ? ds->fieldByName(QStringLiteral("CLIENT_NAME")).asString() : QString());
}

core::DateTime TPenaltyContractInfoFrame::debtDate() const {
    return DebtDateEdit->date();
}

void TPenaltyContractInfoFrame::clearDebt() {
    for (QLabel* l : {Label1, Label2, Label3, l_Storage, TotalLabel}) l->setText(kNothing);
}

void TPenaltyContractInfoFrame::refreshDebt() {
    // Setting the date further down may emit changed, which leads back here through
    // DebtDateEditChange; the flag makes that nested call return at once.
    if (refreshing_) return;
    refreshing_ = true;
    // Lowers the flag on every way out, including the early return without a contract and an
    // exception from the calculation. Otherwise one failure would block all later refreshes.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{refreshing_};

    followRow();
    // Day number 0 is taken as a date not yet set, and today is put in its place.
    if (DebtDateEdit->date().dayNumber() == 0) DebtDateEdit->setDate(DateTime::today());
    data::Dataset* ds = rows();
    // Gives null when there is no row, so the steps below need no check of their own.
    const auto value = [ds](const char* name) {
        return ds ? ds->fieldByName(QString::fromLatin1(name)).value() : core::Variant::null();
    };
    const bool calcExchange =
        udb::dbIniReadBool(QStringLiteral("DEFAULTS"), QStringLiteral("CalcExchange"), false);
    const core::Variant indexed = value("IS_USD_EXCHANGE");
    // The CalcExchange setting shows the rate for every contract, even with no row at all; without
    // it only a contract whose IS_USD_EXCHANGE is 1 shows it.
    if (calcExchange || (!indexed.isEmpty() && indexed.toInt() == 1)) {
        const core::Variant branch = value("FILIAL_ID");
        // Branch 0 tells showRate to fall back on the current branch.
        showRate(branch.isEmpty() ? 0 : branch.toInt());
    } else {
        showRateControls(false);
    }
    const core::Variant contractId = value("CONTRACT_ID");
    // Checked after the rate is handled, so the rate can be shown even when there is no contract
    // to calculate.
    if (contractId.isEmpty()) {
        clearDebt();
        return;
    }
    DateTime date = DebtDateEdit->date().datePart();
    const DateTime contractDate = value("CONTRACT_DATE").toDateTime().datePart();
    // A debt is not asked for a day before the contract began: with a contract of 10 March and 5
    // March in the edit, the debt is that of 10 March. The edit keeps the user's date, and
    // showRate uses that date, not this one.
    if (date <= contractDate) date = contractDate;
    TolvLogic::PercCalc calc(contractId.toInt(), nullptr);
    const TolvLogic::DebtSums debt = calc.getDebt(date, false, true);
    // The base sum is printed as it is; the other charges and the total go through debtText, which
    // words a sum below zero as paid ahead.
    Label1->setText(amountText(debt.base));
    l_Storage->setText(debtText(debt.storage));
    Label2->setText(debtText(debt.perc));
    Label3->setText(debtText(debt.penalty));
    TotalLabel->setText(debtText(debt.getTotal()));
}

void TPenaltyContractInfoFrame::showRate(int branchId) {
    // isHidden tells whether the label itself was hidden; isVisible would also be false while the
    // whole frame is not on screen yet.
    if (st_Exchange->isHidden()) showRateControls(true);
    if (branchId == 0) branchId = TolvLogic::FilialsDir::scGetCurentFilialId(false);
    // Neither the row nor the current branch gave an id, so there is no rate to look up: a red
    // zero is shown.
    if (branchId == 0) {
        st_Exchange->setText(u' ' + core::formatFixed(0.0, 4));
        st_Exchange->setStyleSheet(QStringLiteral("color: red"));
        return;
    }
    // Kept for bt_ExchangeClick, which opens the rate dialog for the branch whose rate is on
    // screen.
    rateBranchId_ = branchId;
    double rate = 1.0;
    const TolvLogic::TExchangeInfo exchange(branchId, DebtDateEdit->date().datePart());
    // The rate is printed whichever way the search ends. When it returns false, the blue colour
    // and the tooltip tell the user that the day has no rate of its own; the other branch has to
    // clear that tooltip again.
    if (exchange.findRate(rate, DebtDateEdit->date().datePart())) {
        st_Exchange->setStyleSheet(QStringLiteral("color: black"));
        st_Exchange->setToolTip(QString());
    } else {
        st_Exchange->setStyleSheet(QStringLiteral("color: blue"));
        st_Exchange->setToolTip(
            ui::Translations::language() == 2
                ? QStringLiteral("На цей день курс не задано, взято курс попереднього дня")
                : QStringLiteral("На данный день курс не задан, взят курс предыдущего дня"));
    }
    // The caption shows the branch's number, not its id: for number 12 it reads "Курс $ (Филиал -
    // 12)".
    l_Exchange->setText(message("IDS_0") +
                        QString::number(TolvLogic::FilialsDir::scGetFilialNumber(branchId)) + u')');
    st_Exchange->setText(u' ' + core::formatFixed(rate, 4));
}

void TPenaltyContractInfoFrame::showRateControls(bool visible) {
    st_Exchange->setVisible(visible);
    bt_Exchange->setVisible(visible);
    l_Exchange->setVisible(visible);
}

void TPenaltyContractInfoFrame::bt_ExchangeClick() {
    data::Dataset* ds = rows();
    const core::Variant branch = ds ? ds->fieldByName(QStringLiteral("FILIAL_ID")).value() : core::Variant();
    // An empty or zero branch in the row counts as none, and the current branch is used instead.
    const bool rowBranch = !branch.isEmpty() && branch.toInt() != 0;
    // Stops only when both sources fail, so the showRate call below can find a branch.
    if (!rowBranch && TolvLogic::FilialsDir::scGetCurentFilialId(false) == 0) {
        ui::showWarning(message("IDS_1") + u'"' + message("menuDirs") + QStringLiteral("\"->\"") +
                        message("menuBranch") + QStringLiteral("\". "));
        return;
    }
    // No rate has been shown for a branch yet, so showRate is called to fill rateBranchId_ before
    // the dialog needs it.
    if (rateBranchId_ == 0) showRate(rowBranch ? branch.toInt() : 0);
    if (TFExchange::scExecute(rateBranchId_, DebtDateEdit->date().datePart()) == ui::ModalResult::Ok) {
        // The cache goes before the refresh, so that the debt is not taken from results calculated
        // with the old rate. A cancelled dialog changes nothing here.
        TolvLogic::PercCalc::scClearCache(-1);
        refreshDebt();
    }
}

// The guard sits here because the date edit's signal is connected without one, unlike the
// button's.
void TPenaltyContractInfoFrame::DebtDateEditChange() {
    ui::runGuarded([this] { refreshDebt(); });
}
