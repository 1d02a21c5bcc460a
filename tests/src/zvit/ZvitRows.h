#pragma once
// Rows and reports the regulatory report tests make for themselves, and reads of what is stored.

#include <QString>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <utility>

#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "u_zvit.h"

// Failure messages show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace zvittest {

inline core::DateTime day(int d, int m, int y) {
    return core::DateTime::encode(y, m, d);
}

// The first column of the statement's first row; null when there is none.
inline core::Variant scalar(const QString& sql) {
    ufb::AutoQuery q(sql, nullptr);
    q->open();
    return q->eof() ? core::Variant::null() : q->field(0)->value();
}

inline int rowsOf(const QString& table, const QString& condition = QStringLiteral("1 = 1")) {
    return scalar(QStringLiteral("select count(*) from %1 where %2").arg(table, condition)).toInt();
}

// The rows of the four tables, in the order reports, company, balance, results.
struct TableRows {
    int reports = 0;
    int company = 0;
    int balance = 0;
    int results = 0;
    friend bool operator==(const TableRows&, const TableRows&) = default;
    friend std::ostream& operator<<(std::ostream& out, const TableRows& r) {
        return out << '{' << r.reports << ", " << r.company << ", " << r.balance << ", " << r.results << '}';
    }
};

inline TableRows tableRows() {
    return {rowsOf(QStringLiteral("ZVIT_REPORTS")),
            rowsOf(QStringLiteral("ZVIT_COMPANY"), QStringLiteral("ID <> 1")),
            rowsOf(QStringLiteral("ZVIT_BALANCE")), rowsOf(QStringLiteral("ZVIT_RESULTS"))};
}

inline std::unique_ptr<TolvZvit::ZvitReportQuarter> quarter(int year, int q) {
    auto r = std::make_unique<TolvZvit::ZvitReportQuarter>();
    r->setPeriod(year, q);
    return r;
}

inline std::unique_ptr<TolvZvit::ZvitReportMonth> month(int year, int m) {
    auto r = std::make_unique<TolvZvit::ZvitReportMonth>();
    r->setPeriod(year, m);
    return r;
}

inline std::unique_ptr<TolvZvit::ZvitReportCustom> custom(core::DateTime begin, core::DateTime end) {
    auto r = std::make_unique<TolvZvit::ZvitReportCustom>();
    r->setPeriod(begin, end);
    return r;
}

// Stores the report and its results lines ({"BP010", value}, ...); the report's id.
inline int storeWithLines(TolvZvit::ZvitReportBase& report,
                          std::initializer_list<std::pair<const char*, qint64>> lines) {
    if (report.firstSave() != 0) throw core::Exception(QStringLiteral("the period is taken already"));
    for (const auto& [code, value] : lines)
        udb::execSql(QStringLiteral("update ZVIT_RESULTS set %1_03 = %2 where ID_REPORT = %3")
                         .arg(QLatin1String(code))
                         .arg(value)
                         .arg(report.getId()));
    return report.getId();
}

}  // namespace zvittest
