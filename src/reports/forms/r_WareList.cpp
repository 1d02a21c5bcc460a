/*
 * Shows the pledged items of open contracts in a grid and prints the same rows. Each showing sets
 * the titles and the branch list in the current language, selects all branches and runs refill,
 * which has readList load storageQuery. The grid draws from that table through source_, and
 * makeReport binds the same table to the printout, so both have the same rows. showing_ is true
 * only between the end of FormShow and FormClose, and it keeps changes of the branch combo outside
 * that time from starting a read. The window outlives its showings, so FormClose drops the rows
 * and the branch directory.
 */
#include "r_WareList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include "Repmgr.h"
#include "dm_Reps.h"
#include "kv_DbGridUtl.h"
#include "kv_FbQueryGod.h"
#include "kv_FormHelpers.h"
#include "kv_MainDb.h"
#include "kv_settingsFile.h"
#include "platform/preport/Report.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/LookupCombo.h"
#include "u_KeptInstance.h"
#include "u_filials.h"

namespace TolvReports {

using core::Variant;

namespace {

// Serves both as the table's object name and as the dataset name given to the report, so the two
// stay equal.
const QString kListName = QStringLiteral("storageQuery");
const QString kGridSuffix;  // the section is the form's and the grid's name: "RWare_grid"
// The part of the window under the grid.
constexpr int kBottomHeight = 77;

// A filial of 0 switches the branch test off. The test on dtl.ID_LANG stands in WHERE, so despite
// the left joins a row needs a deposit whose type has a name in the asked language.
// contract_import stays optional: its contract_id comes back as is_import and is null for a
// contract without an import row.
const char* const kStatement =
    "select c.CLIENT_NAME, pc.CONTRACT_ID, pc.CONTRACT_NUM, pc.CONTRACT_DATE, S.NAME as SUBJ_NAME, "
    "p.PLACE_NAME, pc.NOTE, dtl.name as type_name, f.number as filial_number, f.name as filial_name, "
    "i.contract_id as is_import, i.client_name as client_name2, i.deposit_place as PLACE_NAME2 "
    "from PENALTY_CONTRACTS pc "
    "left join PENALTY_DEPOSITS pd on (pd.CONTRACT_ID = pc.CONTRACT_ID) "
    "left join PLACES p on pd.deposit_place=p.place_id "
    "left join CLIENTS c ON (pc.CLIENT_ID = C.CLIENT_ID) "
    "left join deposit_types dt on dt.id = pd.DEPOSIT_TYPE "
    "left join deposit_types_langs dtl on dt.id = dtl.id_rec "
    "left join SUBJECTS S on S.ID_CONTRACT = pc.CONTRACT_ID "
    "left join dir_filial f on pc.filial_id=f.id "
    "left join contract_import I on pd.contract_id=i.contract_id "
    "WHERE pc.CONTRACT_STATE = 0 and (pc.filial_id=:filial or 0=:filial) and dtl.ID_LANG=:ID_LANG "
    "ORDER BY f.number, pc.CONTRACT_DATE, pc.CONTRACT_NUM";

// IS_IMPORT holds the import row's contract id, so not null means imported, whatever the number. A
// contract 15 with an import row gives IS_IMPORT 15 and takes the imported column, even when that
// column is empty; there is no falling back to the own one.
QString importedOr(const data::Dataset& list, const char* own, const char* imported) {
    const bool isImport = !list.fieldByName(QStringLiteral("IS_IMPORT")).isNull();
    return list.fieldByName(QString::fromLatin1(isImport ? imported : own)).asString();
}

}  // namespace

TRWare::TRWare(QWidget* owner)
    : ui::Form(QStringLiteral("RWare"), owner,
               Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint) {
    // The fields must exist before the data source, the grid and the report's value handler look
    // at the table.
    defineList(storageQuery);
    source_.setDataSet(&storageQuery);
    prE.setFieldNames({QStringLiteral("CLIENT_NAME"), QStringLiteral("PLACE_NAME")});
    // Answers the report's two calculated names from the current row of storageQuery, by the same
    // functions that fill the grid's texts, so paper and screen agree on imported contracts. Any
    // other name leaves the value untouched.
    prE.onFieldValue = [this](const QString& field, Variant& value) {
        if (field.compare(QStringLiteral("CLIENT_NAME"), Qt::CaseInsensitive) == 0)
            value = clientText(storageQuery);
        else if (field.compare(QStringLiteral("PLACE_NAME"), Qt::CaseInsensitive) == 0)
            value = placeText(storageQuery);
    };
    buildLayout();
    addTexts();
    combo_Filial->setKeyField(QStringLiteral("id"));
    combo_Filial->setListField(QStringLiteral("FILIAL"));
    // FormShow sets the combo's key and list itself and then reads once; without the showing_ test
    // a key change during that set-up would start a read of its own.
    connect(combo_Filial, &ui::LookupCombo::keyValueChanged, this, [this] {
        if (showing_) ui::runGuarded([this] { combo_FilialChange(); });
    });
    // The saved layout applies to columns, so it comes after buildLayout has made them. FormClose
    // writes to the same file under the same suffix.
    utl::DbGridUtl::restoreGridLayout(*grid, kGridSuffix, utl::SettingsFile::userIniFileName());
    setPlacementStorage(utl::SettingsFile::userIniFileName(), QStringLiteral("RWare"));
}

TRWare::~TRWare() = default;

// Names without a leading underscore must match result columns of kStatement, because readList
// looks each of them up in the query by name. The two names with an underscore are calculated
// there and have no column in the statement.
void TRWare::defineList(data::MemTable& list) {
    using data::DataType;
    list.setObjectName(kListName);
    list.addField(QStringLiteral("CLIENT_NAME"), DataType::String, 80);
    list.addField(QStringLiteral("CONTRACT_ID"), DataType::Integer);
    list.addField(QStringLiteral("CONTRACT_NUM"), DataType::String, 80);
    list.addField(QStringLiteral("CONTRACT_DATE"), DataType::Date);
    list.addField(QStringLiteral("SUBJ_NAME"), DataType::String, 255);
    list.addField(QStringLiteral("PLACE_NAME"), DataType::String, 80);
    list.addField(QStringLiteral("NOTE"), DataType::String, 255);
    list.addField(QStringLiteral("TYPE_NAME"), DataType::String, 80);
    list.addField(QStringLiteral("CLIENT_NAME2"), DataType::String, 80);
    list.addField(QStringLiteral("PLACE_NAME2"), DataType::String, 80);
    list.addField(QStringLiteral("IS_IMPORT"), DataType::Integer);
    list.addField(QStringLiteral("FILIAL_NUMBER"), DataType::Integer);
    list.addField(QStringLiteral("FILIAL_NAME"), DataType::String, 80);
    list.addField(QStringLiteral("_CLIENT_NAME"), DataType::String, 255);
    list.addField(QStringLiteral("_PLACE_NAME"), DataType::String, 255);
    list.open();
}

// The transaction is declared before the query, so it is destroyed after it. Each row is built in
// three steps: the plain fields are copied, the two calculated texts are derived from them, and
// the row is posted.
void TRWare::readList(data::MemTable& list, int filialId, int language) {
    ufb::AutoTransaction transaction(TolvMain::getZarvelDb());
    ufb::AutoQuery q(QString::fromUtf8(kStatement), transaction.get());
    q->setParam(QStringLiteral("filial"), filialId);
    q->setParam(QStringLiteral("ID_LANG"), language);
    q->open();
    // Emptied only once the query has opened, so a statement that fails leaves the earlier rows in
    // the list.
    list.emptyTable();
    for (; !q->eof(); q->next()) {
        list.append();
        for (int f = 0; f < list.fieldCount(); ++f) {
            const QString name = list.field(f)->fieldName();
            // The calculated fields are not in the query; they are set after this loop.
            if (name.startsWith(u'_')) continue;
            const data::Field& from = q->fieldByName(name);
            // The import keeps longer texts than the list shows.
            if (list.field(f)->dataType() == data::DataType::String)
                list.field(f)->setValue(from.isNull() ? Variant()
                                                      : Variant(from.asString().left(list.field(f)->size())));
            else
                list.field(f)->setValue(from.value());
        }
        // Both texts read IS_IMPORT and the name columns of the row being appended, so they have
        // to follow the copying loop and come before the post.
        list.fieldByName(QStringLiteral("_CLIENT_NAME")).setValue(clientText(list));
        list.fieldByName(QStringLiteral("_PLACE_NAME")).setValue(placeText(list));
        list.post();
    }
    // Appending leaves the list on its last row; the grid and the printout start from the first.
    list.first();
}

QString TRWare::clientText(const data::Dataset& list) {
    return importedOr(list, "CLIENT_NAME", "CLIENT_NAME2");
}

QString TRWare::placeText(const data::Dataset& list) {
    return importedOr(list, "PLACE_NAME", "PLACE_NAME2");
}

// Makes the controls without their texts, which addTexts sets later by object name. The grid and
// the bottom panel are not in a layout: FormResize places them, while the controls inside the
// panel follow its own row layout.
void TRWare::buildLayout() {
    grid = new ui::DbGrid(grid::GridKind::Eh, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setReadOnly(true);
    grid->setFitColumnsToWidth(true);
    grid->setDataSource(&source_);
    // Client and place use the calculated fields, so an imported contract shows the names stored
    // with the import.
    grid->setDesignColumns({
        {.fieldName = QStringLiteral("FILIAL_NUMBER"), .width = 47},
        {.fieldName = QStringLiteral("_CLIENT_NAME"), .width = 85},
        {.fieldName = QStringLiteral("CONTRACT_NUM"), .width = 53},
        {.fieldName = QStringLiteral("SUBJ_NAME"), .width = 92},
        {.fieldName = QStringLiteral("TYPE_NAME"), .width = 77},
        {.fieldName = QStringLiteral("_PLACE_NAME"), .width = 104},
        {.fieldName = QStringLiteral("NOTE"), .width = 72},
    });

    bottom_ = new QWidget(this);
    auto* label = new QLabel(bottom_);
    label->setObjectName(QStringLiteral("lbl_Filial"));
    combo_Filial = new ui::LookupCombo(bottom_);
    combo_Filial->setObjectName(QStringLiteral("combo_Filial"));
    combo_Filial->setMaxVisibleItems(12);
    combo_Filial->setMinimumWidth(200);
    label->setBuddy(combo_Filial);
    Button1 = new QPushButton(bottom_);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button7 = new QPushButton(bottom_);
    Button7->setObjectName(QStringLiteral("Button7"));
    auto* row = new QHBoxLayout(bottom_);
    row->addWidget(label);
    row->addWidget(combo_Filial);
    row->addStretch(1);
    row->addWidget(Button1);
    row->addWidget(Button7);

    setMinimumSize(600, 209);
    resize(640, 400);
    // Button7 is also the window's cancel button, and its click ends the modal showing with
    // Cancel.
    setCancelButton(Button7);
    connect(Button7, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    connect(Button1, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { Button1Click(); }); });
}

// Needs the controls of buildLayout, since the label is found by its object name and not kept in a
// member. applyLanguage comes last, when all the captions are registered.
void TRWare::addTexts() {
    addCaption(this, "windowTitle", QStringLiteral("Складская ведомость"),
               QStringLiteral("Складська відомість"));
    addCaption(findChild<QLabel*>(QStringLiteral("lbl_Filial")), "text", QStringLiteral("Филиал"),
               QStringLiteral("Філія"));
    addCaption(Button1, "text", QStringLiteral("Печать"), QStringLiteral("Друк"));
    addCaption(Button7, "text", QStringLiteral("Закрыть"), QStringLiteral("Закрити"));
    applyLanguage();
}

// An empty key counts as 0, which the statement takes as all branches, the same as the combo's
// special row.
int TRWare::filialId() const {
    const Variant key = combo_Filial->keyValue();
    return key.isEmpty() ? 0 : key.toInt();
}

// The grid is taken off the table while the rows are replaced, so it does not follow each append
// and post, and is put back once the list stands on its first row.
void TRWare::refill() {
    utl::AutoScreenCursor busy;
    grid->setDataSource(nullptr);
    readList(storageQuery, filialId(), interfaceLanguage());
    grid->setDataSource(&source_);
}

void TRWare::FormShow() {
    // The titles follow the language of this showing; the grid keeps its order and widths.
    const bool ukrainian = language() == ui::kLanguageUkrainian;
    // Each row holds the field name, the Russian title and the Ukrainian title, hence index 1 or 2
    // below. A column the grid does not have is skipped.
    static const char* const titles[][3] = {
        {"FILIAL_NUMBER", "№ филиала", "№ філії"},
        {"_CLIENT_NAME", "ФИО Клиента", "ПІБ Клієнта"},
        {"CONTRACT_NUM", "№ Договора", "№ Договору"},
        {"SUBJ_NAME", "Предмет залога", "Предмет застави"},
        {"TYPE_NAME", "Тип залога", "Тип застави"},
        {"_PLACE_NAME", "Место нахождения", "Місце знаходження"},
        {"NOTE", "Примечание", "Примітка"},
    };
    for (const auto& t : titles)
        if (grid::Column* c = utl::DbGridUtl::findColumn(*grid, QString::fromLatin1(t[0])))
            c->title = QString::fromUtf8(t[ukrainian ? 2 : 1]);
    // The titles were written straight into the columns, so the grid has to be told that they
    // changed.
    grid->columnsChanged();
    // The row's key 0 is the value filialId passes on and the statement reads as all branches.
    combo_Filial->setSpecialRow(ukrainian ? QStringLiteral("<всі філії>") : QStringLiteral("<все филиалы>"),
                                0);

    // Keeps combo_FilialChange quiet while the list and the key are set up below.
    showing_ = false;
    // The combo lets go of its list before filials_ is replaced, because the assignment destroys
    // any directory held there.
    combo_Filial->setListSource(nullptr);
    filials_ = std::make_unique<TolvLogic::FilialsDir>();
    combo_Filial->setListSource(filials_->getDataSet());
    filials_->open();
    combo_Filial->setKeyValue(0);
    // Called directly because the handler is still off; showing_ goes up only after this first
    // read.
    refill();
    showing_ = true;
}

void TRWare::combo_FilialChange() {
    refill();
}

// Releases what a showing needed but keeps the window. The layout is saved here at each close,
// while the constructor restores it just once. The grid gets its source back at once, ready for
// the next showing.
void TRWare::FormClose() {
    showing_ = false;
    utl::DbGridUtl::saveGridLayout(*grid, kGridSuffix, utl::SettingsFile::userIniFileName());
    grid->setDataSource(nullptr);
    storageQuery.emptyTable();
    grid->setDataSource(&source_);
    // Detached first, since the combo's list comes from the directory that is destroyed next.
    combo_Filial->setListSource(nullptr);
    filials_.reset();
}

// The panel keeps its 77 pixels at the bottom and the grid takes the rest: at 640 by 400 the grid
// is 323 high and the panel starts at 323. The lower bound of 0 avoids a negative grid height in a
// window lower than the panel.
void TRWare::FormResize() {
    grid->setGeometry(0, 0, width(), std::max(0, height() - kBottomHeight));
    bottom_->setGeometry(0, height() - kBottomHeight, width(), kBottomHeight);
}

// Reads nothing from the database: it binds the rows loaded last, so the branch printed is the one
// the grid shows. The prE dataset supplies the client and place texts for the row storageQuery
// stands on.
std::unique_ptr<preport::Report> TRWare::makeReport() {
    auto report = std::make_unique<preport::Report>();
    report->setName(QStringLiteral("storageRep"));
    loadReportTemplate(*report, QStringLiteral(":/TolvReports/storageRep.prt"), interfaceLanguage());
    report->bindDataset(kListName, storageQuery);
    report->bindDataset(QStringLiteral("prE"), prE);
    return report;
}

void TRWare::Button1Click() {
    utl::AutoScreenCursor busy;
    const std::unique_ptr<preport::Report> report = makeReport();
    showReportInViewer(*report, true);
    // The printout goes through the same table as the grid, so the list is put back on its first
    // row afterwards.
    storageQuery.first();
}

void TRWare::formShow() {
    FormShow();
}

void TRWare::formClose() {
    FormClose();
}

void TRWare::resizeEvent(QResizeEvent* event) {
    ui::Form::resizeEvent(event);
    FormResize();
}

ui::ModalResult showWareReport(QWidget* owner) {
    // One window for the run: it keeps the grid's layout read at its making.
    static Common::KeptInstance<TRWare> window;
    // The owner counts only at the call that makes the window; later calls show the kept one
    // again.
    return window.get([owner] { return new TRWare(owner); })->showModal();
}

}  // namespace TolvReports
