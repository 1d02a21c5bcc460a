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
// handed to the central office, each with a gold item of assay 585; then its first export.
inline QByteArray branchFile() {
    static QByteArray file;
    if (!file.isEmpty()) return file;
    tolvtest::TestDatabase db;
    tolvtest::OwnSettingsFile settings{QByteArray()};
    fb::runScriptFolder(db.db(), tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db/demo"));
    fb::runScript(
        db.db(),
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
    std::unique_ptr<fb::Transaction> transaction = udb::createTransaction(&db.db());
    transaction->start();
    const int branch = count(QStringLiteral("select ID from DIR_FILIAL where IS_CURENT = 1"));
    Exporter exporter(branch, transaction.get());
    exporter.setStartDate(core::DateTime::fromDate(QDate::currentDate().addDays(-200)));
    exporter.applyPeriod();
    const Exporter::ExportIds ids = exporter.getExportIds();
    file = packExchangeFile(exporter.buildContent(ids));
    ExchangeContent content = readExchangeFile(file);
    content.header.guid = QStringLiteral("{BRANCH-3}");
    file = packExchangeFile(content);
    transaction->rollback();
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

}  // namespace importtest
