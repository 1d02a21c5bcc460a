/*
 * Shows a contract's debts as five bold, right-aligned amounts beside their captions. loadSums
 * computes the debts for a contract and date and hands them to showSums, which can also be called
 * directly with sums already at hand.
 */
#include "fr_ContractSums.h"

#include <QGridLayout>
#include <QLabel>

#include "platform/ui/FormBuilder.h"
#include "u_DeferralApplication.h"

TFrContractSums::TFrContractSums(QWidget* parent, ui::Translations& texts) : QFrame(parent) {
    setObjectName(QStringLiteral("FrContractSums"));
    const ui::FormBuilder build(this, texts);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // Each amount starts as "0.00", so the frame reads as zero debt until sums are first shown.
    const auto amount = [&build](const char* name) {
        auto* label = build.make<QLabel>(name, QStringLiteral("0.00"));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        return label;
    };
    l_Base = amount("l_Base");
    l_Storage = amount("l_Storage");
    l_Perc = amount("l_Perc");
    l_Penalty = amount("l_Penalty");
    l_Total = amount("l_Total");
    build.rows(grid, {{l_Base, QStringLiteral("Осн сумма"), QStringLiteral("Осн. сума")},
                      {l_Storage, QStringLiteral("Хранение"), QStringLiteral("Зберігання")},
                      {l_Perc, QStringLiteral("Проценты"), QStringLiteral("Відсотки")},
                      {l_Penalty, QStringLiteral("Пеня"), QStringLiteral("Пеня")},
                      {l_Total, QStringLiteral("Итого:"), QStringLiteral("Разом:")}});
}

void TFrContractSums::loadSums(int contractId, core::DateTime date) {
    showSums(TolvLogic::DeferralApplication::scDebtAt(contractId, date));
}

void TFrContractSums::showSums(const TolvLogic::DebtSums& debt) {
    const std::vector<QString> texts = TolvLogic::DeferralApplication::scSumTexts(debt);
    // Texts and labels are matched by position: scSumTexts must return at most five, in this
    // order, with the total last. A change of order on either side puts amounts beside the wrong
    // captions.
    QLabel* labels[] = {l_Base, l_Storage, l_Perc, l_Penalty, l_Total};
    for (size_t i = 0; i < texts.size(); ++i) labels[i]->setText(texts[i]);
}
