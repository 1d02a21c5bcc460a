/*
 * Keeps two program-wide pointers, to the services factory and to the cash-order calculation
 * factory, and sends the contract layer's requests through them. The setters store the pointer
 * without owning it, so an implementation must outlive its use here. The getters share one check
 * that throws while the pointer is null, so installation has to come before the first money
 * change.
 */
#include "u_ContractHooks.h"

#include "PenaltyContracts.h"
#include "platform/core/Exception.h"

namespace TolvLogic {

namespace {

ServicesFactory* installedServices = nullptr;
WarrantCalculationFactory* installedWarrants = nullptr;

template <class Hook>
Hook& installed(Hook* hook, const char* what) {
    // The text in what opens the message, as in "The cash-order calculation is not installed".
    if (!hook) throw core::Exception(QString::fromLatin1(what) + QStringLiteral(" is not installed"));
    return *hook;
}

}  // namespace

void setServicesFactory(ServicesFactory* factory) {
    installedServices = factory;
}

ServicesFactory& servicesFactory() {
    return installed(installedServices, "The additional services list");
}

void setWarrantCalculationFactory(WarrantCalculationFactory* factory) {
    installedWarrants = factory;
}

WarrantCalculationFactory& warrantCalculationFactory() {
    return installed(installedWarrants, "The cash-order calculation");
}

std::unique_ptr<WarrantCalculation> createWarrantCalculation(core::DateTime date,
                                                             const TPenaltyContractInfo& contract,
                                                             fb::Transaction* transaction) {
    return warrantCalculationFactory().scCreate(date, contract.branch(), transaction);
}

void recalcWarrants(core::DateTime date, TPenaltyContractInfo& contract, const QString& code,
                    TPenaltyOperationInfo* operation, ServicesList* services, fb::Transaction* transaction) {
    std::unique_ptr<WarrantCalculation> calc = createWarrantCalculation(date, contract, transaction);
    // The calculation lives for this one call; when the factory returns none, no order is touched.
    if (calc) calc->recalc(date, contract, code, operation, services, QString());
}

int serviceArticleNum(int serviceId) {
    return servicesFactory().articleNum(serviceId);
}

}  // namespace TolvLogic
