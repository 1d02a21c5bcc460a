// Rows of 13 fields through the report writer into the contract list template, saved: the time a
// large grid export takes; against libxlsxwriter writing the same cells from the same table (numbers
// and money as numbers, texts as shared strings; dates as numbers with a format there, where the
// report writer gives them as ISO texts, shared strings too).
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <stdexcept>

#include "bench/support/Alternate.h"

#include "kv_Money100Field.h"
#include "kv_xlRep.h"
#include "platform/data/MemTable.h"

namespace {

// Field kinds cycle by f % 4: integers at 0, 4, 8 and 12, money at 1, 5 and 9, dates at 2, 6 and
// 10, texts at 3, 7 and 11. writeYardstick picks its cell type by the same remainder, so the two
// must change together. Names are appended in field order, so the caller passes an empty vector.
void fillTable(data::MemTable& t, int rows, std::vector<QString>& names) {
    for (int f = 0; f < 13; ++f) {
        const QString name = QStringLiteral("F%1").arg(f);
        names.push_back(name);
        if (f % 4 == 0)
            t.addField(name, data::DataType::Integer);
        else if (f % 4 == 1)
            t.adoptField(std::make_unique<ufb::TMoney100Field>(), name);
        else if (f % 4 == 2)
            t.addField(name, data::DataType::Date);
        else
            t.addField(name, data::DataType::String, 40);
    }
    t.open();
    // Row 400, for example, gets 400 in F0, 400 * 7 + 1 = 2801 in F1, day 45000 + 400 % 365 =
    // 45035 in F2. Dates repeat after 365 rows, while a text holds both its row and field number,
    // so no two text cells are equal and sharing strings saves nothing.
    for (int r = 0; r < rows; ++r) {
        t.append();
        for (int f = 0; f < 13; ++f) {
            data::Field& field = *t.field(f);
            if (f % 4 == 0)
                field.setValue(r);
            else if (f % 4 == 1)
                field.setValue(r * 7 + f);
            else if (f % 4 == 2)
                field.setValue(core::DateTime(45000.0 + r % 365));
            else
                field.setValue(QStringLiteral("Клиент %1 кв. %2").arg(r).arg(f));
        }
        t.post();
    }
}

void BM_OutDataSetFieldsAndSave(benchmark::State& state) {
    data::MemTable table;
    std::vector<QString> names;
    fillTable(table, static_cast<int>(state.range(0)), names);
    QTemporaryDir dir;
    // The table is filled before the loop, so only the writer is timed.
    for (auto _ : state) {
        // A fresh manager for each pass starts again from the template, so opening it counts in
        // the time too.
        ExcelReport::ExcelManagerNative xl(QStringLiteral(TOLV_REPORTS_DIR "/contractList.xlsx"));
        xl.outDataSetFields(ExcelReport::CellAdrSN(QStringLiteral("$A$2")), table, names);
        xl.save(dir.filePath(QStringLiteral("contractList.xlsx")), false);
    }
}
BENCHMARK(BM_OutDataSetFieldsAndSave)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void writeOurs(data::MemTable& table, const std::vector<QString>& names, const QString& file) {
    ExcelReport::ExcelManagerNative xl(QStringLiteral(TOLV_REPORTS_DIR "/contractList.xlsx"));
    xl.outDataSetFields(ExcelReport::CellAdrSN(QStringLiteral("$A$2")), table, names);
    xl.save(file, false);
}

// The yardstick: the same cells from the same table, row 2 on, by libxlsxwriter.
void writeYardstick(data::MemTable& table, const QString& file) {
    // The workbook owns the sheet and both formats made from it; workbook_close frees them
    // together.
    lxw_workbook* wb = workbook_new(file.toLocal8Bit().constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "0.00");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd.mm.yyyy");
    // libxlsxwriter counts rows from zero, so 1 is sheet row 2, level with the $A$2 start of the
    // report writer.
    lxw_row_t row = 1;
    // Each round reads the same table again, hence the return to the first row.
    for (table.first(); !table.eof(); table.next(), ++row) {
        for (int f = 0; f < 13; ++f) {
            const data::Field& field = *table.field(f);
            const auto col = static_cast<lxw_col_t>(f);
            if (f % 4 == 0)
                worksheet_write_number(ws, row, col, field.asInteger(), nullptr);
            else if (f % 4 == 1)
                worksheet_write_number(ws, row, col, field.asFloat(), money);
            else if (f % 4 == 2)
                worksheet_write_number(ws, row, col, field.asDateTime().value(), date);
            else
                worksheet_write_string(ws, row, col, field.asString().toUtf8().constData(), nullptr);
        }
    }
    // The file is put together and written only on closing, so this call carries much of the
    // measured cost and is where a failed write shows up.
    if (workbook_close(wb) != LXW_NO_ERROR) throw std::runtime_error("libxlsxwriter failed");
}

// Alternated rounds of the two writers over 100,000 rows: the median ratio ours / libxlsxwriter
// (the goal: at most 1.5).
void BM_AgainstLibxlsxwriter(benchmark::State& state) {
    data::MemTable table;
    std::vector<QString> names;
    // Both writers share this one table, filled outside the measured rounds.
    fillTable(table, static_cast<int>(state.range(0)), names);
    QTemporaryDir dir;
    for (auto _ : state) {
        const benchalt::Figures f = benchalt::alternate(
            benchalt::rounds(), [&] { writeOurs(table, names, dir.filePath(QStringLiteral("ours.xlsx"))); },
            [&] { writeYardstick(table, dir.filePath(QStringLiteral("yardstick.xlsx"))); });
        benchalt::report(state, f, "ours", "libxlsxwriter");
        // Every round overwrites the same two files, so the sizes are those of the last round, in
        // millions of bytes.
        state.counters["ours_MB"] = QFileInfo(dir.filePath(QStringLiteral("ours.xlsx"))).size() / 1e6;
        state.counters["libxlsxwriter_MB"] =
            QFileInfo(dir.filePath(QStringLiteral("yardstick.xlsx"))).size() / 1e6;
    }
}
// One iteration is enough because the rounds repeat inside it.
BENCHMARK(BM_AgainstLibxlsxwriter)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Takes the benchmark library's own flags out of argv before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
