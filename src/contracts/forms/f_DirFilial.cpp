#include "f_DirFilial.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "kv_DbGridUtl.h"
#include "kv_MainDb.h"
#include "kv_ModalMinimize.h"
#include "kv_Translator.h"
#include "kv_UnitOfWork.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/FormBuilder.h"
#include "u_filials.h"

namespace TolvMain {

namespace {

const kvtr::Text kTexts[] = {
    {"IDS_3", u"Номера филиалов должны быть уникальными\n", u"Номери філій повинні бути унікальними\n"},
    {"IDS_4", u"Ошибка: ", u"Помилка:"},
};

// Title, Russian then Ukrainian, of each column; "|" splits a title into its two rows.
struct ColumnSpec {
    const char* field;
    int width;
    const char16_t* ru;
    const char16_t* uk;
    bool checkBox;
    bool fitted;  // takes a share of the grid's width; the others keep theirs
};

const ColumnSpec kColumns[] = {
    {"NUMBER", 32, u"№", u"№", false, false},
    {"NAME", 161, u"Название филиала", u"Назва філії", false, true},
    {"IS_IMPORT", 55, u"Импорт", u"Імпорт", true, false},
    {"IS_CURENT", 55, u"Текущий филиал", u"Поточна філія", true, false},
    {"ORDER_NUM_AUTOINC", 65, u"Автоматические поля|номер договора", u"Автоматичні поля|номер договору",
     false, true},
    {"WNT_EXPENSE_NUM_AUTOINC", 68, u"Автоматические поля|номер расх. ордера",
     u"Автоматичні поля|номер вид. ордеру", false, true},
    {"WNT_RECEIPT_NUM_AUTOINC", 70, u"Автоматические поля|номер пр. ордера",
     u"Автоматичні поля|номер пр. оредру", false, true},
    {"REG_EXPENSE_NUM_AUTOINC", 64, u"Автоматические поля|номер расх. ведомости",
     u"Автоматичні поля|номер вид. відомості", false, true},
    {"REG_RECEIPT_NUM_AUTOINC", 64, u"Автоматические поля|номер пр. ведомости",
     u"Автоматичні поля|номер пр. відомості", false, true},
    {"ACT_AUTOINC", 64, u"Автоматические поля|номер акта", u"Автоматичні поля|номер акту", false, true},
};

}  // namespace

TFDirFilial::TFDirFilial(QWidget* owner)
    : ui::Form(QStringLiteral("FDirFilial"), owner,
               Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint) {
    buildLayout();
    applyTexts();
    load();
    wire();
}

TFDirFilial::~TFDirFilial() {
    // The list goes first; the transaction, still open after anything but OK, then rolls back.
    list_.reset();
}

// ---- layout ---------------------------------------------------------------------------------------

void TFDirFilial::buildLayout() {
    const ui::FormBuilder build(*this);
    build.caption(this, "windowTitle", QStringLiteral("Справочник филиалов"),
                  QStringLiteral("Довідник філій"));
    setMinimumSize(380, 280);
    resize(kDesignWidth, kDesignHeight);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    setFont(tahoma);

    DBGridEh1 = build.make<ui::DbGrid>("DBGridEh1", grid::GridKind::Eh);
    DBGridEh1->setDataSource(&ds_Filial);
    // The list asks its own questions before a delete.
    DBGridEh1->setConfirmDelete(false);
    DBGridEh1->setAutoSortMarking(true);
    DBGridEh1->setFitColumnsToWidth(true);

    Panel1 = build.make<QFrame>("Panel1");
    Panel1->setFixedHeight(41);
    b_Ok = build.in(Panel1).button("b_Ok", QStringLiteral("ОК"), QStringLiteral("OK"));
    Button2 = build.in(Panel1).button("Button2", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    auto* buttons = ui::FormBuilder::buttonRow({b_Ok, Button2});
    buttons->setContentsMargins(6, 6, 6, 6);
    Panel1->setLayout(buttons);

    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->setSpacing(0);
    all->addWidget(DBGridEh1, 1);
    all->addWidget(Panel1);

    setDefaultButton(b_Ok);
    setCancelButton(Button2);
    setPlacementStorage(utl::SettingsFile::userIniFileName(), QStringLiteral("TFDirFilial"));
}

// ---- texts ----------------------------------------------------------------------------------------

void TFDirFilial::applyTexts() {
    addMessages(kTexts);
    applyLanguage();
    // The titles follow the language the dialog opens in; it cannot change while the dialog is modal.
    const bool ukrainian = language() == ui::kLanguageUkrainian;
    std::vector<grid::Column> columns;
    for (const ColumnSpec& c : kColumns) {
        columns.push_back(grid::Column{.fieldName = QString::fromLatin1(c.field),
                                       .width = c.width,
                                       .title = QString::fromUtf16(ukrainian ? c.uk : c.ru),
                                       .checkBox = c.checkBox,
                                       .fitted = c.fitted});
    }
    // The number and the name sort by a title click; the list opens by number.
    columns[0].titleButton = true;
    columns[0].marker = grid::SortMarker::Down;
    columns[1].titleButton = true;
    DBGridEh1->setDesignColumns(std::move(columns));
}

// ---- loading: the dialog's own transaction and the list on it -------------------------------------

void TFDirFilial::load() {
    trn = udb::createTransaction(TolvMain::getZarvelDb(), udb::TransactionKind::ReadCommittedNowait);
    trn->setDefaultAction(fb::TransactionAction::Rollback);
    list_ = std::make_unique<TolvLogic::FilialsDir>(trn.get());
    ds_Filial.setDataSet(list_->getDataSet());
    DBGridEh1->setDataSource(&ds_Filial);
    list_->open();
}

// ---- wiring ---------------------------------------------------------------------------------------

void TFDirFilial::wire() {
    DBGridEh1->onSortMarkingChanged = [this] { ui::runGuarded([this] { DBGridEh1SortMarkingChanged(); }); };
    onSave(b_Ok, [this] { b_OkClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { Button2Click(); }); });
}

void TFDirFilial::formShow() {
    utl::hookModalFormMinimize(this);
}

// ---- actions --------------------------------------------------------------------------------------

void TFDirFilial::DBGridEh1SortMarkingChanged() {
    utl::DbGridUtl::sortQueryByMarkers(*DBGridEh1, QStringLiteral("ID"));
}

bool TFDirFilial::isDuplicateNumber(const fb::Error& e) {
    // The server's text carries more lines than the constraint's own, so the name is looked for.
    return e.hasGdsCode(fb::gds::UniqueKey) && e.message().contains(QStringLiteral("\"UNQ_DIRFILIAL_NUM\""));
}

void TFDirFilial::b_OkClick() {
    data::Dataset* ds = list_->getDataSet();
    if (ds->state() == data::DatasetState::Edit || ds->state() == data::DatasetState::Insert) {
        try {
            ds->post();
        } catch (const data::ConversionError& e) {
            // A number its column cannot mean (a counter below zero an earlier build left) stays as it
            // is in the row, named by its column, for the user to mend; the dialog stays open.
            ui::showError(DBGridEh1->refusalText(e));
            return;
        }
    }
    fb::Query* q = list_->getQuery();
    if (q->cachedUpdates()) {
        try {
            q->applyUpdates();
        } catch (const fb::Error& e) {
            // Any other failure reaches the application's handler, and the dialog stays open as well.
            if (!isDuplicateNumber(e)) throw;
            ui::dialogs().message(
                message(QStringLiteral("IDS_3")) + message(QStringLiteral("IDS_4")) + e.message(),
                ui::MsgType::Warning, ui::Button::Ok, QString());
            // The change that failed, and those not applied yet, go; the transaction keeps the rest.
            list_->close();
            list_->open();
            return;
        }
    }
    if (trn->inTransaction()) trn->commit();
    setModalResult(ui::ModalResult::Cancel);
}

void TFDirFilial::Button2Click() {
    if (trn->inTransaction()) trn->rollback();
    setModalResult(ui::ModalResult::Cancel);
}

}  // namespace TolvMain
