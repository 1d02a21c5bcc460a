#pragma once
// The choices and steps of the register's own dialogs, without a window: the periodic fiscal report and
// the programming of the device (clock, currency, receipt header and bottom line, receipt flags, tax
// schemes and their names). The forms only bind their widgets to these.

#include <QString>
#include <QTime>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "kv_Translator.h"
#include "kv_fiscalRegister.h"

namespace KassRegister {

// The periodic report's range, as the dialog's radio group orders it.
enum class ZReportKind { ByDates = 0, ByNumbers = 1, Full = 2 };

struct ZReportChoice {
    ZReportKind kind = ZReportKind::ByDates;
    core::DateTime fromDate;
    core::DateTime toDate;
    QString fromNumber;  // the digits typed, possibly none
    QString toNumber;
};

// Prints the report on the register. Any failure, a silent register included, ends in the one
// "Ошибка" box and false: the dialog stays open and the register is left as it is.
bool printPeriodicReport(FiscalRegister& fr, const ZReportChoice& choice);

// A receipt flag of the device: left undecided, nothing is sent for it.
enum class FlagChoice { Undecided, On, Off };

// What the page "Кассовый чек" holds when it is saved.
struct ReceiptPage {
    QString currencyName;
    int decimals = 2;
    QString header;
    QString bottomLine;
    QString time;  // the time field's text, "hh:mm", blanks allowed
    FlagChoice autoCashAccounting = FlagChoice::Undecided;
    FlagChoice taxCalcMode = FlagChoice::Undecided;
    FlagChoice taxPrintMode = FlagChoice::Undecided;
};

enum class SettingsPage { Receipt = 0, Taxes = 1 };

class FRProgramming {
public:
    using Clock = std::function<QTime()>;
    explicit FRProgramming(FRMariya& fr, Clock clock = &QTime::currentTime);

    // Reads the configuration and the tax schemes from the device; the page is unchanged afterwards.
    void reread();
    QString currencyName() const;
    int decimals() const;
    // The device's header without its trailing blanks, as the dialog shows and compares it.
    QString header() const;

    // Tab 0..7 is scheme 1..8. The register's table, not the device.
    NalogsSettings scheme(int tab) const;
    void storeScheme(int tab, int type, int rate);

    bool changed() const { return changed_; }
    void markChanged() { changed_ = true; }

    // The time field's "hhmm", nothing for an empty field; an incomplete or impossible time is an
    // error of its own, told by timeError.
    enum class TimeState { Empty, Valid, Invalid };
    static std::pair<TimeState, QString> parseTime(const QString& text);
    static QString timeWarning();

    // The page's save. False, with nothing sent, when the time is refused (the warning is shown).
    // Register failures pass out, and the steps after them are not done.
    bool saveReceiptPage(const ReceiptPage& page);
    void saveTaxPage(int tab, int type, int rate);
    // Leaving a page: asks to save a changed one; then the device is read again either way.
    // False when the receipt page's save was refused.
    bool leavePage(SettingsPage leaving, const ReceiptPage& page, int tab, int type, int rate);

    void setTaxName(int tab, const QString& name);
    // "hh:mm" of the clock.
    QString currentTime() const;
    void changeServiceMessages();

private:
    void finishSave();

    FRMariya& fr_;
    Clock clock_;
    bool changed_ = false;
};

// The texts of the two dialogs: frDialogText(key) in the interface language, the Russian one by default.
extern const kvtr::Texts frDialogText;
// The texts of the two dialogs in the interface language (1 Russian, 2 Ukrainian), for the shell.
std::vector<std::pair<QString, QString>> frDialogTexts(int language);

}  // namespace KassRegister
