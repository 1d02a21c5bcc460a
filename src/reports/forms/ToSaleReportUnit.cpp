#include "ToSaleReportUnit.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "dm_Reps.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_FormHelpers.h"
#include "kv_settingsFile.h"
#include "platform/os/Program.h"
#include "platform/preport/Report.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/LookupCombo.h"
#include "u_contractSubjects.h"
#include "u_filials.h"

namespace TolvReports {

using core::Variant;

namespace {

const QString kListName = QStringLiteral("DebitorsQuery");

}  // namespace

TToSaleReportForm::TToSaleReportForm(QWidget* owner, core::DateTime date)
    : ui::Form(QStringLiteral("ToSaleReportForm"), owner,
               Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint) {
    defineList();
    buildLayout();
    addTexts();

    // The handlers join only when the list has been filled once.
    de_Date->setDate(date);
    combo_Filial->setKeyField(QStringLiteral("id"));
    combo_Filial->setListField(QStringLiteral("FILIAL"));
    filials_ = std::make_unique<TolvLogic::FilialsDir>();
    combo_Filial->setListSource(filials_->getDataSet());
    filials_->open();
    combo_Filial->setKeyValue(0);
    fillList();
    attachHandlers(true);

    setPlacementStorage(utl::SettingsFile::userIniFileName(), QStringLiteral("TToSaleReportForm"));
}

TToSaleReportForm::~TToSaleReportForm() {
    FormDestroy();
}

void TToSaleReportForm::defineList() {
    DebitorsQuery.setObjectName(kListName);
    DebitorsQuery.addField(QStringLiteral("CONTRACT_ID"), data::DataType::Integer);
    DebitorsQuery.addField(QStringLiteral("CONTRACT_NUM"), data::DataType::String, 80);
    DebitorsQuery.addField(QStringLiteral("DEPOSIT_SUBJ"), data::DataType::String, kSubjectsLength);
    DebitorsQuery.addField(QStringLiteral("TOSALE_SUM"), data::DataType::Float)
        ->setDisplayFormat(QStringLiteral("0.00"));
    DebitorsQuery.addField(QStringLiteral("TOSALE_INFO"), data::DataType::String, 255);
    DebitorsQuery.addField(QStringLiteral("FILIAL_NUM"), data::DataType::Integer);
    DebitorsQuery.addField(QStringLiteral("FILIAL_NAME"), data::DataType::String, 255);
    DebitorsQuery.open();
    source_.setDataSet(&DebitorsQuery);
}

void TToSaleReportForm::buildLayout() {
    const auto named = [](QWidget* w, const char* name) { w->setObjectName(QString::fromLatin1(name)); };
    de_Date = new ui::DateEdit(this);
    named(de_Date, "de_Date");
    combo_Filial = new ui::LookupCombo(this);
    named(combo_Filial, "combo_Filial");
    combo_Filial->setMaxVisibleItems(12);
    combo_Filial->setMinimumWidth(180);
    lbl_Title = new QLabel(this);
    named(lbl_Title, "lbl_Title");
    grid = new ui::DbGrid(grid::GridKind::Eh, this);
    named(grid, "grid");
    grid->setDataSource(&source_);
    grid->setDesignColumns({
        {.fieldName = QStringLiteral("FILIAL_NUM"), .width = 70},
        {.fieldName = QStringLiteral("CONTRACT_NUM"), .width = 70},
        {.fieldName = QStringLiteral("DEPOSIT_SUBJ"), .width = 181},
        {.fieldName = QStringLiteral("TOSALE_SUM"), .width = 65},
    });
    ToSaleReportBtn = new QPushButton(this);
    named(ToSaleReportBtn, "ToSaleReportBtn");
    btn_Close = new QPushButton(this);
    named(btn_Close, "btn_Close");

    auto* top = new QHBoxLayout;
    const auto labelled = [&](const char* name, QWidget* control) {
        auto* label = new QLabel(this);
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
    resize(460, 360);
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
    for (int i = 0; i < 4; ++i) grid->column(i).title = titles[i];
    grid->columnsChanged();
    combo_Filial->setSpecialRow(ukrainian ? QStringLiteral("<всі філії>") : QStringLiteral("<все филиалы>"),
                                0);
}

void TToSaleReportForm::attachHandlers(bool on) {
    for (const QMetaObject::Connection& c : handlers_) disconnect(c);
    handlers_.clear();
    if (!on) return;
    handlers_.push_back(connect(de_Date, &ui::DateEdit::changed, this,
                                [this] { ui::runGuarded([this] { de_DateChange(); }); }));
    handlers_.push_back(connect(combo_Filial, &ui::LookupCombo::keyValueChanged, this,
                                [this] { ui::runGuarded([this] { combo_FilialChange(); }); }));
}

int TToSaleReportForm::filialId() const {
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
    grid->setDataSource(nullptr);
    const auto reattach = qScopeGuard([this] {
        DebitorsQuery.first();
        grid->setDataSource(&source_);
    });

    const QString date = udb::var2DbVar(listDate());
    const QString branch = udb::var2DbVar(filialId());
    ufb::AutoQuery q;
    q->setSql(QStringLiteral("select F.NUMBER as FILIAL_NUM, F.NAME as FILIAL_NAME, C.CONTRACT_ID, "
                             "C.CONTRACT_NUM, T.TOSALE_SUM / 100.00 as TOSALE_SUM, T.TOSALE_INFO "
                             "from TOSALE T "
                             "left join PENALTY_CONTRACTS C on C.CONTRACT_ID = T.CONTRACT_ID "
                             "left join DIR_FILIAL F on F.ID = C.FILIAL_ID "
                             "where (C.FILIAL_ID = %1 or %1 = 0) and T.TOSALE_DATE <= %2 "
                             "and (C.CONTRACT_CLOSE is null or C.CONTRACT_CLOSE > %2) "
                             "order by F.NUMBER, C.CONTRACT_NUM, T.TOSALE_INFO")
                  .arg(branch, date));
    q->open();
    DebitorsQuery.emptyTable();
    for (; !q->eof(); q->next()) {
        const Variant contractId = q->fieldByName(QStringLiteral("CONTRACT_ID")).value();
        QString subjects;
        if (!contractId.isEmpty())
            subjects = TolvLogic::ContractSubjects::scCreate(contractId.toInt(), nullptr)->getDescription();
        DebitorsQuery.append();
        for (const char* name :
             {"CONTRACT_ID", "CONTRACT_NUM", "TOSALE_SUM", "TOSALE_INFO", "FILIAL_NUM", "FILIAL_NAME"}) {
            const QString field = QString::fromLatin1(name);
            DebitorsQuery.fieldByName(field).setValue(q->fieldByName(field).value());
        }
        DebitorsQuery.fieldByName(QStringLiteral("DEPOSIT_SUBJ")).setValue(subjects.left(kSubjectsLength));
        DebitorsQuery.post();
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
    report->loadTemplate(templatePath());
    report->bindDataset(kListName, DebitorsQuery);
    // The title names the day the list was made for, whatever day it is printed on.
    report->setVariable(QStringLiteral("ListDate"), listDate());
    return report;
}

void TToSaleReportForm::ToSaleReportBtnClick() {
    utl::AutoScreenCursor busy;
    const std::unique_ptr<preport::Report> report = makeReport();
    showReportInViewer(*report, true);
    DebitorsQuery.first();
}

void TToSaleReportForm::FormDestroy() {
    attachHandlers(false);
    if (combo_Filial) combo_Filial->setListSource(nullptr);
    filials_.reset();
}

}  // namespace TolvReports
