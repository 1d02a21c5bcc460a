// The main window's action list, menus and tool bar: every action with its captions in the two
// interface languages, shortcuts, category and Tag (1 marks the manager's actions that the rights
// hide from agents), and the places where the menus and the tool bar show them.

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

#include "PenaltyOpsReportUnit.h"
#include "PenaltyReportsUnit.h"
#include "ReportSpreadSheet.h"
#include "ToSaleReportUnit.h"
#include "dm_Reps.h"
#include "dm_RepsActions.h"
#include "f_CashBook.h"
#include "f_DirFilial.h"
#include "f_Main.h"
#include "f_Period.h"
#include "kv_FormHelpers.h"
#include "r_Invent.h"
#include "r_UserLogs.h"
#include "r_WareList.h"
#include "u_VersionConfig.h"

namespace TolvMain {

namespace {

// Builds the main window's actions, menus and tool bar from constant tables and ties part of the
// actions to their handlers. createActions turns the rows of kActions into QAction objects kept in
// actionList, with both captions stored as properties; it has to run first, because the rest finds
// actions by name through action(). createMenus places these same objects in the menus and on the
// bar, and applyActionTexts later swaps the visible texts from the stored properties. Handlers
// connected here run inside guarded(), except the plain closing of the window.
// ShortcutBeforeFields lets one action's keys win over the focused field.
struct ActionSpec {
    // Becomes the object name, the key that action(), the menu table and the handler tables use.
    // It is read as Latin-1, while the captions are read as UTF-8.
    const char* name;
    const char* ru;
    const char* uk;
    // "Alt+N;Alt+F3" gives two key sequences, the first being the one Qt shows beside the menu
    // entry; an empty string gives none.
    const char* shortcuts;  // ";"-separated
    // Independent of the menu that shows the action: AddOpAct has the category kOperations but
    // stands in the menu mContracts.
    const char* category;
    int tag;
};

// The categories the contract list's enabling walks by name.
constexpr const char* kContracts = "Договоры";
constexpr const char* kOperations = "Операции";
constexpr const char* kSale = "Реализация";
constexpr const char* kBooks = "Справочники";
constexpr const char* kReports = "Отчеты";
constexpr const char* kService = "Сервис";
constexpr const char* kApp = "App";
constexpr const char* kRegister = "Регистратор";
constexpr const char* kHelp = "Помощь";

// One row makes one action. Names have to be unique, since action() returns the first match;
// captions need not be, as "Настройки" stands for both ShowSettingsAct and a_registerSettings. A
// row alone gives no menu entry and no handler: those come from the tables in createMenus and from
// the connect calls. Relogin2Act and a_CheckBackup have empty captions and no menu entry.
const ActionSpec kActions[] = {
    // Contracts, operations and sale.
    {"CreateContractAct", "Новый договор", "Новий договір", "Alt+N;Alt+F3", kContracts, 0},
    {"EditContractAct", "Редактировать договор", "Редагувати договір", "Alt+E;Alt+F4", kContracts, 1},
    {"DeleteContractAct", "Удалить договор", "Видалити договір", "Alt+D;Alt+F8", kContracts, 1},
    {"AddOpAct", "Новая операция", "Нова операція", "Ctrl+N;F3", kOperations, 0},
    {"EditOpAct", "Редактировать операцию", "Редагувати операцію", "Ctrl+E;F4", kOperations, 1},
    {"DeleteOpAct", "Удалить операцию", "Видалити операцію", "Ctrl+D;F8", kOperations, 1},
    {"AddToSaleAct", "Выставление на реализацию", "Виставлення на реалізацію", "Alt+R", kSale, 0},
    {"DeleteToSaleAct", "Снять с реализации", "Зняти з реалізації", "Ctrl+R", kSale, 0},
    {"AddSaleAct", "Реализация залога", "Реалізація застави", "Alt+S", kSale, 0},
    {"SendToArchive", "Отправить в архив", "Відправити в архів", "", kContracts, 0},
    {"GetFormArchive", "Вернуть из архива", "Повернути з архіву", "", kContracts, 0},
    {"ZayavlAct", "Заявление на отсрочку", "Заява на відстрочку", "", kContracts, 0},
    {"ZayavlDelAct", "Удалить заявление", "Видалити заяву", "", kContracts, 0},
    {"a_ReopenContractManual", "Принудительно открыть", "Примусово відкрити", "", kContracts, 1},
    {"a_CloseContractManual", "Принудительно закрыть", "Примусово закрити", "", kContracts, 1},
    // Directories.
    {"ClientsBookAct", "Клиенты", "Клієнти", "Alt+C", kBooks, 0},
    {"AgentsBookAct", "Агенты", "Агенти", "Alt+A", kBooks, 1},
    {"PlaceBookAct", "Местонахождение залогов", "Місцезнаходження застав", "Alt+W", kBooks, 0},
    {"A_SubectsBook", "Предметы залога", "Предмети застави", "", kBooks, 0},
    {"A_PassportData", "Кем выдан паспорт", "Ким виданий паспорт", "", kBooks, 0},
    {"a_DragMeType", "Типы драг.металлов", "Типи дорог.металів", "", kBooks, 1},
    {"A_GoldTariff", "Цены на драг.металлы", "Ціни на дорог.метали", "", kBooks, 1},
    {"a_AddServices", "Дополнительные услуги", "Додаткові послуги", "", kBooks, 0},
    {"A_WarrantesTypes", "Шаблоны ордеров", "Шаблони ордерів", "", kBooks, 0},
    {"a_DirFilial", "Филиалы", "Філії", "", kBooks, 1},
    {"ShowFinCompanyInfo", "Информация о предприятии", "Інформація про підприємство", "", kBooks, 1},
    // Reports.
    {"ShowPercReport", "Расчет процентов", "Розрахунок відсотків", "Ctrl+P", kReports, 1},
    {"ShowDebitorsRep", "Залоги к реализации", "Застави до реалізації", "", kReports, 1},
    {"OtherReportsAct", "Другие", "Інші", "", kReports, 1},
    {"A_genRep", "Общий отчет", "Загальний звіт", "", kReports, 1},
    {"A_repBookOps", "Книга операций", "Книга операцій", "", kReports, 1},
    {"A_repAccruals", "Начисления за пользование займом", "Нарахування за користування позикою", "", kReports,
     1},
    {"A_repAccrualsPerc", "Налоговые начисления процентов", "Податкові нарахування відсотків", "", kReports,
     1},
    {"ShowInventReport", "Инвентаризационная ведомость", "Інвентаризаційна відомість", "", kReports, 1},
    {"ShowWareReport", "Складская ведомость", "Складська відомість", "", kReports, 1},
    {"ShowUserLogsReport", "Логирование", "Логування", "", kReports, 1},
    {"a_FilialSpreadSheet", "Сводная ведомость", "Зведена відомість", "", kReports, 0},
    {"a_AddServiceRep", "Доп.услуги за период", "Дод.послуги за період", "", kReports, 0},
    {"ShowFinReports", "Финансовые отчеты", "Фінансові звіти", "", kReports, 1},
    // Service.
    {"A_CashBook", "Кассовая книга", "Касова книга", "", kService, 0},
    {"a_Export2ExcelContracts", "Экспорт в Excel списка договоров", "Експорт в Excel списку договорів", "",
     kService, 1},
    {"a_Export2ExcelSubjs", "Экспорт в Excel списка предметов залога",
     "Експорт в Excel списку предметів застави", "", kService, 1},
    {"a_ExportPenalty", "Экспорт данных", "Експорт даних", "", kService, 1},
    {"a_ImportPenalty", "Импорт данных", "Імпорт даних", "", kService, 1},
    {"a_ExportHistory", "История экспорта", "Історія експорту", "", kService, 1},
    {"a_ImportHistory", "История импорта", "Історія імпорту", "", kService, 1},
    {"a_DataDump", "Выгрузка данных (для бухгалтерских программ)",
     "Вивантаження даних (для бухгалтерських програм)", "", kService, 0},
    {"a_Acts", "Акты на реализацию", "Акти на реалізацію", "", kService, 1},
    {"a_Parcels", "Посылки в Гос. Сокровищницу", "Посилки до Держ. Скарбниці", "", kService, 1},
    // Application.
    {"LockAppAct", "Заблокировать", "Заблокувати", "Ctrl+L", kApp, 0},
    {"ReloginAct", "Смена агента", "Зміна агента", "Shift+Ctrl+A", kApp, 0},
    {"ReconnectAct", "Обновить данные", "Оновити дані", "F5", kApp, 0},
    {"Relogin2Act", "", "", "Shift+Ctrl+Z", kApp, 0},
    {"a_LangMaster", "Мастер настройки версии", "Майстер налаштування версії", "", kApp, 0},
    {"A_ReportSettings", "Настройка документов", "Налаштування документів", "", kApp, 1},
    {"ShowSettingsAct", "Настройки", "Налаштування", "", kApp, 1},
    {"a_RunBackup", "Резервная копия БД", "Резервна копія БД", "", kApp, 0},
    {"a_CheckBackup", "", "", "", kApp, 0},
    {"ExitAct", "Выход", "Вихід", "Alt+X", kApp, 0},
    // Fiscal register.
    {"a_SlyzhIz", "Служебное изъятие", "Службове вилучення", "", kRegister, 0},
    {"a_SlyzhVnes", "Служебное внесение", "Службове внесення", "", kRegister, 0},
    {"a_printNullCheck", "Нулевой чек", "Нульовий чек", "", kRegister, 0},
    {"a_printXOtchet", "X – отчет", "X – звіт", "", kRegister, 0},
    {"a_printZOtchet", "Z – отчет", "Z – звіт", "", kRegister, 0},
    {"a_printZOtchetZaPeriod", "Z – отчет за период", "Z – звіт за період", "", kRegister, 0},
    {"a_printVozvrCheck", "Возвратный чек", "Зворотний чек", "", kRegister, 0},
    {"a_registerSettings", "Настройки", "Налаштування", "", kRegister, 1},
    {"a_registerPoSettings", "Настройки ПО", "Налаштування ПЗ", "", kRegister, 1},
    // Help.
    {"helpAct", "Содержание справки", "Зміст довідки", "F1", kHelp, 0},
    {"aboutAct", "О программе", "Про програму", "", kHelp, 0},
};

// Lets the action's keys reach it before the focused field of the window takes them as its own (a text
// field takes Shift+Ctrl+Z as its redo): an action without a menu entry is reached only by its keys.
class ShortcutBeforeFields : public QObject {
public:
    // The window is the parent, so the filter is deleted with it. It is installed on the
    // application because Qt sends key events to the focused child widget, where a filter on the
    // window itself would not see them first.
    ShortcutBeforeFields(QWidget* window, QAction* action)
        : QObject(window), window_(window), action_(action) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    // Qt asks the focused widget with a ShortcutOverride event before it tries shortcuts; a widget
    // that accepts it gets the keys as ordinary input. Returning true here keeps the event from
    // that widget, and leaving it ignored lets the shortcut run. Returning false passes the event
    // on untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // This filter sees every event of the application's main thread, so the cheap type test
        // comes first.
        if (event->type() != QEvent::ShortcutOverride) return false;
        const auto* field = qobject_cast<QWidget*>(watched);
        // A dialog is a window of its own even when the main window is its parent, so fields in
        // dialogs keep their keys. While the action is disabled, the field keeps them too.
        if (!field || field->window() != window_ || !action_->isEnabled()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Compares the whole combination of key and modifiers: for Shift+Ctrl+Z, a plain Ctrl+Z
        // does not match and stays the field's undo. A shortcut made of several strokes would not
        // match either, since one event carries one stroke.
        if (!action_->shortcuts().contains(QKeySequence(key->keyCombination()))) return false;
        // Left unclaimed, so that the window's shortcut takes the keys.
        event->ignore();
        return true;
    }

private:
    // Serves for the window comparison; the parent link set in the constructor governs the
    // lifetime.
    QWidget* window_;
    QAction* action_;
};

// One top-level menu: its object name, its titles in the two languages and its entries in display
// order.
struct MenuSpec {
    const char* name;
    const char* ru;
    const char* uk;
    // An initializer_list refers to its elements and does not own them. Here they live as long as
    // the local table in createMenus, so a copy of a MenuSpec must not outlast that function.
    std::initializer_list<const char*> items;  // action names, "-" a separator, "*" a submenu place
};

}  // namespace

// Has to run once, before createMenus and before any connect call that goes through action(). The
// actions start with their Russian captions; applyActionTexts sets the ones of the chosen
// language.
void TFMain::createActions() {
    for (const ActionSpec& spec : kActions) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(spec.name));
        a->setText(QString::fromUtf8(spec.ru));
        // Stays in Russian whatever the interface language, so code that compares categories does
        // not depend on the captions.
        a->setProperty("category", QString::fromUtf8(spec.category));
        a->setProperty("Tag", spec.tag);
        // Both captions travel with the action, so a change of language needs no second look into
        // the table.
        a->setProperty("caption_ru", QString::fromUtf8(spec.ru));
        a->setProperty("caption_uk", QString::fromUtf8(spec.uk));
        QList<QKeySequence> keys;
        // SkipEmptyParts matters for rows without shortcuts: splitting "" would otherwise give one
        // empty part and so an empty key sequence in the list.
        for (const QString& k : QString::fromLatin1(spec.shortcuts).split(u';', Qt::SkipEmptyParts))
            keys << QKeySequence(k);
        a->setShortcuts(keys);
        // Shortcuts of actions without a menu entry act through the window itself.
        addAction(a);
        // action() searches this list, so an action cannot be found by name before this line.
        actionList.push_back(a);
    }
    // Longer tool tips for actions whose caption says too little. An action not listed here has no
    // hint property, and Qt derives its tool tip from its text.
    const struct {
        const char* name;
        const char* ru;
        const char* uk;
    } hints[] = {
        {"LockAppAct", "Заблокировать приложение", "Заблокувати програму"},
        {"ReloginAct", "Сменить текущего пользователя программы", "Змінити поточного користувача програми"},
        {"ReconnectAct", "Обновить данные, измененные другими пользователями",
         "Оновити дані, змінені іншими користувачами"},
        {"OtherReportsAct", "Другие отчеты", "Інші звіти"},
    };
    for (const auto& h : hints) {
        // The result is used at once, so each name listed above needs its row in kActions.
        QAction* a = action(QString::fromLatin1(h.name));
        a->setProperty("hint_ru", QString::fromUtf8(h.ru));
        a->setProperty("hint_uk", QString::fromUtf8(h.uk));
        a->setToolTip(QString::fromUtf8(h.ru));
    }
    // On macOS Qt may move an entry to the application menu by its text; NoRole keeps this one
    // where the menu table puts it.
    action(QStringLiteral("ExitAct"))->setMenuRole(QAction::NoRole);
    // The switch to the second database works wherever the window has the focus.
    new ShortcutBeforeFields(this, action(QStringLiteral("Relogin2Act")));

    // What escapes a handler goes to the application's exception handler.
    const std::pair<const char*, void (TFMain::*)()> handlers[] = {
        {"ReconnectAct", &TFMain::ReconnectActExecute},
        {"Relogin2Act", &TFMain::Relogin2ActExecute},
        {"ReloginAct", &TFMain::ReloginActExecute},
        {"LockAppAct", &TFMain::LockAppActExecute},
        {"a_DirFilial", &TFMain::a_DirFilialExecute},
        {"A_ReportSettings", &TFMain::A_ReportSettingsExecute},
        {"ShowSettingsAct", &TFMain::ShowSettingsActExecute},
    };
    // The handler is captured by value: the table is local and gone by the time an action is
    // triggered. The same holds for the report functions connected further down.
    for (const auto& [name, handler] : handlers)
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    // Goes the same way as the window's own close button, so a close event is sent and can still
    // be refused.
    connect(action(QStringLiteral("ExitAct")), &QAction::triggered, this, [this] { close(); });
    // The cash book of the working date.
    connect(action(QStringLiteral("A_CashBook")), &QAction::triggered, this,
            [this] { guarded([this] { TFCashBook::scShowCashBook(workDate()); }); });
    // The pledges on sale at the working date.
    connect(action(QStringLiteral("ShowDebitorsRep")), &QAction::triggered, this, [this] {
        // workDate() is called on each trigger and not when connecting, so a working date changed
        // during the session takes effect in the next report.
        guarded([this] {
            TolvReports::TToSaleReportForm form(this, workDate());
            form.showModal();
        });
    });
    // The period reports window, freed as soon as it closes.
    connect(action(QStringLiteral("OtherReportsAct")), &QAction::triggered, this, [this] {
        guarded([this] {
            TolvReports::TPenaltyReportsForm form(this);
            form.showModal();
        });
    });
    // The period reports of the working date, and the pledged items of the contracts the list shows.
    const std::pair<const char*, std::function<void()>> reports[] = {
        {"A_repBookOps", [this] { TolvReports::showBookOpsReport(workDate(), this); }},
        {"A_repAccruals", [this] { TolvReports::showAccrualsReport(false, workDate(), this); }},
        {"A_repAccrualsPerc", [this] { TolvReports::showAccrualsReport(true, workDate(), this); }},
        {"A_genRep", [this] { TolvReports::showGeneralReport(workDate(), this); }},
        {"a_Export2ExcelSubjs",
         [] {
             TolvLogic::TPenaltyContracts* shown = globalVersionConfig()->getContracts();
             // Tested before the hourglass is created, so a click without a list has no visible
             // effect.
             if (!shown) return;  // no list before the login
             utl::AutoScreenCursor hourglass;
             TolvReports::TDMReps::instance().exportDepositList(shown->getFilterText());
         }},
    };
    // Copies the std::function into the connection, which then no longer needs the local table.
    for (const auto& [name, run] : reports)
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this, [run] { guarded(run); });
    // The inventory statement, and the branch period statement of the period and branch the period
    // dialog asks for (opened on the working date).
    connect(action(QStringLiteral("ShowInventReport")), &QAction::triggered, this,
            [this] { guarded([this] { TolvReports::showInventReport(this); }); });
    connect(action(QStringLiteral("a_FilialSpreadSheet")), &QAction::triggered, this, [this] {
        guarded([this] {
            Common::TFPeriod period(QString(), workDate(), this);
            // A cancelled dialog ends here, before any statement object exists.
            if (!period.execute()) return;
            // The branch comes first, then the first and last day, all read from the dialog after
            // it was accepted.
            ReportSpreadSheet statement(period.getFilialId(), period.getBeginDate(), period.getEndDate());
            statement.build();
        });
    });
    // The warehouse and user-log statements, and the accrual statement of the selected contract.
    connect(action(QStringLiteral("ShowWareReport")), &QAction::triggered, this,
            [this] { guarded([this] { TolvReports::showWareReport(this); }); });
    connect(action(QStringLiteral("ShowUserLogsReport")), &QAction::triggered, this,
            [this] { guarded([this] { TolvReports::showUserLogsReport(this); }); });
    connect(action(QStringLiteral("ShowPercReport")), &QAction::triggered, this, [this] {
        // The contract has to be set before showModal, which returns when the form has closed. The
        // form lives on the stack and is gone when the handler ends.
        guarded([this] {
            const int id = selectedContractId();
            if (id < 0) return;  // no contract selected
            TolvReports::TPenaltyOpsReportForm form(this);
            form.setContract(id);
            form.showModal();
        });
    });
}

// The inner block destroys the dialog before the branch filter is refreshed, so the refresh comes
// after everything the user did in it. The dialog's result is not looked at: the refresh follows a
// cancelled dialog as well. An exception from the dialog skips the refresh and goes to guarded().
void TFMain::a_DirFilialExecute() {
    {
        TolvMain::TFDirFilial dialog(this);
        dialog.showModal();
    }
    refreshBranchFilter(-1);
}

// A linear search by exact, case-sensitive object name. It returns null for an unknown name and
// for any name before createActions has run. Callers in this code mostly use the result without a
// test, so a new name in a handler, hint or button table needs its row in kActions.
QAction* TFMain::action(const QString& name) const {
    for (QAction* a : actionList)
        if (a->objectName() == name) return a;
    return nullptr;
}

// Builds the menus, then the tool bar, out of the actions that createActions made. The actions are
// shared and not copied, so enabling, renaming or hiding one shows in both places. Titles are
// Russian until applyActionTexts runs.
void TFMain::createMenus() {
    // The order is the order on the menu bar, and two menus are picked by position after the loop,
    // so inserting or moving an entry means adjusting those indexes.
    const MenuSpec menus[] = {
        {"mApp",
         "Приложение",
         "Програма",
         {"LockAppAct", "ReloginAct", "ReconnectAct", "-", "*N_Lang", "a_LangMaster", "A_ReportSettings",
          "ShowSettingsAct", "-", "a_RunBackup", "-", "ExitAct"}},
        {"mContracts",
         "Договоры",
         "Договори",
         {"CreateContractAct",
          "EditContractAct",
          "DeleteContractAct",
          "-",
          "AddOpAct",
          "EditOpAct",
          "DeleteOpAct",
          "-",
          "AddToSaleAct",
          "DeleteToSaleAct",
          "-",
          "AddSaleAct",
          "-",
          "a_ReopenContractManual",
          "a_CloseContractManual",
          "-",
          "SendToArchive",
          "GetFormArchive",
          "-",
          "ZayavlAct",
          "ZayavlDelAct"}},
        {"mBooks",
         "Справочники",
         "Довідники",
         {"ClientsBookAct", "AgentsBookAct", "PlaceBookAct", "A_SubectsBook", "A_PassportData",
          "a_DragMeType", "A_GoldTariff", "a_AddServices", "A_WarrantesTypes", "a_DirFilial", "*N_CurFilial",
          "ShowFinCompanyInfo"}},
        {"N_Reports",
         "Отчеты",
         "Звіти",
         {"-", "A_genRep", "A_repBookOps", "a_AddServiceRep", "ShowInventReport", "a_FilialSpreadSheet",
          "ShowWareReport", "ShowDebitorsRep", "A_repAccruals", "A_repAccrualsPerc", "ShowPercReport",
          "ShowUserLogsReport", "OtherReportsAct", "-", "ShowFinReports"}},
        {"mService",
         "Сервис",
         "Сервіс",
         {"A_CashBook", "a_Export2ExcelContracts", "a_Export2ExcelSubjs", "-", "a_ExportPenalty",
          "a_ImportPenalty", "-", "a_ExportHistory", "a_ImportHistory", "-", "a_DataDump", "-", "a_Acts",
          "a_Parcels"}},
        {"mFR",
         "Регистратор",
         "Реєстратор",
         {"a_SlyzhIz", "a_SlyzhVnes", "-", "a_printNullCheck", "a_printXOtchet", "a_printZOtchet",
          "a_printZOtchetZaPeriod", "-", "a_registerSettings", "a_registerPoSettings"}},
        {"mHelp", "Помощь", "Допомога", {"helpAct", "aboutAct"}},
    };
    for (const MenuSpec& spec : menus) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(spec.ru));
        menu->setObjectName(QString::fromLatin1(spec.name));
        menu->setProperty("caption_ru", QString::fromUtf8(spec.ru));
        menu->setProperty("caption_uk", QString::fromUtf8(spec.uk));
        // Keeps the top-level menus for applyActionTexts; the submenus made below are not in it
        // and are retitled separately.
        menus_.push_back(menu);
        for (const char* item : spec.items) {
            const QString name = QString::fromLatin1(item);
            // QMenu by default hides a leading separator and merges neighbouring ones, so a
            // separator that opens a menu takes no visible line until something stands before it.
            if (name == u'-') {
                menu->addSeparator();
            } else if (name == QStringLiteral("*N_Lang")) {
                // The submenu is created where its mark stands among the items, which fixes its
                // place: in mApp, after the first separator and before a_LangMaster.
                N_Lang = menu->addMenu(QStringLiteral("Язык"));
                N_Lang->setObjectName(QStringLiteral("N_Lang"));
                N_Lang->setProperty("caption_ru", QStringLiteral("Язык"));
                N_Lang->setProperty("caption_uk", QStringLiteral("Мова"));
                // The two language entries are made by the submenu and do not join actionList, so
                // action() cannot find them and their captions are changed through the members.
                NLang_rus = N_Lang->addAction(QStringLiteral("Русский"));
                NLang_rus->setObjectName(QStringLiteral("NLang_rus"));
                NLang_rus->setProperty("caption_ru", QStringLiteral("Русский"));
                NLang_rus->setProperty("caption_uk", QStringLiteral("Російська"));
                NLang_ukr = N_Lang->addAction(QStringLiteral("Украинский"));
                NLang_ukr->setObjectName(QStringLiteral("NLang_ukr"));
                NLang_ukr->setProperty("caption_ru", QStringLiteral("Украинский"));
                NLang_ukr->setProperty("caption_uk", QStringLiteral("Українська"));
                // No QActionGroup joins the two entries, so Qt does not clear one tick when the
                // other is set.
                NLang_rus->setCheckable(true);
                NLang_ukr->setCheckable(true);
            } else if (name == QStringLiteral("*N_CurFilial")) {
                // Gets its title here but no entries. It is not in menus_, so applyActionTexts
                // renames it through the member.
                N_CurFilial = menu->addMenu(QStringLiteral("Текущий филиал"));
                N_CurFilial->setObjectName(QStringLiteral("N_CurFilial"));
                N_CurFilial->setProperty("caption_ru", QStringLiteral("Текущий филиал"));
                N_CurFilial->setProperty("caption_uk", QStringLiteral("Поточна філія"));
            } else {
                // With an unknown name this passes null, which Qt answers with a warning and no
                // entry, so a misspelt name in the table shows as a gap in the menu.
                menu->addAction(action(name));
            }
        }
    }
    // Positions in the table above, counted from 0: mApp, mContracts, mBooks, N_Reports is 3,
    // mService, mFR is 5. This relies on menus_ being empty when createMenus starts, so the
    // function cannot run twice.
    N_Reports = menus_[3];
    mFR = menus_[5];

    // A bar of glyph buttons whose hints are the actions' captions: the captions side by side would not
    // fit the window's width.
    SpeedBar1 = addToolBar(QStringLiteral("SpeedBar1"));
    // QMainWindow identifies tool bars by object name when it saves and restores its layout.
    SpeedBar1->setObjectName(QStringLiteral("SpeedBar1"));
    SpeedBar1->setMovable(false);
    SpeedBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The empty glyph beside "-" is a placeholder that is not read, because the loop below leaves
    // the separator rows early.
    const std::pair<const char*, QStyle::StandardPixmap> buttons[] = {
        {"CreateContractAct", QStyle::SP_FileIcon},
        {"EditContractAct", QStyle::SP_FileDialogContentsView},
        {"DeleteContractAct", QStyle::SP_TrashIcon},
        {"-", {}},
        {"AddOpAct", QStyle::SP_FileDialogNewFolder},
        {"EditOpAct", QStyle::SP_FileDialogDetailedView},
        {"DeleteOpAct", QStyle::SP_DialogDiscardButton},
        {"-", {}},
        {"AddToSaleAct", QStyle::SP_ArrowUp},
        {"AddSaleAct", QStyle::SP_DialogApplyButton},
        {"-", {}},
        {"ReconnectAct", QStyle::SP_BrowserReload},
        {"ExitAct", QStyle::SP_DialogCloseButton},
    };
    for (const auto& [item, glyph] : buttons) {
        if (QLatin1String(item) == QLatin1String("-")) {
            SpeedBar1->addSeparator();
            // "-" is not an action name: going on would look it up and get null.
            continue;
        }
        QAction* a = action(QString::fromLatin1(item));
        // The icon belongs to the shared action, so the menu entry of the same action carries it
        // too.
        a->setIcon(style()->standardIcon(glyph));
        SpeedBar1->addAction(a);
    }
}

// Language 2 selects the Ukrainian texts and any other value the Russian ones. Needs createActions
// and createMenus to have run, as the submenu and language entries are reached through members
// that createMenus sets.
void TFMain::applyActionTexts(int language) {
    const char* key = language == 2 ? "caption_uk" : "caption_ru";
    // The bar shows icons alone, so its buttons' tool tips follow this text too, except where a
    // hint was set. Actions with empty captions stay empty.
    for (QAction* a : actionList) a->setText(a->property(key).toString());
    for (QMenu* m : menus_) m->setTitle(m->property(key).toString());
    // qobject_cast gives null for a null pointer, so a submenu that does not exist is skipped.
    for (QObject* o : std::initializer_list<QObject*>{N_Lang, N_CurFilial}) {
        if (auto* m = qobject_cast<QMenu*>(o)) m->setTitle(m->property(key).toString());
    }
    for (QAction* a : {NLang_rus, NLang_ukr}) a->setText(a->property(key).toString());
    const char* hint = language == 2 ? "hint_uk" : "hint_ru";
    // Only actions with a stored hint are touched: giving the others an explicit tool tip would
    // stop Qt from deriving it from the new caption.
    for (QAction* a : actionList)
        if (a->property(hint).isValid()) a->setToolTip(a->property(hint).toString());
    // The texts of the panels follow the same language number, so one call changes the menus and
    // the panels together.
    applyPanelTexts(language);
}

}  // namespace TolvMain
