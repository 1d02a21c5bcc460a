#include "u_Act.h"

#include "kv_FbUtil.h"
#include "kv_Translator.h"

namespace TolvLogic {

namespace {

// Captions and messages of the act units in both interface languages; shared field keys carry the
// same texts wherever they are used.
const kvtr::Text kActTexts[] = {
    {"u_Act.ActSubjs.loadFromDB", u"Загрузка предметов залога", u"Завантаження предметів застави"},
    {"u_Act.ActSubjs.addSubjFromContrs.fProgress", u"Добавление предметов залога",
     u"Додавання предметів застави"},
    {"u_Act.ActSubjs.saveSubjs", u"Сохранение акта", u"Зберігання акту"},
    {"u_Act.ActSubjs.saveOneRecord", u"добавлен в акт", u"додано до акту"},
    {"u_Act.ActSubjs.delCurSubjFromList.Message",
     u"Из акта будут удалены все предметы залога, входящие с удаляемым предметом в один договор.\n Удалить "
     u"предметы залога?",
     u"З акту будуть вилучені всі предмети застави, що входять з вилученим предметом в один договір.\n "
     u"Вилучити предмет застави?"},
    {"field.CONTRACT_NUM", u"№ дог", u"№ дог"},
    {"field.DATE", u"Дата", u"Дата"},
    {"field.CLIENT_NAME", u"ФИО клиента", u"ПІБ клієнту"},
    {"field.NAME", u"Предмет залога", u"Предмет застави"},
    {"u_Act.ActSubjs.initFields.PRICE", u"Оценка (по договору)", u"Оцінка (за договором)"},
    {"field.TO_SALE_DATE", u"на реализ.", u"на реаліз."},
    {"field.PRICE", u"Оценка", u"Оцінка"},
    {"u_Act.ActSubjs.initFields.DEB_SUM", u"Задолженность|Ссуда", u"Заборгованість|Позика"},
    {"u_Act.ActSubjs.initFields.PROC_PENALTY", u"Задолженность|Итого начисления",
     u"Заборгованість|Разом нарахування"},
    {"u_Act.ActSubjsGold.initFields.QUANTITY", u"Акт|Кол-во", u"Акт|Кіл-ть"},
    {"u_Act.ActSubjsGold.initFields.PROBE_NAME", u"Акт|Проба", u"Акт|Проба"},
    {"u_Act.ActSubjsGold.initFields.PRICE_PER_GRAM", u"Акт|Цена за 1 г", u"Акт|Ціна за 1г"},
    {"u_Act.ActSubjsGold.initFields.WEIGHT_ALL", u"Акт|Общий вес", u"Акт|Загальна вага"},
    {"u_Act.ActSubjsGold.initFields.WEIGHT_GEM", u"Акт|вес б/ц", u"Акт|вага б/ц"},
    {"u_Act.ActSubjsGold.initFields.WEIGHT", u"Акт|лигатурн. вес", u"Акт|лігатурн.вага"},
    {"u_Act.ActSubjsGold.initFields.TO_SALE_SUM", u"Акт|Оценка", u"Акт|Оцінка"},
    {"u_Act.ActSubjsGold.initFields.QUANTITY_CONTR", u"По договору|Кол-во", u"За договором|Кіл-ть"},
    {"u_Act.ActSubjsGold.initFields.PROB_NAME_CONTR", u"По договору|Проба", u"За договором|Проба"},
    {"u_Act.ActSubjsGold.initFields.PRICE_PER_GRAM_CONTR", u"По договору|Цена за 1 г",
     u"За договором|Ціна за 1г"},
    {"u_Act.ActSubjsGold.initFields.WEIGHT_ALL_CONTR", u"По договору|Общий вес",
     u"За договором|Загальна вага"},
    {"u_Act.ActSubjsGold.initFields.WEIGHT_GEM_CONTR", u"По договору|вес б/ц", u"За договором|вага б/ц"},
    {"u_Act.ActSubjsGold.initFields.WEIGHT_CONTR", u"По договору|лигатурн. вес",
     u"За договором|лігатурн.вага"},
    {"u_Act.ActSubjsGold.initFields.PRICE", u"По договору|Оценка", u"За договором|Оцінка"},
    {"u_Act.ActSubjsGold.initFields.DEB_SUM", u"Задолженность|Ссуда", u"Заборгованість|Позика"},
    {"u_Act.ActSubjsGold.initFields.PROC", u"Задолженность|%", u"Заборгованість|%"},
    {"u_Act.ActSubjsGold.initFields.STOR", u"Задолженность|Хранение", u"Заборгованість|Зберігання"},
    {"u_Act.ActSubjsGold.initFields.PENALTY", u"Задолженность|Пеня", u"Заборгованість|Пеня"},
    {"u_Act.ActSubjsGold.initFields.PROC_PENALTY", u"Задолженность|Итого начисления",
     u"Заборгованість|Разом нарахування"},
    {"field.DIR_PRICE_MET", u"Справочник цен на драг. металлы", u"Довідник цін на дорог.метали"},
    {"u_Act.ActSubjsGold.initFields.ehGridEditButtonClick.Exception",
     u"Невозможно загрузить данные по записи из справочника цен на драг.металлы id=",
     u"Неможливо завантажити дані за записом з довідника цін на дорог.метали id="},
    {"u_Commission.Commission.initFields.NAME", u"Должность", u"Посада"},
    {"common.FSN", u"ФИО", u"ПІБ"},
    {"u_Commission.Commission.saveMinCommission.POST1", u"директор", u"директор"},
    {"u_Commission.Commission.saveMinCommission.POST2", u"гл.бухгалтер", u"гол.бухгалтер"},
};

}  // namespace

bool Act::scGetWareFrom(int actId) {
    return udb::getField(QStringLiteral("ACT"), QStringLiteral("ID_WARE_FROM"), actId, QStringLiteral("ID"))
        .isNull();
}

bool Act::scGetWareTo(int actId) {
    return udb::getField(QStringLiteral("ACT"), QStringLiteral("ID_WARE_TO"), actId, QStringLiteral("ID"))
        .isNull();
}

std::vector<std::pair<QString, QString>> actsTexts(int language) {
    return kvtr::textsIn(kActTexts, language);
}

}  // namespace TolvLogic
