#!/usr/bin/env python3
"""Checks that the sources of each unity-built target can share one translation unit.

Reads a list written at configure time: one "target<TAB>source" line per source that is built in
a unity batch. Within one target it reports
  - a name with internal linkage (in an unnamed namespace, or a static at namespace scope) that
    more than one source defines: together they clash, or one overload silently takes the calls
    meant for the other;
  - a macro that a source defines and does not undefine again;
  - a using-directive at namespace scope, in a named namespace too (it would reach the sources
    after it that open the same namespace).
Exits 1 when it finds any, naming each source and the name. With --exclusions LIST OUT it writes
instead the sources (same format) to keep out of the batches so that the rest pass the check.
"""
import collections
import re
import sys

TOKEN = re.compile(r'[A-Za-z_]\w*|::|\S')
KEYWORDS = {
    'const', 'constexpr', 'inline', 'static', 'volatile', 'unsigned', 'signed', 'extern', 'mutable',
    'thread_local', 'template', 'typename', 'noexcept', 'override', 'final', 'operator', 'return',
    'struct', 'class', 'enum', 'union', 'using', 'namespace', 'typedef', 'decltype', 'sizeof',
    'alignas', 'auto', 'void', 'int', 'char', 'bool', 'float', 'double', 'long', 'short',
}


def strip(text):
    """Removes comments, string and character literals; keeps the line structure."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            block = text[i:n if j < 0 else j + 2]
            out.append('\n' * block.count('\n'))
            i = n if j < 0 else j + 2
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(')' + m.group(1) + '"', i) if m else -1
            if end < 0:
                out.append(c)
                i += 1
            else:
                out.append('""')
                i = end + len(m.group(1)) + 2
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def preprocessor_facts(text):
    """Macros left defined at the end, and the lines without preprocessor directives."""
    defined = {}
    kept = []
    lines = text.split('\n')
    i = 0
    while i < len(lines):
        line = lines[i]
        full = line
        while full.endswith('\\') and i + 1 < len(lines):
            i += 1
            full = full[:-1] + lines[i]
        m = re.match(r'\s*#\s*(\w+)\s*(\w*)', full)
        if m:
            if m.group(1) == 'define':
                defined[m.group(2)] = True
            elif m.group(1) == 'undef':
                defined.pop(m.group(2), None)
            kept.append('')
        else:
            kept.append(full)
        i += 1
    return sorted(defined), '\n'.join(kept)


def declared_name(tokens):
    """The name a namespace-scope declaration (its tokens up to the body, '=' or ';') declares."""
    # Attributes ([[noreturn]], [[maybe_unused]]) name nothing.
    plain = []
    depth = 0
    for k, t in enumerate(tokens):
        if t == '[' and (depth > 0 or (k + 1 < len(tokens) and tokens[k + 1] == '[')):
            depth += 1
        elif t == ']' and depth > 0:
            depth -= 1
        elif depth == 0:
            plain.append(t)
    tokens = plain
    if not tokens:
        return None
    if tokens[0] == 'template':
        depth = 0
        for k, t in enumerate(tokens):
            if t == '<':
                depth += 1
            elif t == '>':
                depth -= 1
                if depth == 0:
                    tokens = tokens[k + 1:]
                    break
    if not tokens:
        return None
    if tokens[0] in ('struct', 'class', 'union', 'enum'):
        rest = [t for t in tokens[1:] if t not in ('class', 'struct')]
        return rest[0] if rest and re.match(r'[A-Za-z_]', rest[0]) else None
    if tokens[0] == 'using':
        return tokens[1] if len(tokens) > 2 and tokens[2] == '=' else None
    if tokens[0] == 'typedef':
        names = [t for t in tokens if re.match(r'[A-Za-z_]', t) and t not in KEYWORDS]
        return names[-1] if names else None
    # A function: the name before its first parenthesis; a variable: the last name before '=',
    # '[' or '{'.
    depth = 0
    last = None
    for k, t in enumerate(tokens):
        if t == '<':
            depth += 1
        elif t == '>':
            depth = max(0, depth - 1)
        elif depth == 0 and t in ('(', '=', '[', '{', ';'):
            if t == '(' and last == 'operator':
                return None
            return last
        elif depth == 0 and re.match(r'[A-Za-z_]', t) and t not in KEYWORDS:
            last = t
            if k > 0 and tokens[k - 1] == '::':
                last = None
    return last


def internal_names(text):
    """Names with internal linkage, and namespace-scope using-directives, of one stripped source."""
    tokens = TOKEN.findall(text)
    names = set()
    directives = []
    # Scope stack: 'anon', 'ns' (named namespace or extern "C"), 'other' (a body of any kind).
    stack = []
    statement = []
    pending_scope = None
    i = 0
    while i < len(tokens):
        t = tokens[i]
        at_namespace_scope = all(s in ('anon', 'ns') for s in stack)
        if t == '{':
            if pending_scope is not None:
                stack.append(pending_scope)
                pending_scope = None
                statement = []
            else:
                if at_namespace_scope and statement:
                    in_anon = 'anon' in stack
                    if in_anon or 'static' in statement:
                        name = declared_name(statement)
                        if name:
                            names.add(name)
                stack.append('other')
                statement = []
            i += 1
            continue
        if t == '}':
            if stack:
                stack.pop()
            statement = []
            i += 1
            continue
        if not at_namespace_scope:
            i += 1
            continue
        if not statement and t == 'namespace':
            j = i + 1
            while j < len(tokens) and tokens[j] not in ('{', ';', '='):
                j += 1
            if j < len(tokens) and tokens[j] == '{':
                pending_scope = 'anon' if j == i + 1 else 'ns'
                i = j
                continue
        if not statement and t == 'extern' and i + 2 < len(tokens) and tokens[i + 1] == '"' and tokens[i + 3] == '{':
            pending_scope = 'ns'
            i += 3
            continue
        if t == ';':
            if statement:
                if statement[:2] == ['using', 'namespace']:
                    directives.append(''.join(statement[2:]))
                elif 'anon' in stack or 'static' in statement:
                    if statement[0] not in ('using', 'friend') or (len(statement) > 2 and statement[2] == '='):
                        name = declared_name(statement)
                        if name:
                            names.add(name)
            statement = []
            i += 1
            continue
        if t == '=' and ('anon' in stack or 'static' in statement):
            # An initialiser: its braces and parentheses belong to the statement.
            name = declared_name(statement + ['='])
            if name:
                names.add(name)
            depth = 0
            while i < len(tokens):
                if tokens[i] in '({[':
                    depth += 1
                elif tokens[i] in ')}]':
                    depth -= 1
                elif tokens[i] == ';' and depth <= 0:
                    break
                i += 1
            statement = []
            i += 1
            continue
        statement.append(t)
        i += 1
    return names, directives


def read_list(list_file):
    sources = collections.defaultdict(list)
    with open(list_file, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if line:
                target, source = line.split('\t', 1)
                sources[target].append(source)
    return sources


def facts(path):
    """(problems that keep the source out of any batch, its internal names)."""
    with open(path, encoding='utf-8', errors='replace') as f:
        text = strip(f.read())
    macros, code = preprocessor_facts(text)
    names, directives = internal_names(code)
    alone = [f'leaves macro {m} defined' for m in macros]
    alone += [f'has "using namespace {d};" at namespace scope' for d in directives]
    return alone, names


def check(sources):
    problems = []
    for target, files in sorted(sources.items()):
        owners = collections.defaultdict(list)
        for path in files:
            alone, names = facts(path)
            problems += [f'{target}: {path} {p}' for p in alone]
            for name in names:
                owners[name].append(path)
        for name, paths in sorted(owners.items()):
            if len(paths) > 1:
                problems.append(f'{target}: internal name {name} is defined in ' + ', '.join(sorted(paths)))
    return problems


def exclusions(sources):
    """The sources to keep out of the batches so that the rest pass check()."""
    out = []
    for target, files in sorted(sources.items()):
        kept = {}
        for path in files:
            alone, names = facts(path)
            if alone:
                out.append((target, path))
            else:
                kept[path] = names
        while True:
            owners = collections.defaultdict(list)
            for path, names in kept.items():
                for name in names:
                    owners[name].append(path)
            clashes = collections.Counter()
            for paths in owners.values():
                if len(paths) > 1:
                    for p in paths:
                        clashes[p] += 1
            if not clashes:
                break
            worst = sorted(clashes.items(), key=lambda kv: (-kv[1], kv[0]))[0][0]
            out.append((target, worst))
            del kept[worst]
    return out


def main(argv):
    if len(argv) == 4 and argv[1] == '--exclusions':
        with open(argv[3], 'w', encoding='utf-8') as f:
            for target, path in exclusions(read_list(argv[2])):
                f.write(f'{target}\t{path}\n')
        return 0
    if len(argv) != 2:
        print('usage: check_unity_sources.py LIST | --exclusions LIST OUT', file=sys.stderr)
        return 2
    sources = read_list(argv[1])
    problems = check(sources)
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} problem(s) in the unity batches: re-run cmake, which keeps such sources out')
        return 1
    print(f'unity sources: {sum(len(v) for v in sources.values())} sources of {len(sources)} targets share '
          'their batches safely')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
