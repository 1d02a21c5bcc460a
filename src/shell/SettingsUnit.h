#pragma once
// The dialog "Настройки": the database path and backup folder of "db.ini", the database-stored
// defaults of new contracts and operations, interest and sale income, the cash-order method and the
// fiscal register, agents' permissions and numbering templates. In its database-page mode (after a
// failed connection) only the first page is open and only its three file keys are written.

#include <QGroupBox>
#include <QStringList>

#include "platform/ui/Form.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace ui {
class CurrencyEdit;
class NumberEdit;
}  // namespace ui

namespace TolvMain {

// A titled group of radio buttons answering one item index. clicked reports only the user's choice,
// so a value set by the program runs no handler.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(QWidget* parent = nullptr);
    QRadioButton* addItem();
    int itemIndex() const;
    void setItemIndex(int index);
    QRadioButton* item(int index) const;
    int count() const;

signals:
    void clicked(int index);

private:
    QButtonGroup* buttons_;
};

class TSettingsForm : public ui::Form {
    Q_OBJECT
public:
    explicit TSettingsForm(QWidget* owner = nullptr);

    // Creates, prepares and shows the dialog, applies its outcome and frees it: 1 OK, 2 Cancel.
    static int scShowSettings(bool dbPathOnly);
    static int scShowAllSettings();
    static int scShowDbPathSettings();

    void initMode(bool dbPathOnly);
    void loadFileSettings();
    void loadDbSettings();
    void saveFileSettings();
    void saveDbSettings();
    bool dbPathOnly() const { return dbPathOnly_; }

    // The port names comcb_FR offers for the stored one: mapped ports, the default devices of
    // COMn, other devices, and the stored name itself, each once.
    static QStringList portEntries(const QString& stored, const QStringList& devices);

    // Handlers.
    void btn_TariffScaleClick();
    void rb_NotUsingPercCalcClick();
    void rb_DaysPercCalcClick();
    void rb_SumPercCalcClick();
    void chbx_CalcExchangeClick();
    void rg_WarrCalcMethodClick();
    void cb_enableFRClick();
    void btn_FRSettingsClick();
    void btn_FRNalogsClick();
    void btn_FRDefSettingsClick();
    void bt_PointClick(QPushButton* button);
    void btn_actPointClick(QPushButton* button);
    void btn_autoParcelClick(QPushButton* button);
    void ce_ExceedDaysChange(QObject* sender);
    void sb_BackupDirClick();

    // Components.
    QTabWidget* PageControl;
    QWidget* tsDB;
    QWidget* tsDefaults;
    QWidget* tsPercents;
    QWidget* tsWntCalc;
    QWidget* tsPermission;
    QWidget* TabSheet1;
    QWidget* ts_actNum;
    QWidget* ts_parcel;

    QLineEdit* dbnameEdit;
    QGroupBox* grBx_Backup;
    QLineEdit* ed_BackupDir;
    QPushButton* sb_BackupDir;
    QCheckBox* chBx_checkYesterdayBackup;

    QCheckBox* chBx_IncldCurDay;
    QCheckBox* chBx_IncldDayInOnSale;
    QGroupBox* grBx_ContractStorePrms;
    QCheckBox* chBx_StPrmDeposType;
    QCheckBox* chBx_StPrmPlace;
    QCheckBox* chBx_StPrmPenaltyDays;
    QCheckBox* chBx_StPrmDollarPrice;
    QGroupBox* grBx_Valuta;
    QLineEdit* le_valutaName;
    QLineEdit* le_KopName;
    QComboBox* cbx_ValutaGender;
    QComboBox* cbx_ValutaLanguage;
    QGroupBox* grBx_AutoWarrantes;
    QCheckBox* chBx_CreateAutoWarrantAfterRealisation;
    QGroupBox* grBx_OpStorePrms;
    QCheckBox* chBx_OpStPrmOpVid;

    QGroupBox* grBx_AutoPerc;
    QRadioButton* rb_NotUsingPercCalc;
    QRadioButton* rb_DaysPercCalc;
    QRadioButton* rb_SumPercCalc;
    QCheckBox* chBx_InclClientOpenedContracts;
    QPushButton* btn_TariffScale;
    ui::CurrencyEdit* ce_ExceedDays;
    QCheckBox* chBx_IsPrivInExceed;
    QGroupBox* grBx_SubjAutoCreditCalc;
    QCheckBox* chBx_RoundSubjCredit;
    RadioGroup* rb_AutoCreditGold;
    QGroupBox* grBx_SaleSum;
    QCheckBox* chBx_calcSaleSumWithPerc;
    QCheckBox* chBx_calcSaleSumWithPenalty;
    QGroupBox* gbox_ExchangeCalc;
    QCheckBox* chbx_CalcExchange;
    QCheckBox* chbx_CalcExchangeIfIncrease;

    RadioGroup* rg_WarrCalcMethod;
    QCheckBox* cb_NumSheets;
    QCheckBox* cb_groupAutoOrdersInRegister;
    QGroupBox* gb_FR;
    QCheckBox* cb_enableFR;
    QLabel* lb_FRType;
    QComboBox* cb_FRType;
    QLabel* lb_FRCom;
    QComboBox* comcb_FR;
    QLabel* lb_FRTimeOut;
    ui::NumberEdit* se_FRTimeOut;
    QPushButton* btn_FRSettings;
    QPushButton* btn_FRNalogs;
    QPushButton* btn_FRDefSettings;

    QGroupBox* grBx_AgentPremission;
    QGroupBox* rg_ReportsPerm;
    QGroupBox* gbox_CashBook;
    // The permission boxes in the order of their keys.
    QList<QCheckBox*> permissionBoxes;

    QLineEdit* ed_OrderNumberTemplate;
    QPushButton* bt_Point;
    QPushButton* bt_Autoinc;
    QPushButton* bt_yy;
    QPushButton* bt_yyyy;
    QPushButton* bt_mm;
    QPushButton* bt_dd;
    RadioGroup* rgr_ResetContractNum;

    QLineEdit* ed_actNumTemplate;
    QPushButton* btn_pointAct;
    QPushButton* btn_autoAct;

    QLineEdit* ed_parcelNumTemplate;
    QPushButton* btn_autoParcel;
    ui::CurrencyEdit* ce_ParcelAutoinc;
    ui::CurrencyEdit* ce_parcelPacketPieceCount;

    QPushButton* btnApply;
    QPushButton* btnCancel;

private:
    void buildDbPage();
    void buildDefaultsPage();
    void buildPercentsPage();
    void buildCashPage();
    void buildPermissionPage();
    void buildNumberingPages();
    void addTexts();
    void wire();
    void insertVariable(QLineEdit* edit, QPushButton* button);
    void showRegisterMethod(int index);

    bool dbPathOnly_ = false;
    // Whether this dialog's user chose the method or touched the grouping box: only then, or when the
    // key is absent, OK writes them, so a method chosen for tomorrow survives a later OK today.
    bool methodChosen_ = false;
    bool groupingChanged_ = false;
};

}  // namespace TolvMain
