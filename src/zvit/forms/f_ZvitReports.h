#pragma once
// The list of the stored regulatory reports of one type, ordered by period: creates, opens and deletes
// them. Made once for the program's run; every opening reloads it.

#include <memory>

#include "platform/grid/GridView.h"
#include "platform/ui/Form.h"

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace fb {
class Query;
}
namespace ui {
class DbGrid;
}

namespace TolvZvit {

// The main window's entry: the list for the type chosen last, modally.
void showZvitReports();

class TFZvitReports : public ui::Form {
    Q_OBJECT
public:
    explicit TFZvitReports(QWidget* owner);
    ~TFZvitReports() override;

    static TFZvitReports* instance();

    void reloadReports(int type);
    int repType() const;
    // The ID of the current row, 0 for an empty list.
    int currentId() const;
    fb::Query& query() { return *qReps; }

    void btn_CreateClick();
    void btn_EditClick();
    void btn_DelClick();

    QGroupBox* rg_RepType;
    QRadioButton* repTypeItems[3];
    ui::DbGrid* grReps;
    QPushButton* btn_Create;
    QPushButton* btn_Edit;
    QPushButton* btn_Del;
    QPushButton* btn_Out;

protected:
    void formShow() override;
    void formClose() override;

private:
    void buildLayout();
    void wire();
    void setRepType(int type);

    std::unique_ptr<fb::Query> qReps;
    grid::DataSource dsReps;
    QButtonGroup* types_;
};

}  // namespace TolvZvit
