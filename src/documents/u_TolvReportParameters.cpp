/*
 * Fills the named values and tables that document templates print, one class for each parameter
 * group. Each fill() clears its group, reads the records behind the ids it is given and adds
 * values under fixed names; the groups built on a single looked-up record stay empty when that
 * record is missing. Amounts are mostly stored as integer hundredths and turned into currency
 * units as they are added. Tables are handed over by address and belong to the group object or to
 * a member of it, so that object has to live until the template has been printed.
 */
#include "u_TolvReportParameters.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "CashBook.h"
#include "PenaltyContracts.h"
#include "PenaltyDirectories.h"
#include "PenaltyOperations.h"
#include "PenaltySales.h"
#include "PenaltyWarrants.h"
#include "RegisterStructure.h"
#include "TClients.h"
#include "U_LoggedUser.h"
#include "U_Zayavlenie.h"
#include "Warrantcalculation.h"
#include "kv_FbDbIni.h"
#include "kv_FbUtil.h"
#include "kv_Money100.h"
#include "kv_StrUtl.h"
#include "kv_Valuta.h"
#include "platform/core/Formats.h"
#include "platform/data/Dataset.h"
#include "u_AddServices.h"
#include "u_Exchange.h"
#include "u_PercCalc.h"
#include "u_contractSubjects.h"
#include "u_filials.h"

using core::DateTime;
using core::Variant;
using namespace TolvLogic;

namespace {

// A function-level static is created at first use, so a clock can be set even during static
// initialisation. It starts empty, which fill() takes as the system time.
ReportParamCommon::Clock& commonClock() {
    static ReportParamCommon::Clock clock;
    return clock;
}

QString dateText(DateTime date) {
    return date.date().toString(QStringLiteral("dd.MM.yyyy"));
}

// Two decimals with "." whatever the process separator: the table columns are texts.
QString fixed2(double units) {
    // QString::number formats in the C locale, so 1234.5 gives "1234.50" with no group separator.
    return QString::number(units, 'f', 2);
}

// A stored amount of hundredths in currency units; null reads as 0.
double units(const Variant& hundredths) {
    return hundredths.isEmpty() ? 0.0 : hundredths.toDouble() / 100.0;
}

double round2(double value) {
    return Money100::fromHundredths(value * 100.0);
}

// The contract's branch; -1, which no branch has, for a row without one (imported rows may lack it).
int filialOf(const TPenaltyContractInfo& contract) {
    const Variant filial = contract.getContractValue(TPenaltyContractInfo::cFILIAL_ID);
    return filial.isEmpty() ? -1 : filial.toInt();
}

// "; зачтена переплата процентов 700.00" (and what of it goes back to the client), so that a template
// prints it right after the parts; empty (left out) when the parts counted no credit.
QString creditedNote(const QString& note) {
    return note.isEmpty() ? note : QStringLiteral("; ") + note;
}

// The parts as the money that came in, as the receipt and the orders state them (none below zero, adding
// up to the money taken), and the credit counted, as an amount and in words.
void addPaidInParams(ReportSys::ReportParameters& params, const DebtSums& parts) {
    // A single OperationMoney supplies the amounts, the credit and its wording, so the three agree
    // on paper. The sale and the operation groups both come through here and therefore share these
    // parameter names.
    const OperationMoney money(parts);
    params.addMoneyParam(QStringLiteral("BASE_SUM"), money.paidIn.base / 100.0);
    params.addMoneyParam(QStringLiteral("STORAGE_SUM"), money.paidIn.storage / 100.0);
    params.addMoneyParam(QStringLiteral("PERC_SUM"), money.paidIn.perc / 100.0);
    params.addMoneyParam(QStringLiteral("PENALTY_SUM"), money.paidIn.penalty / 100.0);
    params.addMoneyParam(QStringLiteral("CREDITED_SUM"), money.credit / 100.0);
    params.addParam(QStringLiteral("CREDITED_NOTE"),
                    creditedNote(money.note(OperationMoney::BackWords::ToPayBack)));
}

}  // namespace

// ---- COMMON ---------------------------------------------------------------------------------------

ReportParamCommon::ReportParamCommon() : ReportParameters(QStringLiteral("COMMON")) {}

// Returns the clock that was in force so that the caller can put it back; an empty one restores
// the system time.
ReportParamCommon::Clock ReportParamCommon::setClock(Clock clock) {
    Clock old = std::move(commonClock());
    commonClock() = std::move(clock);
    return old;
}

void ReportParamCommon::fill() {
    clear();
    // The time is read once for all five values, so a date and a time printed together cannot fall
    // on two sides of midnight.
    const DateTime now = commonClock() ? commonClock()() : DateTime::now();
    const QDate d = now.date();
    addParam(QStringLiteral("PRINT_DATE"), dateText(now));
    addParam(QStringLiteral("PRINT_TIME"), now.time().toString(QStringLiteral("hh:mm:ss")));
    // The day, month and year go out as plain numbers: 5 March gives 5 and 3 here, while
    // PRINT_DATE has "05.03".
    addParam(QStringLiteral("PRINT_DATE_DAY"), d.day());
    addParam(QStringLiteral("PRINT_DATE_MONTH"), d.month());
    addParam(QStringLiteral("PRINT_DATE_YEAR"), d.year());
}

// ---- COMPANY --------------------------------------------------------------------------------------

ReportParamCompany::ReportParamCompany() : ReportParameters(QStringLiteral("COMPANY")) {}

void ReportParamCompany::fill() {
    clear();
    const CompanyInfo company(1);
    const std::pair<const char*, int> head[] = {
        {"EDR_CD", CompanyInfo::zEDR_CD},          {"REG_NM", CompanyInfo::zREG_NM},
        {"POST_CD", CompanyInfo::zPOST_CD},        {"REG_PART", CompanyInfo::zREG_PART},
        {"ICTEL_CD", CompanyInfo::zICTEL_CD},      {"FAX_N", CompanyInfo::zFAX_N},
        {"SN_SVIS", CompanyInfo::zSN_SVIS},        {"N_SVIS", CompanyInfo::zN_SVIS},
        {"MN_SVIS", CompanyInfo::zMN_SVIS},        {"CHACC_SN", CompanyInfo::zCHACC_SN},
        {"CHACC_NM", CompanyInfo::zCHACC_NM},      {"CHACC_MN", CompanyInfo::zCHACC_MN},
        {"SUB_DEP_CNT", CompanyInfo::zSUB_DEP_CNT}};
    // The parameter names in these pairs are what templates refer to; renaming one leaves its
    // placeholder without a value. A further column needs only a further pair.
    for (const auto& [name, column] : head) addParam(QLatin1String(name), company.getValue(column));
    addParam(QStringLiteral("NDS"), static_cast<double>(company.VATValue));
    addParam(QStringLiteral("INN"), company.INN);
    addParam(QStringLiteral("CERTIFICATE_NUM"), company.registrationCertificateNum);
    addParam(QStringLiteral("CMN_DEPARTMENT"), company.SPEC_COMMUNICATIONS_DEPARTMENT);
    addParam(QStringLiteral("CMN_CNTR_NUM"), company.contractWithSpecCommunications);
    addParam(QStringLiteral("ACCOUNT"), company.companyAccount);
    addParam(QStringLiteral("BANK"), company.INI_COMPANY_INFO_COMPANY_BANK);
    addParam(QStringLiteral("BANK_MFO"), company.INI_COMPANY_INFO_COMPANY_BANK_MFO);
    addParam(QStringLiteral("BANK_OKPO"), company.INI_COMPANY_INFO_COMPANY_OKPO);
    addParam(QStringLiteral("NBU_CNTR_NUM"), company.contractWithNBUNum);
    // A missing date prints empty, like every other empty setting: a zero date means nothing on paper.
    addParam(QStringLiteral("NBU_CNTR_DATE"),
             company.contractWithNBUDate.isZero() ? QString() : dateText(company.contractWithNBUDate));
    // Built from the same three columns that also go out separately as SN_SVIS, N_SVIS and
    // MN_SVIS.
    addParam(QStringLiteral("DIRECTOR_FIO"),
             utl::StrUtl::surnameInitials(company.getValue(CompanyInfo::zSN_SVIS).toText(),
                                          company.getValue(CompanyInfo::zN_SVIS).toText(),
                                          company.getValue(CompanyInfo::zMN_SVIS).toText()));
    const std::pair<const char*, int> address[] = {{"FULL_NM", CompanyInfo::zFULL_NM},
                                                   {"CITY_NM", CompanyInfo::zCITY_NM},
                                                   {"STR_NM", CompanyInfo::zSTR_NM},
                                                   {"BULD_N", CompanyInfo::zBULD_N},
                                                   {"PHN_N", CompanyInfo::zPHN_N}};
    for (const auto& [name, column] : address) addParam(QLatin1String(name), company.getValue(column));
}

// ---- AGENT ----------------------------------------------------------------------------------------

ReportParamAgent::ReportParamAgent() : ReportParameters(QStringLiteral("AGENT")) {}

// The CURRENT_ values describe the user who is logged in and prints; the other two describe the
// agent recorded on the contract, who may be someone else.
void ReportParamAgent::fill(int contractId) {
    clear();
    const TPenaltyContractInfo contract(contractId, nullptr);
    addParam(QStringLiteral("CURRENT_AGENT_NAME"), TolvMain::VuxSecur::getAgentName());
    addParam(QStringLiteral("CURRENT_KASSIR_NUM"), TolvMain::VuxSecur::getKassirId());
    // An imported contract carries the agent's name and cashier number in its own import columns,
    // so no agent record is looked up for it.
    if (contract.isImport()) {
        addParam(QStringLiteral("AGENT_NAME"), contract.getImportValue(TPenaltyContractInfo::iAGENT_NAME));
        const Variant kassir = contract.getImportValue(TPenaltyContractInfo::iKASSIR_ID);
        // An empty number is replaced with an empty string, so the parameter is a blank text and
        // not a null.
        addParam(QStringLiteral("KASSIR_NUM"), kassir.isEmpty() ? Variant(QString()) : kassir);
    } else {
        const TAgentInfo agent(contract.getContractValue(TPenaltyContractInfo::cAGENT_ID).toInt(), nullptr);
        addParam(QStringLiteral("AGENT_NAME"), agent.agentName());
        addParam(QStringLiteral("KASSIR_NUM"), agent.kassirId());
    }
}

// ---- CLIENT ---------------------------------------------------------------------------------------

ReportParamClient::ReportParamClient() : ReportParameters(QStringLiteral("CLIENT")) {}

void ReportParamClient::fill(int contractId) {
    clear();
    const TPenaltyContractInfo contract(contractId, nullptr);
    // This list runs parallel to both columns arrays below: index 5 is PASSPORT_SN here and in
    // each of them. An added or moved entry has to change in all three places, and the loop bound
    // of 8 with them.
    static const char* const names[] = {"NAME", "PHONE",       "ADDRESS",      "INFO",
                                        "INN",  "PASSPORT_SN", "PASSPORT_NUM", "PASSPORT_INFO"};
    std::function<Variant(int)> value;
    Variant passportDate;
    // Declared outside the branch because the lambda made there refers to it and is called after
    // the branch has ended. The column arrays are static for the same reason.
    TClientInfo client;
    if (contract.isImport()) {
        static const int columns[] = {
            TPenaltyContractInfo::iCLIENT_NAME,         TPenaltyContractInfo::iCLIENT_PHONE,
            TPenaltyContractInfo::iCLIENT_ADDRESS,      TPenaltyContractInfo::iCLIENT_INFO,
            TPenaltyContractInfo::iCLIENT_INN,          TPenaltyContractInfo::iCLIENT_PASSPORT_SN,
            TPenaltyContractInfo::iCLIENT_PASSPORT_NUM, TPenaltyContractInfo::iCLIENT_PASSPORT_INFO};
        value = [&](int i) { return contract.getImportValue(columns[i]); };
        passportDate = contract.getImportValue(TPenaltyContractInfo::iCLIENT_PASSPORT_DATE);
    } else {
        client.SetField(TClientInfo::fCLIENT_ID, contract.getContractValue(TPenaltyContractInfo::cCLIENT_ID));
        // Without the client's row the group stays empty, with no names added at all.
        if (client.Select() == 0) return;
        static const int columns[] = {TClientInfo::fCLIENT_NAME,         TClientInfo::fCLIENT_PHONE,
                                      TClientInfo::fCLIENT_ADDRESS,      TClientInfo::fCLIENT_INFO,
                                      TClientInfo::fCLIENT_INN,          TClientInfo::fCLIENT_PASSPORT_SN,
                                      TClientInfo::fCLIENT_PASSPORT_NUM, TClientInfo::fCLIENT_PASSPORT_INFO};
        value = [&](int i) { return client.GetField(columns[i]); };
        passportDate = client.GetField(TClientInfo::fCLIENT_PASSPORT_DATE);
    }
    // One loop serves both sources: the lambda hides whether a value comes from the import columns
    // or from the client's record.
    for (int i = 0; i < 8; ++i) addParam(QLatin1String(names[i]), value(i));
    // The column is a text: a date in it prints as dd.mm.yyyy, anything else as it was typed.
    QString passport = passportDate.isEmpty() ? QString() : passportDate.toText().trimmed();
    DateTime parsed;
    if (!passport.isEmpty() && core::tryStrToDateTime(passport, parsed)) passport = dateText(parsed);
    addParam(QStringLiteral("PASSPORT_DATE"), passport);
}

// ---- PROLONG --------------------------------------------------------------------------------------

ReportParamProlong::ReportParamProlong()
    : ReportParameters(QStringLiteral("PROLONG")), record_(std::make_unique<Zayavlenie>(-1)) {}

// Defined here, where Zayavlenie is a complete type, because unique_ptr needs that to delete it.
ReportParamProlong::~ReportParamProlong() = default;

// The record object is a member and is used again by each fill; the contract id set as its key
// decides which row Select() looks for. A contract without such a row leaves the group empty.
void ReportParamProlong::fill(int contractId) {
    clear();
    record_->SetField(Zayavlenie::zCONTRACT_ID, contractId);
    if (record_->Select() == 0) return;
    addParam(QStringLiteral("DATE"), record_->GetField(Zayavlenie::zDATE_CUR));
    addParam(QStringLiteral("DATE_TO"), record_->GetField(Zayavlenie::zDATE_TO));
    addParam(QStringLiteral("NOTE"), record_->GetField(Zayavlenie::zNOTE));
}

// ---- SERVICE --------------------------------------------------------------------------------------

ReportParamAddServices::ReportParamAddServices() : ReportParameters(QStringLiteral("SERVICE")) {
    table_.setObjectName(QStringLiteral("Service"));
}

// Lists the services of one event for an object on a date, with their total. The table is laid out
// anew before it is opened, and it is added even when there are no services, so a template finds
// an empty table and a total of 0.
void ReportParamAddServices::fill(int objectId, int serviceEvent, DateTime date) {
    clear();
    table_.redefine();
    table_.addField(QStringLiteral("NAME"), data::DataType::String, 255);
    table_.addField(QStringLiteral("PRICE_F"), data::DataType::String, 255);
    table_.open();
    AddServices services(static_cast<quint8>(serviceEvent), objectId, date, nullptr);
    // The list is opened here only if constructing it has not already done so.
    if (!services.getDataSet()->active()) services.open();
    data::Dataset& rows = *services.getDataSet();
    qint64 total = 0;
    if (rows.active()) {
        for (rows.first(); !rows.eof(); rows.next()) {
            // The price stays an integer until it is printed and the total adds the integers, so
            // the total equals the printed rows. Prices 12550 and -2050 print as "125.50" and
            // "-20.50" and total 105.00.
            const qint64 price = rows.fieldByName(QStringLiteral("PRICE")).asInteger();
            table_.append();
            table_[QStringLiteral("NAME")].setValue(rows.fieldByName(QStringLiteral("NAME")).asString());
            table_[QStringLiteral("PRICE_F")].setValue(fixed2(price / 100.0));
            table_.post();
            total += price;
        }
    }
    addMoneyParam(QStringLiteral("ALLPRICE"), total / 100.0);
    addDataSet(&table_);
}

// ---- CONTRACT -------------------------------------------------------------------------------------

ReportParamContract::ReportParamContract() : ReportParameters(QStringLiteral("CONTRACT")) {
    table_.setObjectName(QStringLiteral("mSubjs"));
}

// Builds the contract's document values in three steps: the stored columns under their own names,
// then the amounts derived from them, then one table row for each pledged item. The scalar amounts
// are worked out in doubles, while the item rows use integer hundredths so that they can be made
// to add up.
void ReportParamContract::fill(int contractId) {
    clear();
    TPenaltyContractInfo contract(contractId, nullptr);
    // The stored columns come first, so a bare money name equal to a column keeps the stored value.
    addRecordFields(contract.getContractRecord());
    addRecordFields(contract.getDepositRecord());
    // A null column reads as 0, so the arithmetic below needs no checks for missing values.
    const auto depositInt = [&](int column) {
        const Variant v = contract.getDepositValue(column);
        return v.isEmpty() ? qint64(0) : qint64(v.toInt());
    };
    const DateTime contractDate =
        contract.getContractValue(TPenaltyContractInfo::cCONTRACT_DATE).toDateTime();
    const qint64 depositH = depositInt(TPenaltyContractInfo::dDEPOSIT_SUM);
    // Rates are kept in hundredths of a percent: 1500 means 15%. The raw integer is kept beside p
    // because the item rows calculate with it.
    const qint64 percStored = depositInt(TPenaltyContractInfo::dDEPOSIT_PERC);
    const double d = depositH / 100.0;
    const double p = percStored / 100.0;
    const double r = depositInt(TPenaltyContractInfo::dPENALTY_PERC) / 100.0;
    const int n = static_cast<int>(depositInt(TPenaltyContractInfo::dPENALTY_DAYS));
    const double s = depositInt(TPenaltyContractInfo::dSTORAGE_SUM) / 100.0;
    // A term of 0 days (imported rows) has no daily rate, as the debt engine treats it.
    const double dayPerc = n == 0 ? 0.0 : p / n;

    addParam(QStringLiteral("CONTRACT_NOTE"), contract.getContractValue(TPenaltyContractInfo::cNOTE));
    addParam(QStringLiteral("CONTRACT_CLOSE_PLAN"), dateText(contract.planCloseDate()));

    ContractSubjects* subjects = contract.getSubjects();
    addParam(QStringLiteral("ITEMS_COUNT"), subjects->getItemsCount());
    const int depositType = contract.getIdDepositeType();
    // Type 0 stands for no type: the directory is not asked and the name prints blank.
    addParam(QStringLiteral("DEPOSIT_NAME"), depositType ? TDepositTypes::scGetName(depositType) : QString());
    addMoneyParam(QStringLiteral("SUBJECT_PRICE"), depositInt(TPenaltyContractInfo::dSUBJECT_PRICE) / 100.0);
    addMoneyParam(QStringLiteral("DEPOSIT_SUM"), d);
    addMoneyParam(QStringLiteral("DEPOSIT_PERC"), p);
    // p is in percent, hence the division by 100. A deposit of 2000.00 at 15% gives 300.00; over a
    // term of 30 days the daily rate is 0.5% and the daily sum below is 10.00.
    addMoneyParam(QStringLiteral("DEPOSIT_PERC_SUM"), d * p / 100.0);
    addMoneyParam(QStringLiteral("DEPOSIT_DAY_PERC"), dayPerc);
    addMoneyParam(QStringLiteral("DEPOSIT_DAY_PERC_SUM"), d * dayPerc / 100.0);
    addMoneyParam(QStringLiteral("PENALTY_PERC"), r);
    addMoneyParam(QStringLiteral("PENALTY_SUM"), d * r / 100.0);
    // Divided by 10000, unlike the amounts around it, because this column keeps four decimals:
    // 412500 is 41.25.
    addMoneyParam(QStringLiteral("DOLLAR_PRICE"), depositInt(TPenaltyContractInfo::dDOLLAR_PRICE) / 10000.0);
    // Deposit, interest for the term and storage for the whole term: 2000.00 at 15% with 1.00 of
    // storage a day over 30 days gives 2330.00.
    addMoneyParam(QStringLiteral("DEPOSIT_PAYMENT_SUM"), d + d * p / 100.0 + s * n);
    {
        AddServices services(0, contractId, contractDate, nullptr);
        if (!services.getDataSet()->active()) services.open();
        // The services total is in hundredths and comes off the deposit: 2000.00 with services of
        // 5000 leaves 1950.00. A negative total would raise the sum.
        addMoneyParam(QStringLiteral("GIVE_OUT_SUM"), d - services.getTotal(true) / 100.0);
    }
    addParam(QStringLiteral("MIN_PERC_DAYS"),
             contract.getDepositValue(TPenaltyContractInfo::dMIN_ACCRUAL_DAYS));

    data::Dataset& items = *subjects->getDataSet();
    QStringList names;
    // The items are walked twice, here for the joined names and below for the table, so each walk
    // starts with first().
    for (items.first(); !items.eof(); items.next())
        names << items.fieldByName(QStringLiteral("NAME")).asString();
    addParam(QStringLiteral("DEPOSIT_SUBJS"), names.join(QStringLiteral("; ")));
    addMoneyParam(QStringLiteral("STORAGE_VAL"), depositInt(TPenaltyContractInfo::dSTORAGE_VAL) / 100.0);
    addMoneyParam(QStringLiteral("STORAGE_SUM_PER_DAY"), s);
    addMoneyParam(QStringLiteral("STORAGE_TOTAL_SUM"), s * n);
    // The minimum number of storage days times the daily sum: 5 days at 1.00 give 5.00, whatever
    // the length of the term.
    addMoneyParam(QStringLiteral("STORAGE_MIN_SUM"), depositInt(TPenaltyContractInfo::dSTORAGE_MIN_DAYS) * s);
    // The branch directory's answers: a contract without a known branch prints -1 and a blank.
    const int filialId = filialOf(contract);
    addParam(QStringLiteral("FILIAL_NUM"), FilialsDir::scGetFilialNumber(filialId));
    addParam(QStringLiteral("FILIAL_NAME"), FilialsDir::scGetFilialName(filialId));

    // The items, with the term's interest spread so that the rows add up to the rounded total.
    const bool gold = dynamic_cast<ContractSubjectsGold*>(subjects) != nullptr;
    // The table is kept between fills, and a gold contract may follow one of another kind, so the
    // columns are defined afresh each time.
    table_.redefine();
    table_.addField(QStringLiteral("S_DEPOSIT_SUBJ"), data::DataType::String, 255);
    table_.addField(QStringLiteral("S_ITEMS_COUNT"), data::DataType::Integer);
    for (const char* name :
         {"S_SUBJECT_PRICE_F", "S_DEPOSIT_SUM_F", "S_DEPOSIT_PERC_SUM_F", "S_DEPOSIT_PAYMENT_SUM_F"})
        table_.addField(QLatin1String(name), data::DataType::String, 20);
    if (gold) {
        for (const char* name : {"S_WEIGHT_F", "S_WEIGHT_GEM_F", "S_CLEAR_WEIGHT_F", "S_PROB_NAME"})
            table_.addField(QLatin1String(name), data::DataType::String, 20);
    }
    table_.open();
    // The interest on the whole deposit in hundredths, before any is given to the items. Amount
    // and rate are both in hundredths and the rate is a percentage, so the product is divided by
    // 10000: 10000 at 1000 (100.00 at 10%) gives 1000.
    qint64 rest = Money100::divRoundHalfEven(depositH * percStored, 10000);
    // Counts the rows still to be written, the current one included, so the last row is the one
    // that finds 1 here.
    int left = items.recordCount();
    for (items.first(); !items.eof(); items.next()) {
        const auto item = [&](const char* name) -> data::Field& {
            return items.fieldByName(QLatin1String(name));
        };
        // An item without a deposit sum counts as 0 and takes no interest, unless it is the last
        // row, which takes whatever is left.
        const qint64 itemH = item("DEPOSIT_SUM").isNull() ? 0 : item("DEPOSIT_SUM").asInteger();
        const qint64 interest = Money100::divRoundHalfEven(itemH * percStored, 10000);
        table_.append();
        table_[QStringLiteral("S_DEPOSIT_SUBJ")].setValue(item("NAME").asString());
        table_[QStringLiteral("S_ITEMS_COUNT")].setValue(item("ITEMS_COUNT").asInteger());
        table_[QStringLiteral("S_SUBJECT_PRICE_F")].setValue(fixed2(item("PRICE").asInteger() / 100.0));
        table_[QStringLiteral("S_DEPOSIT_SUM_F")].setValue(fixed2(itemH / 100.0));
        // Rows before the last print their own rounded interest. Items of 33.33, 33.33 and 33.34
        // at 10% come to 333 hundredths each, 999 in all against a total of 1000.
        if (left > 1) {
            table_[QStringLiteral("S_DEPOSIT_PERC_SUM_F")].setValue(fixed2(interest / 100.0));
            // The deposit is multiplied by 10000 to bring it to the scale of the interest product,
            // so the sum is rounded once.
            table_[QStringLiteral("S_DEPOSIT_PAYMENT_SUM_F")].setValue(
                fixed2(Money100::divRoundHalfEven(itemH * 10000 + itemH * percStored, 10000) / 100.0));
        } else {
            // The last row takes the remainder, 1000 - 333 - 333 = 334 in that example, and prints
            // 3.34 instead of 3.33. A contract with one item prints the whole interest here.
            table_[QStringLiteral("S_DEPOSIT_PERC_SUM_F")].setValue(fixed2(rest / 100.0));
            table_[QStringLiteral("S_DEPOSIT_PAYMENT_SUM_F")].setValue(fixed2((itemH + rest) / 100.0));
        }
        // The rounded amount is subtracted, not the exact one, since the rounded amount is what
        // was printed.
        rest -= interest;
        --left;
        if (gold) {
            const double weight = item("WEIGHT").asFloat();
            const double gems = item("WEIGHT_GEM").asFloat();
            table_[QStringLiteral("S_WEIGHT_F")].setValue(fixed2(weight));
            table_[QStringLiteral("S_WEIGHT_GEM_F")].setValue(fixed2(gems));
            // The weight without the gems. It is computed before rounding, so the printed figure
            // comes from the full values.
            table_[QStringLiteral("S_CLEAR_WEIGHT_F")].setValue(fixed2(weight - gems));
            table_[QStringLiteral("S_PROB_NAME")].setValue(item("PROB_NAME").asString());
        }
        table_.post();
    }
    addDataSet(&table_);
}

// ---- FORSALE --------------------------------------------------------------------------------------

ReportParamForSale::ReportParamForSale() : ReportParameters(QStringLiteral("FORSALE")) {}

// Describes a contract that is on sale: the asking price, the debts on the sale date, what the
// price would repay and what would remain. It needs the TOSALE row; without one the group stays
// empty.
void ReportParamForSale::fill(int contractId) {
    clear();
    TToSaleInfo toSale(nullptr);
    toSale.setValue(TToSaleInfo::tCONTRACT_ID, contractId);
    if (toSale.Select() == 0) return;
    const DateTime date = toSale.getValue(TToSaleInfo::tTOSALE_DATE).toDateTime();
    PercCalc calc(contractId, nullptr);
    const DebtSums debts = calc.getDebt(date, false, true);
    const Variant asked = toSale.getValue(TToSaleInfo::tTOSALE_SUM);
    // A row without a price counts as a price of 0.
    const qint64 a = asked.isEmpty() ? 0 : asked.toInt();

    // What a sale at the price repays, as the sale will store it and its document state it: the money
    // that comes in, base first, a charge paid ahead counted and named in words.
    const DebtSums repaid = paidInParts(saleParts(a, debts));
    // These four parts are kept in 64 bits, so adding them up for TOTAL_REPAY is also done in 64
    // bits.
    const qint64 repayBase = repaid.base;
    const qint64 repayStorage = repaid.storage;
    const qint64 repayPerc = repaid.perc;
    const qint64 repayPenalty = repaid.penalty;

    // The whole debts are subtracted, as ToSale::income() does with the same two settings, so the
    // document and the dialog follow one rule. A price of 900.00 against 600.00, 20.00, 100.00 and
    // 30.00 leaves 150.00 with both settings on and 280.00 with both off; a low price leaves a
    // negative figure.
    double profit = a / 100.0 - debts.base / 100.0 - debts.storage / 100.0;
    if (udb::dbIniReadBool(QStringLiteral("DEFAULTS"), QStringLiteral("isCalcSaleSumWithPerc"), true))
        profit -= debts.perc / 100.0;
    if (udb::dbIniReadBool(QStringLiteral("DEFAULTS"), QStringLiteral("isCalcSaleSumWithPenalty"), true))
        profit -= debts.penalty / 100.0;

    // The amounts pass through round2() because the profit comes from a chain of subtractions in
    // doubles, which can end slightly off a whole hundredth.
    const auto money = [this](const char* name, double amount) {
        addMoneyParam(QLatin1String(name), round2(amount));
    };
    money("SUM", a / 100.0);
    addParam(QStringLiteral("INFO"), toSale.getValue(TToSaleInfo::tTOSALE_INFO));
    addParam(QStringLiteral("DATE"), toSale.getValue(TToSaleInfo::tTOSALE_DATE));
    // A debt paid ahead owes nothing: its credit is named, and the total is the debt net of it.
    money("DEBTS_BASE", std::max(debts.base, 0) / 100.0);
    // Negative debts print as 0 on these lines; the credit behind them appears in CREDITED_SUM and
    // its note.
    money("DEBTS_STORAGE", std::max(debts.storage, 0) / 100.0);
    money("DEBTS_PERC", std::max(debts.perc, 0) / 100.0);
    money("DEBTS_PENALTY", std::max(debts.penalty, 0) / 100.0);
    money("CREDITED_SUM", creditCounted(debts) / 100.0);
    addParam(QStringLiteral("CREDITED_NOTE"), creditedNote(creditCountedWords(debts)));
    money("REPAY_BASE", repayBase / 100.0);
    money("REPAY_STORAGE", repayStorage / 100.0);
    money("REPAY_PERC", repayPerc / 100.0);
    money("REPAY_PENALTY", repayPenalty / 100.0);
    // Can be smaller than the sum of the four debt lines: a base of 100.00 with interest paid
    // ahead by 20.00 prints lines of 100.00 and 0, and a total of 80.00.
    money("TOTAL_DEBT", debts.getTotal() / 100.0);
    // Adds the repaid parts printed just above, so this total always matches its lines.
    money("TOTAL_REPAY", (repayBase + repayStorage + repayPerc + repayPenalty) / 100.0);
    money("PROFIT", profit);
}

// ---- SALE -----------------------------------------------------------------------------------------

ReportParamSale::ReportParamSale() : ReportParameters(QStringLiteral("SALE")) {}

// Describes a completed sale from its stored row alone; no debt is calculated again, so a reprint
// shows the figures of the sale. A contract without a sale row leaves the group empty.
void ReportParamSale::fill(int contractId) {
    clear();
    TSaleInfo sale(nullptr);
    sale.setValue(TSaleInfo::sCONTRACT_ID, contractId);
    if (sale.Select() == 0) return;
    addMoneyParam(QStringLiteral("SUM"), units(sale.getValue(TSaleInfo::sSALE_SUM)));
    // Null columns read as 0 and the result is an int, the type that the std::max call and the
    // DebtSums fields below take.
    const auto hundredths = [&](int column) {
        const Variant v = sale.getValue(column);
        return v.isEmpty() ? 0 : v.toInt();
    };
    // The debts owed at the sale; a charge paid ahead owes nothing and is named below.
    const std::pair<const char*, int> debts[] = {{"SALE_BASE", TSaleInfo::sSALE_BASE},
                                                 {"SALE_STORAGE", TSaleInfo::sSALE_STORAGE},
                                                 {"SALE_PERC", TSaleInfo::sSALE_PERC},
                                                 {"SALE_PENALTY", TSaleInfo::sSALE_PENALTY}};
    for (const auto& [name, column] : debts)
        addMoneyParam(QLatin1String(name), std::max(hundredths(column), 0) / 100.0);
    // What the sale covered as the money that came in, as its orders state it: a charge paid ahead that
    // the sale counted comes off the parts paid and is named in words.
    const DebtSums parts{.base = hundredths(TSaleInfo::sBASE_SUM),
                         .perc = hundredths(TSaleInfo::sPERC_SUM),
                         .penalty = hundredths(TSaleInfo::sPENALTY_SUM),
                         .storage = hundredths(TSaleInfo::sSTORAGE_SUM)};
    // Adds BASE_SUM, STORAGE_SUM, PERC_SUM, PENALTY_SUM and the credit. These are what was paid,
    // while the SALE_ names above are what was owed.
    addPaidInParams(*this, parts);
    addParam(QStringLiteral("SALE_INFO"), sale.getValue(TSaleInfo::sSALE_INFO));
    addMoneyParam(QStringLiteral("MONEY_BACK_SUM"), units(sale.getValue(TSaleInfo::sMONEY_BACK_SUM)));
}

// ---- OPERATION ------------------------------------------------------------------------------------

ReportParamOperation::ReportParamOperation() : ReportParameters(QStringLiteral("OPERATION")) {}

// Prints one operation of a contract: what was paid, what is still owed on the new planned closing
// date, and the exchange rates. The remaining debt is calculated as if the operations after this
// one did not exist, so a reprint made later does not take them in.
void ReportParamOperation::fill(int operationId) {
    clear();
    TPenaltyOperationInfo operation(operationId, false);
    if (operation.Select() == 0) return;
    // The parts as the money that came in, as the receipt and the orders state them: a charge paid
    // ahead that a closing counted comes off the parts paid in and is named in words beside them.
    const auto hundredths = [&](int index) {
        const Variant v = operation.getValue(index);
        return v.isEmpty() ? 0 : v.toInt();
    };
    const DebtSums parts{.base = hundredths(TPenaltyOperationInfo::oOP_SUM),
                         .perc = hundredths(TPenaltyOperationInfo::oOP_PERC_SUM),
                         .penalty = hundredths(TPenaltyOperationInfo::oOP_PENALTY_SUM),
                         .storage = hundredths(TPenaltyOperationInfo::oOP_STORAGE_SUM)};
    // Both forms are needed: the stored parts, signs included, show a credit and the money to give
    // back, and the converted ones give the sums taken in.
    const DebtSums paid = paidInParts(parts);
    addPaidInParams(*this, parts);
    // A closing whose credit is larger than the debt: the excess the client gets back.
    addMoneyParam(QStringLiteral("MONEY_BACK_SUM"), moneyBackOf(parts) / 100.0);

    const TPenaltyContractInfo contract(operation.getValue(TPenaltyOperationInfo::oDEPOSIT_ID).toInt(),
                                        nullptr);
    const DateTime opDate = operation.getValue(TPenaltyOperationInfo::oOP_DATE).toDateTime();
    // The planned closing is counted from the day of this operation, not from the contract date,
    // and the debt below is taken on that day.
    const DateTime planClose = opDate.datePart().addDays(contract.getDaysToPlanClose(operation));
    addParam(QStringLiteral("CONTRACT_CLOSE_PLAN_AFTER_OP"), planClose);
    // What is owed after this operation: the calculation stops before the operation that follows it
    // (none: every operation counts), so that this one is applied.
    const Variant nextId = udb::getField(
        nullptr,
        QStringLiteral("select first 1 OP_ID from PENALTY_OPERATIONS where DEPOSIT_ID = %1 and (OP_DATE > %2 "
                       "or (OP_DATE = %2 and OP_ID > %3)) order by OP_DATE, OP_ID")
            .arg(operation.getValue(TPenaltyOperationInfo::oDEPOSIT_ID).toInt())
            .arg(udb::var2DbVar(Variant(opDate.datePart())))
            .arg(operationId),
        QStringLiteral("OP_ID"), Variant(), QString());
    // Stays null when this operation is the last one. It is declared before calc, which is given
    // its address, so it lives longer.
    std::unique_ptr<TPenaltyOperationInfo> next;
    if (!nextId.isEmpty()) {
        next = std::make_unique<TPenaltyOperationInfo>(nextId.toInt(), false);
        next->Select();
        // The next operation only ends the run: its own uncharged days belong to its date, not to the
        // plan date of this one. The copy is never stored.
        next->setValue(TPenaltyOperationInfo::oNON_CALC_DAYS, 0);
    }
    PercCalc calc(&contract, next.get());
    const DebtSums debt = calc.getDebt(planClose, false, false);
    addMoneyParam(QStringLiteral("DEBT_SUM"), debt.base / 100.0);
    addMoneyParam(QStringLiteral("DEBT_PERCENT"), debt.perc / 100.0);
    addMoneyParam(QStringLiteral("DEBT_STORAGE"), debt.storage / 100.0);
    // The total of the three debt lines above; the penalty is in neither the lines nor the total.
    addMoneyParam(QStringLiteral("DEBT_ALL"), (debt.base + debt.perc + debt.storage) / 100.0);

    addParam(QStringLiteral("INFO"), operation.getValue(TPenaltyOperationInfo::oOP_INFO));
    addParam(QStringLiteral("REGISTER_DATE"), operation.getValue(TPenaltyOperationInfo::oOP_DATE));
    // A loan increase has a negative base and prints here without its sign. With base -50000 and
    // interest 1200, SUM is 500.00 while TOTAL_SUM counts the interest alone, 12.00.
    addMoneyParam(QStringLiteral("SUM"), std::abs(paid.base) / 100.0);
    // The money the cash desk took in: the principal repaid (none for a loan increase) and the charges.
    addMoneyParam(QStringLiteral("TOTAL_SUM"),
                  (std::max(paid.base, 0) + paid.perc + paid.penalty + paid.storage) / 100.0);

    // The rates the debt calculation reads: an indexed contract of no branch reads the current branch's.
    const int own = filialOf(contract);
    // A contract of branch 5 asks for the rate branch of 5, an indexed one without a branch passes
    // 0, and one that is neither keeps its -1. std::max turns the -1 of filialOf() into that 0.
    const int filialId = own > 0 || contract.getDepositInt(TPenaltyContractInfo::dIS_USD_EXCHANGE) == 1
                             ? FilialsDir::scRateFilialId(std::max(own, 0))
                             : own;
    // The rate starts at 1.0, which is what prints if findRate() leaves it untouched.
    const auto usd = [filialId](DateTime date) {
        double rate = 1.0;
        TExchangeInfo(filialId, date).findRate(rate, date);
        return rate;
    };
    addMoneyParam(
        QStringLiteral("BEGIN_USD"),
        usd(contract.getContractValue(TPenaltyContractInfo::cCONTRACT_DATE).toDateTime().datePart()));
    // The rate on the day of the operation, set against BEGIN_USD, the rate on the day of the
    // contract.
    addMoneyParam(QStringLiteral("END_USD"), usd(opDate.datePart()));
    addMoneyParam(QStringLiteral("PERC_W_USD"),
                  round2(static_cast<double>(PercCalc::scGetDayRate(contract, opDate.datePart()))));
}

// ---- WARRANT --------------------------------------------------------------------------------------

ReportParamWarrant::ReportParamWarrant() : ReportParameters(QStringLiteral("WARRANT")) {}

// Prints one cash order, which can be asked for in three ways: by its id, by contract and code, or
// by operation and code. The caller does not name the way; it follows from which arguments are
// filled in.
void ReportParamWarrant::fill(int warrantId, int contractId, int operationId, const QString& code) {
    clear();
    WarrantInfo order;
    // The text "0" stands for no code. The lookups by contract and by operation need a code, so
    // such a request is served by the order id.
    const bool noCode = code == QStringLiteral("0");
    bool found;
    // Contract 15, operation -1 and a real code load by contract; operation 3 and a real code load
    // by operation; a request without a code, or without an operation once the first case is ruled
    // out, loads by id. The first test wants exactly -1: operation 0 goes to the lookup by id even
    // when a contract is given.
    if (contractId > 0 && !noCode && operationId == -1)
        found = order.loadByContract(contractId, code, nullptr);
    else if (operationId <= 0 || noCode)
        found = order.loadById(warrantId, nullptr);
    else
        found = order.loadByOperation(operationId, code, nullptr);
    // An order that was not found leaves the group empty, so no figures of an earlier order remain
    // after the clear() above.
    if (!found) return;
    addParam(QStringLiteral("NUMBER"), order.GetField(WarrantInfo::wNUMBER));
    addParam(QStringLiteral("DATE"), order.GetField(WarrantInfo::wW_DATE));
    addParam(QStringLiteral("ACCOUNT_NUMBER"), order.GetField(WarrantInfo::wACCOUNT_NUMBER));
    // units() turns a null amount into 0, here and for the parts below, so an order without some
    // of its parts still prints numbers.
    addMoneyParam(QStringLiteral("SUM"), units(order.GetField(WarrantInfo::wW_SUM)));
    addParam(QStringLiteral("OP_SUBJECT"), order.GetField(WarrantInfo::wOPERATION_SUBJECT));
    addParam(QStringLiteral("FOUNDATION"), order.GetField(WarrantInfo::wFOUNDATION));
    addParam(QStringLiteral("ADDITION"), order.GetField(WarrantInfo::wADDITION));
    addParam(QStringLiteral("IDENTIFICATION"), order.GetField(WarrantInfo::wIDENTIFICATION_DATA));
    addMoneyParam(QStringLiteral("CREDIT_SUM"), units(order.GetField(WarrantInfo::wCREDIT_SUM)));
    addMoneyParam(QStringLiteral("STORAGE_SUM"), units(order.GetField(WarrantInfo::wSTORAGE_SUM)));
    addMoneyParam(QStringLiteral("PERC_SUM"), units(order.GetField(WarrantInfo::wPERC_SUM)));
    addMoneyParam(QStringLiteral("PEN_SUM"), units(order.GetField(WarrantInfo::wPENALTY)));
}

// ---- CASHBOOK -------------------------------------------------------------------------------------

ReportParamCashBook::ReportParamCashBook()
    : ReportParameters(QStringLiteral("CASHBOOK")), book_(std::make_unique<CashBook>(nullptr)) {}

ReportParamCashBook::~ReportParamCashBook() = default;

// Prints one day of a branch's cash book: the day's rows, the balance before and after, the
// totals, and the number of documents in words. The rows belong to book_, a member, so they are
// still there when the template reads them.
void ReportParamCashBook::fill(DateTime day, int branchId, quint8 sheetNumber) {
    clear();
    const DateTime d = day.datePart();
    const BranchKey branch = BranchKey::ofCashBookKey(branchId);
    // The same day is given as both ends of the period.
    book_->load(d, d, branch, false);
    data::Dataset& rows = *book_->getDataSet();
    int receipts = 0;
    int expenses = 0;
    if (rows.active()) {
        // A row counts as a receipt or an expense if that column holds a non-zero amount; null and
        // 0 are left out. The two tests are separate, so a row with both amounts counts on both
        // sides.
        const auto counts = [&rows](const char* name) {
            const data::Field& f = rows.fieldByName(QLatin1String(name));
            return !f.isNull() && f.asFloat() != 0.0;
        };
        // Walking them fetches every row, all of which a template prints.
        for (rows.first(); !rows.eof(); rows.next()) {
            if (counts("REC_SUM")) ++receipts;
            if (counts("EXP_SUM")) ++expenses;
        }
        // The count left the rows at their end; the template has to start from the first.
        rows.first();
    }
    rows.setObjectName(QStringLiteral("mCashBook"));
    addDataSet(&rows);

    const qint64 begin = WarrantCalculationManager::getBalanceBefore(d, branch);
    // The closing balance is the balance before the following day. Opening 50000 and closing 62000
    // give a TOTAL_SUM of 120.00.
    const qint64 end = WarrantCalculationManager::getBalanceBefore(d.addDays(1), branch);
    qint64 dayReceipts = 0;
    qint64 dayExpenses = 0;
    // The totals come back through the last two arguments, which start at 0.
    WarrantCalculationManager::getDayTotals(d, branch, dayReceipts, dayExpenses);
    addParam(QStringLiteral("DATE"), Variant(d));
    addMoneyParam(QStringLiteral("REMINDER_BEGIN"), begin / 100.0);
    addMoneyParam(QStringLiteral("REMINDER_END"), end / 100.0);
    addMoneyParam(QStringLiteral("TOTAL_SUM"), (end - begin) / 100.0);
    addMoneyParam(QStringLiteral("CARRYING_RECEIPT"), dayReceipts / 100.0);
    addMoneyParam(QStringLiteral("CARRYING_EXPENSE"), dayExpenses / 100.0);
    // Counts of documents are masculine in both languages of amounts in words.
    constexpr quint8 masculine = 1;
    addParam(QStringLiteral("RECEIPT_NUM"), utl::Valuta::numberToWords(receipts, masculine));
    addParam(QStringLiteral("EXPENSE_NUM"), utl::Valuta::numberToWords(expenses, masculine));
    // Sheet number 0 means an unnumbered sheet and prints blank.
    addParam(QStringLiteral("NUMSHEET"), sheetNumber != 0 ? QString::number(sheetNumber) : QString());
}

// ---- REGBOOK --------------------------------------------------------------------------------------

ReportParamRegBook::ReportParamRegBook()
    : ReportParameters(QStringLiteral("REGBOOK")),
      receipts_(std::make_unique<RegBook>(nullptr)),
      expenses_(std::make_unique<RegBook>(nullptr)) {
    table_.setObjectName(QStringLiteral("mRegBook"));
}

ReportParamRegBook::~ReportParamRegBook() = default;

// Joins two separate lists, receipts and expenses of the same period and branch, into one table
// that prints them side by side. A row pairs them by position only, so its two halves need not
// share a date or an order.
void ReportParamRegBook::fill(DateTime firstDay, DateTime lastDay, int branchId) {
    clear();
    const BranchKey branch = BranchKey::ofCashBookKey(branchId);
    // The last argument chooses the side: 0 loads the receipts, 1 the expenses.
    receipts_->load(firstDay.datePart(), lastDay.datePart(), branch, 0);
    expenses_->load(firstDay.datePart(), lastDay.datePart(), branch, 1);
    data::Dataset& r = *receipts_->getDataSet();
    data::Dataset& e = *expenses_->getDataSet();

    // Each side's columns under its letter, of the type and size the list gives them.
    table_.redefine();
    // Both lists are of one class and can have equal column names, so a prefix keeps them apart: a
    // column F becomes RF and EF.
    const auto define = [this](const data::Dataset& side, const QString& prefix) {
        for (int i = 0; i < side.fieldCount(); ++i) {
            const data::Field* f = side.field(i);
            table_.addField(prefix + f->fieldName(), f->dataType(), f->size());
        }
    };
    define(r, QStringLiteral("R"));
    define(e, QStringLiteral("E"));
    table_.open();

    const auto copy = [this](data::Dataset& side, const QString& prefix) {
        // Read once for the whole row: a side that has run out has no current record, so its cells
        // are cleared instead of copied.
        const bool has = !side.eof();
        for (int i = 0; i < side.fieldCount(); ++i) {
            const data::Field* f = side.field(i);
            data::Field& target = table_.fieldByName(prefix + f->fieldName());
            if (has && !f->isNull())
                target.setValue(f->value());
            else
                target.clear();
        }
    };
    r.first();
    e.first();
    // Runs until both sides are used up, so the longer list sets the row count: three receipts and
    // one expense give three rows, the last two with an empty expense half.
    while (!r.eof() || !e.eof()) {
        table_.append();
        copy(r, QStringLiteral("R"));
        copy(e, QStringLiteral("E"));
        table_.post();
        // Each side moves on only while it has rows, so the shorter one waits at its end.
        if (!r.eof()) r.next();
        if (!e.eof()) e.next();
    }
    table_.first();
    addDataSet(&table_);
}

// ---- REGISTER -------------------------------------------------------------------------------------

ReportParamRegister::ReportParamRegister()
    : ReportParameters(QStringLiteral("REGISTER")), list_(std::make_unique<RegisterStructure>(nullptr)) {}

ReportParamRegister::~ReportParamRegister() = default;

// Prints a register: its totals, its description and its rows. The list is a member whose data set
// is passed on without copying, so the next fill changes the rows that a template would read.
void ReportParamRegister::fill(int registerId, bool withClosedPrice) {
    clear();
    // The option is set before the register is chosen, so that it is already in force when the
    // list works on that register.
    list_->setWithClosedPrice(withClosedPrice);
    list_->setRegister(registerId);
    const RegisterStructure& l = *list_;
    // The sums go out as the list returns them, without the division by 100 used elsewhere here,
    // so they have to be in currency units already.
    addMoneyParam(QStringLiteral("SUM"), l.getSum());
    addMoneyParam(QStringLiteral("CREDIT"), l.getCreditSum());
    addMoneyParam(QStringLiteral("PENALTY"), l.getPenaltySum());
    addMoneyParam(QStringLiteral("STORAGE"), l.getStorageSum());
    addMoneyParam(QStringLiteral("SERVICES"), l.getServicesSum());
    addMoneyParam(QStringLiteral("PERCENT"), l.getPercSum());
    addMoneyParam(QStringLiteral("SALE"), l.getRealSum());
    addMoneyParam(QStringLiteral("SUB_PRICE"), l.getSubPriceSum());
    // The parameter exists only when closed prices were asked for; otherwise the name is absent,
    // not 0.
    if (withClosedPrice) addMoneyParam(QStringLiteral("SUB_PRICE_CLOSED"), l.getSubPriceClosedSum());
    addParam(QStringLiteral("DESCRIPTION"), l.getDescription());
    addParam(QStringLiteral("TYPE"), l.getType());
    addParam(QStringLiteral("NUMBER"), l.getNumber());
    addParam(QStringLiteral("SUBJ_TYPE"), l.getSubjTypeName());
    // A register without a date gets no DATE parameter, since a zero date would print as a real
    // one.
    if (!l.getDate().isZero()) addParam(QStringLiteral("DATE"), Variant(l.getDate()));
    data::Dataset& rows = *list_->getDataSet();
    rows.setObjectName(QStringLiteral("mRegister"));
    // A template prints the rows fetched so far: all of them are.
    if (rows.active()) {
        rows.fetchAll();
        // Fetching moves through the rows, so the set is put back to its first one for the
        // template.
        rows.first();
    }
    addDataSet(&rows);
}
