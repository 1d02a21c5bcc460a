#pragma once
// The data of the debt benchmarks: 10,000 contracts of one branch with their operations, dollar rates,
// sales and contracts put on sale, made the way the tests make their database.

#include <QString>

#include "platform/core/DateTime.h"
#include "platform/fb/Database.h"
#include "platform/fb/Script.h"

namespace debtdata {

constexpr int kContracts = 10000;
constexpr int kFirstId = 100000;

// The day every debt is asked on.
inline core::DateTime asked() {
    return core::DateTime::encode(2024, 6, 1);
}

// 10,000 contracts made 10 to 409 days before the asked day, 0 to 10 operations each; every third one
// has a 30-day term that has run out, the others a term longer than their age; every tenth is indexed
// to the dollar, whose rate the branch records daily. Some are closed, put on sale or sold since.
inline void generate(fb::Database& db) {
    fb::runScript(db, QStringLiteral(R"(
set term ^ ;
execute block as
  declare i integer = 0; declare k integer; declare n integer; declare age integer; declare fil integer;
  declare cd date; declare step integer; declare term integer; declare d date;
begin
  select first 1 ID from DIR_FILIAL where IS_CURENT = 1 into :fil;
  d = date '2023-04-01';
  while (d <= date '2024-06-01') do begin
    insert into DIR_EXCHANGE (ID_FILIAL, USD_EXCHANGE, DATA) values (:fil, 250000 + mod(datediff(day from date '2023-04-01' to :d) * 37, 40000), :d);
    d = dateadd(1 day to d);
  end
  while (i < %1) do begin
    age = 10 + mod(i * 37, 400);
    cd = dateadd(-age day to date '2024-06-01');
    term = iif(mod(i, 3) = 0, 30, age + 30);
    insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_STATE, CONTRACT_NUM, FILIAL_ID)
      values (:i + %2, -1, 1, :cd, 0, 'B-' || :i, :fil);
    insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_PERC, PENALTY_PERC, SUBJECT_PRICE,
      STORAGE_TYPE, STORAGE_VAL, IS_USD_EXCHANGE, DOLLAR_PRICE, IS_CALC_PERC_WITH_PENALTY)
      values (:i + %2, 10000 + mod(:i * 7919, 2000000), :term, 1500, 100, 300000, mod(:i, 4), 10,
              iif(mod(:i, 10) = 0, 1, 0), 260000, mod(:i, 2));
    n = mod(i * 7, 11);
    step = age / (n + 1);
    k = 0;
    while (k < n) do begin
      insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_PERC_SUM, OP_STORAGE_SUM, OP_PENALTY_SUM, OP_DATE, NON_CALC_DAYS)
        values (gen_id(GEN_OPERATIONS_ID, 1), :i + %2, iif(mod(:i + :k, 5) = 0, -5000, mod(:i * :k, 3) * 1000),
                mod(:i * 13 + :k * 101, 3000), mod(:k, 2) * 100, 0, dateadd((:k + 1) * :step day to :cd),
                iif(mod(:i + :k, 9) = 0, 1, 0));
      k = k + 1;
    end
    if (mod(i, 13) = 5) then
      update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = dateadd(-(:age / 3) day to date '2024-06-01')
        where CONTRACT_ID = :i + %2;
    else if (mod(i, 17) = 6 or mod(i, 17) = 7) then begin
      d = dateadd(-(age / 2) day to date '2024-06-01');
      insert into TOSALE (CONTRACT_ID, TOSALE_DATE, NON_CALC_DAYS) values (:i + %2, :d, mod(:i, 3));
      if (mod(i, 17) = 7) then begin
        update PENALTY_CONTRACTS set CONTRACT_STATE = 2, CONTRACT_CLOSE = dateadd(2 day to :d) where CONTRACT_ID = :i + %2;
        insert into SALES (CONTRACT_ID, SALE_SUM) values (:i + %2, 20000 + mod(:i * 31, 500000));
      end else
        update PENALTY_CONTRACTS set CONTRACT_STATE = 3 where CONTRACT_ID = :i + %2;
    end
    i = i + 1;
  end
end^
set term ; ^
)")
                          .arg(kContracts)
                          .arg(kFirstId));
}

}  // namespace debtdata
