/*
 * Prints the change log for a period, chosen kinds of change, a user and a table. Each showing
 * reloads both lookup lists and sets the dates to the current month, while the last user and table
 * come back from the keys saved at closing. The print button gathers the controls into a filter,
 * reads the matching rows into the in-memory table LogQuery and shows a report bound to it, which
 * asks back for the two dates. Printing sets no modal result, so another selection can follow.
 */
#include "r_UserLogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "Repmgr.h"
#include "dm_Reps.h"
#include "kv_FbQueryGod.h"
#include "kv_FormHelpers.h"
#include "kv_MainDb.h"
#include "kv_settingsFile.h"
#include "platform/preport/Report.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/LookupCombo.h"
#include "u_KeptInstance.h"
#include "u_MonthNames.h"

namespace TolvReports {

using core::DateTime;
using core::Variant;

namespace {

const QString kLogName = QStringLiteral("LogQuery");

// Reads a small read-only directory into the table, whose fields are those the statement gives.
void readTable(data::MemTable& table, const QString& sql, const QStringList& fields) {
    // The table stays open between showings, so its fields are added only the first time. All are
    // text, keys included.
    if (!table.active()) {
        for (const QString& f : fields) table.addField(f, data::DataType::String, 255);
        table.open();
    }
    ufb::AutoTransaction transaction(TolvMain::getZarvelDb());
    ufb::AutoQuery q(sql, transaction.get());
    q->open();
    // The old rows go only once the statement has opened; if that throws, the list keeps its
    // former content.
    table.emptyTable();
    for (; !q->eof(); q->next()) {
        table.append();
        for (const QString& f : fields) table.fieldByName(f).setValue(q->fieldByName(f).asString());
        table.post();
    }
    table.first();
}

}  // namespace

TRUserLogs::TRUserLogs(QWidget* owner)
    : ui::Form(QStringLiteral("RUserLogs"), owner,
               Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint) {
    LogQuery.setObjectName(kLogName);
    // readLog fills these fields by name, so each one must also be a column of its statement.
    LogQuery.addField(QStringLiteral("LOG_DATE"), data::DataType::DateTime);
    LogQuery.addField(QStringLiteral("LOG_TABLE"), data::DataType::String, 63);
    LogQuery.addField(QStringLiteral("AGENT_NAME"), data::DataType::String, 80);
    LogQuery.addField(QStringLiteral("LOG_USER"), data::DataType::String, 63);
    LogQuery.addField(QStringLiteral("LOG_INFO"), data::DataType::String, 1000);
    LogQuery.open();
    buildLayout();
    addTexts();
    LogLookup->setKeyField(QStringLiteral("AGENT_ID"));
    LogLookup->setListField(QStringLiteral("AGENT_NAME"));
    LogTablesLookup->setKeyField(QStringLiteral("DBTABLE"));
    LogTablesLookup->setListField(QStringLiteral("TABLE_NAME"));
    // An empty first row takes a choice back.
    LogLookup->setSpecialRow(QString(), Variant());
    LogTablesLookup->setSpecialRow(QString(), Variant());
    setPlacementStorage(utl::SettingsFile::userIniFileName(), QStringLiteral("RUserLogs"));
}

TRUserLogs::~TRUserLogs() = default;

// Turns the check boxes into the list for the statement's "in": bits 1, 2 and 4 stand for types 1,
// 2 and 3. The first and third box give 1 + 4 = 5, hence "1,3". No box gives 0 and reads as all
// types, so the list is never empty.
QString TRUserLogs::typeList(int mask) {
    static const char* const lists[8] = {"1,2,3", "1", "2", "1,2", "3", "1,3", "2,3", "1,2,3"};
    return QString::fromLatin1(lists[mask & 7]);
}

// Replaces the table's rows with those that meet the filter. Table and user are matched by their
// beginning, in capitals on both sides: "ivan" becomes IVAN% and fits Ivanov too, and an empty
// table name leaves just %, which any table name meets.
void TRUserLogs::readLog(data::MemTable& list, const Filter& filter) {
    // The end day counts whole: its changes after midnight too. The patterns are bound, so a name
    // with a quote reads as a name; the user condition applies only to a chosen user, so that changes
    // by a login that is no program user print as well.
    QString sql = QStringLiteral(
                      " select L.LOG_DATE, L.LOG_TABLE, A.AGENT_NAME, L.LOG_USER, L.LOG_INFO   from LOG L "
                      "left join AGENTS A on UPCASE(L.log_user) = UPCASE(A.agent_login) "
                      "where ((L.LOG_DATE >= :StartDate and L.LOG_DATE < :EndDate + 1) "
                      "and (L.LOG_TYPE in (%1) ) and (UPCASE(L.LOG_TABLE) LIKE :TablePattern)")
                      .arg(typeList(filter.typeMask));
    const QString user = filter.user.trimmed().toUpper();
    // The condition and its parameter go together: UserPattern is bound below only when the
    // statement contains it.
    if (!user.isEmpty()) sql += QStringLiteral(" and (UPCASE(A.AGENT_NAME) LIKE :UserPattern)");
    sql += u')';
    const QString table = filter.table.trimmed().toUpper();
    ufb::AutoTransaction transaction(TolvMain::getZarvelDb());
    ufb::AutoQuery q(sql, transaction.get());
    // For 1 to 31 March the bounds are 1 March 00:00 and, through the + 1 in the statement, 1
    // April 00:00, itself excluded.
    q->setParam(QStringLiteral("StartDate"), filter.start.datePart());
    q->setParam(QStringLiteral("EndDate"), filter.end.datePart());
    q->setParam(QStringLiteral("TablePattern"), table + u'%');
    if (!user.isEmpty()) q->setParam(QStringLiteral("UserPattern"), user + u'%');
    q->open();
    list.emptyTable();
    for (; !q->eof(); q->next()) {
        list.append();
        for (int f = 0; f < list.fieldCount(); ++f)
            list.field(f)->setValue(q->fieldByName(list.field(f)->fieldName()).value());
        list.post();
    }
    list.first();
}

TRUserLogs::Filter TRUserLogs::filter() const {
    Filter f;
    f.start = StartDateEdit6->date();
    f.end = EndDateEdit6->date();
    f.typeMask = (Type1Check->isChecked() ? 1 : 0) | (Type2Check->isChecked() ? 2 : 0) |
                 (Type3Check->isChecked() ? 4 : 0);
    f.user = LogLookup->currentText().trimmed();
    // The table goes by its key, as the log is compared with DBTABLE while the list shows
    // TABLE_NAME; the user goes by the shown text, as readLog compares agent names. An empty text
    // means no table was chosen, and the filter's table stays unset.
    if (!LogTablesLookup->currentText().trimmed().isEmpty()) f.table = LogTablesLookup->keyValue().toText();
    return f;
}

void TRUserLogs::buildLayout() {
    const ui::FormBuilder build(*this);
    MonthCombo6 = build.make<QComboBox>("MonthCombo6");
    StartDateEdit6 = build.make<ui::DateEdit>("StartDateEdit6");
    EndDateEdit6 = build.make<ui::DateEdit>("EndDateEdit6");
    TypeGroup = build.make<QGroupBox>("TypeGroup");
    Type1Check = build.in(TypeGroup).make<QCheckBox>("Type1Check");
    Type2Check = build.in(TypeGroup).make<QCheckBox>("Type2Check");
    Type3Check = build.in(TypeGroup).make<QCheckBox>("Type3Check");
    for (QCheckBox* c : {Type1Check, Type2Check, Type3Check}) c->setChecked(true);
    auto* types = new QVBoxLayout(TypeGroup);
    for (QCheckBox* c : {Type1Check, Type2Check, Type3Check}) types->addWidget(c);
    LogLookup = build.make<ui::LookupCombo>("LogLookup");
    LogLookup->setMinimumWidth(200);
    LogTablesLookup = build.make<ui::LookupCombo>("LogTablesLookup");
    Button13 = build.make<QPushButton>("Button13");
    Button14 = build.make<QPushButton>("Button14");

    auto* fields = new QGridLayout;
    int row = 0;
    const auto labelled = [&](const char* name, QWidget* control) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setBuddy(control);
        fields->addWidget(label, row, 0);
        fields->addWidget(control, row, 1);
        ++row;
    };
    labelled("lbl_Month", MonthCombo6);
    labelled("lbl_StartDate", StartDateEdit6);
    labelled("lbl_EndDate", EndDateEdit6);
    fields->addWidget(TypeGroup, row++, 0, 1, 2);
    labelled("lbl_Agent", LogLookup);
    labelled("lbl_Table", LogTablesLookup);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button13);
    buttons->addWidget(Button14);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setCancelButton(Button14);
    connect(Button14, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    connect(Button13, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { Button13Click(); }); });
    // Month changes move the dates only while monthsLive_ is set, from the end of FormShow to
    // FormClose.
    connect(MonthCombo6, &QComboBox::currentIndexChanged, this, [this] {
        if (monthsLive_) ui::runGuarded([this] { MonthCombo6Change(); });
    });
}

void TRUserLogs::addTexts() {
    addCaption(this, "windowTitle", QStringLiteral("Логирование"), QStringLiteral("Логування"));
    // A name must match one given to a label in buildLayout, otherwise findChild returns null.
    const auto label = [this](const char* name, const char* ru, const char* uk) {
        addCaption(findChild<QLabel*>(QString::fromLatin1(name)), "text", QString::fromUtf8(ru),
                   QString::fromUtf8(uk));
    };
    label("lbl_Month", "Месяц", "Місяць");
    label("lbl_StartDate", "Начальная дата", "Початкова дата");
    label("lbl_EndDate", "Конечная дата", "Кінцева дата");
    label("lbl_Agent", "Агент", "Агент");
    label("lbl_Table", "Объект", "Об'єкт");
    addCaption(TypeGroup, "title", QStringLiteral("Тип записей"), QStringLiteral("Тип записів"));
    addCaption(Type1Check, "text", QStringLiteral("Добавление"), QStringLiteral("Додання"));
    addCaption(Type2Check, "text", QStringLiteral("Изменение"), QStringLiteral("Зміна"));
    addCaption(Type3Check, "text", QStringLiteral("Удаление"), QStringLiteral("Вилучення"));
    addCaption(Button13, "text", QStringLiteral("Печать"), QStringLiteral("Друк"));
    addCaption(Button14, "text", QStringLiteral("Закрыть"), QStringLiteral("Закрити"));
    applyLanguage();
}

// Refills the names in the current language and restores the selected index. Signals are blocked
// because clear moves the index to -1 and the first addItem to 0, and each would report a new
// month.
void TRUserLogs::fillMonths() {
    const QSignalBlocker quiet(MonthCombo6);
    const int index = MonthCombo6->currentIndex();
    MonthCombo6->clear();
    for (int m = 1; m <= 12; ++m) MonthCombo6->addItem(monthName(m, language()));
    MonthCombo6->setCurrentIndex(index);
}

// Fills the tables while the combos are detached, then attaches them and only then sets the saved
// keys, so that each is looked for in the new list.
void TRUserLogs::FormShow() {
    // The lookups keep the choice of the last showing: the combos find their keys again.
    readTable(LogAgentsTable, QStringLiteral("select AGENT_ID, AGENT_NAME from AGENTS order by AGENT_NAME"),
              {QStringLiteral("AGENT_ID"), QStringLiteral("AGENT_NAME")});
    readTable(LogTablesTable,
              QStringLiteral("select DBTABLE, TABLE_NAME from TABLES_TABLE order by TABLE_NAME"),
              {QStringLiteral("DBTABLE"), QStringLiteral("TABLE_NAME")});
    LogLookup->setListSource(&LogAgentsTable);
    LogTablesLookup->setListSource(&LogTablesTable);
    LogLookup->setKeyValue(userKey_);
    LogTablesLookup->setKeyValue(tableKey_);

    monthsLive_ = false;
    fillMonths();
    const DateTime today = DateTime::today();
    // MonthCombo6Change takes the year from this date, so it must be today's before that call.
    StartDateEdit6->setDate(today);
    {
        const QSignalBlocker quiet(MonthCombo6);
        MonthCombo6->setCurrentIndex(today.date().month() - 1);
    }
    // Called directly, as the month was set with signals blocked; an unchanged index would send
    // none anyway.
    MonthCombo6Change();
    monthsLive_ = true;
}

// Spreads the chosen month over both dates, within the start date's year. Index 1 with a start in
// 2024 gives 1 February, and one month on less a day gives 29 February, so month lengths and leap
// years take care of themselves. With nothing selected the index is -1 and the dates stay.
void TRUserLogs::MonthCombo6Change() {
    const int month = MonthCombo6->currentIndex() + 1;
    if (month < 1) return;
    const QDate first(StartDateEdit6->date().date().year(), month, 1);
    StartDateEdit6->setDate(DateTime::fromDate(first));
    EndDateEdit6->setDate(DateTime::fromDate(first.addMonths(1).addDays(-1)));
}

// Supplies the period's dates from the controls as they stand when the report asks. The names
// match in any letter case; false tells the report that a name is not known here either.
bool TRUserLogs::logRepUnknownVariable(const QString& name, Variant& value) {
    if (name.compare(QStringLiteral("StartDate"), Qt::CaseInsensitive) == 0) {
        value = StartDateEdit6->date();
        return true;
    }
    if (name.compare(QStringLiteral("EndDate"), Qt::CaseInsensitive) == 0) {
        value = EndDateEdit6->date();
        return true;
    }
    return false;
}

// The report depends on this window through LogQuery and the captured this, so it must not outlive
// it; Button13Click frees it on return.
std::unique_ptr<preport::Report> TRUserLogs::makeReport() {
    auto report = std::make_unique<preport::Report>();
    report->setName(QStringLiteral("logRep"));
    loadReportTemplate(*report, QStringLiteral(":/TolvReports/logRep.prt"), interfaceLanguage());
    report->bindDataset(kLogName, LogQuery);
    report->onUnknownVariable = [this](const QString& name, Variant& value) {
        return logRepUnknownVariable(name, value);
    };
    return report;
}

void TRUserLogs::Button13Click() {
    utl::AutoScreenCursor busy;
    readLog(LogQuery, filter());
    const std::unique_ptr<preport::Report> report = makeReport();
    showReportInViewer(*report, true);
}

// Saves the keys before detaching the lists they belong to; FormShow sets them again after
// reloading.
void TRUserLogs::FormClose() {
    monthsLive_ = false;
    userKey_ = LogLookup->keyValue();
    tableKey_ = LogTablesLookup->keyValue();
    LogLookup->setListSource(nullptr);
    LogTablesLookup->setListSource(nullptr);
}

void TRUserLogs::formShow() {
    FormShow();
}

void TRUserLogs::formClose() {
    FormClose();
}

ui::ModalResult showUserLogsReport(QWidget* owner) {
    // One window for the run: its boxes and lookups keep their choice between showings.
    static Common::KeptInstance<TRUserLogs> window;
    return window.get([owner] { return new TRUserLogs(owner); })->showModal();
}

}  // namespace TolvReports
