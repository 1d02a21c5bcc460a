/*
 * Prepares the link to the fiscal register and converts the data that crosses it. start() reads
 * the port, timeout and stored password from the settings file, opens the link and registers the
 * cashier. Outgoing text is encoded and framed by frcodec, while bytes from the port go to the
 * parser, whose callbacks announce packets and finished replies. A configuration packet is cut by
 * fixed widths into ConfInfo, the source of the register's own date. Forms are reached through one
 * dialogs pointer shared by all registers, which must be set before a form is asked for.
 */
#include "kv_fiscalRegister.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <array>

#include "TPasswordEncryptDecrypt.h"
#include "kv_Exception.h"
#include "kv_Translator.h"
#include "kv_frCommon.h"
#include "kv_settingsFile.h"
#include "platform/core/CodePage.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/serial/SerialPort.h"

namespace KassRegister {

QString frText(const QString& key, const QString& defaultText) {
    return KVLibTranslator::instance().translate(key, defaultText);
}

QString NalogsSettings::toStr() const {
    return QStringLiteral("%1 %2 %3").arg(text).arg(type).arg(rate);
}

namespace {
// Field widths in record order, paired by index with kConfNumber, which marks the fields that go
// to numbers instead of texts. The two arrays must change together, and a new or moved field also
// shifts the slots the accessors below read. With these widths the date, the fourth field, starts
// at 4 + 10 + 10 + 36 = 60.
constexpr std::array<int, 19> kConfWidths{10, 10, 36, 8, 6, 1, 1, 1, 4, 1, 12, 12, 4, 4, 8, 18, 8, 1, 3};
constexpr std::array<bool, 19> kConfNumber{false, false, false, false, false, true,  true,  true, false, true,
                                           false, true,  false, false, false, false, false, true, false};
}  // namespace

// Walks the packet by position, skipping its first four characters. A text field past the end of a
// short packet comes out empty or cut without an error, but an integer field that is blank,
// missing or not a number throws, so a packet broken off before the last integer is refused as a
// whole.
ConfInfo ConfInfo::parse(const QString& packet) {
    ConfInfo conf;
    int pos = 4;
    for (std::size_t i = 0; i < kConfWidths.size(); ++i) {
        const QString field = packet.mid(pos, kConfWidths[i]);
        pos += kConfWidths[i];
        if (!kConfNumber[i]) {
            conf.texts << field;
            continue;
        }
        bool ok = false;
        const qint64 value = field.trimmed().toLongLong(&ok);
        if (!ok) throw core::Exception(QStringLiteral("'%1' is not a valid integer value").arg(field));
        conf.numbers.push_back(value);
    }
    return conf;
}

QString ConfInfo::dateText() const {
    return texts.size() > 3 ? texts[3] : QString();
}
// Field 16 sits in slot 10 because five of the fifteen fields before it are integers and went to
// numbers.
QString ConfInfo::header() const {
    return texts.size() > 10 ? texts[10] : QString();
}
// Field 18 is the sixth integer, after fields 6, 7, 8, 10 and 12. Before a configuration is read
// the result is 0.
int ConfInfo::currencyDecimals() const {
    return numbers.size() > 5 ? int(numbers[5]) : 0;
}
QString ConfInfo::currencyName() const {
    return texts.size() > 12 ? texts[12] : QString();
}

// Text that is not a real calendar date, such as 20230231, gives the zero date, the same as a
// configuration not yet read.
core::DateTime ConfInfo::getDate() const {
    const QDate date = QDate::fromString(dateText(), QStringLiteral("yyyyMMdd"));
    return date.isValid() ? core::DateTime::fromDate(date) : core::DateTime();
}

// The base gets an empty message first because the text is built from codes_ in the body. The
// codes are listed one per line in the sorted order of the set, each once, and a code the table
// lacks is shown as it is, so nothing the device reported is lost.
FRException::FRException(std::set<QString> codes, const std::map<QString, QString>& table,
                         FiscalRegister* reg)
    : FRExceptionBase(QString(), reg), codes_(std::move(codes)) {
    QString text = frText(QStringLiteral("kv_fiscalRegister.FRException.createMessage"),
                          QStringLiteral("Фискальный регистратор \n"));
    for (const QString& code : codes_) {
        const auto it = table.find(code);
        text += QLatin1Char('\n') + (it != table.end() ? it->second : code);
    }
    setMessage(text);
}

std::unique_ptr<FiscalRegister> FiscalRegister::scCreateFR(int type, AnswerNotify notify) {
    if (type != 0)
        throw core::Exception(frText(QStringLiteral("kv_fiscalRegister.FiscalRegister.scCreateFR.Exception"),
                                     QStringLiteral("Неизвестный тип фискального регистратора")));
    return std::make_unique<FRMariya>(std::move(notify));
}

QString FiscalRegister::scCryptPassword(const QString& text, bool encrypt) {
    // Not a secret: a key every copy of the program shares, only so that the file shows no password.
    static const QString key = QStringLiteral("QWNhum57t8163e");
    TPasswordEncryptDecrypt cipher;
    return encrypt ? cipher.encrypt(text, key) : cipher.decrypt(text, key);
}

namespace {
// Not owned: whoever installs the dialogs keeps them alive while registers may ask for forms, and
// can pass null to detach them.
FRDialogs* gDialogs = nullptr;
}

void FiscalRegister::setDialogs(FRDialogs* dialogs) {
    gDialogs = dialogs;
}
FRDialogs* FiscalRegister::dialogs() {
    return gDialogs;
}

bool FiscalRegister::examCheckDate(core::DateTime date) {
    if (isConnected()) readConfig();
    // Without a connection this compares with the last configuration read; if there was none, the
    // register's date is zero and a real date leads to the question.
    if (date == getDate()) return true;
    const QString text =
        frText(QStringLiteral("kv_fiscalRegister.FiscalRegister.examCheckDate.Message"),
               QStringLiteral("Введенная дата не совпадает с текущей датой\nФискальный чек будет напечатан с "
                              "сегодняшней датой.\n\nПечатать чек?"));
    return ui::askYesNo(text, QString(), ui::MsgType::Warning);
}

// ---- coding

namespace frcodec {

QByteArray encode(const QString& text) {
    QByteArray out = core::toOem(text);
    // 0xFD and 0xFE are the frame's markers: the signs the code page puts there (¤ and ■) go as "?",
    // like any the code page lacks, or they would cut the command short on the device.
    for (char& b : out) {
        // The casts matter where char is signed: there the byte FD reads as -3 and would never
        // equal the plain integer 0xFD.
        if (b == char(0xFD) || b == char(0xFE)) b = '?';
    }
    return out;
}

QString decode(const QByteArray& bytes) {
    return core::fromOem(bytes);
}

// The length byte counts the encoded text plus itself. "CONf" has 4 bytes and becomes FD, the 4
// bytes, 05, FE. A text of 251 bytes gets the length FC, the highest allowed; one of 252 would get
// FD and is refused.
QByteArray frame(const QString& text) {
    const QByteArray body = encode(text);
    // The length byte must stay below the markers too.
    if (body.size() + 1 >= 0xFD)
        throw core::Exception(frText(QStringLiteral("kv_fiscalRegister.frame.Exception"),
                                     QStringLiteral("Команда регистратора длиннее %1 знака: %2"))
                                  .arg(0xFD - 2)
                                  .arg(body.size()));
    QByteArray out;
    out += char(0xFD);
    out += body;
    out += char((body.size() + 1) & 0xFF);
    out += char(0xFE);
    return out;
}

// Cutting comes before padding, so the result has exactly the given width and the fields after it
// keep their positions: "ABC" gives "AB" at width 2 and "ABC" with two blanks at width 5.
QString textField(const QString& text, int width) {
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}

// A number too long is refused rather than cut, since losing digits would change an amount. At
// width 5, 42 becomes "00042" and 100000 throws.
QString numberField(qint64 value, int width) {
    const QString digits = QString::number(value);
    if (value < 0 || digits.size() > width)
        throw core::Exception(frText(QStringLiteral("kv_fiscalRegister.numberField.Exception"),
                                     QStringLiteral("Число %1 не помещается в поле регистратора из %2 цифр"))
                                  .arg(value)
                                  .arg(width));
    return digits.rightJustified(width, QLatin1Char('0'));
}

}  // namespace frcodec

// ---- the model

FRMariya::FRMariya(AnswerNotify notify)
    : parser_(std::make_unique<PacketParser>(settings_)),
      nalogs_(8),
      port_(std::make_unique<serial::Port>()) {
    parser_->onAnswer = std::move(notify);
    // The public onPacket is looked up for each packet, so a handler set after construction is
    // still called and an unset one is skipped.
    parser_->onPacket = [this](const QString& packet) {
        if (onPacket) onPacket(packet);
    };
    // The receiver uses parser_, so the port must go first. port_ is declared last in the class
    // and is therefore destroyed before the parser; keep that order.
    port_->setReceiver([this](const QByteArray& bytes) { parser_->inputBytes(bytes); });
    fillErrors();
}

FRMariya::~FRMariya() {
    try {
        // During destruction this virtual call runs FRMariya's own close(), even if a class
        // derived from it overrides close().
        close();
    } catch (...) {
        // A destructor must not throw; the port closes with its owner in any case.
    }
}

void FRMariya::fillErrors() {
    // The array size must equal the number of rows: too small does not compile, and too large
    // leaves null entries that would add a message under an empty code.
    static const std::array<std::pair<const char*, const char*>, 34> rows{{
        {"SOFTBLOCK",
         "После символа начала блока принято более 253 символа либо неверен контрольный символ "
         "<длина> блока"},
        {"SOFTNREP", "Требуется выполнить Z- отчет"},
        {"SOFTSYSLOCK", "Недопустимое положение системного ключа - ОТКЛЮЧЕН"},
        {"SOFTCOMMAN", "Неизвестная команда"},
        {"SOFTPROTOC", "Команда не соответствует протоколу создания документов"},
        {"SOFTZREPOR", "Z- отчет не сформирован из-за ошибок или аварии"},
        {"SOFTFMFULL", "Переполнение фискальной памяти"},
        {"SOFTPARAM", "Тип, количество или значение параметров команды неверно"},
        {"SOFTUPAS", "Требуется парольный вход и регистрация кассира "},
        {"SOFTCHECK",
         "Не выполнены соотношения между параметрами команды или их значения не равны расчетным"},
        {"SOFTSLWORK", "Требуется положение системного ключа РАБОТА"},
        {"SOFTSLPROG", "Требуется положение системного ключа ПРОГРАММИРОВАНИЕ"},
        {"SOFTSLZREP", "Требуется положение системного ключа X-ОТЧЕТ"},
        {"SOFTSLNREP", "Требуется положение системного ключа Z-ОТЧЕТ"},
        {"SOFTREPL", "Программируемое значение уже есть в Фиск. памяти"},
        {"SOFTREGIST", "В фиск. памяти фиск.регистратора не обнаружена регистрационная информация"},
        {"SOFTOVER", "Превышение разрядности чисел при выполнении математических операций "},
        {"SOFTNEED",
         "Недопустимый отрицательный результат операции вычитания при корректировке исходящего "
         "остатка средств в кассе в операциях ‘CAIO’ или ‘COMP’"},
        {"SOFTFMTEST", "Обнаружено искажение основных фискальных реквизитов, записанных в ФП"},
        {"SOFTOPTEST", "Обнаружено искажение данных в блоке ОП с дневными фискальными данными"},
        {"SOFT24HOUR", "Работа продолжается более 24-х часов"},
        {"SOFTBADART",
         "Задан неверный номер артикула (не из диапазона 1-2000, либо обращение к не "
         "активизированному артикулу)"},
        {"SOFTCOPY", "Переполнение буфера копирования "},
        {"SOFTOVART", "Превышено максимальное количество команд ‘FISC’ с параметром <п15> (больше 100)"},
        {"SOFTBADDISC", "Сума скидки больше суммы оборота по соответствующей товарной позиции"},
        {"SOFFPOSNO", "Задан неверный номер фискальной позиции (в команде ‘DISC’)"},
        {"HARDPAPER", "Отсутствует чековая или/и контрольная лента"},
        {"HARDSENSOR",
         "Сигнал датчика крайнего положения печатающей головки не обнаружен в течении "
         "контрольного времени"},
        {"HARDPOINT", "Сигнал позиционера печатающей головки не обнаружен в течении контрольного времени"},
        {"HARDTXD", "Ошибки канала связи: контроль по четности"},
        {"HARDTIMER", "Ошибки обработки данных системных часов реального времени "},
        {"HARDMEMORY", "Ошибки контроля данных в фискальной памяти"},
        {"HARDLCD", "Неисправность дисплея"},
        {"SHUTDOWN",
         "Аппарат блокирован по техническим причинам: сбой системных часов, ошибки фискальной "
         "памяти."},
    }};
    const QString prefix = QStringLiteral("kv_fiscalRegister.FRMariya.");
    for (const auto& [code, text] : rows) {
        const QString c = QString::fromLatin1(code);
        errors_[c] = frText(prefix + c, QString::fromUtf8(text));
    }
    // This message is joined from two separately translated parts, a plain explanation followed by
    // the register's own error text, so it cannot be a row of the table above.
    errors_[QStringLiteral("SOFTDIFART")] =
        frText(prefix + QStringLiteral("SOFTDIFART2"),
               QStringLiteral("В текущем дне были изменены типы налогов для услуг ломбарда. Изменение типов "
                              "налогов можно применять только с нового дня.\n\nТекст ошибки фискального "
                              "регистратора:\n")) +
        frText(prefix + QStringLiteral("SOFTDIFART"),
               QStringLiteral("Обнаружено изменение наименования или схем налогообложения или признака "
                              "делимости товара в команде ‘FISC’, использующей активизированный номер "
                              "артикула"));
}

void FRMariya::setTimeOut(int ms) {
    if (ms <= 0)
        throw core::Exception(
            frText(QStringLiteral("kv_fiscalRegister.FRMariya.setTimeOut.Exception"),
                   QStringLiteral("Время ожидания ответа регистратора должно быть больше 0: ")) +
            QString::number(ms));
    timeout_ = ms;
}

// A bare number is a zero-based index: "0" gives COM1 and "2" gives COM3. Other text, such as
// "COM1" or a device path, is returned as stored and left for portPath() to interpret.
QString FRMariya::startPortName() {
    const QString name = utl::SettingsFile::readString(QStringLiteral("FISCAL_MARIYA"),
                                                       QStringLiteral("FRComPort"), QStringLiteral("COM1"));
    bool isNumber = false;
    const int n = name.trimmed().toInt(&isNumber);
    return isNumber ? QStringLiteral("COM%1").arg(n + 1) : name;
}

int FRMariya::startTimeout() {
    // The settings dialog offers 100 to 8000 ms; a value edited by hand outside it would never wait or
    // never give up.
    const int t =
        utl::SettingsFile::readInt(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("FRTimeOut"), 2000);
    // The clamp also keeps setTimeOut() from throwing on a stored value: 0 becomes 100 and 60000
    // becomes 8000.
    return std::clamp(t, 100, 8000);
}

// "COM3" and "com3" both look up the key COM3 in SERIAL_PORTS and fall back to /dev/ttyS2, as the
// tty numbers start at 0. A name without a port number of at least 1, such as "COM0" or "COMA",
// comes back unchanged.
QString FRMariya::portPath(const QString& name) {
    if (name.startsWith(QLatin1Char('/'))) return name;
    if (name.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive)) {
        bool ok = false;
        const int n = name.mid(3).toInt(&ok);
        if (ok && n >= 1)
            return utl::SettingsFile::readString(QStringLiteral("SERIAL_PORTS"), name.toUpper(),
                                                 QStringLiteral("/dev/ttyS%1").arg(n - 1));
    }
    return name;
}

void FRMariya::openFromSettings() {
    // Settings changed in the file while the link is open take effect only after it is closed and
    // opened again.
    if (connected_) return;
    setComPortName(startPortName());
    setTimeOut(startTimeout());
    open();
}

// The fallback password is enciphered before use, so a missing setting and a stored one go through
// the same decipher step. registerCashier() takes the password by reference and may replace it,
// which is why it is written back. That happens only on success, so a failed registration leaves
// the stored value alone.
bool FRMariya::start(const QString& cashier) {
    openFromSettings();
    const QString stored =
        utl::SettingsFile::readString(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("FRSSP"),
                                      scCryptPassword(QStringLiteral("4072958316"), true));
    QString password = scCryptPassword(stored, false);
    if (!registerCashier(password, cashier)) return false;
    utl::SettingsFile::writeString(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("FRSSP"),
                                   scCryptPassword(password, true));
    return true;
}

// ---- the forms

namespace {
// Turns missing dialogs into an exception naming the operation, so the callers below can use the
// reference without a null check.
FRDialogs& formsOf(const char* operation) {
    if (!gDialogs)
        throw core::Exception(frText(QStringLiteral("kv_fiscalRegister.FiscalRegister.dialogs.Exception"),
                                     QStringLiteral("Окна фискального регистратора не подключены: ")) +
                              QString::fromLatin1(operation));
    return *gDialogs;
}
}  // namespace

void FRMariya::showSluzhIzyatie() {
    formsOf("showSluzhIzyatie").showSluzh(*this, 1);
}
void FRMariya::showSluzhVnesenie() {
    formsOf("showSluzhVnesenie").showSluzh(*this, 0);
}
void FRMariya::showReturnCheck() {
    formsOf("showReturnCheck").showSluzh(*this, 2);
}
void FRMariya::showZReportPeriod() {
    formsOf("showZReportPeriod").showZReportPeriod(*this);
}
void FRMariya::showSettings() {
    formsOf("showSettings").showSettings(*this);
}

// Cancelling is raised as FRNoSignal, so callers handle it like a register that did not answer. An
// empty text that was confirmed is still an answer and is returned.
QString FRMariya::askPassword() {
    const std::optional<QString> typed = formsOf("askPassword").askPassword(*this);
    if (!typed) throw FRNoSignal(noSignalText(), this);
    return *typed;
}

bool FRMariya::showPayment(const Lines& lines) {
    return formsOf("showPayment").showPayment(*this, lines);
}

}  // namespace KassRegister
