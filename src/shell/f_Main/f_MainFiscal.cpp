// The main window's fiscal register: its start, the actions of the menu "Регистратор", and the
// application's exception handler, which turns the register's no-signal failure into switching the
// register off (a manager) or ending the program (anybody else), and shows the program's own words for
// what the database server refuses a cashier, for a value a field refuses and for a connection gone.

#include <QAction>
#include <QDebug>
#include <QMenu>

#include "U_LoggedUser.h"
#include "WarrantShares.h"
#include "f_Main.h"
#include "kv_MainDb.h"
#include "kv_fiscalRegister.h"
#include "kv_settingsFile.h"
#include "platform/core/Exception.h"
#include "platform/data/Field.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "platform/ui/Form.h"
#include "platform/ui/Words.h"
#include "u_FiscalRegisterStart.h"
#include "u_NumberColumns.h"
#include "u_ServerRefusal.h"

namespace TolvMain {

namespace {

KassRegister::FRMariya* driver(const std::unique_ptr<KassRegister::FiscalRegister>& fr) {
    return dynamic_cast<KassRegister::FRMariya*>(fr.get());
}

}  // namespace

void TFMain::guarded(const std::function<void()>& step) {
    ui::runGuarded(step);
}

bool TFMain::startFiscalRegister() {
    step(QStringLiteral("startFiscalRegister"));
    KassRegister::FRMariya* fr = driver(fiscalRegister);
    if (!fr) return false;
    const bool started = TolvMain::startFiscalRegister(*fr, mFR, message(QStringLiteral("IDS_61")));
    updateCaption();
    return started;
}

void TFMain::bindFiscalMenu() {
    KassRegister::FRMariya* fr = driver(fiscalRegister);
    if (!fr) return;
    FiscalActions a;
    a.mFR = mFR;
    a.a_SlyzhIz = action(QStringLiteral("a_SlyzhIz"));
    a.a_SlyzhVnes = action(QStringLiteral("a_SlyzhVnes"));
    a.a_printNullCheck = action(QStringLiteral("a_printNullCheck"));
    a.a_printXOtchet = action(QStringLiteral("a_printXOtchet"));
    a.a_printZOtchet = action(QStringLiteral("a_printZOtchet"));
    a.a_printZOtchetZaPeriod = action(QStringLiteral("a_printZOtchetZaPeriod"));
    a.a_registerSettings = action(QStringLiteral("a_registerSettings"));
    a.a_registerPoSettings = action(QStringLiteral("a_registerPoSettings"));
    a.a_printVozvrCheck = action(QStringLiteral("a_printVozvrCheck"));
    bindFiscalActions(a, *fr, VuxSecur::isMaster(), &TFMain::guarded,
                      [this] { return startFiscalRegister(); });
}

void TFMain::ApplicationEvents1Exception(const std::exception& e) {
    if (const auto* noSignal = dynamic_cast<const KassRegister::FRNoSignal*>(&e)) {
        onRegisterNoSignal(noSignal->getRegister(), *noSignal);
        return;
    }
    if (tellConnectionGone(e, Undone::Saved)) return;
    if (const QString refused = refusalText(e); !refused.isEmpty()) {
        ui::showError(refused);
        return;
    }
    // A value a field refused, where no grid or form named it first: in the interface language.
    if (const auto* field = dynamic_cast<const data::ConversionError*>(&e)) {
        ui::showError(ui::conversionMessage(*field));
        return;
    }
    ui::showException(e);
}

bool TFMain::tellConnectionGone(const std::exception& e, Undone undone) {
    if (!connectionGone(e)) return false;
    // Never the engine's words to the user: they go to the log. A commit on release has written its own
    // line there already.
    const bool released = dynamic_cast<const fb::ReleaseFailure*>(&e) != nullptr;
    if (!released)
        qWarning().noquote() << "The connection to the database was gone:" << QString::fromUtf8(e.what());
    // Ending, the program loses nothing the gone connection has not lost already: it ends without a box.
    // A transaction's commit as it is let go after the action that met the end was told adds nothing.
    if (ending_ || (connectionEndTold_ && released)) return true;
    const fb::Database* db = getZarvelDb();
    // A save whose commit the end met since the last words: the action that met the end may have saved.
    const size_t doubts = db->commitsInDoubt().size();
    const bool newDoubt = doubts > doubtsTold_;
    // The action that told it, or one it runs in (a window opened by it told it, and what follows that
    // window's Cancel or close in it meets the end again), tells nothing more; another action tells anew.
    const std::vector<unsigned long long> running = ui::runningActions();
    const unsigned long long current = running.empty() ? 0 : running.back();
    if (connectionEndTold_ && !newDoubt && toldInActions_.contains(current)) return true;
    connectionEndTold_ = true;
    toldInActions_.insert(current);
    toldInActions_.insert(running.begin(), running.end());
    doubtsTold_ = doubts;
    if (newDoubt) undone = Undone::InDoubt;
    const auto* engine = dynamic_cast<const fb::Error*>(&e);
    // A server that could not be reached is no connection that ended.
    ui::showError(connectionEndedText(db->databaseName(), undone, engine && engine->unreachable()));
    return true;
}

bool TFMain::wordedWhole(const std::exception& e) const {
    return connectionGone(e) || !refusalText(e).isEmpty();
}

bool TFMain::connectionGone(const std::exception& e) const {
    const auto* engine = dynamic_cast<const fb::Error*>(&e);
    if (!engine) return false;
    if (engine->shutDown()) return true;
    const fb::Database* db = getZarvelDb();
    return db ? db->endedBy(*engine) : engine->connectionEnded();
}

namespace {

// The key of the words for a column of an order the server names: a share or link its own
// (OrderShare.<column>), the register and the texts theirs; a day's order's subject is its template's words
// with the day's contract numbers, not a payer.
QString orderColumnKey(int kind, const QString& column) {
    static const std::pair<const char*, const char*> kKeys[] = {{"ID_REGISTER", "IDS_137"},
                                                                {"FOUNDATION", "IDS_138"},
                                                                {"ADDITION", "IDS_139"},
                                                                {"IDENTIFICATION_DATA", "IDS_140"}};
    if (kind == static_cast<int>(TolvLogic::OrderKind::DayCategory) &&
        column == QLatin1String("OPERATION_SUBJECT"))
        return QStringLiteral("IDS_141");
    for (const auto& [name, key] : kKeys)
        if (column == QLatin1String(name)) return QString::fromLatin1(key);
    return QStringLiteral("OrderShare.") + column;
}

}  // namespace

QString TFMain::refusalText(const std::exception& e) const {
    const ServerRefusal refusal = serverRefusalOf(e);
    // A manager's "no permission" is not a matter of the cashier's rights: the server's own text.
    if (refusal == ServerRefusal::None || (refusal == ServerRefusal::NoPermission && VuxSecur::isMaster()))
        return QString();
    if (refusal == ServerRefusal::KeyTaken) return message(QStringLiteral("IDS_113"));
    const char* reason = "IDS_107";
    switch (refusal) {
        case ServerRefusal::ContractDelete:
            reason = "IDS_102";
            break;
        case ServerRefusal::OperationChange:
            reason = "IDS_103";
            break;
        case ServerRefusal::PastCashDay:
            reason = "IDS_104";
            break;
        case ServerRefusal::ManagerSettings:
            reason = "IDS_105";
            break;
        case ServerRefusal::GoldPrices:
            reason = "IDS_106";
            break;
        case ServerRefusal::ContractChange:
            reason = "IDS_108";
            break;
        case ServerRefusal::ContractState:
            reason = "IDS_109";
            break;
        case ServerRefusal::OperationNew:
            reason = "IDS_110";
            break;
        case ServerRefusal::SaleRows:
            reason = "IDS_111";
            break;
        case ServerRefusal::CalcSettings:
            reason = "IDS_112";
            break;
        case ServerRefusal::PastRates:
            reason = "IDS_114";
            break;
        case ServerRefusal::ExchangeHistory:
            reason = "IDS_115";
            break;
        case ServerRefusal::CashOrders:
            reason = "IDS_116";
            break;
        case ServerRefusal::OwnAgent:
            reason = "IDS_117";
            break;
        case ServerRefusal::CashMethod:
            reason = "IDS_118";
            break;
        case ServerRefusal::ServiceType:
            reason = "IDS_119";
            break;
        case ServerRefusal::ChargeChange:
            reason = "IDS_121";
            break;
        case ServerRefusal::NumberRange:
            reason = "IDS_122";
            break;
        case ServerRefusal::OrderChange:
            reason = "IDS_124";
            break;
        case ServerRefusal::OrderSum:
            reason = "IDS_125";
            break;
        case ServerRefusal::CounterBack:
            reason = "IDS_126";
            break;
        case ServerRefusal::DeferralDays:
            reason = "IDS_127";
            break;
        case ServerRefusal::ManagerCredit:
            reason = "IDS_130";
            break;
        case ServerRefusal::OrderShares:
            reason = "IDS_131";
            break;
        case ServerRefusal::OrderOfNoFlow:
            reason = "IDS_142";
            break;
        default:
            break;
    }
    QString text = message(QStringLiteral("IDS_101")) + message(QString::fromLatin1(reason));
    // A grant names no reason of ours: the server's words say what was refused.
    if (refusal == ServerRefusal::NoPermission) {
        if (const auto* own = dynamic_cast<const core::Exception*>(&e))
            text += QStringLiteral("\n\n") + own->message();
    }
    // The column the server names, with what the column holds as the program's catalogue says it: a
    // window tells its own field before the server is asked.
    if (const QString column = refusedNumberColumn(e); !column.isEmpty()) {
        const QString range =
            TolvLogic::NumberColumns::of(column.section(u'.', 0, 0), column.section(u'.', 1)).rangeWords();
        text += u' ' + (range.isEmpty() ? message(QStringLiteral("IDS_123")).arg(column)
                                        : message(QStringLiteral("IDS_128")).arg(column, range));
    }
    // The order's kind and the column the server names.
    if (const TolvMain::RefusedOrderShare order = refusedOrderShare(e); order.kind >= 0) {
        text +=
            u' ' + message(QStringLiteral("IDS_132"))
                       .arg(message(QStringLiteral("OrderKind.%1").arg(order.kind)),
                            message(orderColumnKey(order.kind, order.column.section(u'.', 1))), order.column);
    }
    // The column of a stored row the change would have touched.
    if (const QString column = refusedFrozenColumn(e); !column.isEmpty())
        text += u' ' + message(QStringLiteral("IDS_123")).arg(column);
    return text;
}

void TFMain::onRegisterNoSignal(KassRegister::FiscalRegister* reg, const KassRegister::FRNoSignal& e) {
    if (reg) reg->close();
    updateCaption();
    ui::showError(message(QStringLiteral("IDS_62")) + e.message());
    if (VuxSecur::isMaster()) {
        mFR->menuAction()->setVisible(false);
        utl::SettingsFile::writeBool(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("FRisEnabled"), false);
        ui::showWarning(message(QStringLiteral("IDS_6")));
        return;
    }
    // A cashier cannot work without the register.
    close();
    ui::requestTerminate();
}

}  // namespace TolvMain
