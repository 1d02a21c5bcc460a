/*
 * Builds the main window, puts its handlers into the program's hooks for as long as it lives, and
 * runs the program's start on its first show. The constructor makes the parts, publishes FMain,
 * installs the hooks and ends in FormCreate(), which wires the login dialog. The first
 * setVisible(true) calls FormShow(), which sets the language, logs the user in and runs the start
 * sequence; a refusal leaves the window hidden and started_ unset. The destructor runs
 * FormDestroy() with the hooks still in place and then takes them out.
 */
#include "f_Main.h"

#include "Book.h"
#include "U_LoggedUser.h"
#include "dm_TsiLang.h"
#include "kv_FileUtils.h"
#include "kv_Translator.h"
#include "kv_fiscalRegister.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Error.h"
#include "platform/grid/GridView.h"
#include "platform/ui/Form.h"
#include "u_TolvGlobal.h"
#include "u_filials.h"

namespace TolvMain {

// Null until the constructor has made the window's parts, and null again at the end of the
// destructor. The language wizard takes it as its owner, so a wizard opened outside that span has
// no owner window.
TFMain* FMain = nullptr;

// Makes the window without showing it: the login and the database check wait for the first show.
// The order matters at the end: parts first, then FMain and the hooks, whose functions call back
// into this object, then FormCreate(), which already uses the page control.
TFMain::TFMain(QWidget* owner) : QMainWindow(owner) {
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(QStringLiteral("Ломбард"));
    resize(1024, 700);
    addTexts();
    addContractActTexts();
    addBookTexts();
    addBackupTexts();
    addKeyTexts();
    createActions();
    createMenus();
    setupDocumentMenu();
    connectContractActions();
    connectBookActions();
    connectBackupActions();
    connectLanguageActions();
    createPanel();
    // Set before the hooks and FormCreate(), so whatever they set going can already reach the
    // window through the pointer.
    FMain = this;
    // The working user's login and role are those the last accepted login check chose.
    VuxSecur::setLoginHook([this] { return VuxSecur::Login{loginDialog.login, acceptedRole_}; });
    // Setting a handler returns the one it replaces. The window keeps that one and puts it back in
    // the destructor, so errors before and after its life go where they went without it.
    previousExceptionHandler_ =
        ui::setExceptionHandler([this](const std::exception& e) { ApplicationEvents1Exception(e); });
    // A window's own beginning is no place for the engine's words of a gone connection or the server's
    // refusal: the handler above words them whole.
    previousWordedWhole_ = ui::setWordedWhole([this](const std::exception& e) { return wordedWhole(e); });
    // Kept and put back like the exception handler, though this one is a plain function that needs
    // nothing of the window.
    previousLaunchFailureHandler_ = os::setLaunchFailureHandler(FileUtils::reportLaunchFailure);
    // The directory windows tell what the server refuses in the program's words too.
    ufb::TBookForm::setRefusalWords([this](const std::exception& e) { return refusalText(e); });
    // Last, because it needs the finished page control, and an error handled from here on already
    // finds the window's own handlers in place.
    FormCreate();
}

// Takes the window out of everything the constructor hooked it into. The functions given there
// hold this object's address, so one left behind would be called on a destroyed window.
TFMain::~TFMain() {
    // What the window frees as it goes reaches its own handler, which knows it is ending.
    ending_ = true;
    // Runs before the handlers are put back, while the window's members are still whole: an error
    // reported from here still reaches the window's handler, with ending_ set.
    FormDestroy();
    // From here on errors go to the handler that was in force before this window. The kept
    // functions are moved out, not copied, as they are needed just this once.
    ui::setExceptionHandler(std::move(previousExceptionHandler_));
    ui::setWordedWhole(std::move(previousWordedWhole_));
    // Emptied and not put back: the constructor kept no earlier words for the directory windows.
    ufb::TBookForm::setRefusalWords({});
    os::setLaunchFailureHandler(std::move(previousLaunchFailureHandler_));
    gridTextHandler.reset();
    // The hook reads loginDialog and acceptedRole_ of this window, so it has to go before they do.
    VuxSecur::setLoginHook({});
    VuxSecur::reset();
    // Cleared at the very end, so code called from FormDestroy() still finds the window. The
    // comparison spares the pointer when another window has taken it since.
    if (FMain == this) FMain = nullptr;
}

namespace {

// The main window's messages; "\\n" marks a line break.
const kvtr::Text kTexts[] = {
    {"IDS_8", u"Невозможно получить доступ к файлу базы данных ",
     u"Неможливо отримати доступ до файлу бази даних "},
    {"IDS_9", u"\\nПроверьте правильность пути к базе\\n\\n",
     u"\\nПеревірте правильність шляху до бази\\n\\n"},
    {"IDS_10", u"Если это клиентский компьютер, то укажите путь к файлу базы данных на сервере\\n",
     u"Якщо це клієнтський комп'ютер, то вкажіть шлях до файлу бази даних на сервері\\n"},
    {"IDS_11", u"в формате: ИМЯ_СЕРВЕРА:Путь_к_файлу_базы_данных_на_сервере\\n",
     u"у форматі: ІМ'Я_СЕРВЕРУ:Шлях_до_файлу_бази_даних_на_сервері\\n"},
    {"IDS_12", u"Пример: SERVER_COMP:C:\\Program Files\\Tolvanix\\DB\\zarvel2.gdb\\n\\n",
     u"Приклад: SERVER_COMP:C:\\Program Files\\Tolvanix\\DB\\zarvel2.gdb\\n\\n"},
    {"IDS_13", u"Если это серверный компьютер, то проверьте, запущена ли служба Firebird \\n",
     u"Якщо це серверний комп'ютер, то перевірте, чи запущена служба Firebird \\n"},
    {"IDS_14", u"(Панель управления -> Администрирование -> Службы -> Firebird Server)\\n\\n",
     u"(Панель керування -> Адмінування -> Служби -> Firebird Server)\\n\\n"},
    {"IDS_15", u"Ошибка: ", u"Помилка: "},
    {"IDS_16", u"Имя пользователя или пароль указаны неверно", u"Им'я користувача чи пароль вказані невірно"},
    {"IDS_49", u"Ломбард - ", u"Ломбард - "},
    {"IDS_50", u" - ФР подключен ", u" - ФР підключено"},
    {"IDS_61", u"Программа работает с фискальным регистратором.",
     u"Програма працює з фіскальним реєстратором."},
    {"IDS_62", u"Подключите фискальный регистратор!!!\\n\\n", u"Підключіть фіскальний реєстратор!!!\\n\\n"},
    {"IDS_6",
     u"Фискальный регистратор будет отключен.\\n\\nЧтобы подключить его заново, "
     "воспользуйтесь настройками программы\\n(\"Приложение\" -> \"Настройки\" -> "
     "\"Кассовый учёт, ФР\").",
     u"Фіскальний реєстратор буде відключено.\\n\\nЩоб підключити його знову, "
     "скористайтеся налаштуваннями програми\\n(\"Програма\" -> \"Налаштування\" -> "
     "\"Касовий облік, ФР\")."},
    {"IDS_67", u"Русский", u"Російська"},
    {"IDS_68", u"Украинский", u"Українська"},
    // Under the list while it shows only the contract an action changed.
    {"shownContract", u"Показан договор № %1; «Искать» возвращает список",
     u"Показано договір № %1; «Шукати» повертає список"},
    // A database its owner has shut (an upgrade running, stopped or failed through a server).
    {"IDS_120",
     u"База данных %1 закрыта её владельцем для обслуживания (например, обновления) и сейчас недоступна. "
     u"Войдите, когда владелец базы откроет её снова.",
     u"Базу даних %1 закрито її власником для обслуговування (наприклад, оновлення), і зараз вона "
     u"недоступна. "
     u"Увійдіть, коли власник бази відкриє її знову."},
    // The program's connection ended under it: by the owner's shutdown or his end of it, the server's stop
    // or the network.
    // %2: what the action it ended did not do.
    {"IDS_129",
     u"Соединение с базой данных %1 прервано: её владелец закрыл её (например, для обновления) или "
     u"прервал соединение, сервер остановлен или пропала связь с ним. %2 Когда база данных снова будет "
     u"доступна, обновите данные (F5).",
     u"З'єднання з базою даних %1 перервано: її власник закрив її (наприклад, для оновлення) або "
     u"перервав з'єднання, сервер зупинено або зник зв'язок із ним. %2 Коли база даних знову буде "
     u"доступна, оновіть дані (F5)."},
    // The server of the database could not be reached at all (stopped, or the way to it gone).
    {"IDS_131",
     u"Сервер базы данных %1 недоступен: он остановлен или пропала связь с ним. %2 Когда сервер снова "
     u"будет доступен, обновите данные (F5).",
     u"Сервер бази даних %1 недоступний: його зупинено або зник зв'язок із ним. %2 Коли сервер знову буде "
     u"доступний, оновіть дані (F5)."},
    // What the action the connection's end stopped did not do.
    {"IDS_132", u"Прерванное действие ничего не сохранило.", u"Перервана дія нічого не зберегла."},
    {"IDS_133", u"Резервная копия не создана.", u"Резервну копію не створено."},
    {"IDS_20", u"Агент с таким именем не найден в базе данных",
     u"Агента з таким ім'ям не знайдено в базі даних"},
    // What the database server refuses a cashier, after the common beginning IDS_101.
    {"IDS_101", u"Сервер базы данных не разрешил кассиру это действие: ",
     u"Сервер бази даних не дозволив касиру цю дію: "},
    {"IDS_102", u"договор, его условия и предметы залога удаляет только менеджер.",
     u"договір, його умови та предмети застави видаляє лише менеджер."},
    {"IDS_103", u"сохранённую операцию изменяет или удаляет только менеджер.",
     u"збережену операцію змінює або видаляє лише менеджер."},
    {"IDS_104", u"кассовые ордера и реестры прошедших дней изменяет только менеджер.",
     u"касові ордери та реєстри минулих днів змінює лише менеджер."},
    {"IDS_105", u"права агентов и сведения о предприятии изменяет только менеджер.",
     u"права агентів і відомості про підприємство змінює лише менеджер."},
    {"IDS_106", u"цены на драгоценные металлы изменяет только менеджер.",
     u"ціни на дорогоцінні метали змінює лише менеджер."},
    {"IDS_107", u"у кассира нет на него права.", u"касир не має на неї права."},
    {"IDS_108",
     u"дату, филиал, условия и предметы залога сохранённого договора изменяет только менеджер; "
     u"кассир выдаёт договор сегодняшним днём.",
     u"дату, філію, умови та предмети застави збереженого договору змінює лише менеджер; касир видає "
     u"договір сьогоднішнім днем."},
    {"IDS_109",
     u"состояние договора меняют только выдача, выставление на продажу, снятие с продажи, "
     u"продажа и закрывающий платёж сегодняшним днём.",
     u"стан договору змінюють лише видача, виставлення на продаж, зняття з продажу, продаж і "
     u"закриваючий платіж сьогоднішнім днем."},
    {"IDS_110",
     u"операция записывается только сегодняшним днём, по открытому договору, без частей меньше нуля "
     u"(кроме переплаты, зачтённой при закрытии договора) и погашает не больше основной суммы долга.",
     u"операція записується лише сьогоднішнім днем, за відкритим договором, без частин, менших за нуль "
     u"(крім переплати, зарахованої при закритті договору), і погашає не більше основної суми боргу."},
    {"IDS_111", u"продажу и выставление на продажу записывают только действия программы.",
     u"продаж і виставлення на продаж записують лише дії програми."},
    {"IDS_112", u"настройки расчёта изменяет только менеджер.",
     u"налаштування розрахунку змінює лише менеджер."},
    {"IDS_114", u"кассир устанавливает курс доллара только на сегодняшний день.",
     u"касир встановлює курс долара лише на сьогоднішній день."},
    {"IDS_115",
     u"выгрузка записывается в историю такой, какой она прошла: текущего филиала, сегодняшним днём, "
     u"с периодом не позже сегодняшнего дня, продолжающим предыдущую.",
     u"вивантаження записується в історію таким, яким воно відбулося: поточної філії, сьогоднішнім днем, з "
     u"періодом не пізніше сьогоднішнього дня, що продовжує попередній."},
    {"IDS_116",
     u"после него автоматические кассовые ордера дня разошлись бы с деньгами дня (операциями, выдачами, "
     u"продажами и услугами) больше, чем до него.",
     u"після неї автоматичні касові ордери дня розійшлися б з грошима дня (операціями, видачами, продажами "
     u"та "
     u"послугами) більше, ніж до неї."},
    {"IDS_117", u"новые договор, выставление на продажу и продажу кассир оформляет от своего имени.",
     u"новий договір, виставлення на продаж і продаж касир оформлює від свого імені."},
    {"IDS_118",
     u"ведомости дня, а с ними и метод кассового учёта, создаёт и удаляет только программа: первые "
     u"ведомости пустого дня — по методу из настроек, все — когда в дне не остаётся автоматических ордеров.",
     u"відомості дня, а з ними й метод касового обліку, створює та видаляє лише програма: перші відомості "
     u"порожнього дня — за методом із налаштувань, усі — коли в дні не лишається автоматичних ордерів."},
    {"IDS_119",
     u"услуга начисляется только по виду услуги из справочника, у которого есть событие; вид, по которому "
     u"уже начислены услуги, сохраняет своё событие и не удаляется.",
     u"послуга нараховується лише за видом послуги з довідника, що має подію; вид, за яким уже нараховано "
     u"послуги, зберігає свою подію і не видаляється."},
    {"IDS_121",
     u"сохранённые начисления услуг изменяет или удаляет только менеджер (кассир удаляет лишь услугу снятия "
     u"с продажи сегодняшнего дня вместе с ордерами этого дня); кассир начисляет услугу только сегодняшним "
     u"днём, с новым договором или операцией либо со снятием с продажи.",
     u"збережені нарахування послуг змінює або видаляє лише менеджер (касир видаляє лише послугу зняття з "
     u"продажу сьогоднішнього дня разом з ордерами цього дня); касир нараховує послугу лише сьогоднішнім "
     u"днем, з новим договором чи операцією або зі зняттям з продажу."},
    {"IDS_122",
     u"число не может быть таким в своём поле: оно держит знак, пределы и знаки после запятой своего поля, "
     u"как их держат окна программы.",
     u"число не може бути таким у своєму полі: воно тримає знак, межі та знаки після коми свого поля, як "
     u"їх тримають вікна програми."},
    {"IDS_123", u"Поле: %1.", u"Поле: %1."},
    {"IDS_128", u"Поле: %1, допустимо %2.", u"Поле: %1, припустимо %2."},
    {"IDS_124",
     u"сохранённый кассовый ордер договора или операции изменяет или удаляет только менеджер: его суммы, "
     u"тексты и связи остаются такими, какими их записала операция; кассир меняет в нём лишь номер и счёт.",
     u"збережений касовий ордер договору чи операції змінює або видаляє лише менеджер: його суми, тексти й "
     u"зв'язки лишаються такими, якими їх записала операція; касир змінює в ньому лише номер і рахунок."},
    {"IDS_125", u"сумма кассового ордера больше нуля; приход это или расход, говорит тип ордера.",
     u"сума касового ордера більша за нуль; прибуток це чи видаток, каже тип ордера."},
    {"IDS_126",
     u"счётчик номеров филиала растёт на один номер за документ; нумерация договоров начинается заново лишь "
     u"с "
     u"нового периода по правилу из настроек.",
     u"лічильник номерів філії зростає на один номер за документ; нумерація договорів починається знову лише "
     u"з "
     u"нового періоду за правилом із налаштувань."},
    {"IDS_127", u"у отсрочки есть день заявления и день окончания, не раньше него.",
     u"відстрочка має день заяви і день закінчення, не раніше нього."},
    {"IDS_130", u"закрытие договора или продажу с зачётом переплаты проводит менеджер.",
     u"закриття договору або продаж із зарахуванням переплати проводить менеджер."},
    // A new row's key taken already: not a matter of rights.
    {"IDS_113", u"Ключ записи уже занят, ничего не сохранено. Сообщите менеджеру.",
     u"Ключ запису вже зайнятий, нічого не збережено. Повідомте менеджера."},
};

}  // namespace

// Registers the table above in both languages at once. A message is looked up by its id, so an id
// must stay as it is when the wording changes, and the places marked %1 and %2 must stand in the
// Russian and the Ukrainian text alike.
void TFMain::addTexts() {
    texts_.addMessages(kTexts);
}

// Prepares the login without starting it. The two functions given to the dialog are only stored
// here and run later, when the dialog checks a user and when it has let one in; they serve the
// login at the start and the lock alike.
void TFMain::FormCreate() {
    TolvGlobal::setFormats();
    loginDialog.onCheckUser = [this](const QString& login, const QString& password) {
        return checkUser(login, password);
    };
    // The rights are read from a database only once the check accepted it. The lock's password opens the
    // window again on the connection it kept: nothing new to check.
    loginDialog.onAfterLogin = [this](QObject*) {
        // The lock is asked about first, so unlocking does not call databaseAccepted() at all.
        // When a fresh login meets a database that is not accepted, applyRights() is not run.
        if (loginDialog.lockMode || databaseAccepted()) applyRights();
    };
    updateCaption();
    // Starts on the first page, whichever one building the panel left in front.
    pc_ContrInfo->setCurrentIndex(0);
    setDatabasePath(QStringLiteral("PATH"));
}

// The start proper, called from the first setVisible(true). Returns false when the login or the
// database check ends the start; the caller then must not show the window. The language comes
// first, so that the login already speaks it.
bool TFMain::FormShow() {
    // The wizard stores this number as list entry plus one: 1 Russian, 2 Ukrainian. Without a
    // stored choice the program starts in Russian.
    const int language =
        utl::SettingsFile::readInt(QStringLiteral("LANG_MASTER"), QStringLiteral("interfeyce_lang"), 1);
    if (DMTsiLang) {
        // Passed on as read: 2 makes the windows Ukrainian, while 1, or a stray 0 or 7, makes them
        // Russian, since the dispatcher takes anything but 2 as Russian. In the program's normal
        // run this is the branch taken, as the entry routine makes the language module before the
        // window and destroys it after.
        DMTsiLang->siLangDisp.setActiveLanguage(language);
    } else {
        ui::Translations::setLanguage(language);
    }
    TolvGlobal::applyInterfaceLanguage(language);
    // Belongs between the language and the login: after the number is applied, before loginOrEnd()
    // puts the first question to the user.
    registerLoginTexts();

    // The login checks the database version too.
    if (!loginOrEnd()) return false;
    // Reached only by an accepted login, so the start sequence may count on a connected database
    // and a known user.
    startSequence();
    return true;
}

// Qt's show() and hide() both come through here, which lets the first show be held back until the
// start has succeeded. The entry routine calls show() before its message loop, so the whole login
// runs inside that call.
void TFMain::setVisible(bool visible) {
    // Hiding a window not yet shown takes the plain way below and does not use up the first show.
    if (visible && !firstShowDone_) {
        // The start sequence runs before the window appears, so a refused start never shows it.
        firstShowDone_ = true;
        // The flag is already set, so a show() called from within the login or the start sequence
        // does not begin the start a second time. On a refusal the base class is not called, and
        // Qt leaves the window hidden.
        if (!FormShow()) return;
        // Stays unset after a refused start. The entry routine asks started() right after show()
        // and enters the message loop only when the start went through; otherwise the program goes
        // straight on to its end.
        started_ = true;
        QMainWindow::setVisible(visible);
        // Once per start, with the window on screen.
        QAction* check = action(QStringLiteral("a_CheckBackup"));
        // The backup check is triggered as if chosen from the menu, and only if running a backup
        // is offered and the check is enabled. Both are looked at after FormShow(), so they count
        // as the login and the start sequence left them.
        if (action(QStringLiteral("a_RunBackup"))->isVisible() && check->isEnabled()) check->trigger();
        return;
    }
    // Each later show or hide, and a hide before the first show, is plain Qt behaviour with no
    // login and no backup check.
    QMainWindow::setVisible(visible);
}

}  // namespace TolvMain
