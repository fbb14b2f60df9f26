#!/usr/bin/env python3
"""scripts/check-writers: the tree passes; a file written any other way than
through the replace-whole write fails the check, in a copy of the tree and
for each way of opening a file for writing; comments, reads, platform/ and
the allow-listed logs pass.

Usage: test_check_writers.py SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(sys.argv.pop(1) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
CHECK = SOURCE / "scripts" / "check-writers"


def run(root=None):
    args = [sys.executable, str(CHECK)] + (["--root", str(root)] if root else [])
    result = subprocess.run(args, capture_output=True, text=True)
    return result.returncode, result.stdout


class CheckWriters(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="checkwriters"))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def plant(self, path, text):
        file = self.dir / path
        file.parent.mkdir(parents=True, exist_ok=True)
        file.write_text(text)

    def test_the_tree_passes_and_a_planted_ofstream_in_ide_fails(self):
        self.assertEqual(run(), (0, ""))
        # A copy of the product sources, outside any git checkout.
        listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard", "--", "compiler",
                                 "ide", "designer", "tools", "programmer", "bootloader", "fontlib", "platform"],
                                cwd=SOURCE, check=True, capture_output=True, text=True).stdout.splitlines()
        for name in listed:
            if (SOURCE / name).is_file():
                (self.dir / name).parent.mkdir(parents=True, exist_ok=True)
                shutil.copyfile(SOURCE / name, self.dir / name)
        self.assertEqual(run(self.dir), (0, ""))
        self.plant("ide/shell/planted.cpp",
                   '#include <fstream>\n\nvoid Save() {\n  std::ofstream out("x.ini");\n  out << "k=v";\n}\n')
        code, out = run(self.dir)
        self.assertEqual(code, 1)
        self.assertEqual(out, 'ide/shell/planted.cpp:4: stream: std::ofstream out("x.ini");\n')

    def test_every_way_of_writing_is_found(self):
        writes = {
            "stream": ['std::ofstream out(name, std::ios::binary);', 'std::fstream f(name);',
                       'std::fstream f(name, std::ios::in | std::ios::out);',
                       'std::wofstream w; w.open(name);', 'std::filebuf b; b.open(name, std::ios::out);'],
            "fopen": ['FILE* f = fopen(name, "w");', 'FILE* f = std::fopen(name, append ? "ab" : "rb");',
                      'FILE* f = fopen(name, mode);', 'FILE* f = fopen(name, "r+");',
                      'freopen(name, "a", stdout);', 'std::freopen(name, "w", stderr);',
                      'FILE* f = fdopen(fd, "wb");'],
            "open": ['int fd = ::open(name, O_WRONLY | O_CREAT, 0644);', 'int fd = open(name, O_RDWR);',
                     'int fd = openat(dir, name, O_TRUNC);', 'int fd = ::open(name.c_str(), O_WRONLY | O_TRUNC);',
                     'int fd = open(name, flags, 0644);', 'int fd = creat(name, 0644);',
                     'int fd = mkstemp(name);'],
            "qt-open": ['QFile f(name); f.open(QIODevice::WriteOnly);', 'f.open(QFile::ReadWrite);',
                        'f.open(QIODevice::ReadOnly | QIODevice::Append);', 'f.open(QIODeviceBase::NewOnly);'],
            "qsavefile": ['QSaveFile out(name);'],
            "save_file": ['doc.save_file(name.c_str());', 'doc->save_file(name, "  ");'],
            "image": ['image.save(name, "PNG");', 'widget->grab().save(QString(name), "BMP");',
                      'pixmap.save(fileName);', 'QImageWriter writer(name);'],
            "copy": ['fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);',
                     'std::filesystem::copy_file(from, to);', 'std::filesystem::copy(from, to, options);',
                     'fs::copy(from, to);', 'QFile::copy(from, to);', 'QFile f(from); f.copy(to);',
                     'QFile* f = new QFile(from); f->copy(to);',
                     'copy_file_range(in, nullptr, out, nullptr, size, 0);'],
            "rename": ['std::rename(from.c_str(), to.c_str());', '::rename(from, to);', 'rename(from, to);',
                       'renameat(AT_FDCWD, from, AT_FDCWD, to);', 'renameat2(AT_FDCWD, from, AT_FDCWD, to, 0);',
                       'fs::rename(from, to, ec);', 'std::filesystem::rename(from, to);',
                       'QDir().rename(from, to);', 'QDir dir(folder); dir.rename(from, to);'],
            "truncate": ['truncate(name, 0);', '::truncate(name.c_str(), size);', 'fs::resize_file(name, 0);',
                         'QFile::resize(name, 0);', 'QFile f(name); f.resize(0);'],
            "document": ['QSettings settings(name, QSettings::IniFormat);', 'QPdfWriter pdf(name);',
                         'printer.setOutputFileName(name);', 'QTextDocumentWriter writer(name);'],
        }
        for kind, lines in writes.items():
            for line in lines:
                with self.subTest(line=line):
                    self.plant("ide/x.cpp", "void F() {\n  " + line + "\n}\n")
                    code, out = run(self.dir)
                    self.assertEqual(code, 1)
                    self.assertIn(f"ide/x.cpp:2: {kind}: ", out)

    def test_reads_comments_and_the_allowed_places_pass(self):
        self.plant("ide/reads.cpp", "\n".join([
            '#include <fstream>',
            '// std::ofstream out(name) would lose the old file; so would fopen(name, "w").',
            '/* QFile::WriteOnly, QSaveFile,',
            '   save_file */',
            'void F() {',
            '  std::ifstream in(name, std::ios::binary);',
            '  FILE* f = std::fopen(name, "rb");',
            '  int fd = ::open(name, O_RDONLY | O_CLOEXEC);',
            '  QFile q(name); q.open(QIODevice::ReadOnly);',
            '  painter.save();',
            '  doc.save(stream, "  ");',
            '  Open(name, Access::ReadWrite);',
            '  QFile::rename(from, to);',
            '  file.rename(to);',
            '  renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);',
            '  QImage part = image.copy(rect);',
            '  std::copy(a.begin(), a.end(), out);',
            '  auto open = [](int n) { return n; }; open(node);',
            '  int fd = ::openat(dir, name, O_RDONLY | O_DIRECTORY);',
            '  list.resize(4);',
            '  doc.save(writer, "\\t", pugi::format_indent);',
            '  const char* text = "// not a comment";',
            '}', '']))
        self.plant("platform/paths.cpp", 'void W() { int fd = ::open(t, O_WRONLY | O_CREAT, 0666); }\n')
        self.plant("ide/app/main.cpp", 'void Log() { f.open(QIODevice::WriteOnly | QIODevice::Append); }\n')
        self.plant("designer/workspace/demo/main.cpp", 'void D() { std::ofstream out(name); }\n')
        self.assertEqual(run(self.dir), (0, ""))
        # An allowed log file is allowed its own kind of write only.
        self.plant("ide/app/main.cpp", 'void Log() { std::ofstream out(name); }\n')
        self.assertEqual(run(self.dir), (1, "ide/app/main.cpp:1: stream: void Log() { std::ofstream out(name); }\n"))


if __name__ == "__main__":
    unittest.main()
