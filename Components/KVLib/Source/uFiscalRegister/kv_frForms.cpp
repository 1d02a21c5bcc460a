/*
 * Connects the driver's requests for windows to the actual forms through a single object that
 * installFiscalRegisterForms registers with FiscalRegister.
 */
#include "kv_frForms.h"

#include "f_FROplata.h"
#include "f_FRSettings.h"
#include "f_FRSumSlyzh.h"
#include "f_FRZOtchet.h"
#include "kv_frCommon.h"

namespace KassRegister {

namespace {

[[noreturn]] void notInstalled(const QString& window) {
    throw core::Exception(frText(QStringLiteral("kv_fiscalRegister.FiscalRegister.dialogs.Exception"),
                                 QStringLiteral("Окна фискального регистратора не подключены: ")) +
                          window);
}

class RegisterForms : public FRDialogs {
public:
    void showSluzh(FiscalRegister& fr, int mode) override { TFRSumSlyzh::scShowSlysh(fr, mode); }
    void showZReportPeriod(FiscalRegister& fr) override { TFRZOtchet::scShow(fr); }
    void showSettings(FiscalRegister& fr) override {
        // The settings form needs an FRMariya, as does the payment form below. The cast gives null
        // for another kind of register, and notInstalled then throws, so the dereference is never
        // reached with null.
        auto* model = dynamic_cast<FRMariya*>(&fr);
        if (!model) notInstalled(QStringLiteral("showSettings"));
        TFRSettingsForm::scShow(*model);
    }
    std::optional<QString> askPassword(FiscalRegister& fr) override { return TFRSumSlyzh::askPassword(fr); }
    bool showPayment(FiscalRegister& fr, const std::vector<FRLine>& lines) override {
        auto* model = dynamic_cast<FRMariya*>(&fr);
        if (!model) notInstalled(QStringLiteral("showPayment"));
        return TFROplata::scShowOplata(*model, lines);
    }
};

}  // namespace

void installFiscalRegisterForms() {
    // Static because setDialogs receives its address, so the object must outlive this call.
    // Calling again passes the same object.
    static RegisterForms forms;
    FiscalRegister::setDialogs(&forms);
}

}  // namespace KassRegister
