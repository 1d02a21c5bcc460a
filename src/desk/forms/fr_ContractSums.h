#pragma once
// The frame of a contract's debts on a date: principal, storage fee, interest, penalty and their total,
// each with two decimals.

#include <QFrame>

#include "platform/core/DateTime.h"

class QLabel;

namespace TolvLogic {
struct DebtSums;
}
namespace ui {
class Translations;
}

class TFrContractSums : public QFrame {
    Q_OBJECT
public:
    // The captions take the owner form's translations.
    TFrContractSums(QWidget* parent, ui::Translations& texts);

    // The contract's debts at the date, computed without the debt cache.
    void loadSums(int contractId, core::DateTime date);
    void showSums(const TolvLogic::DebtSums& debt);

    QLabel* l_Base;
    QLabel* l_Storage;
    QLabel* l_Perc;
    QLabel* l_Penalty;
    QLabel* l_Total;
};
