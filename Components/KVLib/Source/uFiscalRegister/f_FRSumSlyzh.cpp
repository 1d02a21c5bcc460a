/*
 * Runs one small dialog in several guises chosen by a mode: 0 and 1 ask for a sum paid into or out
 * of the till, 2 for the number of a receipt to return, 3 for the register's password. The
 * constructor builds both input fields and shows the one the mode needs. OK then acts on the
 * register itself in modes 0 to 2, while in mode 3 it only keeps the text for askPassword to hand
 * back. Callers go through the static functions, which differ in how they treat Cancel.
 */
#include "f_FRSumSlyzh.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "kv_Exception.h"
#include "kv_Money100.h"
#include "kv_Translator.h"
#include "kv_frCommon.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/Words.h"

namespace KassRegister {

namespace {}  // namespace

TFRSumSlyzh::TFRSumSlyzh(FiscalRegister& fr, int mode)
    : ui::Form(QStringLiteral("FRSumSlyzh")), fr_(fr), mode_(mode) {
    resize(300, 130);
    l_EnterSumm = new QLabel(this);
    l_EnterSumm->setObjectName(QStringLiteral("l_EnterSumm"));
    ced_FRSum = new ui::CurrencyEdit(this);
    ced_FRSum->setObjectName(QStringLiteral("ced_FRSum"));
    // In hundredths the upper limit is 9999999999, which is more than a 32-bit integer holds.
    ced_FRSum->setRange(0, 99999999.99);
    // The form's own format: the configured currency name is not taken here.
    ced_FRSum->setDisplayFormat(QStringLiteral(",0.00 грн.'.';-,0.00 грн.'.'"));
    ced_FRSum->setToolTip(kvtr::tr("f_FRSumSlyzh.ced_FRSum.Hint", u"Сумма финансового кредита"));
    ed_Text = new QLineEdit(this);
    ed_Text->setObjectName(QStringLiteral("ed_Text"));
    // Room for up to four digits, with "_" in the free places. Those blanks are not part of
    // text(), so "12" typed reads as "12" and an untouched field as an empty string.
    ed_Text->setInputMask(QStringLiteral("9999;_"));
    ed_Text->hide();
    // The prompt names the field its words tell of: the sum, or the receipt's number.
    l_EnterSumm->setBuddy(mode == 2 ? static_cast<QWidget*>(ed_Text) : ced_FRSum);
    bt_OK = new QPushButton(kvtr::tr("f_FRSumSlyzh.bt_OK.Caption", u"Печать"), this);
    bt_OK->setObjectName(QStringLiteral("bt_OK"));
    bt_Cancel = new QPushButton(kvtr::tr("f_FRSumSlyzh.bt_Cancel.Caption", u"Отмена"), this);
    bt_Cancel->setObjectName(QStringLiteral("bt_Cancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bt_OK);
    buttons->addWidget(bt_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(l_EnterSumm);
    layout->addWidget(ced_FRSum);
    layout->addWidget(ed_Text);
    layout->addStretch(1);
    layout->addLayout(buttons);

    setDefaultButton(bt_OK);
    setCancelButton(bt_Cancel);
    onSave(bt_OK, [this] { okClicked(); });
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });

    // The sum field is visible from the start and ed_Text hidden, so only the modes that need text
    // swap the two.
    switch (mode) {
        case 0:
        case 1:
            setWindowTitle(mode == 0 ? kvtr::tr("f_FRSumSlyzh.Caption1", u"Служебное внесение")
                                     : kvtr::tr("f_FRSumSlyzh.Caption2", u"Служебное изъятие"));
            l_EnterSumm->setText(kvtr::tr("f_FRSumSlyzh.l_EnterSumm.Caption", u"Введите сумму"));
            break;
        case 2:
            setWindowTitle(kvtr::tr("f_FRSumSlyzh.Caption3", u"Возвратный чек"));
            l_EnterSumm->setText(
                kvtr::tr("f_FRSumSlyzh.l_EnterSumm.Caption1", u"Введите номер чека,кот. нужно возвратить"));
            ced_FRSum->hide();
            ed_Text->show();
            break;
        case 3:
            setWindowTitle(QStringLiteral("Пароль"));
            l_EnterSumm->setText(kvtr::tr("f_FRSumSlyzh.l_EnterSumm.Caption2", u"Введите пароль к ФР"));
            ced_FRSum->hide();
            // The mask has to go first: while one is set it dictates the length and setMaxLength
            // has no effect. It would also admit digits only.
            ed_Text->setInputMask(QString());
            ed_Text->setMaxLength(10);
            ed_Text->setEchoMode(QLineEdit::Password);
            // The property takes a character code; 42 is the asterisk.
            ed_Text->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
            ed_Text->show();
            bt_OK->setText(QStringLiteral("OK"));
            break;
        default:
            break;
    }
}

void TFRSumSlyzh::okClicked() {
    // A failure is reported as the application reports any; the dialog closes all the same.
    ui::runGuarded([this] {
        switch (mode_) {
            case 0:
            case 1:
                // The register is given whole hundredths, 12.50 as 1250, and the flag is true for
                // paying out.
                fr_.printSluzhKassa(Money100::toHundredths(ced_FRSum->value()), mode_ == 1);
                break;
            case 2: {
                bool ok = false;
                // An empty text fails the conversion too, so the message is chosen by whether
                // anything was typed. Leading zeros do no harm: "0042" gives 42.
                const int number = ed_Text->text().trimmed().toInt(&ok);
                if (!ok) {
                    const QString typed = ed_Text->text().trimmed();
                    throw core::Exception(
                        ui::fillIn(ui::platformText(typed.isEmpty() ? "Missing" : "NotANumber"),
                                   {typed, ui::captionOf(ed_Text)}));
                }
                fr_.fiscalSetReturn(number);
                break;
            }
            default:
                // Kept exactly as typed, without the trimming the receipt number gets, as spaces
                // may belong to a password.
                password_ = ed_Text->text();
                break;
        }
    });
    setModalResult(ui::ModalResult::Ok);
}

// Mode 3 is refused here although the constructor knows it: this function returns nothing, so a
// typed password would be lost. The modal result is ignored because okClicked has already done the
// work.
void TFRSumSlyzh::scShowSlysh(FiscalRegister& fr, int mode) {
    if (mode < 0 || mode > 2)
        throw core::Exception(
            kvtr::tr("f_FRSumSlyzh.scShowSlysh.Exception", u"Неподдерживаемый режим показа формы") +
            utl::placeTrailer(QStringLiteral("TFRSumSlyzh::scShowSlysh"), QStringLiteral("f_FRSumSlyzh"),
                              77));
    TFRSumSlyzh dialog(fr, mode);
    dialog.showModal();
}

// An empty optional means the dialog was not confirmed; OK with nothing typed gives an empty
// string instead, and callers must keep the two apart.
std::optional<QString> TFRSumSlyzh::askPassword(FiscalRegister& fr) {
    TFRSumSlyzh dialog(fr, 3);
    if (dialog.showModal() != ui::ModalResult::Ok) return std::nullopt;
    return dialog.password_;
}

// For callers that cannot go on without an answer: Cancel becomes an FRNoSignal exception, while
// an empty password is returned like any other.
QString TFRSumSlyzh::scShowPassword(FiscalRegister& fr) {
    const std::optional<QString> typed = askPassword(fr);
    if (!typed) throw FRNoSignal(noSignalText(), &fr);
    return *typed;
}

}  // namespace KassRegister
