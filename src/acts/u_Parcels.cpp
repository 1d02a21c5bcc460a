// The list of parcels shown in the parcel list window.

#include "u_Parcel.h"

namespace TolvLogic {

using core::Variant;

namespace {

const QString kID = QStringLiteral("ID");
const QString kACTS = QStringLiteral("ACTS");
const QString kIS_ARHIVE = QStringLiteral("IS_ARHIVE");

constexpr quint32 k3DLight = 0xE3E3E3;  // archived rows, as in the main window's contract list

}  // namespace

Parcels::Parcels(fb::Transaction* transaction) : ufb::QueryWrapper(transaction) {
    initFields();
    getDataSet()->onCalcFields = [this](data::Dataset& ds) { OnCalcFields(ds); };
    setSql(QStringLiteral(" select * from parcel "));
    // The filter is in place before the statement is prepared, so the list starts without archived
    // parcels.
    showArchive(false);
    prepareSql();
}

Parcels::~Parcels() = default;

void Parcels::initFields() {
    addIntegerField(kID)->setVisible(false);
    addStringField(QStringLiteral("NUM_PARCEL"), 80);
    addDateField(QStringLiteral("DATE_PARCEL"));
    addField(std::make_unique<data::Field>(data::DataType::String, 200, data::FieldKind::Calculated), kACTS);
    addIntegerField(kIS_ARHIVE)->setVisible(false);

    addColumnEh(QStringLiteral("NUM_PARCEL"), 60, actTable("field.NUM"));
    addColumnEh(QStringLiteral("DATE_PARCEL"), 100, actTable("field.DATE"));
    // Calculated: its title carries no sort marker, so it never reaches the statement's order.
    addColumnEh(kACTS, 255, parcelTable("u_Parcel.Parcels.initFields.ACTS"), noSortMarker);
}

// Clearing first keeps the condition from piling up over repeated calls. When on is true no
// condition is left, so archived and current parcels are listed together.
void Parcels::showArchive(bool on) {
    clearFilter();
    if (!on) addFilter(QStringLiteral("IS_ARHIVE = 0"));
}

void Parcels::OnCalcFields(data::Dataset& ds) {
    // The act numbers are looked up separately for each calculated row, so the cost of this call
    // grows with the list.
    ds.fieldByName(kACTS).setValue(Parcel::scGetActNums(ds.fieldByName(kID).asInteger(), getTransaction()));
}

void Parcels::assignGridEvents() {
    QueryWrapper::assignGridEvents();
    if (grid::GridView* grid = getGridEh()) {
        grid->onCellStyle = [this](int row, const grid::Column& column, grid::CellStyle& style) {
            getCellParams(row, column, style);
        };
        grid->onTitleClick = [this](int column) { gridEhTitleClick(column); };
    }
}

void Parcels::getCellParams(int row, const grid::Column& column, grid::CellStyle& style) {
    data::Dataset& ds = *getDataSet();
    // The style may be asked for a row outside the data; such a row keeps its default look.
    if (row < 0 || row >= ds.recordCount()) return;
    // Reads the row being painted, which need not be the current record; fieldByName serves here
    // just to find the column's index.
    const Variant archived = ds.valueAt(row, ds.fieldByName(kIS_ARHIVE).index());
    if (!archived.isEmpty() && archived.toInt() == 1) style.background = k3DLight;
}

void Parcels::gridEhTitleClick(int column) {
    grid::GridView* grid = getGridEh();
    // ACTS is not a column of the table, so the click must not reach the base class's sorting. An
    // index outside the columns is handed on.
    if (grid && column >= 0 && column < static_cast<int>(grid->columns().size()) &&
        grid->columns()[column].fieldName == kACTS)
        return;
    QueryWrapper::gridEhTitleClick(column);
}

int Parcels::getCurrentId() {
    data::Dataset& ds = *getDataSet();
    // Zero tells the caller that there is no parcel to act on.
    if (!ds.active() || ds.recordCount() == 0) return 0;
    return ds.fieldByName(kID).asInteger();
}

}  // namespace TolvLogic
