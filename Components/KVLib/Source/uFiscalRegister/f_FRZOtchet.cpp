/*
 * Lets the user pick a periodic fiscal report by dates, by numbers or in full, and sends the
 * choice to the register. The checked radio button is the only record of the report kind: kind()
 * reads it, setKind() changes it, and showFields() shows the input fields that belong to it. Print
 * gathers the kind and the field values into one ZReportChoice for printPeriodicReport().
 * buildLayout() has to run before the rest of the constructor, because it creates the widgets that
 * the texts and signals are attached to.
 */
#include "f_FRZOtchet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace KassRegister {

namespace {

QLineEdit* numberEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // Up to four optional digits; the blanks are not part of the text.
    edit->setInputMask(QStringLiteral("0000;_"));
    return edit;
}

}  // namespace

TFRZOtchet::TFRZOtchet(FiscalRegister& fr) : ui::Form(QStringLiteral("FRZOtchet")), fr_(fr) {
    buildLayout();
    setTexts();
    setDefaultButton(btn_Print);
    setCancelButton(btn_Cancel);
    // The clicked signal comes from a user's click or from click(), not from setChecked(), so code
    // that checks a button directly must call showFields() itself, as the constructor does below.
    for (QRadioButton* button : {rb_Dates, rb_Numbers, rb_Full})
        connect(button, &QRadioButton::clicked, this, [this] { showFields(); });
    connect(btn_Print, &QPushButton::clicked, this, [this] { printClicked(); });
    connect(btn_Cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    const core::DateTime today = core::DateTime::today();
    de_From->setDate(today);
    de_To->setDate(today);
    rb_Dates->setChecked(true);
    showFields();
}

void TFRZOtchet::buildLayout() {
    resize(260, 200);
    rg_FROtchet = new QGroupBox(this);
    rg_FROtchet->setObjectName(QStringLiteral("rg_FROtchet"));
    // The shared parent makes the three radio buttons exclusive, so checking one clears the
    // others.
    rb_Dates = new QRadioButton(rg_FROtchet);
    rb_Numbers = new QRadioButton(rg_FROtchet);
    rb_Full = new QRadioButton(rg_FROtchet);
    auto* radios = new QVBoxLayout(rg_FROtchet);
    for (QRadioButton* button : {rb_Dates, rb_Numbers, rb_Full}) radios->addWidget(button);

    lb_From = new QLabel(this);
    lb_From->setObjectName(QStringLiteral("lb_From"));
    lb_To = new QLabel(this);
    lb_To->setObjectName(QStringLiteral("lb_To"));
    de_From = new ui::DateEdit(this);
    de_From->setObjectName(QStringLiteral("de_From"));
    de_To = new ui::DateEdit(this);
    de_To->setObjectName(QStringLiteral("de_To"));
    ed_From = numberEdit(this, "ed_From");
    ed_To = numberEdit(this, "ed_To");
    btn_Print = new QPushButton(this);
    btn_Print->setObjectName(QStringLiteral("btn_Print"));
    btn_Cancel = new QPushButton(this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));

    auto* fields = new QGridLayout;
    // Each row holds a date editor and a number editor; a hidden widget takes no room in the
    // layout, so one pair at most is seen.
    fields->addWidget(lb_From, 0, 0);
    fields->addWidget(de_From, 0, 1);
    fields->addWidget(ed_From, 0, 2);
    fields->addWidget(lb_To, 1, 0);
    fields->addWidget(de_To, 1, 1);
    fields->addWidget(ed_To, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_Print);
    buttons->addWidget(btn_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rg_FROtchet);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(buttons);
}

void TFRZOtchet::setTexts() {
    setWindowTitle(frDialogText("f_FRZOtchet.Caption"));
    rg_FROtchet->setTitle(frDialogText("f_FRZOtchet.rg_FROtchet.Caption"));
    // The string indexes follow the order dates, numbers, full, so each text must stay with its
    // own button.
    rb_Dates->setText(frDialogText("f_FRZOtchet.rg_FROtchet.Items[0].Strings[0]"));
    rb_Numbers->setText(frDialogText("f_FRZOtchet.rg_FROtchet.Items[0].Strings[1]"));
    rb_Full->setText(frDialogText("f_FRZOtchet.rg_FROtchet.Items[0].Strings[2]"));
    lb_From->setText(frDialogText("f_FRZOtchet.lb_From.Caption"));
    lb_To->setText(frDialogText("f_FRZOtchet.lb_To.Caption"));
    btn_Print->setText(frDialogText("f_FRZOtchet.btn_Print.Caption"));
    btn_Cancel->setText(frDialogText("f_FRZOtchet.btn_Cancel.Caption"));
}

ZReportKind TFRZOtchet::kind() const {
    if (rb_Numbers->isChecked()) return ZReportKind::ByNumbers;
    if (rb_Full->isChecked()) return ZReportKind::Full;
    return ZReportKind::ByDates;
}

void TFRZOtchet::setKind(ZReportKind kind) {
    QRadioButton* button = kind == ZReportKind::ByNumbers ? rb_Numbers
                           : kind == ZReportKind::Full    ? rb_Full
                                                          : rb_Dates;
    // Unlike setChecked(), click() also fires the handler that refreshes the visible fields.
    button->click();
}

void TFRZOtchet::showFields() {
    const ZReportKind chosen = kind();
    lb_From->setVisible(chosen != ZReportKind::Full);
    lb_To->setVisible(chosen != ZReportKind::Full);
    de_From->setVisible(chosen == ZReportKind::ByDates);
    de_To->setVisible(chosen == ZReportKind::ByDates);
    ed_From->setVisible(chosen == ZReportKind::ByNumbers);
    ed_To->setVisible(chosen == ZReportKind::ByNumbers);
}

void TFRZOtchet::printClicked() {
    // Hidden editors are read too, so the choice can carry dates and numbers at once, and kind
    // tells which report is meant. The numbers go as typed text and may be empty, since the mask
    // demands no digit.
    const ZReportChoice choice{.kind = kind(),
                               .fromDate = de_From->date(),
                               .toDate = de_To->date(),
                               .fromNumber = ed_From->text(),
                               .toNumber = ed_To->text()};
    // A failed print leaves the dialog open for another try.
    if (printPeriodicReport(fr_, choice)) setModalResult(ui::ModalResult::Ok);
}

void TFRZOtchet::scShow(FiscalRegister& fr) {
    // The modal result is dropped, so the caller cannot tell a print from a cancel.
    TFRZOtchet dialog(fr);
    dialog.showModal();
}

}  // namespace KassRegister
