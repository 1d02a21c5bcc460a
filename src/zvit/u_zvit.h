#pragma once
// The regulatory financial report as stored: one ZVIT_REPORTS row per type and period with one row in
// each of its child tables (company copy, balance sheet, results statement), the period arithmetic and
// names of the three report types, and the results values since 1 January.

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/DateTime.h"

namespace TolvZvit {

// The stored REP_TYPE of a report.
enum ZvitRepType : quint8 { zrtQuarter = 0, zrtMonth = 1, zrtCustom = 2 };

// The results statement of one report: 45 integer lines (36 money lines in hundredths, then 9 counts)
// and the two rates of line BP120. The lines are 64-bit: a year's loans of a head office pass the
// 32-bit range of hundredths.
struct ZvitResultsValues {
    static constexpr int kLineCount = 45;
    static constexpr int kMoneyLineCount = 36;
    // The index of a line's name ("BP081") among the integer lines of the catalogue (u_ZvitLines), -1
    // for none.
    static int indexOf(const QString& code);

    std::array<qint64, kLineCount> lines{};
    float bp120_03 = 0.0f;  // the period's mean rate, percent
    float bp120_04 = 0.0f;  // the mean rate since 1 January, percent

    qint64& line(const QString& code);
    qint64 line(const QString& code) const;

    void clear();
    // Each integer line added; the rates of the sum are 0.
    static ZvitResultsValues sum(const ZvitResultsValues& a, const ZvitResultsValues& b);

    friend bool operator==(const ZvitResultsValues&, const ZvitResultsValues&) = default;
};

class ZvitReportBase {
public:
    virtual ~ZvitReportBase();
    ZvitReportBase(const ZvitReportBase&) = delete;
    ZvitReportBase& operator=(const ZvitReportBase&) = delete;

    virtual core::DateTime getBeginDate() const = 0;
    // The last day of the period, inclusive.
    virtual core::DateTime getEndDate() const = 0;
    // The period from stored dates.
    virtual void setPeriodDates(core::DateTime begin, core::DateTime end) = 0;
    virtual QString getPeriodName(bool withYear) const = 0;
    // The sums of the same type's stored reports whose period begins in this year before this one.
    virtual ZvitResultsValues loadPrevResults() const;

    // A new, empty report of the type; any other type raises.
    static std::unique_ptr<ZvitReportBase> scCreateZvitReport(int type);
    // The stored report; a missing id raises the record's missing-field error for REP_TYPE.
    static std::unique_ptr<ZvitReportBase> scLoadZvitReport(int id);

    quint8 getRepType() const { return repType_; }
    int getId() const { return id_; }
    void setId(int id) { id_ = id; }
    core::DateTime getLodgDate() const { return lodgDate_; }
    void setLodgDate(core::DateTime date) { lodgDate_ = date; }

    // The ID of the report's row in the child table, 0 when it has none.
    int getChildRecId(const QString& tableName) const;
    int getCompanyRecId() const;
    int getBalanceRecId() const;
    int getResultsRecId() const;

    // The id of the stored report of the same type and period, 0 when there is none. New reports only.
    int isRepPeriodBusy() const;
    // Stores a new report with its three child rows: 0 when stored, else the id of the stored report
    // that already holds the type and period (then nothing is stored).
    int firstSave();
    // Stores the lodgement date of a stored report.
    void save();

    core::DateTime getYearBeginDate() const;
    ZvitResultsValues loadThisResults() const;

    // Runs once, between the uniqueness test and the inserts of the next first save, so that a test can
    // store the same period from another workstation there. Empty: none.
    static void setFirstSaveGapHook(std::function<void()> hook);

protected:
    explicit ZvitReportBase(quint8 repType) : repType_(repType) {}

private:
    quint8 repType_;
    int id_ = 0;
    core::DateTime lodgDate_;
};

class ZvitReportQuarter : public ZvitReportBase {
public:
    ZvitReportQuarter() : ZvitReportBase(zrtQuarter) {}

    core::DateTime getBeginDate() const override;
    core::DateTime getEndDate() const override;
    void setPeriodDates(core::DateTime begin, core::DateTime end) override;
    QString getPeriodName(bool withYear) const override;

    void setPeriod(int year, int quarter);
    int getYear() const { return year_; }
    int getQuarter() const { return quarter_; }

private:
    int year_ = 0;
    int quarter_ = 0;
};

class ZvitReportMonth : public ZvitReportBase {
public:
    ZvitReportMonth() : ZvitReportBase(zrtMonth) {}

    core::DateTime getBeginDate() const override;
    core::DateTime getEndDate() const override;
    void setPeriodDates(core::DateTime begin, core::DateTime end) override;
    QString getPeriodName(bool withYear) const override;

    void setPeriod(int year, int month);
    int getYear() const { return year_; }
    int getMonth() const { return month_; }

private:
    int year_ = 0;
    int month_ = 0;
};

class ZvitReportCustom : public ZvitReportBase {
public:
    ZvitReportCustom() : ZvitReportBase(zrtCustom) {}

    core::DateTime getBeginDate() const override { return begin_; }
    core::DateTime getEndDate() const override { return end_; }
    void setPeriodDates(core::DateTime begin, core::DateTime end) override;
    QString getPeriodName(bool withYear) const override;
    // A chosen period has no earlier reports: zeros, without a read.
    ZvitResultsValues loadPrevResults() const override;

    void setPeriod(core::DateTime begin, core::DateTime end);

private:
    core::DateTime begin_;
    core::DateTime end_;
};

// The unit's message texts in the language (1 Russian, 2 Ukrainian), for the shell's translator.
std::vector<std::pair<QString, QString>> zvitTexts(int language);

}  // namespace TolvZvit
