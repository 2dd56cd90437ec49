#!/usr/bin/env python3
"""The unity check on small sources: what it must find, and what it must leave alone."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'cmake'))
import check_unity_sources as check  # noqa: E402


class InternalNames(unittest.TestCase):
    CASES = [
        # (source, names with internal linkage it defines)
        ('namespace { int helper(int v) { return v; } }', {'helper'}),
        ('namespace { [[noreturn]] void fail(const char* t) { throw t; } }', {'fail'}),
        ('namespace a { namespace { constexpr uint32_t kId = 4; } }', {'kId'}),
        ('namespace { struct Guard { int x; }; enum class Mode { A, B }; using Row = int; }',
         {'Guard', 'Mode', 'Row'}),
        ('namespace { const QString kText = QStringLiteral("a;b{"); int after = 1; }', {'kText', 'after'}),
        ('static int counter = 0;\nstatic bool ready(int) { return true; }', {'counter', 'ready'}),
        ('namespace { template <class T> T twice(T v) { return v + v; } }', {'twice'}),
        # External names, members, locals and calls are not internal.
        ('int shared(int v) { static int calls = 0; return v + calls; }', set()),
        ('namespace a { int visible() { return 1; } }', set()),
        ('class C { static int member(); int field = 2; };\nint C::member() { return 0; }', set()),
        ('namespace { struct S { static int inner(); int other() { return 0; } }; }', {'S'}),
        ('void f() { helper(1); static const int k = 3; }', set()),
    ]

    def test_table(self):
        for source, expected in self.CASES:
            with self.subTest(source=source):
                names, directives = check.internal_names(check.preprocessor_facts(check.strip(source))[1])
                self.assertEqual(names, expected)
                self.assertEqual(directives, [])

    def test_comments_and_strings_name_nothing(self):
        source = '// namespace { int a; }\n/* static int b; */\nconst char* t = "namespace { int c; }";\n'
        names, _ = check.internal_names(check.preprocessor_facts(check.strip(source))[1])
        self.assertEqual(names, set())


class Batches(unittest.TestCase):
    def write(self, folder, name, text):
        path = os.path.join(folder, name)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        return path

    def test_clashes_macros_and_directives_are_found_and_kept_out(self):
        with tempfile.TemporaryDirectory() as folder:
            a = self.write(folder, 'A.cpp', 'namespace { int clamp01(int v) { return v; } }\nint a() { return 0; }\n')
            b = self.write(folder, 'B.cpp', 'namespace { double clamp01(double v) { return v; } }\n')
            c = self.write(folder, 'C.cpp', '#define ROW(x) x\nint c() { return ROW(1); }\n')
            d = self.write(folder, 'D.cpp', '#define ROW(x) x\nint d() { return ROW(1); }\n#undef ROW\n')
            e = self.write(folder, 'E.cpp', 'using namespace std;\nint e() { return 0; }\n')
            f = self.write(folder, 'F.cpp', 'namespace { int clamp01(int v) { return v; } }\n')
            other = self.write(folder, 'G.cpp', 'namespace { int clamp01(int v) { return v; } }\n')
            # Inside a named namespace the directive reaches a later source that reopens it.
            h = self.write(folder, 'H.cpp', 'namespace Vyn {\nusing namespace Registers;\nint h() { return 0; }\n}\n')
            # Inside a function it reaches nothing else.
            i = self.write(folder, 'I.cpp', 'int i() { using namespace std; return 0; }\n')
            sources = {'lib': [a, b, c, d, e, f, h, i], 'other': [other]}
            problems = check.check(sources)
            self.assertTrue(any('clamp01' in p and a in p and b in p and f in p for p in problems), problems)
            self.assertTrue(any(c in p and 'macro ROW' in p for p in problems), problems)
            self.assertFalse(any(d in p for p in problems), problems)
            self.assertTrue(any(e in p and 'using namespace std' in p for p in problems), problems)
            self.assertTrue(any(h in p and 'using namespace Registers' in p for p in problems), problems)
            self.assertFalse(any(i in p for p in problems), problems)
            # Another target's sources never share a batch with these.
            self.assertFalse(any(other in p for p in problems), problems)

            alone = check.exclusions(sources)
            self.assertIn(('lib', c), alone)
            self.assertIn(('lib', e), alone)
            self.assertIn(('lib', h), alone)
            kept = {'lib': [p for p in sources['lib'] if ('lib', p) not in alone], 'other': [other]}
            # Of the three that define clamp01 one stays in the batch.
            self.assertEqual(len([p for p in (a, b, f) if p in kept['lib']]), 1)
            self.assertIn(d, kept['lib'])
            self.assertEqual(check.check(kept), [])


if __name__ == '__main__':
    unittest.main()
