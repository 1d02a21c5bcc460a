#pragma once
// The register's payment dialog as the desk's tests answer it: closes the receipt, or refuses it.

#include "tests/KVLib/uFiscalRegister/RegisterFixture.h"

namespace desktest {

struct PaymentForms : frtest::ScriptedForms {
    bool refuse = false;
    bool showPayment(KassRegister::FiscalRegister& fr,
                     const std::vector<KassRegister::FRLine>& lines) override {
        if (refuse) {
            ++payments;
            return false;
        }
        return frtest::ScriptedForms::showPayment(fr, lines);
    }
};

}  // namespace desktest
