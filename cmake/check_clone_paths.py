#!/usr/bin/env python3
"""Checks that the compile commands name the clone only where ccache can tell it apart.

ccache (CCACHE_BASEDIR set to the clone) rewrites the paths that options and inputs name, so a
fresh clone at another path hits the cache; it leaves a definition's value as it stands. A
definition whose value names the source or build tree makes its compile miss in every other
clone, which only a source that uses the value must.

Usage: check_clone_paths.py COMPILE_COMMANDS SOURCE_DIR BUILD_DIR
Reports each compile with a definition naming the clone that its source never mentions, and each
option other than a path option that names the clone. Exits 1 when it finds any.
"""
import json
import re
import shlex
import sys

# Options whose paths ccache rewrites (joined or as the next argument) or leaves out of its hash.
PATH_OPTIONS = ('-I', '-isystem', '-iquote', '-idirafter', '-include', '-o', '-c', '-MF', '-MT', '-MQ',
                '-fdebug-prefix-map=', '-ffile-prefix-map=', '-fmacro-prefix-map=')


def faults(entries, roots, read_source):
    """(source, argument) pairs of the arguments that name one of the roots unseen by ccache."""
    found = []
    for entry in entries:
        args = entry['arguments'] if 'arguments' in entry else shlex.split(entry['command'])
        source = entry['file']
        text = None
        for arg in args[1:]:
            if not any(root in arg for root in roots) or not arg.startswith('-'):
                continue
            if arg.startswith('-D'):
                name = re.match(r'-D([A-Za-z_]\w*)', arg)
                if text is None:
                    text = read_source(source)
                if name and re.search(r'\b%s\b' % name.group(1), text):
                    continue
                found.append((source, arg))
            elif not arg.startswith(PATH_OPTIONS):
                found.append((source, arg))
    return found


def read_file(path):
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            return f.read()
    except OSError:
        return ''


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding='utf-8') as f:
        entries = json.load(f)
    found = faults(entries, [argv[2], argv[3]], read_file)
    for source, arg in found:
        print('%s: %s names the clone, and ccache cannot serve this compile to another clone'
              % (source, arg))
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
