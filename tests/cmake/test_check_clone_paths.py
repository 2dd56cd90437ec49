#!/usr/bin/env python3
"""The clone path check on small compile commands: what keeps a compile from another clone's cache."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'cmake'))
import check_clone_paths as check  # noqa: E402

ROOT = '/clone'
BUILD = '/clone/build'
SOURCES = {
    '/clone/a.cpp': 'int f() { return 0; }\n',
    '/clone/uses.cpp': 'const char* p = IXOR_DATA_DIR "/x";\n',
}


class Faults(unittest.TestCase):
    CASES = [
        # (source, arguments after the compiler, arguments reported)
        ('/clone/a.cpp', ['-I/clone/include', '-isystem', '/clone/third', '-o', 'a.o', '-c', '/clone/a.cpp'], []),
        ('/clone/a.cpp', ['-include', '/clone/build/t_clone_paths.h', '-MF', 'a.o.d', '-c', '/clone/a.cpp'], []),
        ('/clone/a.cpp', ['-fdebug-prefix-map=/clone=..', '-fdebug-prefix-map=/clone/build=.'], []),
        ('/clone/a.cpp', ['-DIXOR_MODE=1', '-DIXOR_TOOL="/usr/bin/cmake"'], []),
        # A definition naming the clone, in a source that never expands it.
        ('/clone/a.cpp', ['-DIXOR_DATA_DIR="/clone/data"'], ['-DIXOR_DATA_DIR="/clone/data"']),
        ('/clone/a.cpp', ['-DIXOR_MODULE="/clone/build/lib/m.so"'], ['-DIXOR_MODULE="/clone/build/lib/m.so"']),
        # The source that expands it compiles anew in each clone anyway.
        ('/clone/uses.cpp', ['-DIXOR_DATA_DIR="/clone/data"'], []),
        # A name that only starts like the one used is not used.
        ('/clone/uses.cpp', ['-DIXOR_DATA="/clone/data"'], ['-DIXOR_DATA="/clone/data"']),
        # Other options naming the clone reach ccache's hash as they stand.
        ('/clone/a.cpp', ['-fprofile-use=/clone/build/prof'], ['-fprofile-use=/clone/build/prof']),
    ]

    def test_table(self):
        for source, args, expected in self.CASES:
            with self.subTest(args=args):
                entries = [{'file': source, 'arguments': ['/usr/bin/c++'] + args}]
                found = check.faults(entries, [ROOT, BUILD], lambda path: SOURCES.get(path, ''))
                self.assertEqual([arg for _, arg in found], expected)

    def test_command_strings_are_split_as_the_shell_does(self):
        entries = [{'file': '/clone/a.cpp', 'command': '/usr/bin/c++ -DIXOR_DATA_DIR=\\"/clone/data\\" -c /clone/a.cpp'}]
        found = check.faults(entries, [ROOT, BUILD], lambda path: SOURCES.get(path, ''))
        self.assertEqual(found, [('/clone/a.cpp', '-DIXOR_DATA_DIR="/clone/data"')])


if __name__ == '__main__':
    unittest.main()
