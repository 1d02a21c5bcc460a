#pragma once
// What the export and the import histories share: the list of exchanges, newest first, beside the
// documents of the selected one, and "Извлечь", which writes the selected exchange's stored file out
// again unchanged. Each history says which tables and titles it shows.

#include <QString>
#include <memory>
#include <vector>

#include "platform/grid/GridView.h"
#include "platform/ui/Form.h"

class QPushButton;

namespace fb {
class Query;
}
namespace ui {
class DbGrid;
}

namespace ExportImport {

class TFExchangeHistory : public ui::Form {
    Q_OBJECT
public:
    // A column of the list: its field, width and titles ("|" stacks two title rows); the dates sort.
    struct ListColumn {
        const char* field;
        int width;
        const char16_t* ru;
        const char16_t* uk;
        bool sorts;
    };
    // One history: its window, its tables and the list's columns.
    struct Kind {
        const char* componentName;
        const char* section;  // of the per-user interface file
        const char16_t* captionRu;
        const char16_t* captionUk;
        int width;
        int height;
        QString listSql;
        QString itemsSql;
        QString fileSql;  // the stored file of the row :ID
        std::vector<ListColumn> columns;
    };

    ~TFExchangeHistory() override;

    // Published handlers.
    void Button2Click();
    void DBGridEh1SortMarkingChanged();

    ui::DbGrid* DBGridEh1;
    ui::DbGrid* DBGridEh2;
    QPushButton* Button2;
    QPushButton* Button1;
    fb::Query& q_Log() { return *q_Log_; }
    fb::Query& q_LogDet() { return *q_LogDet_; }

protected:
    TFExchangeHistory(const Kind& kind, QWidget* owner);
    void formShow() override;
    void formClose() override;

private:
    void buildLayout();
    void setColumns();
    void defineItemFields();
    void wire();
    // The items of the selected exchange; none without one.
    void openItems();
    QString lastFolder() const;

    const Kind& kind_;
    std::unique_ptr<fb::Query> q_Log_;
    std::unique_ptr<fb::Query> q_LogDet_;
    grid::DataSource ds_Log;
    grid::DataSource ds_LogDet;
    bool shown_ = false;
};

}  // namespace ExportImport
