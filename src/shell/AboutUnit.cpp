/*
 * Builds the about box in code and reacts to its two links. The constructor first creates the
 * widgets and then gives them their texts in both languages; the years and versions are filled in
 * only when the box is shown. The mail and web links are plain labels, so the form watches their
 * mouse events through an event filter and calls the matching click method. The single button
 * closes the box.
 */
#include "AboutUnit.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "U_VersionManager.h"
#include "kv_Translator.h"
#include "platform/os/Shell.h"

namespace TolvMain {

namespace {

// The maker's details; the pictures are in the program's image resource beside the splash picture.
constexpr const char16_t* kMail = u"tolvanix@example.org";
constexpr const char16_t* kSite = u"www.example.org";
constexpr const char16_t* kPhone = u"+380 (44) 000-00-00";

// Creates a centred label, adds it to the end of the layout and returns it, so the order of the
// calls is the order on screen. A point size of 0 keeps the inherited font size.
QLabel* addLabel(QWidget* parent, QBoxLayout* layout, const char* name, int pointSize = 0) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignHCenter);
    if (pointSize > 0) {
        QFont f = label->font();
        f.setPointSize(pointSize);
        label->setFont(f);
    }
    layout->addWidget(label);
    return label;
}

// Only gives the label the look of a link. The caller must also install the event filter, or a
// click does nothing.
QLabel* addLink(QWidget* parent, QBoxLayout* layout, const char* name) {
    QLabel* label = addLabel(parent, layout, name);
    QFont f = label->font();
    f.setUnderline(true);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: blue;"));
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

}  // namespace

const QString TAboutForm::productUrl = QStringLiteral("https://www.example.org/tolvanix/");

TAboutForm::TAboutForm(QWidget* owner)
    : ui::Form(QStringLiteral("AboutBox"), owner,
               Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint) {
    // The order matters: addTexts() writes into labels that buildLayout() creates.
    buildLayout();
    addTexts();
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::buildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The info-tip colour of the platform's hint windows.
    Panel1->setAutoFillBackground(true);
    // Only the window colour of this panel's palette is replaced, by the platform's tooltip
    // background. It shows because the panel is set to fill its own background; a plain frame
    // would leave its parent's visible.
    QPalette tip = Panel1->palette();
    tip.setColor(QPalette::Window, tip.color(QPalette::ToolTipBase));
    Panel1->setPalette(tip);
    outer->addWidget(Panel1);
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(6, 6, 6, 6);

    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::StyledPanel);
    auto* left = new QVBoxLayout(Panel2);
    left->setContentsMargins(0, 0, 0, 0);
    ProgramIcon = new QLabel(Panel2);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/tolvanix/about.png")));
    ProgramIcon->setScaledContents(true);
    left->addWidget(ProgramIcon);
    row->addWidget(Panel2);

    Panel3 = new QFrame(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* right = new QVBoxLayout(Panel3);
    right->setSpacing(3);
    Image1 = new QLabel(Panel3);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap(QStringLiteral(":/tolvanix/about_logo.png")));
    Image1->setAlignment(Qt::AlignHCenter);
    right->addWidget(Image1);
    Label2 = addLabel(Panel3, right, "Label2");
    QFont bold = Label2->font();
    bold.setBold(true);
    bold.setPointSize(12);
    Label2->setFont(bold);
    l_verProg = addLabel(Panel3, right, "l_verProg");
    l_verDb = addLabel(Panel3, right, "l_verDb", 7);
    right->addSpacing(6);
    Label3 = addLabel(Panel3, right, "Label3");
    l_Years = addLabel(Panel3, right, "l_Years");
    L_mail = addLink(Panel3, right, "L_mail");
    L_url = addLink(Panel3, right, "L_url");
    Label1 = addLabel(Panel3, right, "Label1");
    right->addSpacing(6);
    Label4 = addLabel(Panel3, right, "Label4", 7);
    Label5 = addLabel(Panel3, right, "Label5", 7);
    Label6 = addLabel(Panel3, right, "Label6", 7);
    right->addSpacing(6);
    OKButton = new QPushButton(Panel3);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    right->addWidget(OKButton, 0, Qt::AlignHCenter);
    row->addWidget(Panel3, 1);

    // QLabel has no signal for a click on plain text, so the form receives the events of both
    // labels in eventFilter().
    L_mail->installEventFilter(this);
    L_url->installEventFilter(this);
    // The box asks for no decision, so its one button is both the default and the cancel button
    // and reports Cancel.
    setDefaultButton(OKButton);
    setCancelButton(OKButton);
    connect(OKButton, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    // Width and height are raised separately to at least 360 and 280: a hint of 300 by 320 gives
    // 360 by 320. The size is then fixed.
    setFixedSize(sizeHint().expandedTo(QSize(360, 280)));
}

// Captions that differ by language are registered in Russian and Ukrainian; the product name,
// mail, site and OK are set directly, as they read the same in both. applyLanguage() comes last,
// after everything is registered.
void TAboutForm::addTexts() {
    addCaption(this, "windowTitle", QStringLiteral("О программе"), QStringLiteral("Про програму"));
    Label2->setText(QStringLiteral("Tolvanix"));
    addCaption(Label3, "text", QStringLiteral("© Разработчики Tolvanix"),
               QStringLiteral("© Розробники Tolvanix"));
    L_mail->setText(QString::fromUtf16(kMail));
    L_url->setText(QString::fromUtf16(kSite));
    addCaption(Label1, "text", QStringLiteral("тел. ") + QString::fromUtf16(kPhone),
               QStringLiteral("тел. ") + QString::fromUtf16(kPhone));
    addCaption(Label4, "text", QStringLiteral("Программа защищена законом Украины"),
               QStringLiteral("Програма захищена законом України"));
    addCaption(Label5, "text", QStringLiteral("«Об авторском праве и смежных правах»."),
               QStringLiteral("«Про авторське право і суміжні права»."));
    addCaption(Label6, "text", QStringLiteral("Незаконное копирование преследуется."),
               QStringLiteral("Незаконне копіювання переслідується."));
    OKButton->setText(QStringLiteral("OK"));
    // The trailing spaces are needed, because formShow() appends the version number directly to
    // these texts.
    static const kvtr::Text texts[] = {
        {"IDS_3", u"Версия ", u"Версія "},
        {"IDS_4", u"БД ", u"БД "},
    };
    addMessages(texts);
    applyLanguage();
}

// The compiler pads a one-digit day with a space, so the year starts at index 7 in both "May 25
// 2009" and "May  5 2009", and the result is "2002-2009". A text too short to hold a year gives
// just "2002-".
QString TAboutForm::yearsText(const QString& buildDate) {
    return QStringLiteral("2002-") + buildDate.mid(7, 4);
}

// The version prefixes are fetched at this point, so they follow the language in force when the
// box is shown.
void TAboutForm::formShow() {
    l_Years->setText(yearsText(buildDate));
    const Common::VersionManager versions;
    l_verProg->setText(message(QStringLiteral("IDS_3")) + versions.getProgramVersion());
    l_verDb->setText(message(QStringLiteral("IDS_4")) + versions.getDbVersion());
}

void TAboutForm::L_mailClick() {
    // Nothing to report when no mail program takes it.
    os::openUrl(QStringLiteral("mailto:") + L_mail->text() + QStringLiteral("?subject=Tolvanix"));
}

void TAboutForm::L_urlClick() {
    os::openUrl(productUrl);
}

// Acts on the release of the left button; the type is tested first because only then is the cast
// to a mouse event valid. The event is passed on to the base form in every case, so the labels
// still get their normal handling.
bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == L_mail) L_mailClick();
        if (watched == L_url) L_urlClick();
    }
    return ui::Form::eventFilter(watched, event);
}

}  // namespace TolvMain
