#pragma once
// "Мастер настройки версии": the interface language and the country of the documents and of the
// currency words, asked at the first start and from the main window's menu.

#include "platform/ui/Form.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace TolvMain {

class TFLangMaster : public ui::Form {
    Q_OBJECT
public:
    explicit TFLangMaster(QWidget* owner = nullptr);
    ~TFLangMaster() override;

    // Shows the wizard modally: 1 after OK, 2 after Cancel.
    static int scShowLangMaster();

    // Both lists again, one entry of each per language of the dispatcher.
    void fillLists();
    void cb_LangChange();
    // Stores the choice (currency words, the settings file, the language) and closes with OK.
    void b_OKClick();

    QGroupBox* GroupBox1 = nullptr;
    QLabel* l_Lang = nullptr;
    QComboBox* cb_Lang = nullptr;
    QLabel* l_Country = nullptr;
    QComboBox* cb_Country = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* b_OK = nullptr;
    QPushButton* b_Cancel = nullptr;

protected:
    void formShow() override;

private:
    void buildLayout();
    void addTexts();
    void selectEntry(QComboBox* list, int index);
};

}  // namespace TolvMain
