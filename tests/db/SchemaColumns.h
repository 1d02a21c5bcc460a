#pragma once
// Columns the program addresses in the database, for schema tests that check each one exists in a
// freshly built database. Physical column order is not checked: the position lists live in the code.
// The position lists of the records already built are the program's own arrays, not copies, so that a
// misspelt column in the program fails the schema test.

#include <iterator>
#include <vector>

#include "PenaltyContracts.h"
#include "PenaltyDirectories.h"
#include "PenaltyOperations.h"
#include "PenaltySales.h"
#include "TClients.h"
#include "u_DbFields.h"
#include "u_Exchange.h"
#include "u_ExportImport.h"
#include "u_filials.h"

namespace tolvtest {

struct TableColumns {
    const char* list;  // the program's name for the list, for failure messages
    const char* table;
    std::vector<const char*> columns;
};

template <std::size_t N>
TableColumns programList(const char* list, const char* table, const char* const (&columns)[N]) {
    return {list, table, std::vector<const char*>(std::begin(columns), std::end(columns))};
}

// The column lists that the program's record classes address by position.
inline std::vector<TableColumns> programPositionLists() {
    using namespace TolvLogic;
    return {
        programList("dirFilialFields", "DIR_FILIAL", dirFilialFields),
        programList("penaltyContractsFields", "PENALTY_CONTRACTS", penaltyContractsFields),
        programList("penaltyDepositsFields", "PENALTY_DEPOSITS", penaltyDepositsFields),
        programList("contractImportFields", "CONTRACT_IMPORT", contractImportFields),
        programList("penaltyOperationsFields", "PENALTY_OPERATIONS", penaltyOperationsFields),
        programList("salesFields", "SALES", salesFields),
        programList("toSaleFields", "TOSALE", toSaleFields),
        programList("goldTarifFields", "GOLD_TARIF", goldTarifFields),
        programList("zvitCompanyFields", "ZVIT_COMPANY", zvitCompanyFields),
        programList("warrantesFields", "WARRANTES", warrantesFields),
        programList("registersFields", "REGISTERS", registersFields),
        programList("dirWarrantesFields", "DIR_WARRANTES", dirWarrantesFields),
        programList("dirExchangeFields", "DIR_EXCHANGE", dirExchangeFields),
        programList("actFields", actTableName, actFields),
        programList("parcelFields", parcelTableName, parcelFields),
        programList("zayavleniyaFields", "ZAYAVLENIYA", zayavleniyaFields),
        programList("clientsFields", "CLIENTS", clientsFields),
    };
}

// Columns the same record classes read or write by name, beside their position lists.
static const TableColumns kNamedColumns[] = {
    {"branch act counter", "DIR_FILIAL", {"ACT_AUTOINC"}},
    {"contract by name", "PENALTY_CONTRACTS", {"MODIFY_DATE", "ID_NATIVE"}},
    {"pledge type of the terms", "PENALTY_DEPOSITS", {"CONTRACT_ID", "DEPOSIT_TYPE"}},
    {"import row key", "CONTRACT_IMPORT", {"CONTRACT_ID"}},
    {"gold tariff metal kind", "GOLD_TARIF", {"ID_ME_TYPE"}},
    {"act by name", "ACT", {"MODIFY_DATE", "ID_NATIVE"}},
    {"report link of company copies", "ZVIT_COMPANY", {"ID_REPORT"}},
    {"native ids", "PENALTY_OPERATIONS", {"ID_NATIVE"}},
    {"native ids", "SUBJECTS", {"ID_NATIVE"}},
    {"native ids", "ADD_SERVICES", {"ID_NATIVE"}},
    {"native ids", "WARRANTES", {"ID_NATIVE"}},
    {"native ids", "REGISTERS", {"ID_NATIVE"}},
};

// The columns each table of the branch exchange may carry in its lines (key, parent link, exchanged
// columns and native id) are the exchange parts' own sets (ExportImport::exchangeLineColumns), not copies.
// Beside them the import writes these by name.
static const TableColumns kImportColumns[] = {
    {"branch of imported rows", "PENALTY_CONTRACTS", {"FILIAL_ID"}},
    {"branch of imported rows", "WARRANTES", {"ID_FILIAL", "MODIFY_DATE"}},
    {"branch of imported rows", "REGISTERS", {"ID_FILIAL"}},
    {"branch of imported rows", "ACT", {"ID_FILIAL"}},
    {"branch of imported rows", "COMMISSION_HEADER", {"ID_FILIAL"}},
    {"service events", "DIR_ADD_SERVICES", {"ID_EVENT"}},
    {"correspondence", "DIR_CORRESP", {"ID", "ID_FILIAL", "TABLE_NAME", "ID_IN_FILIAL", "ID_IN_OFFICE"}},
};

}  // namespace tolvtest
