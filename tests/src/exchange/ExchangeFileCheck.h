/*
 * Runs a Python script in a child process over one exchange file and returns its verdict as a
 * string, so a test needs a single comparison. The script walks the sections in their fixed order
 * and remembers the values of the rows it has passed; a child line is accepted when its link value
 * was seen earlier in the same section. The string is either the two counts or the error output,
 * and python3 must be on the path.
 */
#pragma once
// An independent reader of an exchange file: Python's zipfile and re, knowing nothing of our code, check
// the archive, the markers, the line grammar and that every child line follows a line of its parent.

#include <QProcess>
#include <QString>

namespace tolvtest {

// "<lines> <child lines>" of the file at the path, or Python's complaint.
inline QString checkExchangeFile(const QString& path) {
    // The raw string hands the backslashes to Python unchanged. Values are compared with their
    // quotes on, so a child's '123' matches a parent's '123'. WARRANTES is a top table in the
    // cashbook section and a child of REGISTERS elsewhere. A contract, its deposit, its
    // CONTRACT_IMPORT row and an act print "4 2".
    const QString script = QStringLiteral(R"PY(
import re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
assert names == ['tolvanix.tmp'], names
text = z.read(names[0]).decode('utf-8')
assert '\r' not in text
order = ['exchange', 'directory', 'cashbook', 'contracts', 'registers', 'usualacts', 'givenacts']
# The tables that open a section, then each child's column and the parent columns it may name.
tops = {'DIR_EXCHANGE', 'DIR_DRAGME_TYPE', 'DIR_ADD_SERVICES', 'PENALTY_CONTRACTS', 'REGISTERS', 'ACT'}
contract = [('PENALTY_CONTRACTS', 'CONTRACT_ID')]
act = [('ACT', 'ID')]
parents = {
    'GOLD_TARIF': ('ID_ME_TYPE', [('DIR_DRAGME_TYPE', 'ID')]),
    'PENALTY_DEPOSITS': ('CONTRACT_ID', contract),
    'PENALTY_OPERATIONS': ('DEPOSIT_ID', contract),
    'SALES': ('CONTRACT_ID', contract),
    'TOSALE': ('CONTRACT_ID', contract),
    'ZAYAVLENIYA': ('CONTRACT_ID', contract),
    'CONTRACT_IMPORT': ('CONTRACT_ID', contract),
    'SUBJECTS': ('ID_CONTRACT', contract),
    'SUBJECTS_GOLD': ('ID', [('SUBJECTS', 'ID')]),
    'ADD_SERVICES': ('ID_OBJ', contract + [('PENALTY_OPERATIONS', 'OP_ID')]),
    'ACT_SUBJ': ('ID_ACT', act),
    'ACT_SUBJ_GOLD': ('ID', [('ACT_SUBJ', 'ID')]),
    'COMMISSION_HEADER': ('ID_DOC', act),
    'COMMISSION': ('ID_HEADER', [('COMMISSION_HEADER', 'ID')]),
    'ACT_IMPORT': ('ID', act),
}
pos = 0
value = r"(?:NULL|'(?:[^'\\]|''|\\[\\rn])*')"
line_re = re.compile(r"insert into (\w+) \( (\w+(?:,\w+)*) \) values \( (" + value + r"(?:," + value + r")*) \)$")
count = children = 0
for name in order:
    start = '--' + name + '\n'
    end = '--end' + name + ('' if name == 'directory' else ' ') + '\n\n'
    a = text.index(start, pos)
    b = text.index(end, a)
    assert text.count(start) == 1 and text.count(end) == 1
    seen = set()
    for line in text[a + len(start):b].split('\n')[:-1]:
        m = line_re.match(line)
        assert m, line
        table = m.group(1)
        fields = m.group(2).split(',')
        values = re.findall(value, m.group(3))
        assert len(fields) == len(values), line
        row = dict(zip(fields, values))
        if table == 'WARRANTES':
            top = name == 'cashbook'
            link = ('ID_REGISTER', [('REGISTERS', 'ID')])
        else:
            top = table in tops
            link = parents.get(table)
        if not top:
            assert link, 'unknown table ' + line
            key = row.get(link[0], 'NULL')
            assert key != 'NULL', line
            assert any((t, c, key) in seen for t, c in link[1]), 'orphan ' + line
            children += 1
        seen.update((table, f, v) for f, v in row.items())
        count += 1
    pos = b + len(end)
assert pos == len(text), text[pos:]
print(count, children)
)PY");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path});
    // This is also the result when python3 cannot be started, as the wait then returns false.
    if (!python.waitForFinished(30000)) return QStringLiteral("python3 did not finish");
    // A failed assert ends Python with a non-zero code and its text on the error stream, so
    // callers search this string for a part such as "orphan".
    if (python.exitCode() != 0) return QString::fromUtf8(python.readAllStandardError());
    // Trimming drops the line break that print adds.
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

}  // namespace tolvtest
