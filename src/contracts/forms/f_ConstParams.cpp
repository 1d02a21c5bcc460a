/*
 * Builds and runs the modal dialog that edits the default contract terms kept in the DEFAULTS
 * settings. The constructor lays out the controls with local helpers and leaves them without
 * stored values; fill() then loads the settings and the storage kinds, and b_OKClick() writes the
 * same keys back. Those two methods therefore have to agree on key names, value types and the
 * numbering of the kinds. The number fields take their limits from the PENALTY_DEPOSITS columns.
 */
#include "f_ConstParams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "PenaltyDirectories.h"
#include "kv_FbDbIni.h"
#include "platform/ui/NumberEdit.h"
#include "u_NumberColumns.h"

namespace {

const QString kDefaults = QStringLiteral("DEFAULTS");

QString key(const char* name) {
    return QString::fromLatin1(name);
}

}  // namespace

TFConstParams::TFConstParams(QWidget* owner)
    : ui::Form(QStringLiteral("FConstParams"), owner,
               Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    addCaption(this, "windowTitle", QStringLiteral("Постоянные параметры"),
               QStringLiteral("Постійні параметри"));

    auto* layout = new QVBoxLayout(this);
    auto* boxes = new QHBoxLayout;
    layout->addLayout(boxes);
    auto group = [this, boxes](const char* name, const QString& ru, const QString& uk) {
        auto* box = new QGroupBox(this);
        box->setObjectName(key(name));
        addCaption(box, "title", ru, uk);
        // Equal stretch shares the width between the two boxes, and the top alignment lets the
        // shorter one keep its own height.
        boxes->addWidget(box, 1, Qt::AlignTop);
        // The layout has to exist before any control is made: label, number and check add their
        // widgets through box->layout(), which is null until this line.
        auto* column = new QVBoxLayout(box);
        column->setSpacing(3);
        return box;
    };
    auto label = [this](QGroupBox* box, const QString& ru, const QString& uk) {
        auto* l = new QLabel(box);
        addCaption(l, "text", ru, uk);
        box->layout()->addWidget(l);
        return l;
    };
    // Takes two names: name becomes the control's object name, column picks the PENALTY_DEPOSITS
    // rule. label is captured by reference, which holds because both lambdas are used only while
    // the constructor runs.
    auto number = [this, &label](QGroupBox* box, const char* name, const char* column, const QString& ru,
                                 const QString& uk, const QString& hintRu, const QString& hintUk) {
        QLabel* l = label(box, ru, uk);
        // No more than the contract's column the default fills in keeps: its sign, range and decimals.
        const data::NumberRule rule =
            TolvLogic::NumberColumns::of(QStringLiteral("PENALTY_DEPOSITS"), QString::fromLatin1(column));
        auto* edit = new ui::NumberEdit(rule.decimals(), box);
        edit->setObjectName(key(name));
        edit->setRule(rule);
        addCaption(edit, "toolTip", hintRu, hintUk);
        l->setBuddy(edit);
        box->layout()->addWidget(edit);
        return edit;
    };
    auto check = [this](QGroupBox* box, const char* name, const QString& ru, const QString& uk) {
        auto* c = new QCheckBox(box);
        c->setObjectName(key(name));
        addCaption(c, "text", ru, uk);
        box->layout()->addWidget(c);
        return c;
    };

    GroupBox1 =
        group("GroupBox1", QStringLiteral("Расчет процентов"), QStringLiteral("Розрахунок відсотків"));
    DayPercEdit =
        number(GroupBox1, "DayPercEdit", "DEPOSIT_PERC", QStringLiteral("Процент за сутки, %"),
               QStringLiteral("Відсоток за добу, %"), QStringLiteral("Процентная ставка за сутки, %/сутки"),
               QStringLiteral("Відсоткова ставка за добу, %/добу"));
    PenaltyPercEdit =
        number(GroupBox1, "PenaltyPercEdit", "PENALTY_PERC", QStringLiteral("Пеня, %"),
               QStringLiteral("Пеня, %"), QStringLiteral("Процентная ставка пени в день, %/день"),
               QStringLiteral("Відсоткова ставка пені в день, %/день"));
    ce_minAccrualDays = number(GroupBox1, "ce_minAccrualDays", "MIN_ACCRUAL_DAYS",
                               QStringLiteral("Мин срок начислений"), QStringLiteral("Мін. строк нарахувань"),
                               QStringLiteral("Минимальный срок начисления процентов по кредиту, сут."),
                               QStringLiteral("Мінімальний строк нарахування відсотків за кредитом, діб"));
    chBx_isCalcPercWithPenalty = check(GroupBox1, "chBx_isCalcPercWithPenalty",
                                       QStringLiteral("Начислять проценты при начислении пени"),
                                       QStringLiteral("Нараховувати відсотки при нарахуванні пені"));
    // By its hint, this box chooses the base of the penalty. For a loan of 1000 with 50 of
    // interest over the contract's term, the base is 1050 when ticked and 1000 when not.
    chBx_isPenaltyCalcFromRetSum =
        check(GroupBox1, "chBx_isPenaltyCalcFromRetSum", QStringLiteral("Расч. пени от суммы возврата"),
              QStringLiteral("Розрах. пені від суми повернення"));
    addCaption(
        chBx_isPenaltyCalcFromRetSum, "toolTip",
        QStringLiteral("Расчет пени производить от суммы возврата (а не от суммы кредита)\nСумма возврата = "
                       "сумма кредита + проценты за срок договора"),
        QStringLiteral("Розрахунок пені проводити від суми повернення (а не від суми кредиту)\nСума "
                       "повернення = сума кредиту + відсотки за строк договору"));

    GroupBox2 =
        group("GroupBox2", QStringLiteral("Расчет хранения"), QStringLiteral("Розрахунок зберігання"));
    QLabel* kindLabel =
        label(GroupBox2, QStringLiteral("Расчет хранения"), QStringLiteral("Розрахунок зберігання"));
    cbox_StorageTypes = new QComboBox(GroupBox2);
    cbox_StorageTypes->setObjectName(QStringLiteral("cbox_StorageTypes"));
    // Just the listed kinds can be chosen, because the setting keeps a kind's position in the list
    // and free text would have none.
    cbox_StorageTypes->setEditable(false);
    kindLabel->setBuddy(cbox_StorageTypes);
    GroupBox2->layout()->addWidget(cbox_StorageTypes);
    cedit_StorageVal = number(GroupBox2, "cedit_StorageVal", "STORAGE_VAL", QStringLiteral("Значение"),
                              QStringLiteral("Значення"), QStringLiteral("Величина хранения (% или сумма)"),
                              QStringLiteral("Величина зберігання (% або сума)"));
    cedit_MinStorageDays =
        number(GroupBox2, "cedit_MinStorageDays", "STORAGE_MIN_DAYS", QStringLiteral("Мин срок начислений"),
               QStringLiteral("Мін. строк нарахувань"),
               QStringLiteral("Минимальный срок начисления хранения по кредиту, сут."),
               QStringLiteral("Мінімальний строк нарахування зберігання за кредитом, діб"));
    chbox_isStorCalcWPen =
        check(GroupBox2, "chbox_isStorCalcWPen", QStringLiteral("Начислять хранение при начислении пени"),
              QStringLiteral("Нараховувати зберігання при нарахуванні пені"));

    b_OK = new QPushButton(this);
    b_OK->setObjectName(QStringLiteral("b_OK"));
    addCaption(b_OK, "text", QStringLiteral("ОК"), QStringLiteral("ОК"));
    b_Cancel = new QPushButton(this);
    b_Cancel->setObjectName(QStringLiteral("b_Cancel"));
    addCaption(b_Cancel, "text", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(b_OK);
    buttons->addWidget(b_Cancel);
    layout->addLayout(buttons);
    onSave(b_OK, [this] { b_OKClick(); });
    // Cancel needs no undo: until OK the edits live in the controls alone.
    connect(b_Cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    setCancelButton(b_Cancel);

    // Has to precede the resize below, so that sizeHint() measures the captions in the language
    // shown.
    applyLanguage();
    // 460 is the least width: a hint of 400 gives 460, a hint of 510 gives 510. The result is then
    // fixed, so the user cannot resize the dialog.
    resize(qMax(460, sizeHint().width()), sizeHint().height());
    setFixedSize(size());
}

// The modal result can be ignored here, since b_OKClick() has already written the settings by the
// time showModal() returns. fill() must run before the dialog is shown, or the controls would open
// without the stored terms.
void TFConstParams::scExecute() {
    TFConstParams dialog;
    dialog.fill();
    dialog.showModal();
}

// The last argument of each read is the default: zero for rates, amounts and days, the first
// storage kind, and both "with penalty" flags on. Some keys differ from their control's name, such
// as isPenalCalcFromRetSum, so take them from here and not from the control.
void TFConstParams::fill() {
    DayPercEdit->setValue(udb::dbIniReadFloat(kDefaults, key("percent"), 0.0));
    PenaltyPercEdit->setValue(udb::dbIniReadFloat(kDefaults, key("penalty"), 0.0));
    ce_minAccrualDays->setValue(udb::dbIniReadInt(kDefaults, key("minAccrualDays"), 0));
    chBx_isCalcPercWithPenalty->setChecked(udb::dbIniReadBool(kDefaults, key("isCalcPercWithPenalty"), true));
    chBx_isPenaltyCalcFromRetSum->setChecked(
        udb::dbIniReadBool(kDefaults, key("isPenalCalcFromRetSum"), false));

    // The directory ends every name with the separator: the last piece is no kind.
    TolvLogic::StorageTypes kinds;
    // For example "A;B;" splits into "A", "B" and an empty piece, which is removed. An empty text
    // also splits into one empty piece, so an empty directory leaves an empty list.
    QStringList names = kinds.getNamesText(QStringLiteral(";")).split(u';');
    if (!names.isEmpty() && names.last().isEmpty()) names.removeLast();
    // Cleared first, so a second fill() does not list the kinds twice.
    cbox_StorageTypes->clear();
    cbox_StorageTypes->addItems(names);
    // Kinds are numbered from 1 in the directory's order; an unknown kind selects nothing.
    cbox_StorageTypes->setCurrentIndex(udb::dbIniReadInt(kDefaults, key("StorageType"), 1) - 1);

    cedit_StorageVal->setValue(udb::dbIniReadFloat(kDefaults, key("StorageVal"), 0.0));
    cedit_MinStorageDays->setValue(udb::dbIniReadInt(kDefaults, key("StorageMinDays"), 0));
    chbox_isStorCalcWPen->setChecked(udb::dbIniReadBool(kDefaults, key("isStorageCalcWPenalty"), true));
}

void TFConstParams::b_OKClick() {
    // What is being typed counts, as the user sees it.
    for (ui::NumberEdit* edit :
         {DayPercEdit, PenaltyPercEdit, ce_minAccrualDays, cedit_StorageVal, cedit_MinStorageDays})
        edit->interpretText();
    udb::dbIniWrite(kDefaults, key("percent"), DayPercEdit->value());
    udb::dbIniWrite(kDefaults, key("penalty"), PenaltyPercEdit->value());
    // The field gives a floating value while fill() reads this key as an integer, so it is rounded
    // to a whole number first, 2.6 becoming 3.
    udb::dbIniWrite(kDefaults, key("minAccrualDays"), qRound(ce_minAccrualDays->value()));
    udb::dbIniWrite(kDefaults, key("isCalcPercWithPenalty"), chBx_isCalcPercWithPenalty->isChecked());
    udb::dbIniWrite(kDefaults, key("isPenalCalcFromRetSum"), chBx_isPenaltyCalcFromRetSum->isChecked());
    // Reverses the shift in fill(): the first kind, index 0, is stored as 1. With nothing selected
    // the index is -1 and 0 is stored, which fill() turns back into no selection.
    udb::dbIniWrite(kDefaults, key("StorageType"), cbox_StorageTypes->currentIndex() + 1);
    udb::dbIniWrite(kDefaults, key("StorageVal"), cedit_StorageVal->value());
    udb::dbIniWrite(kDefaults, key("StorageMinDays"), qRound(cedit_MinStorageDays->value()));
    udb::dbIniWrite(kDefaults, key("isStorageCalcWPenalty"), chbox_isStorCalcWPen->isChecked());
    // Comes last, so a write that throws skips it and the dialog is not closed as accepted.
    setModalResult(ui::ModalResult::Ok);
}

void TFConstParams::formShow() {
    // Centres the dialog in the primary screen's area free of taskbars. With an area of 1920 by
    // 1040 at the origin and a dialog of 460 by 300, the centres are (959, 519) and (229, 149), so
    // it moves to (730, 370). Without a screen the position stays as it is.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}
