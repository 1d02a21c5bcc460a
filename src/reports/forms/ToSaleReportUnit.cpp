/*
 * Shows the pledges on sale at a date in a grid and prints the same rows. A change of date or
 * branch runs fillList(), which has readList() query the database and refill the memory table
 * DebitorsQuery; both the grid and the report made by makeReport() read that table, so the
 * printout follows the screen. The constructor sets up table, controls, texts and branch list in
 * that order and fills the list once before it connects the change handlers. FormDestroy() undoes
 * the connections and lets go of the branch list.
 */
#include "ToSaleReportUnit.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <cmath>
#include <map>

#include "PenaltyDirectories.h"
#include "Repmgr.h"
#include "dm_Reps.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_FormHelpers.h"
#include "kv_MainDb.h"
#include "kv_settingsFile.h"
#include "platform/os/Program.h"
#include "platform/preport/Report.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/LookupCombo.h"
#include "u_contractSubjects.h"
#include "u_filials.h"

namespace TolvReports {

using core::Variant;

namespace {

// Serves both as the table's object name and as the name the report binds it under, so the
// template's references depend on it.
const QString kListName = QStringLiteral("DebitorsQuery");

}  // namespace

TToSaleReportForm::TToSaleReportForm(QWidget* owner, core::DateTime date)
    : ui::Form(QStringLiteral("ToSaleReportForm"), owner,
               Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint) {
    // The fields have to exist before the grid is bound to them, and buildLayout() has to create
    // the controls before addTexts() looks them up.
    defineList(DebitorsQuery);
    source_.setDataSet(&DebitorsQuery);
    buildLayout();
    addTexts();

    // The handlers join only when the list has been filled once.
    de_Date->setDate(date);
    combo_Filial->setKeyField(QStringLiteral("id"));
    combo_Filial->setListField(QStringLiteral("FILIAL"));
    filials_ = std::make_unique<TolvLogic::FilialsDir>();
    combo_Filial->setListSource(filials_->getDataSet());
    filials_->open();
    // Key 0 is the special row for all branches that addTexts() put into the combo, so the first
    // fill is not limited to a branch.
    combo_Filial->setKeyValue(0);
    fillList();
    attachHandlers(true);

    setPlacementStorage(utl::SettingsFile::userIniFileName(), QStringLiteral("TToSaleReportForm"));
}

TToSaleReportForm::~TToSaleReportForm() {
    // Run here so that the combo releases the directory's data set before the directory is
    // destroyed. A second call does no harm: there are no connections left and the pointer is
    // already empty.
    FormDestroy();
}

void TToSaleReportForm::defineList(data::MemTable& list) {
    // The field names have to match the column aliases in readList(), which copies values by name.
    // The grid shows four of the fields; the others are there for the code and the report.
    list.setObjectName(kListName);
    list.addField(QStringLiteral("CONTRACT_ID"), data::DataType::Integer);
    list.addField(QStringLiteral("CONTRACT_NUM"), data::DataType::String, 80);
    list.addField(QStringLiteral("DEPOSIT_SUBJ"), data::DataType::String, kSubjectsLength);
    list.addField(QStringLiteral("TOSALE_SUM"), data::DataType::Float)
        ->setDisplayFormat(QStringLiteral("0.00"));
    list.addField(QStringLiteral("TOSALE_INFO"), data::DataType::String, 255);
    list.addField(QStringLiteral("FILIAL_NUM"), data::DataType::Integer);
    list.addField(QStringLiteral("FILIAL_NAME"), data::DataType::String, 255);
    list.open();
}

void TToSaleReportForm::buildLayout() {
    const ui::FormBuilder build(*this);
    de_Date = build.make<ui::DateEdit>("de_Date");
    combo_Filial = build.make<ui::LookupCombo>("combo_Filial");
    combo_Filial->setMaxVisibleItems(12);
    combo_Filial->setMinimumWidth(180);
    lbl_Title = build.make<QLabel>("lbl_Title");
    grid = build.make<ui::DbGrid>("grid", grid::GridKind::Eh);
    // The list shows what is on sale; nothing typed into it is stored or printed.
    grid->setReadOnly(true);
    grid->setDataSource(&source_);
    grid->setDesignColumns({
        {.fieldName = QStringLiteral("FILIAL_NUM"), .width = 70},
        {.fieldName = QStringLiteral("CONTRACT_NUM"), .width = 70},
        {.fieldName = QStringLiteral("DEPOSIT_SUBJ"), .width = 181},
        {.fieldName = QStringLiteral("TOSALE_SUM"), .width = 65},
    });
    ToSaleReportBtn = build.make<QPushButton>("ToSaleReportBtn");
    btn_Close = build.make<QPushButton>("btn_Close");

    auto* top = new QHBoxLayout;
    const auto labelled = [&](const char* name, QWidget* control) {
        auto* label = new QLabel(this);
        // addTexts() finds the labels by these object names, so a renamed label has to be renamed
        // there too.
        label->setObjectName(QString::fromLatin1(name));
        label->setBuddy(control);
        top->addWidget(label);
        top->addWidget(control);
    };
    labelled("lbl_Date", de_Date);
    labelled("lbl_Filial", combo_Filial);
    top->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ToSaleReportBtn);
    buttons->addWidget(btn_Close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lbl_Title);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);

    setMinimumSize(350, 220);
    resize(640, 400);
    setCancelButton(btn_Close);
    connect(btn_Close, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    connect(ToSaleReportBtn, &QPushButton::clicked, this,
            [this] { ui::runGuarded([this] { ToSaleReportBtnClick(); }); });
}

void TToSaleReportForm::addTexts() {
    addCaption(this, "windowTitle", QStringLiteral("Залоги к реализации"),
               QStringLiteral("Застави до реалізації"));
    addCaption(findChild<QLabel*>(QStringLiteral("lbl_Date")), "text", QStringLiteral("Дата"),
               QStringLiteral("Дата"));
    addCaption(findChild<QLabel*>(QStringLiteral("lbl_Filial")), "text", QStringLiteral("Филиал"),
               QStringLiteral("Філія"));
    addCaption(lbl_Title, "text", QStringLiteral("  Залоги к реализации"),
               QStringLiteral("  Застави до реалізації"));
    addCaption(ToSaleReportBtn, "text", QStringLiteral("Печать"), QStringLiteral("Друк"));
    addCaption(btn_Close, "text", QStringLiteral("Закрыть"), QStringLiteral("Закрити"));
    applyLanguage();
    // The column titles and the special branch row follow the language the window is made in.
    const bool ukrainian = language() == ui::kLanguageUkrainian;
    const QString titles[] = {
        ukrainian ? QStringLiteral("Філія №") : QStringLiteral("Филиал №"),
        ukrainian ? QStringLiteral("Договір") : QStringLiteral("Договор"),
        ukrainian ? QStringLiteral("Предмет застави") : QStringLiteral("Предмет залога"),
        ukrainian ? QStringLiteral("Ціна") : QStringLiteral("Цена")};
    // The titles go by position and must keep the order of the columns set in buildLayout():
    // branch number, contract, items, price.
    for (int i = 0; i < 4; ++i) grid->column(i).title = titles[i];
    grid->columnsChanged();
    combo_Filial->setSpecialRow(ukrainian ? QStringLiteral("<всі філії>") : QStringLiteral("<все филиалы>"),
                                0);
}

void TToSaleReportForm::attachHandlers(bool on) {
    // Old connections are dropped first, so switching on twice never makes one change fill the
    // list twice.
    for (const QMetaObject::Connection& c : handlers_) disconnect(c);
    handlers_.clear();
    if (!on) return;
    handlers_.push_back(connect(de_Date, &ui::DateEdit::changed, this,
                                [this] { ui::runGuarded([this] { de_DateChange(); }); }));
    handlers_.push_back(connect(combo_Filial, &ui::LookupCombo::keyValueChanged, this,
                                [this] { ui::runGuarded([this] { combo_FilialChange(); }); }));
}

int TToSaleReportForm::filialId() const {
    // An empty choice is read as 0, the value that onSaleWhere() takes for all branches.
    const Variant key = combo_Filial->keyValue();
    return key.isEmpty() ? 0 : key.toInt();
}

core::DateTime TToSaleReportForm::listDate() const {
    return de_Date->date();
}

void TToSaleReportForm::fillList() {
    // A date being typed is no date yet: the list stays as it is until one is complete.
    if (de_Date->isEmpty() || de_Date->holdsImpossibleDate()) return;
    utl::AutoScreenCursor busy;
    // The grid is detached while the rows are replaced, so it does not follow every append. The
    // guard puts the table on its first row and reattaches the grid on the way out, also when
    // readList() throws.
    grid->setDataSource(nullptr);
    const auto reattach = qScopeGuard([this] {
        DebitorsQuery.first();
        grid->setDataSource(&source_);
    });
    readList(DebitorsQuery, listDate(), filialId());
}

namespace {

// The conditions of the list: on sale by the date and not closed by it, in the branch or in all.
QString onSaleWhere(core::DateTime date, int filialId) {
    // For 10 March a pledge put on sale that day is listed, a contract closed on 10 March is not,
    // and one closed on 11 March still is. The text relies on the aliases T for TOSALE and C for
    // PENALTY_CONTRACTS, which both statements using it must declare. With branch 0 a sale record
    // without a contract also passes, since its closing date is null; with a branch chosen it
    // drops out.
    return QStringLiteral(
               " where (C.FILIAL_ID = %1 or %1 = 0) and T.TOSALE_DATE <= %2 "
               "and (C.CONTRACT_CLOSE is null or C.CONTRACT_CLOSE > %2) ")
        .arg(udb::var2DbVar(filialId), udb::var2DbVar(date));
}

qint64 centigrams(const data::Field& weight) {
    // Weights become whole hundredths before they are subtracted, so binary fractions cannot
    // disturb the second decimal.
    return std::llround(weight.asFloat() * 100.0);
}

// The items of every contract on the list, described as the contract's own item list describes them
// (ContractSubjects::getDescription): names joined by "; ", precious metal with its assay and net
// weight. Items come in the order a contract's own read gives them, the order of their records.
std::map<int, QString> describeItems(fb::Transaction* transaction, const QString& where) {
    // The sale and contract tables are joined again so that the same condition picks the same
    // contracts. The left joins keep items whose contract has no deposit row or which have no gold
    // row.
    ufb::AutoQuery q(
        QStringLiteral("select SB.ID_CONTRACT, SB.NAME, D.DEPOSIT_TYPE, SBG.PROB_NAME, SBG.WEIGHT, "
                       "SBG.WEIGHT_GEM from TOSALE T "
                       "join PENALTY_CONTRACTS C on C.CONTRACT_ID = T.CONTRACT_ID "
                       "join SUBJECTS SB on SB.ID_CONTRACT = C.CONTRACT_ID "
                       "left join PENALTY_DEPOSITS D on D.CONTRACT_ID = C.CONTRACT_ID "
                       "left join SUBJECTS_GOLD SBG on SBG.ID = SB.ID") +
            where + QStringLiteral("order by SB.ID_CONTRACT, SB.RDB$DB_KEY"),
        transaction);
    q->open();
    // The references are taken once and read the current row after each next(), which spares a
    // lookup by name for every item.
    const data::Field& contract = q->fieldByName(QStringLiteral("ID_CONTRACT"));
    const data::Field& name = q->fieldByName(QStringLiteral("NAME"));
    const data::Field& type = q->fieldByName(QStringLiteral("DEPOSIT_TYPE"));
    const data::Field& assay = q->fieldByName(QStringLiteral("PROB_NAME"));
    const data::Field& weight = q->fieldByName(QStringLiteral("WEIGHT"));
    const data::Field& gem = q->fieldByName(QStringLiteral("WEIGHT_GEM"));
    std::map<int, QString> out;
    for (; !q->eof(); q->next()) {
        QString item = name.asString();
        // A missing deposit type is passed on as 0.
        if (TolvLogic::TDepositTypes::scIsGold(type.isNull() ? 0 : type.asInteger())) {
            // Gross 3.45 and gem 0.20 become 345 - 20 = 325, printed as 3.25; with assay 585 the
            // item reads "name(585;3.25г)".
            const qint64 net = centigrams(weight) - centigrams(gem);
            item += u'(' + assay.asString() + u';' +
                    QString::number(static_cast<double>(net) / 100.0, 'f', 2) + QStringLiteral("г)");
        }
        // The first access creates an empty text, so the separator goes only between items: two
        // items give "A; B".
        QString& text = out[contract.asInteger()];
        if (!text.isEmpty()) text += QStringLiteral("; ");
        text += item;
    }
    return out;
}

}  // namespace

void TToSaleReportForm::readList(data::MemTable& list, core::DateTime date, int filialId, SubjectsRoad road) {
    const QString where = onSaleWhere(date, filialId);
    ufb::AutoTransaction transaction(TolvMain::getZarvelDb());
    // The sale sum is stored in hundredths: 12550 becomes 125.50. The left joins let a sale record
    // without a contract or a branch through, which is why the contract number is tested below.
    ufb::AutoQuery q(QStringLiteral("select F.NUMBER as FILIAL_NUM, F.NAME as FILIAL_NAME, C.CONTRACT_ID, "
                                    "C.CONTRACT_NUM, T.TOSALE_SUM / 100.00 as TOSALE_SUM, T.TOSALE_INFO "
                                    "from TOSALE T "
                                    "left join PENALTY_CONTRACTS C on C.CONTRACT_ID = T.CONTRACT_ID "
                                    "left join DIR_FILIAL F on F.ID = C.FILIAL_ID") +
                         where + QStringLiteral("order by F.NUMBER, C.CONTRACT_NUM, T.TOSALE_INFO"),
                     transaction.get());
    q->open();
    // Both statements run before the list is emptied, so if either fails to open, the old rows
    // stay. On the contract by contract road the map remains empty and the items are read inside
    // the loop.
    const std::map<int, QString> items = road == SubjectsRoad::OneStatement
                                             ? describeItems(transaction.get(), where)
                                             : std::map<int, QString>();
    list.emptyTable();
    for (; !q->eof(); q->next()) {
        const Variant contractId = q->fieldByName(QStringLiteral("CONTRACT_ID")).value();
        QString subjects;
        if (!contractId.isEmpty()) {
            if (road == SubjectsRoad::OneStatement) {
                // A contract without items has no entry in the map, and its row is listed with an
                // empty text.
                const auto it = items.find(contractId.toInt());
                if (it != items.end()) subjects = it->second;
            } else {
                subjects =
                    TolvLogic::ContractSubjects::scCreate(contractId.toInt(), nullptr)->getDescription();
            }
        }
        list.append();
        // These names exist on both sides, as query aliases and as list fields; a new column has
        // to be added to the query, to defineList() and here.
        for (const char* name :
             {"CONTRACT_ID", "CONTRACT_NUM", "TOSALE_SUM", "TOSALE_INFO", "FILIAL_NUM", "FILIAL_NAME"}) {
            const QString field = QString::fromLatin1(name);
            list.fieldByName(field).setValue(q->fieldByName(field).value());
        }
        // The text is cut to the size the field was defined with, 1000 characters.
        list.fieldByName(QStringLiteral("DEPOSIT_SUBJ")).setValue(subjects.left(kSubjectsLength));
        list.post();
    }
}

void TToSaleReportForm::de_DateChange() {
    fillList();
}

void TToSaleReportForm::combo_FilialChange() {
    fillList();
}

QString TToSaleReportForm::templatePath() {
    return os::programDir() + QStringLiteral("/reports/ToSaleReport.prt");
}

std::unique_ptr<preport::Report> TToSaleReportForm::makeReport() {
    auto report = std::make_unique<preport::Report>();
    report->setName(QStringLiteral("ToSaleReport"));
    // The template is loaded first; the table and the date are then attached to the loaded report.
    loadReportTemplate(*report, templatePath(), language());
    report->bindDataset(kListName, DebitorsQuery);
    // The title names the day the list was made for, whatever day it is printed on.
    report->setVariable(QStringLiteral("ListDate"), listDate());
    return report;
}

void TToSaleReportForm::ToSaleReportBtnClick() {
    utl::AutoScreenCursor busy;
    const std::unique_ptr<preport::Report> report = makeReport();
    // The report object lives until this call returns; afterwards the list is put back on its
    // first row for the grid.
    showReportInViewer(*report, true);
    DebitorsQuery.first();
}

void TToSaleReportForm::FormDestroy() {
    // Handlers go first, so clearing the combo's list below cannot start another fill.
    attachHandlers(false);
    if (combo_Filial) combo_Filial->setListSource(nullptr);
    filials_.reset();
}

}  // namespace TolvReports
