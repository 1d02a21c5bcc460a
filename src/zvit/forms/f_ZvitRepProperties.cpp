/*
 * Creates a regulatory report for a chosen period or edits a stored one, and leads from it to the
 * company details, balance, results, printing and export. The dialog owns the report and has two
 * states, told apart by whether its id is 0: a new report has its period open to choice, a stored
 * one has it locked. initForm sets the state at each showing and after a successful Apply.
 * A_ApplyExecute saves a stored report, or sets the period and calls firstSave. The buttons for
 * these steps follow their actions, so code enables the actions and not the buttons.
 */
#include "f_ZvitRepProperties.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "dm_zvitPrint.h"
#include "f_CompanyInfo.h"
#include "f_ZvitBalance.h"
#include "f_ZvitResults.h"
#include "kv_DateUtl.h"
#include "kv_Exception.h"
#include "kv_FormHelpers.h"
#include "kv_ModalMinimize.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/os/IniFile.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/NumberEdit.h"
#include "u_ZvitForms.h"
#include "u_zvit.h"

namespace TolvZvit {

namespace {

const kvtr::Text kTexts[] = {
    {"IDS_0", u"Неизвестный тип отчета \\n\\nInfo: ", u"Невідомий тип звіту \\n\\nInfo:"},
    {"IDS_1", u"Год", u"Рік"},
    {"IDS_2", u"Период", u"Період"},
    {"IDS_3", u"Начальная дата", u"Початкова дата"},
    {"IDS_4", u"Конечная дата", u"Кінцева дата"},
    {"IDS_6", u" квартал", u" квартал"},
    {"IDS_7", u"Недопустимый тип отчета ", u"Недопустимий тип звіту"},
    {"IDS_8", u"Недопустимый формат года", u"Недопустимий формат року"},
    {"IDS_11", u"На заданный период отчет уже создан. Открыть его?",
     u"За зазначений період звіт уже створено. Відкрити його?"},
    // An action whose window the program has not installed.
    {"notInstalled", u"Действие \"%1\" недоступно: оно не установлено в программе",
     u"Дія \"%1\" недоступна: її не встановлено в програмі"},
};

const QString kSection = QStringLiteral("TFZvitRepProperties");
const QString kTitleRu = QStringLiteral("Свойства финансового отчета");
const QString kTitleUk = QStringLiteral("Властивості фінансового звіту");
// Beside the caption in a title bar: the window's icon and its minimise and close buttons, with margins.
constexpr int kTitleBarRoom = 140;
const QString kYearKey = QStringLiteral("me_Year.Text");

// A click into the year field selects the year, so the four digits typed next are the year, not digits
// added to the year shown.
class SelectOnClick : public QObject {
public:
    explicit SelectOnClick(QLineEdit* edit) : QObject(edit), edit_(edit) { edit->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Waits for the release, since a press sets the cursor and drops a selection; text the
        // user marked by dragging stays as marked. The event is passed on in either case.
        if (event->type() == QEvent::MouseButtonRelease && !edit_->hasSelectedText()) edit_->selectAll();
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* edit_;
};

TFZvitRepProperties::ReportAction& exportHook() {
    static TFZvitRepProperties::ReportAction hook;
    return hook;
}

}  // namespace

TFZvitRepProperties::TFZvitRepProperties(QWidget* owner, std::unique_ptr<ZvitReportBase> report)
    : ui::Form(QStringLiteral("FZvitRepProperties"), owner,
               Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      report_(std::move(report)) {
    addMessages(kTexts);
    buildLayout();
    wire();
    applyLanguage();
}

TFZvitRepProperties::~TFZvitRepProperties() = default;

void TFZvitRepProperties::setExportHook(ReportAction hook) {
    exportHook() = std::move(hook);
}

// The id comes from createdId_, which Apply sets after the first save, and not from the modal
// result: leaving by Exit after creating a report still returns its id.
int TFZvitRepProperties::scNewReport(int type) {
    TFZvitRepProperties dialog(mainWindowOwner(), ZvitReportBase::scCreateZvitReport(type));
    dialog.showModal();
    return dialog.createdId_;
}

void TFZvitRepProperties::scEditReport(int id) {
    TFZvitRepProperties dialog(mainWindowOwner(), ZvitReportBase::scLoadZvitReport(id));
    dialog.showModal();
}

// ---- layout ---------------------------------------------------------------------------------------

QPushButton* TFZvitRepProperties::boundButton(const char* name, QAction* action, const QString& ru,
                                              const QString& uk) {
    // The click triggers the action, and the action's changed signal copies its enabled state back
    // to the button. Both start out enabled, so they agree before the first change.
    auto* button = ui::FormBuilder(*this).button(name, ru, uk);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}

void TFZvitRepProperties::buildLayout() {
    const ui::FormBuilder build(*this);
    build.caption(this, "windowTitle", kTitleRu, kTitleUk);
    auto action = [this](const char* name) {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        a->setProperty("category", QStringLiteral("Reps"));
        return a;
    };
    A_Apply = action("A_Apply");
    A_InfoProp = action("A_InfoProp");
    A_BalanceProp = action("A_BalanceProp");
    A_ResultsProp = action("A_ResultsProp");
    A_Print = action("A_Print");
    A_Export = action("A_Export");

    Label1 = build.make<QLabel>("Label1");
    Label2 = build.make<QLabel>("Label2");
    // A year of the program's dates: refused as typed past them, or below the first at Apply, naming the
    // field the label names.
    me_Year = new ui::NumberEdit(0, this);
    me_Year->setObjectName(QStringLiteral("me_Year"));
    me_Year->setDisplayFormat(QStringLiteral("0"));
    me_Year->setRule(data::NumberRule::within(0, core::DateTime::kFirstYear, core::DateTime::kLastYear));
    Label1->setBuddy(me_Year);
    // Clicks land on the QLineEdit inside the number field, so the filter goes on that and not on
    // me_Year.
    new SelectOnClick(me_Year->findChild<QLineEdit*>());
    me_Year->setFixedWidth(60);
    cb_Period = build.make<QComboBox>("cb_Period");
    cb_Period->setMaxVisibleItems(12);
    cb_Period->setMinimumWidth(100);
    de_Beg = build.make<ui::DateEdit>("de_Beg");
    de_End = build.make<ui::DateEdit>("de_End");
    Label3 = build.label(QStringLiteral("Дата подачи"), QStringLiteral("Дата подачі"), "Label3");
    de_lodgDate = build.make<ui::DateEdit>("de_lodgDate");
    Label3->setBuddy(de_lodgDate);
    // A date column narrower than its text cut the day off the shown date.
    for (ui::DateEdit* date : {de_Beg, de_End, de_lodgDate})
        date->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 8);

    bt_Info = boundButton("bt_Info", A_InfoProp, QStringLiteral("Информация"), QStringLiteral("Інформація"));
    build.hint(bt_Info, QStringLiteral("Общая информация"), QStringLiteral("Загальна інформація"));
    bt_Balace = boundButton("bt_Balace", A_BalanceProp, QStringLiteral("Баланс"), QStringLiteral("Баланс"));
    bt_Results =
        boundButton("bt_Results", A_ResultsProp, QStringLiteral("Результаты"), QStringLiteral("Результати"));
    btn_Print = boundButton("btn_Print", A_Print, QStringLiteral("Печать"), QStringLiteral("Друк"));
    btn_Export = boundButton("btn_Export", A_Export, QStringLiteral("Экспорт"), QStringLiteral("Експорт"));
    // Apply is the dialog's save: it takes the year as typed or refuses it (ui::Form::onSave).
    bt_Create = build.button("bt_Create", QStringLiteral("Применить"), QStringLiteral("Застосувати"));
    // Not a boundButton: a click has to pass through onSave first, so only the enabled state is
    // copied here and wire sends the action's trigger to the button.
    connect(A_Apply, &QAction::changed, bt_Create, [this] { bt_Create->setEnabled(A_Apply->isEnabled()); });
    build.hint(bt_Create, QStringLiteral("Создать отчет в выбранном периоде"),
               QStringLiteral("Створити звіт у вибраному періоді"));
    bt_Out = build.button("bt_Out", QStringLiteral("Выход"), QStringLiteral("Вихід"));

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Label2, 0, 1);
    grid->addWidget(me_Year, 1, 0);
    grid->addWidget(cb_Period, 1, 1);
    // The dates share their cells with the year and the period box; prepareControlsRepType shows
    // one pair and hides the other.
    grid->addWidget(de_Beg, 1, 0);
    grid->addWidget(de_End, 1, 1);
    grid->addWidget(Label3, 2, 0, 1, 2);
    grid->addWidget(de_lodgDate, 3, 0);
    auto* right = new QVBoxLayout;
    for (QPushButton* b : {bt_Info, bt_Balace, bt_Results, btn_Print, btn_Export}) right->addWidget(b);
    right->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addLayout(right);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(ui::FormBuilder::buttonRow({bt_Create, bt_Out}));
    setCancelButton(bt_Out);
    // The window system's title bar cut the caption of the design's width («Властивості ф…нсового звіту»):
    // the window is as wide as the longer caption of the two languages and the bar's buttons beside it.
    const int title =
        std::max(fontMetrics().horizontalAdvance(kTitleRu), fontMetrics().horizontalAdvance(kTitleUk));
    // A caption of 200 pixels gives 340; one of 100 gives 240, so the floor of 279 holds.
    setMinimumWidth(std::max(279, title + kTitleBarRoom));
    resize(minimumWidth(), 185);
    setPlacementStorage(utl::SettingsFile::userIniFileName(), kSection);
    // A year never entered, or one the field refuses, opens as the current one, which Apply accepts.
    const int kept =
        os::IniFile(utl::SettingsFile::userIniFileName()).readString(kSection, kYearKey, QString()).toInt();
    // toInt turns missing or unreadable text into 0, which then gives way to the current year.
    me_Year->setValue(kept >= core::DateTime::kFirstYear && kept <= core::DateTime::kLastYear
                          ? kept
                          : core::DateTime::today().date().year());
}

void TFZvitRepProperties::wire() {
    auto guarded = [this](QAction* action, std::function<void()> handler) {
        connect(action, &QAction::triggered, this, [handler] { ui::runGuarded(handler); });
    };
    onSave(bt_Create, [this] { A_ApplyExecute(); });
    // Triggering the action presses the button, so both ways in pass through onSave; click does
    // nothing while the button is disabled.
    connect(A_Apply, &QAction::triggered, bt_Create, &QPushButton::click);
    // Uses the report's own company row, and the form speaks the report's language by its default
    // argument.
    guarded(A_InfoProp, [this] {
        TolvMain::TFCompanyInfo::showCompanyInfo(report_->getCompanyRecId(), report_->getPeriodName(true));
    });
    guarded(A_BalanceProp, [this] { TFZvitBalance::scEditBalance(*report_); });
    guarded(A_ResultsProp, [this] { TFZvitResults::showResults(*report_); });
    guarded(A_Print, [this] {
        const utl::AutoScreenCursor hourglass;
        TDMZvitPrint::scPrintReport(*report_);
    });
    // The hook is read at the click, so one installed after the dialog was built still counts.
    guarded(A_Export, [this] { runHook(exportHook()); });
    // In a stored report the lodging date is the one field left open, and a change to it is what
    // makes Apply available again.
    connect(de_lodgDate, &ui::DateEdit::changed, A_Apply, [this] { A_Apply->setEnabled(true); });
    connect(bt_Out, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
}

void TFZvitRepProperties::runHook(const ReportAction& hook) {
    if (!hook) {
        throw core::Exception(message(QStringLiteral("notInstalled")).arg(btn_Export->text()));
    }
    hook(*report_);
}

// Puts the message, the addition and the place of the error into one text; the function and line
// are passed in because __LINE__ here would name this method.
void TFZvitRepProperties::raise(const char* key, const char* function, int line, const QString& addition) {
    throw core::Exception(
        message(QLatin1String(key)) + addition +
        utl::placeTrailer(QLatin1String(function), QStringLiteral("f_ZvitRepProperties"), line));
}

// ---- the two states -------------------------------------------------------------------------------

void TFZvitRepProperties::prepareControlsRepType(int type) {
    switch (type) {
        case zrtQuarter:
        case zrtMonth:
            me_Year->show();
            cb_Period->show();
            de_Beg->hide();
            de_End->hide();
            Label1->setText(message(QStringLiteral("IDS_1")));
            Label2->setText(message(QStringLiteral("IDS_2")));
            // Leaves the first period selected, so initForm has to set the stored period after
            // this call.
            fillPeriodCmbBx(type, cb_Period);
            break;
        case zrtCustom:
            me_Year->hide();
            cb_Period->hide();
            de_Beg->show();
            de_End->show();
            Label1->setText(message(QStringLiteral("IDS_3")));
            Label2->setText(message(QStringLiteral("IDS_4")));
            break;
        default:
            raise("IDS_0", "TFZvitRepProperties::prepareControlsRepType", __LINE__, QString::number(type));
    }
}

void TFZvitRepProperties::fillPeriodCmbBx(int type, QComboBox* box) {
    // initForm runs again after each successful Apply, so without clearing the periods would be
    // listed twice.
    box->clear();
    if (type == zrtQuarter) {
        // The message starts with a space: 1 and the message give "1 квартал".
        for (int q = 1; q <= 4; ++q) box->addItem(QString::number(q) + message(QStringLiteral("IDS_6")));
    } else if (type == zrtMonth) {
        // The months are Ukrainian in either interface language, as the report itself is.
        for (int m = 1; m <= 12; ++m) box->addItem(utl::DateUtl::monthNameUk(m, false));
    } else {
        raise("IDS_7", "TFZvitRepProperties::fillPeriodCmbBx", __LINE__);
    }
    box->setCurrentIndex(0);
}

void TFZvitRepProperties::initForm() {
    prepareControlsRepType(report_->getRepType());
    // An id of 0 marks a report that has not been stored yet.
    const bool stored = report_->getId() != 0;
    if (stored) {
        switch (report_->getRepType()) {
            case zrtQuarter: {
                const auto& q = static_cast<const ZvitReportQuarter&>(*report_);
                me_Year->setValue(q.getYear());
                // Quarters count from 1 and the box from 0: quarter 3 is index 2.
                cb_Period->setCurrentIndex(q.getQuarter() - 1);
                break;
            }
            case zrtMonth: {
                const auto& m = static_cast<const ZvitReportMonth&>(*report_);
                me_Year->setValue(m.getYear());
                cb_Period->setCurrentIndex(m.getMonth() - 1);
                break;
            }
            case zrtCustom:
                de_Beg->setDate(report_->getBeginDate());
                de_End->setDate(report_->getEndDate());
                break;
            default:
                raise("IDS_0", "TFZvitRepProperties::initForm", __LINE__,
                      QString::number(report_->getRepType()));
        }
        de_lodgDate->setDate(report_->getLodgDate());
    } else {
        // A new report starts with today as its lodging date and no custom dates; the year is left
        // as buildLayout set it, from the last use.
        de_lodgDate->setDate(core::DateTime::now().datePart());
        de_Beg->clear();
        de_End->clear();
    }
    // Setting the date above enables Apply; the state decides it here.
    A_Apply->setEnabled(!stored);
    for (QAction* a : {A_InfoProp, A_BalanceProp, A_ResultsProp, A_Print}) a->setEnabled(stored);
    A_Export->setEnabled(true);
    // The period is fixed once the report is stored, which is why Apply then saves without calling
    // setZvitRepPeriod.
    for (QWidget* w : std::initializer_list<QWidget*>{de_Beg, de_End, me_Year, cb_Period})
        w->setEnabled(!stored);
}

void TFZvitRepProperties::setZvitRepPeriod() {
    switch (report_->getRepType()) {
        case zrtQuarter:
        case zrtMonth: {
            const int year = static_cast<int>(me_Year->value());
            if (year < core::DateTime::kFirstYear || year > core::DateTime::kLastYear)
                throw core::Exception(message(QStringLiteral("IDS_8")));
            // The list index plus 1 is the quarter or month: index 2 is quarter 3 or March. An
            // entry is selected from the start, so the number is at least 1.
            if (report_->getRepType() == zrtQuarter)
                static_cast<ZvitReportQuarter&>(*report_).setPeriod(year, cb_Period->currentIndex() + 1);
            else
                static_cast<ZvitReportMonth&>(*report_).setPeriod(year, cb_Period->currentIndex() + 1);
            break;
        }
        case zrtCustom:
            static_cast<ZvitReportCustom&>(*report_).setPeriod(de_Beg->date(), de_End->date());
            break;
        default:
            raise("IDS_7", "TFZvitRepProperties::setZvitRepPeriod", __LINE__);
    }
}

// Three ways lead out: a stored report is saved, a new one is stored, or the period already has a
// report and the user is offered that one. An exception on the way skips initForm, so the entries
// stay as typed.
void TFZvitRepProperties::A_ApplyExecute() {
    const core::DateTime lodged = de_lodgDate->date();
    // An emptied field keeps the stored date.
    if (!lodged.isZero()) report_->setLodgDate(lodged);
    if (report_->getId() != 0) {
        report_->save();
    } else {
        // The period has to be in the report before firstSave, which looks for another report of
        // the same period.
        setZvitRepPeriod();
        // 0 means the report was stored; another number is the id of the report that already has
        // this period, as scEditReport below takes it.
        const int other = report_->firstSave();
        if (other != 0) {
            // On No the dialog stays open; returning before initForm keeps the period and dates
            // chosen, so the user can pick another.
            if (ui::dialogs().message(message(QStringLiteral("IDS_11")), ui::MsgType::Warning,
                                      ui::Button::Yes | ui::Button::No, QString()) != ui::ModalResult::Yes)
                return;
            // This dialog is ended and its closing processed first, so the other report's dialog
            // does not open on top of it. createdId_ is not touched, so scNewReport does not hand
            // back the other id.
            setModalResult(ui::ModalResult::Cancel);
            QApplication::processEvents();
            scEditReport(other);
            return;
        }
        createdId_ = report_->getId();
    }
    // The id is no longer 0, so this switches to the stored state: period locked, other windows
    // open to use, Apply off until the lodging date changes.
    initForm();
}

void TFZvitRepProperties::formShow() {
    // The constructor leaves the fields without the report's data; they are filled here, at the
    // showing.
    initForm();
    utl::hookModalFormMinimize(this);
}

void TFZvitRepProperties::formClose() {
    // Runs on closing whatever the result. For a stored quarter or month the field holds that
    // report's year, so the next new report starts from it.
    os::IniFile(utl::SettingsFile::userIniFileName())
        .writeString(kSection, kYearKey, QString::number(static_cast<int>(me_Year->value())));
}

}  // namespace TolvZvit
