/*
 * Asks for a user name and password, or for the password alone when lockMode is set. KVLoginDialog
 * holds the outcome and the accepted credentials, while TFKVLogin is the window that execute()
 * creates for one showing. OK passes the typed values back to the dialog object, which sets
 * result; success closes the window, and failure reveals a warning strip and shakes it. formShow()
 * has to run before the first shake, because it measures the strip and folds it away.
 */
#include "kvF_Login.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/core/Exception.h"
#include "platform/os/IniFile.h"

namespace utl {

namespace {

// This section and key keep the last accepted user name in the user's ini file; the password is
// not written there.
const QString kSection = QStringLiteral("TFKVLogin");
const QString kUserKey = QStringLiteral("user");

constexpr int kClientWidth = 278;
constexpr int kClientHeight = 144;  // with the message strip
constexpr int kStripHeight = 28;

// The form's texts object is given the prefix "TFKVLogin.", so the code asks for "l_Login" and
// gets the row "TFKVLogin.l_Login". New rows need the same prefix.
const kvtr::Text kLoginTexts[] = {
    {"TFKVLogin.Caption", u"Регистрация", u"Реєстрація"},
    {"TFKVLogin.l_Message", u"Неверные данные. Попробуйте еще раз.", u"Невірні дані. Спробуйте ще раз."},
    {"TFKVLogin.grBx", u"Введите Ваши данные", u"Введіть Ваші дані"},
    {"TFKVLogin.l_Login", u"Имя пользователя", u"Ім'я користувача"},
    {"TFKVLogin.l_Pswd", u"Пароль", u"Пароль"},
    {"TFKVLogin.bt_ChangePass", u"Смена пароля", u"Зміна пароля"},
    {"TFKVLogin.bt_Cancel", u"Отмена", u"Скасувати"},
};

// The banner of the message strip: the warning sign on a band of the info-tip colour.
QPixmap bannerPicture(const QWidget& w) {
    QPixmap pm(24, kStripHeight);
    pm.fill(w.palette().color(QPalette::ToolTipBase));
    QPainter p(&pm);
    const QIcon icon = w.style()->standardIcon(QStyle::SP_MessageBoxWarning);
    // The 16-pixel icon sits centred in the 24 x 28 picture: 4 pixels free on each side, and (28 -
    // 16) / 2 = 6 above and below.
    p.drawPixmap(4, (kStripHeight - 16) / 2, icon.pixmap(16, 16));
    return pm;
}

}  // namespace

// ---- KVLoginDialog --------------------------------------------------------------------------------

KVLoginDialog::KVLoginDialog() = default;

KVLoginDialog::~KVLoginDialog() = default;

// The check handler is required even in lock mode, which does not call it. True comes back only if
// the last attempt was accepted.
bool KVLoginDialog::execute() {
    if (!onCheckUser) {
        throw core::Exception(QStringLiteral(
            "Для KVLoginDialog обязательно нужно задать обработчик проверки пользователя onCheckUser"));
    }
    // Clears the outcome of an earlier run, so closing the window without an attempt counts as a
    // refusal.
    result = false;
    {
        // The inner block destroys the form before onAfterLogin runs, so the handler starts with
        // the login window gone.
        TFKVLogin form(*this);
        form.showModal();
    }
    if (result && onAfterLogin) onAfterLogin(nullptr);
    return result;
}

// The stored login and password change only on acceptance. A failed attempt leaves the earlier
// pair in place, and checkPassword() compares against that password.
bool KVLoginDialog::checkUser(const QString& newLogin, const QString& newPassword) {
    result = onCheckUser(newLogin, newPassword);
    if (result) {
        login = newLogin;
        password = newPassword;
    }
    return result;
}

// Lock mode compares with the stored password exactly, case included, and does not consult
// onCheckUser.
bool KVLoginDialog::checkPassword(const QString& typed) {
    result = typed == password;
    return result;
}

// Giving up while locked asks the application to end instead of returning to it; otherwise the
// caller just gets false.
void KVLoginDialog::cancel() {
    if (lockMode) ui::requestTerminate();
}

// ---- TFKVLogin ------------------------------------------------------------------------------------

constinit const kvtr::Texts TFKVLogin::texts{kLoginTexts, "TFKVLogin."};

// Static, so the height measured by one form serves later ones too. It stays 0 until formShow()
// first hides the strip.
int TFKVLogin::topPanelHeight = 0;

// Lays everything out at the full size with the strip visible; formShow() then folds the strip
// away. Captions that depend on the language are also left to formShow().
TFKVLogin::TFKVLogin(KVLoginDialog& dialog, QWidget* owner)
    : ui::Form(QStringLiteral("FKVLogin"), owner,
               Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      dialog_(dialog) {
    QFont f(QStringLiteral("Verdana"));
    f.setPointSize(8);
    setFont(f);
    setFixedSize(kClientWidth, kClientHeight);
    setWindowTitle(QStringLiteral("Регистрация"));

    pnl_Top = new QFrame(this);
    pnl_Top->setObjectName(QStringLiteral("pnl_Top"));
    pnl_Top->setGeometry(0, 0, kClientWidth, kStripHeight);
    pnl_Top->setAutoFillBackground(true);
    pnl_Top->setBackgroundRole(QPalette::ToolTipBase);
    pnl_Top->setForegroundRole(QPalette::ToolTipText);
    Image1 = new QLabel(pnl_Top);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 24, kStripHeight);
    Image1->setPixmap(bannerPicture(*this));
    l_Message = new QLabel(pnl_Top);
    l_Message->setObjectName(QStringLiteral("l_Message"));
    l_Message->setGeometry(26, 0, kClientWidth - 30, kStripHeight);
    l_Message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l_Message->setForegroundRole(QPalette::ToolTipText);

    // Everything below the strip; it moves up while the strip is hidden.
    body_ = new QWidget(this);
    body_->setGeometry(0, kStripHeight, kClientWidth, kClientHeight - kStripHeight);
    grBx = new QGroupBox(body_);
    grBx->setObjectName(QStringLiteral("grBx"));
    grBx->setGeometry(6, 2, kClientWidth - 12, 76);
    l_Login = new QLabel(grBx);
    l_Login->setObjectName(QStringLiteral("l_Login"));
    l_Login->setGeometry(10, 21, 112, 17);
    e_Name = new QLineEdit(grBx);
    e_Name->setObjectName(QStringLiteral("e_Name"));
    e_Name->setGeometry(124, 19, 132, 21);
    l_Pswd = new QLabel(grBx);
    l_Pswd->setObjectName(QStringLiteral("l_Pswd"));
    l_Pswd->setGeometry(10, 47, 112, 17);
    e_Pass = new QLineEdit(grBx);
    e_Pass->setObjectName(QStringLiteral("e_Pass"));
    e_Pass->setGeometry(124, 45, 132, 21);
    e_Pass->setEchoMode(QLineEdit::Password);
    l_Login->setBuddy(e_Name);
    l_Pswd->setBuddy(e_Pass);

    bt_ChangePass = new QPushButton(body_);
    bt_ChangePass->setObjectName(QStringLiteral("bt_ChangePass"));
    bt_ChangePass->setGeometry(6, 86, 104, 25);
    bt_ChangePass->hide();
    bt_OK = new QPushButton(QStringLiteral("OK"), body_);
    bt_OK->setObjectName(QStringLiteral("bt_OK"));
    bt_OK->setGeometry(116, 86, 75, 25);
    bt_Cancel = new QPushButton(body_);
    bt_Cancel->setObjectName(QStringLiteral("bt_Cancel"));
    bt_Cancel->setGeometry(197, 86, 75, 25);
    setTabOrder(e_Name, e_Pass);
    setTabOrder(e_Pass, bt_OK);
    setTabOrder(bt_OK, bt_Cancel);

    timerShake = new QTimer(this);
    timerShake->setObjectName(QStringLiteral("timerShake"));
    timerShake->setInterval(100);
    a_fastLogin = new QAction(this);
    a_fastLogin->setObjectName(QStringLiteral("a_fastLogin"));
    a_fastLogin->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y));
    a_fastLogin->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only once its action belongs to a widget, and no menu or button holds this
    // one.
    addAction(a_fastLogin);

    setDefaultButton(bt_OK);
    setCancelButton(bt_Cancel);
    connect(bt_OK, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { bt_OKClick(); }); });
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { bt_CancelClick(); }); });
    connect(a_fastLogin, &QAction::triggered, this,
            [this] { ui::runGuarded([this] { a_fastLoginExecute(); }); });
    connect(timerShake, &QTimer::timeout, this, &TFKVLogin::timerShakeTimer);
}

TFKVLogin::~TFKVLogin() = default;

// isHidden() asks whether the strip itself was hidden, so the answer is right even while the form
// is not yet on screen, when isVisible() would be false in both cases.
void TFKVLogin::placeBody() {
    body_->move(0, pnl_Top->isHidden() ? 0 : pnl_Top->height());
}

// Folds the strip only if it is showing, so a repeated show does not shrink the form twice. The
// first time, 144 - 28 leaves a height of 116.
void TFKVLogin::formShow() {
    if (!pnl_Top->isHidden()) {
        topPanelHeight = pnl_Top->height();
        setFixedSize(width(), height() - topPanelHeight);
        pnl_Top->hide();
        placeBody();
    }
    // A remembered name sends the focus straight to the password; without one the user starts at
    // the name.
    e_Name->setText(os::IniFile(SettingsFile::userIniFileName()).readString(kSection, kUserKey, QString()));
    (e_Name->text().isEmpty() ? e_Name : e_Pass)->setFocus();

    setWindowTitle(texts("Caption"));
    l_Message->setText(texts("l_Message"));
    grBx->setTitle(texts("grBx"));
    l_Login->setText(texts("l_Login"));
    l_Pswd->setText(texts("l_Pswd"));
    bt_ChangePass->setText(texts("bt_ChangePass"));
    bt_Cancel->setText(texts("bt_Cancel"));
}

// Both branches read the password before clearing the field, and clear it whether or not it was
// accepted, so each retry starts empty.
void TFKVLogin::bt_OKClick() {
    if (!dialog_.lockMode) {
        const bool accepted = dialog_.checkUser(e_Name->text(), e_Pass->text());
        e_Pass->clear();
        if (accepted) {
            // Written only after acceptance, so a mistyped name is not offered next time.
            os::IniFile(SettingsFile::userIniFileName()).writeString(kSection, kUserKey, e_Name->text());
            setModalResult(ui::ModalResult::Ok);
        } else {
            shake();
        }
        return;
    }
    // The name field plays no part in unlocking, and the remembered name is not rewritten.
    const bool accepted = dialog_.checkPassword(e_Pass->text());
    e_Pass->clear();
    if (accepted) {
        setModalResult(ui::ModalResult::Ok);
    } else {
        shake();
    }
}

void TFKVLogin::bt_CancelClick() {
    dialog_.cancel();
    setModalResult(ui::ModalResult::Cancel);
}

void TFKVLogin::a_fastLoginExecute() {
    e_Pass->setText(e_Name->text());
    // Lets the filled field be painted before bt_OKClick() clears it. Other waiting events are
    // handled here as well.
    QCoreApplication::processEvents();
    bt_OKClick();
}

// The form grows only while the strip is hidden, from 116 back to 144, so further failures do not
// make it taller. Resetting the count gives each failure a full run of its own.
void TFKVLogin::shake() {
    if (pnl_Top->isHidden()) {
        pnl_Top->show();
        setFixedSize(width(), height() + topPanelHeight);
        placeBody();
    }
    shakeCount = 0;
    timerShake->setInterval(75);
    timerShake->start();
}

// Steps alternate 4 pixels right and 4 left, so a full run of eight ends where it began, after
// about 8 x 75 = 600 ms. The limit must stay even, or the window would finish 4 pixels to the
// right.
void TFKVLogin::timerShakeTimer() {
    move(x() + (shakeCount % 2 == 0 ? 4 : -4), y());
    ++shakeCount;
    if (shakeCount >= 8) timerShake->stop();
}

}  // namespace utl
