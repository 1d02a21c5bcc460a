/*
 * Keeps a report's template, variable values and dataset bindings, and has the engine turn them
 * into pages. Variables exist once a template declares them, so loadTemplate comes before
 * setVariable, and prepare comes before savePdf. Variables and bindings are keyed by upper-case
 * name, which makes lookups ignore case.
 */
#include "platform/preport/Report.h"

#include <QDateTime>
#include <QFile>

#include "platform/data/Dataset.h"
#include "platform/preport/Engine.h"
#include "platform/preport/Pages.h"

namespace preport {

Report::Report() = default;
Report::~Report() = default;

QString Report::title() const {
    if (!title_.isEmpty()) return title_;
    if (template_ && !template_->title.isEmpty()) return template_->title;
    return name_;
}

void Report::loadTemplate(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(
            QStringLiteral("Report template %1 cannot be read: %2").arg(path, file.errorString()));
    // Parsed into a local first: if this throws, the former template and its variable values stay
    // as they were.
    auto parsed = std::make_unique<Template>(parseTemplate(file.readAll(), path, language_));
    QHash<QString, core::Variant> variables;
    for (const auto& [name, value] : parsed->variables) variables.insert(name.toUpper(), value);
    // Values set for the former template are dropped here, even for a variable of the same name.
    template_ = std::move(parsed);
    variables_ = std::move(variables);
}

QStringList Report::variableNames() const {
    QStringList names;
    if (template_)
        for (const auto& v : template_->variables) names.append(v.first);
    return names;
}

void Report::setVariable(const QString& name, const core::Variant& value) {
    auto it = variables_.find(name.toUpper());
    if (it == variables_.end())
        throw ReportError(QStringLiteral("The report %1 has no variable %2").arg(name_, name));
    *it = value;
}

core::Variant Report::variable(const QString& name) const {
    auto it = variables_.constFind(name.toUpper());
    if (it == variables_.constEnd())
        throw ReportError(QStringLiteral("The report %1 has no variable %2").arg(name_, name));
    return *it;
}

void Report::bindDataset(const QString& name, data::Dataset& dataset) {
    // Binding a name again, in any case, replaces the earlier dataset, whichever of the two kinds
    // it was.
    bindings_.insert(name.toUpper(), Binding{&dataset, nullptr, name});
}

void Report::bindDataset(const QString& name, EventDataset& dataset) {
    bindings_.insert(name.toUpper(), Binding{nullptr, &dataset, name});
}

bool Report::prepare() {
    // Dropped before any work, so that a pass that throws leaves the report unprepared; the new
    // pages are kept only after the last pass.
    pages_.reset();
    if (!template_) return false;
    auto pages = std::make_unique<PreparedPages>();
    pages->title = title();
    pages->pageSize = template_->pageSize;
    pages->landscape = template_->landscape;
    // Taken once, so that both passes work with the same start time.
    const QDateTime started = QDateTime::currentDateTime();
    runPass(*this, *template_, *pages, started, 0);
    // [PagesCount] is known once every page was laid out.
    if (template_->usesPagesCount)
        runPass(*this, *template_, *pages, started, static_cast<int>(pages->pages.size()));
    pages_ = std::move(pages);
    return true;
}

int Report::pageCount() const {
    return pages_ ? static_cast<int>(pages_->pages.size()) : 0;
}

void Report::savePdf(const QString& path) const {
    if (!pages_) throw ReportError(QStringLiteral("The report %1 is not prepared").arg(name_));
    writePdf(*pages_, path);
}

}  // namespace preport
