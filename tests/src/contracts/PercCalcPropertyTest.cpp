// The two shortcuts of the debt calculation (stepping over the days on which nothing changes, and
// starting at the last checkpoint) must never change a figure: generated contracts are computed with and
// without each.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <optional>
#include <random>

#include "ContractRows.h"
#include "PenaltyContracts.h"
#include "kv_Money100.h"
#include "u_PercCalc.h"
#include "u_accruals.h"

using core::DateTime;
using namespace contracttest;
using namespace TolvLogic;

namespace {

struct Generated {
    DebtTerms terms;
    std::vector<OpRow> rows;  // by date and id, without checkpoints
    DollarRates rates;
    std::vector<int> askedDays;
    int tailDays = 0;
    int bounding = -1;  // index of the row being edited
    int from = 0;       // the first day whose snapshots are kept
};

// What a draw may be asked to hold beyond the usual.
struct Draws {
    std::optional<bool> indexed;  // else drawn
    bool dailyRates = false;      // a dollar rate every day, else every 5 to 40 days
    bool hugeSums = false;        // deposits whose interest outgrows 32 bits within the term
    int opsWithin = 120;          // the operations fall on the first so many days
};

Generated generate(std::mt19937& rng, int firstOpId, const Draws& draws = {}) {
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto chance = [&](int oneIn) { return pick(1, oneIn) == 1; };
    Generated g;
    DebtTerms& t = g.terms;
    t.contractDate = DateTime::encode(2011, 1, 1).dayNumber() + pick(0, 400);
    t.depositSum = pick(1, 200) * pick(100, 10000);
    t.penaltyDays = pick(7, 60);
    t.depositPerc = pick(0, 3000);
    t.penaltyPerc = pick(0, 300);
    t.subjectPrice = pick(0, 3000000);
    t.isCalcPercWithPenalty = chance(3);
    t.exceedDays = pick(0, 5);
    t.isPrivInExceed = chance(3);
    t.isPenalFromRetSum = chance(4) ? 1 : 0;
    t.minAccrualDays = chance(3) ? pick(1, 10) : 0;
    t.storageType = pick(0, 3);
    t.storageVal = pick(0, 300);
    t.isStorageStartWPen = chance(2);
    t.storageMinDays = chance(3) ? pick(1, 5) : 0;
    t.isUsdExchange = chance(4);
    if (draws.indexed) t.isUsdExchange = *draws.indexed;
    if (draws.hugeSums) t.depositSum = pick(100000000, 2000000000);
    t.isMakeExchangeByIncrease = chance(2);
    t.dollarPrice = t.isUsdExchange ? pick(40000, 60000) : 0;
    if (t.isUsdExchange) {
        for (int d = t.contractDate - 20; d < t.contractDate + 150; d += draws.dailyRates ? 1 : pick(5, 40)) {
            g.rates.rates.emplace_back(d, Money100::fromTenThousandths(pick(40000, 60000)));
        }
    }
    const int count = pick(0, 10);
    std::vector<int> days;
    for (int i = 0; i < count; ++i) days.push_back(t.contractDate + pick(0, draws.opsWithin));
    std::sort(days.begin(), days.end());
    for (int i = 0; i < count; ++i) {
        OpRow r;
        r.opId = firstOpId + i;
        r.date = days[i];
        const int kind = pick(0, 5);
        r.sum = kind == 0 ? -pick(1, 50000) : kind == 1 ? pick(1, t.depositSum) : 0;
        r.percSum = pick(0, 8000);
        r.storageSum = pick(0, 1000);
        r.penaltySum = pick(0, 2000);
        r.nonCalcDays = chance(4) ? pick(1, 3) : 0;
        g.rows.push_back(r);
        if (r.sum >= 0) g.rates.paymentDates.push_back(r.date);
    }
    for (int i = 0; i < 3; ++i) g.askedDays.push_back(t.contractDate + pick(0, 180));
    if (chance(5)) g.tailDays = pick(1, 2);
    if (!g.rows.empty() && chance(6)) g.bounding = pick(0, count - 1);
    return g;
}

// Keeps what a run writes, as the operation rows would.
class MemoryCheckpoints : public CheckpointSink {
public:
    // offset: the index in rows of the run's first row.
    explicit MemoryCheckpoints(std::vector<OpRow> rows, std::size_t offset = 0)
        : rows(std::move(rows)), offset(offset) {}
    void updateOperationDebt(std::size_t row, const OpItem& item) override {
        OpRow& r = rows[offset + row];
        // A figure past the stored columns' 32 bits is not stored (the database's sink refuses it).
        for (const qint64 figure : {item.perc.sum, item.storage.sum, item.penalty.sum})
            if (figure < INT_MIN || figure > INT_MAX) return;
        r.hasRest = true;
        r.restBase = item.base;
        r.restPerc = int(item.perc.sum);
        r.restStorage = int(item.storage.sum);
        r.restPenalty = int(item.penalty.sum);
    }
    std::vector<OpRow> rows;
    std::size_t offset;
};

struct Sums {
    qint64 base, perc, penalty, storage;
    friend bool operator==(const Sums&, const Sums&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Sums& s) {
        return out << s.base << '/' << s.perc << '/' << s.penalty << '/' << s.storage;
    }
};

// The run to the asked day, as the engine plans it for the generated contract.
RunRequest requestFor(const Generated& g, const std::vector<OpRow>& rows, int asked, bool skipAhead,
                      bool startAtCheckpoint) {
    RunRequest request;
    request.from = g.from;
    request.to = asked;
    request.begin = g.terms.contractDate;
    request.end = asked;
    request.tailDays = g.tailDays;
    if (g.bounding >= 0) {
        request.boundingOpId = rows[g.bounding].opId;
        request.hasBoundingDate = true;
        request.boundingDate = rows[g.bounding].date;
        request.tailDays = rows[g.bounding].nonCalcDays;
    }
    request.skipAhead = skipAhead;
    request.startAtCheckpoint = startAtCheckpoint;
    return request;
}

Sums run(const Generated& g, const std::vector<OpRow>& rows, int asked, bool skipAhead,
         bool startAtCheckpoint, CheckpointSink* sink) {
    std::vector<OpItem> items;
    PercCalcState state(g.terms, &g.rates, rows, requestFor(g, rows, asked, skipAhead, startAtCheckpoint),
                        sink);
    state.run(items);
    const OpItem& last = items.back();
    return {last.base, last.perc.sum, last.penalty.sum, last.storage.sum};
}

TEST(PercCalcProperty, ShortcutsChangeNoFigure) {
    std::mt19937 rng(20240611);
    for (int n = 0; n < 3000; ++n) {
        const Generated g = generate(rng, 1);
        for (int asked : g.askedDays) {
            SCOPED_TRACE(testing::Message() << "contract " << n << ", day " << asked - g.terms.contractDate);
            MemoryCheckpoints written(g.rows);
            const Sums replay = run(g, g.rows, asked, false, false, &written);
            EXPECT_EQ(run(g, g.rows, asked, true, false, nullptr), replay) << "skipping ahead";
            EXPECT_EQ(run(g, written.rows, asked, false, true, nullptr), replay) << "from the checkpoint";
            EXPECT_EQ(run(g, written.rows, asked, true, true, nullptr), replay) << "both";
            if (HasFailure()) return;
        }
    }
}

// Everything of an item a report or the days overdue could read.
struct Snapshot {
    int date, dayCounter, opId;
    bool termExpired, graceOver;
    int base, increase, returned;
    std::array<qint64, 12> accruals;  // sum, paid, charged days, carried of the three kinds
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Snapshot& s) {
        out << "day " << s.date << " #" << s.dayCounter << " op " << s.opId
            << (s.termExpired ? " expired" : "") << (s.graceOver ? " grace over" : "") << ' ' << s.base << '+'
            << s.increase << '-' << s.returned;
        for (const qint64 a : s.accruals) out << ' ' << a;
        return out;
    }
};

Snapshot snapshotOf(const OpItem& item) {
    std::array<qint64, 12> accruals{};
    int k = 0;
    for (const AccrualItem* a :
         {static_cast<const AccrualItem*>(&item.perc), static_cast<const AccrualItem*>(&item.storage),
          static_cast<const AccrualItem*>(&item.penalty)}) {
        for (const qint64 value :
             {qint64(a->sum), qint64(a->paid), qint64(a->chargedDays), qint64(a->carried)})
            accruals[k++] = value;
    }
    return {item.date, item.dayCounter, item.opId,     item.termExpired, item.graceOver,
            item.base, item.increase,   item.returned, accruals};
}

// What a run without day snapshots must still give: the operations, term expiries and ends of grace,
// the last item and the days overdue.
struct Outcome {
    std::vector<Snapshot> events;
    Snapshot last;
    int debtDays;
    std::size_t items;
};

Outcome outcomeOf(const Generated& g, const std::vector<OpRow>& rows, int asked, bool skipAhead,
                  bool startAtCheckpoint, CheckpointSink* sink = nullptr) {
    std::vector<OpItem> items;
    PercCalcState state(g.terms, &g.rates, rows, requestFor(g, rows, asked, skipAhead, startAtCheckpoint),
                        sink);
    state.run(items);
    Outcome outcome{{}, snapshotOf(items.back()), debtDaysOf(g.terms, items), items.size()};
    for (const OpItem& item : items) {
        if (item.opId != -1 || item.termExpired || item.graceOver) outcome.events.push_back(snapshotOf(item));
    }
    return outcome;
}

// Stepping over the quiet days keeps every event and the last item as the day-by-day replay has them,
// from the contract's first day and from the last checkpoint, indexed to the dollar or not.
TEST(PercCalcProperty, SkippingAheadKeepsTheEventsAndTheLastDay) {
    struct Case {
        const char* name;
        Draws draws;
    };
    const std::vector<Case> cases = {
        {"not indexed", {.indexed = false}},
        {"indexed, rates now and then", {.indexed = true}},
        {"indexed, daily rates", {.indexed = true, .dailyRates = true}},
        {"sums past 32 bits", {.hugeSums = true}},
    };
    std::mt19937 rng(79);
    for (const Case& c : cases) {
        std::size_t replayed = 0, skipped = 0;
        for (int n = 0; n < 1500; ++n) {
            Generated g = generate(rng, 1, c.draws);
            // Longer runs than a report's, so that terms run out after the last operation; now and then
            // a history from a later day.
            g.askedDays.push_back(g.terms.contractDate + 400);
            if (n % 3 == 0) g.from = g.terms.contractDate + int(rng() % 90);
            for (int asked : g.askedDays) {
                MemoryCheckpoints written(g.rows);
                const Outcome cold = outcomeOf(g, g.rows, asked, false, false, &written);
                for (const bool fromCheckpoint : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << c.name << ", contract " << n << ", day " << asked - g.terms.contractDate
                                 << ", from checkpoint " << fromCheckpoint);
                    const std::vector<OpRow>& rows = fromCheckpoint ? written.rows : g.rows;
                    const Outcome replay = fromCheckpoint ? outcomeOf(g, rows, asked, false, true) : cold;
                    const Outcome skip = outcomeOf(g, rows, asked, true, fromCheckpoint);
                    EXPECT_EQ(skip.events, replay.events);
                    EXPECT_EQ(skip.last, replay.last);
                    EXPECT_EQ(skip.debtDays, replay.debtDays);
                    // The days overdue are the cold run's from wherever a run starts.
                    EXPECT_EQ(replay.debtDays, cold.debtDays) << "days overdue";
                    replayed += replay.items;
                    skipped += skip.items;
                    if (HasFailure()) return;
                }
            }
        }
        // The shortcut does step over days: most day snapshots are gone.
        EXPECT_LT(skipped * 4, replayed) << c.name;
    }
}

// Every item of a run from a day on, and the events before it.
std::vector<Snapshot> itemsFrom(const std::vector<OpItem>& items, int day) {
    std::vector<Snapshot> kept;
    for (const OpItem& item : items) {
        if (item.date >= day || item.opId != -1 || item.termExpired || item.graceOver)
            kept.push_back(snapshotOf(item));
    }
    return kept;
}

// A run that steps over the days before a given one makes, from that day on, every item a run day by day
// makes, and before it every operation, term expiry and end of grace.
TEST(PercCalcProperty, DayByDayFromADayKeepsTheItemsFromIt) {
    std::mt19937 rng(113);
    std::size_t replayed = 0, stepping = 0;
    for (int n = 0; n < 1500; ++n) {
        const Generated g = generate(rng, 1, {.opsWithin = 360});
        const int asked = g.terms.contractDate + 420;
        const int exactFrom = g.terms.contractDate + int(rng() % 420);
        SCOPED_TRACE(testing::Message()
                     << "contract " << n << ", day by day from day " << exactFrom - g.terms.contractDate);
        RunRequest request = requestFor(g, g.rows, asked, false, false);
        std::vector<OpItem> full, stepped;
        PercCalcState(g.terms, &g.rates, g.rows, request, nullptr).run(full);
        request.exactFrom = exactFrom;
        PercCalcState(g.terms, &g.rates, g.rows, request, nullptr).run(stepped);
        EXPECT_EQ(itemsFrom(stepped, exactFrom), itemsFrom(full, exactFrom));
        replayed += full.size();
        stepping += stepped.size();
        if (HasFailure()) return;
    }
    EXPECT_LT(stepping * 3, replayed * 2) << "the days before are stepped over";
}

// Counts the items a run hands over, passing them on to the figures.
class CountedScan : public ItemSink {
public:
    explicit CountedScan(AccrualsCalcer::Scan& scan) : scan_(scan) {}
    bool take(const OpItem& item) override {
        ++taken;
        return scan_.take(item);
    }
    std::size_t taken = 0;

private:
    AccrualsCalcer::Scan& scan_;
};

// The accruals of a period from a run that steps over the days before it where they change no figure of
// it, and stops once past it, are those of the contract's whole day-by-day history: periods late in long
// histories, accruals held back after the term and grace and released by a payment in the period or
// before it.
TEST(PercCalcProperty, PeriodAccrualsNeedOnlyThePeriodsDays) {
    std::mt19937 rng(2026);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const auto noDebt = [](int) { return DebtSums(); };
    const auto noSale = [] { return 0; };
    std::size_t replayed = 0, taken = 0;
    for (int n = 0; n < 1500; ++n) {
        const Generated g = generate(rng, 1, {.opsWithin = 360});
        const DebtTerms& t = g.terms;
        RunRequest request;
        request.from = request.begin = t.contractDate;
        request.to = request.end = AccrualsCalcer::scTermEndOf(
            t, g.rows.empty() ? std::nullopt : std::optional<int>(g.rows.back().date), false);
        std::vector<OpItem> full;
        PercCalcState(t, &g.rates, g.rows, request, nullptr).run(full);
        for (int k = 0; k < 4; ++k) {
            const int p0 = t.contractDate + pick(-10, 420);
            const utl::DateUtl::DateInterval period{DateTime(p0), DateTime(p0 + pick(0, 92))};
            SCOPED_TRACE(testing::Message() << "contract " << n << ", period from day " << p0 - t.contractDate
                                            << " to day " << period.end.dayNumber() - t.contractDate);
            const AccrualsCalcer::Accruals whole =
                AccrualsCalcer::scAccrualsOf(t, full, period, false, noDebt, noSale);
            RunRequest fast = request;
            fast.exactFrom = AccrualsCalcer::scExactFrom(g.rows, t.contractDate, period);
            AccrualsCalcer::Scan scan(t, period, false);
            CountedScan counted(scan);
            PercCalcState(t, &g.rates, g.rows, fast, nullptr).run(counted);
            EXPECT_EQ(scan.finish(noDebt, noSale), whole);
            replayed += full.size();
            taken += counted.taken;
            if (HasFailure()) return;
        }
    }
    EXPECT_LT(taken * 2, replayed) << "the days outside the period are mostly stepped over";
}

Sums debtOf(const Snapshot& s) {
    return {s.base, s.accruals[0], s.accruals[8], s.accruals[4]};
}

// A run as the engine plans it for the asked day: the rows from the contract date to the end, the later
// ones only for the first day they mark; a run editing a row ends on its non-calculated days.
struct Shape {
    int asked;
    int tailDays;
    int bounding;  // index of the row being edited, -1: none
};

Outcome engineRun(const Generated& g, const std::vector<OpRow>& rows, const Shape& shape, bool shortcuts,
                  std::vector<OpRow>* stored = nullptr) {
    RunRequest request;
    request.to = request.end = shape.asked;
    request.begin = g.terms.contractDate;
    request.tailDays = shape.tailDays;
    if (shape.bounding >= 0) {
        const OpRow& edited = rows[shape.bounding];
        request.boundingOpId = edited.opId;
        request.hasBoundingDate = true;
        request.boundingDate = edited.date;
        request.tailDays = edited.nonCalcDays;
    }
    request.skipAhead = request.startAtCheckpoint = shortcuts;
    const auto first = std::lower_bound(rows.begin(), rows.end(), request.begin,
                                        [](const OpRow& r, int d) { return r.date < d; });
    const auto last =
        std::upper_bound(first, rows.end(), request.end, [](int d, const OpRow& r) { return d < r.date; });
    request.unseenMarksFrom = firstMarkedDay(last, rows.end());
    const std::vector<OpRow> runRows(first, last);
    MemoryCheckpoints sink(rows, std::size_t(first - rows.begin()));
    std::vector<OpItem> items;
    PercCalcState state(g.terms, &g.rates, runRows, request, stored ? &sink : nullptr);
    state.run(items);
    if (stored) *stored = sink.rows;
    Outcome outcome{{}, snapshotOf(items.back()), debtDaysOf(g.terms, items), items.size()};
    for (const OpItem& item : items) {
        if (item.opId != -1 || item.termExpired || item.graceOver) outcome.events.push_back(snapshotOf(item));
    }
    return outcome;
}

// Whichever run stored the checkpoints (to any day, ending on a sale's days not counted, editing a row),
// every later run gives the figures, the days overdue included, of a run that finds none.
TEST(PercCalcProperty, ACheckpointIsTheSameWhicheverRunStoredIt) {
    std::mt19937 rng(100);
    for (int n = 0; n < 1500; ++n) {
        const Generated g = generate(rng, 1);
        std::vector<Shape> shapes;
        std::vector<int> days = g.askedDays;
        days.push_back(g.terms.contractDate + 400);
        for (const int asked : days) {
            shapes.push_back({asked, 0, -1});
            if (g.tailDays > 0 || g.bounding >= 0) shapes.push_back({asked, g.tailDays, g.bounding});
        }
        std::vector<Outcome> cold;
        for (const Shape& s : shapes) cold.push_back(engineRun(g, g.rows, s, false));
        for (const Shape& writer : shapes) {
            std::vector<OpRow> stored;
            engineRun(g, g.rows, writer, true, &stored);
            for (std::size_t k = 0; k < shapes.size(); ++k) {
                const Shape& reader = shapes[k];
                SCOPED_TRACE(testing::Message()
                             << "contract " << n << ", stored to day " << writer.asked - g.terms.contractDate
                             << " (tail " << writer.tailDays << ", edited " << writer.bounding
                             << "), asked day " << reader.asked - g.terms.contractDate << " (tail "
                             << reader.tailDays << ", edited " << reader.bounding << ")");
                const Outcome replay = engineRun(g, stored, reader, false);
                EXPECT_EQ(replay.events, cold[k].events);
                EXPECT_EQ(replay.last, cold[k].last);
                EXPECT_EQ(replay.debtDays, cold[k].debtDays) << "days overdue";
                const Outcome fast = engineRun(g, stored, reader, true);
                // (A run that skips ahead keeps the figures of the last day, not how many days it charged.)
                EXPECT_EQ(debtOf(fast.last), debtOf(cold[k].last))
                    << "skipping ahead from the last checkpoint";
                EXPECT_EQ(fast.debtDays, cold[k].debtDays) << "days overdue, skipping ahead";
                if (HasFailure()) return;
            }
        }
    }
}

// The same through the database: getDebt cold (skipping ahead, writing checkpoints), getDebt again
// (starting at them), against the day-by-day history.
using PercCalcDbProperty = ContractSuite;

TEST_F(PercCalcDbProperty, GetDebtMatchesTheDayByDayHistory) {
    std::mt19937 rng(7);
    for (int n = 0; n < 60; ++n) {
        Generated g = generate(rng, 0);
        g.tailDays = 0;  // the end is the asked day: no sale date here
        const DebtTerms& t = g.terms;
        int filial = 0;
        if (t.isUsdExchange) {
            filial = newBranch(700 + n, QStringLiteral("Филиал %1").arg(n), false);
            for (const auto& [d, rate] : g.rates.rates) {
                udb::execSql(QStringLiteral("insert into DIR_EXCHANGE (ID_FILIAL, USD_EXCHANGE, DATA) values "
                                            "(%1, %2, %3)")
                                 .arg(filial)
                                 .arg(Money100::toTenThousandths(rate))
                                 .arg(lit(DateTime(d))));
            }
        }
        const int id =
            newContract({.date = DateTime(t.contractDate), .filialId = filial, .depositSum = t.depositSum});
        udb::execSql(
            QStringLiteral(
                "update PENALTY_DEPOSITS set PENALTY_DAYS = %1, DEPOSIT_PERC = %2, PENALTY_PERC = %3, "
                "SUBJECT_PRICE = %4, IS_CALC_PERC_WITH_PENALTY = %5, EXCEED_DAYS = %6, "
                "IS_PRIV_IN_EXCEED = %7, IS_PENAL_FROM_RET_SUM = %8, MIN_ACCRUAL_DAYS = %9, "
                "STORAGE_TYPE = %10, STORAGE_VAL = %11, IS_STORAGE_START_W_PEN = %12, "
                "STORAGE_MIN_DAYS = %13, IS_USD_EXCHANGE = %14, IS_MAKE_EXCHANGE_BY_INCREASE = %15, "
                "DOLLAR_PRICE = %16 where CONTRACT_ID = %17")
                .arg(t.penaltyDays)
                .arg(t.depositPerc)
                .arg(t.penaltyPerc)
                .arg(t.subjectPrice)
                .arg(int(t.isCalcPercWithPenalty))
                .arg(t.exceedDays)
                .arg(int(t.isPrivInExceed))
                .arg(t.isPenalFromRetSum)
                .arg(t.minAccrualDays)
                .arg(t.storageType)
                .arg(t.storageVal)
                .arg(int(t.isStorageStartWPen))
                .arg(t.storageMinDays)
                .arg(int(t.isUsdExchange))
                .arg(int(t.isMakeExchangeByIncrease))
                .arg(t.dollarPrice)
                .arg(id));
        for (const OpRow& r : g.rows) {
            udb::execSql(
                QStringLiteral("insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_PERC_SUM, "
                               "OP_STORAGE_SUM, OP_PENALTY_SUM, OP_DATE, NON_CALC_DAYS) values "
                               "(gen_id(GEN_OPERATIONS_ID, 1), %1, %2, %3, %4, %5, %6, %7)")
                    .arg(id)
                    .arg(r.sum)
                    .arg(r.percSum)
                    .arg(r.storageSum)
                    .arg(r.penaltySum)
                    .arg(lit(DateTime(r.date)))
                    .arg(r.nonCalcDays));
        }
        for (int asked : g.askedDays) {
            SCOPED_TRACE(testing::Message() << "contract " << n << ", day " << asked - t.contractDate);
            const DateTime date(asked);
            PercCalcOperations::scClearOperationDebts(id);
            PercCalc replay(id, nullptr);
            const OpItem& last = replay.calc({DateTime(0.0), date}, false, false).back();
            const Sums expected{last.base, last.perc.sum, last.penalty.sum, last.storage.sum};

            PercCalcOperations::scClearOperationDebts(id);
            const DebtSums c = PercCalc(id, nullptr).getDebt(date, false, false);
            const Sums cold{c.base, c.perc, c.penalty, c.storage};
            const DebtSums w = PercCalc(id, nullptr).getDebt(date, false, false);
            const Sums warm{w.base, w.perc, w.penalty, w.storage};
            EXPECT_EQ(cold, expected) << "skipping ahead";
            EXPECT_EQ(c.debtDays, debtDaysOf(t, replay.getItems())) << "days overdue, skipping ahead";
            EXPECT_EQ(warm, expected) << "from the checkpoint";
            EXPECT_EQ(w.debtDays, c.debtDays) << "days overdue from the checkpoint";
            if (HasFailure()) return;
        }
    }
}

}  // namespace
