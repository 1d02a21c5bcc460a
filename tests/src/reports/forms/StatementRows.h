#pragma once
// The statements' suites: the report suite's database, settings and templates, with pledged items of
// every kind, services, a progress window that records what it shows, and the written workbooks read
// back as LibreOffice computes them.

#include <QFileInfo>
#include <QRegularExpression>

#include "PenaltyDirectories.h"
#include "tests/src/reports/ReportRows.h"
#include "tests/support/SpreadsheetCheck.h"

namespace statementtest {

using namespace reporttest;

// A pledged item; a precious one (tariff set) gets its assay details. Money in hundredths, weights in
// grams.
struct Item {
    QString name = QStringLiteral("Предмет");
    int price = 10000;
    int tariff = 0;
    QString assay;
    double weight = 0;
    double gems = 0;
    int perGram = 0;
};

inline int item(int contract, const Item& i) {
    const int id = udb::genId(QStringLiteral("GEN_SUBJECTS_ID"));
    sql(QStringLiteral("insert into SUBJECTS (ID, ID_CONTRACT, NAME, ITEMS_COUNT, PRICE, DEPOSIT_SUM) values "
                       "(%1, %2, %3, 1, %4, 0)")
            .arg(id)
            .arg(contract)
            .arg(lit(i.name))
            .arg(i.price));
    if (i.tariff)
        sql(QStringLiteral(
                "insert into SUBJECTS_GOLD (ID, ID_PROB, PROB_NAME, PRICE_PER_GRAM, WEIGHT, WEIGHT_GEM) "
                "values (%1, %2, %3, %4, %5, %6)")
                .arg(id)
                .arg(i.tariff)
                .arg(lit(i.assay))
                .arg(i.perGram)
                .arg(i.weight)
                .arg(i.gems));
    return id;
}

inline void pledgeType(int contract, const char* code) {
    sql(QStringLiteral("update PENALTY_DEPOSITS set DEPOSIT_TYPE = %1 where CONTRACT_ID = %2")
            .arg(TolvLogic::TDepositTypes::scGetIdByCode(QString::fromLatin1(code)))
            .arg(contract));
}

inline void closeOn(int contract, DateTime date) {
    sql(QStringLiteral(
            "update PENALTY_CONTRACTS set CONTRACT_STATE = 1, CONTRACT_CLOSE = %1 where CONTRACT_ID = %2")
            .arg(lit(date))
            .arg(contract));
}

// A service of the event charged on the object (a contract or an operation); price in hundredths.
inline void service(int event, int object, DateTime date, int price) {
    const int kind = udb::genId(QStringLiteral("GEN_DIR_ADD_SERVICES_ID"));
    sql(QStringLiteral("insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT) values (%1, 'Услуга', %2)")
            .arg(kind)
            .arg(event));
    sql(QStringLiteral("insert into ADD_SERVICES (ID, ID_SERVICE, NAME, ID_OBJ, DATA, PRICE) values "
                       "(%1, %2, 'Услуга', %3, %4, %5)")
            .arg(udb::genId(QStringLiteral("GEN_ADD_SERVICES_ID")))
            .arg(kind)
            .arg(object)
            .arg(lit(date))
            .arg(price));
}

// Records the captions and the second bar's labels the window was given.
class RecordedProgress : public ui::NoProgress {
public:
    explicit RecordedProgress(QStringList* texts) : texts_(texts) {}
    void init(const QString& caption, int, bool) override { *texts_ << caption; }
    void step(const QString& text) override {
        if (!text.isEmpty()) *texts_ << text;
    }
    void initPercent(const QString& caption, int, bool, int) override { *texts_ << caption; }
    void init2(const QString& label, int) override { *texts_ << label; }
    void initPercent2(const QString& label, int, int) override { *texts_ << label; }

private:
    QStringList* texts_;
};

class ProgressTexts {
public:
    ProgressTexts() {
        ui::setProgressFactory([this](QObject*) { return std::make_unique<RecordedProgress>(&texts); });
    }
    ~ProgressTexts() { ui::setProgressFactory(nullptr); }
    QStringList texts;
};

// The first sheet's rows as LibreOffice computes them.
inline std::vector<QStringList> computedRows(const QString& file) {
    const auto csv = tolvtest::libreOfficeCsv({file});
    EXPECT_EQ(csv.size(), 1u) << file.toStdString();
    return csv.empty() ? std::vector<QStringList>{} : tolvtest::csvRows(csv.begin()->second);
}

// Rows whose first cell is the text, by index.
inline std::vector<size_t> rowsStarting(const std::vector<QStringList>& rows, const QString& text) {
    std::vector<size_t> at;
    for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].isEmpty() && rows[i][0] == text) at.push_back(i);
    return at;
}

inline QString cellOf(const std::vector<QStringList>& rows, size_t row, int column) {
    return row < rows.size() && column < rows[row].size() ? rows[row][column] : QString();
}

// The file name is the template's and the stamp's, with nothing between them.
inline bool namedAfter(const QString& file, const QString& templateName) {
    return QRegularExpression(QStringLiteral("^") + templateName +
                              QStringLiteral("\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}\\.xlsx$"))
        .match(QFileInfo(file).fileName())
        .hasMatch();
}

}  // namespace statementtest
