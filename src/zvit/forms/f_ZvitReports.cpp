/*
 * Shows the stored reports of one type in a modal list and passes creating and opening to the
 * properties dialog. The id of the checked radio button is the report type itself: it goes into
 * the query's filter, to the dialog for a new report and into the user's ini file. The constructor
 * prepares the query but does not open it, so a reload has to come before the window is shown.
 * After a creation or a deletion the rows are read again and, where there is an ID to show, the
 * cursor is put on it.
 */
#include "f_ZvitReports.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "f_ZvitRepProperties.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_ModalMinimize.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/fb/Query.h"
#include "platform/os/IniFile.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/FormBuilder.h"
#include "u_KeptInstance.h"
#include "u_ZvitForms.h"
#include "u_zvit.h"

namespace TolvZvit {

namespace {

const kvtr::Text kTexts[] = {
    {"IDS_4", u"Вы уверены, что хотите удалить выбранный отчет?",
     u"Ви впевнені, що бажаєте вилучити вибраний звіт?"},
};

// The ini section of both the chosen type and the window placement. showZvitReports spells the
// same text out itself, so the two must change together.
const QString kSection = QStringLiteral("TFZvitReports");
const QString kTypeKey = QStringLiteral("rg_RepType.ItemIndex");

}  // namespace

// The type comes from the radio buttons, which keep their state between openings; the ini file
// supplies it just once, when the form is made.
void showZvitReports() {
    TFZvitReports* list = TFZvitReports::instance();
    // The list outlives an opening: the per-user file is named afresh each time.
    list->setPlacementStorage(utl::SettingsFile::userIniFileName(), QStringLiteral("TFZvitReports"));
    // Has to precede showModal: a newly made form has a closed query, and a kept one still holds
    // the rows of its last opening.
    list->reloadReports(list->repType());
    list->showModal();
}

TFZvitReports::TFZvitReports(QWidget* owner)
    : ui::Form(QStringLiteral("FZvitReports"), owner,
               Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint) {
    addMessages(kTexts);
    qReps = std::make_unique<fb::Query>();
    using data::DataType;
    using data::FieldKind;
    // The fields are declared by hand because periodName is not a column of the select: the
    // handler below fills it from the loaded report.
    qReps->addField(QStringLiteral("ID"), DataType::Integer);
    qReps->addField(QStringLiteral("REP_TYPE"), DataType::SmallInt);
    qReps->addField(QStringLiteral("B_DATE"), DataType::Date);
    qReps->addField(QStringLiteral("E_DATE"), DataType::Date);
    qReps->addField(QStringLiteral("LODG_DATE"), DataType::Date);
    qReps->addField(QStringLiteral("periodName"), DataType::String, 100, FieldKind::Calculated);
    // One select per row: the period's name is the report's own.
    qReps->onCalcFields = [](data::Dataset& ds) {
        const auto report =
            ZvitReportBase::scLoadZvitReport(ds.fieldByName(QStringLiteral("ID")).asInteger());
        ds.fieldByName(QStringLiteral("periodName")).setValue(report->getPeriodName(true));
    };
    dsReps.setDataSet(qReps.get());
    buildLayout();
    wire();
    applyLanguage();
    // Checking a button from code emits no idClicked, so this starts no query. With no saved key
    // the default 0 picks the first type.
    setRepType(os::IniFile(utl::SettingsFile::userIniFileName()).readInt(kSection, kTypeKey, 0));
}

TFZvitReports::~TFZvitReports() = default;

TFZvitReports* TFZvitReports::instance() {
    static Common::KeptInstance<TFZvitReports> form;
    return form.get([] { return new TFZvitReports(mainWindowOwner()); });
}

// ---- layout ---------------------------------------------------------------------------------------

void TFZvitReports::buildLayout() {
    const ui::FormBuilder build(*this);
    build.caption(this, "windowTitle", QStringLiteral("Финансовые отчеты"),
                  QStringLiteral("Фінансові звіти"));
    setMinimumSize(330, 220);
    resize(360, 300);
    rg_RepType = build.groupBox("rg_RepType", QStringLiteral("Тип отчета"), QStringLiteral("Тип звіту"));
    types_ = new QButtonGroup(this);
    // The order is the meaning: index i becomes the button's id, the REP_TYPE asked for and the
    // number saved in the ini file. Swapping two captions would show stored reports under the
    // wrong type, and a fourth type also needs a larger repTypeItems and a wider range in
    // setRepType.
    const char16_t* items[3][2] = {
        {u"Квартальный", u"Квартальний"}, {u"Ежемесячный", u"Щомісячний"}, {u"Другой", u"Інший"}};
    auto* row = new QHBoxLayout(rg_RepType);
    for (int i = 0; i < 3; ++i) {
        repTypeItems[i] = new QRadioButton(rg_RepType);
        repTypeItems[i]->setObjectName(QStringLiteral("rg_RepType_%1").arg(i));
        translations().addCaption(repTypeItems[i], "text", QString::fromUtf16(items[i][0]),
                                  QString::fromUtf16(items[i][1]));
        // The id is given explicitly because QButtonGroup would otherwise hand out negative ones,
        // which repType turns into 0.
        types_->addButton(repTypeItems[i], i);
        row->addWidget(repTypeItems[i]);
    }
    grReps = build.make<ui::DbGrid>("grReps", grid::GridKind::Eh);
    grReps->setDataSource(&dsReps);
    grReps->setReadOnly(true);
    grReps->setFitColumnsToWidth(true);
    btn_Create = build.button("btn_Create", QStringLiteral("Создать"), QStringLiteral("Створити"));
    btn_Edit = build.button("btn_Edit", QStringLiteral("Свойства"), QStringLiteral("Властивості"));
    btn_Del = build.button("btn_Del", QStringLiteral("Удалить"), QStringLiteral("Вилучити"));
    btn_Out = build.button("btn_Out", QStringLiteral("Закрыть"), QStringLiteral("Закрити"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btn_Create, btn_Edit, btn_Del}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btn_Out);
    auto* all = new QVBoxLayout(this);
    all->addWidget(rg_RepType);
    all->addWidget(grReps, 1);
    all->addLayout(buttons);
    setCancelButton(btn_Out);
    setPlacementStorage(utl::SettingsFile::userIniFileName(), kSection);
}

void TFZvitReports::wire() {
    connect(types_, &QButtonGroup::idClicked, this,
            [this](int type) { ui::runGuarded([this, type] { reloadReports(type); }); });
    connect(btn_Create, &QPushButton::clicked, this,
            [this] { ui::runGuarded([this] { btn_CreateClick(); }); });
    connect(btn_Edit, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { btn_EditClick(); }); });
    grReps->onDblClick = [this] { ui::runGuarded([this] { btn_EditClick(); }); };
    connect(btn_Del, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { btn_DelClick(); }); });
    connect(btn_Out, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
}

// The index may come from an ini file with any number in it. One outside 0 to 2, say 7, falls back
// to 0 before it can index repTypeItems.
void TFZvitReports::setRepType(int type) {
    if (type < 0 || type > 2) type = 0;
    repTypeItems[type]->setChecked(true);
}

// checkedId gives -1 while no button is checked; callers then get type 0, so the result can always
// go into the query.
int TFZvitReports::repType() const {
    const int id = types_->checkedId();
    return id < 0 ? 0 : id;
}

void TFZvitReports::formShow() {
    // The titles follow the language the list opens in.
    const bool ukrainian = shownLanguage() == ui::kLanguageUkrainian;
    // The period's name is the one column displayed. ID stays out of the grid but remains in the
    // query, where currentId reads it.
    grReps->setDesignColumns(
        {grid::Column{.fieldName = QStringLiteral("periodName"),
                      .width = 200,
                      .title = ukrainian ? QStringLiteral("Період") : QStringLiteral("Период"),
                      .readOnly = true}});
    utl::hookModalFormMinimize(this);
}

// Saves the type for the next run of the program, whose constructor reads it back.
void TFZvitReports::formClose() {
    os::IniFile(utl::SettingsFile::userIniFileName()).writeInt(kSection, kTypeKey, repType());
}

// ---- the list -------------------------------------------------------------------------------------

void TFZvitReports::reloadReports(int type) {
    // The old rows are closed before the transaction and the text change. The type is an int
    // written into the text as a number, so it needs no quoting: type 1 gives "where
    // ZR.REP_TYPE=1".
    qReps->close();
    // The list outlives a login: the shared read transaction is taken afresh.
    qReps->setTransaction(TolvMain::getSelectTransact());
    qReps->setSql(
        QStringLiteral("select ZR.* from ZVIT_REPORTS ZR \nwhere ZR.REP_TYPE=%1\norder by ZR.B_DATE")
            .arg(type));
    qReps->open();
}

int TFZvitReports::currentId() const {
    // The active check comes first, so a query that was never opened gives 0 without its rows
    // being asked for.
    if (!qReps->active() || qReps->isEmpty()) return 0;
    return qReps->fieldByName(QStringLiteral("ID")).asInteger();
}

void TFZvitReports::btn_CreateClick() {
    const int id = TFZvitRepProperties::scNewReport(repType());
    // An ID of 0 means that the dialog stored nothing, and the list is then left alone with its
    // current row.
    if (id != 0) udb::refreshLocateId(*qReps, id);
}

void TFZvitReports::btn_EditClick() {
    // A stored report's period, the one column shown, cannot change: the list stays as it is.
    TFZvitRepProperties::scEditReport(currentId());
}

void TFZvitReports::btn_DelClick() {
    if (ui::dialogs().message(message(QStringLiteral("IDS_4")), ui::MsgType::Warning,
                              ui::Button::Yes | ui::Button::No, QString()) != ui::ModalResult::Yes)
        return;
    // Read before prior() moves the cursor; taken afterwards, it would name the row above and
    // delete the wrong report.
    const int id = currentId();
    int show = 0;
    if (qReps->active()) {
        // Looks for the row to stand on afterwards. With IDs 5, 8, 12 and the cursor on 8, prior()
        // moves to 5, so show is 5 and 8 is deleted. When prior() reports bof there is no row
        // above, and show stays 0.
        qReps->prior();
        if (!qReps->bof()) show = currentId();
    }
    udb::execSql(QStringLiteral("Delete from ZVIT_REPORTS where id = %1").arg(id));
    if (show != 0) {
        udb::refreshLocateId(*qReps, show);
    } else {
        // With no row above to return to, the same select is simply run again.
        qReps->close();
        qReps->open();
    }
}

}  // namespace TolvZvit
