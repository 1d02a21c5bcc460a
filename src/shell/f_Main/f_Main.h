#pragma once
// The main window of the program. Its first show runs the start sequence before the window appears:
// the interface language, the login under the server role of a manager or an agent, and the database
// version check; a cancelled login or a failed check ends the program before it shows. Every later way
// to a database (change of user, the second database, each reconnect) runs the same check before
// anything reads the database, and a refusal there ends the program too.
//
// The window's code is spread over files by what it does: f_Main.cpp its texts and creation,
// f_MainLogin.cpp the login and the database path, f_MainActions.cpp the actions, menus and tool bar,
// f_MainPanel.cpp the search panel and grids, f_MainLife.cpp the start sequence, the global lists and
// the close, f_MainRights.cpp the rights, reconnect and change of user, f_MainFiscal.cpp the fiscal
// register and the exception handler, f_MainDocuments.cpp the document events, f_MainDocumentMenu.cpp
// the document entries of the menu "Отчеты", f_MainBooks.cpp the directory books, the contract export,
// the services report, help and the about box.

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <set>

#include "U_AutomateHelper.h"
#include "kvF_Login.h"
#include "kv_ReportSystem.h"
#include "platform/core/DateTime.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/Shell.h"
#include "platform/ui/Translations.h"
#include "u_ContractDialogs.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolBar;

namespace fb {
class Error;
}
namespace grid {
class DataSource;
struct Column;
struct CellStyle;
}  // namespace grid
namespace data {
class Dataset;
}
namespace ui {
class DateEdit;
class DbGrid;
class LookupCombo;
}  // namespace ui
namespace KassRegister {
class FiscalRegister;
class FRNoSignal;
}  // namespace KassRegister
namespace TolvLogic {
class TVersionConfig;
class TClients;
class TAgents;
class TPlaces;
class TDepositTypes;
class TPasportData;
class DirWarrantes;
class GoldTarifs;
class FilialsDir;
class TPenaltyContracts;
}  // namespace TolvLogic

namespace TolvMain {

class TFMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFMain(QWidget* owner = nullptr);
    ~TFMain() override;

    // The window's own texts (IDS_...) in the active language.
    QString message(const QString& key) const { return texts_.message(key); }
    const ui::Translations& translations() const { return texts_; }

    // The login dialog's check: connects with the login and password, refuses SYSDBA and logins the
    // program does not know, and chooses the server role. Shows the hourglass throughout.
    bool checkUser(const QString& login, const QString& password);
    // Takes the database path from the key of section "DB" of "db.ini"; an empty value leaves the
    // connection's database name as it is. A path without ":" is a file relative to the program.
    void setDatabasePath(const QString& key);

    // The role the walk over the user's role memberships chooses: MASTERROLE at the first name that,
    // trimmed of blanks, is exactly "MASTERROLE"; AGENTROLE otherwise.
    static QString chooseRole(const QStringList& roleNames);
    // The box shown when the database cannot be reached: IDS_8, the database name, IDS_9, the advice
    // IDS_10 to IDS_14 for an unavailable database only, IDS_15 and the server's text.
    QString connectErrorText(long gdsCode, const QString& databaseName, const QString& serverText) const;
    // The words for a database its owner has shut to everyone else (an upgrade through a server).
    QString shutText(const QString& databaseName) const;
    // What an action that a connection gone stopped did not do: save (nothing of it was stored), or back
    // the database up; or its commit met the end, and it may have saved (the connection keeps that doubt).
    enum class Undone { Saved, Backup, InDoubt };
    // The words for the program's connection ended under it (the owner's shutdown or his end of it, the
    // server's stop, the network), or for a server that could not be reached: what the action it stopped
    // did not do, every save the connection's end left in doubt (may be stored: the program finds out
    // after the reconnect, or the user looks where it says), and what to do.
    QString connectionEndedText(const QString& databaseName, Undone undone = Undone::Saved,
                                bool unreachable = false) const;
    // The one place a connection gone under an action is put into words: the box above in the interface
    // language, the engine's own account in the log only; once the program is ending, the log alone. An
    // action that was running when the end was told (the one whose window told it: what follows its Cancel
    // or close) tells it no more. False when the failure is no connection gone.
    bool tellConnectionGone(const std::exception& e, Undone undone);
    // After the reconnect: each save the connection's end left in doubt that can be looked for is looked
    // for, and the user told whether it is stored.
    void tellCommitsInDoubt();
    // What a reconnect that failed says: a database shut, a server that cannot be reached, a connection
    // ended, in the interface language; any other failure in its own words.
    QString reconnectFailureText(const std::exception& e) const;

    // The settings dialog's database page, shown after a connection error so the user can correct the
    // path; the settings dialog installs it. An empty hook shows nothing.
    using DbPathSettingsHook = std::function<void()>;
    static void setDbPathSettingsHook(DbPathSettingsHook hook);

    // The role the last accepted login chose (empty before one).
    const QString& loginRole() const { return acceptedRole_; }
    // Whether the start sequence of the first show ran to its end.
    bool started() const { return started_; }

    // Rights after every login: Tag 1 actions for managers only, PERMISSION keys opening single actions
    // for agents, then the caption, currency naming, detail layouts, backup and grid text handler.
    void applyRights();
    // Frees the lists, reopens the connection with the last login's parameters, checks the database,
    // makes the lists again. When the connection cannot be reopened the error is shown and the login
    // window runs as for a change of user; its Cancel ends the program, as a refused database does.
    void ReconnectActExecute();
    // The reconnect: the connection and every list made anew, the contract list with the search
    // panel's filter on the contract when it is still listed. False when the program is to end.
    bool reconnectAt(int contractId);
    // The hidden switch to the second database ("PATH2"), then the reconnect.
    void Relogin2ActExecute();
    // Change of user: the login window against "PATH", then the reconnect. Cancel ends the program.
    void ReloginActExecute();
    // The login window in lock mode: only the last password opens.
    void LockAppActExecute();
    // The settings dialog; the caption follows the register, and a changed dollar-rate option
    // recalculates the debt shown.
    void ShowSettingsActExecute();
    // The branch directory, modally; then the branch list, its menu and the filter read what it left.
    void a_DirFilialExecute();

    void createGlobalLists();
    void freeGlobalLists();
    void restoreDetailGridLayouts();
    QString contractGridSuffix() const;
    void updateCaption();
    core::DateTime workDate() const;
    bool isDebtorsFilter() const;
    bool isInActFilter() const;
    // Whether the database is a file on this computer, which the backup can copy.
    bool isBackupAvailable() const;
    // The backup folder of [Backup] BackupDir, asked for when it is missing; false when none is set.
    bool ensureBackupDir();
    // The folder chooser over the backup folder in use; the folder chosen becomes the backup folder.
    bool chooseBackupDir();
    // The backup: the connection closed, the archive made through the progress window, the connection
    // opened again (unless the computer is going off). A failure leaves the connection closed.
    void a_RunBackupExecute();
    // The daily check: a backup is offered when none was made today or yesterday.
    void a_CheckBackupExecute();
    // The action of the action list by its name (null when there is none).
    QAction* action(const QString& name) const;
    // Captions of actions and menus in the interface language (1 Russian, 2 Ukrainian).
    void applyActionTexts(int language);

    // Creates and registers the program's document events, their names in the active language; with
    // reportChanges the events are dropped first and the template changes are reported.
    void createDocumentEvents(bool reportChanges);
    // Opens the fiscal register, registers the cashier and shows the menu "Регистратор" (false when
    // the register refused the registration). A register that does not answer raises FRNoSignal.
    bool startFiscalRegister();
    // The application's exception handler: the register's no-signal failure has its own handling,
    // every other exception the standard display.
    void ApplicationEvents1Exception(const std::exception& e);
    // The program's words for a statement the database server refused a cashier; empty for any other
    // failure.
    QString refusalText(const std::exception& e) const;
    // Whether the handler words the failure whole in the program's words: a connection gone, a refusal of the
    // server (ui::showFailure hands such a failure to it).
    bool wordedWhole(const std::exception& e) const;
    // An engine's failure that the connection's end under the program made, in its words or in others,
    // or that met the database shut by its owner.
    bool connectionGone(const std::exception& e) const;
    // The register closed and the user told; a manager goes on without it, anybody else ends the program.
    void onRegisterNoSignal(KassRegister::FiscalRegister* reg, const KassRegister::FRNoSignal& e);

    // The document system's template languages ("no", "ru", "ua", named in the interface language)
    // and the current one, by the country of the settings file.
    void setDocumentLanguages();
    // The items of "Язык": the switch to their language, then their check marks.
    void NLang_rusClick();
    void NLang_ukrClick();
    // The switch of the interface language while the program runs (1 Russian, 2 Ukrainian): the
    // windows, the stored setting, the document languages, the translator, a reconnect and the
    // contract's services.
    void setInterfaceLanguage(int language);
    // "Мастер настройки версии": the wizard; after OK the chosen language's switch and the document
    // events made again.
    void a_LangMasterExecute();
    // "Настройка документов": the document settings dialog, then the document entries rebuilt, as
    // templates may have been switched on or off.
    void A_ReportSettingsExecute();
    // Rebuilds the document entries of the menu "Отчеты" for the selected contract: removes the old
    // ones, then puts the order entries, the operation entry and the contract entries at its top.
    void rebuildDocumentMenu();
    // The callbacks of the entries' templates (f_MainDocumentMenu.cpp). Each reads the selected
    // contract and operation anew and fills the clicked template's event; an event of another kind
    // raises IDS_74 and IDS_75 with the template's name. An order callback looks its order up as the
    // menu did and raises when it has gone.
    void fillContractEventParams(ReportSys::ReportTemplate* tmpl);
    void fillCreditExpenseOrderParams(ReportSys::ReportTemplate* tmpl);
    void fillSaleReceiptOrderParams(ReportSys::ReportTemplate* tmpl);
    void fillContractServiceOrderParams(ReportSys::ReportTemplate* tmpl);
    void fillOperationServiceOrderParams(ReportSys::ReportTemplate* tmpl);
    void fillOperationOrderParams(ReportSys::ReportTemplate* tmpl);

    // Members that later units fill; empty here. Each reports its call to the step recorder.
    void runLangWizard();
    void registerTextKeys();
    // The login window's captions in the active language.
    void registerLoginTexts();
    void createAddServices();
    void recalcDebt();
    void openContractList();
    // openContractList, then the row of the contract when the list holds it.
    void openContractListAt(int contractId);
    void updateContractActions(int contractId);
    void updateOperationActions(int opId);
    // Receives the names of the members above as they run, and the arguments of every fill of a
    // document event from the menu "Отчеты" (tests watch the start sequence and the fills with it).
    using StepRecorder = std::function<void(const QString& step)>;
    static void setStepRecorder(StepRecorder recorder);

    // ---- Actions on contracts and operations (f_MainContractActs.cpp) ----
    // Each reads the selected contract (and operation), checks what the window itself refuses, opens
    // the desk's window or calls the contract service, then reloads the list.
    void CreateContractActExecute();
    void EditContractActExecute();
    void DeleteContractActExecute();
    void AddOpActExecute();
    void EditOpActExecute();
    void DeleteOpActExecute();
    void AddToSaleActExecute();
    void DeleteToSaleActExecute();
    void AddSaleActExecute();
    void SendToArchiveExecute();
    void GetFormArchiveExecute();
    void ZayavlActExecute();
    void ZayavlDelActExecute();
    void a_ReopenContractManualExecute();
    void a_CloseContractManualExecute();
    // The debt frame in InfoFramePlace and the services of the selected contract, through the parts
    // the program installs (nothing happens without them).
    void createContractInfoFrame();
    QWidget* contractInfoFrame() const { return infoFrame_.widget; }
    // The debt frame's sums and the selected contract's services (the contract list calls them).
    void clearSums();
    void loadAddServices(int contractId);
    // The services list with its popup menu, as the desk made it (null before createAddServices).
    QObject* addServicesList() const { return addServices_.get(); }
    // ---- end of the actions on contracts and operations ----

    utl::KVLoginDialog loginDialog;
    // The text answering of the contract grid.
    std::unique_ptr<GridMessageHandler> gridTextHandler;

    void setVisible(bool visible) override;

    // Components.
    QList<QAction*> actionList;
    QMenu* mFR = nullptr;
    QMenu* N_Reports = nullptr;
    QMenu* N_Lang = nullptr;
    QAction* NLang_rus = nullptr;
    QAction* NLang_ukr = nullptr;
    QMenu* N_CurFilial = nullptr;
    QToolBar* SpeedBar1 = nullptr;
    ui::DbGrid* gr_Contracts = nullptr;
    ui::DbGrid* gr_Ops = nullptr;
    ui::DbGrid* greh_AddServices = nullptr;
    ui::DbGrid* gr_Sales = nullptr;
    std::unique_ptr<grid::DataSource> ContractsDS;
    std::unique_ptr<grid::DataSource> OpsDS;
    std::unique_ptr<grid::DataSource> ds_AddServices;
    std::unique_ptr<grid::DataSource> SalesDS;
    QTabWidget* pc_ContrInfo = nullptr;
    QLabel* DogNText = nullptr;
    QLabel* DBText1 = nullptr;
    QLineEdit* NumFilterEdit = nullptr;
    ui::LookupCombo* combo_FilialFilter = nullptr;
    QLineEdit* FIOFilterEdit = nullptr;
    QPushButton* bt_Client = nullptr;
    ui::DateEdit* DateFilterEdit = nullptr;
    QLineEdit* AgentFilterEdit = nullptr;
    QPushButton* bt_Agent = nullptr;
    QComboBox* cb_contrFilter = nullptr;
    QCheckBox* chBx_showArchive = nullptr;
    QPushButton* bt_Search = nullptr;
    QPushButton* bt_DefaultFilter = nullptr;
    QPushButton* bt_SetGrid = nullptr;
    QTimer* timeForCalcPercents = nullptr;
    QWidget* InfoFramePlace = nullptr;
    // The line under the list while it shows only the contract an action changed.
    QLabel* lb_ShownContract = nullptr;

    // Members.
    std::unique_ptr<KassRegister::FiscalRegister> fiscalRegister;
    // The branch directory behind the branch filter combo, made with the global lists.
    std::unique_ptr<TolvLogic::FilialsDir> branchDir;
    std::unique_ptr<grid::DataSource> ds_FilialFilter;
    // Reopens the branch directory, rebuilds "Текущий филиал" and selects the key (-1 keeps the one
    // selected); the contract list is not reopened here.
    void refreshBranchFilter(int filialId);
    int clientFilterId = -1;
    int agentFilterId = -1;
    // The number of the one contract the list shows after an action; empty while the panel's
    // conditions decide the list.
    QString shownContractNum_;
    bool listNarrowed_ = false;
    // Shows or hides the line under the list, in the interface language.
    void showNarrowing();

    // ---- Directory books, the contract export, the services report, help and about (f_MainBooks.cpp) ----
    // The directory books over the generic directory form, none with a mode switch.
    void ClientsBookActExecute();
    void AgentsBookActExecute();
    void PlaceBookActExecute();
    void A_SubectsBookExecute();
    void A_PassportDataExecute();
    void a_DragMeTypeExecute();
    void A_GoldTariffExecute();
    void A_WarrantesTypesExecute();
    void a_AddServicesExecute();
    // The contract grid into a copy of "reports/contractList.xlsx" in the documents folder.
    void a_Export2ExcelContractsExecute();
    // The additional services charged within a period chosen in the period dialog, by branch, into
    // "_AddServicesList.xlsx" in the documents folder.
    void a_AddServiceRepExecute();
    // The regulatory reports, the company details (row 1) and the accountant's unload, through the
    // entries their windows install.
    void ShowFinReportsExecute();
    void ShowFinCompanyInfoExecute();
    void a_DataDumpExecute();
    // The branch export dialog, through the entry its window installs.
    void a_ExportPenaltyExecute();
    // The export and import histories, through the entries their windows install.
    void a_ExportHistoryExecute();
    void a_ImportHistoryExecute();
    void a_ImportPenaltyExecute();
    // The act list window through its entry; the contract list then comes back to the same contract.
    void a_ActsExecute();
    // The parcel list window through its entry; the contract list then comes back to the same contract.
    void a_ParcelsExecute();
    // The help file in the desktop's viewer; nothing without a help file.
    void helpActExecute();
    void aboutActExecute();
    // ---- end of the books ----

    // ---- The contract list (f_MainContracts.cpp) ----
    // The reload after an action changed data: with a contract id the contract list shows just that
    // contract; with -1 the list bound to the grid is reopened with its conditions.
    void reloadAtContract(int contractId);
    // The reload after a window that may have changed contracts, leaving the list as it was shown: a list
    // the search panel made is made again on the contract that was current; one narrowed to a contract
    // stays so.
    void reloadAsShown(int contractId);
    // Sets the action's enabled state; a manager's action (Tag 1) stays off for anybody else.
    void enableAction(QAction* action, bool value);
    // The search panel back to its defaults; the list is not reloaded.
    void resetFilterPanel();

private:
    void setupContractList();
    TolvLogic::TPenaltyContracts* shownContractList() const;
    int currentContractId() const;
    void applyContractFilter(TolvLogic::TPenaltyContracts* list);
    void selectContractList();
    void bindContractList(TolvLogic::TPenaltyContracts* list);
    // Follows the data sets of ContractsDS and OpsDS, whichever they are now.
    void watchDataSets();
    void openDetails();
    void ContractsDSDataChange();
    void timeForCalcPercentsTimer();
    void OpsDSDataChange();
    void applyContractActions(int contractId);
    void applyOperationActions(int opId);
    // Runs the action only when it is enabled and visible, as its menu item would.
    void triggerAction(const QString& name);
    void gr_ContractsGetCellParams(int row, const grid::Column& column, grid::CellStyle& style);
    void bt_ClientClick();
    void bt_AgentClick();
    QPointer<data::Dataset> watchedContracts_;
    QPointer<data::Dataset> watchedOps_;
    QMetaObject::Connection contractsLinks_[3];
    QMetaObject::Connection opsLinks_[3];
    int shownOpId_ = 0;
    int shownOpState_ = 255;
    // ---- end of the contract list ----

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createPanel();
    void FormClose();
    void FormDestroy();
    // Closes the connection, takes the path from the key of "DB", runs the login window; false when
    // it was cancelled or the database refused (the program then ends).
    bool reloginOrEnd(const QString& pathKey);
    // The login window, whose acceptance checks the database before the rights are read from it; false
    // when it was cancelled or the database refused, and the program then ends.
    bool loginOrEnd();
    // The one check of every database the window comes to: the program's version against the
    // database's and an upgrade run left unfinished (Common::VersionManager). A refused database is
    // closed again after the reason was shown; false then.
    bool databaseAccepted();
    // Whether a database is open to work on: a refusal or a cancelled login closed it, and the program
    // is ending.
    bool hasDatabase() const;
    // What the window holds of the last database goes, and the program ends.
    void endWithoutDatabase();
    void step(const QString& name);
    // Fills "Текущий филиал" from the branch directory (the entries its menu click answers too).
    void fillBranchMenu(bool afterClick = false, int clickedId = 0);
    // FormShow 4 to 16: what follows an accepted login and a matching database version.
    void startSequence();

    QList<QMenu*> menus_;
    bool listsMade_ = false;
    bool closed_ = false;
    void addTexts();
    // The panel's labels, the pages' captions and the filter items in the interface language.
    void applyPanelTexts(int language);
    // Connects the menu "Регистратор" to the register object, once it exists.
    void bindFiscalMenu();
    // Runs a step whose failure must not stop the rest: its exception goes to the exception handler.
    static void guarded(const std::function<void()>& step);
    void FormCreate();
    // False when the program is to end.
    bool FormShow();

    ui::Translations texts_;
    std::function<void(const std::exception&)> previousExceptionHandler_;
    ui::WordedWhole previousWordedWhole_;
    os::LaunchFailureHandler previousLaunchFailureHandler_;
    QList<QLabel*> panelLabels_;
    QString acceptedRole_;
    // The end of the program's connection is told once for the failures that follow it on their own (a
    // transaction's commit as it is let go); every action of the user that meets it is told anew. Reset
    // as the program's database opens again.
    bool connectionEndTold_ = false;
    // The actions running when the end was told (0: none), and how many of the connection's commits in
    // doubt the words have named so far.
    std::set<unsigned long long> toldInActions_;
    size_t doubtsTold_ = 0;
    // The program's database opened again: its end is news again.
    void connectionMade();
    // The window is closing or going (the user's close, a request from outside to end): a connection gone
    // meanwhile is no news to anybody, and nobody may be there to answer a box.
    bool ending_ = false;
    bool firstShowDone_ = false;
    bool started_ = false;
    // ---- The document entries of "Отчеты": private part ----
    void setupDocumentMenu();
    void N_ReportsClick();
    void removeDocumentEntries(const QStringList& names);
    void insertDocumentSeparator(const QString& name);
    void addOrderEntries(int contractId, int opId);
    void addOperationEntry(int opId);
    void addContractEntries(int contractId);
    void fillOrderParams(ReportSys::ReportTemplate* tmpl, std::initializer_list<int> entries);
    // Frees the order events with the entries that point at their templates.
    void freeOrderEvents();
    // One event of each order entry, made when its order is first found.
    std::array<std::unique_ptr<ReportSys::ReportEvnt>, 8> orderEvents_;
    // ---- end ----
    // ---- The books' private part ----
    void connectBookActions();
    void addBookTexts();
    // ---- The backup's private part ----
    void connectBackupActions();
    void addBackupTexts();
    // ---- The interface language: private part ----
    void connectLanguageActions();
    void addKeyTexts();
    // ---- Actions on contracts and operations: private part ----
    void connectContractActions();
    void addContractActTexts();
    void deleteSelectedContracts();
    // CONTRACT_ID of the selected row; -1 without one.
    int selectedContractId() const;
    int selectedField(const QString& name) const;
    void reopenOperations(bool toLast);
    ContractInfoFrame infoFrame_;
    // The selected contract's services under the list, with their popup menu (made by the desk).
    std::unique_ptr<QObject> addServices_;
    // ---- end ----
};

// The program's main window while it lives (null otherwise).
extern TFMain* FMain;

// The global lists, made by TFMain::createGlobalLists and freed by TFMain::freeGlobalLists; null
// before the first and after the last. One owner holds them all (f_MainLife.cpp). The gold tariffs
// are the program-wide holder of the contract layer (getGlobalGoldTarifs).
TolvLogic::TVersionConfig* globalVersionConfig();
TolvLogic::TClients* globalClients();
TolvLogic::TAgents* globalAgents();
TolvLogic::TPlaces* globalPlaces();
TolvLogic::TDepositTypes* globalDepositTypes();
TolvLogic::TPasportData* globalPasportData();
TolvLogic::DirWarrantes* globalDirWarrantes();

}  // namespace TolvMain
