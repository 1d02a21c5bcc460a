/*
 * Edits the dollar rate of one day for one branch and lists that branch's rate history on demand.
 * The constructor builds the controls, registers the texts, loads the state and connects the
 * signals, in that order, so loading does not set off the handlers. fill() then puts the branch,
 * day and rate in place before the window is shown. OK stores the value through exchange_, while
 * the history part works through history_. The rest is mostly geometry: the history, the lock
 * message and a long branch name all change the window's height, which is capped while the history
 * is hidden.
 */
#include "f_Exchange.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "PenaltyContracts.h"
#include "kvF_xlExportGrid.h"
#include "kv_DateUtl.h"
#include "kv_DbGridUtl.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_Money100.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/core/Formats.h"
#include "platform/fb/Query.h"
#include "platform/os/IniFile.h"
#include "platform/os/Program.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/NumberEdit.h"
#include "u_Exchange.h"
#include "u_filials.h"

using core::DateTime;

namespace {

// Both strings are stored in the user's ini file. The arrow in the second is part of the key text,
// so changing either one loses the settings already saved.
const QString kSection = QStringLiteral("FExchange");
const QString kCheckedKey = QStringLiteral("chbx_ExchangeHistory->Checked");

QDate toQDate(DateTime d) {
    return d.date();
}

DateTime fromQDate(const QDate& d) {
    return DateTime::fromDate(d);
}

}  // namespace

// The time of day is cut off for both date_ and exchange_, so 5 March 14:30 works as 5 March. The
// four calls depend on their order: load() needs the controls and the message text, and wire()
// comes last because load() changes the month and the history box.
TFExchange::TFExchange(QWidget* owner, DateTime date, int filialId)
    : ui::Form(QStringLiteral("FExchange"), owner,
               Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      filialId_(filialId),
      date_(date.datePart()),
      exchange_(std::make_unique<TolvLogic::TExchangeInfo>(filialId, date.datePart())) {
    buildLayout();
    applyTexts();
    load();
    wire();
}

// ---- layout ---------------------------------------------------------------------------------------

void TFExchange::buildLayout() {
    const ui::FormBuilder build(*this);
    build.caption(this, "windowTitle", QStringLiteral("Курс доллара США"), QStringLiteral("Курс долара США"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    // The day and the branch.
    p_Header = build.make<QFrame>("p_Header");
    p_Header->setFrameShape(QFrame::StyledPanel);
    auto* header = new QGridLayout(p_Header);
    header->setContentsMargins(6, 4, 6, 4);
    header->setVerticalSpacing(2);
    header->addWidget(build.in(p_Header).label(QStringLiteral("Дата:"), QStringLiteral("Дата:")), 0, 0);
    l_DateVal = build.in(p_Header).make<QLabel>("l_DateVal");
    header->addWidget(l_DateVal, 0, 1);
    header->addWidget(build.in(p_Header).label(QStringLiteral("Филиал:"), QStringLiteral("Філія:")), 1, 0,
                      Qt::AlignTop);
    l_FilialName = build.in(p_Header).make<QLabel>("l_FilialName");
    l_FilialName->setWordWrap(true);
    l_FilialName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The bold copy is taken from the label's own font and shared by both value labels, which sets
    // them apart from their captions.
    QFont bold = l_FilialName->font();
    bold.setBold(true);
    l_FilialName->setFont(bold);
    l_DateVal->setFont(bold);
    header->addWidget(l_FilialName, 1, 1);
    header->setColumnStretch(1, 1);
    layout->addWidget(p_Header);

    // The rate with the buttons.
    p_Exchange = build.make<QFrame>("p_Exchange");
    auto* rate = new QGridLayout(p_Exchange);
    rate->setContentsMargins(6, 2, 6, 2);
    QLabel* rateLabel = build.in(p_Exchange).label(QStringLiteral("Курс:"), QStringLiteral("Курс:"));
    rate->addWidget(rateLabel, 0, 0);
    rxed_Exchange = build.in(p_Exchange).make<ui::NumberEdit>("rxed_Exchange", 4);
    // The rate's words name it by its label.
    rateLabel->setBuddy(rxed_Exchange);
    rxed_Exchange->setDisplayFormat(QStringLiteral(",0.0000##"));
    // The rate is kept in 32-bit ten-thousandths: digits past it are refused as they are typed.
    rxed_Exchange->setRange(-Money100::kMaxTenThousandths, Money100::kMaxTenThousandths);
    rxed_Exchange->setMinimumWidth(110);
    rate->addWidget(rxed_Exchange, 0, 1);
    bt_Ok = build.in(p_Exchange).button("bt_Ok", QStringLiteral("OK"), QStringLiteral("OK"));
    bt_Cancel =
        build.in(p_Exchange).button("bt_Cancel", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    rate->addWidget(bt_Ok, 0, 3);
    rate->addWidget(bt_Cancel, 1, 3);
    chbx_ExchangeHistory = build.in(p_Exchange)
                               .checkBox("chbx_ExchangeHistory", QStringLiteral("История изменений курса"),
                                         QStringLiteral("Історія змін курсу"));
    // The box spans columns 0 to 2, and column 2 takes the spare width, so the two buttons in
    // column 3 stay at the right edge.
    rate->addWidget(chbx_ExchangeHistory, 1, 0, 1, 3);
    rate->setColumnStretch(2, 1);
    layout->addWidget(p_Exchange);

    // The lock message, hidden until the rate is locked.
    p_Warrnings = build.make<QFrame>("p_Warrnings");
    p_Warrnings->setFrameShape(QFrame::StyledPanel);
    auto* warning = new QVBoxLayout(p_Warrnings);
    warning->setContentsMargins(6, 4, 6, 4);
    l_Warrning = build.in(p_Warrnings).make<QLabel>("l_Warrning");
    l_Warrning->setWordWrap(true);
    QPalette red = l_Warrning->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    l_Warrning->setPalette(red);
    warning->addWidget(l_Warrning);
    p_Warrnings->hide();
    layout->addWidget(p_Warrnings);

    // The history part: the period and the grid.
    p_History = build.make<QFrame>("p_History");
    // This minimum counts only while the part is visible. A hidden widget takes no room in the
    // layout, which lets showHistory() shrink the window below it.
    p_History->setMinimumHeight(200);
    auto* history = new QVBoxLayout(p_History);
    history->setContentsMargins(0, 0, 0, 0);
    auto* period = new QGridLayout;
    cBx_Month = build.in(p_History).make<QComboBox>("cBx_Month");
    // Items run from January at index 0 to December at index 11, and both load() and
    // cBx_MonthChange() rely on month = index + 1. The names are plain strings picked for the
    // language in force now, with the first letter raised to a capital.
    for (int m = 1; m <= 12; ++m) {
        const QString ru = utl::DateUtl::monthNameRu(m, false);
        const QString uk = utl::DateUtl::monthNameUk(m, false);
        const QString& name = language() == ui::kLanguageUkrainian ? uk : ru;
        cBx_Month->addItem(name.left(1).toUpper() + name.mid(1));
    }
    period->addWidget(cBx_Month, 1, 0);
    period->addWidget(
        build.in(p_History).label(QStringLiteral("Начальная дата"), QStringLiteral("Початкова дата")), 0, 1);
    period->addWidget(
        build.in(p_History).label(QStringLiteral("Конечная дата"), QStringLiteral("Кінцева дата")), 0, 2);
    deBeg = build.in(p_History).make<QDateEdit>("deBeg");
    deEnd = build.in(p_History).make<QDateEdit>("deEnd");
    for (QDateEdit* e : {deBeg, deEnd}) {
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        e->setCalendarPopup(true);
        e->setMinimumDate(QDate(1900, 1, 1));
    }
    period->addWidget(deBeg, 1, 1);
    period->addWidget(deEnd, 1, 2);
    history->addLayout(period);
    auto* actions = new QHBoxLayout;
    bt_Show =
        build.in(p_History).button("bt_Show", QStringLiteral("Отобразить"), QStringLiteral("Відобразити"));
    bt_ExpToExcel = build.in(p_History).button("bt_ExpToExcel", QStringLiteral("Экспорт в Excel"),
                                               QStringLiteral("Експорт в Excel"));
    actions->addWidget(bt_Show);
    actions->addWidget(bt_ExpToExcel);
    actions->addStretch();
    history->addLayout(actions);
    greh_ExchangeHistory = build.in(p_History).make<ui::DbGrid>("greh_ExchangeHistory", grid::GridKind::Eh);
    greh_ExchangeHistory->setReadOnly(true);
    greh_ExchangeHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    greh_ExchangeHistory->verticalHeader()->hide();
    // The history's column widths are designed for an 8-point face.
    QFont small = greh_ExchangeHistory->font();
    small.setPointSize(8);
    greh_ExchangeHistory->setFont(small);
    history->addWidget(greh_ExchangeHistory, 1);
    layout->addWidget(p_History, 1);

    setDefaultButton(bt_Ok);
    setCancelButton(bt_Cancel);
}

// ---- texts ----------------------------------------------------------------------------------------

namespace {

// Each entry holds the id, the Russian text and the Ukrainian text. load() looks the message up by
// this id, so the two must stay equal.
const kvtr::Text kTexts[] = {
    {"IDS_9",
     u"Изменение курса недоступно, так как были заключены договора или проведены операции с учетом курса.",
     u"Не можна змінити курс, тому що були укладені договори чи проведені операції з обліком курсу."},
};

}  // namespace

void TFExchange::applyTexts() {
    addMessages(kTexts);
    applyLanguage();
}

// ---- loading: the month's period and history, the remembered history box, the lock ----------------

void TFExchange::load() {
    // The design size; the bands' heights measured with their texts.
    setMinimumWidth(kDesignWidth);
    // The window gets its design size before anything is measured or added, because the later
    // steps work from the current height.
    resize(kDesignWidth, kDesignHeight);
    // Heights as designed, before the branch label may grow them.
    headerHeight_ = p_Header->sizeHint().height();
    exchangeHeight_ = p_Exchange->sizeHint().height();
    // Fixed heights keep the two bands from stretching with the window. layoutFilialLabel() later
    // adds its growth to the saved heights, not to the current ones, so repeated calls do not add
    // up.
    p_Header->setFixedHeight(headerHeight_);
    p_Exchange->setFixedHeight(exchangeHeight_);
    filialLineHeight_ = l_FilialName->fontMetrics().lineSpacing();

    // The period: the whole month of the day.
    deBeg->setDate(toQDate(date_));
    // deBeg must already hold the day, since cBx_MonthChange() takes the year from it. The combo
    // is not connected yet, so the handler is called by hand. For 15 February 2024 the period
    // becomes 1 to 29 February.
    cBx_Month->setCurrentIndex(toQDate(date_).month() - 1);
    cBx_MonthChange();
    // Created only after the period fields are set, because the constructor reads both of them.
    history_ = std::make_unique<TolvLogic::TExchangeHistory>(filialId_, fromQDate(deBeg->date()),
                                                             fromQDate(deEnd->date()), date_);
    greh_ExchangeHistory->setDataSource(&historySource_);
    history_->bindGridEh(greh_ExchangeHistory);
    history_->reload();

    // Without a saved value the box stays clear and the history starts hidden. The saved size is
    // used only if the box was checked, because a size saved with the history hidden is that of
    // the collapsed window.
    const os::IniFile ini(utl::SettingsFile::userIniFileName());
    chbx_ExchangeHistory->setChecked(ini.readBool(kSection, kCheckedKey, false));
    utl::DbGridUtl::restoreFormGridsLayout(this, QString(), ini.path());
    if (chbx_ExchangeHistory->isChecked()) {
        resize(ini.readInt(kSection, QStringLiteral("Width"), kDesignWidth),
               ini.readInt(kSection, QStringLiteral("Height"), kDesignHeight));
    }

    locked_ = isRateLocked();
    if (locked_) {
        bt_Ok->setEnabled(false);
        rxed_Exchange->setReadOnly(true);
        l_Warrning->setText(message(QStringLiteral("IDS_9")));
        // The height is read before the message shows, since showing it may already enlarge the
        // window. With a 470-pixel window, a 40-pixel message and the spacing of 4, the result is
        // 514, so the other parts keep their room.
        const int base = height();
        p_Warrnings->show();
        layout()->activate();
        resize(width(), base + p_Warrnings->sizeHint().height() + layout()->spacing());
    }

    // Comes last, so that hiding the history subtracts its part from a height that already
    // includes the lock message, and the cap set there fits the final window.
    showHistory(chbx_ExchangeHistory->isChecked());
}

// ---- wiring ---------------------------------------------------------------------------------------

void TFExchange::wire() {
    onSave(bt_Ok, [this] { bt_OkClick(); });
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    connect(bt_Show, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { bt_ShowClick(); }); });
    connect(bt_ExpToExcel, &QPushButton::clicked, this,
            [this] { ui::runGuarded([this] { bt_ExpToExcelClick(); }); });
    // A change of month only rewrites the two date fields. The grid keeps its rows until the show
    // button is pressed.
    connect(cBx_Month, &QComboBox::currentIndexChanged, this, [this] { cBx_MonthChange(); });
    connect(chbx_ExchangeHistory, &QCheckBox::toggled, this, [this] { chbx_ExchangeHistoryClick(); });
}

// Defined here and not in the header, where the classes held by the unique_ptr members are only
// declared and could not be deleted.
TFExchange::~TFExchange() = default;

// The form lives on the stack without an owner and is gone when the call returns. fill() must run
// before showModal(), because the constructor leaves the branch, date and rate empty.
ui::ModalResult TFExchange::scExecute(int filialId, DateTime date) {
    TFExchange form(nullptr, date, filialId);
    form.fill();
    return form.showModal();
}

// The branch text is set first, since layoutFilialLabel() does nothing while it is empty. The rate
// starts at 1.0, which is what the edit shows if findRate() leaves the variable alone.
void TFExchange::fill() {
    filialText_ = TolvLogic::FilialInfo(filialId_).getNumberName();
    layoutFilialLabel();
    l_DateVal->setText(core::dateToStr(date_));
    double rate = 1.0;
    exchange_->findRate(rate, DateTime());
    rxed_Exchange->setValue(rate);
}

// Runs up to three checks, from the contracts to their operations to the contracts of no branch,
// and stops at the first hit. For a rate of 10 March, a contract of 1 March passes the first
// check, but its operation of 12 March locks the rate in the second.
bool TFExchange::isRateLocked() const {
    TolvLogic::TPenaltyContracts contracts(nullptr, false);
    contracts.filterByFilial(filialId_);
    // Both joins of the list carry the deposit's columns: the condition names its alias.
    contracts.addFilter(QStringLiteral(" C.CONTRACT_DATE>=") + TolvLogic::sqlDate(date_) +
                        QStringLiteral(" and D.IS_USD_EXCHANGE=1"));
    contracts.open();
    const bool anyContract = !contracts.getDataSet()->isEmpty();
    contracts.close();
    if (anyContract) return true;
    ufb::AutoQuery operations(QStringLiteral("select first 1 O.OP_ID from PENALTY_OPERATIONS O"
                                             " join PENALTY_CONTRACTS C on C.CONTRACT_ID = O.DEPOSIT_ID"
                                             " join PENALTY_DEPOSITS D on D.CONTRACT_ID = C.CONTRACT_ID"
                                             " where O.OP_DATE >= ") +
                                  TolvLogic::sqlDate(date_) +
                                  QStringLiteral(" and D.IS_USD_EXCHANGE = 1 and C.FILIAL_ID = ") +
                                  QString::number(filialId_),
                              nullptr);
    operations->open();
    // The query above compares FILIAL_ID with a number, which a null never matches. Contracts of
    // no branch therefore need the separate query below, and only when this window's branch is the
    // current one.
    if (!operations->isEmpty()) return true;
    // The current branch's rates index the contracts of no branch as well.
    if (filialId_ != TolvLogic::FilialsDir::scGetCurentFilialId(false)) return false;
    // Both conditions of the earlier checks are joined here: the contract's own date or any
    // operation on or after the day is enough.
    ufb::AutoQuery noBranch(
        QStringLiteral("select first 1 C.CONTRACT_ID from PENALTY_CONTRACTS C join PENALTY_DEPOSITS D on "
                       "D.CONTRACT_ID = C.CONTRACT_ID where C.FILIAL_ID is null and D.IS_USD_EXCHANGE = 1 "
                       "and (C.CONTRACT_DATE >= :DAY or exists(select * from PENALTY_OPERATIONS O where "
                       "O.DEPOSIT_ID = C.CONTRACT_ID and O.OP_DATE >= :DAY))"),
        nullptr);
    noBranch->setParam(QStringLiteral("DAY"), date_.datePart());
    noBranch->open();
    return !noBranch->isEmpty();
}

void TFExchange::bt_OkClick() {
    // Text still being typed is turned into the edit's value first, otherwise value() could return
    // the previous number.
    rxed_Exchange->interpretText();
    // A refused rate keeps the window open with nothing stored.
    exchange_->setRate(rxed_Exchange->value());
    // The window closes with OK only after save() returns, so an exception from setRate() or
    // save() skips the result.
    exchange_->save();
    setModalResult(ui::ModalResult::Ok);
}

// Sets the period to the whole chosen month in the year of the start date. An index of -1, meaning
// no selection, leaves the dates alone. The end is the first day plus the month's length less one:
// 1 April plus 29 days gives 30 April.
void TFExchange::cBx_MonthChange() {
    if (cBx_Month->currentIndex() < 0) return;
    const QDate first(deBeg->date().year(), cBx_Month->currentIndex() + 1, 1);
    deBeg->setDate(first);
    deEnd->setDate(first.addDays(first.daysInMonth() - 1));
}

// Edits of the dates reach history_ only here, so the period must be set before the reload.
void TFExchange::bt_ShowClick() {
    history_->setPeriod(fromQDate(deBeg->date()), fromQDate(deEnd->date()));
    history_->reload();
}

void TFExchange::bt_ExpToExcelClick() {
    // The current row is remembered before the export and found again after it, so the user's
    // place in the grid is kept.
    ufb::QLocatRmb position(1, *history_->getDataSet(), true);
    const QString templateFile = os::programDir() + QStringLiteral("/reports/exchangeList.xlsx");
    const QString folder = utl::SettingsFile::workbookDir();
    // The time stamp in the name tells one export's workbook from another's.
    const QString output =
        QDir(folder).filePath(QStringLiteral("exchangeList") + utl::DateUtl::dateTimeStamp(DateTime(), true) +
                              QStringLiteral(".xlsx"));
    ufb::TF_xlExportGrid::scExportGrid(greh_ExchangeHistory, templateFile, output, 1, QStringLiteral("$A$1"),
                                       QStringLiteral("$A$2"));
    position.reLocate();
}

void TFExchange::chbx_ExchangeHistoryClick() {
    showHistory(chbx_ExchangeHistory->isChecked());
}

// Shows or hides the history and changes the window's height by exactly that part. With a history
// of 300 pixels and the spacing of 4, a 470-pixel window falls to 166 and later returns to 470.
void TFExchange::showHistory(bool show) {
    // isVisibleTo() answers for the part itself even before the window is on screen, so load() can
    // call this too. A repeated call must stop here, or the saved size would be overwritten with
    // the collapsed one.
    if (show == p_History->isVisibleTo(this)) return;
    // The part's size as laid out now, also before the window first shows.
    layout()->activate();
    if (!show) {
        hiddenHistory_ = QSize(width(), p_History->height() + layout()->spacing());
        p_History->hide();
        layout()->activate();
        // An old limit is lifted before the resize, then the new size becomes the maximum, so the
        // user cannot drag the collapsed window larger.
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(minimumWidth(), height() - hiddenHistory_.height());
        setMaximumSize(size());
    } else {
        // The height before the part shows: showing it lifts the window to the layout's minimum first.
        const int base = height();
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        p_History->show();
        layout()->activate();
        // The saved size is empty when the history was never hidden. Adding the part to the
        // current height, not restoring an old total, keeps any growth made meanwhile by the
        // branch label.
        if (!hiddenHistory_.isEmpty()) resize(hiddenHistory_.width(), base + hiddenHistory_.height());
        hiddenHistory_ = QSize();
    }
}

// Fits the branch name to the header: a text of up to two lines is shown whole, a longer one is
// cut and the bands grow a little. The flag stops the nested call that the resize below makes
// through resizeEvent().
void TFExchange::layoutFilialLabel() {
    if (layingOut_ || filialText_.isEmpty()) return;
    layingOut_ = true;
    // The label's width as the window lays it out now (also before it shows, and inside a resize).
    layout()->activate();
    p_Header->layout()->activate();
    const QFont font = l_FilialName->font();
    const int fontSize = qMax(1, QFontInfo(font).pixelSize());
    const int labelWidth = qMax(1, l_FilialName->width());
    // The rectangle is practically unlimited in height, so only the label's width decides how many
    // lines the full text takes.
    const int wrapped = l_FilialName->fontMetrics()
                            .boundingRect(QRect(0, 0, labelWidth, 1 << 20), Qt::TextWordWrap, filialText_)
                            .height();
    QString text = filialText_;
    int growth = 0;
    if (wrapped >= 3 * filialLineHeight_) {
        // For a 12-pixel font and a label 240 pixels wide, the text is cut to 240 * 2 / 12 = 40
        // characters plus dots, and the growth is 11. The character count treats each letter as
        // one font size wide.
        growth = fontSize - 1;
        text = filialText_.left(labelWidth * 2 / fontSize) + QStringLiteral("...");
    }
    l_FilialName->setText(text);
    if (growth != filialGrowth_) {
        // Only the difference from the growth already applied changes the window: going from 0 to
        // 11 adds 11, and going back takes 11 away.
        const int delta = growth - filialGrowth_;
        filialGrowth_ = growth;
        p_Header->setFixedHeight(headerHeight_ + growth);
        p_Exchange->setFixedHeight(exchangeHeight_ + growth);
        // A finite maximum height means showHistory() has capped the window. The cap must move
        // before the resize, which it would otherwise limit, and is then set to the new size.
        const bool pinned = maximumHeight() < QWIDGETSIZE_MAX;
        if (pinned) setMaximumHeight(maximumHeight() + delta);
        resize(width(), height() + delta);
        if (pinned) setMaximumSize(size());
    }
    layingOut_ = false;
}

// A new width can change how the branch name wraps, so the label is fitted again after the base
// class has handled the event.
void TFExchange::resizeEvent(QResizeEvent* event) {
    ui::Form::resizeEvent(event);
    layoutFilialLabel();
}

// The size is written whether or not the history is shown, and the saved state of the box tells
// load() whether to use it.
void TFExchange::formClose() {
    const os::IniFile ini(utl::SettingsFile::userIniFileName());
    ini.writeBool(kSection, kCheckedKey, chbx_ExchangeHistory->isChecked());
    ini.writeInt(kSection, QStringLiteral("Width"), width());
    ini.writeInt(kSection, QStringLiteral("Height"), height());
    utl::DbGridUtl::saveFormGridsLayout(this, QString(), ini.path());
}
