// The directory correspondence, grid side: the branch's rows of one directory with the office rows
// they stand for, edited in a grid whose office column offers the office rows still free.

#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_GridPickupList.h"
#include "platform/fb/Query.h"
#include "u_ExportImport.h"
#include "u_ExportImportTexts.h"

namespace ExportImport {

namespace {

const QString kNameInOffice = QStringLiteral("NAME_IN_OFFICE");
const QString kNameFromFilial = QStringLiteral("NAME_FROM_FILIAL");
const QString kIdInOffice = QStringLiteral("ID_IN_OFFICE");
// Position of the office name among the columns that initDataSet adds, counted from 0. Moving the
// columns there means changing this number, or the choices of another column would be taken for
// office rows.
constexpr int kOfficeColumn = 1;

}  // namespace

// Prepares the query, the columns and the pick list for one directory; the rows are read only by
// open(). The table must be one registered through addCorrespTable, otherwise at() throws before
// anything is closed.
void Correspondentor::initDataSet(const QString& table) {
    const CorrespTableInfo& info = correspTables.at(table);
    close();
    // The left join keeps the unmatched rows, whose NAME_IN_OFFICE is then null; an inner join
    // would hide just the rows that still need work.
    setSql(QStringLiteral("select C.ID, C.ID_FILIAL, C.TABLE_NAME, C.ID_IN_FILIAL, C.ID_IN_OFFICE, D.%1 as "
                          "NAME_IN_OFFICE from DIR_CORRESP C left join %2 D on D.%3 = C.ID_IN_OFFICE")
               .arg(info.nameField, table, info.idField));
    setWhere(QStringLiteral("C.ID_FILIAL = %1 and C.TABLE_NAME = %2")
                 .arg(QString::number(idFilial()), udb::var2DbVar(core::Variant(table))));
    setOrderBy(QStringLiteral("C.ID_IN_FILIAL"));
    setGenerator(QStringLiteral("GEN_DIR_CORRESP_ID"), QStringLiteral("ID"));
    // The update writes the office id alone and finds its row by branch, table and branch id.
    // NAME_IN_OFFICE comes from the joined directory and is never written back.
    setUpdateSql(
        QStringLiteral("delete from DIR_CORRESP where ID = :OLD_ID"),
        QStringLiteral("insert into DIR_CORRESP (ID, ID_FILIAL, TABLE_NAME, ID_IN_FILIAL, ID_IN_OFFICE) "
                       "values (:ID, :ID_FILIAL, :TABLE_NAME, :ID_IN_FILIAL, :ID_IN_OFFICE)"),
        QStringLiteral("update DIR_CORRESP set ID_IN_OFFICE = :ID_IN_OFFICE where ID_FILIAL = "
                       ":OLD_ID_FILIAL and TABLE_NAME = :OLD_TABLE_NAME and ID_IN_FILIAL = "
                       ":OLD_ID_IN_FILIAL"),
        QString());
    // The calculated field is added anew on each call, so the fields of the previous directory
    // have to go first.
    clearFields();
    addField(std::make_unique<data::Field>(data::DataType::String, 255, data::FieldKind::Calculated),
             kNameFromFilial);
    getDataSet()->onCalcFields = [this](data::Dataset& dataSet) { calcFields(dataSet); };

    clearColumns();
    grid::Column& branch =
        addColumn(kNameFromFilial, 200, texts("Correspondentor.initDataSet.NAME_FROM_FILIAL"));
    branch.readOnly = true;
    addColumn(kNameInOffice, 220, texts("Correspondentor.initDataSet"));
    addColumn(QStringLiteral("ID_IN_FILIAL"), 50, QStringLiteral("ID")).readOnly = true;

    // officeName and isAllHaveCorresp take the directory from here, so it has to name the one
    // whose rows the grid shows.
    preparedTable = table;
    // The list must exist before the call below: a null pointer would make fillOfficePickList skip
    // the description and rebuild only the ids.
    pickupList = std::make_unique<ufb::PickupList>();
    pickupList->setExtraFirst();
    fillOfficePickList(pickupList.get(), table, false);
}

// The field handlers are attached after the base has opened the query, and again at each opening.
bool Correspondentor::open() {
    const bool active = UpdQueryWrapper::open();
    // The joined name is edited through the pick list; the handler stores the office id with it.
    if (data::Field* name = getDataSet()->findField(kNameInOffice)) {
        name->setReadOnly(false);
        name->setOnChange([this](data::Field& field) { nameInOfficeChange(field); });
    }
    return active;
}

// Builds two things that must agree: the description from which the pick list takes its names, and
// freeOfficeIds, which turns a chosen entry back into an office id. With fillNow the names also go
// to the grid at once.
void Correspondentor::fillOfficePickList(ufb::PickupList* pickups, const QString& table, bool fillNow) {
    const CorrespTableInfo& info = correspTables.at(table);
    QStringList matched;
    {
        // Cleared rows bring a 0 into this list, which takes no positive id off the offer. The
        // matches are read from the table itself, so they include those just stored through
        // setOfficeId.
        ufb::AutoQuery q(
            QStringLiteral("select ID_IN_OFFICE from DIR_CORRESP where ID_FILIAL = :ID_FILIAL and "
                           "TABLE_NAME = :TABLE_NAME and ID_IN_OFFICE is not null"),
            FilialedEIManager::getTransaction());
        q->setParam(QStringLiteral("ID_FILIAL"), idFilial());
        q->setParam(QStringLiteral("TABLE_NAME"), table);
        for (q->open(); !q->eof(); q->next()) matched << QString::number(q->field(0)->asInteger());
    }
    // An office row matched to a row of this branch and table is not offered again.
    const QString condition = matched.isEmpty()
                                  ? QString()
                                  : info.idField + QStringLiteral(" not in (") + matched.join(u',') + u')';
    if (pickups) {
        // The description is made anew: the owned source is replaced, another one only added to.
        if (pickups == pickupList.get()) {
            pickupList = std::make_unique<ufb::PickupList>();
            pickupList->setExtraFirst();
            pickups = pickupList.get();
        }
        pickups->add(ufb::PickupData(table, info.nameField, kNameInOffice, condition,
                                     FilialedEIManager::getTransaction()));
        if (fillNow) {
            if (grid::GridView* grid = getGrid() ? getGrid() : getGridEh()) {
                pickups->setOutput(std::make_unique<ufb::PickupOutGrid>(grid));
                pickups->fill();
                grid->columnsChanged();
            }
        }
    }
    // The same rows in the same order, equal names by id: entry k of both lists is one office row.
    freeOfficeIds.assign(1, 0);
    ufb::AutoQuery q(
        QStringLiteral("select %1 from %2%3 order by %4, %1")
            .arg(info.idField, table, condition.isEmpty() ? QString() : QStringLiteral(" where ") + condition,
                 info.nameField),
        FilialedEIManager::getTransaction());
    for (q->open(); !q->eof(); q->next()) freeOfficeIds.push_back(q->field(0)->asInteger());
}

// Empty for an unmatched row, a missing one or a null name. nameInOfficeChange compares the cell's
// text with this to tell an untouched cell from an edited one.
QString Correspondentor::officeName(int officeId) const {
    if (officeId <= 0 || preparedTable.isEmpty()) return QString();
    const CorrespTableInfo& info = correspTables.at(preparedTable);
    ufb::AutoQuery q(
        QStringLiteral("select %1 from %2 where %3 = :ID").arg(info.nameField, preparedTable, info.idField),
        FilialedEIManager::getTransaction());
    q->setParam(QStringLiteral("ID"), officeId);
    q->open();
    return q->eof() || q->field(0)->isNull() ? QString() : q->field(0)->value().toText();
}

// Supplies the branch's name from those remembered at import. The table name is trimmed because
// the lookup needs exactly the key importFromStrings used. Rows whose lines this object has not
// read show an empty name.
void Correspondentor::calcFields(data::Dataset& dataSet) {
    const auto name =
        filialNames.find({dataSet.fieldByName(QStringLiteral("TABLE_NAME")).asString().trimmed(),
                          dataSet.fieldByName(QStringLiteral("ID_IN_FILIAL")).asInteger()});
    dataSet.fieldByName(kNameFromFilial).setValue(name == filialNames.end() ? QString() : name->second);
}

// Either grid may be absent. Title clicks and sort marks get empty handlers, and only updates are
// allowed, since correspondence rows come from the import and not from the user.
void Correspondentor::assignGridEvents() {
    for (grid::GridView* grid : {getGrid(), getGridEh()}) {
        if (!grid) continue;
        grid->onTitleClick = {};
        grid->onSortMarkingChanged = {};
        grid->setEditActions(grid::GridView::Update);
        // Fires before the field's text is judged: the entry number waits in chosenEntry until
        // nameInOfficeChange takes it. A choice in another column resets it to -1.
        grid->onPickListChoice = [this](int column, int entry) {
            chosenEntry = column == kOfficeColumn ? entry : -1;
        };
    }
}

// Turns the text put into the office column into an office id and stores it for the branch's row.
// A text that is not on offer blanks the cell and clears the match.
void Correspondentor::nameInOfficeChange(data::Field& field) {
    if (field.fieldName().compare(kNameInOffice, Qt::CaseInsensitive) != 0) return;
    // The handler is off while it works, because blanking the field below would call it again.
    // Each way out has to put it back: the early return, the catch block and the normal end.
    data::Field::ChangeHandler handler = field.onChange();
    field.setOnChange({});
    // Taking the choice also resets it, so a later edit made without the list cannot reuse an old
    // entry.
    const int chosen = std::exchange(chosenEntry, -1);
    try {
        const QString text = field.asString();
        data::Dataset& dataSet = *field.dataset();
        // The cell left without a choice keeps its office row, which the free entries do not offer.
        if (chosen < 0 && !text.isEmpty() &&
            text == officeName(dataSet.fieldByName(kIdInOffice).asInteger())) {
            field.setOnChange(handler);
            return;
        }
        grid::GridView* grid = getGrid() ? getGrid() : getGridEh();
        const QStringList pick = grid && grid->columns().size() > kOfficeColumn
                                     ? grid->columns()[kOfficeColumn].pickList
                                     : QStringList();
        // The entry the user chose, not the first of its name: two office rows may read alike.
        const qsizetype at =
            chosen >= 0 && chosen < pick.size() && pick[chosen] == text ? chosen : pick.indexOf(text);
        int officeId = 0;
        if (at >= 0 && at < static_cast<qsizetype>(freeOfficeIds.size())) {
            officeId = freeOfficeIds[at];
        } else {
            field.setValue(QString());
        }
        // The order matters: the match is written to DIR_CORRESP before the pick list is rebuilt,
        // because the rebuild reads the matched ids from that table. The row just taken then
        // leaves the offer and the one given up returns to it.
        dataSet.fieldByName(kIdInOffice).setValue(officeId);
        const QString table = dataSet.fieldByName(QStringLiteral("TABLE_NAME")).asString().trimmed();
        setOfficeId(table, dataSet.fieldByName(QStringLiteral("ID_IN_FILIAL")).asInteger(), officeId);
        dataSet.post();
        fillOfficePickList(pickupList.get(), table, true);
    } catch (...) {
        field.setOnChange(handler);
        throw;
    }
    field.setOnChange(handler);
}

}  // namespace ExportImport
