/*
 * Turns a database exception into a ServerRefusal by its engine codes first and, for a user
 * exception, by the reason code read out of the error's full text. The three functions below it
 * read further details from the same text, a column or an order kind, and each asks
 * serverRefusalOf first, so that a look-alike phrase in an unrelated error yields nothing. They
 * depend on the exact wording the server sends.
 */
#include "u_ServerRefusal.h"

#include <QRegularExpression>

#include "platform/fb/Error.h"

namespace TolvMain {

namespace {

// The codes are compared whole and case-sensitively with the server's; one without a row here
// comes out as Other.
const struct {
    const char* code;
    ServerRefusal refusal;
} kReasons[] = {
    {"CONTRACT_DELETE", ServerRefusal::ContractDelete},
    {"OPERATION_CHANGE", ServerRefusal::OperationChange},
    {"PAST_CASH_DAY", ServerRefusal::PastCashDay},
    {"MANAGER_SETTINGS", ServerRefusal::ManagerSettings},
    {"GOLD_PRICES", ServerRefusal::GoldPrices},
    {"CONTRACT_CHANGE", ServerRefusal::ContractChange},
    {"CONTRACT_STATE", ServerRefusal::ContractState},
    {"OPERATION_NEW", ServerRefusal::OperationNew},
    {"SALE_ROWS", ServerRefusal::SaleRows},
    {"CALC_SETTINGS", ServerRefusal::CalcSettings},
    {"PAST_RATES", ServerRefusal::PastRates},
    {"EXCHANGE_HISTORY", ServerRefusal::ExchangeHistory},
    {"CASH_ORDERS", ServerRefusal::CashOrders},
    {"OWN_AGENT", ServerRefusal::OwnAgent},
    {"CASH_METHOD", ServerRefusal::CashMethod},
    {"SERVICE_TYPE", ServerRefusal::ServiceType},
    {"CHARGE_CHANGE", ServerRefusal::ChargeChange},
    {"NUMBER_RANGE", ServerRefusal::NumberRange},
    {"ORDER_CHANGE", ServerRefusal::OrderChange},
    {"ORDER_SUM", ServerRefusal::OrderSum},
    {"COUNTER_BACK", ServerRefusal::CounterBack},
    {"DEFERRAL_DAYS", ServerRefusal::DeferralDays},
    {"MANAGER_CREDIT", ServerRefusal::ManagerCredit},
    {"ORDER_SHARES", ServerRefusal::OrderShares},
    {"ORDER_OF_NO_FLOW", ServerRefusal::OrderOfNoFlow},
    // A table, column or action the server's list for a cashier does not name: as a grant not given.
    {"WRITE_CLOSED", ServerRefusal::NoPermission},
};

}  // namespace

ServerRefusal serverRefusalOf(const std::exception& e) {
    const auto* error = dynamic_cast<const fb::Error*>(&e);
    if (!error) return ServerRefusal::None;
    if (error->hasGdsCode(fb::gds::NoPermission)) return ServerRefusal::NoPermission;
    // A primary key is drawn from a generator: taken already, the generator was set back. Other unique
    // constraints guard values the user typed, which the windows tell of themselves.
    if (error->hasGdsCode(fb::gds::UniqueKey) && error->fullText().contains(QStringLiteral("\"PK_")))
        return ServerRefusal::KeyTaken;
    // From here on the text decides, and only for an exception raised by the database's own code.
    if (!error->hasGdsCode(fb::gds::UserException)) return ServerRefusal::None;
    // The status lines: "exception N", "-AGENT_REFUSED", "-<CODE>: <text>", "-At trigger ...".
    static const QRegularExpression kRefused(QStringLiteral("^-?AGENT_REFUSED\\s*$\\s*^-?([A-Z_]+):"),
                                             QRegularExpression::MultilineOption);
    // The \s* parts run across the line break, so "-AGENT_REFUSED" followed by "-ORDER_SUM: ..."
    // on the next line captures ORDER_SUM.
    const QRegularExpressionMatch m = kRefused.match(error->fullText());
    if (!m.hasMatch()) {
        // A refusal whose reason does not have the expected form still counts as one; a user
        // exception of another name does not.
        return error->fullText().contains(QStringLiteral("AGENT_REFUSED")) ? ServerRefusal::Other
                                                                           : ServerRefusal::None;
    }
    const QString code = m.captured(1);
    for (const auto& reason : kReasons)
        if (code == QLatin1String(reason.code)) return reason.refusal;
    return ServerRefusal::Other;
}

QString refusedNumberColumn(const std::exception& e) {
    if (serverRefusalOf(e) != ServerRefusal::NumberRange) return QString();
    // "-NUMBER_RANGE: PENALTY_DEPOSITS.STORAGE_VAL holds VALUE >= 0"
    static const QRegularExpression kColumn(QStringLiteral("NUMBER_RANGE: ([A-Z0-9_$]+\\.[A-Z0-9_$]+)"));
    // The static_cast holds because NumberRange is returned only after the dynamic_cast to
    // fb::Error succeeded. Without a match captured(1) is an empty string.
    return kColumn.match(static_cast<const fb::Error&>(e).fullText()).captured(1);
}

QString refusedFrozenColumn(const std::exception& e) {
    const auto* error = dynamic_cast<const fb::Error*>(&e);
    // Every kind of refusal is let through, as the bracketed column is not tied to one reason
    // code.
    if (!error || serverRefusalOf(e) == ServerRefusal::None) return QString();
    // "-ORDER_CHANGE: a cashier may not ... [WARRANTES.PERC_SUM]"
    static const QRegularExpression kColumn(QStringLiteral("\\[([A-Z0-9_$]+\\.[A-Z0-9_$]+)\\]"));
    return kColumn.match(error->fullText()).captured(1);
}

RefusedOrderShare refusedOrderShare(const std::exception& e) {
    if (serverRefusalOf(e) != ServerRefusal::OrderShares) return {};
    // "-ORDER_SHARES: 5 WARRANTES.CREDIT_SUM holds 0"
    static const QRegularExpression kOrder(
        QStringLiteral("ORDER_SHARES: ([0-9]+) ([A-Z0-9_$]+\\.[A-Z0-9_$]+)"));
    const QRegularExpressionMatch m = kOrder.match(static_cast<const fb::Error&>(e).fullText());
    if (!m.hasMatch()) return {};
    // For the sample above this gives kind 5 and "WARRANTES.CREDIT_SUM"; the words after the
    // column are ignored.
    return {m.captured(1).toInt(), m.captured(2)};
}

}  // namespace TolvMain
