/*
 * Turns the system tables of a Firebird database into lines of text and compares two such lists.
 * For each catalogue() call one Reader opens a read-only transaction, loads the columns of the
 * indices, lets one method after another append its lines to a shared list, and sorts that list at
 * the end. Names made up by the engine are replaced by an asterisk on the way unless exact names
 * are asked for. notValid() runs a query of its own in a separate transaction, and
 * catalogueDifference() needs no database, only two finished lists.
 */
#include "tests/support/Catalogue.h"

#include <QRegularExpression>
#include <functional>
#include <map>
#include <vector>

#include "platform/fb/Database.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

namespace tolvtest {

namespace {

using Fields = QStringList;

// Every row of the statement, each column as trimmed text (NULL as "~", so that it differs from empty).
std::vector<Fields> readRows(fb::Transaction& t, const QString& sql) {
    fb::Statement q(&t);
    q.setSql(sql);
    q.execute();
    std::vector<Fields> rows;
    while (q.fetch()) {
        Fields row;
        // The engine pads its CHAR names with blanks. Trimming them lets a name from one query
        // serve as the key for a row of another, and the "~" for NULL is what the methods below
        // test to tell a missing value from an empty one.
        for (const core::Variant& v : q.row())
            row << (v.isNull() ? QStringLiteral("~") : v.toText().trimmed());
        rows.push_back(row);
    }
    return rows;
}

// A name the engine made up for a definition that was not named: a constraint's index, a not-null or
// check constraint, a column's field, a check's trigger. Two databases number them as they came.
bool engineNamed(const QString& name) {
    // Anchored at both ends, so the whole name has to fit: RDB$PRIMARY12, RDB$45, INTEG_7 and
    // CHECK_3 do, while INTEG_7A or RDB$ADMIN do not. Built once and kept for later calls.
    static const QRegularExpression kMadeUp(
        QStringLiteral("^(RDB\\$(PRIMARY|FOREIGN)?[0-9]+|INTEG_[0-9]+|CHECK_[0-9]+)$"));
    return kMadeUp.match(name).hasMatch();
}

// A routine's or trigger's text as one line.
QString oneLine(const QString& text) {
    QString line = text;
    // The pair is replaced before the single line feed; the other way round, each carriage return
    // would stay behind. Texts that differ only in CRLF against LF thus give the same line.
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\\n")).replace(u'\n', QStringLiteral("\\n"));
    return line;
}

// A field's type as the engine keeps it.
QString typeOf(const Fields& f, int at) {
    // Reads seven fields in a row from index `at`, in the order typeColumns() selects them.
    // Passing the values to one arg() call fills the places in a single pass, so a percent sign
    // inside a value is not taken for a placeholder.
    return QStringLiteral("type=%1/%2/%3/%4/%5/%6/%7")
        .arg(f[at], f[at + 1], f[at + 2], f[at + 3], f[at + 4], f[at + 5], f[at + 6]);
}

// The columns of RDB$FIELDS that typeOf reads, for the alias given.
QString typeColumns(const QString& alias) {
    // Seven columns, which the queries that include them have to count when they index what
    // follows; a column added here shifts all those indexes and typeOf(). NULL becomes 0 where the
    // engine may leave either for the same type.
    return QStringLiteral(
               "%1.RDB$FIELD_TYPE, %1.RDB$FIELD_LENGTH, coalesce(%1.RDB$FIELD_SCALE, 0), "
               "coalesce(%1.RDB$FIELD_SUB_TYPE, 0), coalesce(%1.RDB$FIELD_PRECISION, 0), "
               "coalesce(%1.RDB$CHARACTER_LENGTH, 0), coalesce(%1.RDB$CHARACTER_SET_ID, 0)")
        .arg(alias);
}

// Good for one read(): that method commits the transaction and leaves lines_ filled, so
// catalogue() makes a new Reader for each call.
class Reader {
public:
    Reader(fb::Database& db, CatalogueNames names) : t_(&db), exact_(names == CatalogueNames::Exact) {
        // "concurrency" gives a snapshot, so all the queries see the database in the same state
        // even if another connection commits in between; "read" makes the transaction read-only.
        t_.setParams({QStringLiteral("concurrency"), QStringLiteral("read"), QStringLiteral("nowait")});
    }

    QStringList read() {
        // Has to come first: indices() and constraints() look up the map it fills and would
        // otherwise print bare index names, which may be numbered differently in two databases.
        // The other methods could run in any order because the lines are sorted afterwards.
        readIndexColumns();
        relations();
        columns();
        domains();
        indices();
        constraints();
        triggers();
        procedures();
        functions();
        simple();
        agentList();
        t_.commit();
        lines_.sort();
        return lines_;
    }

private:
    // Affects only what is printed. Lookups use the name as stored, since all masked names are the
    // same asterisk. The "~" of a NULL passes through unchanged.
    QString name(const QString& n) const { return !exact_ && engineNamed(n) ? QStringLiteral("*") : n; }
    std::vector<Fields> rows(const QString& sql) { return readRows(t_, sql); }

    // Each index's columns in their order, and its table, for the constraints and keys that name it.
    void readIndexColumns() {
        // The inner select orders the segments before list() joins them, because an index on A,B
        // is not the one on B,A. For table T the entry reads T(A,B). An index on an expression has
        // no segments, so it reads T(~), and indices() prints the expression itself.
        for (const Fields& f : rows(QStringLiteral(
                 "select I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, (select list(trim(S.RDB$FIELD_NAME), ',') "
                 "from (select RDB$FIELD_NAME from RDB$INDEX_SEGMENTS where RDB$INDEX_NAME = "
                 "I.RDB$INDEX_NAME "
                 "order by RDB$FIELD_POSITION) S) from RDB$INDICES I")))
            indexColumns_[f[0]] = f[1] + u'(' + f[2] + u')';
    }
    // An index that is not in the map is given by its own name. Callers test for "~" first, so
    // that a constraint without an index does not reach the lookup.
    QString indexed(const QString& index) const {
        const auto it = indexColumns_.find(index);
        return it == indexColumns_.end() ? index : it->second;
    }

    void relations() {
        // The view's source decides the kind of line: NULL there means a table.
        for (const Fields& f : rows(QStringLiteral(
                 "select RDB$RELATION_NAME, coalesce(RDB$RELATION_TYPE, 0), RDB$OWNER_NAME, RDB$VIEW_SOURCE "
                 "from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0")))
            lines_ << (f[3] == u'~' ? QStringLiteral("table %1 kind=%2 owner=%3").arg(f[0], f[1], f[2])
                                    : QStringLiteral("view %1 owner=%2 %3").arg(f[0], f[2], oneLine(f[3])));
    }

    void columns() {
        // The type takes fields 4 to 10, so not-null is 11, the default 12, the computed source 13
        // and the collation 14. coalesce() puts the column's own setting before that of its
        // domain, so the line shows what holds for the column.
        for (const Fields& f :
             rows(QStringLiteral(
                      "select F.RDB$RELATION_NAME, F.RDB$FIELD_NAME, F.RDB$FIELD_POSITION, "
                      "F.RDB$FIELD_SOURCE, %1, coalesce(F.RDB$NULL_FLAG, S.RDB$NULL_FLAG, 0), "
                      "coalesce(F.RDB$DEFAULT_SOURCE, S.RDB$DEFAULT_SOURCE), S.RDB$COMPUTED_SOURCE, "
                      "coalesce(F.RDB$COLLATION_ID, S.RDB$COLLATION_ID, 0) "
                      "from RDB$RELATION_FIELDS F join RDB$FIELDS S on S.RDB$FIELD_NAME = "
                      "F.RDB$FIELD_SOURCE where coalesce(F.RDB$SYSTEM_FLAG, 0) = 0")
                      .arg(typeColumns(QStringLiteral("S"))))) {
            QString line =
                QStringLiteral(
                    "column %1.%2 %3 collation=%4 not-null=%5 default=%6 computed=%7 "
                    "domain=%8")
                    .arg(f[0], f[1], typeOf(f, 4), f[14], f[11], oneLine(f[12]), oneLine(f[13]), name(f[3]));
            if (exact_) line += QStringLiteral(" position=") + f[2];
            lines_ << line;
        }
    }

    void domains() {
        for (const Fields& f :
             rows(QStringLiteral("select RDB$FIELD_NAME, %1, coalesce(RDB$NULL_FLAG, 0), "
                                 "RDB$DEFAULT_SOURCE, RDB$VALIDATION_SOURCE from RDB$FIELDS D "
                                 "where coalesce(RDB$SYSTEM_FLAG, 0) = 0")
                      .arg(typeColumns(QStringLiteral("D"))))) {
            // Such a field belongs to a column declared with a plain type, and columns() has
            // already printed that type. It is skipped even when exact names are asked for.
            if (engineNamed(f[0])) continue;
            lines_ << QStringLiteral("domain %1 %2 not-null=%3 default=%4 check=%5")
                          .arg(f[0], typeOf(f, 1), f[8], oneLine(f[9]), oneLine(f[10]));
        }
    }

    void indices() {
        // The line begins with the table and columns, not with the name, so an unnamed index can
        // still be matched between databases. RDB$FOREIGN_KEY holds the name of the index referred
        // to, which is printed in the same way, for instance references=T(ID).
        for (const Fields& f : rows(QStringLiteral(
                 "select RDB$INDEX_NAME, RDB$RELATION_NAME, coalesce(RDB$UNIQUE_FLAG, 0), "
                 "coalesce(RDB$INDEX_INACTIVE, 0), coalesce(RDB$INDEX_TYPE, 0), RDB$FOREIGN_KEY, "
                 "RDB$EXPRESSION_SOURCE from RDB$INDICES where coalesce(RDB$SYSTEM_FLAG, 0) = 0")))
            lines_ << QStringLiteral(
                          "index %1 %2 unique=%3 inactive=%4 descending=%5 references=%6 "
                          "expression=%7")
                          .arg(indexed(f[0]), name(f[0]), f[2], f[3], f[4],
                               f[5] == u'~' ? f[5] : indexed(f[5]), oneLine(f[6]));
    }

    void constraints() {
        std::map<QString, QString> checks;
        // A check has a trigger for insert and another for update, so it gives two rows, and the
        // join finds a text only for type 1, before insert. That text overwrites whatever stands
        // in the map, while a row without text fills only an empty place, so the order of the rows
        // does not matter. For a not-null constraint RDB$TRIGGER_NAME holds the column, the join
        // finds no trigger, and the column's name is kept.
        for (const Fields& f : rows(
                 QStringLiteral("select C.RDB$CONSTRAINT_NAME, C.RDB$TRIGGER_NAME, T.RDB$TRIGGER_SOURCE from "
                                "RDB$CHECK_CONSTRAINTS C left join RDB$TRIGGERS T on T.RDB$TRIGGER_NAME = "
                                "C.RDB$TRIGGER_NAME "
                                "and T.RDB$TRIGGER_TYPE = 1")))
            // A not-null constraint names its column; a check, its text (once, of its insert trigger).
            if (f[2] != u'~' || !checks.count(f[0])) checks[f[0]] = f[2] == u'~' ? f[1] : oneLine(f[2]);
        std::map<QString, QString> keys;
        // A foreign key names the unique or primary constraint it refers to. The join leads from
        // there to that constraint's index, so the line shows table and columns and not a name the
        // engine may have numbered.
        for (const Fields& f : rows(QStringLiteral(
                 "select R.RDB$CONSTRAINT_NAME, U.RDB$INDEX_NAME, R.RDB$UPDATE_RULE, R.RDB$DELETE_RULE "
                 "from RDB$REF_CONSTRAINTS R join RDB$RELATION_CONSTRAINTS U "
                 "on U.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ")))
            keys[f[0]] =
                QStringLiteral("references=%1 on-update=%2 on-delete=%3").arg(indexed(f[1]), f[2], f[3]);
        for (const Fields& f : rows(QStringLiteral(
                 "select RDB$CONSTRAINT_NAME, RDB$RELATION_NAME, RDB$CONSTRAINT_TYPE, RDB$INDEX_NAME, "
                 "RDB$DEFERRABLE, RDB$INITIALLY_DEFERRED from RDB$RELATION_CONSTRAINTS"))) {
            QString line = QStringLiteral("constraint %1 %2 %3 index=%4 deferrable=%5/%6")
                               .arg(f[1], name(f[0]), f[2], f[3] == u'~' ? f[3] : indexed(f[3]), f[4], f[5]);
            // Both maps are keyed by the stored name. Looking them up with the masked one would
            // miss the details of every unnamed constraint.
            if (checks.count(f[0])) line += u' ' + checks[f[0]];
            if (keys.count(f[0])) line += u' ' + keys[f[0]];
            lines_ << line;
        }
    }

    void triggers() {
        // Type and sequence are compared as stored, so two databases also differ when a trigger
        // fires at another event or in another order. The validity flag is part of the line as
        // well.
        for (const Fields& f : rows(QStringLiteral(
                 "select RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE, "
                 "coalesce(RDB$TRIGGER_INACTIVE, 0), RDB$VALID_BLR, RDB$TRIGGER_SOURCE from RDB$TRIGGERS "
                 "where coalesce(RDB$SYSTEM_FLAG, 0) = 0")))
            lines_ << QStringLiteral("trigger %1 on=%2 type=%3 position=%4 inactive=%5 valid=%6 %7")
                          .arg(f[0], f[1], f[2], f[3], f[4], f[5], oneLine(f[6]));
    }

    // A routine's parameter: its field's type (a column's or a domain's when it names one), not-null,
    // default and how it is passed.
    QString parameter(const Fields& f, int at) {
        // Reads thirteen fields from `at`: seven for the type, then not-null, default, mechanism,
        // the relation and column of a "type of column" parameter, and the field. The order is
        // that of parameterColumns(), so the two have to change together.
        return QStringLiteral("%1 not-null=%2 default=%3 mechanism=%4 of=%5.%6 domain=%7")
            .arg(typeOf(f, at), f[at + 7], oneLine(f[at + 8]), f[at + 9], f[at + 10], f[at + 11],
                 name(f[at + 12]));
    }
    QString parameterColumns(const QString& p) {
        // `p` is the alias of the parameter table; the type is always read from the alias F, so
        // the query has to join RDB$FIELDS under that name. Defaults and not-null come from the
        // parameter first and then from its field.
        return QStringLiteral(
                   "%1, coalesce(%2.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0), "
                   "coalesce(%2.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE), %2.RDB$PARAMETER_MECHANISM, "
                   "%2.RDB$RELATION_NAME, %2.RDB$FIELD_NAME, %2.RDB$FIELD_SOURCE")
            .arg(typeColumns(QStringLiteral("F")), p);
    }

    void procedures() {
        // For a routine outside a package the package name is NULL, and so is NULL joined with the
        // dot; coalesce() turns that into an empty prefix, without which the whole name would be
        // NULL. A packaged one reads PACKAGE.NAME, which keeps routines of the same name apart.
        for (const Fields& f : rows(QStringLiteral(
                 "select coalesce(trim(RDB$PACKAGE_NAME) || '.', '') || trim(RDB$PROCEDURE_NAME), "
                 "coalesce(RDB$PROCEDURE_TYPE, 0), RDB$VALID_BLR, RDB$PROCEDURE_SOURCE from RDB$PROCEDURES "
                 "where coalesce(RDB$SYSTEM_FLAG, 0) = 0")))
            lines_ << QStringLiteral("procedure %1 kind=%2 valid=%3 %4").arg(f[0], f[1], f[2], oneLine(f[3]));
        // The left join keeps a parameter even when no field is found for it; its type then shows
        // as "~" and zeros. The type starts at field 4, after the routine, name, direction and
        // number.
        for (const Fields& f :
             rows(QStringLiteral(
                      "select coalesce(trim(P.RDB$PACKAGE_NAME) || '.', '') || trim(P.RDB$PROCEDURE_NAME), "
                      "P.RDB$PARAMETER_NAME, P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER, %1 "
                      "from RDB$PROCEDURE_PARAMETERS P left join RDB$FIELDS F on F.RDB$FIELD_NAME = "
                      "P.RDB$FIELD_SOURCE where coalesce(P.RDB$SYSTEM_FLAG, 0) = 0")
                      .arg(parameterColumns(QStringLiteral("P")))))
            lines_ << QStringLiteral("procedure-parameter %1.%2 %3 #%4 %5")
                          .arg(f[0], f[1], f[2] == u'0' ? QStringLiteral("in") : QStringLiteral("out"), f[3],
                               parameter(f, 4));
    }

    // In the query for arguments the thirteen shared columns fill fields 3 to 15, so the
    // argument's own type stands at 16 to 19. parameterColumns() writes the mechanism column under
    // its name in the procedure table, and the replace() turns it into the name the argument table
    // uses. An argument without a name prints as "return", and its position tells it from others.
    void functions() {
        for (const Fields& f : rows(QStringLiteral(
                 "select coalesce(trim(RDB$PACKAGE_NAME) || '.', '') || trim(RDB$FUNCTION_NAME), "
                 "coalesce(RDB$DETERMINISTIC_FLAG, 0), RDB$VALID_BLR, RDB$MODULE_NAME, RDB$ENTRYPOINT, "
                 "RDB$FUNCTION_SOURCE from RDB$FUNCTIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0")))
            lines_ << QStringLiteral("function %1 deterministic=%2 valid=%3 module=%4/%5 %6")
                          .arg(f[0], f[1], f[2], f[3], f[4], oneLine(f[5]));
        // An argument's own type where it names no field (an external function's); a restore writes 0
        // where the engine that made the function left none.
        for (const Fields& f :
             rows(QStringLiteral(
                      "select coalesce(trim(A.RDB$PACKAGE_NAME) || '.', '') || trim(A.RDB$FUNCTION_NAME), "
                      "coalesce(A.RDB$ARGUMENT_NAME, 'return'), A.RDB$ARGUMENT_POSITION, %1, "
                      "coalesce(A.RDB$FIELD_TYPE, 0), coalesce(A.RDB$FIELD_LENGTH, 0), "
                      "coalesce(A.RDB$FIELD_SCALE, 0), coalesce(A.RDB$FIELD_SUB_TYPE, 0) "
                      "from RDB$FUNCTION_ARGUMENTS A left join RDB$FIELDS F on F.RDB$FIELD_NAME = "
                      "A.RDB$FIELD_SOURCE where coalesce(A.RDB$SYSTEM_FLAG, 0) = 0")
                      .arg(parameterColumns(QStringLiteral("A"))
                               .replace(QStringLiteral("A.RDB$PARAMETER_MECHANISM"),
                                        QStringLiteral("A.RDB$ARGUMENT_MECHANISM")))))
            lines_ << QStringLiteral("function-argument %1.%2 #%3 %4 own=%5/%6/%7/%8")
                          .arg(f[0], f[1], f[2], parameter(f, 3), f[16], f[17], f[18], f[19]);
    }

    void simple() {
        // Pairs each query with the function that formats its rows; the indexes in the function
        // follow the order of the select list, so both have to be changed together.
        const struct {
            const char* sql;
            std::function<QString(const Fields&)> line;
        } kinds[] = {
            {"select RDB$EXCEPTION_NAME, RDB$MESSAGE from RDB$EXCEPTIONS where coalesce(RDB$SYSTEM_FLAG, 0) "
             "= 0",
             [](const Fields& f) { return QStringLiteral("exception %1 %2").arg(f[0], f[1]); }},
            {"select RDB$GENERATOR_NAME from RDB$GENERATORS where coalesce(RDB$SYSTEM_FLAG, 0) = 0",
             [](const Fields& f) { return QStringLiteral("generator ") + f[0]; }},
            {"select RDB$ROLE_NAME, RDB$OWNER_NAME from RDB$ROLES where coalesce(RDB$SYSTEM_FLAG, 0) = 0",
             [](const Fields& f) { return QStringLiteral("role %1 owner=%2").arg(f[0], f[1]); }},
            // Who granted it stays out: the owner and the one who ran the scripts may differ. So does the
            // usage of a column's own domain that is gone with its column: the engine keeps that row, which
            // no statement can revoke and which names nothing any more.
            {"select P.RDB$USER, P.RDB$USER_TYPE, P.RDB$PRIVILEGE, P.RDB$RELATION_NAME, P.RDB$OBJECT_TYPE, "
             "P.RDB$FIELD_NAME, coalesce(P.RDB$GRANT_OPTION, 0) from RDB$USER_PRIVILEGES P "
             "where P.RDB$OBJECT_TYPE <> 9 "
             "or exists(select * from RDB$FIELDS F where F.RDB$FIELD_NAME = P.RDB$RELATION_NAME)",
             [this](const Fields& f) {
                 // Either end of a grant may bear an engine-made name, so both are masked. Several
                 // grants may then become the same line, which is why catalogueDifference() counts
                 // lines instead of treating them as a set.
                 return QStringLiteral("grant %1 (%2) %3 on %4 (%5) column=%6 option=%7")
                     .arg(name(f[0]), f[1], f[2], name(f[3]), f[4], f[5], f[6]);
             }},
        };
        for (const auto& kind : kinds)
            for (const Fields& f : rows(QString::fromUtf8(kind.sql))) lines_ << kind.line(f);
    }

    // The rows of the cashier's list, every column by its name, where the database has one.
    void agentList() {
        QStringList names;
        for (const Fields& f : rows(QStringLiteral("select RDB$FIELD_NAME from RDB$RELATION_FIELDS where "
                                                   "RDB$RELATION_NAME = 'AGENT_WRITES' order by 1")))
            names << f[0];
        // Selecting from a table that does not exist is an error in Firebird, so both tables are
        // looked for in the system tables first. Without AGENT_WRITES the method ends here and
        // AGENT_CALLS is not read either.
        if (names.isEmpty()) return;
        for (const Fields& f : rows(QStringLiteral("select %1 from AGENT_WRITES").arg(names.join(u',')))) {
            QStringList values;
            // The select list was built from `names`, so value i belongs to name i. The names are
            // in alphabetical order, which makes a row read the same, as in A=1|B=~, whatever the
            // order of the columns in the table.
            for (int i = 0; i < names.size(); ++i) values << names[i] + u'=' + f[i];
            lines_ << QStringLiteral("list ") + values.join(u'|');
        }
        // The routines his flows call, where the database lists them.
        if (rows(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'AGENT_CALLS'"))
                .empty())
            return;
        for (const Fields& f : rows(QStringLiteral("select ROUTINE_NAME from AGENT_CALLS")))
            lines_ << QStringLiteral("calls ") + f[0];
    }

    fb::Transaction t_;
    bool exact_;
    // From the stored index name to its table and columns, as in T(A,B); filled by
    // readIndexColumns() and only looked up after that.
    std::map<QString, QString> indexColumns_;
    QStringList lines_;
};

}  // namespace

QStringList catalogue(fb::Database& db, CatalogueNames names) {
    return Reader(db, names).read();
}

QStringList notValid(fb::Database& db) {
    fb::Transaction t(&db);
    t.setParams({QStringLiteral("concurrency"), QStringLiteral("read"), QStringLiteral("nowait")});
    QStringList names;
    // "is distinct from 1" also catches a flag that is NULL; with "<> 1" the comparison would be
    // unknown and the row would drop out. The word before each name tells the kind, as a trigger
    // and a procedure may share a name.
    for (const Fields& f : readRows(
             t,
             QStringLiteral(
                 "select 'trigger ' || trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS where "
                 "coalesce(RDB$SYSTEM_FLAG, "
                 "0) = 0 and RDB$VALID_BLR is distinct from 1 union all select 'procedure ' || "
                 "trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and "
                 "RDB$VALID_BLR is distinct from 1 union all select 'function ' || trim(RDB$FUNCTION_NAME) "
                 "from RDB$FUNCTIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VALID_BLR is distinct "
                 "from 1")))
        names << f[0];
    t.commit();
    names.sort();
    return names;
}

std::string catalogueDifference(const QStringList& found, const QStringList& wanted, int most) {
    // A line may stand more than once (two definitions alike but for the names the engine gave them).
    std::map<QString, int> count;
    // What is left is the surplus: a line found three times and wanted once ends at 2 and gives
    // two "+" lines, one found once and wanted twice ends at -1 and gives one "-", and equal
    // counts end at 0 and give nothing.
    for (const QString& line : found) ++count[line];
    for (const QString& line : wanted) --count[line];
    QStringList lines;
    int plus = 0;
    int minus = 0;
    // The map runs in the order of the text, so the old and new line of a changed definition,
    // which begin alike, tend to stand close together. A negative n skips the first loop and a
    // positive one the second.
    for (const auto& [line, n] : count) {
        for (int i = 0; i < n; ++i)
            if (plus++ < most) lines << QStringLiteral("+ ") + line;
        for (int i = 0; i < -n; ++i)
            if (minus++ < most) lines << QStringLiteral("- ") + line;
    }
    // The counters go on past the limit, so the totals are complete: with 55 surplus lines and a
    // limit of 40, forty are listed and this line says 55.
    if (plus > most || minus > most)
        lines << QStringLiteral("(%1 lines found only, %2 wanted only)").arg(plus).arg(minus);
    // Lists with the same lines in the same numbers, in whatever order, give an empty string.
    return lines.join(u'\n').toStdString();
}

}  // namespace tolvtest
