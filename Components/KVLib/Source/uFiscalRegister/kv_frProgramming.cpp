/*
 * Prints the fiscal register's periodic report and programs its settings, with message boxes as
 * the only user interface. printPeriodicReport() is one self-contained call that turns a failure
 * into a single error box. FRProgramming works on a register it does not own: reread() loads the
 * device state, the getters show it, a save sends the edits, and leavePage() joins saving and
 * rereading when the user switches pages. The changed_ flag decides whether leaving asks about
 * saving; reread() and a finished save clear it. Both dialogs draw their texts from one table.
 */
#include "kv_frProgramming.h"

#include <QRegularExpression>

#include "kv_Translator.h"
#include "platform/dialogs/Dialogs.h"

namespace KassRegister {

namespace {

// Each row holds a key, the Russian text and the Ukrainian text, in that order. Messages are
// looked up below by the exact key, so a key renamed here must be renamed at its call too, such as
// f_RSettingsForm.Message4 in leavePage().
const kvtr::Text kTexts[] = {
    {"f_FRZOtchet.Caption", u"Z отчет", u"Z звіт"},
    {"f_FRZOtchet.rg_FROtchet.Caption", u"Z отчет за период", u"Z звіт за період"},
    {"f_FRZOtchet.rg_FROtchet.Items[0].Strings[0]", u"по дате", u"за датою"},
    {"f_FRZOtchet.rg_FROtchet.Items[0].Strings[1]", u"по номерам", u"за номерами"},
    {"f_FRZOtchet.rg_FROtchet.Items[0].Strings[2]", u"за все время", u"за весь час"},
    {"f_FRZOtchet.lb_From.Caption", u"От", u"Від"},
    {"f_FRZOtchet.lb_To.Caption", u"До", u"До"},
    {"f_FRZOtchet.btn_Print.Caption", u"Печать", u"Друк"},
    {"f_FRZOtchet.btn_Cancel.Caption", u"Отмена", u"Скасувати"},
    {"f_FRZOtchet.ShowMessage", u"Ошибка", u"Помилка"},
    {"f_RSettingsForm.Caption", u"Настройки кассового аппарата", u"Налаштування касового апарата"},
    {"f_RSettingsForm.ts_Chek", u"Кассовый чек", u"Касовий чек"},
    {"f_RSettingsForm.gb_Valyta", u"Валюта", u"Валюта"},
    {"f_RSettingsForm.l_Name.Caption", u"Название", u"Назва"},
    {"f_RSettingsForm.l_Name.Hint", u"Наименование валюты", u"Найменування валюти"},
    {"f_RSettingsForm.l_CommaNum", u"Кол-во знаков после запятой", u"Кількість знаків після коми"},
    {"f_RSettingsForm.gb_Zagol", u"Заголовки", u"Заголовки"},
    {"f_RSettingsForm.l_TopText", u"Текст верхн.\nстроки", u"Текст верхн.\nрядка"},
    {"f_RSettingsForm.l_BotText", u"Текст нижн.\nстроки", u"Текст нижн.\nрядка"},
    {"f_RSettingsForm.Hint", u"Выберите нужное значение, если оно не соответствует значению на чеке",
     u"Виберіть потрібне значення, якщо воно не відповідає значенню на чеку"},
    {"f_RSettingsForm.cb_AutoUchet.Caption", u"Учет движения наличности по кассе",
     u"Облік руху готівки по касі"},
    {"f_RSettingsForm.cb_RaschetNal.Caption", u"Расчет сумм нал. налогов(по каждой строке/по общей сумме)",
     u"Розрахунок сум под. податків(по кожному рядку/по загальній сумі)"},
    {"f_RSettingsForm.cb_PrintNalogs.Caption", u"Печать сумм нал. налогов (по кажд. позиции/по общей сумме)",
     u"Друк сум под. податків (по кожн. позиції/по загальній сумі)"},
    {"f_RSettingsForm.l_TimeCorrect.Caption", u"Корректировка времени\n1 раз после Z-отчета (ччммсс)",
     u"Коригування часу\n1 раз після Z-звіту (ггххсс)"},
    {"f_RSettingsForm.med_FRTime.Hint", u"Введите текущее время", u"Введіть поточний час"},
    {"f_RSettingsForm.btn_CurTime.Caption", u"Тек.время", u"Пот.час"},
    {"f_RSettingsForm.btn_SlyshZarv.Caption", u"Поменять служ. сообщения для ломбардов",
     u"Змінити служб. повідомлення для ломбардів"},
    {"f_RSettingsForm.btn_SlyshZarv.Hint",
     u"Определить набор служебных сообщений на чеке,\nпечатаемых перед каждой фискальной частью (реализация "
     u"и "
     u"возврат) :\nдля ломбардов",
     u"Визначити набір службових повідомлень на чеку,\nщо друкуються перед кожною фіскальною частиною "
     u"(реалізація та повернення) :\nдля ломбардів"},
    {"f_RSettingsForm.tc_FRNalogs.Caption", u"Ставки налогов", u"Ставки податків"},
    {"f_RSettingsForm.bx_NalogName.Caption", u"Наименование налога", u"Найменування податку"},
    {"f_RSettingsForm.bx_NalogName.Hint",
     u"Если наименование текущего налога на чеке не соответствует\nтребуемому - введите его и нажмите кнопку "
     u"\"Задать\".",
     u"Якщо найменування поточного податку на чеку не відповідає\nпотрібному - введіть його і натисніть "
     u"кнопку "
     u"\"Задати\"."},
    {"f_RSettingsForm.bt_SetNalogName.Caption", u"Задать", u"Задати"},
    {"f_RSettingsForm.bx_HalogScheme.Caption", u"Схема налога", u"Схема податку"},
    {"f_RSettingsForm.l_TaxVal.Caption", u"Ставка налога в процентах\nс сотыми долями\nбез десятичной точки",
     u"Ставка податку у відсотках\nз сотими частками\nбез десяткової крапки"},
    {"f_RSettingsForm.rg_FRNalogType.Caption", u"Тип налога", u"Тип податку"},
    {"f_RSettingsForm.rg_FRNalogType.Items[0].Text", u"Вложенный (НДС)", u"Вкладений (ПДВ)"},
    {"f_RSettingsForm.rg_FRNalogType.Items[1].Text", u"Наложенный с добавлением", u"Накладений з додаванням"},
    {"f_RSettingsForm.rg_FRNalogType.Items[2].Text", u"Наложенный с вычитанием (“подоходный”)",
     u"Накладений з відніманням (“прибутковий”)"},
    {"f_RSettingsForm.l_Message.Caption", u"Переставьте ключ в положение \"Программирование!\"",
     u"Переставте ключ у положення \"Програмування!\""},
    {"f_RSettingsForm.btn_Save.Caption", u"Сохранить", u"Зберегти"},
    {"f_RSettingsForm.btn_Close.Caption", u"Выход", u"Вихід"},
    {"f_RSettingsForm.Message", u"Выполнено", u"Виконано"},
    {"f_RSettingsForm.Message3",
     u"Для применения настроек может понадобиться выключение/включение \nпитания фискального регистратора и "
     u"перезапуск программы",
     u"Для застосування налаштувань може знадобитися вимкнення/увімкнення \nживлення фіскального реєстратора "
     u"та перезапуск програми"},
    {"f_RSettingsForm.Message4", u"Сохранить изменения тек. вкладки", u"Зберегти зміни пот. вкладки"},
    {"f_RSettingsForm.TimeMessage", u"Неверное время: ЧЧ:ММ, от 00:00 до 23:59",
     u"Невірний час: ГГ:ХХ, від 00:00 до 23:59"},
};

// The setter comes in as a member pointer, so one test of the three-state choice serves all three
// receipt flags. On calls it with true, Off with false, and Undecided makes no call.
void sendFlag(FlagChoice choice, void (FiscalRegister::*operation)(bool), FiscalRegister& fr) {
    if (choice != FlagChoice::Undecided) (fr.*operation)(choice == FlagChoice::On);
}

// Cuts from the end only: "ГРН   " becomes "ГРН", while leading and inner blanks stay. The
// emptiness test must come first, because back() needs a non-empty string; a text of blanks alone
// ends up empty.
QString withoutTrailingBlanks(QString text) {
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    return text;
}

}  // namespace

// constinit demands constant initialization, so the texts are ready before dynamic initializers in
// other source files run.
constinit const kvtr::Texts frDialogText{kTexts};

std::vector<std::pair<QString, QString>> frDialogTexts(int language) {
    return frDialogText.in(language);
}

bool printPeriodicReport(FiscalRegister& fr, const ZReportChoice& choice) {
    // The device's own text is not shown here, and a silent register is not closed by this dialog.
    try {
        switch (choice.kind) {
            case ZReportKind::ByDates:
                fr.printPeriodicReportByDates(choice.fromDate, choice.toDate);
                break;
            // The braces are required: without them the jump to the Full case would cross the
            // initialization of these locals, which does not compile.
            case ZReportKind::ByNumbers: {
                bool okFrom = false;
                bool okTo = false;
                // Blanks around the number are accepted, so " 12 " gives 12, while an empty field
                // or "1a" clears the flag. Both ends are parsed before the register is called, so
                // a bad second number prints nothing.
                const int from = choice.fromNumber.trimmed().toInt(&okFrom);
                const int to = choice.toNumber.trimmed().toInt(&okTo);
                // Thrown to reach the catch below, so bad input and a register failure end in the
                // same box and the same false.
                if (!okFrom || !okTo) throw core::Exception(frDialogText("f_FRZOtchet.ShowMessage"));
                fr.printPeriodicReportByNumbers(from, to);
                break;
            }
            case ZReportKind::Full:
                fr.printPeriodicReportFull();
                break;
        }
    } catch (const std::exception&) {
        ui::showError(frDialogText("f_FRZOtchet.ShowMessage"));
        return false;
    }
    return true;
}

// Keeps a reference to the register, which must therefore outlive this object. Nothing is read
// from the device here; that is left to reread(). The clock is a parameter so that currentTime()
// can run on a given time.
FRProgramming::FRProgramming(FRMariya& fr, Clock clock) : fr_(fr), clock_(std::move(clock)) {}

// Unsaved scheme edits are lost here, since the table is filled from the device again. The flag is
// cleared last, so a failed read leaves the page marked as changed.
void FRProgramming::reread() {
    fr_.readConfig();
    fr_.initNalogsFromFR();
    changed_ = false;
}

QString FRProgramming::currencyName() const {
    return withoutTrailingBlanks(fr_.config().currencyName());
}

int FRProgramming::decimals() const {
    return fr_.config().currencyDecimals();
}

QString FRProgramming::header() const {
    return withoutTrailingBlanks(fr_.config().header());
}

// Tabs count from 0 and the register's schemes from 1, so tab 0 asks for scheme 1 and tab 7 for
// scheme 8. Every call that takes a tab has to make this shift.
NalogsSettings FRProgramming::scheme(int tab) const {
    return fr_.getNalog(tab + 1);
}

// The type is narrowed to quint8, so it must lie within 0..255; the rate goes through unchanged.
// The edit lasts only until the next reread() unless progrNalogsToFR() sends it first.
void FRProgramming::storeScheme(int tab, int type, int rate) {
    fr_.setNalog(tab + 1, quint8(type), rate);
}

// Drops the colon and checks what is left: "09:05" gives Valid with "0905", "24:00" gives Invalid
// because the hour exceeds 23, and "  :  " gives Empty. The digits are returned only with Valid.
std::pair<FRProgramming::TimeState, QString> FRProgramming::parseTime(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char(':'));
    // Used only to tell an untouched input mask from a partly filled one; the underscores and
    // blanks count as places not yet typed.
    const QString typed = QString(digits).remove(QLatin1Char('_')).remove(QLatin1Char(' '));
    if (typed.isEmpty()) return {TimeState::Empty, QString()};
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    // Tests the text with its placeholders still in it. "1_:30" becomes "1_30" and is refused,
    // where the stripped form "130" would have lost track of which digit was missing.
    if (!fourDigits.match(digits).hasMatch()) return {TimeState::Invalid, QString()};
    // A clock set from an impossible time would stamp wrong times on fiscal records.
    if (digits.left(2).toInt() > 23 || digits.mid(2).toInt() > 59) return {TimeState::Invalid, QString()};
    return {TimeState::Valid, digits};
}

QString FRProgramming::timeWarning() {
    return frDialogText("f_RSettingsForm.TimeMessage");
}

// The time is judged before the first register call, so a refusal leaves the device untouched. A
// register exception later on skips finishSave(), and the page stays marked as changed although
// earlier steps may have reached the device.
bool FRProgramming::saveReceiptPage(const ReceiptPage& page) {
    const auto [state, hhmm] = parseTime(page.time);
    if (state == TimeState::Invalid) {
        ui::showWarning(timeWarning());
        return false;
    }
    // The field has no seconds, so they are sent as zero: "14:07" goes out as "140700". An empty
    // field leaves the device's clock alone.
    if (state == TimeState::Valid) fr_.progrTime(hhmm + QStringLiteral("00"));
    // Must precede the comparisons below, which decide what to send by setting the page against
    // the configuration just read.
    fr_.readConfig();
    // The device pads its fields with blanks; an untouched field is never sent again.
    if (page.currencyName != currencyName() || page.decimals != decimals())
        fr_.progrValyta(page.decimals, page.currencyName);
    if (page.header != header()) fr_.progrZagolovok(page.header);
    // No current bottom line is at hand to compare with, so any text typed is sent; an empty field
    // means no change.
    if (!page.bottomLine.isEmpty()) fr_.progrLastStr(page.bottomLine);
    sendFlag(page.autoCashAccounting, &FiscalRegister::setAutoCashAccounting, fr_);
    sendFlag(page.taxCalcMode, &FiscalRegister::setTaxCalcMode, fr_);
    sendFlag(page.taxPrintMode, &FiscalRegister::setTaxPrintMode, fr_);
    ui::showInfo(frDialogText("f_RSettingsForm.Message"));
    finishSave();
    return true;
}

// Storing comes first because progrNalogsToFR() takes no arguments and works from the register's
// table. If it throws, the table keeps the edit and changed_ keeps its value.
void FRProgramming::saveTaxPage(int tab, int type, int rate) {
    storeScheme(tab, type, rate);
    fr_.progrNalogsToFR();
    ui::showInfo(frDialogText("f_RSettingsForm.Message"));
    finishSave();
}

// Shared end of both saves, reached only when every register call before it has returned.
// setTaxName() does not pass through here, so naming a tax leaves changed_ as it was.
void FRProgramming::finishSave() {
    ui::showWarning(frDialogText("f_RSettingsForm.Message3"));
    changed_ = false;
}

// Only the arguments of the page being left are used: page for the receipt, tab, type and rate for
// the taxes.
bool FRProgramming::leavePage(SettingsPage leaving, const ReceiptPage& page, int tab, int type, int rate) {
    if (changed_ && ui::askYesNo(frDialogText("f_RSettingsForm.Message4"))) {
        if (leaving == SettingsPage::Receipt) {
            // Returning before reread() keeps changed_ set, so the user can correct the time and
            // the question comes up again at the next attempt to leave.
            if (!saveReceiptPage(page)) return false;
        } else {
            saveTaxPage(tab, type, rate);
        }
    }
    // A change not saved is dropped: the table is read from the device again.
    reread();
    return true;
}

void FRProgramming::setTaxName(int tab, const QString& name) {
    fr_.progrNalogName(tab + 1, name);
    ui::showInfo(frDialogText("f_RSettingsForm.Message"));
}

// Gives a form that parseTime() accepts: 14:07:59 becomes "14:07", with the seconds cut off rather
// than rounded.
QString FRProgramming::currentTime() const {
    return clock_().toString(QStringLiteral("hh:mm"));
}

void FRProgramming::changeServiceMessages() {
    fr_.execTMOD2();
}

}  // namespace KassRegister
