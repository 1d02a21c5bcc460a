// How long a prepared report of 10,000 detail rows, grouped by branch and by day with sums per group
// and over the report and "Стр.N из M" on every page (so two passes), takes to prepare and to write
// as PDF.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "platform/core/DateTime.h"
#include "platform/data/MemTable.h"
#include "platform/preport/Report.h"

namespace {

// The page layout follows from this count: fill() starts a new branch every 2,500 rows, so 10,000
// rows make four branches. It is also reported as the "rows" counter.
constexpr int kRows = 10000;

// Names here are bound by text alone: "rows" must equal the name given to bindDataset(), and each
// rows.X a field declared in fill(). A sum with reset="D" or "F" names the group at which it
// starts again; one without reset runs over the whole report. The seven grid widths match the
// seven cells of the detail line.
const char* kTemplate = R"(<report title="Платежи за период" orientation="landscape" margins="10" size="8">
  <grid>20 30 80 30 30 30 57</grid>
  <sum name="SUM_D" of="rows.PAY_SUM" reset="D"/>
  <sum name="SUM_F" of="rows.PAY_SUM" reset="F"/>
  <sum name="SUM_ALL" of="rows.PAY_SUM"/>
  <sum name="PERC_F" of="rows.PERC_SUM" reset="F"/>
  <sum name="PERC_ALL" of="rows.PERC_SUM"/>
  <title><line height="8"><cell col="1" span="7" align="center" bold="true" size="12">Платежи за период</cell></line></title>
  <columnheader border="all" bold="true"><line shade="#e0e0e0"><cell>Дата</cell><cell>Договор</cell>
    <cell>Клиент</cell><cell align="right">Сумма</cell><cell align="right">Проценты</cell><cell>Тип</cell><cell>Примечание</cell></line></columnheader>
  <detail dataset="rows">
    <group name="F" key="rows.FILIAL_NUMBER">
      <header><line shade="#d0d0d0"><cell col="1" span="7" bold="true">    Филиал № [rows.FILIAL_NUMBER] - [rows.FILIAL_NAME]</cell></line></header>
      <footer><line><cell col="1" span="3" align="right" bold="true">Итого по филиалу</cell><cell align="right" bold="true">[:<r>SUM_F]</cell><cell align="right" bold="true">[:<r>PERC_F]</cell></line></footer>
    </group>
    <group name="D" key="rows.OP_DATE">
      <footer><line><cell col="1" span="3" align="right">Итого за [:<d>rows.OP_DATE]</cell><cell align="right">[:<r>SUM_D]</cell></line></footer>
    </group>
    <row border="all"><line><cell>[:<d>rows.OP_DATE]</cell><cell>[rows.NUM]</cell><cell>[rows.CLIENT]</cell>
      <cell align="right">[:<r>rows.PAY_SUM]</cell><cell align="right">[:<r>rows.PERC_SUM]</cell><cell>[rows.KIND]</cell><cell>[rows.NOTE]</cell></line></row>
  </detail>
  <summary><line height="7"><cell col="1" span="3" align="right" bold="true">Итого</cell><cell align="right" bold="true">[:<r>SUM_ALL]</cell><cell align="right" bold="true">[:<r>PERC_ALL]</cell></line></summary>
  <pagefooter><line><cell col="5" span="3" align="right">Стр.[Page] из [PagesCount]</cell></line></pagefooter>
</report>)";

// Rows are appended already ordered by both group keys, branch first and day second, so each group
// is one unbroken stretch: 4 branches of 25 days, 100 rows a day. All fields are declared before
// the table is opened.
void fill(data::MemTable& rows) {
    rows.addField(QStringLiteral("FILIAL_NUMBER"), data::DataType::Integer);
    rows.addField(QStringLiteral("FILIAL_NAME"), data::DataType::String, 40);
    rows.addField(QStringLiteral("OP_DATE"), data::DataType::Date);
    rows.addField(QStringLiteral("NUM"), data::DataType::String, 20);
    rows.addField(QStringLiteral("CLIENT"), data::DataType::String, 80);
    rows.addField(QStringLiteral("PAY_SUM"), data::DataType::Float);
    rows.addField(QStringLiteral("PERC_SUM"), data::DataType::Float);
    rows.addField(QStringLiteral("KIND"), data::DataType::String, 20);
    rows.addField(QStringLiteral("NOTE"), data::DataType::String, 80);
    rows.open();
    const core::DateTime start = core::DateTime::encode(2009, 5, 1);
    for (int i = 0; i < kRows; ++i) {
        const int filial = 1 + i / 2500;  // 4 branches
        rows.append();
        rows[QStringLiteral("FILIAL_NUMBER")].setValue(filial);
        rows[QStringLiteral("FILIAL_NAME")].setValue(QStringLiteral("Отделение %1").arg(filial));
        // The day starts again with each branch: row 2,499 falls on 25 May in branch 1, and row
        // 2,500 on 1 May in branch 2. The same date therefore occurs under every branch, and the
        // day group has to stay nested in the branch group.
        rows[QStringLiteral("OP_DATE")].setValue(start.addDays((i % 2500) / 100));  // 25 days a branch
        // Padded with zeros to six digits: the first row gets Д-000001 and the last Д-010000.
        rows[QStringLiteral("NUM")].setValue(QStringLiteral("Д-%1").arg(i + 1, 6, 10, QLatin1Char('0')));
        rows[QStringLiteral("CLIENT")].setValue(
            QStringLiteral("Ковальчук Богдан Миколайович %1").arg(i % 97));
        // Repeats every 1,000 rows, running from 100 to 100 + 999 * 12.34 = 12427.66, so the sums
        // are the same on every run.
        rows[QStringLiteral("PAY_SUM")].setValue(100 + (i % 1000) * 12.34);
        rows[QStringLiteral("PERC_SUM")].setValue((i % 50) * 1.5);
        // A non-zero remainder picks the first text, so two rows in three get it; row 0 gets the
        // second.
        rows[QStringLiteral("KIND")].setValue(i % 3 ? QStringLiteral("Золото") : QStringLiteral("Техника"));
        rows[QStringLiteral("NOTE")].setValue(QStringLiteral("примечание %1").arg(i % 13));
        rows.post();
    }
}

// The template written to a temporary folder and the report bound to the rows.
struct Fixture {
    // Everything here happens before a benchmark enters its timed loop, so writing the template,
    // filling 10,000 rows and loading are not part of the figures.
    Fixture() {
        const QString prt = dir.filePath(QStringLiteral("payments.prt"));
        QFile f(prt);
        f.open(QIODevice::WriteOnly);
        f.write(kTemplate);
        // Closing flushes the template to disk, so that loadTemplate() reads the whole file by its
        // path.
        f.close();
        fill(rows);
        report.setName(QStringLiteral("payments"));
        report.loadTemplate(prt);
        report.bindDataset(QStringLiteral("rows"), rows);
    }
    // Members are destroyed in reverse order: the report first, then the rows it was bound to, and
    // the folder with the template and the PDF last. Keep this order when adding members.
    QTemporaryDir dir;
    data::MemTable rows;
    preport::Report report;
};

// One report object is prepared again in every iteration and the PDF goes to the same path each
// time, so the folder holds one output file however many iterations run.
void PrepareAndWritePdf(benchmark::State& state) {
    Fixture x;
    preport::Report& report = x.report;
    const QString pdf = x.dir.filePath(QStringLiteral("payments.pdf"));
    for (auto _ : state) {
        if (!report.prepare()) state.SkipWithError("not prepared");
        report.savePdf(pdf);
    }
    // Read after the loop, so it is the page count of the last prepare().
    state.counters["pages"] = report.pageCount();
    state.counters["rows"] = kRows;
}
BENCHMARK(PrepareAndWritePdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The layout alone, both passes: the rest of the figure above is the PDF writer's.
void PrepareOnly(benchmark::State& state) {
    // A fixture of its own, so nothing prepared by the PDF benchmark carries over into this
    // figure.
    Fixture x;
    preport::Report& report = x.report;
    for (auto _ : state)
        if (!report.prepare()) state.SkipWithError("not prepared");
}
BENCHMARK(PrepareOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a platform already set by the caller; otherwise no display is
    // needed. It must come before QGuiApplication, whose constructor picks the platform plugin.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Fonts and text measuring in Qt need this object, so it has to exist before the first report
    // is laid out.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
