/*
 * Asks the user for a branch in a modal box and turns the answer into an id. scSelectFilial runs
 * the whole cycle: it makes the form, passes the import filter, shows the box and reads the
 * combo's key after OK. The constructor only lays out the controls; the branch list is opened in
 * formShow, so the filter must be set before that. Once the list is loaded, fitNames sizes the
 * combo and the box to the names in it.
 */
#include "f_FilialSelect.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "platform/ui/FormBuilder.h"
#include "platform/ui/LookupCombo.h"
#include "u_filials.h"

namespace TolvMain {

TFFilialSelect::TFFilialSelect(QWidget* owner)
    : ui::Form(
          QStringLiteral("FFilialSelect"), owner,
          Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
    buildLayout();
    applyLanguage();
}

TFFilialSelect::~TFFilialSelect() = default;

void TFFilialSelect::buildLayout() {
    const ui::FormBuilder build(*this);
    build.caption(this, "windowTitle", QStringLiteral("Выбор филиала"), QStringLiteral("Вибір філії"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    setFont(tahoma);

    Label3 = build.label(QStringLiteral("Филиал"), QStringLiteral("Філія"), "Label3");
    combo_Filial = build.make<ui::LookupCombo>("combo_Filial");
    combo_Filial->setKeyField(QStringLiteral("id"));
    combo_Filial->setListField(QStringLiteral("filial"));
    combo_Filial->setFixedWidth(kComboWidth);
    combo_Filial->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    build.hint(combo_Filial, QStringLiteral("Филиал, в котором создан договор"),
               QStringLiteral("Філія, в якій створено договір"));
    btOK = build.button("btOK", QStringLiteral("OK"), QStringLiteral("OK"));
    btCancel = build.button("btCancel", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->addWidget(Label3, 0, 0);
    grid->addWidget(combo_Filial, 1, 0, Qt::AlignLeft);
    grid->addLayout(ui::FormBuilder::buttonRow({btOK, btCancel}), 2, 0);
    // A single border: the box keeps its designed size.
    setFixedSize(kDesignWidth, kDesignHeight);

    setDefaultButton(btOK);
    setCancelButton(btCancel);
    connect(btOK, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Ok); });
    connect(btCancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
}

void TFFilialSelect::formShow() {
    // A repeated show replaces list_ and destroys the former directory, so the combo lets go of
    // that directory's dataset first.
    combo_Filial->setListSource(nullptr);
    list_ = std::make_unique<TolvLogic::FilialsDir>();
    list_->setImportFilter(importFilter_);
    list_->open();
    combo_Filial->setListSource(list_->getDataSet());
    // The list stands on the current branch with filter 1, otherwise on its first branch by number.
    data::Dataset* ds = list_->getDataSet();
    // The directory's current row becomes the preselected branch. With an empty list no key is
    // set.
    if (!ds->isEmpty()) combo_Filial->setKeyValue(ds->fieldByName(QStringLiteral("ID")).value());
    fitNames();
}

void TFFilialSelect::fitNames() {
    // Whole branch names: the combo and the box widen to the longest one, never below their designed
    // size nor past half the screen; the drop-down list shows whole names even then.
    const QScreen* shown = screen();
    // Without a screen to measure, the limit is 4 × 161 = 644 pixels.
    const int widest = shown ? shown->availableGeometry().width() / 2 : 4 * kComboWidth;
    // std::clamp needs an upper bound not below the lower one, hence the inner max for very narrow
    // screens. With 1920 available pixels the limit is 960, so a hint of 240 stays 240 and a hint
    // of 100 becomes 161.
    const int wanted =
        std::clamp(combo_Filial->sizeHint().width(), kComboWidth, std::max(kComboWidth, widest));
    combo_Filial->setFixedWidth(wanted);
    // The box grows by as much as the combo did: a combo of 240 gives 192 + 240 - 161 = 271.
    setFixedSize(kDesignWidth + wanted - kComboWidth, kDesignHeight);
    QAbstractItemView* list = combo_Filial->view();
    int longest = 0;
    for (int i = 0; i < combo_Filial->count(); ++i)
        longest = std::max(longest, list->fontMetrics().horizontalAdvance(combo_Filial->itemText(i)));
    // The item's own margins, the frame and a scroll bar beside the names.
    list->setMinimumWidth(longest + 4 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) +
                          2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

int TFFilialSelect::selectedId() const {
    const core::Variant key = combo_Filial->keyValue();
    return key.isEmpty() ? 0 : key.toInt();
}

int TFFilialSelect::scSelectFilial(int importFilter) {
    TFFilialSelect form;
    form.setImportFilter(importFilter);
    // The id is read while the form still lives, since the combo and its list go with it on
    // return.
    return form.showModal() == ui::ModalResult::Ok ? form.selectedId() : 0;
}

}  // namespace TolvMain
