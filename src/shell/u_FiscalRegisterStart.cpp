/*
 * Starts the fiscal register for the logged-in user and wires the register actions to one register
 * object. Each bound action runs through the caller's guard, so an exception thrown by a handler
 * reaches the guard first and not Qt's event loop. The settings action may start the register
 * itself, while the software settings action goes through the contract dialog table.
 */
#include "u_FiscalRegisterStart.h"

#include <QAction>
#include <QMenu>

#include "TClients.h"
#include "U_LoggedUser.h"
#include "kv_Translator.h"
#include "kv_fiscalRegister.h"
#include "kv_frCommon.h"
#include "platform/dialogs/Dialogs.h"
#include "u_ContractDialogs.h"

namespace TolvMain {

void showRegisterPoSettings() {
    const std::function<void()>& show = contractDialogs().showRegisterPoSettings;
    if (!show) {
        throw core::Exception(kvtr::tr("kv_fiscalRegister.FiscalRegister.dialogs.Exception",
                                       u"Окна фискального регистратора не подключены: ") +
                              QStringLiteral("TFRNalogs"));
    }
    show();
}

// The register is opened before the cashier is registered, and the menu appears only after that
// registration succeeds. A null mFR skips just the menu step.
bool startFiscalRegister(KassRegister::FRMariya& fr, QMenu* mFR, const QString& startedMessage) {
    fr.openFromSettings();
    const QString cashier = TolvLogic::TAgents::kassirIdByLogin(VuxSecur::getLogin());
    if (!fr.start(cashier)) return false;
    if (mFR) mFR->menuAction()->setVisible(true);
    ui::showInfo(startedMessage);
    return true;
}

void bindFiscalActions(const FiscalActions& a, KassRegister::FRMariya& fr, bool isMaster, ActionGuard guard,
                       std::function<bool()> start) {
    auto bind = [&guard](QAction* action, std::function<void()> handler) {
        if (!action) return;
        // Guard and handler are copied into the connection because both locals end with this
        // function. With the action as context, the connection ends when the action is destroyed.
        QObject::connect(action, &QAction::triggered, action,
                         [guard, handler = std::move(handler)] { guard(handler); });
    };
    KassRegister::FRMariya* reg = &fr;
    bind(a.a_printNullCheck, [reg] { reg->printNullCheck(); });
    bind(a.a_printXOtchet, [reg] { reg->printXReport(); });
    bind(a.a_printZOtchet, [reg] { reg->printZReport(); });
    bind(a.a_printZOtchetZaPeriod, [reg] { reg->showZReportPeriod(); });
    bind(a.a_SlyzhIz, [reg] { reg->showSluzhIzyatie(); });
    bind(a.a_SlyzhVnes, [reg] { reg->showSluzhVnesenie(); });
    bind(a.a_printVozvrCheck, [reg] { reg->showReturnCheck(); });
    bind(a.a_registerSettings, [reg, start] {
        if (!reg->isConnected() && start) start();
        // The connection decides here, not the answer of start, so it is tested a second time.
        if (!reg->isConnected()) throw KassRegister::FRNoSignal(KassRegister::noSignalText(), reg);
        reg->showSettings();
    });
    // Looked up at each trigger: the window may be installed after the menu is bound.
    bind(a.a_registerPoSettings, [] { showRegisterPoSettings(); });
    for (QAction* managerOnly : {a.a_registerSettings, a.a_registerPoSettings})
        if (managerOnly) managerOnly->setVisible(isMaster);
}

}  // namespace TolvMain
