#!/usr/bin/env python3
"""Writes test doubles for every interface declared in the given headers.

Each double records its calls and answers from stubbed results and output values (FakeObject.h)."""
import re
import sys

out_path, headers = sys.argv[1], sys.argv[2:]
class_re = re.compile(r'class\s+(IVynSwitcher\w*)\s*:\s*public\s+(IUnknown|IVynSwitcher\w*)\s*\{(.*?)\n\s*protected:', re.S)
method_re = re.compile(r'virtual\s+([\w:]+)\s+STDMETHODCALLTYPE\s+(\w+)\s*\((.*?)\)\s*=\s*0\s*;', re.S)


def split_params(text):
    text = ' '.join(text.split())
    if not text or text == 'void':
        return []
    parts, depth, cur = [], 0, ''
    for ch in text:
        if ch in '(<':
            depth += 1
        elif ch in ')>':
            depth -= 1
        if ch == ',' and depth == 0:
            parts.append(cur.strip())
            cur = ''
        else:
            cur += ch
    parts.append(cur.strip())
    types = []
    for p in parts:
        m = re.match(r'(.*?)(\w+)$', p)
        t = m.group(1).strip() if m and m.group(1).strip() else p
        types.append(t)
    return types


lines = ['// Written by gen_fakes.py at build time: one test double per library interface.',
         '#pragma once', '', '#include "FakeObject.h"', '']
seen = set()
methods_of = {}
import os
for path in headers:
    if class_re.search(open(path).read()):
        lines.append('#include "%s"' % os.path.basename(path))
lines.append('')
for path in headers:
    text = open(path).read()
    for cm in class_re.finditer(text):
        name, base_name, body = cm.group(1), cm.group(2), cm.group(3)
        if name in seen or name.endswith('Callback'):
            continue
        # An interface that extends another one: the base's operations come first.
        if base_name != 'IUnknown' and base_name not in methods_of:
            continue
        seen.add(name)
        methods = (methods_of.get(base_name, []) if base_name != 'IUnknown' else []) + method_re.findall(body)
        methods_of[name] = methods
        cb = None
        for ret, mname, params in methods:
            if mname == 'AddCallback':
                cb = split_params(params)[0].replace('*', '').strip()
        base = 'FakeObject<%s>' % cb if cb else 'FakeObject<void>'
        lines.append('class Fake_%s : public %s, public %s {' % (name, name, base))
        lines.append('public:')
        lines.append('    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override '
                     '{ return fakeQuery(iid, out); }')
        lines.append('    ULONG STDMETHODCALLTYPE AddRef() override { return fakeAddRef(); }')
        lines.append('    ULONG STDMETHODCALLTYPE Release() override { return fakeRelease(); }')
        for ret, mname, params in methods:
            types = split_params(params)
            decl = ', '.join('%s a%d' % (t, i) for i, t in enumerate(types))
            args = ''.join(', a%d' % i for i in range(len(types)))
            if mname in ('AddCallback', 'RemoveCallback'):
                fn = 'addCallback' if mname == 'AddCallback' else 'removeCallback'
                lines.append('    HRESULT STDMETHODCALLTYPE %s(%s) override { return %s(a0); }' % (mname, decl, fn))
            elif ret == 'HRESULT':
                lines.append('    HRESULT STDMETHODCALLTYPE %s(%s) override { return call("%s"%s); }'
                             % (mname, decl, mname, args))
            else:
                lines.append('    %s STDMETHODCALLTYPE %s(%s) override { call("%s"%s); return %s(); }'
                             % (ret, mname, decl, mname, args, ret))
        lines.append('};')
        lines.append('')
open(out_path, 'w').write('\n'.join(lines) + '\n')
