#pragma once
// A prepared report: a template (*.prt, TEMPLATES.md) filled from the program's variables and bound
// datasets, laid out into pages that are kept until the next preparation and written as PDF.
//
//   preport::Report r;
//   r.setName("bookOps");
//   r.loadTemplate(dir + "/reports/bookOps.prt");
//   r.setVariable("startDate", "01.05.2009");
//   r.bindDataset("mBO1", contracts);
//   if (r.prepare()) r.savePdf(file);

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/core/Variant.h"
#include "platform/preport/EventDataset.h"
#include "platform/preport/Template.h"

namespace data {
class Dataset;
}

namespace preport {

struct PreparedPages;

class Report {
public:
    // Answers a variable that is neither set nor a sum: true when it did (value filled).
    using UnknownVariableHandler = std::function<bool(const QString& name, core::Variant& value)>;
    // The master moved to a new row; the sub-detail of this dataset is about to print (reopen it).
    using MasterRowHandler = std::function<void(const QString& detail)>;

    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // The component name, used in file names.
    void setName(const QString& name) { name_ = name; }
    const QString& name() const { return name_; }
    // The PDF document title: the one set, else the template's, else the name.
    void setTitle(const QString& title) { title_ = title; }
    QString title() const;

    // The language whose texts the next loadTemplate takes where the template gives them (a code such
    // as "ua"); empty, or a language the template lacks, takes its plain texts.
    void setLanguage(const QString& code) { language_ = code; }
    const QString& language() const { return language_; }
    // Reads a template file (or a ":/" resource) and replaces the bands; its declared variables then
    // exist with their initial values. The prepared pages stay. Raises ReportError.
    void loadTemplate(const QString& path);
    bool hasTemplate() const { return template_ != nullptr; }
    QStringList variableNames() const;
    // Raise ReportError for a variable the template does not declare (names in any case).
    void setVariable(const QString& name, const core::Variant& value);
    core::Variant variable(const QString& name) const;

    // The report moves a bound dataset through its own cursor (so its after-scroll handlers run) and
    // opens it when it is closed. Datasets stay the caller's and must outlive the preparation.
    void bindDataset(const QString& name, data::Dataset& dataset);
    void bindDataset(const QString& name, EventDataset& dataset);

    UnknownVariableHandler onUnknownVariable;
    MasterRowHandler onMasterRowChanged;

    // Lays out the pages (twice when the template prints [PagesCount]); false when no template is
    // loaded. Template and data errors raise ReportError and leave the report unprepared.
    bool prepare();
    bool isPrepared() const { return pages_ != nullptr; }
    int pageCount() const;
    // Writes the prepared pages as PDF; raises ReportError when unprepared or the file fails.
    void savePdf(const QString& path) const;

private:
    friend class Engine;
    struct Binding {
        QPointer<data::Dataset> dataset;
        EventDataset* events = nullptr;
        QString name;
    };

    QString name_;
    QString title_;
    QString language_;
    std::unique_ptr<Template> template_;
    QHash<QString, core::Variant> variables_;  // by upper-case name
    QHash<QString, Binding> bindings_;         // by upper-case name
    std::unique_ptr<PreparedPages> pages_;
};

}  // namespace preport
