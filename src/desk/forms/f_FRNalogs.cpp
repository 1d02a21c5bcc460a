/*
 * Edits the texts printed on a receipt, the tax letters of each kind of operation and the taxes of
 * the additional services. Two constant tables drive the layout, and their order ties each control
 * to an index in FRNalogs::Values. Opening the window reads the stored values into the controls
 * with showValues; saving collects them again with values() and hands them to FRNalogs::save
 * together with the services. The services object needs the dialog's grid, so it is attached after
 * construction and before the window is shown.
 */
#include "f_FRNalogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>
#include <QValidator>

#include "kv_DbGridUtl.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/FormBuilder.h"
#include "u_AddServices.h"

namespace KassRegister {

namespace {

using Text = FRNalogs::Text;
using Tax = FRNalogs::Tax;

// One text field: the object name of its edit and its label in two languages. The labels are
// UTF-16 literals, so the table is plain constant data and a QString is made only when the label
// is built.
struct TextField {
    const char* name;
    const char16_t* ru;
    const char16_t* uk;
};
// In the order of FRNalogs::Text.
const TextField kTextFields[FRNalogs::kTexts] = {
    {"ed_Kredit", u"Кредит", u"Кредит"},
    {"ed_Uvel", u"Увеличение кредита", u"Збільшення кредиту"},
    {"ed_Pog", u"Погашение", u"Погашення"},
    {"ed_Osn", u"Основная сумма", u"Основна сума"},
    {"ed_Procent", u"Проценты", u"Відсотки"},
    {"ed_Peny", u"Пеня", u"Пеня"},
    {"ed_Realiz", u"Реализация", u"Реалізація"},
    {"ed_Stor", u"Хранение", u"Зберігання"},
    {"ed_AddServ", u"Доп. услуги", u"Дод. послуги"},
};

// One kind of operation: the object names of its two letter boxes, for the first and the second
// rate, and the row's label in two languages.
struct TaxRow {
    const char* names[2];
    const char16_t* ru;
    const char16_t* uk;
};
// In the order of FRNalogs::Tax.
const TaxRow kTaxRows[FRNalogs::kTaxes] = {
    {{"cb_CreditTax1", "cb_CreditTax2"}, u"Кредит", u"Кредит"},
    {{"cb_PayTax1", "cb_PayTax2"}, u"Погашение", u"Погашення"},
    {{"cb_SellingTax1", "cb_SellingTax2"}, u"Реализация", u"Реалізація"},
    {{"cb_StorageTax1", "cb_StorageTax2"}, u"Хранение", u"Зберігання"},
};

// Limits what the user types, not what the field is given: a longer text stored in the settings file,
// or a default such as "ЗБIЛЬШ.КРЕДИТ", is shown and saved whole.
class TypedLength : public QValidator {
public:
    // Used in place of QLineEdit's own maximum length, which would also cut a text set by the
    // program.
    TypedLength(int length, QObject* parent) : QValidator(parent), length_(length) {}
    State validate(QString& input, int&) const override {
        // Invalid makes the edit refuse the keystroke: with a limit of 12, the thirteenth
        // character does not appear. Intermediate is never needed, since every text within the
        // limit is complete, the empty one included.
        return input.size() <= length_ ? Acceptable : Invalid;
    }

private:
    int length_;
};

}  // namespace

TFRNalogs::TFRNalogs(QWidget* owner)
    : ui::Form(QStringLiteral("FRNalogs"), owner,
               Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    // The default texts are registered as messages first, so that defaultTexts() can later look
    // them up by their IDS_ number.
    addMessages(FRNalogs::defaultTexts());
    buildLayout();
    applyLanguage();
    wire();
    setPlacementStorage(utl::SettingsFile::userIniFileName(), QStringLiteral("TFRNalogs"));
}

TFRNalogs::~TFRNalogs() = default;

// ---- layout ---------------------------------------------------------------------------------------

void TFRNalogs::buildLayout() {
    const ui::FormBuilder build(*this);
    resize(560, 460);
    build.caption(this, "windowTitle", QStringLiteral("Настройки ПО"), QStringLiteral("Налаштування ПЗ"));
    buildMessages();
    buildNalogs();

    gb_AddServices = build.groupBox("gb_AddServices", QStringLiteral("Дополнительные услуги"),
                                    QStringLiteral("Додаткові послуги"));
    gridEh_AddServices = build.in(gb_AddServices).make<ui::DbGrid>("gridEh_AddServices", grid::GridKind::Eh);
    gridEh_AddServices->verticalHeader()->hide();
    // The grid gets a pointer to a member of this dialog; the rows come from the services object,
    // which is attached later.
    gridEh_AddServices->setDataSource(&source_);
    auto* services = new QVBoxLayout(gb_AddServices);
    services->addWidget(gridEh_AddServices);

    btn_Save = build.button("btn_Save", QStringLiteral("Сохранить"), QStringLiteral("Зберегти"));
    btn_Cancel = build.button("btn_Cancel", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    setDefaultButton(btn_Save);
    setCancelButton(btn_Cancel);

    auto* top = new QHBoxLayout;
    // The texts take the spare width beside the taxes, and the services grid below takes the spare
    // height.
    top->addWidget(gb_Messages, 1);
    top->addWidget(gb_Nalogs);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(gb_AddServices, 1);
    all->addLayout(ui::FormBuilder::buttonRow({btn_Save, btn_Cancel}));
}

// The nine text fields, one under the other; all but the storage text take at most 12 typed characters.
void TFRNalogs::buildMessages() {
    const ui::FormBuilder build(*this);
    gb_Messages = build.groupBox("gb_Messages", QStringLiteral("Сообщения на чеке"),
                                 QStringLiteral("Повідомлення на чеку"));
    const ui::FormBuilder in = build.in(gb_Messages);
    auto* grid = new QGridLayout(gb_Messages);
    for (int i = 0; i < FRNalogs::kTexts; ++i) {
        const TextField& f = kTextFields[i];
        QLineEdit* edit = in.make<QLineEdit>(f.name);
        // A length of 0 means no limit, and such a field gets no validator. The validator belongs
        // to its edit and is deleted with it.
        if (const int length = FRNalogs::maxLength(Text(i)))
            edit->setValidator(new TypedLength(length, edit));
        // The index is the FRNalogs::Text value, the same one that values() and showValues() use
        // for this field.
        ed_Texts[i] = edit;
        grid->addWidget(in.label(QString::fromUtf16(f.ru), QString::fromUtf16(f.uk)), i, 0);
        grid->addWidget(edit, i, 1);
    }
}

// The two letters of each kind of operation under the headers "Ставка 1" and "Ставка 2".
void TFRNalogs::buildNalogs() {
    const ui::FormBuilder build(*this);
    gb_Nalogs = build.groupBox("gb_Nalogs", QStringLiteral("Налоги"), QStringLiteral("Податки"));
    const ui::FormBuilder in = build.in(gb_Nalogs);
    auto* grid = new QGridLayout(gb_Nalogs);
    grid->addWidget(in.label(QStringLiteral("Ставка 1"), QStringLiteral("Ставка 1"), "l_Tax1"), 0, 1);
    grid->addWidget(in.label(QStringLiteral("Ставка 2"), QStringLiteral("Ставка 2"), "l_Tax2"), 0, 2);
    for (int row = 0; row < FRNalogs::kTaxes; ++row) {
        const TaxRow& r = kTaxRows[row];
        grid->addWidget(in.label(QString::fromUtf16(r.ru), QString::fromUtf16(r.uk)), row + 1, 0);
        // Column 0 holds the label and row 0 the headers, so the letter at [row][letter] sits one
        // cell further down and to the right: [2][1] is at row 3, column 2.
        for (int letter = 0; letter < 2; ++letter) {
            QComboBox* combo = in.make<QComboBox>(r.names[letter]);
            // The position in this list is what gets stored, not the letter itself, so reordering
            // the letters would change the meaning of saved settings.
            combo->addItems(FRNalogs::taxLetters());
            cb_Taxes[row][letter] = combo;
            grid->addWidget(combo, row + 1, letter + 1);
        }
    }
    // An empty row under the last one absorbs the spare height, which keeps the boxes together at
    // the top. With four kinds of operation that is row 5.
    grid->setRowStretch(FRNalogs::kTaxes + 1, 1);
}

void TFRNalogs::wire() {
    onSave(btn_Save, [this] { saveClicked(); });
    connect(btn_Cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
}

// ---- showing --------------------------------------------------------------------------------------

void TFRNalogs::scShowNalogs() {
    TFRNalogs dialog;
    // Built after the dialog because it works on the dialog's grid. It gets the same list of
    // letters as the boxes above, so both offer the same choice.
    dialog.setServices(
        std::make_unique<TolvLogic::DirAddServicesTax>(&FRNalogs::taxLetters(), dialog.gridEh_AddServices));
    dialog.showModal();
}

void TFRNalogs::setServices(std::unique_ptr<TolvLogic::DirAddServicesTax> services) {
    // The dialog takes ownership, and saveClicked lends the object out as a bare pointer. Without
    // this call that pointer is null.
    services_ = std::move(services);
}

std::array<QString, FRNalogs::kTexts> TFRNalogs::defaultTexts() const {
    std::array<QString, FRNalogs::kTexts> texts;
    // The number in the id is the FRNalogs::Text index, so IDS_0 is the text for the first field.
    for (int i = 0; i < FRNalogs::kTexts; ++i) texts[i] = message(QStringLiteral("IDS_%1").arg(i));
    return texts;
}

void TFRNalogs::formShow() {
    // The defaults are passed in because they come from this dialog's messages, while the reading
    // is left to FRNalogs.
    showValues(FRNalogs::read(defaultTexts()));
    utl::DbGridUtl::restoreGridLayout(*gridEh_AddServices, QString(), utl::SettingsFile::userIniFileName());
}

void TFRNalogs::formClose() {
    // Runs on closing whatever the answer was, so changed columns are kept even after Cancel.
    utl::DbGridUtl::saveGridLayout(*gridEh_AddServices, QString(), utl::SettingsFile::userIniFileName());
}

FRNalogs::Values TFRNalogs::values() const {
    FRNalogs::Values v;
    // A box with nothing selected reports -1, which is raised to 0, so the first letter is stored
    // for it.
    for (int row = 0; row < FRNalogs::kTaxes; ++row)
        for (int letter = 0; letter < 2; ++letter)
            v.taxes[row][letter] = std::max(0, cb_Taxes[row][letter]->currentIndex());
    for (int i = 0; i < FRNalogs::kTexts; ++i) v.texts[i] = ed_Texts[i]->text();
    return v;
}

// The reverse of values(), with the same indexes. Setting a text skips the typing limit, so a long
// stored one appears in full.
void TFRNalogs::showValues(const FRNalogs::Values& values) {
    for (int row = 0; row < FRNalogs::kTaxes; ++row)
        for (int letter = 0; letter < 2; ++letter)
            cb_Taxes[row][letter]->setCurrentIndex(values.taxes[row][letter]);
    for (int i = 0; i < FRNalogs::kTexts; ++i) ed_Texts[i]->setText(values.texts[i]);
}

// ---- actions --------------------------------------------------------------------------------------

void TFRNalogs::saveClicked() {
    // Ok is set only after the save returns. An exception from it leaves the result unset, and the
    // dialog does not report success.
    FRNalogs::save(values(), services_.get());
    setModalResult(ui::ModalResult::Ok);
}

}  // namespace KassRegister
