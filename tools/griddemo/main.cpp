// Shows the data grid over an in-memory table of contracts, to look at the grid as a user would.
//   tolvanix-griddemo [--grab FILE.png]   with --grab: saves a picture of the window and quits

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "kv_DataSetWrapper.h"
#include "kv_Money100Field.h"
#include "platform/core/Formats.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/QtDialogs.h"

// Builds forty contract rows in a memory table, then puts an Eh-kind grid over them through a data
// source and hands control to the event loop. The table, the form and the data source are locals
// here, so they stay alive for as long as the loop runs. Grid columns find their data by field
// name, which is why their order may differ from the table's.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    setProcessFormats();
    ui::installQtDialogs();

    data::MemTable table;
    table.addField(QStringLiteral("CONTRACT_NUM"), data::DataType::String, 20);
    table.addField(QStringLiteral("CLIENT_NAME"), data::DataType::String, 80);
    // This field is an object of a special class, so it is built here and handed over with its
    // ownership instead of being named by a data type.
    ufb::attachField(table, std::make_unique<ufb::TMoney100Field>(), QStringLiteral("DEPOSIT_SUM"));
    table.addField(QStringLiteral("CONTRACT_DATE"), data::DataType::Date);
    table.addField(QStringLiteral("IS_ARCHIVE"), data::DataType::String, 1);
    table.open();
    const QStringList clients = {
        QStringLiteral("Дем'яненко Олена Петрівна"), QStringLiteral("Литвин Іван Іванович"),
        QStringLiteral("Ґонта Євген Олексійович"), QStringLiteral("Петров Пётр Сергеевич")};
    for (int i = 0; i < 40; ++i) {
        table.append();
        // The counter is padded to four digits: i = 0 gives 1.26.0001 and i = 39 gives 1.26.0040.
        table[QStringLiteral("CONTRACT_NUM")].setValue(
            QStringLiteral("1.26.%1").arg(i + 1, 4, 10, QLatin1Char('0')));
        table[QStringLiteral("CLIENT_NAME")].setValue(clients[i % clients.size()]);
        table[QStringLiteral("DEPOSIT_SUM")].setValue(150000 + i * 12345);
        // The days run on across the month end, from 1 November 2026 to 10 December for i = 39.
        table[QStringLiteral("CONTRACT_DATE")].setValue(core::DateTime::encode(2026, 11, 1).addDays(i));
        table[QStringLiteral("IS_ARCHIVE")].setValue(i % 5 == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        table.post();
    }
    // Appending leaves the table on its last row, so go back to the top before the grid is
    // attached.
    table.first();

    QWidget form;
    form.setObjectName(QStringLiteral("FGridDemo"));
    form.setWindowTitle(QStringLiteral("Договоры"));
    // The form owns the layout and the grid as their Qt parent, so neither is deleted by hand.
    auto* layout = new QVBoxLayout(&form);
    auto* grid = new ui::DbGrid(grid::GridKind::Eh, &form);
    grid->setObjectName(QStringLiteral("gr_Contracts"));
    layout->addWidget(grid);
    grid::DataSource source(&table);
    grid->setDataSource(&source);
    grid->setColumns({
        {.fieldName = QStringLiteral("CONTRACT_NUM"),
         .width = 90,
         .title = QStringLiteral("Договор|номер"),
         .titleButton = true},
        {.fieldName = QStringLiteral("CONTRACT_DATE"),
         .width = 90,
         .title = QStringLiteral("Договор|дата"),
         .titleButton = true},
        {.fieldName = QStringLiteral("CLIENT_NAME"),
         .width = 230,
         .title = QStringLiteral("Клиент"),
         .titleButton = true},
        {.fieldName = QStringLiteral("DEPOSIT_SUM"),
         .width = 100,
         .title = QStringLiteral("Сумма, грн"),
         .titleButton = true},
        {.fieldName = QStringLiteral("IS_ARCHIVE"),
         .width = 60,
         .title = QStringLiteral("Архив"),
         .checkBox = true},
    });
    grid->setAutoSortMarking(true);
    grid->setMultiSelect(true);
    grid->setSortMarker(1, grid::SortMarker::Up);
    // The tint goes by row number, not by IS_ARCHIVE, and covers the whole row; bold applies to
    // the sum column alone.
    grid->setCellStyle([](int row, const grid::Column& column, QColor& background, QColor&, QFont& font) {
        if (row % 5 == 0) background = QColor(255, 244, 214);
        if (column.fieldName == QStringLiteral("DEPOSIT_SUM")) font.setBold(true);
    });
    form.resize(660, 420);
    form.show();

    const QStringList args = app.arguments();
    const int grab = static_cast<int>(args.indexOf(QStringLiteral("--grab")));
    // Without a file name after --grab the window simply stays open.
    if (grab > 0 && grab + 1 < args.size()) {
        // The timer can fire only inside exec() below, when the form has had time to paint.
        // Capturing by reference works because main's locals outlive that loop.
        QTimer::singleShot(300, [&] {
            form.grab().save(args[grab + 1]);
            app.quit();
        });
    }
    return app.exec();
}
