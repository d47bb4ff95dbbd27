#!/usr/bin/env python3
"""The layer check: every #include of every library folder, read as text.

The build already stops a library that includes from a folder it does not link, but only
for the include paths it is given: a path relative to the file ("../service/X.h") finds the
sibling folder in the source tree and compiles. This check reads the includes themselves,
so nothing gets past it that way. It fails when a file of a library

  - names a path with a ".." segment, or an absolute path;
  - includes from a library folder other than its own and those it links itself;
  - includes a Qt module's header (<QtWidgets/...>) whose module it does not see;
  - derives a class from a Designer form (Ui::X): forms are held, never inherited.

The manifest, written by CMake, has one line per library:
  target<TAB>folder<TAB>public links<TAB>private links   (links separated by ",")
"""

import argparse
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
FORM_BASE = re.compile(r'\bclass\s+\w+\s*(?:final\s*)?:[^{;]*\bUi::\w+')
SOURCES = ('.cpp', '.h', '.hpp', '.cc')
# What a Qt module brings of the others.
QT_BRINGS = {'Widgets': {'Gui', 'Core'}, 'Gui': {'Core'}, 'Network': {'Core'},
             'DBus': {'Core'}, 'Test': {'Core'}}


def read_manifest(path):
    libs = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line:
                continue
            target, folder, public, private = (line.split('\t') + ['', ''])[:4]
            libs[target] = {
                'folder': folder,
                'public': [x for x in public.split(',') if x],
                'private': [x for x in private.split(',') if x],
            }
    return libs


def visible_targets(libs, target):
    """What a library's sources see: its own links and what those pass on publicly."""
    seen = set()
    todo = list(libs[target]['public'] + libs[target]['private'])
    while todo:
        item = todo.pop()
        if item in seen:
            continue
        seen.add(item)
        if item in libs:
            todo.extend(libs[item]['public'])
    return seen


def check(root, libs):
    problems = []
    folders = {lib['folder']: name for name, lib in libs.items()}
    for target, lib in sorted(libs.items()):
        own = lib['folder']
        direct = set(lib['public'] + lib['private'])
        allowed = {own} | {libs[t]['folder'] for t in direct if t in libs}
        visible = visible_targets(libs, target)
        modules = {t.split('::', 1)[1] for t in visible if t.startswith('Qt6::')}
        modules |= {m for module in list(modules) for m in QT_BRINGS.get(module, ())}
        base = os.path.join(root, own)
        for name in sorted(os.listdir(base)):
            if not name.endswith(SOURCES):
                continue
            path = os.path.join(base, name)
            where = f'{own}/{name}'
            with open(path, encoding='utf-8', errors='replace') as f:
                text = f.read()
            for match in INCLUDE.finditer(text):
                kind, header = match.groups()
                line = text.count('\n', 0, match.start()) + 1
                parts = header.replace('\\', '/').split('/')
                if header.startswith(('/', '\\')) or '..' in parts:
                    problems.append(f'{where}:{line}: "{header}": a relative or absolute '
                                    f'path reaches past the layers')
                    continue
                if len(parts) < 2:
                    continue
                top = parts[0]
                if top in folders and top not in allowed:
                    problems.append(f'{where}:{line}: "{header}": {target} does not link '
                                    f'{folders[top]}')
                elif kind == '<' and top.startswith('Qt') and top[2:] not in modules:
                    problems.append(f'{where}:{line}: <{header}>: {target} does not see '
                                    f'Qt {top[2:]}')
            for match in FORM_BASE.finditer(text):
                line = text.count('\n', 0, match.start()) + 1
                problems.append(f'{where}:{line}: a class inherits a Designer form; hold it '
                                f'as std::unique_ptr<Ui::X> m_ui')
    return problems


def self_test():
    """The check must catch each way past the layers, and pass the clean tree."""
    manifest = ('lwmodel\tmodel\tQt6::Core\t\n'
                'lwservice\tservice\tlwmodel,Qt6::Network\t\n'
                'lwwriters\twriters\tlwmodel\t\n')
    files = {
        'model/Record.h': '#pragma once\n#include <QString>\n',
        'service/Read.h': '#include "model/Record.h"\n#include <QtNetwork/QNetworkReply>\n',
        'writers/Good.cpp': '#include "model/Record.h"\n#include "Good.h"\n'
                            '#include "ui_frmX.h"\n',
        'writers/Up.cpp': '#include "../service/Read.h"\n',
        'writers/Dotted.cpp': '#include "model/../service/Read.h"\n',
        'writers/Sibling.cpp': '#  include <service/Read.h>\n',
        'writers/Widgets.cpp': '#include <QtWidgets/QWidget>\n',
        'writers/Network.cpp': '#include <QtNetwork/QNetworkReply>\n',
        'writers/Form.h': 'class frmX : public QDialog, public Ui::frmX\n{\n};\n',
    }
    expected = {'writers/Up.cpp:1', 'writers/Dotted.cpp:1', 'writers/Sibling.cpp:1',
                'writers/Widgets.cpp:1', 'writers/Network.cpp:1', 'writers/Form.h:1'}
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(root, rel), 'w', encoding='utf-8') as f:
                f.write(text)
        path = os.path.join(root, 'manifest')
        with open(path, 'w', encoding='utf-8') as f:
            f.write(manifest)
        found = {p.split(': ', 1)[0] for p in check(root, read_manifest(path))}
    if found != expected:
        print(f'self-test: expected problems at {sorted(expected)}, found {sorted(found)}')
        return 1
    print('self-test: every way past the layers is caught')
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n', 1)[0])
    parser.add_argument('--root')
    parser.add_argument('--manifest')
    parser.add_argument('--self-test', action='store_true')
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    problems = check(args.root, read_manifest(args.manifest))
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print('The layers hold.')
    return 0


if __name__ == '__main__':
    sys.exit(main())
