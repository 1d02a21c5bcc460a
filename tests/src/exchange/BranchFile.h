#pragma once
// The branch file the import suites start from: the demo data as branch number 3 with a valuation
// service and two acts, exported once per test program; and the office read back as text.

#include <QDate>
#include <QStringList>

#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "platform/fb/Script.h"
#include "tests/support/OwnSettingsFile.h"
#include "tests/support/TestDatabase.h"
#include "u_Importer.h"

namespace importtest {

using namespace ExportImport;

inline QString rows(const QString& sql, fb::Transaction* transaction = nullptr) {
    ufb::AutoQuery q(sql, transaction);
    q->open();
    QStringList values;
    for (; !q->eof(); q->next()) {
        QStringList fields;
        for (int i = 0; i < q->fieldCount(); ++i)
            fields << (q->field(i)->isNull() ? QStringLiteral("NULL") : q->field(i)->value().toText());
        values << fields.join(u',');
    }
    return values.join(u';');
}

inline int count(const QString& sql, fb::Transaction* transaction = nullptr) {
    return rows(sql, transaction).toInt();
}

// Every row of every table of the database, ordered, as text: two dumps are equal when nothing changed.
inline QString wholeDatabase() {
    QString dump;
    for (const QString& table :
         rows(
             QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0 and "
                            "RDB$VIEW_BLR is null order by 1"))
             .split(u';')) {
        ufb::AutoQuery q(QStringLiteral("select * from ") + table, nullptr);
        q->open();
        QStringList lines;
        for (; !q->eof(); q->next()) {
            QStringList fields;
            for (int i = 0; i < q->fieldCount(); ++i)
                fields << (q->field(i)->isNull() ? QStringLiteral("NULL") : q->field(i)->value().toText());
            lines << fields.join(u',');
        }
        lines.sort();
        dump += table + u'\n' + lines.join(u'\n') + u'\n';
    }
    return dump;
}

// The lines of two dumps that differ, "-" before and "+" after: empty when the database is as it was.
inline QString changes(const QString& before, const QString& after) {
    const QStringList a = before.split(u'\n');
    const QStringList b = after.split(u'\n');
    QStringList out;
    for (const QString& line : a)
        if (!b.contains(line)) out << u'-' + line;
    for (const QString& line : b)
        if (!a.contains(line)) out << u'+' + line;
    return out.join(u'\n');
}

// The branch: the demo data as branch number 3, a valuation service, an act to a warehouse and an act
// handed to the central office, each with a gold item of assay 585.
inline void fillBranch(fb::Database& branch) {
    fb::runScriptFolder(branch, tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db/demo"));
    fb::runScript(
        branch,
        QStringLiteral(
            "update DIR_FILIAL set NUMBER = 3 where IS_CURENT = 1;\n"
            "insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) select "
            "gen_id(GEN_ADD_SERVICES_ID, "
            "1), S.ID, S.NAME, C.CONTRACT_ID, C.CONTRACT_DATE, 2000 from DIR_ADD_SERVICES S, "
            "PENALTY_CONTRACTS C "
            "where S.CODE = 'VALUATION';\n"
            "insert into ACT (ID, NUM, ACT_DATE, ID_SUBJTYPE, ID_FILIAL, ID_WARE_FROM, ID_WARE_TO, "
            "IS_BLOCKED) "
            "select 901, 'А-1', current_date, T.ID, F.ID, 1, 2, 0 from DEPOSIT_TYPES T, DIR_FILIAL F where "
            "T.CODE "
            "= 'GOLD' and F.IS_CURENT = 1;\n"
            "insert into ACT (ID, NUM, ACT_DATE, ID_SUBJTYPE, ID_FILIAL, ID_WARE_FROM, ID_WARE_TO, "
            "IS_BLOCKED) "
            "select 902, 'А-2', current_date, T.ID, F.ID, 1, NULL, 0 from DEPOSIT_TYPES T, DIR_FILIAL F "
            "where "
            "T.CODE = 'GOLD' and F.IS_CURENT = 1;\n"
            "insert into ACT_SUBJ (ID, ID_ACT, ID_CONTRACT, ID_SUBJ_CONTR, DEB_SUM) select first 1 911, 901, "
            "S.ID_CONTRACT, S.ID, 100 from SUBJECTS S join SUBJECTS_GOLD G on G.ID = S.ID order by S.ID;\n"
            "insert into ACT_SUBJ (ID, ID_ACT, ID_CONTRACT, ID_SUBJ_CONTR, DEB_SUM) select first 1 912, 902, "
            "S.ID_CONTRACT, S.ID, 200 from SUBJECTS S join SUBJECTS_GOLD G on G.ID = S.ID order by S.ID "
            "desc;\n"
            "insert into ACT_SUBJ_GOLD (ID, ID_PROBE, PROBE_NAME, WEIGHT, QUANTITY) select A.ID, T.ID, "
            "T.PROB_NAME, 3.5, 1 from ACT_SUBJ A, GOLD_TARIF T where T.PROB_NAME = '585';\n"
            // Changed yesterday, a whole day before the export; the period reaches back to the rates.
            "update PENALTY_CONTRACTS set MODIFY_DATE = current_date - 1;\n"
            "update WARRANTES set MODIFY_DATE = current_date - 1;\n"
            "update ACT set MODIFY_DATE = current_date - 1;\n"
            "commit;\n"));
}

// The period of the branch's first export, reaching back to the rates.
inline void firstPeriod(Exporter& exporter) {
    exporter.setStartDate(core::DateTime::fromDate(QDate::currentDate().addDays(-200)));
    exporter.applyPeriod();
}

// The branch's first export, of the branch as fillBranch fills it and the script then changes it.
inline QByteArray exportBranch(const QString& script = QString()) {
    tolvtest::TestDatabase db;
    tolvtest::OwnSettingsFile settings{QByteArray()};
    fillBranch(db.db());
    if (!script.isEmpty()) fb::runScript(db.db(), script);
    QByteArray file;
    std::unique_ptr<fb::Transaction> transaction = udb::createTransaction(&db.db());
    transaction->start();
    const int branch = count(QStringLiteral("select ID from DIR_FILIAL where IS_CURENT = 1"));
    Exporter exporter(branch, transaction.get());
    firstPeriod(exporter);
    const Exporter::ExportIds ids = exporter.getExportIds();
    file = packExchangeFile(exporter.buildContent(ids));
    ExchangeContent content = readExchangeFile(file);
    content.header.guid = QStringLiteral("{BRANCH-3}");
    file = packExchangeFile(content);
    transaction->rollback();
    return file;
}

// The branch's first export, made once per test program.
inline QByteArray branchFile() {
    static const QByteArray file = exportBranch();
    return file;
}

inline ExchangeContent branchContent() {
    return readExchangeFile(branchFile());
}

// Matches each branch row of the table to the office row of the same name.
inline bool matchByName(Correspondentor& corresp, const QString& table) {
    const auto& info = corresp.getCorrespTables().at(table);
    for (const auto& [snapshot, name] : corresp.getFilialNames()) {
        if (snapshot.table != table) continue;
        ufb::AutoQuery q(
            QStringLiteral("select %1 from %2 where %3 = :NAME").arg(info.idField, table, info.nameField),
            corresp.getTransaction());
        q->setParam(QStringLiteral("NAME"), name);
        q->open();
        if (!q->eof()) corresp.setOfficeId(table, snapshot.id, q->field(0)->asInteger());
    }
    return true;
}

// The office: branches 3 (imported before) and 4, and directories that hold the branch's names under
// other ids.
inline void fillOffice(fb::Database& office) {
    fb::runScript(
        office,
        QStringLiteral(
            "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (5, 3, 'Філія 3', 1);\n"
            "insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT) values (6, 4, 'Філія 4', 0);\n"
            "insert into PLACES (PLACE_ID, PLACE_NAME) values (40, 'Склад ЦО');\n"
            "insert into DIR_DRAGME_TYPE (ID, NAME) values (30, 'Платина');\n"
            "insert into DIR_DRAGME_TYPE (ID, NAME) values (31, 'Серебро');\n"
            "insert into DIR_DRAGME_TYPE (ID, NAME) values (32, 'Золото');\n"
            "insert into GOLD_TARIF (ID, PROB_NAME, ID_ME_TYPE, PRICE_PER_GRAM, DEPOSIT_PER_GRAM) values "
            "(50, '925', 31, 1, 1);\n"
            "insert into GOLD_TARIF (ID, PROB_NAME, ID_ME_TYPE, PRICE_PER_GRAM, DEPOSIT_PER_GRAM) values "
            "(51, '750', 32, 1, 1);\n"
            "insert into GOLD_TARIF (ID, PROB_NAME, ID_ME_TYPE, PRICE_PER_GRAM, DEPOSIT_PER_GRAM) values "
            "(52, '585', 32, 1, 1);\n"
            "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (70, 'Страхование залога', 0);\n"
            "insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (71, 'Оценка имущества', 0);\n"
            "commit;\n"));
}

// The relations of what the office holds of the branch, by the branch's own ids and the office's names,
// never by the office's keys.
inline QString branchRelations() {
    QStringList all;
    for (const char* sql : {
             "select C.ID_NATIVE, C.CONTRACT_NUM, C.FILIAL_ID, D.DEPOSIT_SUM from PENALTY_CONTRACTS C join "
             "PENALTY_DEPOSITS D on D.CONTRACT_ID = C.CONTRACT_ID where C.FILIAL_ID = 5 order by 1",
             "select C.ID_NATIVE as C, O.ID_NATIVE as O, O.OP_SUM from PENALTY_OPERATIONS O join "
             "PENALTY_CONTRACTS C on "
             "C.CONTRACT_ID = O.DEPOSIT_ID where C.FILIAL_ID = 5 order by 1, 2",
             "select C.ID_NATIVE as C, S.ID_NATIVE as S, S.NAME, G.PROB_NAME from SUBJECTS S join "
             "PENALTY_CONTRACTS C on "
             "C.CONTRACT_ID = S.ID_CONTRACT left join SUBJECTS_GOLD G on G.ID = S.ID where C.FILIAL_ID = 5 "
             "order "
             "by 1, 2",
             "select C.ID_NATIVE as C, A.ID_NATIVE as A, D.NAME, A.PRICE from ADD_SERVICES A join "
             "PENALTY_CONTRACTS C on "
             "C.CONTRACT_ID = A.ID_OBJ join DIR_ADD_SERVICES D on D.ID = A.ID_SERVICE where C.FILIAL_ID = 5 "
             "order by 1, 2",
             "select C.ID_NATIVE, S.SALE_SUM from SALES S join PENALTY_CONTRACTS C on C.CONTRACT_ID = "
             "S.CONTRACT_ID where C.FILIAL_ID = 5 order by 1",
             "select W.ID_NATIVE as W, W.NUMBER, W.W_SUM, R.ID_NATIVE as R, C.ID_NATIVE as C, O.ID_NATIVE as "
             "O from WARRANTES W left "
             "join REGISTERS R on R.ID = W.ID_REGISTER left join PENALTY_CONTRACTS C on C.CONTRACT_ID = "
             "W.ID_CONTRACT left join PENALTY_OPERATIONS O on O.OP_ID = W.ID_OPERATION where W.ID_FILIAL = 5 "
             "order by 1",
             "select R.ID_NATIVE, R.R_NUMBER from REGISTERS R where R.ID_FILIAL = 5 order by 1",
             "select A.ID_NATIVE as A, A.NUM, I.WARE_TO, S.DEB_SUM, C.ID_NATIVE as C, SC.ID_NATIVE as S, "
             "G.ID_PROBE from ACT A "
             "join ACT_IMPORT I on I.ID = A.ID join ACT_SUBJ S on S.ID_ACT = A.ID left join "
             "PENALTY_CONTRACTS C "
             "on C.CONTRACT_ID = S.ID_CONTRACT left join SUBJECTS SC on SC.ID = S.ID_SUBJ_CONTR left join "
             "ACT_SUBJ_GOLD G on G.ID = S.ID where A.ID_FILIAL = 5 order by 1",
             "select DATA, USD_EXCHANGE from DIR_EXCHANGE where ID_FILIAL = 5 order by 1",
             "select TABLE_NAME, ID_IN_FILIAL, ID_IN_OFFICE from DIR_CORRESP where ID_FILIAL = 5 order by 1, "
             "2",
         })
        all << rows(QString::fromUtf8(sql));
    return all.join(u'\n');
}

// A whole import of the file into the office, matching directories by name, committed.
inline void importFile(fb::Database& office, const QByteArray& archive) {
    std::unique_ptr<fb::Transaction> transaction = udb::createTransaction(&office);
    transaction->start();
    Importer importer(transaction.get());
    importer.readArchive(archive);
    importer.checkBeforeImport();
    importer.importFromFile(false, &matchByName);
    transaction->commit();
}

}  // namespace importtest
