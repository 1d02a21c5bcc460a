/*
 * Builds a new database file and fills it with the simulated business of a pawn office, day by
 * day, from a seeded stream of numbers. generate creates the file, runs the schema and seed
 * scripts and the upgrade, then hands the open database to Office. Office writes the directories
 * and clients, gives its statements their SQL once, and works through the days, each in a
 * transaction of its own. A contract's future is a chain of events kept in memory by day: handling
 * one writes its rows and may schedule the next. At the end the generators and branch counters are
 * moved past the written rows, the file is closed and gfix turns forced writes on.
 */
#include "BusyOffice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

#include "DbUpgrade.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/fb/Database.h"
#include "platform/fb/Script.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

namespace busyoffice {

namespace {

using core::DateTime;
using core::Variant;

// Clients get the keys 1 to kClients, so a contract can draw its client's key without a query;
// finish sets the clients' generator from the same constant.
constexpr int kClients = 20000;
constexpr int kSecondBranchShare = 10;  // percent of the new contracts that are the second branch's
constexpr int kTerm = 30;               // days of a loan's term
constexpr int kGraceDays = 30;          // days after the term before an abandoned pledge goes on sale
constexpr int kActEvery = 7;            // days between the acts of forfeited gold

// A stream of numbers that is the same on every machine for one seed.
class Dice {
public:
    explicit Dice(quint64 seed) : rng_(seed) {}
    // Both ends are included, and hi must not be below lo. The remainder is taken by hand because
    // the standard fixes the output of mt19937_64 but not that of uniform_int_distribution, which
    // may differ between libraries. between(5, 25) is 5 plus a remainder by 21.
    int between(int lo, int hi) { return lo + static_cast<int>(rng_() % static_cast<quint64>(hi - lo + 1)); }
    // The draw is 0 to 99, so 0 percent never succeeds and 100 always does; either way one number
    // of the stream is used up.
    bool chance(int percent) { return between(0, 99) < percent; }
    template <size_t N>
    const char16_t* of(const std::array<const char16_t*, N>& list) {
        return list[static_cast<size_t>(between(0, static_cast<int>(N) - 1))];
    }

private:
    // Every draw advances this one engine, so a draw added, removed or moved changes what follows
    // it for the same seed.
    std::mt19937_64 rng_;
};

const std::array<const char16_t*, 20> kSurnames = {
    u"Шевченко", u"Коваленко", u"Бондаренко", u"Ткаченко",   u"Кравченко", u"Олійник",  u"Шевчук",
    u"Поліщук",  u"Мельник",   u"Бойко",      u"Лисенко",    u"Руденко",   u"Савченко", u"Петренко",
    u"Марченко", u"Кузьменко", u"Павленко",   u"Гончаренко", u"Левченко",  u"Мороз"};
const std::array<const char16_t*, 15> kFirstNames = {
    u"Олександр", u"Андрій",  u"Сергій", u"Володимир", u"Іван",  u"Петро", u"Микола", u"Василь",
    u"Олена",     u"Наталія", u"Тетяна", u"Оксана",    u"Ірина", u"Марія", u"Людмила"};
const std::array<const char16_t*, 10> kPatronymics = {
    u"Іванович", u"Петрович", u"Миколайович", u"Васильович", u"Сергійович",
    u"Іванівна", u"Петрівна", u"Миколаївна",  u"Василівна",  u"Андріївна"};
const std::array<const char16_t*, 6> kGoldItems = {u"Кольцо",  u"Серьги", u"Цепочка",
                                                   u"Браслет", u"Кулон",  u"Крестик"};
const std::array<const char16_t*, 6> kTechItems = {u"Ноутбук", u"Смартфон",   u"Телевизор",
                                                   u"Планшет", u"Перфоратор", u"Фотоаппарат"};

// A pledged item as the act of forfeited gold needs it.
struct Item {
    int id = 0;
    int price = 0;
    int deposit = 0;
    double weight = 0;
};

// What later days need to know of a contract without reading it back from the database. Keys start
// at 1 and contracts are appended as they are made, so the contract with key 1 sits at index 0.
struct Contract {
    int id = 0;
    bool second = false;  // the imported branch's
    bool gold = false;
    // Starts as the sum of the items' deposits; visits then raise or lower it, while price stays
    // as it was made.
    int loan = 0;  // principal owed now, hundredths
    int price = 0;
    int perc = 0;  // interest of the term, hundredths of a percent
    int dollar = 0;
    std::vector<Item> items;
};

// A contract has at most one event pending. A visit plans another visit or the move to sale,
// unless the loan is redeemed; the move to sale may plan a sale; a sale plans nothing.
enum class EventKind { Visit, ToSale, Sale };

struct Event {
    EventKind kind = EventKind::Visit;
    // An index stays good when the vector of contracts grows and moves its elements, which a
    // pointer would not.
    int contract = 0;  // index into the contracts
};

// The statements of a day, prepared once and given each day's transaction.
struct Writers {
    fb::Statement contract, deposit, import, subject, gold, operation, close, toSale, sale, service, act,
        actSubject, actGold;
    // run goes through this list to attach the day's transaction, so a statement added above must
    // be listed here too, or it is left without one.
    std::vector<fb::Statement*> all() {
        return {&contract, &deposit, &import,  &subject, &gold,       &operation, &close,
                &toSale,   &sale,    &service, &act,     &actSubject, &actGold};
    }
};

// Returns the first column of the first row and throws when there is none, so a directory row the
// run depends on stops it at once if absent.
int queryInt(fb::Transaction& t, const QString& sql) {
    fb::Statement st(&t);
    st.setSql(sql);
    st.execute();
    if (!st.fetch()) throw core::Exception(QStringLiteral("no row: ") + sql);
    return st.value(0).toInt();
}

void exec(fb::Transaction& t, const QString& sql) {
    fb::Statement st(&t);
    st.setSql(sql);
    st.execute();
}

// One run over a freshly built database. An object is good for a single run: the counters start
// from nothing and directories inserts its rows unconditionally.
class Office {
public:
    // The options are kept by reference, so they must outlive the object.
    Office(fb::Database& db, const Options& options) : db_(db), options_(options), dice_(options.seed) {}

    Counts run(const std::function<void(const QDate&, const Counts&)>& progress) {
        directories();
        prepareWriters();
        // One list of events per day; schedule relies on this size and drops what falls beyond it.
        events_.resize(static_cast<size_t>(options_.days));
        for (int day = 0; day < options_.days; ++day) {
            fb::Transaction t(&db_);
            t.start();
            // The transaction lives for one turn of the loop, so the long-lived statements have to
            // be pointed at the new one before anything is written.
            for (fb::Statement* st : w_.all()) st->setTransaction(&t);
            today_ = options_.start.addDays(day);
            todayVar_ = DateTime::fromDate(today_);
            dayIndex_ = day;
            // A day's work in the order it happens: the earlier clients' business, then the new
            // contracts, then (weekly) the act of what went on sale.
            for (const Event& e : std::vector<Event>(events_[static_cast<size_t>(day)])) happen(e);
            // The handlers plan at least three days ahead, so nothing was added to this day during
            // the loop above and only handled events are dropped.
            events_[static_cast<size_t>(day)].clear();
            for (int i = 0; i < options_.contractsPerDay; ++i) newContract();
            // Day indexes 6, 13, 20 and so on. Coming after the day's events, the act includes
            // gold put on sale the same day; gold put on sale after the last act of the run stays
            // without one.
            if ((day + 1) % kActEvery == 0) act();
            t.commit();
            // Called after the commit, so the counts reported are of work already in the database.
            // An empty function is allowed.
            if (progress) progress(today_, counts_);
        }
        finish();
        return counts_;
    }

private:
    // Must run before the days: it finds or creates the keys that the contracts, items and acts
    // refer to, and commits them in a transaction of its own.
    void directories() {
        fb::Transaction t(&db_);
        t.start();
        branch_ = queryInt(t, QStringLiteral("select first 1 ID from DIR_FILIAL where IS_CURENT = 1"));
        branchNumber_ = queryInt(
            t, QStringLiteral("select NUMBER from DIR_FILIAL where ID = ") + QString::number(branch_));
        // The key is taken from the generator first, because both the insert below and the
        // branch's later contracts need it.
        second_ = queryInt(t, QStringLiteral("select gen_id(GEN_DIR_FILIAL_ID, 1) from RDB$DATABASE"));
        exec(t,
             QStringLiteral("insert into DIR_FILIAL (ID, NUMBER, NAME, IS_IMPORT, IS_CURENT) values (%1, %2, "
                            "'Відділення №2', 1, 0)")
                 .arg(second_)
                 .arg(branchNumber_ + 1));
        manager_ = queryInt(t, QStringLiteral("select AGENT_ID from AGENTS where AGENT_LOGIN = 'MANAGER'"));
        goldType_ = queryInt(t, QStringLiteral("select ID from DEPOSIT_TYPES where CODE = 'GOLD'"));
        techType_ = queryInt(t, QStringLiteral("select ID from DEPOSIT_TYPES where CODE = 'TECH'"));
        exec(t, QStringLiteral("insert into PLACES (PLACE_NAME) values ('Сейф №1')"));
        exec(t, QStringLiteral("insert into PLACES (PLACE_NAME) values ('Склад техники')"));
        safe_ = queryInt(t, QStringLiteral("select PLACE_ID from PLACES where PLACE_NAME = 'Сейф №1'"));
        store_ =
            queryInt(t, QStringLiteral("select PLACE_ID from PLACES where PLACE_NAME = 'Склад техники'"));
        exec(t, QStringLiteral("insert into DIR_DRAGME_TYPE (NAME) values ('Золото')"));
        // The two prices per gram are repeated in the gold and act statements of prepareWriters
        // and in the sums of newContract; change them together, or the items will not match the
        // tariff.
        exec(t, QStringLiteral(
                    "insert into GOLD_TARIF (PROB_NAME, PRICE_PER_GRAM, DEPOSIT_PER_GRAM, ID_ME_TYPE) "
                    "select '585', 180000, 150000, ID from DIR_DRAGME_TYPE where NAME = 'Золото'"));
        tariff_ = queryInt(t, QStringLiteral("select ID from GOLD_TARIF where PROB_NAME = '585'"));
        exec(t,
             QStringLiteral("insert into DIR_ADD_SERVICES (NAME, ID_EVENT, FORMULA, IS_ACTIVE, ARTICLE_NUM, "
                            "CODE) values ('Оценка имущества', 0, '20', 0, 91, 'VALUATION')"));
        valuation_ = queryInt(t, QStringLiteral("select ID from DIR_ADD_SERVICES where CODE = 'VALUATION'"));
        // The dollar rate of every day of the run, and the clients.
        fb::Statement rate(&t);
        rate.setSql(
            QStringLiteral("insert into DIR_EXCHANGE (ID, ID_FILIAL, USD_EXCHANGE, DATA) values "
                           "(gen_id(GEN_DIR_EXCHANGE_ID, 1), :F, :R, :D)"));
        for (int day = 0; day < options_.days; ++day) {
            rate.setParam(QStringLiteral("F"), branch_);
            // Gives 410000 to 418000, the same range from which newContract draws a contract's own
            // rate.
            rate.setParam(QStringLiteral("R"), 410000 + dice_.between(0, 8000));
            rate.setParam(QStringLiteral("D"), DateTime::fromDate(options_.start.addDays(day)));
            rate.execute();
        }
        fb::Statement client(&t);
        client.setSql(QStringLiteral(
            "insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_ADDRESS, CLIENT_PHONE, CLIENT_PASSPORT_SN, "
            "CLIENT_PASSPORT_NUM) values (:ID, :N, :A, :P, 'СН', :PN)"));
        for (int i = 1; i <= kClients; ++i) {
            client.setParam(QStringLiteral("ID"), i);
            client.setParam(QStringLiteral("N"), personName());
            // The address follows from the number and repeats between clients: client 100 gets
            // house 11, flat 101. The phone and passport numbers below differ for each client.
            client.setParam(
                QStringLiteral("A"),
                QStringLiteral("м. Київ, вул. Хрещатик, %1, кв. %2").arg(i % 90 + 1).arg(i % 300 + 1));
            client.setParam(QStringLiteral("P"), QStringLiteral("+380 67 %1").arg(1000000 + i));
            client.setParam(QStringLiteral("PN"), QString::number(100000 + i));
            client.execute();
        }
        counts_.clients = kClients;
        t.commit();
    }

    // There are 20 x 15 x 10 = 3000 possible names for 20000 clients, so names repeat and cannot
    // serve to find a client.
    QString personName() {
        return QString::fromUtf16(dice_.of(kSurnames)) + u' ' + QString::fromUtf16(dice_.of(kFirstNames)) +
               u' ' + QString::fromUtf16(dice_.of(kPatronymics));
    }

    // Only the SQL is set here; the transactions come later, day by day. A name that occurs twice
    // in a statement, such as :ST for the two storage columns or :B in the sale, stands for one
    // value given once.
    void prepareWriters() {
        w_.contract.setSql(QStringLiteral(
            "insert into PENALTY_CONTRACTS (CONTRACT_ID, CLIENT_ID, AGENT_ID, CONTRACT_DATE, CONTRACT_STATE, "
            "NOTE, CONTRACT_NUM, FILIAL_ID, IS_ARCHIVE) values (:ID, :CL, :AG, :D, 0, '', :NUM, :F, 0)"));
        w_.deposit.setSql(QStringLiteral(
            "insert into PENALTY_DEPOSITS (CONTRACT_ID, DEPOSIT_SUM, PENALTY_DAYS, DEPOSIT_PERC, "
            "PENALTY_PERC, "
            "DEPOSIT_PLACE, DOLLAR_PRICE, SUBJECT_PRICE, IS_CALC_PERC_WITH_PENALTY, IS_PRIV_IN_EXCEED, "
            "MIN_ACCRUAL_DAYS, STORAGE_TYPE, STORAGE_VAL, STORAGE_SUM, DEPOSIT_TYPE) values (:ID, :S, :T, "
            ":P, "
            "100, :PL, :DL, :PR, 1, 1, :MIN, 1, :ST, :ST, :TY)"));
        w_.import.setSql(QStringLiteral(
            "insert into CONTRACT_IMPORT (CONTRACT_ID, CLIENT_NAME, AGENT_NAME, DEPOSIT_PLACE) "
            "values (:ID, :N, 'Касир відділення', 'Сейф відділення')"));
        w_.subject.setSql(QStringLiteral(
            "insert into SUBJECTS (ID, ID_CONTRACT, NAME, ITEMS_COUNT, PRICE, DEPOSIT_SUM) values "
            "(:ID, :C, :N, :K, :PR, :S)"));
        w_.gold.setSql(QStringLiteral(
            "insert into SUBJECTS_GOLD (ID, ID_PROB, PROB_NAME, PRICE_PER_GRAM, DEPOSIT_PER_GRAM, WEIGHT, "
            "WEIGHT_GEM) values (:ID, :P, '585', 180000, 150000, :W, 0)"));
        w_.operation.setSql(QStringLiteral(
            "insert into PENALTY_OPERATIONS (OP_ID, DEPOSIT_ID, OP_SUM, OP_STORAGE_SUM, OP_PERC_SUM, "
            "OP_PENALTY_SUM, OP_INFO, OP_DATE, NON_CALC_DAYS) values (:ID, :C, :S, 0, :P, :PN, :I, :D, 0)"));
        w_.close.setSql(QStringLiteral(
            "update PENALTY_CONTRACTS set CONTRACT_STATE = :ST, CONTRACT_CLOSE = :D where CONTRACT_ID = :C"));
        w_.toSale.setSql(
            QStringLiteral("insert into TOSALE (AGENT_ID, CONTRACT_ID, TOSALE_SUM, TOSALE_INFO, TOSALE_DATE, "
                           "NON_CALC_DAYS) values (:AG, :C, :S, 'Срок договора истёк', :D, 0)"));
        w_.sale.setSql(QStringLiteral(
            "insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM, SALE_BASE, SALE_STORAGE, SALE_PERC, "
            "SALE_PENALTY, BASE_SUM, STORAGE_SUM, PERC_SUM, PENALTY_SUM, SALE_INFO, MONEY_BACK_SUM, "
            "IS_CREATE_WARRANT) values (:AG, :C, :S, :B, 0, :P, :PN, :B, 0, :P, :PN, 'Продан', :BACK, 1)"));
        w_.service.setSql(
            QStringLiteral("insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values "
                           "(gen_id(GEN_ADD_SERVICES_ID, 1), :SV, 'Оценка имущества', :C, :D, 2000)"));
        w_.act.setSql(
            QStringLiteral("insert into ACT (ID, NUM, ACT_DATE, ID_SUBJTYPE, ID_WARE_FROM, ID_WARE_TO, "
                           "IS_BLOCKED, IS_ARHIVE, "
                           "ID_FILIAL) values (:ID, :N, :D, :TY, :W, null, 0, 0, :F)"));
        // The key comes from the generator inside the insert and is returned, because the matching
        // ACT_SUBJ_GOLD row is written under the same key.
        w_.actSubject.setSql(
            QStringLiteral("insert into ACT_SUBJ (ID, ID_ACT, ID_CONTRACT, ID_SUBJ_CONTR, TO_SALE_SUM, "
                           "TO_SALE_DATE, DEB_SUM, "
                           "PROC_SUM, STOR_SUM, PEN_SUM) values (gen_id(GEN_ACT_SUBJ_ID, 1), :A, :C, :S, "
                           ":PR, :D, :DEB, :P, 0, "
                           ":PN) returning ID"));
        w_.actGold.setSql(
            QStringLiteral("insert into ACT_SUBJ_GOLD (ID, ID_PROBE, PROBE_NAME, PRICE_PER_GRAM, QUANTITY, "
                           "WEIGHT, WEIGHT_GEM) "
                           "values (:ID, :P, '585', 180000, 1, :W, 0)"));
    }

    // Interest and penalty from the last payment to today on what is owed now, for the days gone: never
    // more than the program accrues, so that no contract is paid beyond its debt.
    std::pair<int, int> owedSince(const Contract& c, int lastPaid) const {
        // At least one day is charged, even when the last payment was today.
        const qint64 days = std::max(1, dayIndex_ - lastPaid);
        // Multiplying first keeps the precision, and 64 bits are needed for the product. A loan of
        // 1000000 at 1500 for 15 days gives 1000000 * 1500 * 15 / 30 / 10000 = 75000. The
        // divisions round down, in the client's favour.
        const qint64 interest = static_cast<qint64>(c.loan) * c.perc * days / kTerm / 10000;
        // One percent of the loan for each day past the term, on top of the interest, which runs
        // on: after 40 days a loan of 1000000 owes 1000000 * 100 * 10 / 10000 = 100000 in penalty.
        const qint64 penalty = days > kTerm ? static_cast<qint64>(c.loan) * 100 * (days - kTerm) / 10000 : 0;
        return {static_cast<int>(interest), static_cast<int>(penalty)};
    }

    // An event past the last day is dropped, so contracts still open or on sale at the end simply
    // stay that way.
    void schedule(int day, EventKind kind, int contract) {
        if (day < options_.days) events_[static_cast<size_t>(day)].push_back({kind, contract});
    }

    // The next visit of the client, or the day an abandoned pledge goes on sale.
    void planNext(int contract) {
        // Drawn anew after the contract is made and after each visit that leaves it open. An
        // abandoned pledge made or last paid on day 10 goes on sale on day 70 to 80, and no visit
        // is planned in between.
        if (dice_.chance(3)) {
            schedule(dayIndex_ + kTerm + kGraceDays + dice_.between(0, 10), EventKind::ToSale, contract);
            return;
        }
        schedule(dayIndex_ + dice_.between(5, 25), EventKind::Visit, contract);
    }

    void happen(const Event& e) {
        // The reference holds through the handlers because none of them adds a contract;
        // newContract does, and runs after the day's events.
        Contract& c = contracts_[static_cast<size_t>(e.contract)];
        switch (e.kind) {
            case EventKind::Visit:
                visit(c, e.contract);
                break;
            case EventKind::ToSale:
                toSale(c, e.contract);
                break;
            case EventKind::Sale:
                sale(c);
                break;
        }
    }

    // Writes the payment but leaves c.loan alone: the caller changes it. A positive sum is
    // principal paid back, a negative one principal lent in addition, and zero a payment of
    // interest alone.
    void operation(const Contract& c, int sum, int perc, int penalty, const QString& info) {
        w_.operation.setParam(QStringLiteral("ID"), ++operationId_);
        w_.operation.setParam(QStringLiteral("C"), c.id);
        w_.operation.setParam(QStringLiteral("S"), sum);
        w_.operation.setParam(QStringLiteral("P"), perc);
        w_.operation.setParam(QStringLiteral("PN"), penalty);
        w_.operation.setParam(QStringLiteral("I"), info);
        w_.operation.setParam(QStringLiteral("D"), todayVar_);
        w_.operation.execute();
        ++counts_.operations;
    }

    // The states written are 0 for a new contract (in its insert), 1 redeemed, 2 sold and 3 on
    // sale. The first three callers' choice of closes matters: the closing date is set for 1 and 2
    // and stays null for 3.
    void setState(const Contract& c, int state, bool closes) {
        w_.close.setParam(QStringLiteral("ST"), state);
        w_.close.setParam(QStringLiteral("D"), closes ? todayVar_ : Variant::null());
        w_.close.setParam(QStringLiteral("C"), c.id);
        w_.close.execute();
    }

    void visit(Contract& c, int index) {
        // Worked out before the payment day and the loan change below, since what is owed covers
        // the time up to today on the old principal.
        const auto [interest, penalty] = owedSince(c, lastPaid_[static_cast<size_t>(index)]);
        lastPaid_[static_cast<size_t>(index)] = dayIndex_;
        // One draw decides the visit: 0 to 4 redeems, 5 to 11 increases the loan, 12 to 22 repays
        // a part if the loan is above 20000, and the rest pay interest only.
        const int roll = dice_.between(0, 99);
        if (roll < 5) {  // redeemed: the whole loan back with what it accrued
            operation(c, c.loan, interest, penalty, QStringLiteral("Выкуп залога"));
            setState(c, 1, true);
            ++counts_.closed;
            // Leaving before planNext ends the chain: a redeemed contract gets no further event.
            return;
        }
        if (roll < 12) {  // the loan increased, the interest paid
            // From 5 to 30 percent of the loan, but at least 10000: a loan of 150000 with a draw
            // of 5 gives 7500, which becomes 10000.
            const int more = std::max(10000, c.loan / 100 * dice_.between(5, 30));
            operation(c, -more, interest, penalty, QStringLiteral("Увеличение суммы"));
            c.loan += more;
        } else if (roll < 23 && c.loan > 20000) {  // part of the loan repaid with the interest
            // At most half of the loan, so the principal never reaches zero here; closing it is
            // left to redemption.
            const int part = c.loan / 100 * dice_.between(10, 50);
            operation(c, part, interest, penalty, QStringLiteral("Частичное погашение"));
            c.loan -= part;
        } else {
            operation(c, 0, interest, penalty, QStringLiteral("Оплата процентов"));
        }
        planNext(index);
    }

    void toSale(Contract& c, int index) {
        w_.toSale.setParam(QStringLiteral("AG"), manager_);
        w_.toSale.setParam(QStringLiteral("C"), c.id);
        w_.toSale.setParam(QStringLiteral("S"), c.price);
        w_.toSale.setParam(QStringLiteral("D"), todayVar_);
        w_.toSale.execute();
        setState(c, 3, false);
        ++counts_.toSale;
        // Acts are made for the current branch's gold only, so other goods and the second branch's
        // pledges are not queued.
        if (c.gold && !c.second) forActs_.push_back(index);
        // Three pledges in four find a buyer within weeks; the rest stay on sale.
        if (dice_.chance(75)) schedule(dayIndex_ + dice_.between(3, 40), EventKind::Sale, index);
    }

    void sale(Contract& c) {
        // Passing a day one term back charges exactly one full term, whatever time has really gone
        // by: interest of loan * perc / 10000 and no penalty.
        const auto [interest, penalty] = owedSince(c, dayIndex_ - kTerm);
        const int sum = c.price / 100 * dice_.between(85, 110);
        w_.sale.setParam(QStringLiteral("AG"), manager_);
        w_.sale.setParam(QStringLiteral("C"), c.id);
        w_.sale.setParam(QStringLiteral("S"), sum);
        w_.sale.setParam(QStringLiteral("B"), c.loan);
        w_.sale.setParam(QStringLiteral("P"), interest);
        w_.sale.setParam(QStringLiteral("PN"), penalty);
        // What is left of the sale after the debt. With a price of 1800000, a draw of 100, a loan
        // of 1500000 and 1000 for perc, the interest is 150000 and 150000 is left; a sale that
        // does not cover the debt gives a negative sum.
        w_.sale.setParam(QStringLiteral("BACK"), sum - c.loan - interest - penalty);
        w_.sale.execute();
        setState(c, 2, true);
        ++counts_.sales;
    }

    // Each call uses up a number of the branch's own counter, so call it once per contract. The
    // first contract of branch 1 in 2024 is 1.24.1; the counter runs on into a new year.
    QString contractNumber(bool second) {
        const int yy = today_.year() % 100;
        const int n = second ? secondCounter_++ : counter_++;
        return QStringLiteral("%1.%2.%3")
            .arg(second ? branchNumber_ + 1 : branchNumber_)
            .arg(yy, 2, 10, QLatin1Char('0'))
            .arg(n);
    }

    // Draws the whole contract first, then writes the contract row before the rows that carry its
    // key, and last records it in memory and plans its first event.
    void newContract() {
        Contract c;
        c.id = ++contractId_;
        c.second = dice_.chance(kSecondBranchShare);
        c.gold = dice_.chance(65);
        c.perc = dice_.between(10, 20) * 100;
        c.dollar = 410000 + dice_.between(0, 8000);
        const int count = dice_.between(1, 3);
        QStringList names;
        for (int i = 0; i < count; ++i) {
            Item item;
            item.id = ++subjectId_;
            if (c.gold) {
                // Weights run from 1.5 to 25.0 in steps of a tenth; 10.0 gives a price of 1800000
                // and a deposit of 1500000.
                item.weight = dice_.between(15, 250) / 10.0;
                item.price = static_cast<int>(180000 * item.weight);
                item.deposit = static_cast<int>(150000 * item.weight);
            } else {
                item.price = dice_.between(20, 400) * 10000;
                // Seventy percent of the price: 200000, the lowest drawn, gives 140000.
                item.deposit = item.price / 100 * 70;
            }
            c.price += item.price;
            c.loan += item.deposit;
            c.items.push_back(item);
            names << QString::fromUtf16(c.gold ? dice_.of(kGoldItems) : dice_.of(kTechItems));
        }
        w_.contract.setParam(QStringLiteral("ID"), c.id);
        // A contract of the second branch has no row in CLIENTS; it gets -1 here and its client's
        // name goes into CONTRACT_IMPORT below.
        w_.contract.setParam(QStringLiteral("CL"), c.second ? -1 : dice_.between(1, kClients));
        w_.contract.setParam(QStringLiteral("AG"), manager_);
        w_.contract.setParam(QStringLiteral("D"), todayVar_);
        w_.contract.setParam(QStringLiteral("NUM"), contractNumber(c.second));
        w_.contract.setParam(QStringLiteral("F"), c.second ? second_ : branch_);
        w_.contract.execute();
        w_.deposit.setParam(QStringLiteral("ID"), c.id);
        w_.deposit.setParam(QStringLiteral("S"), c.loan);
        w_.deposit.setParam(QStringLiteral("T"), kTerm);
        w_.deposit.setParam(QStringLiteral("P"), c.perc);
        w_.deposit.setParam(QStringLiteral("PL"), c.gold ? safe_ : store_);
        w_.deposit.setParam(QStringLiteral("DL"), c.dollar);
        w_.deposit.setParam(QStringLiteral("PR"), c.price);
        w_.deposit.setParam(QStringLiteral("MIN"), dice_.chance(50) ? kTerm : 0);
        w_.deposit.setParam(QStringLiteral("ST"), c.gold ? 0 : 500);
        w_.deposit.setParam(QStringLiteral("TY"), c.gold ? goldType_ : techType_);
        w_.deposit.execute();
        if (c.second) {
            w_.import.setParam(QStringLiteral("ID"), c.id);
            w_.import.setParam(QStringLiteral("N"), personName());
            w_.import.execute();
        }
        for (size_t i = 0; i < c.items.size(); ++i) {
            const Item& item = c.items[i];
            w_.subject.setParam(QStringLiteral("ID"), item.id);
            w_.subject.setParam(QStringLiteral("C"), c.id);
            // names was filled in step with c.items, so the same index belongs to the same item.
            w_.subject.setParam(QStringLiteral("N"), names[static_cast<qsizetype>(i)]);
            w_.subject.setParam(QStringLiteral("K"), 1);
            w_.subject.setParam(QStringLiteral("PR"), item.price);
            w_.subject.setParam(QStringLiteral("S"), item.deposit);
            w_.subject.execute();
            // Gold items have a second row, under the same key as the subject, for tariff and
            // weight; other goods end here.
            if (!c.gold) continue;
            w_.gold.setParam(QStringLiteral("ID"), item.id);
            w_.gold.setParam(QStringLiteral("P"), tariff_);
            w_.gold.setParam(QStringLiteral("W"), item.weight);
            w_.gold.execute();
        }
        if (dice_.chance(40)) {
            w_.service.setParam(QStringLiteral("SV"), valuation_);
            w_.service.setParam(QStringLiteral("C"), c.id);
            w_.service.setParam(QStringLiteral("D"), todayVar_);
            w_.service.execute();
        }
        ++counts_.contracts;
        // contracts_ and lastPaid_ must grow together, as one index serves both. c is moved from
        // and must not be used afterwards, and planNext comes last because it takes the index from
        // the new size.
        contracts_.push_back(std::move(c));
        lastPaid_.push_back(dayIndex_);
        planNext(static_cast<int>(contracts_.size()) - 1);
    }

    // The gold put on sale since the last act goes to the shop in one act of the current branch.
    void act() {
        // A week without forfeited gold makes no act and uses no number.
        if (forActs_.empty()) return;
        const int id = ++actId_;
        w_.act.setParam(QStringLiteral("ID"), id);
        w_.act.setParam(QStringLiteral("N"), QString::number(id));
        w_.act.setParam(QStringLiteral("D"), todayVar_);
        w_.act.setParam(QStringLiteral("TY"), goldType_);
        w_.act.setParam(QStringLiteral("W"), safe_);
        w_.act.setParam(QStringLiteral("F"), branch_);
        w_.act.execute();
        ++counts_.acts;
        for (int index : forActs_) {
            const Contract& c = contracts_[static_cast<size_t>(index)];
            const auto [interest, penalty] = owedSince(c, dayIndex_ - kTerm);
            for (const Item& item : c.items) {
                w_.actSubject.setParam(QStringLiteral("A"), id);
                w_.actSubject.setParam(QStringLiteral("C"), c.id);
                w_.actSubject.setParam(QStringLiteral("S"), item.id);
                w_.actSubject.setParam(QStringLiteral("PR"), item.price);
                w_.actSubject.setParam(QStringLiteral("D"), todayVar_);
                w_.actSubject.setParam(QStringLiteral("DEB"), item.deposit);
                // The contract's interest and penalty are shared evenly among its items, with the
                // remainder dropped: 100000 over three items is 33333 each. A contract has one to
                // three items, so the divisor is not zero.
                w_.actSubject.setParam(QStringLiteral("P"), interest / static_cast<int>(c.items.size()));
                w_.actSubject.setParam(QStringLiteral("PN"), penalty / static_cast<int>(c.items.size()));
                w_.actSubject.execute();
                // Fetches the returned key, which the gold row below needs, before the statement
                // is executed for the next item.
                w_.actSubject.fetch();
                w_.actGold.setParam(QStringLiteral("ID"), w_.actSubject.value(0));
                w_.actGold.setParam(QStringLiteral("P"), tariff_);
                w_.actGold.setParam(QStringLiteral("W"), item.weight);
                w_.actGold.execute();
                ++counts_.actItems;
            }
        }
        // Emptied so that a pledge goes into one act only.
        forActs_.clear();
    }

    // The keys the program takes from generators continue after the written rows; the branches'
    // counters after their last numbers.
    void finish() {
        fb::Transaction t(&db_);
        t.start();
        // Generators for the keys this class counts itself. Keys taken with gen_id inside the
        // inserts have already moved their own generators.
        const std::pair<const char*, int> generators[] = {{"GEN_CONTRACTS_ID", contractId_},
                                                          {"GEN_OPERATIONS_ID", operationId_},
                                                          {"GEN_SUBJECTS_ID", subjectId_},
                                                          {"GEN_ACT_ID", actId_},
                                                          {"GEN_CLIENTS_ID", kClients}};
        // The new value comes with the row fetched.
        for (const auto& [name, last] : generators) {
            // The step is the distance from the present value, so the generator lands on the last
            // key used wherever it stood: from 5 to 20000 the step is 19995, and the program's
            // next key is 20001.
            queryInt(t, QStringLiteral("select gen_id(%1, %2 - gen_id(%1, 0)) from RDB$DATABASE")
                            .arg(QString::fromLatin1(name))
                            .arg(last));
        }
        const DateTime lastDay = DateTime::fromDate(options_.start.addDays(options_.days - 1));
        for (const auto& [id, next] : {std::pair{branch_, counter_}, std::pair{second_, secondCounter_}}) {
            fb::Statement st(&t);
            st.setSql(
                QStringLiteral("update DIR_FILIAL set ORDER_NUM_AUTOINC = :N, ORDER_NUM_DATE = :D, "
                               "ACT_AUTOINC = :A where ID = :ID"));
            st.setParam(QStringLiteral("N"), next);
            st.setParam(QStringLiteral("D"), lastDay);
            // The contract counters already hold the next free number, whereas actId_ is the last
            // one used, hence the added 1. The second branch made no acts and starts at 1.
            st.setParam(QStringLiteral("A"), id == branch_ ? actId_ + 1 : 1);
            st.setParam(QStringLiteral("ID"), id);
            st.execute();
        }
        t.commit();
    }

    fb::Database& db_;
    const Options& options_;
    Dice dice_;
    Writers w_;
    Counts counts_;
    std::vector<Contract> contracts_;
    std::vector<int> lastPaid_;  // day index of each contract's last payment (or its making)
    std::vector<std::vector<Event>> events_;
    // Indexes of the gold contracts put on sale since the last act.
    std::vector<int> forActs_;
    QDate today_;
    // The same day as today_, converted once a day for the statement parameters.
    Variant todayVar_;
    int dayIndex_ = 0;
    int branch_ = 0, branchNumber_ = 0, second_ = 0, manager_ = 0, goldType_ = 0, techType_ = 0;
    int safe_ = 0, store_ = 0, tariff_ = 0, valuation_ = 0;
    // Last keys used, raised before use; the counters below hold the next number and are raised
    // after it.
    int contractId_ = 0, operationId_ = 0, subjectId_ = 0, actId_ = 0;
    int counter_ = 1, secondCounter_ = 1;
};

// Forced writes on, as every database of an installation keeps them.
void forceWrites(const QString& path) {
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("sync"),
                                        QStringLiteral("-user"), QStringLiteral("SYSDBA"), path});
    // Waits without a time limit. A gfix that could not be started, crashed or returned an error
    // counts as a failure, which makes generate remove the file.
    if (!gfix.waitForFinished(-1) || gfix.exitStatus() != QProcess::NormalExit || gfix.exitCode() != 0)
        throw core::Exception(QStringLiteral("gfix -write sync failed: ") +
                              QString::fromLocal8Bit(gfix.readAllStandardError()));
}

}  // namespace

Counts generate(const QString& path, const Options& options,
                const std::function<void(const QDate& day, const Counts& sofar)>& progress) {
    const QFileInfo info(path);
    // Checked before the try block, so the clean-up below cannot delete a database that was there
    // before the call.
    if (info.exists()) throw core::Exception(path + QStringLiteral(" already exists; it is left as it is"));
    if (options.days < 1 || options.contractsPerDay < 1 || !options.start.isValid())
        throw core::Exception(QStringLiteral("days and contracts a day must be positive, the start a date"));
    QDir().mkpath(info.absolutePath());
    const QString file = info.absoluteFilePath();
    Counts counts;
    try {
        fb::Database db(file);
        // Off while the rows are written, which spares waiting for the disk on each write;
        // forceWrites turns them on again at the end.
        db.setForcedWrites(false);
        db.create();
        for (const QString& sub : {QStringLiteral("schema"), QStringLiteral("seed")})
            fb::runScriptFolder(db, options.dbDir + u'/' + sub);
        // Office fills the upgraded schema, so this must come after the scripts and before the
        // run.
        dbupgrade::upgrade(db, options.dbDir);
        counts = Office(db, options).run(progress);
        // Closed first, so that this connection no longer holds the file when gfix changes it.
        db.close();
        forceWrites(file);
    } catch (...) {
        // Any failure, including an exception from progress, removes the half-filled file so that
        // a repeated call is not refused; the exception then goes on to the caller. db has left
        // its scope by this point.
        QFile::remove(file);
        throw;
    }
    return counts;
}

}  // namespace busyoffice
