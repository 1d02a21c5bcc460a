#include <QScopeGuard>
#include <cmath>
#include <limits>

#include "PenaltyDirectories.h"
#include "kv_BookPick.h"
#include "kv_DBRecord.h"
#include "kv_Money100.h"
#include "platform/core/Exception.h"
#include "platform/data/Dataset.h"
#include "u_Act.h"
#include "u_NumberColumns.h"

namespace TolvLogic {

using core::Variant;

namespace {

const QString kID = QStringLiteral("ID");
const QString kID_PROBE = QStringLiteral("ID_PROBE");
const QString kPROB_NAME_CONTR = QStringLiteral("PROB_NAME_CONTR");
const QString kPRICE_PER_GRAM_CONTR = QStringLiteral("PRICE_PER_GRAM_CONTR");
const QString kQUANTITY_CONTR = QStringLiteral("QUANTITY_CONTR");
const QString kWEIGHT_GEM_CONTR = QStringLiteral("WEIGHT_GEM_CONTR");
const QString kWEIGHT_ALL_CONTR = QStringLiteral("WEIGHT_ALL_CONTR");
const QString kWEIGHT_CONTR = QStringLiteral("WEIGHT_CONTR");
const QString kPROBE_NAME = QStringLiteral("PROBE_NAME");
const QString kPRICE_PER_GRAM = QStringLiteral("PRICE_PER_GRAM");
const QString kQUANTITY = QStringLiteral("QUANTITY");
const QString kWEIGHT_GEM = QStringLiteral("WEIGHT_GEM");
const QString kWEIGHT_ALL = QStringLiteral("WEIGHT_ALL");
const QString kWEIGHT = QStringLiteral("WEIGHT");
const QString kTO_SALE_SUM = QStringLiteral("TO_SALE_SUM");

constexpr quint32 kRed = 0xFF0000;
// The largest sale price the database's 32-bit money columns hold, in hundredths.
constexpr qint64 kMaxValuation = std::numeric_limits<qint32>::max();

// Weights are grams kept with two decimals; in ten-thousandths of a gram they subtract exactly.
qint64 tenThousandths(double grams) {
    return std::llround(grams * 10000.0);
}

double grams(qint64 tenThousandths) {
    return static_cast<double>(tenThousandths) / 10000.0;
}

}  // namespace

qint64 goldValuation(qint64 pricePerGram, double weight) {
    // ten-thousandths of a gram times hundredths of the unit are millionths of the unit: cut to four
    // decimals, then to hundredths with halves to the even neighbour.
    const qint64 fourDecimals = tenThousandths(weight) * pricePerGram / 100;
    return Money100::divRoundHalfEven(fourDecimals, 100);
}

ActSubjsGold::~ActSubjsGold() = default;

void ActSubjsGold::initFields() {
    ActSubjs::initFields();
    const auto change = [this](data::Field& f) { onFieldChange(f); };
    addIntegerField(kID_PROBE)->setVisible(false);
    field(kID_PROBE).setOnChange(change);
    addStringField(kPROB_NAME_CONTR, 80);
    addMoney100Field(kPRICE_PER_GRAM_CONTR);
    addIntegerField(kQUANTITY_CONTR);
    addFloatFieldExt(kWEIGHT_GEM_CONTR, 2);
    addFloatFieldExt(kWEIGHT_ALL_CONTR, 2);
    addFloatFieldExt(kWEIGHT_CONTR, 2);
    data::Field* probe = addStringField(kPROBE_NAME, 80);
    data::Field* price = addMoney100Field(kPRICE_PER_GRAM);
    data::Field* quantity = addIntegerField(kQUANTITY);
    data::Field* gem = addFloatFieldExt(kWEIGHT_GEM, 2);
    data::Field* all = addFloatFieldExt(kWEIGHT_ALL, 2);
    addFloatFieldExt(kWEIGHT, 2);
    for (data::Field* f : {probe, price, quantity, gem, all}) f->setRequired(true);
    for (data::Field* f : {price, gem, all}) f->setOnChange(change);
    for (const char* name : {"PRICE_PER_GRAM_CONTR_C", "PRICE_PER_GRAM_C"}) {
        addField(std::make_unique<data::Field>(data::DataType::Currency, 0, data::FieldKind::Calculated),
                 QString::fromLatin1(name))
            ->setVisible(false);
    }
    // The valuation follows from weight and price; the sale date stays the user's.
    field(kTO_SALE_SUM).setRequired(false);
    TolvLogic::NumberColumns::sayFor(*getDataSet(), QStringLiteral("ACT_SUBJ_GOLD"));
    // The total weight is stored as net weight and gems, and means what a pledged item's total weight does.
    all->setNumberRule(TolvLogic::NumberColumns::of(QStringLiteral("SUBJECTS_GOLD"), kWEIGHT));

    clearColumns();
    addSubjColumn(QStringLiteral("CONTRACT_NUM"), 40, "field.CONTRACT_NUM", u"№ дог");
    addSubjColumn(QStringLiteral("CONTRACT_DATE"), 60, "field.DATE", u"Дата");
    addSubjColumn(QStringLiteral("CLIENT_NAME"), 80, "field.CLIENT_NAME", u"ФИО клиента");
    addSubjColumn(QStringLiteral("NAME"), 80, "field.NAME", u"Предмет залога");
    addSubjColumn(QStringLiteral("TO_SALE_DATE"), 70, "field.TO_SALE_DATE", u"на реализ.");
    addSubjColumn(kQUANTITY, 60, "u_Act.ActSubjsGold.initFields.QUANTITY", u"Акт|Кол-во");
    addSubjColumn(kPROBE_NAME, 60, "u_Act.ActSubjsGold.initFields.PROBE_NAME", u"Акт|Проба").editButton =
        true;
    addSubjColumn(kPRICE_PER_GRAM, 60, "u_Act.ActSubjsGold.initFields.PRICE_PER_GRAM", u"Акт|Цена за 1 г");
    addSubjColumn(kWEIGHT_ALL, 60, "u_Act.ActSubjsGold.initFields.WEIGHT_ALL", u"Акт|Общий вес");
    addSubjColumn(kWEIGHT_GEM, 60, "u_Act.ActSubjsGold.initFields.WEIGHT_GEM", u"Акт|вес б/ц");
    addSubjColumn(kWEIGHT, 60, "u_Act.ActSubjsGold.initFields.WEIGHT", u"Акт|лигатурн. вес");
    addSubjColumn(kTO_SALE_SUM, 80, "u_Act.ActSubjsGold.initFields.TO_SALE_SUM", u"Акт|Оценка");
    addSubjColumn(kQUANTITY_CONTR, 80, "u_Act.ActSubjsGold.initFields.QUANTITY_CONTR", u"По договору|Кол-во");
    addSubjColumn(kPROB_NAME_CONTR, 60, "u_Act.ActSubjsGold.initFields.PROB_NAME_CONTR",
                  u"По договору|Проба");
    addSubjColumn(kPRICE_PER_GRAM_CONTR, 60, "u_Act.ActSubjsGold.initFields.PRICE_PER_GRAM_CONTR",
                  u"По договору|Цена за 1 г");
    addSubjColumn(kWEIGHT_ALL_CONTR, 60, "u_Act.ActSubjsGold.initFields.WEIGHT_ALL_CONTR",
                  u"По договору|Общий вес");
    addSubjColumn(kWEIGHT_GEM_CONTR, 60, "u_Act.ActSubjsGold.initFields.WEIGHT_GEM_CONTR",
                  u"По договору|вес б/ц");
    addSubjColumn(kWEIGHT_CONTR, 60, "u_Act.ActSubjsGold.initFields.WEIGHT_CONTR",
                  u"По договору|лигатурн. вес");
    addSubjColumn(QStringLiteral("PRICE"), 80, "u_Act.ActSubjsGold.initFields.PRICE", u"По договору|Оценка");
    addSubjColumn(QStringLiteral("DEB_SUM"), 80, "u_Act.ActSubjsGold.initFields.DEB_SUM",
                  u"Задолженность|Ссуда");
    addSubjColumn(QStringLiteral("PROC"), 60, "u_Act.ActSubjsGold.initFields.PROC", u"Задолженность|%");
    addSubjColumn(QStringLiteral("STOR"), 60, "u_Act.ActSubjsGold.initFields.STOR",
                  u"Задолженность|Хранение");
    addSubjColumn(QStringLiteral("PENALTY"), 60, "u_Act.ActSubjsGold.initFields.PENALTY",
                  u"Задолженность|Пеня");
    addSubjColumn(QStringLiteral("PROC_PENALTY"), 60, "u_Act.ActSubjsGold.initFields.PROC_PENALTY",
                  u"Задолженность|Итого начисления");
    markReadOnlyColumns();
}

void ActSubjsGold::fillFromSubject(int subjectId) {
    ActSubjs::fillFromSubject(subjectId);
    ufb::TDBRecord gold(QStringLiteral("SUBJECTS_GOLD"), kID, subjectId, getTransaction());
    gold.Select(getTransaction());
    const auto value = [&gold](const char* name) { return gold.GetField(QString::fromLatin1(name), false); };
    const Variant all = value("WEIGHT");
    const Variant gem = value("WEIGHT_GEM");
    field(kPROB_NAME_CONTR).setValue(value("PROB_NAME"));
    field(kPRICE_PER_GRAM_CONTR).setValue(value("PRICE_PER_GRAM"));
    field(kWEIGHT_ALL_CONTR).setValue(all);
    field(kWEIGHT_GEM_CONTR).setValue(gem);
    field(kWEIGHT_CONTR)
        .setValue(all.isEmpty() || gem.isEmpty()
                      ? Variant::null()
                      : Variant(grams(tenThousandths(all.toDouble()) - tenThousandths(gem.toDouble()))));
    field(kWEIGHT_ALL).setValue(all);
    field(kWEIGHT_GEM).setValue(gem);
    field(kID_PROBE).setValue(value("ID_PROB"));
    field(kPROBE_NAME).setValue(value("PROB_NAME"));
    field(kPRICE_PER_GRAM).setValue(value("PRICE_PER_GRAM"));
    ufb::TDBRecord subject(QStringLiteral("SUBJECTS"), kID, subjectId, getTransaction());
    subject.Select(getTransaction());
    const Variant count = subject.GetField(QStringLiteral("ITEMS_COUNT"), false);
    field(kQUANTITY_CONTR).setValue(count);
    field(kQUANTITY).setValue(count);
}

void ActSubjsGold::setValuation() {
    field(kTO_SALE_SUM)
        .setValue(checkedValuation(field(kPRICE_PER_GRAM).asInteger(), field(kWEIGHT).asFloat()));
}

qint32 ActSubjsGold::checkedValuation(qint64 pricePerGram, double weight) {
    // A sale price is a 32-bit column: a slipped decimal point must be told, never stored wrapped.
    if (!std::isfinite(weight) || weight < 0.0)
        throw core::Exception(actTable("u_Act.ActSubjsGold.negativeWeight"));
    if (pricePerGram < 0) throw core::Exception(actTable("u_Act.ActSubjsGold.negativePrice"));
    // Past any real item: the product below would overflow before the range check.
    const qint64 valuation = weight > 1e9 ? kMaxValuation + 1 : goldValuation(pricePerGram, weight);
    if (valuation > kMaxValuation) throw core::Exception(actTable("u_Act.ActSubjsGold.valuationTooLarge"));
    return static_cast<qint32>(valuation);
}

void ActSubjsGold::onFieldChange(data::Field& f) {
    // The weights and the valuation follow whether or not the list works in bulk.
    const QString& name = f.fieldName();
    if (name != kWEIGHT_GEM && name != kWEIGHT_ALL && name != kWEIGHT && name != kPRICE_PER_GRAM) {
        ActSubjs::onFieldChange(f);
        return;
    }
    if (restoring_) return;
    if (bulk()) {
        // Rows filled field by field (loaded, added, repriced) pass through weights that are not yet
        // theirs: nothing is refused here, and a valuation out of range waits as none for the save's
        // own check.
        if (name == kWEIGHT_GEM || name == kWEIGHT_ALL)
            field(kWEIGHT).setValue(grams(tenThousandths(field(kWEIGHT_ALL).asFloat()) -
                                          tenThousandths(field(kWEIGHT_GEM).asFloat())));
        try {
            setValuation();
        } catch (const core::Exception&) {
            field(kTO_SALE_SUM).setValue(0);
        }
        ActSubjs::onFieldChange(f);
        return;
    }
    try {
        if (name == kWEIGHT_GEM || name == kWEIGHT_ALL) {
            const qint64 net =
                tenThousandths(field(kWEIGHT_ALL).asFloat()) - tenThousandths(field(kWEIGHT_GEM).asFloat());
            // Checked before it is written: the net weight is never stored below zero.
            checkedValuation(field(kPRICE_PER_GRAM).asInteger(), grams(net));
            field(kWEIGHT).setValue(grams(net));
        }
        setValuation();
    } catch (const core::Exception&) {
        restoreField(f);
        throw;
    }
    ActSubjs::onFieldChange(f);
}

void ActSubjsGold::restoreField(data::Field& f) {
    // The refused value goes and the one before comes back. The net weight is not written before the
    // check, so a weight before follows from it.
    data::Dataset* ds = getDataSet();
    restoring_ = true;
    const auto done = qScopeGuard([this] { restoring_ = false; });
    const qint64 net = tenThousandths(field(kWEIGHT).asFloat());
    if (f.fieldName() == kWEIGHT_ALL) {
        f.setValue(grams(net + tenThousandths(field(kWEIGHT_GEM).asFloat())));
    } else if (f.fieldName() == kWEIGHT_GEM) {
        f.setValue(grams(tenThousandths(field(kWEIGHT_ALL).asFloat()) - net));
    } else {
        // The price before is the stored row's: the row's edit is cancelled (a row being inserted
        // loses the price only).
        if (ds->state() == data::DatasetState::Edit) {
            ds->cancel();
        } else {
            f.setValue(Variant::null());
        }
    }
}

void ActSubjsGold::OnCalcFields(data::Dataset& ds) {
    ds.fieldByName(QStringLiteral("PRICE_PER_GRAM_CONTR_C"))
        .setValue(Money100::fromHundredths(ds.fieldByName(kPRICE_PER_GRAM_CONTR).asInteger()));
    ds.fieldByName(QStringLiteral("PRICE_PER_GRAM_C"))
        .setValue(Money100::fromHundredths(ds.fieldByName(kPRICE_PER_GRAM).asInteger()));
    ActSubjs::OnCalcFields(ds);
}

void ActSubjsGold::getCellParams(int row, const grid::Column& column, grid::CellStyle& style) {
    ActSubjs::getCellParams(row, column, style);
    data::Dataset* ds = getDataSet();
    if (column.fieldName == kPROBE_NAME && row >= 0 && row < ds->recordCount() &&
        ds->valueAt(row, field(kID_PROBE).index()).isEmpty()) {
        // An assay typed by hand, with no directory row behind it, stands out.
        style.text = kRed;
        style.bold = true;
    }
}

void ActSubjsGold::assignExtraGridEvents() {
    grid::GridView* grid = getGridEh();
    grid->onEditButtonClick = [this] { ehGridEditButtonClick(); };
    grid->onKeyPress = [this](QChar key) { onGridKeyPress(key); };
}

void ActSubjsGold::ehGridEditButtonClick() {
    grid::GridView* grid = getGridEh();
    if (!grid || grid->readOnly() || grid->selectedField().compare(kPROBE_NAME, Qt::CaseInsensitive) != 0)
        return;
    const Variant linked = field(kID_PROBE).value();
    const ufb::PickedRow picked =
        ufb::pickFromBook(ufb::BookPick{.storageKey = QStringLiteral("ActSubjsGold::ehGridEditButtonClick"),
                                        .wrapper = getGlobalGoldTarifs(),
                                        .caption = actTable("field.DIR_PRICE_MET"),
                                        .keyField = kID,
                                        .keyValue = linked.isEmpty() ? Variant() : linked});
    if (!picked) return;
    const auto id = picked->find(kID);
    const Variant tariffId = id == picked->end() ? Variant::null() : id->second;
    GoldTarifInfo tariff(nullptr);
    tariff.setValue(GoldTarifInfo::gID, tariffId);
    if (tariffId.isEmpty() || tariff.Select() == 0) {
        throw core::Exception(actTable("u_Act.ActSubjsGold.initFields.ehGridEditButtonClick.Exception") +
                              tariffId.toText());
    }
    setFieldValue(kID_PROBE, tariff.getValue(GoldTarifInfo::gID));
    setFieldValue(kPROBE_NAME, tariff.getValue(GoldTarifInfo::gPROB_NAME));
    setFieldValue(kPRICE_PER_GRAM, tariff.getValue(GoldTarifInfo::gPRICE_PER_GRAM));
    data::Dataset* ds = getDataSet();
    if (ds->state() == data::DatasetState::Browse) ds->edit();
    onFieldChange(field(kPRICE_PER_GRAM));
    ds->post();
}

void ActSubjsGold::onGridKeyPress(QChar) {
    grid::GridView* grid = getGridEh();
    if (!grid || grid->readOnly() || grid->selectedField().compare(kPROBE_NAME, Qt::CaseInsensitive) != 0)
        return;
    data::Dataset* ds = getDataSet();
    if (!ds->active() || ds->recordCount() == 0) return;
    // The key goes on to edit the cell: the row stays in edit for it, not posted under the editor.
    if (ds->state() == data::DatasetState::Browse) ds->edit();
    setFieldValue(kID_PROBE, Variant::null());
}

void ActSubjsGold::saveExtraRecord(bool isNew) {
    // Whatever path filled the row, no negative net weight or out-of-range valuation is stored.
    checkedValuation(field(kPRICE_PER_GRAM).asInteger(), field(kWEIGHT).asFloat());
    const int id = field(kID).asInteger();
    ufb::TDBRecord gold(QStringLiteral("ACT_SUBJ_GOLD"), kID, id, getTransaction());
    gold.SetField(kID, id);
    gold.SetField(kID_PROBE, field(kID_PROBE).value());
    gold.SetField(kPROBE_NAME,
                  field(kPROBE_NAME).isNull() ? Variant::null() : Variant(field(kPROBE_NAME).asString()));
    gold.SetField(kPRICE_PER_GRAM, field(kPRICE_PER_GRAM).value());
    gold.SetField(kQUANTITY, field(kQUANTITY).value());
    gold.SetField(kWEIGHT, field(kWEIGHT).value());
    gold.SetField(kWEIGHT_GEM, field(kWEIGHT_GEM).value());
    if (isNew) {
        gold.Insert(getTransaction());
    } else {
        gold.Update(getTransaction(), false);
    }
}

}  // namespace TolvLogic
