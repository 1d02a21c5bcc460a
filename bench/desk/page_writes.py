#!/usr/bin/env python3
"""The pages each piece of work of bench_desk's trace writes, named by their headers.

    TOLV_BENCH_TRACE=2 TOLV_BENCH_TRACE_ROUND=20 strace -f -e trace=pwrite64,write -s 40 -xx -y \\
        -o trace.log bench_desk 2>marks.txt
    page_writes.py trace.log marks.txt

A write's page is its offset over the page size; its kind is the type byte of the page header written
(for a data page its table, for a pointer page its table, for an index page its table and index). Writes
of the thread that marks the pieces are the piece's own; the others are the engine's background threads
(garbage collection, the cache writer) at work meanwhile. Per piece kind: the mean writes of each page
kind per piece, the thread's own and the background's, and the difference of the first two kinds; then
what the rounds' marks say of transactions, pages and rows.
"""
import collections
import re
import struct
import sys

TYPES = {1: 'header', 2: 'page inventory', 3: 'transaction inventory', 4: 'pointer', 5: 'data',
         6: 'index root', 7: 'index', 8: 'blob', 9: 'generator', 10: 'SCN inventory'}
ROW_COLUMNS = ('ins', 'upd', 'del', 'backout', 'purge', 'expunge', 'lock', 'idx reads', 'seq reads',
               'old versions')

PWRITE = re.compile(r'^(\d+)\s+pwrite64\(\d+<([^>]*)>, "([^"]*)"(?:\.\.\.)?, \d+, (\d+)(?:\)| <unfinished)')
WRITE2 = re.compile(r'^(\d+)\s+write\(2<[^>]*>, "([^"]*)"')


def unhex(text):
    return bytes(int(h, 16) for h in re.findall(r'\\x([0-9a-f]{2})', text))


def read_marks(path):
    tables, indexes, page_size = {}, {}, 8192
    rounds = collections.defaultdict(list)
    for line in open(path, encoding='utf-8', errors='replace'):
        if not line.startswith('@@'):
            continue
        words = line[2:].split()
        if words[0] == 'page_size':
            page_size = int(words[1])
        elif words[0] == 'table':
            tables[int(words[1])] = words[2]
        elif words[0] == 'index':
            indexes[words[1]] = words[2]
        elif len(words) > 2 and words[1] in ('transactions', 'pages', 'rows'):
            rounds[words[0]].append(words[1:])
    return tables, indexes, page_size, rounds


def page_kind(head, tables, indexes):
    kind = head[0]
    name = TYPES.get(kind, 'type %d' % kind)
    if kind == 5:
        return '%s %s' % (name, tables.get(struct.unpack_from('<H', head, 20)[0], '?'))
    if kind == 4:
        return '%s %s' % (name, tables.get(struct.unpack_from('<H', head, 26)[0], '?'))
    if kind == 6:
        return '%s %s' % (name, tables.get(struct.unpack_from('<H', head, 16)[0], '?'))
    if kind == 7:
        table = struct.unpack_from('<H', head, 28)[0]
        return '%s %s' % (name, indexes.get('%d.%d' % (table, head[32]), '%s #%d' % (tables.get(table), head[32])))
    return name


def main():
    tables, indexes, page_size, rounds = read_marks(sys.argv[2])
    writes = collections.defaultdict(collections.Counter)  # piece kind -> (page kind, own) -> writes
    pieces = collections.Counter()
    piece, marker = None, None
    for line in open(sys.argv[1]):
        m = WRITE2.match(line)
        if m:
            text = unhex(m.group(2)).decode('latin1')
            if text.startswith('@@'):
                words = text[2:].split()
                if len(words) > 1 and words[1] == 'begin':
                    piece, marker = words[0], m.group(1)
                    pieces[piece] += 1
                elif len(words) > 1 and words[1] == 'end':
                    piece = None
            continue
        m = PWRITE.match(line)
        if not m or piece is None or not unhex(m.group(2)).decode('latin1').endswith('.fdb'):
            continue
        kind = page_kind(unhex(m.group(3)), tables, indexes)
        writes[piece][(kind, m.group(1) == marker)] += 1
    names = list(pieces)
    kinds = sorted({k for c in writes.values() for (k, _) in c},
                   key=lambda k: -sum(writes[names[0]][(k, own)] for own in (True, False)))
    print('%-40s' % 'page writes per piece' + ''.join('%9s %9s %9s' % (n, 'own', 'backgr.') for n in names)
          + ('%9s' % 'diff' if len(names) == 2 else ''))
    totals = collections.defaultdict(float)
    for k in kinds:
        row = '%-40s' % k
        values = []
        for n in names:
            own = writes[n][(k, True)] / pieces[n]
            other = writes[n][(k, False)] / pieces[n]
            values.append(own + other)
            totals[n] += own + other
            row += '%9.2f %9.2f %9.2f' % (own + other, own, other)
        if len(values) == 2:
            row += '%+9.2f' % (values[0] - values[1])
        print(row)
    print('%-40s' % 'all' + ''.join('%9.2f %19s' % (totals[n], '') for n in names))
    for n in names:
        print('%s: %d pieces' % (n, pieces[n]))
        for words in rounds[n]:
            if words[0] == 'rows':
                print('   rows %-22s %s' % (words[1], ' '.join('%s %s' % (c, v)
                                                               for c, v in zip(ROW_COLUMNS, words[2:]) if v != '0')))
            else:
                print('   %s %s' % (words[0], words[1]))


if __name__ == '__main__':
    main()
