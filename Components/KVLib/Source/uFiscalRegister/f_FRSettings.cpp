/*
 * Drives the register's programming dialog: the widgets hold what the user types, and logic_ does
 * the work with the device and is asked again for what to show. The constructor builds the
 * widgets, fills in their words and connects them; load then rereads the device and fills the
 * fields. currentTab_ and currentPage_ name the scheme and page the fields still belong to, so on
 * a switch the handlers first hand over the old values under the old index and only then move on.
 * loading_ marks values written by the form itself, so that filling the rate is not taken for an
 * edit.
 */
#include "f_FRSettings.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace KassRegister {

namespace {

// The parent owns the widget, so nothing here deletes it. The object name repeats the member's
// name, and findChild and style sheets can reach the widget by it.
template <class W>
W* named(QWidget* parent, const char* name) {
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The partly checked state is a third answer, not a kind of "on": a box the user never touched
// yields Undecided.
FlagChoice flagOf(const QCheckBox* box) {
    switch (box->checkState()) {
        case Qt::Checked:
            return FlagChoice::On;
        case Qt::Unchecked:
            return FlagChoice::Off;
        default:
            return FlagChoice::Undecided;
    }
}

}  // namespace

// The order matters. setTexts and wire use widgets that buildLayout creates, and wire comes last
// because building already sends signals: the first tab added to a bar makes it current, and
// setting a number changes its value. None of that may reach the handlers.
TFRSettingsForm::TFRSettingsForm(FRMariya& fr, FRProgramming::Clock clock, QWidget* owner)
    : ui::Form(QStringLiteral("FRSettingsForm"), owner), logic_(fr, std::move(clock)) {
    buildLayout();
    setTexts();
    wire();
}

void TFRSettingsForm::buildReceiptPage() {
    ts_Chek = named<QWidget>(pc_Settings, "ts_Chek");
    gb_Valyta = named<QGroupBox>(ts_Chek, "gb_Valyta");
    l_Name = named<QLabel>(gb_Valyta, "l_Name");
    ed_ValName = named<QLineEdit>(gb_Valyta, "ed_ValName");
    // The limit also cuts text set by the program, so a longer currency name put here by
    // showDevice shows only its first three characters. The other limited fields behave alike.
    ed_ValName->setMaxLength(3);
    l_CommaNum = named<QLabel>(gb_Valyta, "l_CommaNum");
    // The register's numbers keep their ranges as typed: a number past them is refused naming the field.
    se_CommaNum = new ui::NumberEdit(0, gb_Valyta);
    se_CommaNum->setObjectName(QStringLiteral("se_CommaNum"));
    se_CommaNum->setDisplayFormat(QStringLiteral("0"));
    se_CommaNum->setRule(data::NumberRule::within(0, 0, 4));
    se_CommaNum->setValue(2);
    l_CommaNum->setBuddy(se_CommaNum);
    auto* valyta = new QGridLayout(gb_Valyta);
    valyta->addWidget(l_Name, 0, 0);
    valyta->addWidget(ed_ValName, 0, 1);
    valyta->addWidget(l_CommaNum, 1, 0);
    valyta->addWidget(se_CommaNum, 1, 1);

    gb_Zagol = named<QGroupBox>(ts_Chek, "gb_Zagol");
    l_TopText = named<QLabel>(gb_Zagol, "l_TopText");
    ed_TopText = named<QLineEdit>(gb_Zagol, "ed_TopText");
    ed_TopText->setMaxLength(18);
    l_BotText = named<QLabel>(gb_Zagol, "l_BotText");
    ed_BotText = named<QLineEdit>(gb_Zagol, "ed_BotText");
    ed_BotText->setMaxLength(18);
    auto* zagol = new QGridLayout(gb_Zagol);
    zagol->addWidget(l_TopText, 0, 0);
    zagol->addWidget(ed_TopText, 0, 1);
    zagol->addWidget(l_BotText, 1, 0);
    zagol->addWidget(ed_BotText, 1, 1);

    cb_AutoUchet = named<QCheckBox>(ts_Chek, "cb_AutoUchet");
    cb_RaschetNal = named<QCheckBox>(ts_Chek, "cb_RaschetNal");
    cb_PrintNalogs = named<QCheckBox>(ts_Chek, "cb_PrintNalogs");
    // The flags start undecided, and showDevice never sets them. Clicks then go from undecided to
    // checked, unchecked and back to undecided, so the user can withdraw an answer.
    for (QCheckBox* box : {cb_AutoUchet, cb_RaschetNal, cb_PrintNalogs}) {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    }
    l_TimeCorrect = named<QLabel>(ts_Chek, "l_TimeCorrect");
    med_FRTime = named<QLineEdit>(ts_Chek, "med_FRTime");
    // The mask checks digits, not hours and minutes: 29:75 can be typed. A field left blank reads
    // as ":" rather than as an empty string, since the separator belongs to the text.
    med_FRTime->setInputMask(QStringLiteral("99:99"));
    btn_CurTime = named<QPushButton>(ts_Chek, "btn_CurTime");
    btn_SlyshZarv = named<QPushButton>(ts_Chek, "btn_SlyshZarv");

    auto* time = new QHBoxLayout;
    time->addWidget(l_TimeCorrect);
    time->addWidget(med_FRTime);
    time->addWidget(btn_CurTime);
    auto* page = new QVBoxLayout(ts_Chek);
    page->addWidget(gb_Valyta);
    page->addWidget(gb_Zagol);
    page->addWidget(cb_AutoUchet);
    page->addWidget(cb_RaschetNal);
    page->addWidget(cb_PrintNalogs);
    page->addLayout(time);
    page->addWidget(btn_SlyshZarv);
    page->addStretch(1);
}

void TFRSettingsForm::buildTaxPage() {
    ts_Nalogs = named<QWidget>(pc_Settings, "ts_Nalogs");
    tc_FRNalogs = named<QTabBar>(ts_Nalogs, "tc_FRNalogs");
    // The tabs carry consecutive Cyrillic capitals from U+0410: index 0 gives А and index 7 gives
    // З. The index, not the letter, is what logic_ receives as the scheme's number.
    for (int i = 0; i < 8; ++i) tc_FRNalogs->addTab(QString(QChar(0x0410 + i)));

    bx_HalogScheme = named<QGroupBox>(ts_Nalogs, "bx_HalogScheme");
    l_TaxVal = named<QLabel>(bx_HalogScheme, "l_TaxVal");
    ed_TaxVal = new ui::NumberEdit(0, bx_HalogScheme);
    ed_TaxVal->setObjectName(QStringLiteral("ed_TaxVal"));
    ed_TaxVal->setDisplayFormat(QStringLiteral("0"));
    ed_TaxVal->setRule(data::NumberRule::within(0, 0, 9999));
    l_TaxVal->setBuddy(ed_TaxVal);
    rg_FRNalogType = named<QGroupBox>(bx_HalogScheme, "rg_FRNalogType");
    nalogTypes = new QButtonGroup(this);
    auto* types = new QVBoxLayout(rg_FRNalogType);
    // The button's id is the scheme's type itself, 0 to 2. showScheme compares it with the type
    // read, nalogType returns it and setTexts finds the button by it, so the ids must stay in step
    // with the type values.
    for (int type = 0; type < 3; ++type) {
        auto* button = new QRadioButton(rg_FRNalogType);
        button->setObjectName(QStringLiteral("rb_NalogType%1").arg(type));
        nalogTypes->addButton(button, type);
        types->addWidget(button);
    }
    auto* scheme = new QVBoxLayout(bx_HalogScheme);
    scheme->addWidget(l_TaxVal);
    scheme->addWidget(ed_TaxVal);
    scheme->addWidget(rg_FRNalogType);

    bx_NalogName = named<QGroupBox>(ts_Nalogs, "bx_NalogName");
    ed_NalogName = named<QLineEdit>(bx_NalogName, "ed_NalogName");
    ed_NalogName->setMaxLength(5);
    bt_SetNalogName = named<QPushButton>(bx_NalogName, "bt_SetNalogName");
    auto* name = new QHBoxLayout(bx_NalogName);
    name->addWidget(ed_NalogName);
    name->addWidget(bt_SetNalogName);

    auto* page = new QVBoxLayout(ts_Nalogs);
    page->addWidget(tc_FRNalogs);
    page->addWidget(bx_HalogScheme);
    page->addWidget(bx_NalogName);
    page->addStretch(1);
}

// The pages are built before they are added, and the order of adding fixes their indexes: 0 for
// the receipt, 1 for the taxes. setTexts titles the tabs by these numbers, and saveClicked and
// pageChanged turn the index into a SettingsPage.
void TFRSettingsForm::buildLayout() {
    resize(440, 520);
    l_Message = named<QLabel>(this, "l_Message");
    pc_Settings = named<QTabWidget>(this, "pc_Settings");
    buildReceiptPage();
    buildTaxPage();
    pc_Settings->addTab(ts_Chek, QString());
    pc_Settings->addTab(ts_Nalogs, QString());
    btn_Save = named<QPushButton>(this, "btn_Save");
    btn_Close = named<QPushButton>(this, "btn_Close");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_Save);
    buttons->addWidget(btn_Close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(l_Message);
    layout->addWidget(pc_Settings);
    layout->addLayout(buttons);
    setDefaultButton(btn_Save);
    setCancelButton(btn_Close);
}

void TFRSettingsForm::setTexts() {
    setWindowTitle(frDialogText("f_RSettingsForm.Caption"));
    l_Message->setText(frDialogText("f_RSettingsForm.l_Message.Caption"));
    pc_Settings->setTabText(0, frDialogText("f_RSettingsForm.ts_Chek"));
    pc_Settings->setTabText(1, frDialogText("f_RSettingsForm.tc_FRNalogs.Caption"));
    gb_Valyta->setTitle(frDialogText("f_RSettingsForm.gb_Valyta"));
    l_Name->setText(frDialogText("f_RSettingsForm.l_Name.Caption"));
    l_Name->setToolTip(frDialogText("f_RSettingsForm.l_Name.Hint"));
    ed_ValName->setToolTip(frDialogText("f_RSettingsForm.l_Name.Hint"));
    l_CommaNum->setText(frDialogText("f_RSettingsForm.l_CommaNum"));
    gb_Zagol->setTitle(frDialogText("f_RSettingsForm.gb_Zagol"));
    l_TopText->setText(frDialogText("f_RSettingsForm.l_TopText"));
    l_BotText->setText(frDialogText("f_RSettingsForm.l_BotText"));
    const QString hint = frDialogText("f_RSettingsForm.Hint");
    // The list's type is spelled out because a bare brace list of different widget pointers has no
    // common type to deduce.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{ed_BotText, cb_AutoUchet, cb_RaschetNal, cb_PrintNalogs})
        widget->setToolTip(hint);
    cb_AutoUchet->setText(frDialogText("f_RSettingsForm.cb_AutoUchet.Caption"));
    cb_RaschetNal->setText(frDialogText("f_RSettingsForm.cb_RaschetNal.Caption"));
    cb_PrintNalogs->setText(frDialogText("f_RSettingsForm.cb_PrintNalogs.Caption"));
    l_TimeCorrect->setText(frDialogText("f_RSettingsForm.l_TimeCorrect.Caption"));
    med_FRTime->setToolTip(frDialogText("f_RSettingsForm.med_FRTime.Hint"));
    btn_CurTime->setText(frDialogText("f_RSettingsForm.btn_CurTime.Caption"));
    btn_SlyshZarv->setText(frDialogText("f_RSettingsForm.btn_SlyshZarv.Caption"));
    btn_SlyshZarv->setToolTip(frDialogText("f_RSettingsForm.btn_SlyshZarv.Hint"));
    bx_NalogName->setTitle(frDialogText("f_RSettingsForm.bx_NalogName.Caption"));
    const QString nameHint = frDialogText("f_RSettingsForm.bx_NalogName.Hint");
    for (QWidget* widget : std::initializer_list<QWidget*>{bx_NalogName, ed_NalogName, bt_SetNalogName})
        widget->setToolTip(nameHint);
    bt_SetNalogName->setText(frDialogText("f_RSettingsForm.bt_SetNalogName.Caption"));
    bx_HalogScheme->setTitle(frDialogText("f_RSettingsForm.bx_HalogScheme.Caption"));
    l_TaxVal->setText(frDialogText("f_RSettingsForm.l_TaxVal.Caption"));
    rg_FRNalogType->setTitle(frDialogText("f_RSettingsForm.rg_FRNalogType.Caption"));
    const char* typeKeys[] = {"f_RSettingsForm.rg_FRNalogType.Items[0].Text",
                              "f_RSettingsForm.rg_FRNalogType.Items[1].Text",
                              "f_RSettingsForm.rg_FRNalogType.Items[2].Text"};
    for (int type = 0; type < 3; ++type) nalogTypes->button(type)->setText(frDialogText(typeKeys[type]));
    btn_Save->setText(frDialogText("f_RSettingsForm.btn_Save.Caption"));
    btn_Close->setText(frDialogText("f_RSettingsForm.btn_Close.Caption"));
}

void TFRSettingsForm::wire() {
    // showScheme writes the rate through the same field the user edits, and valueChanged fires for
    // both. Without the test of loading_, merely showing another scheme would mark the settings as
    // changed.
    const auto markChanged = [this] {
        if (!loading_) logic_.markChanged();
    };
    connect(ed_TaxVal, &ui::NumberEdit::valueChanged, this, markChanged);
    // idClicked comes from the user's clicks only, so the setChecked calls in showScheme do not
    // raise it.
    connect(nalogTypes, &QButtonGroup::idClicked, this, markChanged);
    for (QCheckBox* box : {cb_AutoUchet, cb_RaschetNal, cb_PrintNalogs})
        connect(box, &QCheckBox::clicked, this, [this, box, markChanged] {
            // Coming back to undecided marks nothing, as there is then no answer to save; a mark
            // made by an earlier click is not taken back here.
            if (box->checkState() != Qt::PartiallyChecked) markChanged();
        });
    connect(tc_FRNalogs, &QTabBar::currentChanged, this, [this](int tab) { tabChanged(tab); });
    connect(pc_Settings, &QTabWidget::currentChanged, this, [this](int page) { pageChanged(page); });
    onSave(btn_Save, [this] { saveClicked(); });
    connect(btn_Close, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    connect(btn_CurTime, &QPushButton::clicked, this, [this] { med_FRTime->setText(logic_.currentTime()); });
    connect(btn_SlyshZarv, &QPushButton::clicked, this,
            [this] { ui::runGuarded([this] { logic_.changeServiceMessages(); }); });
    connect(bt_SetNalogName, &QPushButton::clicked, this, [this] {
        ui::runGuarded([this] {
            // The field is cleared only after the call returns. If it throws, the typed name stays
            // for another try.
            logic_.setTaxName(currentTab_, ed_NalogName->text());
            ed_NalogName->clear();
        });
    });
}

// The reread has to come first: showDevice only copies what logic_ holds into the fields.
void TFRSettingsForm::load() {
    logic_.reread();
    showDevice();
}

// Fills the currency, the decimals, the header and the current tab's scheme. The bottom line, the
// time and the flags are not touched and keep what the user entered.
void TFRSettingsForm::showDevice() {
    loading_ = true;
    ed_ValName->setText(logic_.currencyName());
    se_CommaNum->setValue(logic_.decimals());
    ed_TopText->setText(logic_.header());
    showScheme();
    loading_ = false;
}

// Runs both inside showDevice and on its own from tabChanged. It therefore puts back the loading_
// it found instead of plain false, which would end the caller's loading early.
void TFRSettingsForm::showScheme() {
    const bool wasLoading = loading_;
    loading_ = true;
    const NalogsSettings scheme = logic_.scheme(currentTab_);
    // A negative rate is shown as 0, the lowest value the field's rule admits.
    ed_TaxVal->setValue(std::max(0, scheme.rate));
    // A scheme the device does not have shows no type.
    nalogTypes->setExclusive(false);
    // An exclusive group refuses to uncheck its checked button, hence the switch to non-exclusive
    // around the loop. Type 1 checks the middle button and clears its neighbours; a type outside 0
    // to 2 clears them all, and nalogType then answers 255.
    for (QAbstractButton* button : nalogTypes->buttons())
        button->setChecked(nalogTypes->id(button) == scheme.type);
    nalogTypes->setExclusive(true);
    // A name typed for the previous tab must not be sent for this one, since bt_SetNalogName uses
    // whatever tab is current.
    ed_NalogName->clear();
    loading_ = wasLoading;
}

// checkedId gives -1 when no button is checked; logic_ gets 255 in its place.
int TFRSettingsForm::nalogType() const {
    const int type = nalogTypes->checkedId();
    return type < 0 ? 255 : type;
}

// Takes the fields as they stand, without checking them. The designated initializers must follow
// the order in which ReceiptPage declares its members.
ReceiptPage TFRSettingsForm::receiptPage() const {
    return ReceiptPage{.currencyName = ed_ValName->text(),
                       .decimals = static_cast<int>(se_CommaNum->value()),
                       .header = ed_TopText->text(),
                       .bottomLine = ed_BotText->text(),
                       .time = med_FRTime->text(),
                       .autoCashAccounting = flagOf(cb_AutoUchet),
                       .taxCalcMode = flagOf(cb_RaschetNal),
                       .taxPrintMode = flagOf(cb_PrintNalogs)};
}

void TFRSettingsForm::focusTime() {
    med_FRTime->setFocus();
}

// Saves the visible page only. For taxes it passes just the current tab's values, because those of
// a tab left earlier went to logic_ through tabChanged. A false answer from saveReceiptPage sends
// the user to the time field.
void TFRSettingsForm::saveClicked() {
    if (pc_Settings->currentIndex() == int(SettingsPage::Receipt)) {
        if (!logic_.saveReceiptPage(receiptPage())) focusTime();
    } else {
        logic_.saveTaxPage(currentTab_, nalogType(), static_cast<int>(ed_TaxVal->value()));
    }
}

void TFRSettingsForm::tabChanged(int tab) {
    ui::runGuarded([this, tab] {
        // The tab bar has already moved, but the fields still show the old scheme. Going from tab
        // 2 to tab 5 stores them under 2, then sets currentTab_ to 5 and shows scheme 5; moving
        // the index first would write scheme 2's values over scheme 5.
        logic_.storeScheme(currentTab_, nalogType(), static_cast<int>(ed_TaxVal->value()));
        currentTab_ = tab;
        showScheme();
    });
}

// Runs after the tab widget has already switched, so a switch that cannot be completed has to be
// undone. currentPage_ moves only at the end, once the old page was accepted and the device shown.
void TFRSettingsForm::pageChanged(int page) {
    if (page == currentPage_) return;
    const int leaving = currentPage_;
    bool refused = false;
    bool shown = false;
    ui::runGuarded([&] {
        // Both pages' values are passed whichever one is being left; the first argument tells
        // which it is.
        refused = !logic_.leavePage(SettingsPage(leaving), receiptPage(), currentTab_, nalogType(),
                                    static_cast<int>(ed_TaxVal->value()));
        if (refused) return;
        // showDevice does not refill this field, so without the clearing the same bottom line
        // would be passed again with the next receipt page.
        ed_BotText->clear();
        showDevice();
        // Set last, so it stays false after a refusal and after an exception from any step above.
        shown = true;
    });
    if (!shown) {
        // A refused time, or a register failure while saving or reading the device: the page being
        // left stays with its edits, rather than the new one over values never read.
        const QSignalBlocker blocker(pc_Settings);
        // currentPage_ has not moved yet, so both agree again: a refused switch from 0 to 1 ends
        // with index and currentPage_ at 0.
        pc_Settings->setCurrentIndex(leaving);
        if (refused) focusTime();
        return;
    }
    currentPage_ = page;
}

// The dialog lives on the stack for the length of the modal call. Its owner may be null when no
// window is active. The device is read when the form is shown, through formShow, so load is not
// called here.
void TFRSettingsForm::scShow(FRMariya& fr) {
    TFRSettingsForm dialog(fr, &QTime::currentTime, QApplication::activeWindow());
    dialog.showModal();
}

}  // namespace KassRegister
