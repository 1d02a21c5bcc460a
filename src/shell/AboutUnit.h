#pragma once
// The about box: the program's name, its version and the database's, the years of its making, the
// maker's mail and web links, telephone and rights line, and the legal notice. The main window makes
// it, shows it modally and frees it.

#include <QString>

#include "platform/ui/Form.h"

class QFrame;
class QLabel;
class QPushButton;

namespace TolvMain {

class TAboutForm : public ui::Form {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* owner = nullptr);
    ~TAboutForm() override;

    // "2002-" and the year of the build date in its compiler form ("May 25 2009").
    static QString yearsText(const QString& buildDate);

    // The maker's web page of the product: fixed, whatever L_url shows.
    static const QString productUrl;

    // Opens a new mail to the address L_mail shows, with the product's name as subject.
    void L_mailClick();
    // Opens the product's web page.
    void L_urlClick();

    // The build date the years are taken from; the program's own unless a test sets another.
    QString buildDate = QStringLiteral(__DATE__);

    QFrame* Panel1;
    QFrame* Panel2;
    QLabel* ProgramIcon;
    QFrame* Panel3;
    QLabel* Image1;
    QLabel* Label2;
    QLabel* l_verProg;
    QLabel* l_verDb;
    QLabel* Label3;
    QLabel* l_Years;
    QLabel* L_mail;
    QLabel* L_url;
    QLabel* Label1;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QPushButton* OKButton;

protected:
    // Fills the years and the two versions; an error of the version check leaves the box unshown.
    void formShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void addTexts();
};

}  // namespace TolvMain
